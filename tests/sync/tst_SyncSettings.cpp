// The sync settings row in a real data file, and the password kept only in the secret store.
#include "sync/SyncSettings.h"
#include "tests/support/DbRows.h"
#include "tests/support/TempHome.h"

#include <QElapsedTimer>
#include <QMap>
#include <QTest>

using namespace Sync;

namespace {

// A secret store in memory; `broken` makes every call fail the way a missing keyring does.
class MemorySecrets : public Secrets {
public:
    // Each entry maps a store key to its secret; passwordOnlyInSecretStore reads the keys back to
    // see exactly which key savePassword chose.
    QMap<QString, QString> kept;
    // Checked first in each of the three calls, so setting it mid-test makes every later write,
    // read and remove fail without touching kept.
    bool broken = false;
    bool write(const QString& key, const QString& secret, QString* error) override {
        if (broken)
            return fail(error);
        kept[key] = secret;
        return true;
    }
    // An unknown key is not an error: the call still succeeds, with found false and an empty
    // secret, which is how readPassword for "bob" yields an empty password.
    bool read(const QString& key, QString* secret, bool* found, QString* error) override {
        if (broken)
            return fail(error);
        *found = kept.contains(key);
        *secret = kept.value(key);
        return true;
    }
    bool remove(const QString& key, QString* error) override {
        if (broken)
            return fail(error);
        kept.remove(key);
        return true;
    }
    // Gives the fixed message that passwordOnlyInSecretStore expects savePassword to pass through
    // unchanged once the store is broken.
    static bool fail(QString* error) {
        *error = QStringLiteral("没有可用的密码保管处");
        return false;
    }
};

// A settings value that writeSettings accepts: an https address with a host and an interval of 15
// minutes, inside the range that refused() probes from both ends.
Settings sample() {
    Settings s;
    s.server = QStringLiteral("https://dav.example.com/");
    s.user = QStringLiteral("alice");
    s.addressBook = QStringLiteral("/alice/contacts/");
    s.calendar = QStringLiteral("/alice/visits/");
    s.autoMinutes = 15;
    return s;
}

// Counts the rows of 同步设置; the tests expect 0 before the first write and exactly 1 after any
// number of writes.
int rowCount() {
    return db::count(QStringLiteral("SELECT 1 FROM [同步设置]"));
}

} // namespace

class tst_SyncSettings : public QObject {
    Q_OBJECT
    std::unique_ptr<TempHome> home;
    // Kept as a member so the address handed to setSecrets stays valid for the whole test
    // function.
    MemorySecrets memory;

private slots:
    // A fresh TempHome gives each test an empty data file, so no settings row is left over from an
    // earlier test. Assigning a new MemorySecrets clears kept and broken but keeps the same
    // object, so the pointer registered next still points at it.
    void init() {
        home = std::make_unique<TempHome>();
        QVERIFY(home->ok());
        memory = MemorySecrets();
        setSecrets(&memory);
    }
    // The store is unregistered before the home goes away, so nothing later reaches the member
    // store through a stale registration.
    void cleanup() {
        setSecrets(nullptr);
        home.reset();
    }

    void rowRoundTrip() {
        Settings s;
        QString error;
        QVERIFY2(readSettings(&s, &error), qPrintable(error));
        // With no row, readSettings still succeeds and returns a default Settings, whose interval
        // means automatic sync is off.
        QCOMPARE(s, Settings()); // no row yet: automatic sync off
        QCOMPARE(rowCount(), 0);

        Settings wanted = sample();
        QVERIFY2(writeSettings(wanted, &error), qPrintable(error));
        QVERIFY2(readSettings(&s, &error), qPrintable(error));
        QCOMPARE(s, wanted);

        // How a sync ended changes those two columns only, and it stays one row.
        const QDateTime when(QDate(2026, 12, 13), QTime(9, 30, 5));
        // The second call passes an invalid QDateTime: the expected row keeps lastSuccess from
        // this first call and takes lastResult from the second, so a failed sync records its
        // message without erasing the last success time.
        QVERIFY2(writeResult(when, QStringLiteral("上传 3，下载 2"), &error), qPrintable(error));
        QVERIFY2(writeResult(QDateTime(), QStringLiteral("无法连接到 dav.example.com"), &error),
                 qPrintable(error));
        QVERIFY2(readSettings(&s, &error), qPrintable(error));
        wanted.lastSuccess = when;
        wanted.lastResult = QStringLiteral("无法连接到 dav.example.com");
        QCOMPARE(s, wanted);
        QCOMPARE(rowCount(), 1);

        // Saving the window's fields keeps the result as read.
        wanted.autoMinutes = 0;
        wanted.calendar.clear();
        // wanted still carries lastSuccess and lastResult, so the comparison after this save
        // checks that both columns survive it.
        QVERIFY2(writeSettings(wanted, &error), qPrintable(error));
        QVERIFY2(readSettings(&s, &error), qPrintable(error));
        QCOMPARE(s, wanted);
        QCOMPARE(rowCount(), 1);
        // An empty calendar string is stored as SQL NULL; the comparison with an empty QVariant
        // tells NULL apart from "".
        QCOMPARE(db::value(QStringLiteral("SELECT [日历] FROM [同步设置]")), QVariant()); // Null, not ""
    }

