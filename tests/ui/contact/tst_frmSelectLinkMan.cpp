/*
 * Checks the contact picker frmSelectLinkMan against a temporary database seeded with five
 * contacts. Each test builds an Opener that holds the three named line edits the picker writes
 * into. A FakePrompt onDialog callback drives the modal picker by choosing a grid row and clicking
 * a button while it is open, and the test then reads the boxes once pick returns. The mode string
 * picks the target box. AddVisita appends to txtVisitor with a slash, while AddVisitb and
 * AddVisitc replace txtLinkMan_0 and txtLinkMan_1, with the mode matched in any letter case.
 */
#include "core/AppSettings.h"
#include "core/ui/Grid.h"
#include "tests/support/DbRows.h"
#include "tests/support/TempHome.h"
#include "tests/support/gui/FakePrompt.h"
#include "tests/support/gui/Gui.h"
#include "tests/ui/contact/ContactRows.h"
#include "ui/contact/frmSelectLinkMan.h"

#include <QDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace {
// Insertion order 甲, 乙, 丙, 丁, 戊 is the listed order. Three contacts share company 12, one is in 7
// and one has none, so each company filter yields a known subset.
const char* kContacts = "INSERT INTO \"联系人\"(\"姓名\",\"生日提醒\",\"企业编号\") VALUES"
                        "('甲','不提醒',12),('乙','不提醒',12),('丙','不提醒',12),('丁','不提醒',7),"
                        "('戊','不提醒',NULL);";

// Stands in for a visit form: the three person boxes the picker writes into.
class Opener : public QDialog {
public:
    // The object names are all the picker has to find these boxes. The boxes are children of the
    // dialog, which therefore owns and deletes them.
    Opener() {
        for (const char* name : {"txtVisitor", "txtLinkMan_0", "txtLinkMan_1"}) {
            auto* box = new QLineEdit(this);
            box->setObjectName(QString::fromLatin1(name));
        }
    }
    // findChild is not checked for null, so callers must use one of the three names created in the
    // constructor.
    QString text(const char* name) const { return findChild<QLineEdit*>(QString::fromLatin1(name))->text(); }
    void setText(const char* name, const QString& t) {
        findChild<QLineEdit*>(QString::fromLatin1(name))->setText(t);
    }
};

// Looks up the picker's grid by object name through gui::need, which every test uses to reach the
// picker's widgets.
Grid* grid(QDialog& d) {
    return gui::need<Grid>(d, QStringLiteral("grdLinkMan"));
}
QPushButton* button(QDialog& d, const char* name) {
    return gui::need<QPushButton>(d, name);
}

// Opens the picker and chooses `name` with "选择添加"; false when the picker stayed open.
bool choose(FakePrompt& prompt, Opener& opener, long company, const QString& mode, const QString& name) {
    // Starts false, so if the callback never runs the helper reports that the picker stayed open.
    bool closed = false;
    prompt.onDialog([&](QDialog& d) {
        // Row 0 of the grid is the header, so a found contact has a row above 0. QVERIFY2 fails
        // the test and returns from the lambda only.
        const int row = gui::rowOf(*grid(d), 1, name);
        QVERIFY2(row > 0, qPrintable(name));
        grid(d)->SetRow(row);
        button(d, "cmdSel")->click();
        // Read right after the click while the dialog still exists. A hidden dialog means the
        // choice was taken and the picker closed.
        closed = !d.isVisible();
    });
    // pick shows the picker modally, and the callback registered above acts on it before pick
    // returns.
    frmSelectLinkMan::pick(&opener, company, mode);
    return closed;
}
} // namespace

class tst_frmSelectLinkMan : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Set once, before every case in this class.
    void initTestCase() { GridFillEnabled = true; }
    void listsByCompany_data();
    void listsByCompany();
    void implementersJoined();
    void modes_data();
    void modes();
    void noChoiceWritesNothing();
    void headerSortChoosesShownRow();
};

