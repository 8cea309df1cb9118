/*
 * Tests switching the database file between the program's fixed key and a key derived from the
 * login password: turning it on, refusals, changing the password, turning it off, a child process
 * killed at each fault point, a lost marker file, backups and restores across the switch, and the
 * init tool. Each check reads every row straight from the file with a chosen key and compares it
 * with the rows read before. The sqlcipher command-line tool serves as an outside reader. Home
 * gives each test a demo database on the fixed key with Pw stored as the login password, and puts
 * the fixed key back in force when it goes.
 */
#include "core/Database.h"
#include "core/DatabaseKey.h"
#include "core/Maintenance.h"
#include "core/SqlCipher.h"
#include "core/modDBCommand.h"
#include "security/KeyMode.h"
#include "security/PasswordCodec.h"
#include "tests/security/StoredPassword.h"
#include "tests/support/TempHome.h"

#include <QDir>
#include <QProcess>
#include <QtTest>

using namespace passwords;

namespace {

const QString Pw = QStringLiteral("登陆pw1");
const QString Pw2 = QStringLiteral("new-密码2");

// The key KeyMode derives from a login password.
QByteArray keyOf(const QString& password) {
    return DatabaseKey::fromPassword(password);
}

// Every row of every table, read with `key` straight from the file; `withPassword` false leaves
// out the stored password, which a password change rewrites. Empty when the key does not open it.
QStringList dump(const QString& path, const QByteArray& key, bool withPassword = true) {
    QString e;
    auto db = SqlCipher::openReadOnly(path, key, &e);
    if (!db)
        return {};
    QStringList out;
    QStringList tables;
    auto names =
        SqlCipher::prepare(db.get(), "SELECT name FROM sqlite_master WHERE type='table' ORDER BY name", &e);
    while (names && sqlite3_step(names.get()) == SQLITE_ROW)
        tables << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(names.get(), 0)));
    for (const QString& t : tables) {
        auto st =
            SqlCipher::prepare(db.get(), QStringLiteral("SELECT * FROM [%1] ORDER BY rowid").arg(t), &e);
        while (st && sqlite3_step(st.get()) == SQLITE_ROW) {
            QStringList row{t};
            for (int c = 0; c < sqlite3_column_count(st.get()); ++c) {
                const bool skip = !withPassword && t == u"参数设置" &&
                                  QString::fromUtf8(sqlite3_column_name(st.get(), c)) == u"密码";
                const auto* v = reinterpret_cast<const char*>(sqlite3_column_text(st.get(), c));
                row << (skip ? QStringLiteral("-") : v ? QString::fromUtf8(v) : QStringLiteral("<null>"));
            }
            out << row.join(QLatin1Char('|'));
        }
    }
    return out;
}

// The sqlcipher tool's answer to a count of the contacts with the passphrase `key`.
QString toolCount(const QString& path, const QString& key) {
    QProcess p;
    p.start(QStringLiteral("sqlcipher"), {path});
    p.write(QStringLiteral("PRAGMA key='%1';\nSELECT count(*) FROM [联系人];\n").arg(key).toUtf8());
    p.closeWriteChannel();
    if (!p.waitForFinished(60000))
        return QStringLiteral("<tool hung>");
    return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError()).trimmed();
}

// Temporary files a switch can leave in the folder, hidden ones included. After a finished or
// cleared switch, none may remain.
QStringList temporaries(const QString& folder) {
    return QDir(folder).entryList({QStringLiteral("*tobrin-tmp*"), QStringLiteral("db.tmp")},
                                  QDir::Files | QDir::Hidden);
}

struct Home : TempHome {
    // The fixed key is put in force both here and in the destructor. Every test therefore starts
    // and ends on it, even after a switch put another key in force.
    Home() : TempHome(Demo) {
        DatabaseKey::useFixedKey();
        QVERIFY(ok());
        QVERIFY(raw("update [参数设置] set [密码]='" + encoded(Pw) + "'"));
    }
    ~Home() { DatabaseKey::useFixedKey(); }
    bool marker() const { return DatabaseKey::markerPresent(db()); }
};

