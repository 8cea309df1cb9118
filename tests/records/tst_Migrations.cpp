// The migration steps on real files: a new file is at the current version, an older one gets
// the new tables and nothing else, and a step that fails leaves the file byte for byte as it was.
#include "core/Maintenance.h"
#include "core/Schema.h"
#include "core/SchemaVersion.h"
#include "records/Migrations.h"
#include "tests/support/SchemaPeek.h"
#include "tests/support/TempHome.h"

#include <QRegularExpression>
#include <QtTest>

using Migrations::Step;
using namespace SchemaPeek;

namespace {
// Everything of the eight tables: their schema entries (indexes and triggers included) and rows.
QStringList eightTables(const QString& path) {
    // For each table in Schema::tables(), adds one list of its sqlite_master entries (type, name,
    // SQL) and one list of its rows in rowid order. Each column is passed through quote() and the
    // columns are joined with '|'. quote() keeps Null apart from empty text, so two calls compare
    // equal only when both schema and data are the same.
    QStringList out;
    for (const Schema::Table& t : Schema::tables()) {
        out << column(path, QStringLiteral("SELECT type || ' ' || name || ' ' || ifnull(sql, '') FROM "
                                           "sqlite_master WHERE tbl_name = '%1' ORDER BY name")
                                .arg(t.name));
        QStringList cols;
        for (const Schema::Column& c : t.columns)
            cols << QStringLiteral("quote([%1])").arg(c.name);
        out << column(path, QStringLiteral("SELECT %1 FROM [%2] ORDER BY rowid")
                                .arg(cols.join(QStringLiteral(" || '|' || ")), t.name));
    }
    return out;
}

// Runs `body` on an open handle of `path`, closed again before the file is looked at.
template <typename F> bool withHandle(const QString& path, F&& body) {
    // When the open fails, the reason is printed and false is returned without running body, so
    // the caller's QVERIFY fails.
    QString e;
    auto db = SqlCipher::open(path, key(), false, &e);
    if (!db) {
        qWarning("open: %s", qPrintable(e));
        return false;
    }
    body(db.get());
    return true;
}
} // namespace

class TestMigrations : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup();
    void initDbWritesCurrentVersion();
    void stepsAddTablesAndLeaveTheEightAlone();
    void failedStepChangesNothing_data();
    void failedStepChangesNothing();
    void bringUpToDate_data();
    void bringUpToDate();
    void version1GetsLunarBirthdays();
};

// Clears whatever was given to SchemaVersion::install during the test, so the next test starts
// without it.
void TestMigrations::cleanup() {
    SchemaVersion::install({});
}

// A new TempHome must already be at currentVersion, with 导入记录 in its final column order. After
// Migrations::install() it must also pass checkDatabase.
void TestMigrations::initDbWritesCurrentVersion() {
    TempHome home;
    QVERIFY(home.ok());
    QVERIFY(Migrations::currentVersion() >= 1);
    QCOMPARE(version(home.db()), Migrations::currentVersion());
    QCOMPARE(columns(home.db(), QStringLiteral("导入记录")),
             (QStringList{"编号", "导入时间", "来源文件", "格式", "新增", "更新", "跳过"}));
    // What restore and backup demand of a file holds for a new one too.
    Migrations::install();
    QString why;
    QVERIFY2(Maintenance::checkDatabase(home.db(), &why), qPrintable(why));
}

// A demo file is rolled back to version 0 and every step is applied from 0. The table list must
// equal the freshly made one, and the eight original tables' schema and rows must not change.
// After that, every statement of every step must start with CREATE TABLE or CREATE [UNIQUE] INDEX,
// so a step that alters or drops anything fails here.
void TestMigrations::stepsAddTablesAndLeaveTheEightAlone() {
    TempHome home(TempHome::Demo);
    QVERIFY(home.ok());
    const QStringList made = tables(home.db());
    QVERIFY(makeVersion0(home.db()));
    const QStringList before = eightTables(home.db());
    QVERIFY(before.join(QLatin1Char('\n')).contains(QStringLiteral("北京"))); // demo rows are there

    bool ok = false;
    QString error;
    QVERIFY(withHandle(home.db(), [&](sqlite3* db) { ok = Migrations::apply(db, 0, &error); }));
    QVERIFY2(ok, qPrintable(error));
    QCOMPARE(version(home.db()), Migrations::currentVersion());
    QCOMPARE(tables(home.db()), made);
    QCOMPARE(eightTables(home.db()), before);
    // Later steps must stay as harmless: only new tables and indexes.
    static const QRegularExpression creates(QStringLiteral("^CREATE (UNIQUE )?(TABLE|INDEX) "));
    for (const Step& step : Migrations::steps())
        for (const QString& sql : step.statements)
            QVERIFY2(creates.match(sql).hasMatch(), qPrintable(sql));
}

// The first row makes the first real step collide with an existing 导入记录 table. The second row
// appends a step whose index names a missing column, so it fails only after the real steps have
// run. named is the step the error must name.
void TestMigrations::failedStepChangesNothing_data() {
    QTest::addColumn<QString>("setup");
    QTest::addColumn<bool>("badLastStep");
    QTest::addColumn<QString>("named");
    QTest::newRow("a table of the same name")
        << "CREATE TABLE [导入记录] ([别的] TEXT);" << false << "导入记录";
    // Everything the good steps did goes too: one transaction, not one per step.
    QTest::newRow("a later step fails") << "" << true << "同步状态";
}

