/*
 * Drives startup, the login form, the password-edit dialog, restore, the options window and the
 * command-line export against a home whose data file is keyed either with the login password or
 * with the fixed key. Each test builds a Run, which writes the encoded password and the auto-run
 * and splash flags into the settings table, optionally turns key mode on, and counts exit and
 * tray-load calls through hooks instead of ending the process. Answers and inputs are queued on
 * the FakePrompt before the action that consumes them, in the order it asks. The texts the prompt
 * records are what most checks compare against.
 */
#include "app/Wiring.h"
#include "core/AppSettings.h"
#include "core/Database.h"
#include "core/DatabaseKey.h"
#include "core/Maintenance.h"
#include "core/modDBCommand.h"
#include "security/KeyMode.h"
#include "security/ui/SecurityMenu.h"
#include "security/ui/frmJJM.h"
#include "security/ui/frmLogin.h"
#include "tests/security/StoredPassword.h"
#include "tests/support/FakeClock.h"
#include "tests/support/TempHome.h"
#include "tests/support/gui/FakePrompt.h"
#include "tests/support/gui/Gui.h"
#include "tray/ui/frmOption.h"
#include "ui/main/MaintenanceCommands.h"
#include "ui/main/Startup.h"
#include "ui/main/mdiTobrin.h"

#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QtTest>

using namespace passwords;

namespace {

// Login password used throughout; the file key for a keyed Run comes from it, as
// DatabaseKey::fromPassword(Pw) is what the rekey test checks against.
const QString Pw = QStringLiteral("登陆pw1");
// Expected after each wrong login try and compared whole, so any change to the wording breaks the
// login test.
const QString Wrong = QStringLiteral("密码验证错误！");
// Expected only once, after the fourth wrong try, as the last text before the exit hook runs.
const QString TooMany = QStringLiteral("你已经连续输入错误密码超过3次！\n为了系统安全现在退出！");

// A home with a login password, its file keyed with it or not, and the program's exit counted.
struct Run {
    TempHome home{TempHome::Demo};
    FakeClock clock;
    FakePrompt prompt;
    // Raised by the exit hook; a login that fails for good must raise it exactly once.
    int exits = 0;
    // Raised by the loadTray startup hook, which the login test expects only after a successful
    // login.
    int trays = 0;

    // The fixed key is set first so the demo file can be written. When keyed, key mode is turned
    // on with Pw and the test fails with the returned error text if that is refused.
    explicit Run(bool keyed) {
        DatabaseKey::useFixedKey();
        SetExitSystem([this] { ++exits; });
        QVERIFY(home.raw("update [参数设置] set [密码]='" + encoded(Pw) + "', [自动运行]=1, [显示欢迎]=1"));
        LoadAppSettings();
        if (keyed) {
            const KeyMode::Result r = KeyMode::turnOn(Pw);
            QVERIFY2(r.ok, qPrintable(r.error));
        }
    }
    // Undoes the exit hook, a still-open login form, a shown main window, the instance lock and
    // the key, so one Run leaks nothing into the next, including each pass of the loop in
    // optionsSayAutoStartStillLogsIn.
    ~Run() {
        SetExitSystem({});
        if (frmLogin* l = frmLogin::Instance())
            delete l;
        if (mdiTobrin::exists())
            mdiTobrin::instance()->hide();
        ReleaseInstanceLock();
        DatabaseKey::useFixedKey();
    }
    // Resets both the key and the in-memory settings so Startup has to learn them from the file;
    // loadTray is set before AddSecurityHooks adds its own hooks to the same set.
    StartupResult start() {
        StartupHooks hooks;
        hooks.loadTray = [this] { ++trays; };
        AddSecurityHooks(hooks);
        // As a fresh program: no key known, nothing read yet.
        DatabaseKey::useFixedKey();
        AppSettings = AppSettingsRecord();
        return Startup({"tobrin", "--home", home.path()}, "/x", hooks);
    }
    static QLineEdit* field() {
        return gui::need<QLineEdit>(frmLogin::Instance(), QStringLiteral("txtPassword"));
    }
    // The login button is where the form judges the typed text and may close itself, so callers
    // check loginGone before touching the field again.
    void attempt(const QString& typed) {
        field()->setText(typed);
        gui::click(frmLogin::Instance(), QStringLiteral("cmdLogin_0"));
    }
    // Deferred deletions are flushed first, so a form scheduled for deletion counts as gone.
    static bool loginGone() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return frmLogin::Instance() == nullptr;
    }
    static bool mainShown() { return mdiTobrin::exists() && mdiTobrin::instance()->isVisible(); }
    // Opens 登陆密码修改 from the menu and lets `act` work on it.
    void editPassword(const std::function<void(QDialog&)>& act) {
        prompt.onDialog([act](QDialog& d) { act(d); });
        mdiTobrin::instance()->action(QStringLiteral("mnuPasswordEdit"))->trigger();
    }
};

} // namespace