// Returns -2 if the child does not finish within 120 seconds and -1 if it crashed, which is how a
// kill at a fault point shows. Otherwise it returns the child's exit code: 0 done, 3 refused or
// failed, 2 bad arguments.
int runChild(const QString& home, const QStringList& args, const QString& faultPoint, QString* out) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!faultPoint.isEmpty())
        env.insert(QStringLiteral("TOBRIN_FAULT_POINT"), faultPoint);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(KEYSWITCH_CHILD), QStringList{home} + args);
    if (!p.waitForFinished(120000))
        return -2;
    *out = QString::fromLocal8Bit(p.readAllStandardError());
    return p.exitStatus() == QProcess::CrashExit ? -1 : p.exitCode();
}

} // namespace

class tst_KeyMode : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void turningOnKeysTheFileWithThePassword();
    void refused_data();
    void refused();
    void killedAtEachStep_data();
    void killedAtEachStep();
    void changeAndTurnOff();
    void lostMarkerAsksForThePassword();
    void restoreOfABackupFromBeforeTheSwitch();
    void backupsAndCompactionKeepThePassword();
    void initToolReplacingAKeyedFile();
};

void tst_KeyMode::turningOnKeysTheFileWithThePassword() {
    Home h;
    const QStringList before = dump(h.db(), DatabaseKey::fixedKey());
    // Checks that the demo data has enough rows for the comparisons to mean something.
    QVERIFY(before.size() > 20);
    const KeyMode::Result r = KeyMode::turnOn(Pw);
    QVERIFY2(r.ok, qPrintable(r.error));
    QVERIFY(KeyMode::isOn());

    QVERIFY(toolCount(h.db(), QStringLiteral("qmvtrpelhwz")).contains(QStringLiteral("not a database")));
    bool counted = false;
    QVERIFY(toolCount(h.db(), Pw).toInt(&counted) > 0);
    QVERIFY(counted);
    QCOMPARE(dump(h.db(), keyOf(Pw)), before);

    // The marker says which key, never the key itself.
    QFile marker(DatabaseKey::markerPath(h.db()));
    QVERIFY(marker.open(QIODevice::ReadOnly));
    const QByteArray text = marker.readAll();
    QVERIFY(!text.contains(Pw.toUtf8()) && !text.contains(encoded(Pw).toUtf8()));
    // The backup made first is the file as it was.
    QCOMPARE(dump(Maintenance::datedBackupPath(), DatabaseKey::fixedKey()), before);
    // The program goes on reading through its shared connection, and the reminder scan's own
    // connection gets the password's key.
    QCOMPARE(db::count(QStringLiteral("select * from [联系人]")), toolCount(h.db(), Pw).toInt());
    // The connection string now carries the password's key.
    QCOMPARE(Database::parseConnectionString(ConnectionString()).key, keyOf(Pw));
    QVERIFY(temporaries(h.path()).isEmpty());
}

void tst_KeyMode::refused_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("alreadyOn");
    QTest::addColumn<QString>("error");
    QTest::newRow("wrong password") << Pw << QStringLiteral("登陆pw") << false
                                    << QStringLiteral("密码验证错误！");
    // The typed password is not trimmed, so one trailing space is enough to make it wrong.
    QTest::newRow("trailing space") << Pw << Pw + u' ' << false << QStringLiteral("密码验证错误！");
    QTest::newRow("no password set") << Null << Pw << false << QStringLiteral("还没有设置登陆密码");
    QTest::newRow("password is the fixed key")
        << QStringLiteral("qmvtrpelhwz") << QStringLiteral("qmvtrpelhwz") << false
        << QStringLiteral("程序自带的密钥");
    QTest::newRow("already on") << Pw << Pw << true << QStringLiteral("已经用登录密码加密");
}

