// The scan off the UI thread: its outcome, its own connection, and a scan that is cancelled,
// replaced or whose scanner goes while it runs.
#include "core/Database.h"
#include "core/modDBCommand.h"
#include "tests/support/FakeClock.h"
#include "tests/support/MessagePrompt.h"
#include "tests/support/TempHome.h"
#include "tests/tray/ScanGate.h"
#include "tray/ReminderScanner.h"

#include <QtTest>
#include <cstdio>

namespace {
const QDateTime kNow(QDate(2026, 6, 10), QTime(9, 30));

// A contact and a festival in the coming week.
struct Fixture {
    Fixture() : clock(kNow) {
        QVERIFY(home.ok());
        // The festival table is emptied first, so the test festival and the contact's birthday are
        // the only items and they come out in kItems' order.
        QVERIFY(home.raw(QStringLiteral("DELETE FROM [节日];"
                                        "INSERT INTO [节日] ([日期],[节日名称]) VALUES ('A-06-10','测试节');"
                                        "INSERT INTO [联系人] ([姓名],[生日],[生日提醒]) "
                                        "VALUES ('李四','1985-06-11','提醒')")));
        // The scanner is the context object, so this connection goes away with it, and each
        // outcome is appended on the test's thread; QTRY_COMPARE spins the event loop that
        // delivers it.
        QObject::connect(&scanner, &ReminderScanner::finished, &scanner,
                         [this](const ReminderOutcome& o) { outcomes << o; });
    }
    // The scanner gets parsed connection settings rather than a handle, so it opens its own
    // connection.
    void start(const QDateTime& now = kNow) {
        scanner.start(Database::parseConnectionString(ConnectionString()), now, false);
    }
    static QStringList texts(const ReminderOutcome& o) {
        QStringList out;
        for (const ReminderItem& item : o.items)
            out << item.text;
        return out;
    }

    TempHome home;
    MessagePrompt prompt;
    FakeClock clock;
    ReminderScanner scanner;
    QList<ReminderOutcome> outcomes;
};

// The expected items for kNow: the contact born on 11 June is one day away, and the festival falls
// on the day itself.
const QStringList kItems = {"1) 6月11日是：李四的生日,距今还有1天。", "2) 今天是 测试节"};
} // namespace

class TestReminderScanner : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sameOutcomeAsTheScanOnTheSharedConnection();
    void readsThroughItsOwnConnection_data();
    void readsThroughItsOwnConnection();
    void unreadableFileFailsEachQuery();
    void keptConnectionFollowsAFileRenamedOverIt();
    void cancelledScanReportsNothing();
    void newStartDropsTheRunningScan();
    void scannerDeletedWhileItsScanRuns();
};

// The synchronous ReminderScan on the shared connection is the reference that the threaded outcome
// must match word for word.
void TestReminderScanner::sameOutcomeAsTheScanOnTheSharedConnection() {
    Fixture f;
    ReminderScan sync;
    const QString expected = sync.run();
    f.start();
    // running() is already true when start returns, so the scan has not finished inside start.
    QVERIFY(f.scanner.running());
    QTRY_COMPARE(f.outcomes.size(), 1);
    QVERIFY(!f.scanner.running());
    QCOMPARE(Fixture::texts(f.outcomes[0]), kItems);
    QCOMPARE(f.outcomes[0].text, expected);
    QVERIFY(f.outcomes[0].errors.isEmpty());
}

void TestReminderScanner::readsThroughItsOwnConnection_data() {
    QTest::addColumn<bool>("writing");
    QTest::newRow("shared connection closed") << false;
    QTest::newRow("shared connection inside a write") << true;
}

// In the writing row, the shared connection holds an open BEGIN IMMEDIATE with an uncommitted
// birthday dated today. If the scanner saw that row, kItems would gain an item. The scanner must
// also leave that transaction open.
void TestReminderScanner::readsThroughItsOwnConnection() {
    QFETCH(bool, writing);
    Fixture f;
    QString error;
    sqlite3* shared = nullptr;
    if (writing) {
        shared = Database::shared(ConnectionString(), &error);
        QVERIFY2(shared, qPrintable(error));
        QVERIFY(SqlCipher::exec(shared, "BEGIN IMMEDIATE;", &error));
        QVERIFY(SqlCipher::exec(shared,
                                "INSERT INTO [联系人] ([姓名],[生日],[生日提醒]) "
                                "VALUES ('未提交','1990-06-10','提醒');",
                                &error));
    } else {
        // The scanner must not reopen the shared connection, which is checked once the outcome
        // arrives.
        Database::closeShared();
    }
    f.start();
    QTRY_COMPARE(f.outcomes.size(), 1);
    QCOMPARE(Fixture::texts(f.outcomes[0]), kItems); // nothing uncommitted, nothing missing
    if (writing) {
        QVERIFY(!sqlite3_get_autocommit(shared)); // the write was left alone
        QVERIFY(SqlCipher::exec(shared, "ROLLBACK;", &error));
    } else {
        QVERIFY(!Database::isOpen());
    }
}