class tst_KeyModeWindows : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Menus are wired once on the shared main window; the tests reach their dialogs through its
    // actions.
    void initTestCase() { WireMainMenu(*mdiTobrin::instance()); }
    void loginOpensTheKeyedFile_data();
    void loginOpensTheKeyedFile();
    void tickTurnsTheKeyOnAndOff();
    void passwordChangeRekeys();
    void restoreAsksForTheBackupsPassword();
    void optionsSayAutoStartStillLogsIn();
    void commandLineWithPasswordFile();
};

// The third wrong try in "three wrong forgiven" is Pw with a trailing space, so no trimming is
// allowed. "fourth wrong ends" must fail although each earlier try was forgiven.
void tst_KeyModeWindows::loginOpensTheKeyedFile_data() {
    QTest::addColumn<bool>("markerLost");
    QTest::addColumn<QStringList>("typed");
    QTest::addColumn<bool>("loggedIn");
    const QString right = Pw;
    QTest::newRow("right at once") << false << QStringList{right} << true;
    QTest::newRow("three wrong forgiven") << false << QStringList{"a", "b", Pw + " ", right} << true;
    QTest::newRow("fourth wrong ends") << false << QStringList{"a", "b", "c", "qmvtrpelhwz"} << false;
    QTest::newRow("marker lost: asked all the same") << true << QStringList{"x", right} << true;
}

// Covers startup with a keyed file, with and without the marker, through to the login result, the
// messages shown, the exit and tray hooks, and what can be read afterwards.
void tst_KeyModeWindows::loginOpensTheKeyedFile() {
    QFETCH(bool, markerLost);
    QFETCH(QStringList, typed);
    QFETCH(bool, loggedIn);
    Run run(true);
    if (markerLost)
        QVERIFY(QFile::remove(DatabaseKey::markerPath(run.home.db())));
    frmJJM::Unload();

    // 自动运行 and the splash are set in the file, yet nothing of it can be read before the login.
    QCOMPARE(run.start(), StartupResult::Running);
    QVERIFY(frmLogin::Instance() && frmLogin::Instance()->isVisible());
    QVERIFY(!Run::mainShown());
    QCOMPARE(QApplication::focusWidget(), Run::field());
    // Without the marker the fixed key was tried first; its failure is told before the login.
    QCOMPARE(run.prompt.texts().size(), markerLost ? 1 : 0);
    run.prompt.clear();

    QStringList expected;
    // Every try except the last earns Wrong, and a failing row's last try does too, followed by
    // TooMany. For "fourth wrong ends" that is Wrong four times, then TooMany. For "right at once"
    // it is nothing at all.
    for (int i = 0; i < typed.size(); ++i) {
        run.attempt(typed[i]);
        // Nothing of the password stays in the box.
        if (!Run::loginGone())
            QCOMPARE(Run::field()->text(), QString());
        if (i < typed.size() - 1 || !loggedIn)
            expected << Wrong;
    }
    if (!loggedIn)
        expected << TooMany;
    QCOMPARE(run.prompt.texts(), expected);
    QVERIFY(Run::loginGone());
    QCOMPARE(Run::mainShown(), loggedIn);
    // The exit hook fires once on failure and never on success, and the tray loads only after a
    // login.
    QCOMPARE(run.exits, loggedIn ? 0 : 1);
    QCOMPARE(run.trays, loggedIn ? 1 : 0);
    if (loggedIn) {
        // Read after the login: the settings and every table through the password's key.
        QVERIFY(AppSettings.AutoStart && AppSettings.ShowSplash);
        QCOMPARE(AppSettings.Password, encoded(Pw));
        QVERIFY(db::count(QStringLiteral("select * from [联系人]")) > 0);
        QVERIFY(DatabaseKey::markerPresent(run.home.db())); // noted again when lost
    } else {
        QVERIFY(!KeyMode::isOn());
    }
}

