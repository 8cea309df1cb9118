// The store of 节日 against a real database file: only codes the reminders read and names that
// fit are written, rows come back exactly, rows in older forms stay untouched, and open windows
// hear of every write.
#include "records/FestivalRecord.h"
#include "records/Notifier.h"
#include "tests/records/RecordFixtures.h"
#include "tests/support/DbRows.h"
#include "tests/support/TempHome.h"

#include <QSignalSpy>
#include <QtTest>

using namespace Records;

namespace {
// Builds a row with only the code and name set, so each test varies just these two columns and
// leaves the rest as a fresh FestivalRecord has them.
FestivalRecord festival(const QString& code, const QString& name) {
    FestivalRecord r;
    r.setCode(code);
    r.setName(name);
    return r;
}

// Reads the 节日 table directly through SQL, not through the store, as one "key|code|name" string
// per row in key order; two of these snapshots are equal only when no row was added, changed or
// lost.
QStringList allRows() {
    QStringList out;
    for (const QStringList& row :
         db::rows(QStringLiteral("SELECT [编号],[日期],[节日名称] FROM [节日] ORDER BY [编号]")))
        out << row.join(QLatin1Char('|'));
    return out;
}
} // namespace

class tst_FestivalStore : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void storedExactly_data();
    void storedExactly();
    void refused_data();
    void refused();
    void nameFitsByCharacters_data();
    void nameFitsByCharacters();
    void unknownRowsReadAndKept();
    void duplicates();
    void batchAllOrNothing();
    void writesAreAnnounced();

private:
    std::unique_ptr<TempHome> m_home;
};

// Every test starts from a new TempHome whose 节日 table is emptied, so allRows() snapshots and key
// checks see only the rows the test itself writes.
void tst_FestivalStore::init() {
    m_home = std::make_unique<TempHome>();
    QVERIFY(m_home->ok());
    QVERIFY(m_home->raw(QStringLiteral("DELETE FROM [节日]")));
}

void tst_FestivalStore::cleanup() {
    m_home.reset();
}

// The codes use the four leading letters the store accepts, including a lunar leap month and a
// negative week number; the quotes row holds SQL text that must come back as ordinary characters.
void tst_FestivalStore::storedExactly_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    QTest::newRow("gregorian") << "A-03-08"
                               << "妇女节";
    QTest::newRow("lunar leap") << "B闰04-08"
                                << "闰月生日";
    QTest::newRow("last weekday") << "C-11--1-04"
                                  << "感恩节";
    QTest::newRow("more") << "D-10-24"
                          << "联合国日";
    QTest::newRow("quotes") << "B-08-15"
                            << "O'Brien \"中秋\" ''; DROP TABLE [节日];--";
    QTest::newRow("emoji") << "A-12-25"
                           << "圣诞🎄节👍";
}

// The name is padded with a space at each end, so the raw row must hold it trimmed, e.g. " 妇女节 "
// is stored as "妇女节". The expected line is built from w.key, so the returned key must be the row's
// 编号.
void tst_FestivalStore::storedExactly() {
    QFETCH(QString, code);
    QFETCH(QString, name);
    FestivalStore store;
    const WriteResult w = store.insert(festival(code, QLatin1Char(' ') + name + QLatin1Char(' ')));
    QVERIFY2(w.ok, qPrintable(w.message));
    QCOMPARE(allRows(), QStringList{QStringLiteral("%1|%2|%3").arg(w.key).arg(code, name)});
    const auto back = store.find(w.key);
    QVERIFY(back);
    QCOMPARE(*back->code(), code);
    QCOMPARE(*back->name(), name);
}

// Each row names the column the store must blame. 节日名称 is blamed for a blank name, for 51 or 10000
// copies of one character (the limit is 50), and for a lone high surrogate. 日期 is blamed for an
// empty code, the unpadded "A-3-8", a day that does not exist and an unknown leading letter.
void tst_FestivalStore::refused_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("field");
    QTest::newRow("empty name") << "A-03-08"
                                << "  "
                                << "节日名称";
    QTest::newRow("long name") << "A-03-08" << QString(51, QChar(0x4E2D)) << "节日名称";
    QTest::newRow("10000 characters") << "A-03-08" << QString(10000, QChar(0x4E2D)) << "节日名称";
    QTest::newRow("lone surrogate") << "A-03-08" << QString(QChar(0xD83C)) + QStringLiteral("节")
                                    << "节日名称";
    QTest::newRow("no code") << ""
                             << "节"
                             << "日期";
    QTest::newRow("old form") << "A-3-8"
                              << "节"
                              << "日期";
    QTest::newRow("no such day") << "A-02-30"
                                 << "节"
                                 << "日期";
    QTest::newRow("other letter") << "E-01-01"
                                  << "节"
                                  << "日期";
}

// A good row is inserted first so that there is an existing row to edit. The refused value must
// fail both as an insert and as an update, and the snapshot taken before both writes must still
// match after them.
void tst_FestivalStore::refused() {
    QFETCH(QString, code);
    QFETCH(QString, name);
    FestivalStore store;
    QVERIFY(store.insert(festival(QStringLiteral("A-01-01"), QStringLiteral("元旦"))).ok);
    const QStringList before = allRows();
    const WriteResult w = store.insert(festival(code, name));
    QVERIFY(!w.ok);
    QTEST(w.field, "field");
    QVERIFY(!w.message.isEmpty());
    // Nor may an existing row take it.
    FestivalRecord r = store.list().first();
    r.setCode(code);
    r.setName(name);
    QVERIFY(!store.update(r).ok);
    QCOMPARE(allRows(), before);
}

