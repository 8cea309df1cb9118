// The version of Tobrin.dat through start-up and the maintenance menu: an older file is backed up
// and brought up to date, a newer one refused, a failed upgrade changes nothing, and restore and
// compaction keep the tables migrations added and the version.
#include "core/SchemaVersion.h"
#include "records/Migrations.h"
#include "tests/support/FakeClock.h"
#include "tests/support/SchemaPeek.h"
#include "tests/support/TempHome.h"
#include "tests/support/gui/FakePrompt.h"
#include "ui/main/MaintenanceMenu.h"
#include "ui/main/Startup.h"
#include "ui/main/mdiTobrin.h"

#include <QAction>
#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

using namespace SchemaPeek;

namespace {
const QString kDone = QStringLiteral("操作完毕！");
const QString kQuestion = QStringLiteral("你确定要恢复数据库吗？\n该操作将不可逆转！");
// Every failed upgrade or restore message must end with this line, after a newline.
const QString kUnchanged = QStringLiteral("数据库没有改动。");
// FakeClock's day.
const QString kBeforeBackup = QStringLiteral("backup/before-v%1-2026-12-10.bak");

// Leaves loadCipherWindow unset; these tests count only the tray and login hooks.
struct Calls {
    int tray = 0, login = 0;
    StartupHooks hooks() {
        StartupHooks h;
        h.loadTray = [this] { ++tray; };
        h.showLogin = [this] { ++login; };
        return h;
    }
};

// Finds the main window's action by name and fails if it is missing or disabled. QVERIFY returns
// only from this helper, so the caller goes on after such a failure.
void trigger(const char* name) {
    QAction* a = mdiTobrin::instance()->action(QString::fromLatin1(name));
    QVERIFY(a && a->isEnabled());
    a->trigger();
}

// A file made by the init tool, turned into version 0 when asked, then changed by `sql`.
bool prepare(const QString& path, bool version0, const QString& sql) {
    // When version0 is false, the file stays as the init tool made it. An empty sql means nothing
    // more is run on it.
    if (version0 && !makeVersion0(path))
        return false;
    return sql.isEmpty() || exec(path, sql);
}

// A Tobrin.dat of its own, prepared as above and copied to `target`.
bool makeFileAt(const QString& target, bool version0, const QString& sql) {
    // The temporary folder is deleted when this function returns, so the file is copied out before
    // that happens.
    QTemporaryDir dir;
    QString e;
    if (!TempHome::initDb(dir.path(), false, &e)) {
        qWarning("initdb: %s", qPrintable(e));
        return false;
    }
    const QString made = QDir(dir.path()).filePath(QStringLiteral("Tobrin.dat"));
    QDir().mkpath(QFileInfo(target).absolutePath());
    // The target is removed first because QFile::copy does not overwrite an existing file.
    QFile::remove(target);
    return prepare(made, version0, sql) && QFile::copy(made, target);
}

// Expected text for a file one version past the program. For example, if currentVersion is 5, the
// message names version 6 and allows files up to version 5.
QString newerRefusal(const QString& what) {
    return QStringLiteral("%1来自更新版本的程序（版本 %2），本程序只能打开版本 %3 及以前的文件。")
        .arg(what)
        .arg(Migrations::currentVersion() + 1)
        .arg(Migrations::currentVersion());
}

QString newerVersionSql() {
    return QStringLiteral("PRAGMA user_version = %1;").arg(Migrations::currentVersion() + 1);
}

// Pre-creates a table under the name a migration adds, with different columns, so that the
// migration step fails.
const QString kSameNameTable = QStringLiteral("CREATE TABLE [导入记录] ([别的] TEXT);");
} // namespace

class TestUpgrade : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void startup_data();
    void startup();
    void restore_data();
    void restore();
    void compactKeepsAddedTablesAndVersion();
};

void TestUpgrade::initTestCase() {
    // Wires the maintenance actions once onto the singleton window so that trigger can find them
    // by name.
    WireMaintenanceMenu(*mdiTobrin::instance());
}

void TestUpgrade::cleanup() {
    ReleaseInstanceLock();
    if (mdiTobrin::exists())
        mdiTobrin::instance()->hide();
}

void TestUpgrade::startup_data() {
    QTest::addColumn<bool>("version0");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<bool>("badLastStep");
    QTest::addColumn<bool>("running");
    QTest::addColumn<bool>("backedUp");
    QTest::addColumn<QString>("reason");
    QTest::newRow("version 0 is brought up to date") << true << "" << false << true << true << "";
    QTest::newRow("a table of the same name stops it")
        << true << kSameNameTable << false << false << true
        << QStringLiteral("不能把数据文件从版本 0 升级到版本 %1：添加 导入记录 时出错")
               .arg(Migrations::currentVersion());
    // This row's reason names only the step that fails, not the versions involved.
    QTest::newRow("a later step fails: the earlier ones go too")
        << true << "" << true << false << true << "添加 同步状态 时出错";
    // A newer file is refused without a backup being made.
    QTest::newRow("a newer file is refused")
        << false << newerVersionSql() << false << false << false << newerRefusal(QStringLiteral("数据文件"));
}