// With the database file removed, each of the three queries reports its own error. The solar-term
// item, 夏至 on 21 June, two days after 19 June, still comes through. No prompt is recorded.
void TestReminderScanner::unreadableFileFailsEachQuery() {
    Fixture f;
    QVERIFY(QFile::remove(DbPath));
    const QDateTime beforeSummer(QDate(2026, 6, 19), QTime(9, 30)); // 夏至 in two days
    f.start(beforeSummer);
    QTRY_COMPARE(f.outcomes.size(), 1);
    const ReminderOutcome& o = f.outcomes[0];
    QCOMPARE(o.errors.size(), 3); // birthdays, appointments, festivals
    for (const QString& e : o.errors)
        QVERIFY2(e.startsWith(QStringLiteral("查询错误: 数据库文件不存在")), qPrintable(e));
    QCOMPARE(Fixture::texts(o), QStringList{"1) 6月21日是：夏至, 距今还有2天。"});
    QVERIFY(f.prompt.records.isEmpty()); // shown by whoever started it, on its own thread
}

// A copy is changed and renamed over DbPath. The second scan must show the copy's festival name,
// so the kept connection cannot keep reading the replaced file.
void TestReminderScanner::keptConnectionFollowsAFileRenamedOverIt() {
    Fixture f;
    f.start();
    QTRY_COMPARE(f.outcomes.size(), 1);
    QVERIFY(f.scanner.keepsConnection());
    // Another file takes the place of Tobrin.dat, as a restore or compaction does it.
    const QString copy = f.home.file(QStringLiteral("copy.dat"));
    QVERIFY(QFile::copy(DbPath, copy));
    QString error;
    {
        auto db =
            SqlCipher::open(copy, Database::parseConnectionString(ConnectionString()).key, false, &error);
        QVERIFY2(db, qPrintable(error));
        QVERIFY(SqlCipher::exec(db.get(), "UPDATE [节日] SET [节日名称]='新文件的节';", &error));
    }
    // ::rename replaces an existing target in one step; QFile::rename refuses to overwrite an
    // existing file.
    QVERIFY(::rename(QFile::encodeName(copy).constData(), QFile::encodeName(DbPath).constData()) == 0);
    f.start();
    QTRY_COMPARE(f.outcomes.size(), 2);
    QCOMPARE(Fixture::texts(f.outcomes[1]), QStringList({kItems[0], "2) 今天是 新文件的节"}));
}

// The gate holds the worker after it has entered. cancel() clears running() at once. After the
// release, stop() and processEvents flush anything queued, and still no outcome arrives.
void TestReminderScanner::cancelledScanReportsNothing() {
    Fixture f;
    ScanGate gate;
    f.start();
    QVERIFY(gate.waitEntered(1));
    f.scanner.cancel();
    QVERIFY(!f.scanner.running());
    gate.release();
    f.scanner.stop();
    QCoreApplication::processEvents();
    QCOMPARE(f.outcomes.size(), 0);
}

// A second start while the first scan is held reports the next day, when the contact's birthday is
// today. Releasing the held scan afterwards adds no second outcome.
void TestReminderScanner::newStartDropsTheRunningScan() {
    Fixture f;
    ScanGate gate;
    f.start();
    QVERIFY(gate.waitEntered(1));
    const QDateTime nextDay = kNow.addDays(1);
    f.start(nextDay); // not held
    QTRY_COMPARE(f.outcomes.size(), 1);
    QVERIFY(f.outcomes[0].text.contains(QStringLiteral("今天是 2026年6月11日")));
    QCOMPARE(Fixture::texts(f.outcomes[0]), QStringList{"1) 今天是 李四 的生日！"});
    gate.release();
    f.scanner.stop();
    QCoreApplication::processEvents();
    QCOMPARE(f.outcomes.size(), 1);
}

// The scanner is destroyed after the release while its worker may still be running. The connection
// has no context object, so any late finished would increment reported.
void TestReminderScanner::scannerDeletedWhileItsScanRuns() {
    Fixture f;
    ScanGate gate;
    int reported = 0;
    {
        ReminderScanner scanner;
        QObject::connect(&scanner, &ReminderScanner::finished, [&] { ++reported; });
        scanner.start(Database::parseConnectionString(ConnectionString()), kNow, false);
        QVERIFY(gate.waitEntered(1));
        gate.release(); // the worker goes on while the scanner is destroyed
    }
    QCoreApplication::processEvents();
    QCOMPARE(reported, 0);
}

QTEST_GUILESS_MAIN(TestReminderScanner)
#include "tst_ReminderScanner.moc"