// Length counts characters, not UTF-16 units: fifty emoji, which are 100 units, still fit. With 49
// characters and two emoji the cut falls after the first emoji, never inside a surrogate pair. cut
// reports whether anything was dropped.
void tst_FestivalStore::nameFitsByCharacters_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("fitted");
    QTest::addColumn<bool>("cut");
    const QString emoji = QStringLiteral("🎉");
    QTest::newRow("short") << "春节"
                           << "春节" << false;
    QTest::newRow("exactly") << QString(50, QChar(0x4E2D)) << QString(50, QChar(0x4E2D)) << false;
    QTest::newRow("one over") << QString(51, QChar(0x4E2D)) << QString(50, QChar(0x4E2D)) << true;
    QTest::newRow("emoji count once") << emoji.repeated(50) << emoji.repeated(50) << false;
    QTest::newRow("never half an emoji")
        << QString(49, QChar(0x4E2D)) + emoji + emoji << QString(49, QChar(0x4E2D)) + emoji << true;
}

// fitName is checked on its own first. Its output is then inserted, to show that every fitted name
// also passes the store's own check and reads back unchanged.
void tst_FestivalStore::nameFitsByCharacters() {
    QFETCH(QString, name);
    QFETCH(QString, fitted);
    bool cut = false;
    QCOMPARE(FestivalRecord::fitName(name, &cut), fitted);
    QTEST(cut, "cut");
    // What fits is stored as it is.
    FestivalStore store;
    const WriteResult w = store.insert(festival(QStringLiteral("A-01-01"), fitted));
    QVERIFY2(w.ok, qPrintable(w.message));
    QCOMPARE(*store.find(w.key)->name(), fitted);
}

// The three rows are written by raw SQL in forms the store would refuse: an unpadded code, a Null
// code and an unknown letter. list() must still return them as they are, with Null kept as Null.
// An insert and a delete of another row must leave them untouched.
void tst_FestivalStore::unknownRowsReadAndKept() {
    QVERIFY(m_home->raw(QStringLiteral("INSERT INTO [节日] ([日期],[节日名称]) VALUES ('A-3-8','旧格式'),"
                                       "(NULL,'没有日期'),('X-01-01','别的')")));
    const QStringList before = allRows();
    FestivalStore store;
    const QVector<FestivalRecord> rows = store.list();
    QCOMPARE(rows.size(), 3);
    QCOMPARE(show(rows[0].code()), QStringLiteral("A-3-8"));
    QVERIFY(!rows[1].code());
    // Another row added and one deleted leave them as they were.
    const WriteResult w = store.insert(festival(QStringLiteral("B-01-01"), QStringLiteral("春节")));
    QVERIFY(w.ok);
    QCOMPARE(store.remove(w.key).status, DeleteStatus::Deleted);
    QCOMPARE(allRows(), before);
}

// Two rows share the code B-08-15 under different names. duplicateOf matches the code together
// with the trimmed name and returns the matching key, or 0 when nothing matches. A third argument
// leaves out that key, and a different day or a shorter name matches nothing.
void tst_FestivalStore::duplicates() {
    FestivalStore store;
    const qint64 a = store.insert(festival(QStringLiteral("B-08-15"), QStringLiteral("中秋节"))).key;
    const qint64 b = store.insert(festival(QStringLiteral("B-08-15"), QStringLiteral("团圆"))).key;
    QVERIFY(a > 0 && b > 0);
    QCOMPARE(store.duplicateOf(QStringLiteral("B-08-15"), QStringLiteral(" 中秋节 ")), a);
    // The row being edited is no duplicate of itself.
    QCOMPARE(store.duplicateOf(QStringLiteral("B-08-15"), QStringLiteral("中秋节"), a), 0);
    QCOMPARE(store.duplicateOf(QStringLiteral("B-08-16"), QStringLiteral("中秋节")), 0);
    QCOMPARE(store.duplicateOf(QStringLiteral("B-08-15"), QStringLiteral("中秋")), 0);
}

// The second insert has a day that does not exist. failedRecord counts from 1, so 2 names that
// insert. The first insert would succeed on its own, yet it must be taken back as well.
void tst_FestivalStore::batchAllOrNothing() {
    FestivalStore store;
    const QStringList before = allRows();
    const BatchResult r =
        store.write({{FestivalStore::Op::Insert, festival(QStringLiteral("A-01-01"), QStringLiteral("元旦"))},
                     {FestivalStore::Op::Insert, festival(QStringLiteral("A-02-30"), QStringLiteral("坏"))}});
    QVERIFY(!r.ok);
    QCOMPARE(r.failedRecord, 2);
    QCOMPARE(allRows(), before);
}

// A single insert must emit rowsWritten exactly once, with the table name and the new key as its
// first two arguments.
void tst_FestivalStore::writesAreAnnounced() {
    QSignalSpy spy(notifier(), &Notifier::rowsWritten);
    FestivalStore store;
    const WriteResult w = store.insert(festival(QStringLiteral("A-01-01"), QStringLiteral("元旦")));
    QVERIFY(w.ok);
    QCOMPARE(spy.size(), 1);
    QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("节日"));
    QCOMPARE(spy.at(0).at(1).toLongLong(), w.key);
}

QTEST_GUILESS_MAIN(tst_FestivalStore)
#include "tst_FestivalStore.moc"
