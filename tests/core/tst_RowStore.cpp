// Rows held compactly: every value reads back as the engine holds it (Null apart from "", dates,
// booleans, integers and reals with their types), text of any shape survives, writes through a
// recordset stay exact, and rows a grid shares never change under it.
#include "core/Recordset.h"
#include "core/SqlCipher.h"

#include <QDate>
#include <QtTest>

namespace {
const QStringList kColumns = {"o", "d", "b", "i", "r"};

// The same value, of the same type (a QVariant comparison alone lets 1 equal true and "1").
bool same(const QVariant& a, const QVariant& b) {
    return a.isValid() == b.isValid() && a.isNull() == b.isNull() && a.typeId() == b.typeId() && a == b;
}
} // namespace

class TestRowStore : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void storedValues_data();
    void storedValues();
    void hostileText_data();
    void hostileText();
    void rowBeyondShortOffsets();
    void writesExactAndSharedRowsKept();
    void reuseOfOldRows();
    void failingRead_data();
    void failingRead();

private:
    RecordsetPtr all(QString* error = nullptr);
    bool exec(const QString& sql);

    SqlCipher::DbHandle m_db;
};

// A fresh table in memory for each case: the rows' storage does not depend on the cipher.
void TestRowStore::init() {
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open(":memory:", &raw);
    m_db.reset(raw);
    QCOMPARE(rc, SQLITE_OK);
    QVERIFY(exec(QStringLiteral("CREATE TABLE t(o TEXT, d DATE, b BOOLEAN, i INTEGER, r REAL);")));
}

void TestRowStore::cleanup() {
    m_db.reset();
}

bool TestRowStore::exec(const QString& sql) {
    QString e;
    const bool ok = SqlCipher::exec(m_db.get(), sql.toUtf8().constData(), &e);
    if (!ok)
        qWarning() << e;
    return ok;
}

RecordsetPtr TestRowStore::all(QString* error) {
    QString e;
    auto rs = Recordset::open(m_db.get(), QStringLiteral("SELECT rowid, * FROM t ORDER BY rowid"),
                              QStringLiteral("t"), true, &e);
    if (error)
        *error = e;
    return rs;
}

void TestRowStore::storedValues_data() {
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("literal");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("text"); // as a grid cell shows it

    const QVariant null;
    const QVariant empty(QString{""});
    QTest::newRow("text null") << "o"
                               << "NULL" << null << "";
    QTest::newRow("text empty") << "o"
                                << "''" << empty << "";
    QTest::newRow("text") << "o"
                          << "'甲公司'" << QVariant(QStringLiteral("甲公司")) << "甲公司";
    QTest::newRow("number in a text column") << "o"
                                             << "7" << QVariant(QStringLiteral("7")) << "7";
    QTest::newRow("date null") << "d"
                               << "NULL" << null << "";
    QTest::newRow("date empty") << "d"
                                << "''" << empty << "";
    QTest::newRow("date") << "d"
                          << "'2008-01-01'" << QVariant(QDate(2008, 1, 1)) << "2008-01-01";
    QTest::newRow("date short form") << "d"
                                     << "'2008-1-9'" << QVariant(QDate(2008, 1, 9)) << "2008-01-09";
    QTest::newRow("impossible date stays text")
        << "d"
        << "'2008-02-30'" << QVariant(QStringLiteral("2008-02-30")) << "2008-02-30";
    QTest::newRow("boolean null") << "b"
                                  << "NULL" << null << "";
    QTest::newRow("boolean true") << "b"
                                  << "1" << QVariant(true) << "True";
    QTest::newRow("boolean false") << "b"
                                   << "0" << QVariant(false) << "False";
    QTest::newRow("boolean empty") << "b"
                                   << "''" << empty << "";
    QTest::newRow("integer null") << "i"
                                  << "NULL" << null << "";
    QTest::newRow("integer zero") << "i"
                                  << "0" << QVariant(qlonglong(0)) << "0";
    QTest::newRow("integer smallest")
        << "i"
        << "-9223372036854775808" << QVariant(std::numeric_limits<qlonglong>::min())
        << "-9223372036854775808";
    QTest::newRow("text in an integer column") << "i"
                                               << "'abc'" << QVariant(QStringLiteral("abc")) << "abc";
    QTest::newRow("real") << "r"
                          << "2.5" << QVariant(2.5) << "2.5";
}

