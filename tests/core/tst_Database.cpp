/*
 * Tests the database layer: ExecuteSql with its result messages, recordset edits, Jet-style SQL
 * translation and quoting, and Database::transaction. Each test first builds a TempHome and checks
 * ok(); ExecuteSql and addCompany then work on that home's database file, and raw() runs
 * statements on it directly, for example to add triggers. Triggers that refuse or move rows, rows
 * deleted behind a recordset and a closed shared connection check that failed writes change
 * nothing and that writes that did go through are reported as done. transactionEnds uses a
 * SqlCipher file of its own to check each way a transaction can end.
 */
#include "core/Database.h"
#include "core/JetSql.h"
#include "core/Schema.h"
#include "core/modDBCommand.h"
#include "tests/support/DbRows.h"
#include "tests/support/SchemaPeek.h"
#include "tests/support/TempHome.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Fills `message` only when asked; the recordset is null when the statement fails or is a command,
// so callers that dereference it assume success.
RecordsetPtr query(const QString& sql, QString* message = nullptr) {
    QString m;
    auto rs = ExecuteSql(sql, m);
    if (message)
        *message = m;
    return rs;
}
} // namespace

using db::addCompany;
using SchemaPeek::digest;

class TestDatabase : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void schemaColumnsInOrder();
    void messageForms_data();
    void messageForms();
    void unreadableFileLeftUntouched_data();
    void unreadableFileLeftUntouched();
    void addUpdateDelete();
    void requiredOnlyCompanyHasNulls();
    void hostileTextRoundTrip_data();
    void hostileTextRoundTrip();
    void refusedWriteChangesNothing();
    void rowDeletedBehindRecordset();
    void committedWriteWithoutReread();
    void dateLiteralsAndLike();
    void singleStatementOnly();
    void connectionClosedUnderRecordset();
    void transactionEnds_data();
    void transactionEnds();
};

void TestDatabase::schemaColumnsInOrder() {
    TempHome home;
    QVERIFY(home.ok());
    // Every table's select * must return its columns in the order Schema lists them.
    for (const Schema::Table& t : Schema::tables()) {
        QString m;
        auto rs = ExecuteSql(QStringLiteral("select * from [%1]").arg(t.name), m);
        QVERIFY2(rs, qPrintable(m));
        QCOMPARE(rs->FieldNames(), Schema::columnNames(t.name));
    }
    QCOMPARE(Schema::columnNames(QStringLiteral("企业")).size(), 11);
    QCOMPARE(Schema::columnNames(QStringLiteral("联系人")).size(), 25);
    QCOMPARE(Schema::columnNames(QStringLiteral("联系人")).at(13), QStringLiteral("\uFF29\uFF2D通讯"));
    QCOMPARE(Schema::columnNames(QStringLiteral("拜访")).size(), 17);
    auto settings = query(QStringLiteral("select * from [参数设置]"));
    // The settings table holds exactly one row.
    QCOMPARE(settings->RecordCount(), 1);
}

// Messages are matched as prefixes. A query gives "查询到N 条记录 " and a recordset, a command echoes
// its first word as typed plus " query successful" with no recordset, and an error starts with
// "查询错误: " followed by the engine's text.
void TestDatabase::messageForms_data() {
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("recordset");
    QTest::newRow("empty company set") << "select * from [企业] where [企业编号]=0"
                                       << "查询到0 条记录 " << true;
    QTest::newRow("leading space is still a query") << "  select * from [企业性质]  "
                                                    << "查询到6 条记录 " << true;
    QTest::newRow("delete in mixed case") << "DeLeTe from [企业性质] where [性质编号]=-5"
                                          << "DeLeTe query successful" << false;
    QTest::newRow("update command") << "update [企业性质] set [性质名称]='x' where [性质编号]=-5"
                                    << "update query successful" << false;
    QTest::newRow("misspelt table") << "select * from [企叶]"
                                    << "查询错误: no such table: 企叶" << false;
    QTest::newRow("unknown column") << "select [无此列] from [企业]"
                                    << "查询错误: no such column: 无此列" << false;
    // A word that only begins with "select" is neither a query nor a command, so the engine
    // rejects it.
    QTest::newRow("command word inside another word is a query") << "selectupdate"
                                                                 << "查询错误: " << false;
}

