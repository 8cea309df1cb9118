/*
 * Runs Startup() from start to finish against a throwaway home folder made by TempHome. A
 * FakeClock stands in for time, a FakePrompt records every message box, and Calls counts how often
 * each start-up hook runs. Each test follows one start-up path: the setting combinations that
 * choose splash, main window, tray and login; an instance lock held by this process or another
 * one, left with no owner, or naming a pid that is gone; a home folder that cannot be used;
 * leftover temporaries; and a database that cannot be read. The per-test cleanup releases the lock
 * and hides the shared main window, so the next Startup call begins from the same state.
 */
#include "core/AppSettings.h"
#include "core/Prompt.h"
#include "core/modDBCommand.h"
#include "tests/support/FakeClock.h"
#include "tests/support/SchemaPeek.h"
#include "tests/support/TempHome.h"
#include "tests/support/gui/FakePrompt.h"
#include "ui/main/Startup.h"
#include "ui/main/frmSplash.h"
#include "ui/main/mdiTobrin.h"

#include <QApplication>
#include <QLockFile>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <unistd.h>

using SchemaPeek::digest;

namespace {
// Counts calls to each of the three hooks. The returned hooks capture this, so a Calls object must
// outlive every Startup call given its hooks.
struct Calls {
    int tray = 0, login = 0, cipher = 0;
    // Each callback only raises its own counter. The test then checks which start-up branch was
    // taken by reading these counts.
    StartupHooks hooks() {
        StartupHooks h;
        h.loadCipherWindow = [this] { ++cipher; };
        h.loadTray = [this] { ++tray; };
        h.showLogin = [this] { ++login; };
        return h;
    }
};

// Parent folders are made first so that nested names such as backup/... can be written. The result
// of mkpath is not checked, so a failed mkpath shows up as a failed open. The function returns
// true only when every byte was written.
bool writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// What a copy that crashed during backup, restore or compaction leaves behind.
const QStringList kStale = {
    "Tobrin.dat.tobrin-tmp-a1B2c3",
    "Tobrin.dat.tobrin-tmp-a1B2c3-journal",
    "backup/2026-03-05.bak.tobrin-tmp-Zz9Yy8",
    "backup/2026-03-05.bak.tobrin-tmp-Zz9Yy8-journal",
    "db.tmp",
    "db.tmp-journal",
};
// Files of the user's that look a bit like them.
const QStringList kKept = {"backup/2026-03-05.bak", "backup/data.bak", "Tobrin.dat.old",
                           "notes.tobrin-tmp-list.txt"};

// Writes 4096 bytes of 'x' under each name and stops at the first failure. Files written before
// that failure are left in place.
bool placeFiles(const TempHome& home, const QStringList& names) {
    for (const QString& name : names)
        if (!writeFile(home.file(name), QByteArray(4096, 'x')))
            return false;
    return true;
}

// Keeps the input order, so comparing the result with the full list checks that every name exists.
QStringList present(const TempHome& home, const QStringList& names) {
    QStringList out;
    for (const QString& name : names)
        if (QFileInfo::exists(home.file(name)))
            out << name;
    return out;
}

// Only a visible frmSplash counts; a splash that exists but is hidden makes this return false.
bool splashVisible() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<frmSplash*>(w) && w->isVisible())
            return true;
    return false;
}
} // namespace

class TestStartup : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup();
    void modes_data();
    void modes();
    void secondCopyEndsSilently_data();
    void secondCopyEndsSilently();
    void lockWithoutOwnerIsTakenOver();
    void unusableFolder_data();
    void unusableFolder();
    void staleTemporariesRemoved();
    void unreadableDatabase_data();
    void unreadableDatabase();
};

// Runs after every data row. Without releasing the lock, the next row's Startup would report
// AlreadyRunning. mdiTobrin is a singleton that outlives each row, and modes compares its
// visibility, so it is hidden here.
void TestStartup::cleanup() {
    ReleaseInstanceLock();
    if (mdiTobrin::exists())
        mdiTobrin::instance()->hide();
}

// settings is a SET clause applied to the settings table. An empty value keeps the defaults of a
// freshly made file.
void TestStartup::modes_data() {
    QTest::addColumn<QString>("settings");
    QTest::addColumn<bool>("splash");
    QTest::addColumn<bool>("mainShown");
    QTest::addColumn<int>("tray");
    QTest::addColumn<int>("login");
    QTest::newRow("new file: splash, then login") << "" << true << false << 0 << 1;
    QTest::newRow("no splash still waits, then login") << "[显示欢迎]=0" << false << false << 0 << 1;
    QTest::newRow("auto start: main window and tray") << "[自动运行]=1" << true << true << 1 << 0;
    QTest::newRow("auto start in tray only")
        << "[自动运行]=1, [迷你启动]=1, [显示欢迎]=0" << false << false << 1 << 0;
    // The last two rows show that neither auto-login nor mini start alone leads past login. Only
    // the auto-start setting brings up the tray.
    QTest::newRow("saved password alone still logs in") << "[自动登陆]=1" << true << false << 0 << 1;
    QTest::newRow("mini start without auto start counts not") << "[迷你启动]=1" << true << false << 0 << 1;
}

