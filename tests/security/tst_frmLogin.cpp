/*
 * Tests the login window and program start-up against a temporary home folder whose settings table
 * holds the encoded password. Run stands for one program run: it swaps the program's exit for a
 * counter, resets AppSettings and, on destruction, deletes any login, hides the main window and
 * releases the instance lock. Tests write the stored password, queue input answers on FakePrompt,
 * then call frmLogin::Show or Startup. They compare the prompts shown, the exits and tray loads
 * counted, the stored encoded password and whether the main window is visible. Triggers on the
 * settings table count updates or refuse them.
 */
#include "app/Wiring.h"
#include "core/AppSettings.h"
#include "core/Prompt.h"
#include "core/modDBCommand.h"
#include "security/PasswordCodec.h"
#include "security/PasswordStore.h"
#include "security/ui/SecurityMenu.h"
#include "security/ui/frmJJM.h"
#include "security/ui/frmLogin.h"
#include "tests/security/StoredPassword.h"
#include "tests/support/FakeClock.h"
#include "tests/support/TempHome.h"
#include "tests/support/gui/FakePrompt.h"
#include "ui/main/Startup.h"
#include "ui/main/mdiTobrin.h"

#include <QApplication>
#include <QLineEdit>
#include <QLockFile>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

using namespace passwords;

namespace {

// Cancel marks a cancelled input box in answer lists; firstPassword turns it into an empty
// optional.
const QString Cancel = QStringLiteral("<cancel>");
const QString WrongText = QStringLiteral("密码验证错误！");
const QString TooMany = QStringLiteral("你已经连续输入错误密码超过3次！\n为了系统安全现在退出！");
const QString FirstUse = QStringLiteral("你是第一次使用本系统，请输入管理密码！");
const QString FirstPrompt = QStringLiteral("请输入系统登陆密码:");
const QString AgainPrompt = QStringLiteral("请再次输入密码");

// The whole settings row, every column, to show that nothing was written.
QVariantList settingsRow() {
    QString message;
    RecordsetPtr rs = ExecuteSql(QStringLiteral("select * from [参数设置]"), message);
    QVariantList out;
    // A query error, a null recordset or an empty table all give the same one-item marker list.
    if (IsSqlError(message) || !rs || rs->RecordCount() == 0)
        return {QStringLiteral("<unreadable>")};
    for (int i = 0; i < rs->FieldCount(); ++i)
        out << rs->Value(i);
    return out;
}

// How many updates of the settings row the fixture's trigger counted.
int updateCount() {
    // The updates table and its trigger are created only in firstPassword.
    return db::count(QStringLiteral("select [n] from [updates]"));
}

// One program run: a fresh folder, scripted prompts, and the program's exit recorded instead
// of run.
struct Run {
    TempHome home;
    FakeClock clock;
    FakePrompt prompt;
    int exits = 0;
    int trays = 0;

    // Exits are counted instead of performed, so the test process survives; AppSettings is reset
    // so values from a previous run do not carry over.
    Run() {
        SetExitSystem([this] { ++exits; });
        AppSettings = AppSettingsRecord();
    }
    // The main window is only hidden because it is one shared instance; the lock is released so
    // the next Run's start-up can take it again.
    ~Run() {
        SetExitSystem({});
        if (frmLogin* l = frmLogin::Instance())
            delete l;
        if (mdiTobrin::exists())
            mdiTobrin::instance()->hide();
        ReleaseInstanceLock();
    }
    // Null stores SQL NULL, an empty string stores empty text without encoding, and anything else
    // stores encoded(plain).
    void setPassword(const QString& plain) {
        QVERIFY(home.raw("update [参数设置] set [密码]=" +
                         (plain == Null ? QStringLiteral("NULL")
                                        : "'" + (plain.isEmpty() ? plain : encoded(plain)) + "'")));
    }
    // Hooks whose only action is to count tray loads.
    StartupHooks after() {
        StartupHooks h;
        h.loadTray = [this] { ++trays; };
        return h;
    }
    frmLogin* show() { return frmLogin::Show(after()); }
    static frmLogin* login() { return frmLogin::Instance(); }
    static QLineEdit* field() { return login()->findChild<QLineEdit*>(QStringLiteral("txtPassword")); }
    // Index 0 is the login button and index 1 the exit button, as leaving and startup use them.
    static void click(int index) {
        QTest::mouseClick(login()->findChild<QPushButton*>(QStringLiteral("cmdLogin_%1").arg(index)),
                          Qt::LeftButton);
    }
    void attempt(const QString& typed) {
        field()->setText(typed);
        click(0);
    }
    // Pending deferred deletions are processed first, so a login scheduled for deletion counts as
    // gone.
    static bool loginGone() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return frmLogin::Instance() == nullptr;
    }
    static bool mainShown() { return mdiTobrin::exists() && mdiTobrin::instance()->isVisible(); }
};

} // namespace