void TestDatabase::messageForms() {
    QFETCH(QString, sql);
    QFETCH(QString, message);
    QFETCH(bool, recordset);
    TempHome home;
    QVERIFY(home.ok());
    // Starts as "stale", so the check proves ExecuteSql overwrote the message instead of leaving
    // old text in it.
    QString m = QStringLiteral("stale");
    auto rs = ExecuteSql(sql, m);
    QVERIFY2(m.startsWith(message), qPrintable(m));
    QCOMPARE(bool(rs), recordset);
    // IsSqlError must agree with the error prefix.
    if (message.startsWith(QStringLiteral("查询错误")))
        QVERIFY(IsSqlError(m));
}

void TestDatabase::unreadableFileLeftUntouched_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("missing file") << "missing";
    QTest::newRow("random bytes") << "random";
    QTest::newRow("empty file") << "empty";
    QTest::newRow("other key") << "otherkey";
    QTest::newRow("settings table missing") << "notable";
}

// Each kind leaves a file ExecuteSql cannot use: missing, junk, empty, encrypted under another
// key, or without the settings table. The query must fail with the error prefix, and the file must
// not be created, changed or removed.
void TestDatabase::unreadableFileLeftUntouched() {
    QFETCH(QString, kind);
    TempHome home;
    QVERIFY(home.ok());
    if (kind == "missing") {
        QFile::remove(home.db());
    } else if (kind == "random" || kind == "empty") {
        QFile f(home.db());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        if (kind == "random")
            for (int i = 0; i < 8192; ++i)
                f.putChar(char((i * 7919) ^ (i >> 3)));
    } else if (kind == "otherkey") {
        QString e;
        // The home file first refuses the wrong key; it is then replaced by a file created under a
        // different key, with a table so that it is not empty.
        auto db = SqlCipher::open(home.db(), "wrong", false, &e);
        QVERIFY(!db);
        QFile::remove(home.db());
        auto other = SqlCipher::open(home.db(), "another", true, &e);
        QVERIFY(other);
        QVERIFY(SqlCipher::exec(other.get(), "CREATE TABLE t(x);", &e));
    } else if (kind == "notable") {
        QVERIFY(home.raw(QStringLiteral("DROP TABLE [参数设置];")));
    }
    // Recorded so the missing case can check that the query did not create the file.
    const bool existed = QFile::exists(home.db());
    const QByteArray before = digest(home.db());
    QString m;
    auto rs = ExecuteSql(QStringLiteral("select * from [参数设置]"), m);
    QVERIFY(!rs);
    QVERIFY2(m.startsWith(QStringLiteral("查询错误: ")), qPrintable(m));
    QCOMPARE(QFile::exists(home.db()), existed);
    QCOMPARE(digest(home.db()), before);
}

void TestDatabase::addUpdateDelete() {
    TempHome home;
    QVERIFY(home.ok());
    // Keys count up from 1, so the second company gets a larger key.
    const qlonglong a = addCompany(QStringLiteral("甲公司"));
    const qlonglong b = addCompany(QStringLiteral("乙公司"));
    QVERIFY(a >= 1);
    QVERIFY(b > a);

    auto rs = query(QStringLiteral("select * from [企业] where [企业编号]=%1").arg(a));
    QCOMPARE(rs->RecordCount(), 1);
    QVERIFY(rs->SetValue(QStringLiteral("企业地址"), QStringLiteral("人民路1号")));
    QVERIFY(rs->Update());
    rs = query(QStringLiteral("select * from [企业] where [企业编号]=%1").arg(a));
    QCOMPARE(rs->Value(QStringLiteral("企业地址")).toString(), QStringLiteral("人民路1号"));
    // Deletes company a, which leaves only b.
    QVERIFY(rs->Delete());
    QCOMPARE(query(QStringLiteral("select * from [企业]"))->RecordCount(), 1);
    // Keys are never reused.
    QVERIFY(addCompany(QStringLiteral("丙公司")) > b);
}

void TestDatabase::requiredOnlyCompanyHasNulls() {
    TempHome home;
    QVERIFY(home.ok());
    const qlonglong id = addCompany(QStringLiteral("甲"));
    auto rs = query(QStringLiteral("select * from [企业] where [企业编号]=%1").arg(id));
    // addCompany sets only the name, so columns 5 to 10 (six of the eleven) stay null; a failure
    // names the column.
    for (int i = 5; i <= 10; ++i)
        QVERIFY2(rs->Value(i).isNull(), qPrintable(rs->FieldName(i)));
}