void tst_KeyMode::refused() {
    QFETCH(QString, stored);
    QFETCH(QString, typed);
    QFETCH(bool, alreadyOn);
    QFETCH(QString, error);
    Home h;
    // Null is written as SQL NULL, and any other value as its quoted encoded form.
    QVERIFY(h.raw("update [参数设置] set [密码]=" +
                  (stored == Null ? QStringLiteral("NULL") : "'" + encoded(stored) + "'")));
    if (alreadyOn)
        QVERIFY(KeyMode::turnOn(Pw).ok);
    // Reads the key in force after the optional turnOn, so the dump uses whichever key the file
    // actually has.
    const QByteArray key = DatabaseKey::current();
    const QStringList before = dump(h.db(), key);
    const KeyMode::Result r = KeyMode::turnOn(typed);
    // A refusal replaces nothing: the rows, the marker and the folder stay as they were.
    QVERIFY(!r.ok && !r.replaced);
    QVERIFY2(r.error.contains(error), qPrintable(r.error));
    QCOMPARE(dump(h.db(), key), before);
    QCOMPARE(h.marker(), alreadyOn);
    QVERIFY(temporaries(h.path()).isEmpty());
}

void tst_KeyMode::killedAtEachStep_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("point");
    QTest::addColumn<bool>("newKeyInPlace"); // the file has its new key when killed there
    const struct {
        const char* action;
        QStringList points; // in the order they are reached
        // For "on", points 5 to 7, from rekey-replaced onward, expect the new key; points 0 to 4
        // still expect the old one.
        int firstNew;       // index of the first point after the file was replaced
    } switches[] = {
        {"on",
         {"keymode-backed-up", "rekey-copied", "rekey-rekeyed", "rekey-checked", "rekey-marker-removed",
          "rekey-replaced", "rekey-marker-written", "rekey-in-force"},
         5},
        {"change",
         {"rekey-copied", "rekey-rekeyed", "rekey-checked", "rekey-replaced", "rekey-marker-written"},
         3},
        {"off",
         {"rekey-copied", "rekey-rekeyed", "rekey-checked", "rekey-marker-removed", "rekey-replaced"},
         4},
    };
    for (const auto& s : switches)
        for (int i = 0; i < s.points.size(); ++i)
            QTest::addRow("%s at %s", s.action, qPrintable(s.points[i]))
                << QString::fromLatin1(s.action) << s.points[i] << (i >= s.firstNew);
}

void tst_KeyMode::killedAtEachStep() {
    QFETCH(QString, action);
    QFETCH(QString, point);
    QFETCH(bool, newKeyInPlace);
    Home h;
    QStringList args{action};
    QByteArray oldKey = DatabaseKey::fixedKey(), newKey = keyOf(Pw);
    // change and off both start from a file already turned on. For off the two keys swap, so the
    // password's key is the old one and the fixed key is the new one.
    if (action == u"change") {
        QVERIFY(KeyMode::turnOn(Pw).ok);
        args << Pw << Pw2;
        oldKey = keyOf(Pw);
        newKey = keyOf(Pw2);
    } else if (action == u"off") {
        QVERIFY(KeyMode::turnOn(Pw).ok);
        args << Pw;
        std::swap(oldKey, newKey);
    } else {
        args << Pw;
    }
    // Closes this process's shared connection before the child works on the file.
    Database::closeShared();
    // The password is left out of the dump because change rewrites it.
    const QStringList before = dump(h.db(), oldKey, false);
    QVERIFY(!before.isEmpty());

    QString out;
    QCOMPARE(runChild(h.path(), args, point, &out), -1); // killed, not finished
    const QByteArray inPlace = newKeyInPlace ? newKey : oldKey;
    const QByteArray other = newKeyInPlace ? oldKey : newKey;
    // Exactly one of the two keys opens the file, and the data read with it is unchanged.
    QCOMPARE(dump(h.db(), inPlace, false), before);
    QVERIFY(!DatabaseKey::opens(h.db(), other));
    // A marker only ever stands beside a file keyed with a password; start-up asks for one exactly
    // when the file needs it.
    if (h.marker())
        QVERIFY(!DatabaseKey::isFixed(inPlace));
    QCOMPARE(DatabaseKey::passwordNeeded(h.db()), !DatabaseKey::isFixed(inPlace));
    if (action == u"change") // the stored password went with the key
        QCOMPARE(dump(h.db(), inPlace).filter(encoded(newKeyInPlace ? Pw2 : Pw)).size(), 1);

    // The next run clears what the killed one left and can do the switch again.
    if (!newKeyInPlace) {
        // With no fault point, a rerun finishes the switch and the new key reads the same data.
        QCOMPARE(runChild(h.path(), args, QString(), &out), 0);
        QCOMPARE(dump(h.db(), newKey, false), before);
    }
    // At this point every row has newKey on the file, either from the killed run or from the
    // rerun.
    DatabaseKey::use(newKey);
    Maintenance::removeStaleTemporaries();
    QVERIFY(temporaries(h.path()).isEmpty());
}

