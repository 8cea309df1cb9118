// The first start of an installed program: no Tobrin.dat beside it, so the user's data folder
// ($XDG_DATA_HOME/tobrin) gets a new, empty file and the wave files, and the user is told where.
#include "core/Database.h"
#include "core/ProgramFolder.h"
#include "core/Prompt.h"
#include "core/modDBCommand.h"
#include "records/NewFile.h"
#include "tests/support/DbRows.h"
#include "tests/support/FakeClock.h"
#include "tests/support/TempHome.h"
#include "tests/support/gui/FakePrompt.h"
#include "ui/main/Startup.h"
#include "ui/main/frmAbout.h"
#include "ui/main/mdiTobrin.h"

#include <QCryptographicHash>
#include <QLabel>
#include <QTemporaryDir>
#include <QtTest>

namespace {
const QStringList kWaves = {"wave/Cuckoo.wav", "wave/Notify.wav", "wave/Del.wav"};

struct Run {
    int tray = 0, login = 0, created = 0;
    QString sharedFolder; // where the hook takes the wave files from
    StartupHooks hooks() {
        StartupHooks h;
        h.loadTray = [this] { ++tray; };
        h.showLogin = [this] { ++login; };
        h.createDataFile = [this](const QString& path, QString* error) {
            ++created;
            return NewFile::createForFirstStart(path, sharedFolder, error);
        };
        return h;
    }
};

QByteArray digestOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1)
                                       : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}
} // namespace

class TestFirstStart : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void newFileInTheDataFolder();
    void laterStartsKeepTheFile();
    void portableCopyStaysBesideTheProgram();
    void namedFolderIsNeverFilled();
    void dataFolderUnusable();
    void wavesMissingIsSaid();
    void aboutShowsTheDataFolder_data();
    void aboutShowsTheDataFolder();

private:
    QTemporaryDir m_xdg; // XDG_DATA_HOME of each test
    QTemporaryDir m_exe; // the folder the program lies in, no Tobrin.dat
    QString dataFolder() const { return m_xdg.filePath("tobrin"); }
};

void TestFirstStart::init() {
    QVERIFY(m_xdg.isValid() && m_exe.isValid());
    QDir(dataFolder()).removeRecursively();
    qputenv("XDG_DATA_HOME", m_xdg.path().toUtf8());
    qunsetenv("TOBRIN_HOME");
}

void TestFirstStart::cleanup() {
    ReleaseInstanceLock();
    Database::closeShared();
    if (mdiTobrin::exists())
        mdiTobrin::instance()->hide();
}

void TestFirstStart::newFileInTheDataFolder() {
    FakeClock clock;
    FakePrompt prompt;
    // Installed: the waves come from share/tobrin, which may differ from the built-in ones.
    QTemporaryDir shared;
    for (const QString& w : kWaves)
        QVERIFY(writeFile(shared.filePath(w), "RIFF from share " + w.toUtf8()));
    Run run;
    run.sharedFolder = shared.path();
    QCOMPARE(Startup({"tobrin"}, m_exe.path(), run.hooks()), StartupResult::Running);
    const QString db = QDir(dataFolder()).filePath("Tobrin.dat");
    QCOMPARE(run.created, 1);
    QCOMPARE(ProgramFolder(), dataFolder());
    QCOMPARE(DbPath, db);
    QCOMPARE(QFileInfo(dataFolder()).permissions() & 0x0077, QFile::Permissions());
    QVERIFY(QFileInfo(db).isFile());
    QVERIFY(!QFileInfo::exists(m_exe.filePath("Tobrin.dat")));
    for (const QString& w : kWaves)
        QCOMPARE(digestOf(QDir(dataFolder()).filePath(w)), digestOf(shared.filePath(w)));
    QVERIFY(QFileInfo(QDir(dataFolder()).filePath("readme.txt")).size() > 0); // built-in copy
    // Said once, where the user will look for the file.
    QCOMPARE(prompt.messages().size(), 1);
    QCOMPARE(prompt.last()->text, QStringLiteral("数据文件位于 %1").arg(db));
    QCOMPARE(prompt.last()->icon, Prompt::Icon::Information);
    // Empty, not demo: the base lists and festivals, no companies, contacts or visits; the new
    // file's settings bring the login up as for any new file.
    QCOMPARE(db::count("select * from [企业]"), 0);
    QCOMPARE(db::count("select * from [联系人]"), 0);
    QCOMPARE(db::count("select * from [拜访]"), 0);
    QVERIFY(db::count("select * from [节日]") > 0);
    QCOMPARE(db::count("select * from [参数设置]"), 1);
    QCOMPARE(run.login, 1);
}

void TestFirstStart::laterStartsKeepTheFile() {
    FakeClock clock;
    FakePrompt prompt;
    Run run;
    QCOMPARE(Startup({"tobrin"}, m_exe.path(), run.hooks()), StartupResult::Running);
    const long key = db::addCompany(QStringLiteral("第一家公司"));
    QVERIFY(key > 0);
    ReleaseInstanceLock();
    Database::closeShared();
    prompt.clear();
    QCOMPARE(Startup({"tobrin"}, m_exe.path(), run.hooks()), StartupResult::Running);
    QCOMPARE(run.created, 1);
    QCOMPARE(prompt.messages().size(), 0);
    QCOMPARE(db::value("select [企业名称] from [企业]").toString(), QStringLiteral("第一家公司"));
}