// Quotes, LIKE wildcards, text that looks like SQL or like a #date# literal, a character outside
// the BMP, backslashes, and a 10 000-character name must all survive storage and quoting.
void TestDatabase::hostileTextRoundTrip_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("single quote") << "O'Brien's";
    QTest::newRow("percent and underscore") << "100%_off";
    QTest::newRow("double quote and semicolon") << "a\";drop table [企业];--";
    QTest::newRow("brackets") << "[企业] #2020-1-1#";
    QTest::newRow("emoji") << "笑😀脸";
    QTest::newRow("backslash") << "C:\\tmp\\x";
    QTest::newRow("ten thousand characters") << QString(10000, QChar(0x4E2D));
}

void TestDatabase::hostileTextRoundTrip() {
    QFETCH(QString, text);
    TempHome home;
    QVERIFY(home.ok());
    // An unrelated row, so the searches must also prove they exclude it.
    addCompany(QStringLiteral("无关公司"));
    const qlonglong id = addCompany(text);
    QVERIFY(id >= 1);
    // Exact match through the quoting helper.
    auto rs = query(QStringLiteral("select * from [企业] where [企业名称]=") + SqlQuote::text(text));
    QVERIFY(rs);
    QCOMPARE(rs->RecordCount(), 1);
    QCOMPARE(rs->Value(1).toString(), text);
    // Substring search finds it and nothing else.
    QString m;
    // The first 12 characters search as a substring; one hit means characters such as % and _
    // matched only themselves and did not match the unrelated row.
    rs = ExecuteSql(QStringLiteral("select * from [企业] where [企业名称]") + SqlQuote::like(text.left(12)),
                    m);
    QVERIFY2(rs, qPrintable(m));
    QCOMPARE(rs->RecordCount(), 1);
    QCOMPARE(query(QStringLiteral("select * from [企业]"))->RecordCount(), 2);
}

// Triggers abort every write to the company table. Update fails with the error prefix and the
// recordset falls back to the stored 甲, Delete fails, addCompany returns -1, and the table keeps
// its one row.
void TestDatabase::refusedWriteChangesNothing() {
    TempHome home;
    QVERIFY(home.ok());
    const qlonglong id = addCompany(QStringLiteral("甲"));
    QVERIFY(home.raw(QStringLiteral(
        "CREATE TRIGGER no_update BEFORE UPDATE ON [企业] BEGIN SELECT RAISE(ABORT, '只读'); END;"
        "CREATE TRIGGER no_insert BEFORE INSERT ON [企业] BEGIN SELECT RAISE(ABORT, '只读'); END;"
        "CREATE TRIGGER no_delete BEFORE DELETE ON [企业] BEGIN SELECT RAISE(ABORT, '只读'); END;")));
    auto rs = query(QStringLiteral("select * from [企业] where [企业编号]=%1").arg(id));
    QVERIFY(rs->SetValue(QStringLiteral("企业名称"), QStringLiteral("乙")));
    QVERIFY(!rs->Update());
    QVERIFY(rs->LastError().startsWith(QStringLiteral("查询错误: ")));
    QCOMPARE(rs->Value(1).toString(), QStringLiteral("甲"));
    QVERIFY(!rs->Delete());
    QCOMPARE(addCompany(QStringLiteral("丙")), -1);
    auto all = query(QStringLiteral("select * from [企业]"));
    QCOMPARE(all->RecordCount(), 1);
    QCOMPARE(all->Value(1).toString(), QStringLiteral("甲"));
}

// The recordset is opened before its row is deleted elsewhere; writes through it must then fail
// and must not bring the row back.
void TestDatabase::rowDeletedBehindRecordset() {
    TempHome home;
    QVERIFY(home.ok());
    const qlonglong id = addCompany(QStringLiteral("甲"));
    auto rs = query(QStringLiteral("select * from [企业] where [企业编号]=%1").arg(id));
    QString m;
    ExecuteSql(QStringLiteral("delete from [企业] where [企业编号]=%1").arg(id), m);
    QCOMPARE(m, QStringLiteral("delete query successful"));
    QVERIFY(rs->SetValue(QStringLiteral("企业名称"), QStringLiteral("乙")));
    QVERIFY(!rs->Update());
    QVERIFY(!rs->Delete());
    QCOMPARE(query(QStringLiteral("select * from [企业]"))->RecordCount(), 0);
}