void tst_KeyMode::changeAndTurnOff() {
    Home h;
    QVERIFY(KeyMode::turnOn(Pw).ok);
    const QStringList before = dump(h.db(), keyOf(Pw), false);
    const auto encode = [](const QString& p) { return PasswordCodec::EncodePassword(p); };

    // A wrong old password is refused, and the file stays on Pw's key.
    KeyMode::Result r = KeyMode::changePassword(QStringLiteral("wrong"), Pw2, Pw2, encode);
    QCOMPARE(r.error, QStringLiteral("旧的密码输入不正确！"));
    QVERIFY(DatabaseKey::opens(h.db(), keyOf(Pw)));

    r = KeyMode::changePassword(Pw, Pw2, Pw2, encode);
    QVERIFY2(r.ok, qPrintable(r.error));
    QVERIFY(!DatabaseKey::opens(h.db(), keyOf(Pw)));
    QCOMPARE(dump(h.db(), keyOf(Pw2), false), before);
    QCOMPARE(storedPassword(), encoded(Pw2));
    QVERIFY(h.marker());

    r = KeyMode::turnOff(Pw);
    QCOMPARE(r.error, QStringLiteral("密码验证错误！"));
    // turnOff needs the current password, so Pw is refused and Pw2 succeeds. The stored password
    // stays Pw2 even off the password's key.
    r = KeyMode::turnOff(Pw2);
    QVERIFY2(r.ok, qPrintable(r.error));
    QVERIFY(!h.marker() && !KeyMode::isOn());
    QCOMPARE(dump(h.db(), DatabaseKey::fixedKey(), false), before);
    QVERIFY(!DatabaseKey::passwordNeeded(h.db()));
    QCOMPARE(storedPassword(), encoded(Pw2));
}

void tst_KeyMode::lostMarkerAsksForThePassword() {
    Home h;
    QVERIFY(KeyMode::turnOn(Pw).ok);
    // With the marker removed, the file still asks for a password because the fixed key no longer
    // opens it. A wrong password leaves the mode off; the right one puts the mode and the marker
    // back.
    DatabaseKey::useFixedKey();
    QVERIFY(QFile::remove(DatabaseKey::markerPath(h.db())));
    QVERIFY(DatabaseKey::passwordNeeded(h.db()));
    QString error;
    QCOMPARE(DatabaseKey::unlock(h.db(), Pw + u'x', &error), DatabaseKey::Unlock::WrongPassword);
    QVERIFY(!KeyMode::isOn() && !h.marker());
    QCOMPARE(DatabaseKey::unlock(h.db(), Pw, &error), DatabaseKey::Unlock::Opened);
    QVERIFY(KeyMode::isOn() && h.marker());
    QCOMPARE(storedPassword(), encoded(Pw));
    // A file that is not there is a failure of its own, not a wrong password.
    QCOMPARE(DatabaseKey::unlock(h.file(QStringLiteral("none.dat")), Pw, &error),
             DatabaseKey::Unlock::Failed);
}