void TestFirstStart::portableCopyStaysBesideTheProgram() {
    QString error;
    QVERIFY2(TempHome::initDb(m_exe.path(), false, &error), qPrintable(error));
    FakeClock clock;
    FakePrompt prompt;
    Run run;
    QCOMPARE(Startup({"tobrin"}, m_exe.path(), run.hooks()), StartupResult::Running);
    QCOMPARE(ProgramFolder(), m_exe.path());
    QCOMPARE(run.created, 0);
    QCOMPARE(prompt.messages().size(), 0);
    QVERIFY(!QFileInfo::exists(dataFolder()));
    QFile::remove(m_exe.filePath("Tobrin.dat"));
}

void TestFirstStart::namedFolderIsNeverFilled() {
    // --home on an empty folder is a mistake to report, not a place to start afresh.
    QTemporaryDir empty;
    FakeClock clock;
    FakePrompt prompt;
    Run run;
    QCOMPARE(Startup({"tobrin", "--home", empty.path()}, m_exe.path(), run.hooks()),
             StartupResult::DatabaseError);
    QCOMPARE(run.created, 0);
    QVERIFY(!QFileInfo::exists(empty.filePath("Tobrin.dat")));
    QCOMPARE(prompt.last()->caption, QStringLiteral("错误"));
    QVERIFY(!QFileInfo::exists(dataFolder()));
}

void TestFirstStart::dataFolderUnusable() {
    // A file where the data folder's parent should be.
    const QString file = m_xdg.filePath("plain-file");
    QVERIFY(writeFile(file, "x"));
    qputenv("XDG_DATA_HOME", file.toUtf8());
    FakeClock clock;
    FakePrompt prompt;
    Run run;
    QCOMPARE(Startup({"tobrin"}, m_exe.path(), run.hooks()), StartupResult::FolderError);
    QCOMPARE(run.created, 0);
    QCOMPARE(prompt.messages().size(), 1);
    QCOMPARE(prompt.last()->text,
             QStringLiteral("无法使用程序文件夹 %1/tobrin: %1 是一个文件，不是文件夹").arg(file));
    QCOMPARE(run.tray + run.login, 0);
}

void TestFirstStart::wavesMissingIsSaid() {
    FakeClock clock;
    FakePrompt prompt;
    Run run;
    StartupHooks hooks = run.hooks();
    // The file is made but the waves are not: the program goes on and says what it lacks.
    hooks.createDataFile = [](const QString& path, QString* error) {
        const bool made = NewFile::create(path, false, {}, error) == NewFile::Result::Created;
        *error = QStringLiteral("wave: 磁盘已满");
        return made;
    };
    QCOMPARE(Startup({"tobrin"}, m_exe.path(), hooks), StartupResult::Running);
    QCOMPARE(prompt.messages().size(), 1);
    QCOMPARE(prompt.last()->text,
             QStringLiteral("数据文件位于 %1\n提示音文件未能复制（wave: 磁盘已满），程序没有声音提示。")
                 .arg(QDir(dataFolder()).filePath("Tobrin.dat")));
    // No file at all: nothing runs, and the reason is told.
    ReleaseInstanceLock();
    Database::closeShared();
    QDir(dataFolder()).removeRecursively();
    hooks.createDataFile = [](const QString&, QString* error) {
        *error = QStringLiteral("磁盘已满");
        return false;
    };
    prompt.clear();
    run.tray = run.login = 0;
    QCOMPARE(Startup({"tobrin"}, m_exe.path(), hooks), StartupResult::DatabaseError);
    QCOMPARE(prompt.last()->text,
             QStringLiteral("无法建立数据文件 %1：磁盘已满").arg(QDir(dataFolder()).filePath("Tobrin.dat")));
    QCOMPARE(prompt.last()->caption, QStringLiteral("错误"));
    QCOMPARE(run.tray + run.login, 0);
}

void TestFirstStart::aboutShowsTheDataFolder_data() {
    QTest::addColumn<QString>("folder");
    QTest::newRow("user data folder") << "/home/李明/.local/share/tobrin";
    QTest::newRow("deep folder") << "/home/user/" + QString("很长的文件夹名称/").repeated(30) + "tobrin";
}

void TestFirstStart::aboutShowsTheDataFolder() {
    QFETCH(QString, folder);
    SetProgramFolder(folder);
    frmAbout about;
    about.show();
    auto* label = about.findChild<QLabel*>("lblDataFolder");
    QVERIFY(label);
    QCOMPARE(label->toolTip(), folder);
    QVERIFY(label->text().startsWith(QStringLiteral("数据文件夹：")));
    // Whole when it fits, shortened in the middle when not; the box never outgrows the screen.
    const QString shown = label->text().mid(6);
    if (shown != folder) {
        QVERIFY(shown.contains(QChar(0x2026)));
        QVERIFY(folder.startsWith(shown.left(shown.indexOf(QChar(0x2026)))));
        QVERIFY(folder.endsWith(shown.mid(shown.indexOf(QChar(0x2026)) + 1)));
    }
    QVERIFY(about.sizeHint().width() <= 1280);
    QVERIFY(label->sizeHint().width() <= label->width());
}

QTEST_MAIN(TestFirstStart)
#include "tst_FirstStart.moc"
