// 同步设置 against a real Radicale: 查找 lists the server's collections without blocking the
// window, 保存 writes the settings row and puts the password only into the secret store, a wrong
// password and a plain-http address are told plainly, 立即同步 runs and shows how it ended.
#include "sync/SyncRunner.h"
#include "sync/SyncSettings.h"
#include "sync/ui/SyncMenu.h"
#include "sync/ui/frmSync.h"
#include "tests/support/DbRows.h"
#include "tests/support/Radicale.h"
#include "tests/support/TempHome.h"
#include "tests/support/gui/FakePrompt.h"
#include "tests/support/gui/Gui.h"
#include "ui/main/mdiTobrin.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTcpServer>
#include <QtTest>

using gui::need;

namespace {

// Never fails and ignores the error pointer, so the window tests only see what the window itself
// reports.
class MemorySecrets : public Sync::Secrets {
public:
    QMap<QString, QString> kept;
    bool write(const QString& key, const QString& secret, QString*) override {
        kept[key] = secret;
        return true;
    }
    bool read(const QString& key, QString* secret, bool* found, QString*) override {
        *found = kept.contains(key);
        *secret = kept.value(key);
        return true;
    }
    bool remove(const QString& key, QString*) override {
        kept.remove(key);
        return true;
    }
};

// Returns the combo's texts in order, including the first entry, （不同步）.
QStringList items(QComboBox* c) {
    QStringList out;
    for (int i = 0; i < c->count(); ++i)
        out << c->itemText(i);
    return out;
}

// Every text stored in any table of the data file.
QStringList everyStoredText() {
    // Flattens every column of every row of every table into one list, so a test can look for a
    // value anywhere in the data file.
    QStringList out;
    for (const QStringList& t : db::rows(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table'")))
        for (const QStringList& row : db::rows(QStringLiteral("SELECT * FROM [%1]").arg(t.first())))
            out << row;
    return out;
}

} // namespace

class tst_frmSync : public QObject {
    Q_OBJECT
    std::unique_ptr<TempHome> home;
    MemorySecrets secrets;
    // Created at most once per test object and then kept across test functions, so Radicale starts
    // once and its two collections are made once.
    std::unique_ptr<Radicale> server;
    QString book, calendar;

    // If Radicale has a skip reason or fails to start, book and calendar stay empty and this
    // returns false. Later calls do not try again, because server already exists.
    bool serverReady() {
        if (!server) {
            server = std::make_unique<Radicale>();
            if (server->skipReason().isEmpty() && server->start()) {
                book = server->makeAddressBook(QStringLiteral("contacts"), QStringLiteral("客户通讯录"));
                calendar = server->makeCalendar(QStringLiteral("visits"), QStringLiteral("拜访日历"));
            }
        }
        return server->running() && !book.isEmpty() && !calendar.isEmpty();
    }

// Skips when Radicale cannot run here and fails with its error when it should have started. The
// do-while(false) lets the macro stand as a single statement.
#define NEED_SERVER()                                                                                        \
    do {                                                                                                     \
        if (!serverReady()) {                                                                                \
            if (!server->skipReason().isEmpty())                                                             \
                QSKIP(qPrintable(server->skipReason()));                                                     \
            QFAIL(qPrintable(server->error()));                                                              \
        }                                                                                                    \
    } while (false)

    void fill(frmSync& w, const QString& password) {
        gui::type(w, QStringLiteral("txtServer"), server->url().toString());
        gui::type(w, QStringLiteral("txtUser"), server->user());
        gui::type(w, QStringLiteral("txtPassword"), password);
    }

    // finding() is checked right after the click: the search must not finish inside the click, and
    // the button must offer to stop it. The wait then allows up to 30 s for the answer.
    void find(frmSync& w) {
        gui::click(w, QStringLiteral("cmdFind"));
        QVERIFY(w.finding());
        QCOMPARE(need<QPushButton>(w, QStringLiteral("cmdFind"))->text(), QStringLiteral("停止查找"));
        QTRY_VERIFY_WITH_TIMEOUT(!w.finding(), 30000);
    }

private slots:
    // The demo home holds demo rows, which syncNow expects to upload. Clearing kept rather than
    // replacing secrets keeps the registered pointer valid.
    void init() {
        home = std::make_unique<TempHome>(TempHome::Demo);
        QVERIFY(home->ok());
        secrets.kept.clear();
        Sync::setSecrets(&secrets);
    }
    void cleanup() {
        Sync::setSecrets(nullptr);
        home.reset();
    }

    // FakePrompt calls the onDialog callback while the modal dialog is open, so the focus, size
    // and check state are captured before it closes.
    void menuOpensSettings() {
        FakePrompt prompt;
        mdiTobrin* main = mdiTobrin::instance();
        QAction* item = main->action(QStringLiteral("mnuSync"));
        QVERIFY(item);
        QCOMPARE(item->text(), QStringLiteral("同步设置"));
        QCOMPARE(item->parent()->objectName(), QStringLiteral("mnuSystem"));
        // The menu item only counts as working after WireSyncMenu: it must then be enabled, and
        // the runner that SyncRunner() returns must exist.
        WireSyncMenu(*main);
        QVERIFY(item->isEnabled());
        QVERIFY(SyncRunner());
        QString focus;
        QSize size;
        bool autoOn = true, minutesOn = true;
        prompt.onDialog([&](QDialog& d) {
            QVERIFY(QTest::qWaitForWindowExposed(&d));
            focus = QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
            size = d.frameGeometry().size();
            autoOn = need<QCheckBox>(d, QStringLiteral("chkAuto"))->isChecked();
            minutesOn = need<QSpinBox>(d, QStringLiteral("spnMinutes"))->isEnabled();
        });
        item->trigger();
        QCOMPARE(prompt.last()->dialogName, QStringLiteral("frmSync"));
        QCOMPARE(focus, QStringLiteral("txtServer"));
        // The whole frame, title bar included, must fit a 1280×720 screen.
        QVERIFY(size.width() <= 1280 && size.height() <= 720);
        QVERIFY(!autoOn); // off by default
        QVERIFY(!minutesOn);
        // The main window was made here through instance(), so the test deletes it itself.
        delete main;
    }

    void findThenSave() {
        NEED_SERVER();
        FakePrompt prompt;
        frmSync w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const QString password = server->password();
        fill(w, password);
        find(w);
        // A successful search must not pop up any message.
        QVERIFY(prompt.records.isEmpty());
        auto* books = need<QComboBox>(w, QStringLiteral("cboAddressBook"));
        auto* calendars = need<QComboBox>(w, QStringLiteral("cboCalendar"));
        QCOMPARE(items(books), QStringList({QStringLiteral("（不同步）"),
                                            QStringLiteral("客户通讯录（/alice/contacts/）")}));
        QCOMPARE(items(calendars),
                 QStringList({QStringLiteral("（不同步）"), QStringLiteral("拜访日历（/alice/visits/）")}));
        // Each item's data holds the collection path, while its text shows the display name
        // followed by the path.
        QCOMPARE(books->currentData().toString(), book); // the one found is chosen
        QCOMPARE(gui::text(w, QStringLiteral("lblFound")), QStringLiteral("找到 1 个通讯录、1 个日历。"));
        QCOMPARE(QApplication::focusWidget(), books);
        // Index 0 is （不同步）, so the calendar is saved as an empty string.
        calendars->setCurrentIndex(0); // visits stay here

        QTest::mouseClick(need<QCheckBox>(w, QStringLiteral("chkAuto")), Qt::LeftButton);
        auto* minutes = need<QSpinBox>(w, QStringLiteral("spnMinutes"));
        QVERIFY(minutes->isEnabled());
        minutes->setValue(15);
        gui::click(w, QStringLiteral("cmdOK"));
        QCOMPARE(w.result(), int(QDialog::Accepted));

        Sync::Settings s;
        QString error;
        QVERIFY2(Sync::readSettings(&s, &error), qPrintable(error));
        QCOMPARE(s.server, server->url().toString());
        QCOMPARE(s.user, server->user());
        QCOMPARE(s.addressBook, book);
        QCOMPARE(s.calendar, QString());
        QCOMPARE(s.autoMinutes, 15);
        for (const QString& v : everyStoredText())
            QVERIFY2(!v.contains(password), qPrintable(v));
        QCOMPARE(secrets.kept.value(Sync::passwordKey(s.server, s.user)), password);

        // Opened again: the saved choices and the kept password are there.
        frmSync again;
        QCOMPARE(gui::text(again, QStringLiteral("txtPassword")), password);
        QCOMPARE(need<QComboBox>(again, QStringLiteral("cboAddressBook"))->currentData().toString(), book);
        QVERIFY(need<QCheckBox>(again, QStringLiteral("chkAuto"))->isChecked());
        QCOMPARE(need<QSpinBox>(again, QStringLiteral("spnMinutes"))->value(), 15);
        QCOMPARE(gui::text(again, QStringLiteral("lblStatus")), QStringLiteral("尚未成功同步过"));
    }

    // A rejected login is reported twice, in a prompt and in lblFound, and focus goes to the
    // password field. The address-book combo keeps only （不同步）.
    void wrongPassword() {
        NEED_SERVER();
        FakePrompt prompt;
        frmSync w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        fill(w, QStringLiteral("not-the-password"));
        find(w);
        QCOMPARE(prompt.texts(), QStringList{QStringLiteral("服务器拒绝了用户名或密码")});
        QCOMPARE(gui::text(w, QStringLiteral("lblFound")), QStringLiteral("服务器拒绝了用户名或密码"));
        QCOMPARE(QApplication::focusWidget(), need<QLineEdit>(w, QStringLiteral("txtPassword")));
        QCOMPARE(need<QComboBox>(w, QStringLiteral("cboAddressBook"))->count(), 1); // nothing listed
    }

    // A server that takes the connection and never answers: the window stays usable and 停止查找
    // ends the search.
    void stopFinding() {
        FakePrompt prompt;
        QTcpServer silent;
        // Port 0 lets the system pick a free port. The server never accepts or answers, so the
        // search hangs until it is stopped.
        QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
        frmSync w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        gui::type(w, QStringLiteral("txtServer"),
                  QStringLiteral("http://127.0.0.1:%1/").arg(silent.serverPort()));
        gui::type(w, QStringLiteral("txtUser"), QStringLiteral("alice"));
        gui::click(w, QStringLiteral("cmdFind"));
        // A pending connection proves the request reached the socket before the test tries to stop
        // it.
        QTRY_VERIFY_WITH_TIMEOUT(silent.hasPendingConnections(), 10000);
        QVERIFY(w.finding());
        // Typing while the search runs shows that the window still handles input.
        gui::type(w, QStringLiteral("txtUser"), QStringLiteral("2")); // still typing meanwhile
        QCOMPARE(gui::text(w, QStringLiteral("txtUser")), QStringLiteral("alice2"));
        // The same button, now labelled 停止查找, ends the search.
        gui::click(w, QStringLiteral("cmdFind"));
        QTRY_VERIFY_WITH_TIMEOUT(!w.finding(), 10000);
        QCOMPARE(gui::text(w, QStringLiteral("lblFound")), QStringLiteral("已停止查找。"));
        QCOMPARE(need<QPushButton>(w, QStringLiteral("cmdFind"))->text(), QStringLiteral("查找"));
        QVERIFY(prompt.records.isEmpty());

        // Closed while searching: the search ends with the window.
        gui::click(w, QStringLiteral("cmdFind"));
        QVERIFY(w.finding());
        // finding() is checked right away with no wait: cancelling ends the search as the dialog
        // closes, and nothing is saved.
        gui::click(w, QStringLiteral("cmdCancel"));
        QVERIFY(!w.finding());
        QCOMPARE(db::count(QStringLiteral("SELECT 1 FROM [同步设置]")), 0);
    }

    void httpWarning_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("shown");
        QTest::newRow("plain http to a host") << "http://example.com" << true;
        QTest::newRow("https") << "https://example.com" << false;
        QTest::newRow("this machine") << "http://127.0.0.1:5232/" << false;
    }
    void httpWarning() {
        QFETCH(QString, url);
        QFETCH(bool, shown);
        frmSync w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        gui::type(w, QStringLiteral("txtServer"), url);
        auto* warning = need<QLabel>(w, QStringLiteral("lblWarning"));
        QCOMPARE(warning->isVisible(), shown);
        if (shown)
            QVERIFY(warning->text().contains(QStringLiteral("http://")));
    }

    void badServerNotSaved() {
        FakePrompt prompt;
        frmSync w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        gui::type(w, QStringLiteral("txtServer"), QStringLiteral("ftp://example.com/"));
        gui::type(w, QStringLiteral("txtUser"), QStringLiteral("alice"));
        gui::click(w, QStringLiteral("cmdOK"));
        QVERIFY(w.isVisible());
        QCOMPARE(prompt.records.size(), 1);
        QVERIFY(prompt.last()->text.contains(QStringLiteral("https://")));
        QCOMPARE(QApplication::focusWidget(), need<QLineEdit>(w, QStringLiteral("txtServer")));
        QCOMPARE(db::count(QStringLiteral("SELECT 1 FROM [同步设置]")), 0);
    }

    // 立即同步 saves what the window shows, runs the sync and shows how it ended.
    void syncNow() {
        NEED_SERVER();
        FakePrompt prompt;
        Sync::Runner runner;
        // With the runner passed in, this window and the second one below both show that runner's
        // state.
        frmSync w(nullptr, &runner);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        fill(w, server->password());
        find(w);
        gui::click(w, QStringLiteral("cmdSyncNow"));
        // The sync must still be running right after the click, so the window can offer 停止同步.
        QVERIFY(runner.running());
        QCOMPARE(need<QPushButton>(w, QStringLiteral("cmdSyncNow"))->text(), QStringLiteral("停止同步"));
        {
            // Opened while a sync runs: it says so and offers to stop it.
            frmSync second(nullptr, &runner);
            QCOMPARE(need<QPushButton>(second, QStringLiteral("cmdSyncNow"))->text(),
                     QStringLiteral("停止同步"));
            QCOMPARE(gui::text(second, QStringLiteral("lblStatus")), QStringLiteral("正在同步……"));
        }
        // The sync gets up to a minute against the real server.
        QTRY_VERIFY_WITH_TIMEOUT(!runner.running(), 60000);
        QVERIFY2(runner.lastReport().ok, qPrintable(runner.lastReport().summary()));
        QVERIFY(runner.lastReport().uploaded > 0);
        QVERIFY2(gui::text(w, QStringLiteral("lblStatus")).contains(runner.lastReport().summary()),
                 qPrintable(gui::text(w, QStringLiteral("lblStatus"))));
        QCOMPARE(need<QPushButton>(w, QStringLiteral("cmdSyncNow"))->text(), QStringLiteral("立即同步"));
        Sync::Settings s;
        QString error;
        QVERIFY2(Sync::readSettings(&s, &error), qPrintable(error));
        // The search picked both collections, and 立即同步 saved them before it ran.
        QCOMPARE(s.addressBook, book);
        QCOMPARE(s.calendar, calendar);
    }

    // 每 N 分钟自动同步: each turn asks for the target and skips it when there is none, starts a
    // sync by itself when there is one, and stops when set to 0.
    void autoSync() {
        // Every 20 ms tick calls source. While it returns nullopt, no sync starts, however many
        // turns pass.
        NEED_SERVER();
        FakePrompt prompt;
        Sync::Runner runner;
        QSignalSpy started(&runner, &Sync::Runner::started);
        int asked = 0;
        std::optional<Sync::Target> target;
        const auto source = [&] {
            ++asked;
            return target;
        };
        runner.setAutoSyncInterval(std::chrono::milliseconds(20), source);
        QTRY_VERIFY(asked >= 3);
        QCOMPARE(started.count(), 0);

        // An address book of its own: the others' hold the demo rows already.
        const QString own = server->makeAddressBook(QStringLiteral("auto"), QStringLiteral("自动同步"));
        QVERIFY2(!own.isEmpty(), qPrintable(server->error()));
        target = Sync::Target{server->url(), server->user(), server->password(), own, QString()};
        QTRY_VERIFY_WITH_TIMEOUT(started.count() > 0, 5000);
        // A 0 interval stops the turns. The sync already started runs on to its end, which the
        // next wait checks.
        runner.setAutoSync(0, source);
        QTRY_VERIFY_WITH_TIMEOUT(!runner.running(), 60000);
        QVERIFY2(runner.lastReport().ok, qPrintable(runner.lastReport().summary()));
        QVERIFY(runner.lastReport().uploaded > 0);
        // No turn may call source during the 100 ms after automatic sync is turned off.
        const int before = asked;
        QTest::qWait(100);
        QCOMPARE(asked, before);
        QVERIFY(!runner.running());
    }
};

QTEST_MAIN(tst_frmSync)
#include "tst_frmSync.moc"