void TestStartup::modes() {
    QFETCH(QString, settings);
    QFETCH(bool, splash);
    QFETCH(bool, mainShown);
    QFETCH(int, tray);
    QFETCH(int, login);
    TempHome home;
    QVERIFY(home.ok());
    if (!settings.isEmpty())
        QVERIFY(home.raw("update [参数设置] set " + settings));
    FakeClock clock;
    FakePrompt prompt;
    Calls calls;
    bool splashDuringPause = false;
    // A zero-delay single shot fires only once an event loop runs, which happens inside Startup's
    // wait. It therefore samples whether the splash is shown during the pause, not before or after
    // it.
    QTimer::singleShot(0, [&] { splashDuringPause = splashVisible(); });
    // Reads the fake clock without advancing it, so taking the reading does not change the span
    // being measured.
    const qint64 before = clock.monotonicNoStep();
    QCOMPARE(Startup({"tobrin", "--home", home.path()}, "/nonexistent", calls.hooks()),
             StartupResult::Running);
    // Every row, including the ones without a splash, must wait more than 3000 ms of fake time.
    QVERIFY(clock.monotonicNoStep() - before > 3000);
    QCOMPARE(splashDuringPause, splash);
    QVERIFY(!splashVisible());
    // The cipher window is loaded exactly once in every mode, whatever else is shown.
    QCOMPARE(calls.cipher, 1);
    QCOMPARE(calls.tray, tray);
    QCOMPARE(calls.login, login);
    QCOMPARE(mdiTobrin::exists() && mdiTobrin::instance()->isVisible(), mainShown);
    QVERIFY(prompt.records.isEmpty());
    // Startup sets the global DbPath to the database inside the folder passed with --home.
    QCOMPARE(DbPath, home.db());
}

void TestStartup::secondCopyEndsSilently_data() {
    QTest::addColumn<bool>("otherProcess");
    QTest::newRow("held in this process") << false;
    QTest::newRow("held by another process") << true;
}

void TestStartup::secondCopyEndsSilently() {
    QFETCH(bool, otherProcess);
    TempHome home;
    QVERIFY(home.ok());
    FakeClock clock;
    FakePrompt prompt;
    // The temporaries are placed before the refused start so the test can show that a second copy
    // leaves them alone.
    QVERIFY(placeFiles(home, kStale));
    QLockFile other(home.file(".tobrin.lock"));
    QProcess holder;
    if (otherProcess) {
        // A lock file as another running program writes it: its pid, its name, this machine.
        holder.start("sleep", {"60"});
        QVERIFY(holder.waitForStarted());
        // The lock file holds the pid, the program name and the host name, one per line. The pid
        // is alive on this host, so the lock counts as held.
        QVERIFY(writeFile(home.file(".tobrin.lock"), QByteArray::number(holder.processId()) + "\nsleep\n" +
                                                         QSysInfo::machineHostName().toUtf8() + "\n"));
    } else {
        // tryLock(0) returns at once; here the lock is held by a QLockFile within this same
        // process.
        QVERIFY(other.tryLock(0));
    }
    Calls calls;
    QCOMPARE(Startup({"tobrin", "--home", home.path()}, "/x", calls.hooks()), StartupResult::AlreadyRunning);
    QCOMPARE(calls.cipher + calls.tray + calls.login, 0);
    QVERIFY(prompt.records.isEmpty());
    // The running copy may be in the middle of a backup: its temporaries stay.
    QCOMPARE(present(home, kStale), kStale);
    if (otherProcess) {
        // The holder is killed and the test waits for it, so nothing is still running when the
        // lock file is rewritten below.
        holder.kill();
        holder.waitForFinished();
    } else {
        other.unlock();
    }
    // A lock left behind by a process that is gone does not block.
    QFile stale(home.file(".tobrin.lock"));
    // Opening WriteOnly truncates the file, replacing whatever the previous branch left there with
    // a lock that names pid 999999.
    QVERIFY(stale.open(QIODevice::WriteOnly));
    stale.write("999999\ntest_startup\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    stale.close();
    // This start succeeds and keeps the lock; cleanup releases it.
    QCOMPARE(Startup({"tobrin", "--home", home.path()}, "/x", calls.hooks()), StartupResult::Running);
}

void TestStartup::lockWithoutOwnerIsTakenOver() {
    TempHome home;
    QVERIFY(home.ok());
    FakeClock clock;
    FakePrompt prompt;
    // What a power cut right after the lock was taken can leave: the file, but no owner in it.
    QVERIFY(writeFile(home.file(".tobrin.lock"), {}));
    Calls calls;
    QCOMPARE(Startup({"tobrin", "--home", home.path()}, "/x", calls.hooks()), StartupResult::Running);
    QVERIFY(prompt.records.isEmpty());
    // The start-up now owns the lock, so a second QLockFile in this process cannot take it.
    QLockFile second(home.file(".tobrin.lock"));
    QVERIFY(!second.tryLock(0)); // held by this start-up now
}

// reason is the expected end of the message. In the under-a-file row, %1 is filled with the file's
// path inside the test.
void TestStartup::unusableFolder_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing") << "missing"
                             << "文件夹不存在";
    QTest::newRow("a file") << "file"
                            << "这是一个文件，不是文件夹";
    QTest::newRow("under a file") << "underFile"
                                  << "%1 是一个文件，不是文件夹";
    QTest::newRow("read-only") << "readOnly"
                               << "没有在其中写入文件的权限";
}