// Each value between rows of other values, so a cell read from the wrong offset shows.
void TestRowStore::storedValues() {
    QFETCH(QString, column);
    QFETCH(QString, literal);
    QFETCH(QVariant, value);
    QFETCH(QString, text);
    QVERIFY(exec(QStringLiteral("INSERT INTO t VALUES ('前', '2001-02-03', 1, 5, 0.5);")));
    QVERIFY(exec(QStringLiteral("INSERT INTO t (%1) VALUES (%2);").arg(column, literal)));
    QVERIFY(exec(QStringLiteral("INSERT INTO t VALUES ('后', NULL, 0, -5, NULL);")));
    QString e;
    auto rs = all(&e);
    QVERIFY2(rs, qPrintable(e));
    QCOMPARE(rs->RecordCount(), 3);
    const int col = kColumns.indexOf(column);

    rs->MoveFirst();
    rs->MoveNext();
    const QVariant read = rs->Value(col);
    QVERIFY2(same(read, value), qPrintable(QStringLiteral("%1 (%2)").arg(read.toString(), read.typeName())));
    QCOMPARE(Recordset::Text(read), text);
    QVERIFY(same(rs->ValueAt(1, col), value));
    QVERIFY(same(rs->Rows().at(1).at(col), value));
    for (int c = 0; c < kColumns.size(); ++c)
        if (c != col)
            QVERIFY2(same(rs->Value(c), QVariant()), qPrintable(kColumns[c]));

    const QVector<QVariant> before = {QStringLiteral("前"), QDate(2001, 2, 3), true, qlonglong(5), 0.5};
    const QVector<QVariant> after = {QStringLiteral("后"), QVariant(), false, qlonglong(-5), QVariant()};
    for (int c = 0; c < kColumns.size(); ++c) {
        QVERIFY2(same(rs->ValueAt(0, c), before[c]), qPrintable(kColumns[c]));
        QVERIFY2(same(rs->ValueAt(2, c), after[c]), qPrintable(kColumns[c]));
    }
}

void TestRowStore::hostileText_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QString{""};
    QTest::newRow("NUL inside") << QString::fromUtf16(u"a\0b\0", 4);
    QTest::newRow("lone surrogate") << QString(QChar(0xD800)) + QStringLiteral("x");
    QTest::newRow("emoji") << QStringLiteral("笑😀脸👨‍👩‍👧");
    QTest::newRow("ten thousand characters") << QString(10000, QChar(0x4E2D));
}

// Written through a recordset (the bound path), read back as the engine keeps it (UTF-8), both
// by the writing recordset and by a new one, with the cells after it intact.
void TestRowStore::hostileText() {
    QFETCH(QString, text);
    const QString stored = QString::fromUtf8(text.toUtf8());
    auto rs = all();
    QVERIFY(rs);
    rs->AddNew();
    QVERIFY(rs->SetValue(QStringLiteral("o"), text));
    QVERIFY(rs->SetValue(QStringLiteral("i"), 42));
    QVERIFY2(rs->Update(), qPrintable(rs->LastError()));
    QVERIFY(!rs->Stale());
    QCOMPARE(rs->Value(0).toString(), stored);
    QVERIFY(!rs->Value(0).isNull());

    auto again = all();
    QCOMPARE(again->RecordCount(), 1);
    QCOMPARE(again->Value(0).toString(), stored);
    QCOMPARE(again->Value(0).toString().size(), stored.size());
    QVERIFY(same(again->Value(1), QVariant()));
    QVERIFY(same(again->Value(3), QVariant(qlonglong(42))));
}