void tst_KeyMode::restoreOfABackupFromBeforeTheSwitch() {
    Home h;
    // The backup is written on the fixed key before the switch, and a company is added after the
    // switch.
    const QString bak = Maintenance::restoreSourcePath();
    QString error;
    QVERIFY2(Maintenance::writeBackup(bak, &error), qPrintable(error));
    const QStringList before = dump(h.db(), DatabaseKey::fixedKey());
    QVERIFY(KeyMode::turnOn(Pw).ok);
    QVERIFY(db::addCompany(QStringLiteral("加密后新增")) > 0);

    // The key in force does not open it; the fixed key does.
    QVERIFY(!Maintenance::checkDatabase(bak, &error));
    const QByteArray key = Maintenance::knownKeyOf(bak);
    QVERIFY(DatabaseKey::isFixed(key));
    // Restoring with the fixed key found for the backup returns the mode to off and drops the
    // company added later.
    const Maintenance::Result r = Maintenance::restoreFrom(bak, {}, key);
    QVERIFY2(r.ok, qPrintable(r.error));
    QVERIFY(!KeyMode::isOn() && !h.marker());
    QCOMPARE(dump(h.db(), DatabaseKey::fixedKey()), before);
    QCOMPARE(db::count(QStringLiteral("select * from [企业] where [企业名称]='加密后新增'")), 0);
}

void tst_KeyMode::backupsAndCompactionKeepThePassword() {
    Home h;
    QVERIFY(KeyMode::turnOn(Pw).ok);
    const QString bak = Maintenance::restoreSourcePath();
    QString error;
    QVERIFY2(Maintenance::writeBackup(bak, &error), qPrintable(error));
    // A backup made after the switch keeps the password's key, and compact keeps both the key and
    // the marker.
    QVERIFY(!DatabaseKey::opens(bak, DatabaseKey::fixedKey()));
    QVERIFY(DatabaseKey::opens(bak, keyOf(Pw)));

    const Maintenance::Result c = Maintenance::compact();
    QVERIFY2(c.ok, qPrintable(c.error));
    QVERIFY(DatabaseKey::opens(h.db(), keyOf(Pw)) && !DatabaseKey::opens(h.db(), DatabaseKey::fixedKey()));
    QVERIFY(h.marker());

    // Back on the fixed key, that backup needs its own password: no known key opens it.
    QVERIFY(KeyMode::turnOff(Pw).ok);
    // After turnOff, no known key opens the old backup. Restoring it with Pw's key turns the mode
    // back on with a marker.
    QVERIFY(Maintenance::knownKeyOf(bak).isNull());
    const Maintenance::Result r = Maintenance::restoreFrom(bak, {}, keyOf(Pw));
    QVERIFY2(r.ok, qPrintable(r.error));
    QVERIFY(KeyMode::isOn() && h.marker());
    QVERIFY(DatabaseKey::opens(h.db(), keyOf(Pw)));
}

void tst_KeyMode::initToolReplacingAKeyedFile() {
    Home h;
    QVERIFY(KeyMode::turnOn(Pw).ok);
    Database::closeShared();
    QProcess p;
    // The init tool is found through TOBRIN_INITDB and replaces the keyed file with --force once
    // the shared connection is closed.
    p.start(qEnvironmentVariable("TOBRIN_INITDB"), {QStringLiteral("--force"), h.path()});
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitCode(), 0);
    // The new file has the fixed key, and no marker says otherwise.
    QVERIFY(!h.marker());
    QVERIFY(DatabaseKey::opens(h.db(), DatabaseKey::fixedKey()));
    QVERIFY(!DatabaseKey::passwordNeeded(h.db()));
}

// The test creates no widgets, so it runs without a GUI.
QTEST_GUILESS_MAIN(tst_KeyMode)
#include "tst_KeyMode.moc"