void TestUpgrade::startup() {
    QFETCH(bool, version0);
    QFETCH(QString, sql);
    QFETCH(bool, badLastStep);
    QFETCH(bool, running);
    QFETCH(bool, backedUp);
    QFETCH(QString, reason);
    TempHome home;
    QVERIFY(home.ok());
    QVERIFY(prepare(home.db(), version0, sql));
    int target = Migrations::currentVersion();
    if (badLastStep) {
        // One step more than the program has, which fails half way.
        QVector<Migrations::Step> list = Migrations::steps();
        list.append({QStringLiteral("同步状态"),
                     {QStringLiteral("CREATE TABLE [同步状态] ([编号] INTEGER PRIMARY KEY)"),
                      QStringLiteral("CREATE INDEX [同步状态_没有] ON [同步状态] ([没有的列])")}});
        // target is the step count. It serves both as the expected version after success and as
        // the number in the backup's name.
        target = int(list.size());
        // The upgrader is installed globally. The lambda captures list by value so the steps
        // outlive this scope.
        SchemaVersion::install({target, [list](sqlite3* db, int from, QString* e) {
                                    return Migrations::apply(db, from, e, list);
                                }});
    } else {
        // The real migrations are installed on every other row, replacing any upgrader a previous
        // row left behind.
        Migrations::install();
    }
    const QStringList tablesBefore = tables(home.db());
    const QByteArray before = digest(home.db());
    FakeClock clock;
    FakePrompt prompt;
    Calls calls;

    const StartupResult result = Startup({"tobrin", "--home", home.path()}, "/x", calls.hooks());
    const QString backup = home.file(kBeforeBackup.arg(target));
    QCOMPARE(QFileInfo::exists(backup), backedUp);
    if (backedUp) {
        // The backup keeps the file as it was before the upgrade: version 0 with the same tables.
        QCOMPARE(version(backup), 0);
        QCOMPARE(tables(backup), tablesBefore);
    }
    if (running) {
        QCOMPARE(result, StartupResult::Running);
        QVERIFY(prompt.records.isEmpty());
        QCOMPARE(calls.login, 1);
        QCOMPARE(version(home.db()), target);
        QVERIFY(tables(home.db()).contains(QStringLiteral("导入记录")));
        QCOMPARE(columns(home.db(), QStringLiteral("导入记录")).size(), 7);
        ReleaseInstanceLock(); // while the folder is still there
        return;
    }
    QCOMPARE(result, StartupResult::DatabaseError);
    QCOMPARE(prompt.messages().size(), 1);
    QCOMPARE(prompt.last()->caption, QStringLiteral("错误"));
    QCOMPARE(prompt.last()->icon, Prompt::Icon::Warning);
    QVERIFY2(prompt.last()->text.contains(reason), qPrintable(prompt.last()->text));
    QVERIFY(prompt.last()->text.endsWith(QLatin1Char('\n') + kUnchanged));
    QCOMPARE(calls.tray + calls.login, 0);
    // A failed or refused upgrade leaves the file byte-identical and leaves no journal behind.
    QCOMPARE(digest(home.db()), before);
    QVERIFY(!QFile::exists(home.db() + QStringLiteral("-journal")));
}

void TestUpgrade::restore_data() {
    QTest::addColumn<bool>("version0");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<bool>("replaced");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QStringList>("tablesAfter");
    // Adds a recognisable company so the test can tell afterwards that the restored data came from
    // the backup.
    const QString company = QStringLiteral("INSERT INTO [企业] ([企业名称]) VALUES ('备份企业');");
    QStringList migrated;
    // The expected tables are the base schema plus the six tables that migrations add, sorted so
    // they can be compared with tables() directly.
    for (const Schema::Table& t : Schema::tables())
        migrated << t.name;
    migrated << QStringLiteral("导入记录") << QStringLiteral("农历生日") << QStringLiteral("同步设置")
             << QStringLiteral("同步集合") << QStringLiteral("同步资源") << QStringLiteral("名片图像");
    migrated.sort();
    QStringList withSync = migrated + QStringList{QStringLiteral("同步状态")};
    withSync.sort();
    QTest::newRow("older backup is brought up to date") << true << company << true << true << "" << migrated;
    // A backup already at the current version carries a table the program does not know about;
    // restore must keep the table and its rows.
    QTest::newRow("added table kept")
        << false
        << company + "CREATE TABLE [同步状态] ([编号] INTEGER PRIMARY KEY, [值] TEXT);"
                     "INSERT INTO [同步状态] ([值]) VALUES ('a');INSERT INTO [同步状态] ([值]) VALUES ('b');"
        << true << true << "" << withSync;
    QTest::newRow("newer backup refused before the question")
        << false << company + newerVersionSql() << false << false << newerRefusal(QString()) << QStringList();
    // The question comes before the upgrade is tried, so here the user is asked but nothing is
    // replaced.
    QTest::newRow("older backup that cannot be upgraded replaces nothing")
        << true << company + kSameNameTable << false << true << "添加 导入记录 时出错" << QStringList();
}