class tst_frmLogin : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The program wires its menu before start-up; the login's tray hook comes from that wiring.
    void initTestCase() { WireMainMenu(*mdiTobrin::instance()); }
    void firstPassword_data();
    void firstPassword();
    void attempts_data();
    void attempts();
    void leaving_data();
    void leaving();
    void unreadableSettings_data();
    void unreadableSettings();
    void databaseFailureCountsAsWrong();
    void startup_data();
    void startup();
    void programHooksBringUpTheTray();
    // Last: it runs the program's real exit, which closes every window.
    void exitBeforeMainLoopStillEnds();
};

// Each row scripts the input answers and lists the prompts that must appear, the plaintext that
// ends up stored and the number of exits.
void tst_frmLogin::firstPassword_data() {
    QTest::addColumn<QString>("initial");
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<bool>("refuseWrites");
    QTest::addColumn<QStringList>("inputs");   // the input boxes asked, in order
    QTest::addColumn<QStringList>("messages"); // the message boxes shown, in order
    QTest::addColumn<QString>("stored");       // plaintext now stored, or Null
    QTest::addColumn<int>("exits");

    const QString empty = QStringLiteral("密码不能为空，请重新输入！");
    const QString notGbk = PasswordStore::RefusalMessage(PasswordCodec::Status::NotGbk);
    const QString differ = QStringLiteral("两次输入的密码不一致，请重新输入。");
    const QString P = FirstPrompt;
    const QString A = AgainPrompt;
    QTest::newRow("typed twice alike") << Null << QStringList{"abc", "abc"} << false << QStringList{P, A}
                                       << QStringList{FirstUse} << "abc" << 0;
    QTest::newRow("cancel at the first prompt")
        << Null << QStringList{Cancel} << false << QStringList{P} << QStringList{FirstUse} << Null << 1;
    QTest::newRow("cancel at the second prompt") << Null << QStringList{"abc", Cancel} << false
                                                 << QStringList{P, A} << QStringList{FirstUse} << Null << 1;
    // A mismatch shows the differ message and starts over at the first prompt, not the
    // confirmation.
    QTest::newRow("mismatch asks again from the first prompt")
        << Null << QStringList{"abc", "ABC", "xyz", "xyz"} << false << QStringList{P, A, P, A}
        << QStringList{FirstUse, differ} << "xyz" << 0;
    QTest::newRow("mismatch by a trailing space, then cancel")
        << Null << QStringList{"abc", "abc ", Cancel} << false << QStringList{P, A, P}
        << QStringList{FirstUse, differ} << Null << 1;
    // An empty first answer is refused at once and the first prompt is asked again, with no
    // confirmation.
    QTest::newRow("empty asks again") << Null << QStringList{"", "abc", "abc"} << false
                                      << QStringList{P, P, A} << QStringList{FirstUse, empty} << "abc" << 0;
    QTest::newRow("empty then cancel") << Null << QStringList{"", Cancel} << false << QStringList{P, P}
                                       << QStringList{FirstUse, empty} << Null << 1;
    QTest::newRow("spaces kept as typed") << Null << QStringList{" a b ", " a b "} << false
                                          << QStringList{P, A} << QStringList{FirstUse} << " a b " << 0;
    QTest::newRow("stored empty text counts as none")
        << "" << QStringList{"abc", "abc"} << false << QStringList{P, A} << QStringList{FirstUse} << "abc"
        << 0;
    // Refused before the confirmation, so an unusable password is not typed twice.
    QTest::newRow("not GBK asks again")
        << Null << QStringList{"pw\U0001F600", "abc", "abc"} << false << QStringList{P, P, A}
        << QStringList{FirstUse, notGbk} << "abc" << 0;
    // The refuse trigger aborts the update, so a database error is shown and the program exits
    // with nothing stored.
    QTest::newRow("write fails") << Null << QStringList{"abc", "abc"} << true << QStringList{P, A}
                                 << QStringList{FirstUse, "<error>"} << Null << 1;
}