// A row whose text passes 65 535 bytes needs wider offsets; the cells after it must still read.
void TestRowStore::rowBeyondShortOffsets() {
    const QString big(30000, QChar(0x4E2D)); // 90 000 bytes of UTF-8
    QVERIFY(exec(QStringLiteral("INSERT INTO t VALUES ('%1', '2020-02-29', 1, 7, 1.5);").arg(big)));
    QVERIFY(exec(QStringLiteral("INSERT INTO t VALUES ('小', NULL, NULL, NULL, NULL);")));
    auto rs = all();
    QVERIFY(rs);
    QCOMPARE(rs->ValueAt(0, 0).toString(), big);
    QVERIFY(same(rs->ValueAt(0, 1), QVariant(QDate(2020, 2, 29))));
    QVERIFY(same(rs->ValueAt(0, 2), QVariant(true)));
    QVERIFY(same(rs->ValueAt(0, 3), QVariant(qlonglong(7))));
    QVERIFY(same(rs->ValueAt(0, 4), QVariant(1.5)));
    QVERIFY(same(rs->ValueAt(1, 0), QVariant(QStringLiteral("小"))));
    QVERIFY(same(rs->ValueAt(1, 4), QVariant()));
}

void TestRowStore::writesExactAndSharedRowsKept() {
    QVERIFY(exec(QStringLiteral("INSERT INTO t VALUES ('甲', '2001-01-01', 1, 1, NULL);"
                                "INSERT INTO t VALUES ('乙', '2002-02-02', 0, 2, NULL);"
                                "INSERT INTO t VALUES ('丙', '2003-03-03', 1, 3, NULL);")));
    auto rs = all();
    QVERIFY(rs);
    const auto shown = rs->Store(); // what a grid bound to it holds

    // Update: "" stays "", Null stays Null, the rest of the row as it was.
    rs->MoveFirst();
    rs->MoveNext();
    QVERIFY(rs->SetValue(QStringLiteral("o"), QString{""}));
    QVERIFY(rs->SetValue(QStringLiteral("i"), QVariant()));
    QVERIFY2(rs->Update(), qPrintable(rs->LastError()));
    QVERIFY(same(rs->Value(0), QVariant(QString{""})));
    QVERIFY(same(rs->Value(3), QVariant()));
    QVERIFY(same(rs->Value(1), QVariant(QDate(2002, 2, 2))));
    QVERIFY(same(rs->Value(2), QVariant(false)));

    // Delete the first row: the cursor's row goes, the others keep their keys.
    rs->MoveFirst();
    QVERIFY(rs->Delete());
    QCOMPARE(rs->RecordCount(), 2);
    QVERIFY(same(rs->ValueAt(0, 0), QVariant(QString{""})));
    QVERIFY(same(rs->ValueAt(1, 0), QVariant(QStringLiteral("丙"))));

    // AddNew with typed values reads back typed.
    rs->AddNew();
    QVERIFY(rs->SetValue(QStringLiteral("o"), QStringLiteral("丁")));
    QVERIFY(rs->SetValue(QStringLiteral("d"), QDate(2024, 2, 29)));
    QVERIFY(rs->SetValue(QStringLiteral("b"), true));
    QVERIFY2(rs->Update(), qPrintable(rs->LastError()));
    QCOMPARE(rs->RecordCount(), 3);
    QCOMPARE(rs->AbsolutePosition(), 2);
    QVERIFY(same(rs->Value(1), QVariant(QDate(2024, 2, 29))));
    QVERIFY(same(rs->Value(2), QVariant(true)));

    // The file holds exactly what the recordset holds.
    auto file = all();
    QCOMPARE(file->Rows(), rs->Rows());
    QCOMPARE(file->RecordCount(), 3);

    // The rows shared before the writes are untouched by them.
    QCOMPARE(shown->rowCount(), 3);
    const QStringList names = {"甲", "乙", "丙"};
    for (int r = 0; r < 3; ++r) {
        QVERIFY(same(shown->value(r, 0), QVariant(names[r])));
        QVERIFY(same(shown->value(r, 3), QVariant(qlonglong(r + 1))));
    }
}