    // The server rows each lack an allowed scheme or a host. The minute rows sit just outside the
    // accepted range: -5 below 0, and 24 * 60 + 1 = 1441, one more than a day's minutes.
    void refused_data() {
        QTest::addColumn<QString>("server");
        QTest::addColumn<int>("minutes");
        QTest::addColumn<QString>("field");
        QTest::newRow("ftp") << "ftp://dav.example.com/" << 0 << "服务器";
        QTest::newRow("no scheme") << "dav.example.com" << 0 << "服务器";
        QTest::newRow("no host") << "https://" << 0 << "服务器";
        QTest::newRow("negative minutes") << "https://dav.example.com/" << -5 << "自动同步分钟";
        QTest::newRow("more than a day") << "https://dav.example.com/" << 24 * 60 + 1 << "自动同步分钟";
    }
    // A good row is written first, so the final read can show that a refused write leaves it
    // exactly as it was.
    void refused() {
        QFETCH(QString, server);
        QFETCH(int, minutes);
        QString error;
        const Settings before = sample();
        QVERIFY2(writeSettings(before, &error), qPrintable(error));
        Settings bad = before;
        bad.server = server;
        bad.autoMinutes = minutes;
        QVERIFY(!writeSettings(bad, &error));
        QVERIFY(!error.isEmpty());
        Settings s;
        QVERIFY2(readSettings(&s, &error), qPrintable(error));
        QCOMPARE(s, before); // nothing written
    }

    void passwordOnlyInSecretStore() {
        const Settings s = sample();
        QString error;
        const QString password = QStringLiteral("Very-Secret-密码-42");
        QVERIFY2(writeSettings(s, &error), qPrintable(error));
        QVERIFY2(savePassword(s.server, s.user, password, &error), qPrintable(error));
        // The key is user@server with the trailing slash of the server address dropped, which is
        // why the read below with an extra "/" finds the same entry.
        QCOMPARE(memory.kept.keys(), QStringList{QStringLiteral("alice@https://dav.example.com")});
        // No column of any table holds it.
        const QList<QStringList> tables =
            db::rows(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table'"));
        // Every table listed in sqlite_master is read in full, and every column of every row is
        // checked for the password text.
        for (const QStringList& t : tables) {
            for (const QStringList& row : db::rows(QStringLiteral("SELECT * FROM [%1]").arg(t.first())))
                for (const QString& v : row)
                    QVERIFY2(!v.contains(password), qPrintable(t.first()));
        }
        QString back;
        QVERIFY2(readPassword(s.server + QStringLiteral("/"), s.user, &back, &error), qPrintable(error));
        QCOMPARE(back, password); // the same account however the slash was typed
        QVERIFY2(readPassword(s.server, QStringLiteral("bob"), &back, &error), qPrintable(error));
        QCOMPARE(back, QString());
        QVERIFY2(deletePassword(s.server, s.user, &error), qPrintable(error));
        QVERIFY(memory.kept.isEmpty());

        // From here every store call fails; the error must reach the caller, and readPassword must
        // report failure rather than an empty password.
        memory.broken = true;
        QVERIFY(!savePassword(s.server, s.user, password, &error));
        QCOMPARE(error, QStringLiteral("没有可用的密码保管处"));
        QVERIFY(!readPassword(s.server, s.user, &back, &error));
    }

    // Without a desktop session the store says plainly why it cannot keep a password.
    void desktopStoreAnswersPlainly() {
        // Never the keyring of a real desktop session (it may ask the user to unlock it).
        if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            QSKIP("a desktop session bus is there: its keyring is left alone");
        // Unregistering the memory store sends readPassword to whatever store the sync code uses
        // when none is registered.
        setSecrets(nullptr);
        QString password, error;
        // Either result passes: a store that works must return an empty password for an unknown
        // user, and one that cannot work must give an error that mentions 密.
        if (readPassword(QStringLiteral("https://dav.example.com/"), QStringLiteral("nobody-tobrin-test"),
                         &password, &error)) {
            QCOMPARE(password, QString());
            return;
        }
        QVERIFY(!error.isEmpty());
        QVERIFY2(error.contains(QStringLiteral("密")), qPrintable(error));
    }
};

QTEST_GUILESS_MAIN(tst_SyncSettings)
#include "tst_SyncSettings.moc"
