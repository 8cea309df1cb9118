/*
 * Tests the main window mdiTobrin: the menu bar's order, names and captions, which items start
 * enabled, hiding on the close box and restoring the saved state from the tray, single instances
 * of child windows, the help items that open the read-me file and links through a replaceable
 * opener, and the background's date line and colour gradient. Each test builds its own window
 * except exitCloses, which drives the shared instance. Tests that swap in a link opener or an exit
 * action put back an empty function once the actions have run, so later tests start from the
 * default.
 */
#include "tests/support/TempHome.h"
#include "tests/support/gui/FakePrompt.h"
#include "ui/main/Background.h"
#include "ui/main/Links.h"
#include "ui/main/frmAbout.h"
#include "ui/main/mdiTobrin.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QtTest>

namespace {
// A child window for the single-instance check.
class Child : public QWidget {
    Q_OBJECT
public:
    // The counter rises once per construction, so childWindowsExistOnce can tell a reused window
    // from a newly built one; the test resets it before use.
    explicit Child(QWidget* parent) : QWidget(parent) { ++made; }
    // Being an inline static member, it needs no definition outside the class.
    static inline int made = 0;
};
} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void menuTree();
    void closeBoxHidesAndTrayRestores();
    void childWindowsExistOnce();
    void helpMenu();
    void readmeMissing();
    void linkWithoutHandler_data();
    void linkWithoutHandler();
    void exitCloses();
    void backgroundDateLine();
};

// Top-level entries are gathered as "objectName=text" pairs, so one comparison checks their order,
// their object names and their captions together.
void TestMainWindow::menuTree() {
    mdiTobrin w;
    QCOMPARE(w.windowTitle(), QStringLiteral("Orvane商务名片管理系统"));
    QStringList tops;
    for (QAction* a : w.menuBar()->actions())
        tops << a->menu()->objectName() + "=" + a->text();
    QCOMPARE(tops,
             QStringList({"mnuSys=系统", "mnuCompany=商家管理", "mnuLinkman=联系人管理", "mnuVisit=拜访安排",
                          "mnuQuery=查询管理", "mnuTools=工具", "mnuSystem=系统管理", "mnuHelp=帮助"}));
    QCOMPARE(w.action("mnuDBtoExcel")->text(), QStringLiteral("倒出数据到Excel"));
    QVERIFY(w.action("mnuSp4")->isSeparator());
    // Items whose windows are not wired stay disabled; the help items and "倒班制日期" work.
    QVERIFY(!w.action("mnuCompanyList")->isEnabled());
    for (const char* name : {"mnuExit", "mnuWorkDay", "mnuAbout", "mnuReadMe", "mnuHomePage", "mnuEmail"})
        QVERIFY2(w.action(name)->isEnabled(), name);
    // Wiring a handler both enables the item and connects it, so triggering it must run the
    // lambda.
    bool ran = false;
    w.wire("mnuCompanyList", [&] { ran = true; });
    QVERIFY(w.action("mnuCompanyList")->isEnabled());
    w.action("mnuCompanyList")->trigger();
    QVERIFY(ran);
    FakePrompt prompt;
    // The shift-date item works without any wiring and must finish without a single prompt record.
    w.action("mnuWorkDay")->trigger();
    QVERIFY(prompt.records.isEmpty());
}

// Closing only hides the window and stores its state at that moment in Tag as an integer string;
// Qt::WindowMaximized is 2, so Tag must read "2". restoreFromTray must bring it back maximized and
// not minimized.
void TestMainWindow::closeBoxHidesAndTrayRestores() {
    mdiTobrin w;
    w.show();
    w.setWindowState(Qt::WindowMaximized);
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.close();
    QVERIFY(!w.isVisible());
    QCOMPARE(w.Tag, QString::number(int(Qt::WindowMaximized)));
    w.restoreFromTray();
    QVERIFY(w.isVisible());
    QVERIFY(w.windowState() & Qt::WindowMaximized);
    QVERIFY(!(w.windowState() & Qt::WindowMinimized));
}

// showChild hands back the open child instead of building another. Closing the sub-window that
// wraps it takes effect through the event loop, hence QTRY_VERIFY, after which showChild builds a
// second Child.
void TestMainWindow::childWindowsExistOnce() {
    mdiTobrin w;
    Child::made = 0;
    Child* a = w.showChild<Child>();
    Child* b = w.showChild<Child>();
    QCOMPARE(a, b);
    QCOMPARE(Child::made, 1);
    QCOMPARE(w.child<Child>(), a);
    a->parentWidget()->close(); // the sub-window
    QTRY_VERIFY(!w.child<Child>());
    w.showChild<Child>();
    QCOMPARE(Child::made, 2);
}