// Company 0 and negative companies both mean no filter. Company 99 matches nobody, which brings up
// the no-data prompt.
void tst_frmSelectLinkMan::listsByCompany_data() {
    QTest::addColumn<int>("company");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("0 lists everybody") << 0 << QStringList{"甲", "乙", "丙", "丁", "戊"};
    QTest::newRow("below 0 too") << -1 << QStringList{"甲", "乙", "丙", "丁", "戊"};
    QTest::newRow("the company's staff") << 12 << QStringList{"甲", "乙", "丙"};
    QTest::newRow("company without staff") << 99 << QStringList{};
}

void tst_frmSelectLinkMan::listsByCompany() {
    QFETCH(int, company);
    QFETCH(QStringList, names);
    TempHome home;
    FakePrompt prompt;
    QVERIFY(home.raw(QString::fromUtf8(kContacts)));
    Opener opener;
    // Built directly rather than through pick, so its title, grid and prompts can be checked
    // without any interaction.
    frmSelectLinkMan picker(&opener, company, QStringLiteral("AddVisita"));
    QCOMPARE(picker.windowTitle(), QStringLiteral("联系人选择"));
    QCOMPARE(gui::column(*grid(picker), 1), names);
    // The column count stays 25 even when no row is found.
    QCOMPARE(grid(picker)->Cols(), 25);
    // Only an empty result raises the "没有找到任何数据！" prompt, and any other result raises no prompt at
    // all.
    QCOMPARE(prompt.texts(), names.isEmpty() ? QStringList{"没有找到任何数据！"} : QStringList());
}

void tst_frmSelectLinkMan::implementersJoined() {
    TempHome home;
    FakePrompt prompt;
    QVERIFY(home.raw(QString::fromUtf8(kContacts)));
    Opener opener;
    // Each pick appends one name, so three picks give "甲/乙/丙".
    for (const char* name : {"甲", "乙", "丙"})
        QVERIFY(choose(prompt, opener, 12, QStringLiteral("AddVisita"), QString::fromUtf8(name)));
    QCOMPARE(opener.text("txtVisitor"), QStringLiteral("甲/乙/丙"));
    // No duplicate check.
    QVERIFY(choose(prompt, opener, 0, QStringLiteral("AddVisita"), QStringLiteral("甲")));
    QCOMPARE(opener.text("txtVisitor"), QStringLiteral("甲/乙/丙/甲"));
    // AddVisita writes to txtVisitor only and leaves the other two boxes untouched.
    QVERIFY(opener.text("txtLinkMan_0").isEmpty());
    QVERIFY(opener.text("txtLinkMan_1").isEmpty());
}

void tst_frmSelectLinkMan::modes_data() {
    QTest::addColumn<QString>("mode");
    // Every variant of b or c, in any case, replaces one box. An unknown letter or another tag
    // writes nothing and keeps the picker open, so choose returns false.
    QTest::addColumn<QString>("target"); // empty: nothing is written, the picker stays open
    QTest::newRow("visited person") << "AddVisitb"
                                    << "txtLinkMan_0";
    QTest::newRow("visited person, lower case") << "addvisitb"
                                                << "txtLinkMan_0";
    QTest::newRow("visited person, upper case") << "ADDVISITB"
                                                << "txtLinkMan_0";
    QTest::newRow("responsible person") << "AddVisitc"
                                        << "txtLinkMan_1";
    QTest::newRow("responsible person, mixed case") << "aDDvISITc"
                                                    << "txtLinkMan_1";
    QTest::newRow("unknown mode") << "AddVisitd"
                                  << "";
    QTest::newRow("company tag") << "AddLinkMan"
                                 << "";
}