void tst_frmLogin::firstPassword() {
    QFETCH(QString, initial);
    QFETCH(QStringList, answers);
    QFETCH(bool, refuseWrites);
    QFETCH(QStringList, inputs);
    QFETCH(QStringList, messages);
    QFETCH(QString, stored);
    QFETCH(int, exits);
    Run run;
    QVERIFY(run.home.ok());
    run.setPassword(initial);
    // The refuse trigger aborts every update of the settings row.
    if (refuseWrites)
        QVERIFY(run.home.raw(
            "CREATE TRIGGER refuse BEFORE UPDATE ON [参数设置] BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    // Every update of the settings row leaves a mark, so a write on a path that retries shows.
    QVERIFY(run.home.raw("CREATE TABLE updates (n INTEGER)"));
    QVERIFY(run.home.raw(
        "CREATE TRIGGER counted AFTER UPDATE ON [参数设置] BEGIN INSERT INTO updates VALUES (1); END"));
    const QVariantList before = settingsRow();
    for (const QString& a : answers)
        run.prompt.input(a == Cancel ? std::nullopt : std::optional<QString>(a));

    frmLogin* login = run.show();

    QVERIFY(run.prompt.allUsed());
    QStringList asked;
    for (const auto& r : run.prompt.records)
        if (r.kind == FakePrompt::Record::Input) {
            asked << r.text;
            // Every input box must mask its text and carry the set-password caption.
            QVERIFY2(r.password, qPrintable(r.text + " is not masked"));
            QCOMPARE(r.caption, QStringLiteral("设置登陆密码"));
        }
    QCOMPARE(asked, inputs);
    QStringList seen = run.prompt.texts();
    // The database error text varies, so only "refused" is checked before the entry is replaced by
    // the data's placeholder.
    if (refuseWrites) {
        QCOMPARE(run.prompt.last()->caption, QStringLiteral("错误"));
        QVERIFY2(seen.last().contains("refused"), qPrintable(seen.last()));
        seen.last() = "<error>";
    }
    QCOMPARE(seen, messages);
    QCOMPARE(run.prompt.messages().first().caption, QStringLiteral("信息"));
    QCOMPARE(run.prompt.messages().first().icon, Prompt::Icon::Information);
    QCOMPARE(run.exits, exits);
    QCOMPARE(storedPassword(), stored == Null ? Null : encoded(stored));
    // Exactly one update when a password is stored, so asking again after a mismatch or an empty
    // answer writes nothing.
    QCOMPARE(updateCount(), stored == Null ? 0 : 1);
    QVERIFY(!Run::mainShown());
    if (exits) {
        QCOMPARE(settingsRow(), before);
        QVERIFY(!login);
        QVERIFY(Run::loginGone());
        QCOMPARE(AppSettings.Password, QString());
        return;
    }
    // The login waits for the password just set, and takes it.
    QVERIFY(login && login->isVisible());
    // AppSettings holds the encoded form, not the plaintext.
    QCOMPARE(AppSettings.Password, encoded(stored));
    run.attempt(stored);
    QVERIFY(Run::mainShown());
    QCOMPARE(run.trays, 1);
    QVERIFY(Run::loginGone());
}

// Only the fourth wrong attempt exits: it shows the wrong message, then TooMany; empty submissions
// show nothing and are not counted.
void tst_frmLogin::attempts_data() {
    QTest::addColumn<QStringList>("typed");
    QTest::addColumn<bool>("loggedIn");
    QTest::addColumn<int>("wrongMessages");
    QTest::addColumn<int>("exits");
    QTest::newRow("three wrong then exit on the fourth")
        << QStringList{"a", "b", "c", "d"} << false << 4 << 1;
    QTest::newRow("three wrong are forgiven") << QStringList{"a", "b", "c"} << false << 3 << 0;
    QTest::newRow("right after two wrong") << QStringList{"a", "b", "secret"} << true << 2 << 0;
    QTest::newRow("right after three wrong") << QStringList{"a", "b", "c", "secret"} << true << 3 << 0;
    QTest::newRow("trailing space is wrong") << QStringList{"secret "} << false << 1 << 0;
    QTest::newRow("case matters") << QStringList{"Secret"} << false << 1 << 0;
    QTest::newRow("empty field is not an attempt")
        << QStringList{"", "a", "", "b", "c", "", "secret"} << true << 3 << 0;
}

void tst_frmLogin::attempts() {
    QFETCH(QStringList, typed);
    QFETCH(bool, loggedIn);
    QFETCH(int, wrongMessages);
    QFETCH(int, exits);
    Run run;
    run.setPassword("secret");
    QVERIFY(run.show());
    QVERIFY(run.prompt.records.isEmpty()); // a password is set: no first-use prompt

    for (const QString& t : typed) {
        QVERIFY(!Run::loginGone());
        run.attempt(t);
        if (!loggedIn && !exits) {
            // After a wrong attempt the typed text stays and focus returns to the field.
            QCOMPARE(Run::field()->text(), t); // kept for correcting
            QCOMPARE(Run::login()->focusWidget(), Run::field());
        }
    }
    QStringList expected;
    for (int i = 0; i < wrongMessages; ++i)
        expected << WrongText;
    if (exits)
        expected << TooMany;
    QCOMPARE(run.prompt.texts(), expected);
    for (const auto& m : run.prompt.messages())
        QCOMPARE(m.icon, Prompt::Icon::Warning);
    if (exits)
        QCOMPARE(run.prompt.last()->caption, QStringLiteral("信息"));
    else if (wrongMessages)
        QCOMPARE(run.prompt.last()->caption, QStringLiteral("错误"));
    QCOMPARE(run.exits, exits);
    QCOMPARE(Run::mainShown(), loggedIn);
    QCOMPARE(run.trays, loggedIn ? 1 : 0);
    QCOMPARE(Run::loginGone(), loggedIn || exits);
    if (!loggedIn && !exits)
        QCOMPARE(Run::login()->WrongCount(), wrongMessages);
    QCOMPARE(storedPassword(), encoded("secret"));
}

void tst_frmLogin::leaving_data() {
    QTest::addColumn<bool>("closeBox");
    QTest::newRow("退出系统") << false;
    QTest::newRow("close box") << true;
}

// Both the exit button and the close box end the program with no prompt and no tray, even with the
// right password typed.
void tst_frmLogin::leaving() {
    QFETCH(bool, closeBox);
    Run run;
    run.setPassword("secret");
    QVERIFY(run.show());
    Run::field()->setText("secret"); // even with the right password typed
    if (closeBox)
        QVERIFY(Run::login()->close());
    else
        Run::click(1);
    QCOMPARE(run.exits, 1);
    QVERIFY(Run::loginGone());
    QVERIFY(!Run::mainShown());
    QCOMPARE(run.trays, 0);
    QVERIFY(run.prompt.records.isEmpty());
}

void tst_frmLogin::unreadableSettings_data() {
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("message");
    QTest::newRow("settings row missing") << "DELETE FROM [参数设置]" << PasswordStore::MissingRowMessage();
    QTest::newRow("settings table missing") << "DROP TABLE [参数设置]"
                                            << "查询错误";
}

// A missing row or table gives one warning, Show returns null and the program exits once, without
// a first-use prompt.
void tst_frmLogin::unreadableSettings() {
    QFETCH(QString, fixture);
    QFETCH(QString, message);
    Run run;
    QVERIFY(run.home.raw(fixture));
    QVERIFY(!run.show());
    QCOMPARE(run.prompt.records.size(), 1); // no first-use prompt over a missing row
    QCOMPARE(run.prompt.last()->caption, QStringLiteral("错误"));
    QCOMPARE(run.prompt.last()->icon, Prompt::Icon::Warning);
    QVERIFY2(run.prompt.last()->text.contains(message), qPrintable(run.prompt.last()->text));
    QCOMPARE(run.exits, 1);
    QVERIFY(Run::loginGone());
}

void tst_frmLogin::databaseFailureCountsAsWrong() {
    Run run;
    run.setPassword("secret");
    QVERIFY(run.show());
    // The row is deleted after the login opened, so the check fails with the missing-row message
    // and is counted as one wrong attempt, without exiting.
    QVERIFY(run.home.raw("DELETE FROM [参数设置]"));
    run.attempt("secret");
    QCOMPARE(run.prompt.texts(), (QStringList{PasswordStore::MissingRowMessage(), WrongText}));
    QCOMPARE(Run::login()->WrongCount(), 1);
    QVERIFY(!Run::mainShown());
    QCOMPARE(run.exits, 0);
}

void tst_frmLogin::startup_data() {
    QTest::addColumn<bool>("autoStart");
    QTest::addColumn<QString>("typed"); // "" = 退出系统
    QTest::newRow("login, right password") << false << "secret";
    QTest::newRow("login, exit") << false << "";
    QTest::newRow("auto start skips the login") << true << "";
}

void tst_frmLogin::startup() {
    QFETCH(bool, autoStart);
    QFETCH(QString, typed);
    Run run;
    run.setPassword("secret");
    if (autoStart)
        QVERIFY(run.home.raw("update [参数设置] set [自动运行]=1"));
    StartupHooks hooks = run.after();
    // Unload first, so the test sees Startup itself load frmJJM, kept hidden.
    AddSecurityHooks(hooks);
    frmJJM::Unload();

    QCOMPARE(Startup({"tobrin", "--home", run.home.path()}, "/x", hooks), StartupResult::Running);
    QVERIFY(frmJJM::Instance());
    QVERIFY(!frmJJM::Instance()->isVisible());
    QVERIFY(run.prompt.records.isEmpty());
    if (autoStart) {
        QVERIFY(!frmLogin::Instance());
        QVERIFY(Run::mainShown());
        QCOMPARE(run.trays, 1);
        return;
    }
    QVERIFY(frmLogin::Instance() && frmLogin::Instance()->isVisible());
    QCOMPARE(Run::login()->focusWidget(), Run::field());
    QCOMPARE(Run::field()->echoMode(), QLineEdit::Password);
    QVERIFY(!Run::mainShown());
    QCOMPARE(run.trays, 0);
    // While the login is up, a second lock on the home folder's lock file fails because the
    // running instance holds it.
    QLockFile other(run.home.file(".tobrin.lock"));
    QVERIFY(!other.tryLock(0));

    if (typed.isEmpty())
        Run::click(1);
    else
        run.attempt(typed);
    QVERIFY(Run::loginGone());
    QCOMPARE(Run::mainShown(), !typed.isEmpty());
    QCOMPARE(run.trays, typed.isEmpty() ? 0 : 1);
    QCOMPARE(run.exits, typed.isEmpty() ? 1 : 0);
    // Only the exit lets the next start take the lock.
    QCOMPARE(other.tryLock(0), typed.isEmpty());
}

// The tray is found as a top-level widget named frmSystray; it must appear only after a successful
// login, and it is deleted at the end so later tests start without one.
void tst_frmLogin::programHooksBringUpTheTray() {
    const auto tray = [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QStringLiteral("frmSystray"))
                return w;
        return static_cast<QWidget*>(nullptr);
    };
    if (!ProgramHooks().loadTray)
        QSKIP("built without the tray");
    QVERIFY(!tray());
    Run run;
    run.setPassword("secret");
    QCOMPARE(Startup({"tobrin", "--home", run.home.path()}, "/x", ProgramHooks()), StartupResult::Running);
    QVERIFY(frmLogin::Instance());
    QVERIFY(!tray());
    run.attempt("secret");
    QVERIFY(Run::mainShown());
    QVERIFY(tray());
    delete tray();
}

// Cancelling the first-use input makes the real exit run before the event loop starts; exec must
// still return 0 at once rather than wait for the 5-second guard, which returns 1.
void tst_frmLogin::exitBeforeMainLoopStillEnds() {
    Run run;
    run.setPassword(Null);
    run.prompt.input(std::nullopt);
    SetExitSystem({}); // the program's own exit
    QVERIFY(!run.show());
    bool timedOut = false;
    QTimer::singleShot(5000, [&] {
        timedOut = true;
        QCoreApplication::exit(1);
    });
    QCOMPARE(QCoreApplication::exec(), 0);
    QVERIFY(!timedOut);
    // After that exit, every top-level window must be hidden.
    for (QWidget* w : QApplication::topLevelWidgets())
        QVERIFY2(!w->isVisible(), qPrintable(w->objectName()));
}

// QTEST_MAIN creates the application and runs the slots in declaration order; the moc include is
// needed for the Q_OBJECT class defined here.
QTEST_MAIN(tst_frmLogin)
#include "tst_frmLogin.moc"