// A trigger moves each written row to another key, so the write is committed but cannot be
// read back by its rowid: the write is still reported as done, and only once.
void TestDatabase::committedWriteWithoutReread() {
    TempHome home;
    QVERIFY(home.ok());
    const qlonglong id = addCompany(QStringLiteral("甲"));
    // A new row with a key below 1000 moves to key + 1000, and a row whose address changes moves
    // to key + 2000, so neither write can be read back under its rowid.
    QVERIFY(home.raw(QStringLiteral(
        "CREATE TRIGGER moved_insert AFTER INSERT ON [企业] WHEN NEW.[企业编号] < 1000 BEGIN "
        "UPDATE [企业] SET [企业编号] = NEW.[企业编号] + 1000 WHERE [企业编号] = NEW.[企业编号]; END;"
        "CREATE TRIGGER moved_update AFTER UPDATE OF [企业地址] ON [企业] WHEN NEW.[企业编号] < 1000 BEGIN "
        "UPDATE [企业] SET [企业编号] = NEW.[企业编号] + 2000 WHERE [企业编号] = NEW.[企业编号]; END;")));

    // Key 0 is never used (keys start at 1), so this is an empty recordset to AddNew onto.
    auto add = query(QStringLiteral("select * from [企业] where [企业编号]=0"));
    add->AddNew();
    QVERIFY(add->SetValue(QStringLiteral("企业名称"), QStringLiteral("乙")));
    QVERIFY2(add->Update(), qPrintable(add->LastError()));
    // Reported as stale, but the recordset keeps the value that was written.
    QVERIFY(add->Stale());
    QCOMPARE(add->Value(QStringLiteral("企业名称")).toString(), QStringLiteral("乙"));

    auto edit = query(QStringLiteral("select * from [企业] where [企业编号]=%1").arg(id));
    QVERIFY(edit->SetValue(QStringLiteral("企业地址"), QStringLiteral("人民路1号")));
    QVERIFY2(edit->Update(), qPrintable(edit->LastError()));
    QVERIFY(edit->Stale());
    QCOMPARE(edit->Value(QStringLiteral("企业地址")).toString(), QStringLiteral("人民路1号"));
    QCOMPARE(edit->Value(QStringLiteral("企业名称")).toString(), QStringLiteral("甲"));

    auto all = query(QStringLiteral("select * from [企业] order by [企业名称]"));
    QCOMPARE(all->RecordCount(), 2);
    QCOMPARE(all->Rows()[0].value(1).toString(), QStringLiteral("乙"));
    QCOMPARE(all->Rows()[1].value(5).toString(), QStringLiteral("人民路1号"));

    // A write read back normally is not stale.
    edit = query(QStringLiteral("select * from [企业] where [企业名称]='乙'"));
    QVERIFY(edit->SetValue(QStringLiteral("企业名称"), QStringLiteral("丙")));
    QVERIFY(edit->Update());
    QVERIFY(!edit->Stale());
}

void TestDatabase::dateLiteralsAndLike() {
    TempHome home(TempHome::Base);
    QVERIFY(home.ok());
    auto rs = query(QStringLiteral("select * from [联系人] where [联系人编号]=0"));
    rs->AddNew();
    QVERIFY(rs->SetValue(QStringLiteral("姓名"), QStringLiteral("张三")));
    QVERIFY(rs->SetValue(QStringLiteral("生日"), QDate(1980, 5, 17)));
    QVERIFY(rs->SetValue(QStringLiteral("生日提醒"), QStringLiteral("提醒")));
    QVERIFY(rs->Update());
    QCOMPARE(rs->Value(QStringLiteral("生日")).toDate(), QDate(1980, 5, 17));
    // The #y-m-d# literal is translated with zero padding, so 1980-5-17 matches the stored date; a
    // later date matches nothing.
    QCOMPARE(query(QStringLiteral("select * from [联系人] where [生日]=#1980-5-17#"))->RecordCount(), 1);
    QCOMPARE(query(QStringLiteral("select * from [联系人] where [生日]>#1980-05-18#"))->RecordCount(), 0);
    // Hash text inside quotes stays text and is not translated as a date.
    QCOMPARE(query(QStringLiteral("select * from [联系人] where [姓名]='#1980-5-17#'"))->RecordCount(), 0);
    // Wildcards typed by the user match themselves.
    QCOMPARE(
        query(QStringLiteral("select * from [联系人] where [姓名]") + SqlQuote::like(QStringLiteral("_")))
            ->RecordCount(),
        0);
    QCOMPARE(
        query(QStringLiteral("select * from [联系人] where [姓名]") + SqlQuote::like(QStringLiteral("三")))
            ->RecordCount(),
        1);
    // Shows the translation: the date becomes '2026-08-01', and the quoted '#x#' is left as it is.
    QCOMPARE(JetSql::translate(QStringLiteral("where [a]=#2026-8-1# and [b]='#x#'")),
             QStringLiteral("where [a]='2026-08-01' and [b]='#x#'"));
}