void TestStartup::unusableFolder() {
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    // The effective root user ignores permission bits, so the read-only row would not fail and is
    // skipped.
    if (kind == "readOnly" && ::geteuid() == 0)
        QSKIP("root writes into a read-only folder all the same");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    FakeClock clock;
    FakePrompt prompt;
    const QString file = dir.filePath("a-file");
    QVERIFY(writeFile(file, "x"));
    // The default is a folder that is never created, which serves the missing row.
    QString folder = dir.filePath("no-such-folder");
    if (kind == "file") {
        folder = file;
    } else if (kind == "underFile") {
        folder = file + "/sub";
        reason = reason.arg(file);
    } else if (kind == "readOnly") {
        folder = dir.filePath("read-only");
        QVERIFY(QDir().mkpath(folder));
        // The owner may read and enter the folder but not write to it.
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    }
    Calls calls;
    const StartupResult result = Startup({"tobrin", "--home", folder}, "/x", calls.hooks());
    // Write access is restored before any assertion so that QTemporaryDir can delete the folder
    // even if a check fails and returns early.
    if (kind == "readOnly")
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QCOMPARE(result, StartupResult::FolderError);
    QCOMPARE(prompt.messages().size(), 1);
    QCOMPARE(prompt.last()->caption, QStringLiteral("错误"));
    QCOMPARE(prompt.last()->icon, Prompt::Icon::Warning);
    QCOMPARE(prompt.last()->text, QStringLiteral("无法使用程序文件夹 %1: %2").arg(folder, reason));
    QCOMPARE(calls.cipher + calls.tray + calls.login, 0);
    // A failed start must not create the missing folder.
    QCOMPARE(QFileInfo::exists(dir.filePath("no-such-folder")), false);
}

void TestStartup::staleTemporariesRemoved() {
    TempHome home;
    QVERIFY(home.ok());
    FakeClock clock;
    FakePrompt prompt;
    QVERIFY(placeFiles(home, kStale + kKept));
    Calls calls;
    QCOMPARE(Startup({"tobrin", "--home", home.path()}, "/x", calls.hooks()), StartupResult::Running);
    // Every stale temporary is removed, while names that only resemble them stay untouched.
    QCOMPARE(present(home, kStale), QStringList());
    QCOMPARE(present(home, kKept), kKept);
    // After the cleanup of temporaries, the database is still present and not empty.
    QVERIFY(QFileInfo(home.db()).size() > 0);
}

void TestStartup::unreadableDatabase_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("missing") << "missing";
    QTest::newRow("corrupt") << "corrupt";
    QTest::newRow("no settings table") << "notable";
}

void TestStartup::unreadableDatabase() {
    QFETCH(QString, kind);
    TempHome home;
    FakeClock clock;
    FakePrompt prompt;
    if (kind == "missing") {
        QFile::remove(home.db());
    } else if (kind == "corrupt") {
        QFile f(home.db());
        QVERIFY(f.open(QIODevice::ReadWrite));
        // Overwrites 4096 bytes from offset 100 onward and leaves the first 100 bytes as they
        // were.
        f.seek(100);
        f.write(QByteArray(4096, 'x'));
    } else {
        QVERIFY(home.raw("DROP TABLE [参数设置]"));
    }
    // This snapshot, compared at the end, shows that Startup writes nothing to the database file
    // in any row.
    const QByteArray before = digest(home.db());
    Calls calls;
    // A file the fixed key does not open may be keyed with the login password (its marker lost):
    // after the error the login asks for it, and only that password could open the file.
    const bool asks = kind == "corrupt";
    QCOMPARE(Startup({"tobrin", "--home", home.path()}, "/x", calls.hooks()),
             asks ? StartupResult::Running : StartupResult::DatabaseError);
    QCOMPARE(prompt.messages().size(), 1);
    QCOMPARE(prompt.last()->caption, QStringLiteral("错误"));
    QCOMPARE(prompt.last()->icon, Prompt::Icon::Warning);
    QVERIFY(prompt.last()->text.startsWith(QStringLiteral("查询错误: ")));
    QCOMPARE(calls.tray, 0);
    // Only the corrupt row goes on to login after the error; the other two stop with
    // DatabaseError.
    QCOMPARE(calls.login, asks ? 1 : 0);
    // In the corrupt row Startup returns Running and holds the lock, so it is released here.
    if (asks)
        ReleaseInstanceLock();
    // A missing database is not created by the failed start.
    QCOMPARE(QFile::exists(home.db()), kind != "missing");
    QCOMPARE(digest(home.db()), before);
}

QTEST_MAIN(TestStartup)
#include "tst_Startup.moc"