// The digest and table list are taken before apply. After the failure both must be equal, the
// version must still be 0, and no journal file may be left beside the database.
void TestMigrations::failedStepChangesNothing() {
    QFETCH(QString, setup);
    QFETCH(bool, badLastStep);
    QFETCH(QString, named);
    TempHome home;
    QVERIFY(home.ok());
    QVERIFY(makeVersion0(home.db()));
    if (!setup.isEmpty())
        QVERIFY(exec(home.db(), setup));
    QVector<Step> list = Migrations::steps();
    if (badLastStep)
        list.append({QStringLiteral("同步状态"),
                     {QStringLiteral("CREATE TABLE [同步状态] ([编号] INTEGER PRIMARY KEY)"),
                      QStringLiteral("CREATE INDEX [同步状态_没有] ON [同步状态] ([没有的列])")}});
    const QStringList tablesBefore = tables(home.db());
    const QByteArray before = digest(home.db());

    bool ok = true;
    QString error;
    QVERIFY(withHandle(home.db(), [&](sqlite3* db) { ok = Migrations::apply(db, 0, &error, list); }));
    QVERIFY(!ok);
    QVERIFY2(error.startsWith(QStringLiteral("添加 %1 时出错").arg(named)), qPrintable(error));
    QCOMPARE(digest(home.db()), before);
    QCOMPARE(tables(home.db()), tablesBefore);
    QCOMPARE(version(home.db()), 0);
    QVERIFY(!QFile::exists(home.db() + QStringLiteral("-journal")));
}

// now is read from Migrations, so these rows still hold when steps are added. The newer-file
// message quotes both version numbers. A failing backup yields the fixed prefix followed by the
// text the backup callback wrote.
void TestMigrations::bringUpToDate_data() {
    QTest::addColumn<int>("fileVersion");
    QTest::addColumn<bool>("backupWorks");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("backups");
    QTest::addColumn<QString>("error");
    const int now = Migrations::currentVersion();
    QTest::newRow("older: backed up, then brought up to date") << 0 << true << true << 1 << QString();
    QTest::newRow("current: nothing to do") << now << true << true << 0 << QString();
    QTest::newRow("newer: refused") << now + 1 << true << false << 0
                                    << QStringLiteral(
                                           "数据文件来自更新版本的程序（版本 %1），本程序只能打开版本 "
                                           "%2 及以前的文件。")
                                           .arg(now + 1)
                                           .arg(now);
    QTest::newRow("older, backup fails: not upgraded")
        << 0 << false << false << 1 << QStringLiteral("升级数据文件之前不能备份：磁盘已满");
}

// A version-0 file is built with makeVersion0, and any other version by setting user_version
// alone. The backup callback counts its calls, records the file's version at that moment and
// always writes 磁盘已满 into its error, which shows only when it returns false. When ok is false the
// file must be byte for byte as before.
void TestMigrations::bringUpToDate() {
    QFETCH(int, fileVersion);
    QFETCH(bool, backupWorks);
    QFETCH(bool, ok);
    QFETCH(int, backups);
    QFETCH(QString, error);
    TempHome home;
    QVERIFY(home.ok());
    if (fileVersion == 0)
        QVERIFY(makeVersion0(home.db()));
    else
        QVERIFY(exec(home.db(), QStringLiteral("PRAGMA user_version = %1;").arg(fileVersion)));
    const QStringList tablesBefore = tables(home.db());
    const QByteArray before = digest(home.db());
    Migrations::install();

    int backupCalls = 0;
    int versionAtBackup = -1;
    bool result = false;
    QString why;
    QVERIFY(withHandle(home.db(), [&](sqlite3* db) {
        result = SchemaVersion::bringUpToDate(
            db,
            [&](QString* e) {
                ++backupCalls;
                versionAtBackup = version(home.db());
                *e = QStringLiteral("磁盘已满");
                return backupWorks;
            },
            &why);
    }));
    QCOMPARE(result, ok);
    QCOMPARE(why, error);
    QCOMPARE(backupCalls, backups);
    if (backups)
        QCOMPARE(versionAtBackup, fileVersion); // the backup holds the file as it was
    if (ok) {
        QCOMPARE(version(home.db()), Migrations::currentVersion());
        QVERIFY(tables(home.db()).contains(QStringLiteral("导入记录")));
    } else {
        QCOMPARE(digest(home.db()), before);
        QCOMPARE(tables(home.db()), tablesBefore);
    }
}

// Makes a version-1 file from a demo file: five tables are dropped, user_version is set to 1 and
// one 导入记录 row is added. Applying from 1 must recreate 农历生日 with these columns, keep the import
// row, and leave the eight tables as they were.
void TestMigrations::version1GetsLunarBirthdays() {
    TempHome home(TempHome::Demo);
    QVERIFY(home.ok());
    QVERIFY(
        exec(home.db(), QStringLiteral("DROP TABLE [农历生日]; DROP TABLE [同步设置]; DROP TABLE [同步集合]; "
                                       "DROP TABLE [同步资源]; DROP TABLE [名片图像]; "
                                       "PRAGMA user_version = 1; INSERT INTO [导入记录] "
                                       "([来源文件]) VALUES ('a.vcf');")));
    const QStringList before = eightTables(home.db());
    bool ok = false;
    QString error;
    QVERIFY(withHandle(home.db(), [&](sqlite3* db) { ok = Migrations::apply(db, 1, &error); }));
    QVERIFY2(ok, qPrintable(error));
    QCOMPARE(version(home.db()), Migrations::currentVersion());
    QCOMPARE(columns(home.db(), QStringLiteral("农历生日")),
             (QStringList{"联系人编号", "农历年", "农历月", "闰月", "农历日", "公历生日"}));
    QCOMPARE(column(home.db(), QStringLiteral("SELECT [来源文件] FROM [导入记录]")), QStringList{"a.vcf"});
    QCOMPARE(eightTables(home.db()), before);
}

QTEST_GUILESS_MAIN(TestMigrations)
#include "tst_Migrations.moc"