void TestDatabase::singleStatementOnly() {
    TempHome home;
    QVERIFY(home.ok());
    QString m;
    // Two statements joined by ';' are refused as a whole: the counts below show that even the
    // first delete did not run.
    ExecuteSql(QStringLiteral("delete from [企业性质] where [性质编号]=1; delete from [企业行业]"), m);
    QVERIFY(IsSqlError(m));
    QCOMPARE(query(QStringLiteral("select * from [企业性质]"))->RecordCount(), 6);
    QCOMPARE(query(QStringLiteral("select * from [企业行业]"))->RecordCount(), 8);
}

void TestDatabase::connectionClosedUnderRecordset() {
    TempHome home;
    QVERIFY(home.ok());
    const qlonglong id = addCompany(QStringLiteral("甲"));
    auto rs = query(QStringLiteral("select * from [企业] where [企业编号]=%1").arg(id));
    // Closes the connection while the recordset is still alive; Update through it must fail, and
    // the next query still reads 甲.
    Database::closeShared();
    QVERIFY(rs->SetValue(QStringLiteral("企业名称"), QStringLiteral("乙")));
    QVERIFY(!rs->Update());
    QCOMPARE(query(QStringLiteral("select * from [企业]"))->Value(1).toString(), QStringLiteral("甲"));
}

// The body's return value decides whether the transaction commits; the message must carry only the
// first error.
void TestDatabase::transactionEnds_data() {
    QTest::addColumn<QString>("ending");
    QTest::addColumn<bool>("done");
    QTest::addColumn<QString>("error");
    QTest::newRow("body done") << "done" << true << "";
    QTest::newRow("body refuses") << "refuse" << false << "body";
    // The engine ends the transaction itself on some errors: no rollback error may join the body's.
    QTest::newRow("engine rolled back") << "rollback" << false << "body";
    QTest::newRow("commit refused") << "orphan" << false << "FOREIGN KEY constraint failed";
}

void TestDatabase::transactionEnds() {
    QFETCH(QString, ending);
    QFETCH(bool, done);
    QFETCH(QString, error);
    QTemporaryDir dir;
    QString e;
    auto db = SqlCipher::open(dir.filePath(QStringLiteral("t.db")), "k", true, &e);
    QVERIFY2(db, qPrintable(e));
    // The foreign key is deferred, so an insert with no parent row passes at first and is refused
    // only at COMMIT.
    QVERIFY(SqlCipher::exec(db.get(),
                            "PRAGMA foreign_keys=ON; CREATE TABLE p(id INTEGER PRIMARY KEY);"
                            "CREATE TABLE c(p INTEGER REFERENCES p(id) DEFERRABLE INITIALLY DEFERRED);",
                            &e));
    auto count = [&] {
        auto st = SqlCipher::prepare(db.get(), QStringLiteral("SELECT count(*) FROM c"), &e);
        // Returns -1 if prepare or step fails, which no expected count matches.
        return st && sqlite3_step(st.get()) == SQLITE_ROW ? sqlite3_column_int(st.get(), 0) : -1;
    };
    QString message;
    const bool ok = Database::transaction(db.get(), &message, [&] {
        if (!SqlCipher::exec(
                db.get(), ending == "orphan" ? "INSERT INTO c VALUES (7);" : "INSERT INTO c VALUES (NULL);",
                &message))
            return false;
        // The body ends the transaction itself; Database::transaction must not add an error of its
        // own on top of "body".
        if (ending == "rollback" && !SqlCipher::exec(db.get(), "ROLLBACK;", &message))
            return false;
        if (ending == "refuse" || ending == "rollback")
            message = QStringLiteral("body");
        return ending == "done" || ending == "orphan";
    });
    QCOMPARE(ok, done);
    QCOMPARE(message, error);
    QCOMPARE(count(), done ? 1 : 0);
    // Autocommit is on again, so no transaction was left open.
    QVERIFY(sqlite3_get_autocommit(db.get())); // nothing left open for the next write
}

QTEST_GUILESS_MAIN(TestDatabase)
#include "tst_Database.moc"