// Starts unkeyed and counts the contacts first, so the keyed file can be shown to hold the same
// rows.
void tst_KeyModeWindows::tickTurnsTheKeyOnAndOff() {
    Run run(false);
    const int contacts = db::count(QStringLiteral("select * from [联系人]"));
    // Typed twice unalike: nothing changes and the dialog stays.
    run.prompt.answer(Prompt::Answer::Ok);
    run.prompt.input(Pw);
    run.prompt.input(Pw + "x");
    bool stayed = false;
    run.editPassword([&](QDialog& d) {
        auto* tick = gui::need<QCheckBox>(d, QStringLiteral("chkEncryptFile"));
        QVERIFY(!tick->isChecked());
        tick->setChecked(true);
        gui::click(d, QStringLiteral("cmdSave"));
        stayed = d.isVisible();
    });
    QVERIFY(stayed);
    QCOMPARE(run.prompt.texts().last(), QStringLiteral("两次输入的密码不一致！"));
    QVERIFY(!KeyMode::isOn() && DatabaseKey::opens(run.home.db(), DatabaseKey::fixedKey()));

    // Typed alike: backup, key, and the window closes.
    run.prompt.clear();
    run.prompt.answer(Prompt::Answer::Ok);
    run.prompt.input(Pw);
    run.prompt.input(Pw);
    int result = -1;
    run.editPassword([&](QDialog& d) {
        gui::need<QCheckBox>(d, QStringLiteral("chkEncryptFile"))->setChecked(true);
        gui::click(d, QStringLiteral("cmdSave"));
        result = d.result();
    });
    QCOMPARE(result, int(QDialog::Accepted));
    QVERIFY(run.prompt.allUsed());
    // Every input the dialog asked for must have been flagged as a password prompt.
    const auto inputs = run.prompt.records;
    QVERIFY(std::all_of(inputs.begin(), inputs.end(),
                        [](const auto& r) { return r.kind != MessagePrompt::Record::Input || r.password; }));
    QCOMPARE(run.prompt.texts().last(), QStringLiteral("数据文件已经用登录密码加密。"));
    QVERIFY(KeyMode::isOn());
    // Once keyed, the fixed key no longer opens the file, and a dated backup exists from before
    // the change.
    QVERIFY(!DatabaseKey::opens(run.home.db(), DatabaseKey::fixedKey()));
    QVERIFY(QFile::exists(Maintenance::datedBackupPath()));
    QCOMPARE(db::count(QStringLiteral("select * from [联系人]")), contacts);

    // Unticked with a wrong password: refused, still keyed; with the right one: back.
    run.prompt.clear();
    // Turning off asks for one input only, the current password; here it is wrong.
    run.prompt.input(QStringLiteral("nope"));
    run.editPassword([&](QDialog& d) {
        auto* tick = gui::need<QCheckBox>(d, QStringLiteral("chkEncryptFile"));
        QVERIFY(tick->isChecked());
        tick->setChecked(false);
        gui::click(d, QStringLiteral("cmdSave"));
    });
    // Compared with startsWith, because more may follow the wrong-password text.
    QVERIFY(run.prompt.texts().last().startsWith(Wrong));
    QVERIFY(KeyMode::isOn());
    run.prompt.clear();
    run.prompt.input(Pw);
    run.editPassword([&](QDialog& d) {
        gui::need<QCheckBox>(d, QStringLiteral("chkEncryptFile"))->setChecked(false);
        gui::click(d, QStringLiteral("cmdSave"));
    });
    // A successful turn-off removes the marker, and the fixed key opens the file again.
    QVERIFY(!KeyMode::isOn() && !DatabaseKey::markerPresent(run.home.db()));
    QVERIFY(DatabaseKey::opens(run.home.db(), DatabaseKey::fixedKey()));
}