// Rows read into the memory of rows let go of (a reload) are exact, rows larger than what is
// left of that memory among them; rows still held elsewhere lend nothing and stay as they were.
void TestRowStore::reuseOfOldRows() {
    QVERIFY(
        exec(QStringLiteral("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 400) "
                            "INSERT INTO t SELECT '行' || x, NULL, x % 2, x, NULL FROM n;")));
    auto first = all();
    QVERIFY(first);
    const QVector<RowStore::Row> firstRows = first->Rows();
    std::shared_ptr<const RowStore> held = first->Store();
    const auto alsoHeld = held;
    first.reset();

    // Held twice: nothing is taken from it.
    QString e;
    auto second = Recordset::start(m_db.get(), QStringLiteral("SELECT rowid, * FROM t ORDER BY rowid DESC"),
                                   QStringLiteral("t"), true, &e);
    QVERIFY2(second, qPrintable(e));
    second->ReuseMemory(held);
    QVERIFY(second->FetchAll(&e));
    QCOMPARE(alsoHeld->rowCount(), 400);
    for (int r = 0; r < 400; ++r)
        QCOMPARE(alsoHeld->row(r), firstRows[r]);

    // Held once: its memory takes the new rows, the first ones each larger than it all.
    QVERIFY(
        exec(QStringLiteral("UPDATE t SET o = CASE WHEN i > 390 THEN hex(zeroblob(20000)) ELSE '短' END;")));
    const QString sql = QStringLiteral("SELECT rowid, * FROM t ORDER BY rowid DESC");
    auto third = Recordset::start(m_db.get(), sql, QStringLiteral("t"), true, &e);
    QVERIFY2(third, qPrintable(e));
    std::shared_ptr<const RowStore> shown = second->Store();
    second.reset();
    third->ReuseMemory(std::move(shown));
    QVERIFY(third->FetchAll(&e));
    auto fresh = Recordset::open(m_db.get(), sql, QStringLiteral("t"), true, &e);
    QCOMPARE(third->RecordCount(), 400);
    QCOMPARE(third->Rows(), fresh->Rows());
}

void TestRowStore::failingRead_data() {
    QTest::addColumn<QString>("condition");
    QTest::addColumn<bool>("started");
    QTest::addColumn<bool>("fetched");
    QTest::addColumn<int>("rows");
    const QString overflow = QStringLiteral("abs(-9223372036854775807 - 1)");
    QTest::newRow("no failure") << "1" << true << true << 3;
    QTest::newRow("refused by the compiler") << "nosuchcolumn = 1" << false << false << 0;
    QTest::newRow("first row fails") << overflow + " > 0" << false << false << 0;
    QTest::newRow("a later row fails")
        << QStringLiteral("CASE WHEN i > 1 THEN %1 ELSE 1 END").arg(overflow) << true << false << 0;
}

// A statement that fails before its first row fails at start, with nothing held; one that
// fails later fails in FetchAll and holds no part of its rows.
void TestRowStore::failingRead() {
    QFETCH(QString, condition);
    QFETCH(bool, started);
    QFETCH(bool, fetched);
    QFETCH(int, rows);
    QVERIFY(exec(QStringLiteral("INSERT INTO t (i) VALUES (1); INSERT INTO t (i) VALUES (2);"
                                "INSERT INTO t (i) VALUES (3);")));
    QString e;
    auto rs = Recordset::start(m_db.get(), QStringLiteral("SELECT rowid, * FROM t WHERE ") + condition,
                               QStringLiteral("t"), true, &e);
    QCOMPARE(bool(rs), started);
    if (!rs) {
        QVERIFY(!e.isEmpty());
        return;
    }
    QCOMPARE(rs->RecordCount(), 0);
    QCOMPARE(rs->FetchAll(&e), fetched);
    QCOMPARE(rs->RecordCount(), rows);
    QCOMPARE(e.isEmpty(), fetched);
    if (fetched)
        QCOMPARE(rs->ValueAt(2, 3), QVariant(qlonglong(3)));
}

QTEST_GUILESS_MAIN(TestRowStore)
#include "tst_RowStore.moc"