// The opener records every URL and reports success, so no error prompt appears; the about box is
// read through onDialog while it is shown. The three links are expected in trigger order: read-me
// file, home page, mail.
void TestMainWindow::helpMenu() {
    TempHome home;
    QFile readme(home.file("readme.txt"));
    QVERIFY(readme.open(QIODevice::WriteOnly));
    readme.close();
    QList<QUrl> opened;
    Links::setOpener([&](const QUrl& u) {
        opened << u;
        return true;
    });
    FakePrompt prompt;
    QString version;
    prompt.onDialog([&](QDialog& d) { version = d.findChild<QLabel*>("lblVersion")->text(); });
    mdiTobrin w;
    w.action("mnuAbout")->trigger();
    QCOMPARE(prompt.records.size(), 1);
    QCOMPARE(prompt.records[0].dialogName, QStringLiteral("frmAbout"));
    QCOMPARE(version, QStringLiteral("程序版本：1.0"));
    w.action("mnuReadMe")->trigger();
    w.action("mnuHomePage")->trigger();
    w.action("mnuEmail")->trigger();
    Links::setOpener({});
    QCOMPARE(opened.size(), 3);
    QCOMPARE(opened[0], QUrl::fromLocalFile(home.file("readme.txt")));
    QCOMPARE(opened[1], QUrl(Links::kHomePage));
    QCOMPARE(opened[2].scheme(), QStringLiteral("mailto"));
}

// With readme.txt deleted the opener must not be called at all; instead one error prompt names the
// file.
void TestMainWindow::readmeMissing() {
    TempHome home;
    QVERIFY(QFile::remove(home.file("readme.txt")));
    bool opened = false;
    // The lambda returns the value of the assignment, true, so a call would look like a success.
    Links::setOpener([&](const QUrl&) { return opened = true; });
    FakePrompt prompt;
    mdiTobrin w;
    w.action("mnuReadMe")->trigger();
    Links::setOpener({});
    QVERIFY(!opened);
    QCOMPARE(prompt.messages().size(), 1);
    QCOMPARE(prompt.last()->caption, QStringLiteral("错误"));
    QVERIFY(prompt.last()->text.contains("readme.txt"));
}

// Each row gives the item and the leading words of its error text; the read-me row gives only the
// words, as the check is startsWith.
void TestMainWindow::linkWithoutHandler_data() {
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("message");
    QTest::newRow("home page") << "mnuHomePage" << QStringLiteral("无法打开作者主页：") + Links::kHomePage;
    QTest::newRow("mail") << "mnuEmail" << QStringLiteral("无法打开写给作者的新邮件：") + Links::kEmail;
    QTest::newRow("read me") << "mnuReadMe" << QStringLiteral("无法打开程序说明文件：");
}

// No browser or mail program: the user is told, once, what could not be opened.
void TestMainWindow::linkWithoutHandler() {
    QFETCH(QString, item);
    QFETCH(QString, message);
    TempHome home;
    QFile readme(home.file("readme.txt"));
    QVERIFY(readme.open(QIODevice::WriteOnly));
    readme.close();
    QList<QUrl> tried;
    // Returning false acts as if no program handles the URL; exactly one attempt and one error
    // prompt are expected.
    Links::setOpener([&](const QUrl& u) {
        tried << u;
        return false;
    });
    FakePrompt prompt;
    mdiTobrin w;
    w.action(item)->trigger();
    Links::setOpener({});
    QCOMPARE(tried.size(), 1);
    QCOMPARE(prompt.messages().size(), 1);
    QCOMPARE(prompt.last()->caption, QStringLiteral("错误"));
    QVERIFY2(prompt.last()->text.startsWith(message), qPrintable(prompt.last()->text));
}

// mnuExit calls the function set by SetExitSystem and leaves the window shown. Without
// setExiting(true) the close box only hides it; with it close() accepts and returns true.
void TestMainWindow::exitCloses() {
    auto* w = mdiTobrin::instance();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    bool ran = false;
    SetExitSystem([&] { ran = true; });
    w->action("mnuExit")->trigger();
    QVERIFY(ran);
    QVERIFY(w->isVisible());
    SetExitSystem({});
    w->close(); // close box: hidden only
    QVERIFY(!w->isVisible());
    w->setExiting(true);
    QVERIFY(w->close());
}

// 5 January 2008 was a Saturday. A tiny image keeps the size asked for. In the large image blue
// falls by one for every three rows: at row 599 it is 255 - 599 / 3 = 255 - 199 = 56 in integer
// division, while red and green stay at 100 and 200.
void TestMainWindow::backgroundDateLine() {
    QCOMPARE(Background::dateLine(QDate(2008, 1, 5)), QStringLiteral("今天是  2008年1月5日  星期六"));
    const QImage small = Background::paint(QSize(30, 20), QDate(2026, 12, 10));
    QCOMPARE(small.size(), QSize(30, 20));
    // Top band: red 100, green 200, blue 255.
    const QImage big = Background::paint(QSize(800, 600), QDate(2026, 12, 10));
    QCOMPARE(QColor(big.pixel(0, 0)), QColor(100, 200, 255));
    QCOMPARE(QColor(big.pixel(0, 599)), QColor(100, 200, 255 - 599 / 3));
}

QTEST_MAIN(TestMainWindow)
#include "tst_MainWindow.moc"