// Keeps the tick on and types the old password once and the new one twice. After saving, all three
// boxes are empty and no message is shown. The file then opens only with the new password's key,
// and both the stored and the loaded password take the new encoded value.
void tst_KeyModeWindows::passwordChangeRekeys() {
    Run run(true);
    const QString next = QStringLiteral("新密码2");
    QStringList left;
    run.editPassword([&](QDialog& d) {
        auto* tick = gui::need<QCheckBox>(d, QStringLiteral("chkEncryptFile"));
        QVERIFY(tick->isChecked());
        // The whole caption shows, in a window that fits the screen.
        QVERIFY(tick->isVisible() && tick->width() >= tick->sizeHint().width());
        QVERIFY(d.width() <= 1280 && d.height() <= 720);
        const QString texts[3] = {Pw, next, next};
        for (int i = 0; i < 3; ++i)
            gui::setText(d, QStringLiteral("txtPassword_%1").arg(i), texts[i]);
        gui::click(d, QStringLiteral("cmdSave"));
        for (int i = 0; i < 3; ++i)
            left << gui::text(d, QStringLiteral("txtPassword_%1").arg(i));
    });
    QCOMPARE(left, QStringList({"", "", ""}));
    QVERIFY(run.prompt.texts().isEmpty());
    QVERIFY(!DatabaseKey::opens(run.home.db(), DatabaseKey::fromPassword(Pw)));
    QVERIFY(DatabaseKey::opens(run.home.db(), DatabaseKey::fromPassword(next)));
    QCOMPARE(storedPassword(), encoded(next));
    QCOMPARE(AppSettings.Password, encoded(next));
}

// The backup is written while keyed. Key mode is then turned off and a company added, so a good
// restore shows as key mode and the marker coming back and that company vanishing.
void tst_KeyModeWindows::restoreAsksForTheBackupsPassword() {
    Run run(true);
    QString error;
    QVERIFY(Maintenance::writeBackup(Maintenance::restoreSourcePath(), &error));
    QVERIFY(KeyMode::turnOff(Pw).ok);
    const long added = db::addCompany(QStringLiteral("解密后新增"));
    QVERIFY(added > 0);

    // Queue: a wrong backup password, then the right one, then OK to the confirmation. The wrong
    // one only asks again, as the first text shows.
    run.prompt.input(QStringLiteral("wrong"));
    run.prompt.input(Pw);
    run.prompt.answer(Prompt::Answer::Ok); // 你确定要恢复数据库吗？
    MaintenanceCommands::RunRestore(mdiTobrin::instance());
    QVERIFY(run.prompt.allUsed());
    QCOMPARE(run.prompt.texts().first(), QStringLiteral("密码不对，不能打开备份数据。"));
    QCOMPARE(run.prompt.texts().last(), QStringLiteral("操作完毕！"));
    QVERIFY(KeyMode::isOn() && DatabaseKey::markerPresent(run.home.db()));
    QCOMPARE(db::count(QStringLiteral("select * from [企业] where [企业名称]='解密后新增'")), 0);

    // Cancelled at the password: refused with the reason, nothing restored.
    QVERIFY(KeyMode::turnOff(Pw).ok);
    run.prompt.clear();
    // nullopt answers the password input with a cancel. Exactly two records follow: that input,
    // flagged as a password, and the refusal.
    run.prompt.input(std::nullopt);
    MaintenanceCommands::RunRestore(mdiTobrin::instance());
    QVERIFY(run.prompt.allUsed());
    QCOMPARE(run.prompt.records.size(), 2);
    QVERIFY(run.prompt.records[0].password);
    QVERIFY(run.prompt.texts().constFirst().startsWith(QStringLiteral("备份数据不能用来恢复")));
    QVERIFY(!KeyMode::isOn());
}