void tst_frmSelectLinkMan::modes() {
    QFETCH(QString, mode);
    QFETCH(QString, target);
    TempHome home;
    FakePrompt prompt;
    QVERIFY(home.raw(QString::fromUtf8(kContacts)));
    Opener opener;
    // Pre-filled boxes show which one gets replaced and which ones are left as they were.
    opener.setText("txtVisitor", QStringLiteral("旧甲"));
    opener.setText("txtLinkMan_0", QStringLiteral("旧乙"));
    opener.setText("txtLinkMan_1", QStringLiteral("旧丙"));
    // 丁 is listed because company 0 lists everybody.
    const bool closed = choose(prompt, opener, 0, mode, QStringLiteral("丁"));
    QCOMPARE(closed, !target.isEmpty());
    // txtVisitor is never touched by the b or c modes.
    QCOMPARE(opener.text("txtVisitor"), QStringLiteral("旧甲"));
    QCOMPARE(opener.text("txtLinkMan_0"),
             target == QLatin1String("txtLinkMan_0") ? QStringLiteral("丁") : QStringLiteral("旧乙"));
    QCOMPARE(opener.text("txtLinkMan_1"),
             target == QLatin1String("txtLinkMan_1") ? QStringLiteral("丁") : QStringLiteral("旧丙"));
}

void tst_frmSelectLinkMan::noChoiceWritesNothing() {
    TempHome home;
    FakePrompt prompt;
    QVERIFY(home.raw(QString::fromUtf8(kContacts)));
    Opener opener;
    // openAfterCancel starts true so the last check fails if the callback never runs.
    bool openAfterHeader = false, openAfterNoRow = false, openAfterCancel = true;
    prompt.onDialog([&](QDialog& d) {
        QHeaderView* header = grid(d)->horizontalHeader();
        // Double-clicks 5 px inside the header section of column 1. This must not choose anything
        // or close the picker.
        gui::doubleClick(header->viewport(), QPoint(header->sectionPosition(1) + 5, 5));
        openAfterHeader = d.isVisible();
        // Row 0 is the header, so choosing with it keeps the picker open.
        grid(d)->SetRow(0);
        button(d, "cmdSel")->click();
        openAfterNoRow = d.isVisible();
        // A real row is selected before Cancel to show that Cancel ignores the current selection.
        grid(d)->SetRow(1);
        button(d, "cmdCancel")->click();
        openAfterCancel = d.isVisible();
    });
    frmSelectLinkMan::pick(&opener, 0, QStringLiteral("AddVisitb"));
    QVERIFY(openAfterHeader);
    QVERIFY(openAfterNoRow);
    QVERIFY(!openAfterCancel);
    QVERIFY(opener.text("txtLinkMan_0").isEmpty());

    // A double-click on a contact row chooses it.
    prompt.onDialog([&](QDialog& d) {
        Grid* g = grid(d);
        // The window must be exposed so visualRect gives on-screen geometry for the click.
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        // Model row 1 is the second contact in stored order, 乙, which is expected in txtLinkMan_0.
        gui::doubleClick(g->viewport(), g->visualRect(g->model()->index(1, 1)).center());
    });
    frmSelectLinkMan::pick(&opener, 0, QStringLiteral("AddVisitb"));
    QCOMPARE(opener.text("txtLinkMan_0"), QStringLiteral("乙"));
}

void tst_frmSelectLinkMan::headerSortChoosesShownRow() {
    TempHome home;
    FakePrompt prompt;
    QVERIFY(home.raw(QString::fromUtf8(kContacts)));
    Opener opener;
    QStringList shown;
    prompt.onDialog([&](QDialog& d) {
        // The dialog is sized and shown so header sections and cells have geometry for real mouse
        // clicks.
        d.resize(700, 400);
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        // One header click sorts column 1 ascending by pinyin: bing, ding, jia, wu, yi.
        gui::clickHeader(grid(d), 1);
        shown = gui::column(*grid(d), 1);
        // Clicking the first shown row must choose 丙 and not 甲, which is stored first.
        gui::clickRow(grid(d), 1);
        button(d, "cmdSel")->click();
    });
    // "AddVisitB" with an upper-case B still targets txtLinkMan_0.
    frmSelectLinkMan::pick(&opener, 0, QStringLiteral("AddVisitB"));
    // bing, ding, jia, wu, yi
    QCOMPARE(shown, (QStringList{"丙", "丁", "甲", "戊", "乙"}));
    QCOMPARE(opener.text("txtLinkMan_0"), QStringLiteral("丙"));
}

QTEST_MAIN(tst_frmSelectLinkMan)
#include "tst_frmSelectLinkMan.moc"