void TestUpgrade::restore() {
    QFETCH(bool, version0);
    QFETCH(QString, sql);
    QFETCH(bool, replaced);
    QFETCH(bool, asked);
    QFETCH(QString, reason);
    QFETCH(QStringList, tablesAfter);
    TempHome home(TempHome::Demo);
    QVERIFY(home.ok());
    Migrations::install();
    FakeClock clock;
    FakePrompt prompt;
    const QString bak = home.file(QStringLiteral("backup/data.bak"));
    // The backup is built in a folder of its own and then copied into the demo home.
    QVERIFY(makeFileAt(bak, version0, sql));
    const int bakVersion = version(bak);
    const QByteArray bakBytes = digest(bak);
    const QByteArray before = digest(home.db());

    trigger("mnuRestore");
    // Restore never changes the chosen backup file, whether it succeeds or not.
    QCOMPARE(digest(bak), bakBytes);
    const QStringList texts = prompt.texts();
    QCOMPARE(texts.first() == kQuestion, asked);
    // Brought up to date only when older; the backup holds it as it came.
    const QString upgradeBackup = home.file(kBeforeBackup.arg(Migrations::currentVersion()));
    // A pre-upgrade backup is written only for version 0 files, including the row whose upgrade
    // then fails.
    QCOMPARE(QFileInfo::exists(upgradeBackup), version0);
    if (version0)
        QCOMPARE(digest(upgradeBackup), bakBytes);
    if (replaced) {
        QCOMPARE(texts, (QStringList{kQuestion, kDone}));
        QCOMPARE(version(home.db()), Migrations::currentVersion());
        QCOMPARE(tables(home.db()), tablesAfter);
        QCOMPARE(column(home.db(), QStringLiteral("SELECT [企业名称] FROM [企业]")),
                 QStringList{QStringLiteral("备份企业")});
        if (tablesAfter.contains(QStringLiteral("同步状态")))
            QCOMPARE(column(home.db(), QStringLiteral("SELECT [值] FROM [同步状态] ORDER BY [编号]")),
                     (QStringList{"a", "b"}));
        return;
    }
    // Guards the data table: every row that is not replaced must differ in version from the
    // program.
    QVERIFY2(bakVersion != Migrations::currentVersion(), "the case must differ in version");
    QVERIFY2(texts.last().contains(reason), qPrintable(texts.last()));
    QVERIFY(texts.last().endsWith(QLatin1Char('\n') + kUnchanged));
    QCOMPARE(digest(home.db()), before);
    // The demo's 20 companies are still there, so the current data was left alone.
    QCOMPARE(column(home.db(), QStringLiteral("SELECT count(*) FROM [企业]")), QStringList{"20"});
}

void TestUpgrade::compactKeepsAddedTablesAndVersion() {
    TempHome home(TempHome::Demo);
    QVERIFY(home.ok());
    Migrations::install();
    FakeClock clock;
    FakePrompt prompt;
    // Before compacting, adds an index and a row to a table the program does not know, and a row
    // to a table added by a migration.
    QVERIFY(exec(home.db(),
                 QStringLiteral("CREATE TABLE [同步状态] ([编号] INTEGER PRIMARY KEY, [值] TEXT);"
                                "CREATE INDEX [同步状态_值] ON [同步状态] ([值]);"
                                "INSERT INTO [同步状态] ([值]) VALUES ('a');"
                                "INSERT INTO [导入记录] ([来源文件], [新增]) VALUES ('名片.vcf', 3);")));
    const QStringList tablesBefore = tables(home.db());
    const QStringList indexesBefore =
        column(home.db(), QStringLiteral("SELECT name FROM sqlite_master WHERE type='index' ORDER BY name"));

    trigger("mnuCompDB");
    QCOMPARE(prompt.texts(), QStringList{kDone});
    QCOMPARE(version(home.db()), Migrations::currentVersion());
    // Compaction keeps every table, index, row and the schema version exactly as they were before.
    QCOMPARE(tables(home.db()), tablesBefore);
    QCOMPARE(
        column(home.db(), QStringLiteral("SELECT name FROM sqlite_master WHERE type='index' ORDER BY name")),
        indexesBefore);
    QCOMPARE(column(home.db(), QStringLiteral("SELECT [值] FROM [同步状态]")), QStringList{"a"});
    QCOMPARE(column(home.db(), QStringLiteral("SELECT [来源文件] || ':' || [新增] FROM [导入记录]")),
             QStringList{QStringLiteral("名片.vcf:3")});
}

QTEST_MAIN(TestUpgrade)
#include "tst_Upgrade.moc"