// A fresh Run per pass. The lblKeyMode note exists only when keyed, names auto-run, and the window
// stays within 1280x720.
void tst_KeyModeWindows::optionsSayAutoStartStillLogsIn() {
    for (const bool keyed : {false, true}) {
        Run run(keyed);
        auto* options = new frmOption(mdiTobrin::instance());
        options->show();
        auto* note = options->findChild<QLabel*>(QStringLiteral("lblKeyMode"));
        QCOMPARE(note != nullptr, keyed);
        if (note) {
            QVERIFY(note->isVisible());
            QVERIFY(note->text().contains(QStringLiteral("自动运行")));
            QVERIFY(options->width() <= 1280 && options->height() <= 720);
        }
        options->close();
    }
}

// Runs the built program, named by TOBRIN_BIN, as a child process. The shared database is closed
// first, so the child opens the file on its own.
void tst_KeyModeWindows::commandLineWithPasswordFile() {
    Run run(true);
    TempHome& h = run.home;
    Database::closeShared();
    const QString bin = qEnvironmentVariable("TOBRIN_BIN");
    QVERIFY(QFile::exists(bin));
    // Writes the password and a newline to pw.txt and runs export with --password-file, with stdin
    // from the null device so it cannot prompt. Returns -3 if the file cannot be written, -2 on a
    // crash or after 120 s without finishing, otherwise the exit code, with stderr in err.
    const auto exportWith = [&](const QString& password, const QString& target, QString* err) {
        QFile f(h.file(QStringLiteral("pw.txt")));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write((password + u'\n').toUtf8()) < 0)
            return -3;
        f.close();
        QProcess p;
        p.setStandardInputFile(QProcess::nullDevice());
        p.start(bin, {QStringLiteral("export"), QStringLiteral("--vcard"), h.file(target),
                      QStringLiteral("--home"), h.path(), QStringLiteral("--password-file"), f.fileName()});
        if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit)
            return -2;
        *err = QString::fromUtf8(p.readAllStandardError());
        return p.exitCode();
    };
    QString err;
    // A wrong password exits with 2, says so on stderr without echoing the password, and writes no
    // output file.
    QCOMPARE(exportWith(Pw + u'x', QStringLiteral("a.vcf"), &err), 2);
    QVERIFY2(err.contains(QStringLiteral("密码错误")), qPrintable(err));
    QVERIFY(!err.contains(Pw));
    QVERIFY(!QFile::exists(h.file(QStringLiteral("a.vcf"))));
    QCOMPARE(exportWith(Pw, QStringLiteral("b.vcf"), &err), 0);
    QFile out(h.file(QStringLiteral("b.vcf")));
    QVERIFY(out.open(QIODevice::ReadOnly));
    // The export writes one vCard per row of the contacts table.
    QCOMPARE(out.readAll().count("BEGIN:VCARD"), db::count(QStringLiteral("select * from [联系人]")));
    // Without a password and without a terminal to ask on, the command says how to give one.
    QProcess p;
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(bin, {QStringLiteral("export"), QStringLiteral("--vcard"), h.file(QStringLiteral("c.vcf")),
                  QStringLiteral("--home"), h.path()});
    QVERIFY(p.waitForFinished(120000));
    QCOMPARE(p.exitCode(), 2);
    QVERIFY(QString::fromUtf8(p.readAllStandardError()).contains(QStringLiteral("--password-file")));
    // A lost marker: the fixed key does not open the file, so the password does, and the marker
    // is written again.
    QVERIFY(QFile::remove(DatabaseKey::markerPath(h.db())));
    QCOMPARE(exportWith(Pw, QStringLiteral("d.vcf"), &err), 0);
    QVERIFY(QFile::exists(h.file(QStringLiteral("d.vcf"))));
    QVERIFY(DatabaseKey::markerPresent(h.db()));
}

QTEST_MAIN(tst_KeyModeWindows)
#include "tst_KeyModeWindows.moc"
