/*
 * Drives the company list window through widgets found by object name. It checks grid contents,
 * prompts, played sounds and stored rows against a temporary home, which holds either the demo
 * data or rows seeded by a fixture. Every test builds the TempHome first, then a FakePrompt that
 * logs message boxes and scripts dialogs, and only then the window, so the window loads from that
 * data and its prompts land in the log. The chooseItem and search helpers act like a user who
 * picks a condition, types a keyword and presses the query button. Globals the window reads (the
 * click-edit setting, the grid-fill switch and the static hooks) are put back when a test ends, so
 * later tests start from defaults.
 */
#include "core/AppSettings.h"
#include "core/Prompt.h"
#include "core/Schema.h"
#include "core/Sound.h"
#include "core/modDBCommand.h"
#include "core/ui/Grid.h"
#include "records/ContactRecord.h"
#include "tests/support/DbRows.h"
#include "tests/support/SoundRecorder.h"
#include "tests/support/TempHome.h"
#include "tests/support/gui/FakePrompt.h"
#include "tests/support/gui/Gui.h"
#include "ui/company/frmCompanyForm.h"
#include "ui/company/mdiCompany.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace db;
using namespace gui;

namespace {
// Used both as a company name in the fixture and as a search keyword, so the whole 10
// 000-character value must survive storage and the query unchanged.
const QString kLong = QString(10000, QChar(0x957F)); // 长 × 10 000

// Eight companies whose names hold the hostile texts; ids 1..8.
void hostileFixture() {
    addCompany(QStringLiteral("甲'乙公司"), QStringLiteral("北京"));
    addCompany(QStringLiteral("100%纯"));
    addCompany(QStringLiteral("a_b"), QStringLiteral("上海"));
    addCompany(QStringLiteral("axb"));
    addCompany(QStringLiteral("[方括号]"));
    addCompany(QStringLiteral("表情😀公司"));
    addCompany(kLong);
    addCompany(QStringLiteral("普通公司"));
}

// findText gives -1 for text not in the list, and setting index -1 leaves the combo with no
// current item, so a misspelt item silently clears the condition.
void chooseItem(mdiCompany& w, const QString& item) {
    auto* cbo = need<QComboBox>(&w, "cboQueryItem");
    cbo->setCurrentIndex(cbo->findText(item));
}

// The click runs the query at once, so callers can read the grid right after this returns.
void search(mdiCompany& w, const QString& item, const QString& keyword) {
    chooseItem(w, item);
    auto* kw = need<QLineEdit>(&w, "txtKeyword");
    kw->setText(keyword);
    need<QPushButton>(&w, "cmdQuery")->click();
}

// Restores the three static hooks in its destructor, so they are cleared even when a failing
// QCOMPARE returns early from the test.
struct HookReset {
    ~HookReset() {
        mdiCompany::ShowStaff = nullptr;
        mdiCompany::ShowVisits = nullptr;
        mdiCompany::AddVisit = nullptr;
    }
};
} // namespace

class TestMdiCompany : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // QtTest calls this after every test function, so a test that turns click-edit on or grid fill
    // off cannot leak that state into the next one.
    void cleanup() {
        AppSettings.ClickEdit = false;
        GridFillEnabled = true;
    }
    void opensWithAllCompaniesAndFieldList();
    void conditionListRefusesTypingAndClears();
    void search_data();
    void search();
    void keywordLeftBecomesNumber_data();
    void keywordLeftBecomesNumber();
    void badNumberGivesMessageAndNoQuery_data();
    void badNumberGivesMessageAndNoQuery();
    void searchWithoutFieldListsAll();
    void initialsFindName_data();
    void initialsFindName();
    void headerSortsInPinyinOrder();
    void writesKeepSearchAndSelection();
    void addFromElsewhereRefreshes();
    void deleteAsksAndPlaysSound();
    void deleteFailures_data();
    void deleteFailures();
    void editFromGridRoundTrip();
    void doubleClickEditsOnlyWithClickEdit();
    void addKeepsSearchAndSelectsNewRow();
    void hooks();
    void loadCondition();
    void resizeLayout();
};

// The demo home holds 20 companies, so the grid has 21 rows: header row 0 plus one per company,
// with id 1 first.
void TestMdiCompany::opensWithAllCompaniesAndFieldList() {
    TempHome home(TempHome::Demo);
    FakePrompt prompt;
    mdiCompany w;
    QCOMPARE(w.windowTitle(), QStringLiteral("企业单位信息列表"));
    auto* grid = need<Grid>(&w, "grdCompanyList");
    QCOMPARE(grid->Rows(), 21);
    QCOMPARE(grid->TextMatrix(1, 0), QStringLiteral("1"));
    QCOMPARE(grid->TextMatrix(1, 1), QStringLiteral("北京华信科技有限公司"));
    auto* cbo = need<QComboBox>(&w, "cboQueryItem");
    QStringList items;
    for (int i = 0; i < cbo->count(); ++i)
        items << cbo->itemText(i);
    // The condition list is the company table's column names in schema order, followed by the
    // extra all-fields entry.
    QCOMPARE(items, Schema::columnNames(QStringLiteral("企业")) << QStringLiteral("全部字段"));
    QCOMPARE(cbo->currentText(), QStringLiteral("这里选择需要进行查询的条件"));
    // The hint fits its list, and the top row fits the window.
    QVERIFY(cbo->width() > cbo->fontMetrics().horizontalAdvance(cbo->currentText()) + 20);
    QCOMPARE(w.width(), w.minimumWidth());
    // 8430 is a width in twips; dividing by 15 gives pixels, the smallest width the window may
    // open at.
    QVERIFY(w.width() >= 8430 / 15);
    for (const char* name : {"cboQueryItem", "Label2", "txtKeyword", "cmdQuery", "ExBtn1", "cmdPersonList"})
        QVERIFY2(need(&w, name)->geometry().right() < w.width(), name);
    QVERIFY(need(&w, "Label2")->x() >= cbo->geometry().right());
    for (const char* name : {"Label1", "Label2", "cmdQuery", "cmdPersonList"})
        QVERIFY2(need(&w, name)->width() >= need(&w, name)->sizeHint().width(), name);
    QVERIFY(prompt.records.isEmpty());
}

void TestMdiCompany::conditionListRefusesTypingAndClears() {
    TempHome home(TempHome::Demo);
    FakePrompt prompt;
    mdiCompany w;
    w.show();
    auto* cbo = need<QComboBox>(&w, "cboQueryItem");
    chooseItem(w, QStringLiteral("企业名称"));
    cbo->setFocus();
    // The combo does not accept typed text, so the keystrokes leave the chosen item in place.
    type(cbo, QStringLiteral("xyz"));
    QCOMPARE(cbo->currentText(), QStringLiteral("企业名称"));
    auto* kw = need<QLineEdit>(&w, "txtKeyword");
    kw->setText(QStringLiteral("华信"));
    need<QPushButton>(&w, "cmdQuery")->click();
    auto* grid = need<Grid>(&w, "grdCompanyList");
    // Two rows means the header plus the single company whose name contains the keyword.
    QCOMPARE(grid->Rows(), 2);
    // ExBtn1 empties the condition and the keyword but does not requery, so the old result stays
    // until the next query.
    need<QPushButton>(&w, "ExBtn1")->click();
    QCOMPARE(cbo->currentText(), QString());
    QCOMPARE(kw->text(), QString());
    QCOMPARE(grid->Rows(), 2); // the grid keeps the search result
    // With the condition emptied, a query lists everything again.
    need<QPushButton>(&w, "cmdQuery")->click();
    QCOMPARE(grid->Rows(), 21);
}

// Each row gives a condition item, a keyword and the ids expected in column 0, in grid order. The
// name rows check that quote, percent, underscore and brackets are matched as literal text, not as
// SQL or pattern syntax.
void TestMdiCompany::search_data() {
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<QStringList>("ids");
    const QString name = QStringLiteral("企业名称");
    QTest::newRow("quote") << name << QStringLiteral("'") << QStringList{"1"};
    QTest::newRow("percent is literal") << name << QStringLiteral("%") << QStringList{"2"};
    QTest::newRow("underscore is literal") << name << QStringLiteral("_") << QStringList{"3"};
    QTest::newRow("open bracket") << name << QStringLiteral("[") << QStringList{"5"};
    QTest::newRow("close bracket") << name << QStringLiteral("方括号]") << QStringList{"5"};
    QTest::newRow("emoji") << name << QStringLiteral("😀") << QStringList{"6"};
    QTest::newRow("10000 characters") << name << kLong << QStringList{"7"};
    QTest::newRow("trimmed keyword") << name << QStringLiteral("  普通 ") << QStringList{"8"};
    QTest::newRow("substring, case-insensitive") << name << QStringLiteral("A_B") << QStringList{"3"};
    QTest::newRow("empty keyword: every non-Null field")
        << QStringLiteral("企业地址") << QString() << QStringList{"1", "3"};
    QTest::newRow("number 007") << QStringLiteral("企业编号") << QStringLiteral("007") << QStringList{"7"};
    // Number keywords are rounded half to even, so 2.5 finds id 2 and 3.5 finds id 4, while 5.51
    // is above the half and rounds up to 6.
    QTest::newRow("number 2.5 to even")
        << QStringLiteral("企业编号") << QStringLiteral("2.5") << QStringList{"2"};
    QTest::newRow("number 3.5 to even")
        << QStringLiteral("企业编号") << QStringLiteral("3.5") << QStringList{"4"};
    QTest::newRow("number 5.51 up") << QStringLiteral("企业编号") << QStringLiteral("5.51")
                                    << QStringList{"6"};
    QTest::newRow("number +3 with spaces")
        << QStringLiteral("企业编号") << QStringLiteral(" +3 ") << QStringList{"3"};
    QTest::newRow("no match") << name << QStringLiteral("不存在") << QStringList{};
    const QString all = QStringLiteral("全部字段");
    QTest::newRow("all fields: the address") << all << QStringLiteral("上海") << QStringList{"3"};
    QTest::newRow("all fields: name") << all << QStringLiteral("普通") << QStringList{"8"};
    QTest::newRow("all fields: percent is literal") << all << QStringLiteral("%") << QStringList{"2"};
    QTest::newRow("all fields: quote") << all << QStringLiteral("'") << QStringList{"1"};
    QTest::newRow("all fields: no match") << all << QStringLiteral("不存在") << QStringList{};
    // 12.5 rounds to 12, and the fixture only has ids 1 to 8, so the result is empty and the
    // no-data message appears.
    QTest::newRow("number 12.5 → 12, no match")
        << QStringLiteral("企业编号") << QStringLiteral("12.5") << QStringList{};
}

void TestMdiCompany::search() {
    QFETCH(QString, item);
    QFETCH(QString, keyword);
    QFETCH(QStringList, ids);
    TempHome home;
    hostileFixture();
    FakePrompt prompt;
    mdiCompany w;
    auto* grid = need<Grid>(&w, "grdCompanyList");
    // Nine rows are the header plus the eight fixture companies.
    QCOMPARE(grid->Rows(), 9);
    ::search(w, item, keyword);
    QCOMPARE(column(*grid, 0), ids);
    if (ids.isEmpty()) {
        QCOMPARE(prompt.texts(), QStringList{QStringLiteral("没有找到任何数据！")});
        // On no match the grid keeps only its header row.
        QCOMPARE(grid->Rows(), 1);
    } else {
        QVERIFY2(prompt.records.isEmpty(), qPrintable(prompt.texts().join('|')));
    }
}

// Each row gives the text typed into the keyword box and the text it holds once focus leaves it.
// Under the number item the typed text is trimmed and rounded, so -0.5 becomes 0 under
// half-to-even. A value too big to convert is left as typed, and other items only lose surrounding
// spaces.
void TestMdiCompany::keywordLeftBecomesNumber_data() {
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("left");
    QTest::newRow("007") << QStringLiteral("企业编号") << QStringLiteral("007") << QStringLiteral("7");
    QTest::newRow("12.5") << QStringLiteral("企业编号") << QStringLiteral("12.5") << QStringLiteral("12");
    QTest::newRow("-0.5") << QStringLiteral("企业编号") << QStringLiteral("-0.5") << QStringLiteral("0");
    QTest::newRow("too big stays") << QStringLiteral("企业编号") << QStringLiteral("99999999999")
                                   << QStringLiteral("99999999999");
    QTest::newRow("text only trimmed")
        << QStringLiteral("企业编号") << QStringLiteral(" abc ") << QStringLiteral("abc");
    QTest::newRow("other item keeps zeros")
        << QStringLiteral("企业电话") << QStringLiteral(" 007 ") << QStringLiteral("007");
}

void TestMdiCompany::keywordLeftBecomesNumber() {
    QFETCH(QString, item);
    QFETCH(QString, typed);
    QFETCH(QString, left);
    TempHome home(TempHome::Demo);
    FakePrompt prompt;
    mdiCompany w;
    w.show();
    // Focus changes only take effect in an exposed window, so the test waits for it before moving
    // focus.
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    chooseItem(w, item);
    auto* kw = need<QLineEdit>(&w, "txtKeyword");
    kw->setFocus();
    type(kw, typed);
    QCOMPARE(kw->text(), typed); // nothing changes while typing
    // Moving focus to the query button is what triggers the rewrite of the keyword.
    need<QPushButton>(&w, "cmdQuery")->setFocus();
    QCOMPARE(kw->text(), left);
}

void TestMdiCompany::badNumberGivesMessageAndNoQuery_data() {
    QTest::addColumn<QString>("keyword");
    // Every keyword here fails the number check: too big for a 32-bit int (2147483648 and
    // -2147483649 sit one past each limit), exponent or prefix forms, non-digits, empty, lone sign
    // or point, two points, and full-width digits.
    for (const char* k :
         {"99999999999", "1e12", "&H10", "2147483648", "-2147483649", "abc", "", "+", ".", "1.2.3", "１２"})
        QTest::newRow(k) << QString::fromUtf8(k);
}

void TestMdiCompany::badNumberGivesMessageAndNoQuery() {
    QFETCH(QString, keyword);
    TempHome home(TempHome::Demo);
    FakePrompt prompt;
    mdiCompany w;
    auto* grid = need<Grid>(&w, "grdCompanyList");
    // A marker value in the shared SQL text proves no statement was built, since any query would
    // overwrite it.
    SqlText = QStringLiteral("untouched");
    ::search(w, QStringLiteral("企业编号"), keyword);
    QCOMPARE(SqlText, QStringLiteral("untouched"));
    QCOMPARE(prompt.texts(), QStringList{QStringLiteral("只能输入数字！")});
    QCOMPARE(prompt.last()->caption, QStringLiteral("错误"));
    QCOMPARE(prompt.last()->icon, Prompt::Icon::Warning);
    // The grid still shows all 21 rows, because the refused search never replaced the list.
    QCOMPARE(grid->Rows(), 21);
}

// After a filtered search, the condition is cleared and the combo's hint text is typed in as if it
// were a condition. The query must then list every company with no prompt, instead of treating the
// hint as a column name.
void TestMdiCompany::searchWithoutFieldListsAll() {
    TempHome home(TempHome::Demo);
    FakePrompt prompt;
    mdiCompany w;
    auto* grid = need<Grid>(&w, "grdCompanyList");
    ::search(w, QStringLiteral("企业编号"), QStringLiteral("2"));
    QCOMPARE(grid->Rows(), 2);
    // The list shows its hint again: every company, no engine error.
    need<QPushButton>(&w, "ExBtn1")->click();
    auto* cbo = need<QComboBox>(&w, "cboQueryItem");
    cbo->setEditText(QStringLiteral("这里选择需要进行查询的条件"));
    need<QLineEdit>(&w, "txtKeyword")->setText(QStringLiteral("华信"));
    need<QPushButton>(&w, "cmdQuery")->click();
    QVERIFY2(prompt.records.isEmpty(), qPrintable(prompt.texts().join('|')));
    QCOMPARE(grid->Rows(), 21);
}

// Initials match only the company name, either with the name item or with all fields, and upper-
// or lower-case initials both work. A keyword that is part of the name still matches as plain
// text.
void TestMdiCompany::initialsFindName_data() {
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<QStringList>("names");
    const QStringList huaxin{QStringLiteral("北京华信科技有限公司")};
    QTest::newRow("name, lower-case initials")
        << QStringLiteral("企业名称") << QStringLiteral("hxkj") << huaxin;
    QTest::newRow("name, part of the name") << QStringLiteral("企业名称") << QStringLiteral("华信") << huaxin;
    QTest::newRow("all fields, initials") << QStringLiteral("全部字段") << QStringLiteral("BJHX") << huaxin;
    QTest::newRow("another field: no initials")
        << QStringLiteral("企业地址") << QStringLiteral("hxkj") << QStringList{};
}

void TestMdiCompany::initialsFindName() {
    QFETCH(QString, item);
    QFETCH(QString, keyword);
    QFETCH(QStringList, names);
    TempHome home(TempHome::Demo);
    FakePrompt prompt;
    mdiCompany w;
    ::search(w, item, keyword);
    QCOMPARE(column(*need<Grid>(&w, "grdCompanyList"), 1), names);
}

void TestMdiCompany::headerSortsInPinyinOrder() {
    TempHome home;
    // Names starting with a Chinese character sort by pinyin, while the Latin-initial name sorts
    // after all of them in ascending order.
    for (const char* name : {"周氏公司", "王记", "IBM中国", "阿里", "张家"})
        addCompany(QString::fromUtf8(name));
    FakePrompt prompt;
    mdiCompany w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    auto* grid = need<Grid>(&w, "grdCompanyList");
    // The first click on a header sorts ascending and the second sorts descending.
    clickHeader(grid, 1);
    const QStringList ascending{"阿里", "王记", "张家", "周氏公司", "IBM中国"};
    QCOMPARE(column(*grid, 1), ascending);
    clickHeader(grid, 1);
    QStringList descending = ascending;
    std::reverse(descending.begin(), descending.end());
    QCOMPARE(column(*grid, 1), descending);
    // Numbers as numbers: 10 after 9.
    for (int i = 0; i < 5; ++i)
        addCompany(QStringLiteral("后来%1").arg(i));
    // Querying again keeps the descending name sort. The five new names sort after 王 and before 阿,
    // so they fall between the first four old names and the last one.
    need<QPushButton>(&w, "cmdQuery")->click();
    const QStringList later{"后来4", "后来3", "后来2", "后来1", "后来0", "阿里"};
    QCOMPARE(column(*grid, 1), descending.mid(0, 4) + later);
    clickHeader(grid, 0);
    // Clicking the id header sorts the ten ids as numbers. Entries 9 and 10 of the column are "9"
    // then "10"; a text sort would put "10" before "2".
    QCOMPARE(column(*grid, 0).mid(8), (QStringList{"9", "10"}));
}

// Runs an edit, two deletes and a renaming edit on a sorted search result. It checks that each
// write reloads the same search, keeps the sort, and leaves the expected row current.
void TestMdiCompany::writesKeepSearchAndSelection() {
    TempHome home(TempHome::Demo);
    FakePrompt prompt;
    SoundRecorder sound;
    mdiCompany w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    auto* grid = need<Grid>(&w, "grdCompanyList");
    ::search(w, QStringLiteral("企业名称"), QStringLiteral("公司"));
    const QStringList found = column(*grid, 0);
    QVERIFY(found.size() > 4);
    // Sorting first proves each reload below keeps the sort column instead of returning to id
    // order.
    clickHeader(grid, 1); // sorted by name, kept through every reload below

    // Edit: the edited row stays current, the search stays.
    const int third = 3;
    const QString id = grid->TextMatrix(third, 0);
    clickRow(grid, third);
    prompt.onDialog([](QDialog& d) {
        need<QLineEdit>(&d, "txtAddress")->setText(QStringLiteral("新地址"));
        need<QPushButton>(&d, "cmdSave")->click();
    });
    need<QPushButton>(&w, "cmdEditCompany")->click();
    // Row count is unchanged after the edit: the header plus the companies found by the search.
    QCOMPARE(grid->Rows(), found.size() + 1);
    QCOMPARE(grid->TextMatrix(grid->Row(), 0), id);
    // Column 5 shows the address, so the value typed in the dialog is visible in the reloaded row.
    QCOMPARE(grid->TextMatrix(grid->Row(), 5), QStringLiteral("新地址"));
    QCOMPARE(grid->SortColumn(), 1);

    // Delete: the row below takes the selection.
    const QString below = grid->TextMatrix(third + 1, 0);
    need<QPushButton>(&w, "cmdDelCompany")->click();
    QCOMPARE(grid->Rows(), found.size());
    QCOMPARE(grid->Row(), third);
    QCOMPARE(grid->TextMatrix(grid->Row(), 0), below);
    // Deleting the last row selects the one above.
    grid->SetRow(grid->Rows() - 1);
    const QString above = grid->TextMatrix(grid->Rows() - 2, 0);
    need<QPushButton>(&w, "cmdDelCompany")->click();
    QCOMPARE(grid->TextMatrix(grid->Row(), 0), above);
    QCOMPARE(grid->Row(), grid->Rows() - 1);

    // An edit that takes the row out of the search keeps it listed and current until the next search.
    clickRow(grid, 1);
    const QString renamed = grid->TextMatrix(1, 0);
    prompt.onDialog([](QDialog& d) {
        need<QLineEdit>(&d, "txtName")->setText(QStringLiteral("改名集团"));
        need<QPushButton>(&d, "cmdSave")->click();
    });
    need<QPushButton>(&w, "cmdEditCompany")->click();
    QCOMPARE(grid->TextMatrix(grid->Row(), 0), renamed);
    QCOMPARE(grid->TextMatrix(grid->Row(), 1), QStringLiteral("改名集团"));
    need<QPushButton>(&w, "cmdQuery")->click();
    QVERIFY(!column(*grid, 0).contains(renamed));
    // The dialogs are scripted through onDialog and do not count as messages. Both deletes were
    // confirmed by the fake prompt's default answer.
    QCOMPARE(prompt.messages().size(), 2); // the two delete questions
}

void TestMdiCompany::addFromElsewhereRefreshes() {
    TempHome home(TempHome::Demo);
    FakePrompt prompt;
    mdiCompany w;
    auto* grid = need<Grid>(&w, "grdCompanyList");
    ::search(w, QStringLiteral("企业名称"), QStringLiteral("公司"));
    const int before = grid->Rows();
    grid->SetRow(2);
    const QString current = grid->TextMatrix(2, 0);
    // As from the menu: the add dialog on its own.
    frmAddCompany dialog;
    prompt.onDialog([](QDialog& d) {
        need<QLineEdit>(&d, "txtName")->setText(QStringLiteral("菜单新公司"));
        need<QLineEdit>(&d, "txtKind")->setText(QStringLiteral("国有企业"));
        need<QLineEdit>(&d, "txtIndustry")->setText(QStringLiteral("软件"));
        need<QPushButton>(&d, "cmdSave")->click();
    });
    Prompt::exec(dialog);
    // QTRY_COMPARE keeps polling while it runs the event loop, because the list refreshes after
    // the dialog returns rather than inside the save.
    QTRY_COMPARE(grid->Rows(), before + 1);
    // The refresh keeps the same company current, found by its id, not by its row number.
    QCOMPARE(grid->TextMatrix(grid->Row(), 0), current);
    QVERIFY(column(*grid, 1).contains(QStringLiteral("菜单新公司")));
    // A write to another table leaves the list alone.
    SqlText.clear();
    QVERIFY(Records::ContactStore().remove(1).status == Records::DeleteStatus::Deleted);
    QTest::qWait(20);
    QVERIFY(SqlText.isEmpty());
}

void TestMdiCompany::deleteAsksAndPlaysSound() {
    TempHome home(TempHome::Demo);
    FakePrompt prompt;
    SoundRecorder sound;
    QVERIFY(home.makeWaveFiles());
    mdiCompany w;
    auto* grid = need<Grid>(&w, "grdCompanyList");
    // The company's contacts and visits are counted before the delete, so the test can show
    // afterwards that they were not removed with it. Visits refer to a company by id and name
    // joined with a colon.
    const int staff = count(QStringLiteral("select * from [联系人] where [企业编号]=3"));
    const int visits =
        count(QStringLiteral("select * from [拜访] where [受访单位]='3:广州南粤物流有限公司'"));
    QVERIFY(staff > 0);
    QVERIFY(visits > 0);

    // Row 3 holds company id 3 in the demo list.
    grid->SetRow(3);
    prompt.answer(Prompt::Answer::Cancel);
    need<QPushButton>(&w, "cmdDelCompany")->click();
    QCOMPARE(prompt.last()->text, QStringLiteral("你确定要删除企业 广州南粤物流有限公司 的信息吗？"));
    QCOMPARE(prompt.last()->caption, QStringLiteral("提示"));
    QCOMPARE(prompt.last()->icon, Prompt::Icon::Information);
    QCOMPARE(prompt.last()->buttons, Prompt::Buttons::OkCancel);
    // Cancelling leaves all 20 companies stored and plays no sound.
    QCOMPARE(count(QStringLiteral("select * from [企业]")), 20);
    QVERIFY(sound.played.isEmpty());

    prompt.clear();
    grid->SetRow(3);
    need<QPushButton>(&w, "cmdDelCompany")->click(); // unscripted: OK
    QCOMPARE(prompt.messages().size(), 1);
    QCOMPARE(value(QStringLiteral("select [企业编号] from [企业] where [企业编号]=3")),
             QVariant(QStringLiteral("<none>")));
    QCOMPARE(count(QStringLiteral("select * from [企业]")), 19);
    // Only a confirmed delete plays the third wave file, the one ending in Del.wav.
    QCOMPARE(sound.played, QStringList{WaveFiles[2]});
    QVERIFY(WaveFiles[2].endsWith(QStringLiteral("Del.wav")));
    QCOMPARE(grid->Rows(), 20);
    QVERIFY(!column(*grid, 0).contains(QStringLiteral("3")));
    // Only the company row goes: its contacts and visits stay.
    QCOMPARE(count(QStringLiteral("select * from [联系人] where [企业编号]=3")), staff);
    QCOMPARE(count(QStringLiteral("select * from [拜访] where [受访单位]='3:广州南粤物流有限公司'")), visits);

    // Without a selected row nothing is asked.
    prompt.clear();
    // Row 0 is the header, so no company is selected and the delete does nothing, not even ask.
    grid->SetRow(0);
    need<QPushButton>(&w, "cmdDelCompany")->click();
    QVERIFY(prompt.records.isEmpty());
}

// Each fixture is run just before the delete is pressed. The trigger aborts every delete, so 20
// companies stay stored. Removing id 4 ahead of time means the delete finds no row, leaving 19
// stored.
void TestMdiCompany::deleteFailures_data() {
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<int>("left");
    QTest::newRow("refused by trigger")
        << QStringLiteral(
               "CREATE TRIGGER keep BEFORE DELETE ON [企业] BEGIN SELECT RAISE(ABORT, 'kept'); END")
        << 20;
    QTest::newRow("row already gone") << QStringLiteral("DELETE FROM [企业] WHERE [企业编号]=4") << 19;
}

void TestMdiCompany::deleteFailures() {
    QFETCH(QString, fixture);
    QFETCH(int, left);
    TempHome home(TempHome::Demo);
    FakePrompt prompt;
    SoundRecorder sound;
    QVERIFY(home.makeWaveFiles());
    mdiCompany w;
    auto* grid = need<Grid>(&w, "grdCompanyList");
    grid->SetRow(4);
    QString error;
    QVERIFY2(home.raw(fixture, &error), qPrintable(error));
    need<QPushButton>(&w, "cmdDelCompany")->click();
    // The confirmation is the first message and the query error is the second.
    QCOMPARE(prompt.messages().size(), 2);
    QCOMPARE(prompt.last()->caption, QStringLiteral("错误"));
    QVERIFY2(prompt.last()->text.startsWith(QStringLiteral("查询错误")), qPrintable(prompt.last()->text));
    QVERIFY(sound.played.isEmpty());
    QCOMPARE(count(QStringLiteral("select * from [企业]")), left);
    // The grid is reloaded after the failure: the header plus the stored companies. For the
    // missing row that is 20 rows, so the vanished company is no longer listed.
    QCOMPARE(grid->Rows(), left + 1);
}

void TestMdiCompany::editFromGridRoundTrip() {
    TempHome home(TempHome::Demo);
    FakePrompt prompt;
    mdiCompany w;
    auto* grid = need<Grid>(&w, "grdCompanyList");
    // The stored kind is no longer in the kind list: saving another field keeps it.
    QVERIFY(home.raw(QStringLiteral("DELETE FROM [企业性质] WHERE [性质名称]='民营企业'")));
    // Column 0 is the id, and indexes 1 to 10 line up with the ten dialog boxes read below, in the
    // same order; index 6 is the telephone and index 7 is the fax.
    const QStringList before = rows(QStringLiteral("select * from [企业] where [企业编号]=2")).value(0);
    QVERIFY(!before.value(7).isEmpty()); // has a fax
    // Filter first: the edit reloads the full list afterwards.
    ::search(w, QStringLiteral("企业编号"), QStringLiteral("2"));
    QCOMPARE(grid->Rows(), 2);
    QStringList shown;
    bool dirtyAtShow = true;
    prompt.onDialog([&](QDialog& d) {
        auto& form = dynamic_cast<frmEditCompany&>(d);
        // The form must not count as changed just because it was filled from the stored row.
        dirtyAtShow = form.IsDirty();
        for (const char* box : {"txtName", "txtNameABC", "txtKind", "txtIndustry", "txtAddress",
                                "txtTelephone", "txtFax", "txtHomePage", "txtCorporation", "txtArea"})
            shown << need<QLineEdit>(&d, box)->text();
        // The surrounding spaces are trimmed on save, while the inner space is kept.
        need<QLineEdit>(&d, "txtTelephone")->setText(QStringLiteral("  010-1234 5678  "));
        need<QLineEdit>(&d, "txtFax")->clear();
        need<QPushButton>(&d, "cmdSave")->click();
    });
    need<QPushButton>(&w, "cmdEditCompany")->click();
    // Opening the editor sets SelectedId to the current company's id.
    QCOMPARE(SelectedId, 2L);
    QCOMPARE(prompt.records.first().dialogName, QStringLiteral("frmEditCompany"));
    QCOMPARE(prompt.records.first().text, QStringLiteral("修改企业单位信息"));
    QCOMPARE(shown, before.mid(1));
    QVERIFY(!dirtyAtShow);
    QCOMPARE(prompt.messages().size(), 0);
    QStringList expected = before;
    expected[6] = QStringLiteral("010-1234 5678");
    expected[7] = QString();
    QCOMPARE(rows(QStringLiteral("select * from [企业] where [企业编号]=2")).value(0), expected);
    // An emptied fax is stored as NULL, not as an empty string, although the row helper shows both
    // as empty text.
    QVERIFY(value(QStringLiteral("select [企业传真] from [企业] where [企业编号]=2")).isNull());
    QCOMPARE(column(*grid, 0), QStringList{"2"}); // the search stays
    // After the reload the edited company is row 1, the only data row in the filtered list.
    QCOMPARE(grid->Row(), 1);
}

void TestMdiCompany::doubleClickEditsOnlyWithClickEdit() {
    TempHome home(TempHome::Demo);
    FakePrompt prompt;
    mdiCompany w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    auto* grid = need<Grid>(&w, "grdCompanyList");
    AppSettings.ClickEdit = false;
    // With click-edit off, a double click opens nothing and logs no record.
    doubleClickRow(grid, 2);
    QVERIFY(prompt.records.isEmpty());
    AppSettings.ClickEdit = true;
    QString name;
    prompt.onDialog([&](QDialog& d) { name = need<QLineEdit>(&d, "txtName")->text(); });
    doubleClickRow(grid, 2);
    QCOMPARE(prompt.records.size(), 1);
    QCOMPARE(prompt.records.first().dialogName, QStringLiteral("frmEditCompany"));
    // The dialog opened on the double-clicked row: demo row 2 is this company.
    QCOMPARE(name, QStringLiteral("上海东方贸易公司"));
}

void TestMdiCompany::addKeepsSearchAndSelectsNewRow() {
    TempHome home(TempHome::Demo);
    FakePrompt prompt;
    mdiCompany w;
    ::search(w, QStringLiteral("企业编号"), QStringLiteral("1"));
    prompt.onDialog([](QDialog& d) {
        need<QLineEdit>(&d, "txtName")->setText(QStringLiteral("新公司"));
        need<QLineEdit>(&d, "txtKind")->setText(QStringLiteral("国有企业"));
        need<QLineEdit>(&d, "txtIndustry")->setText(QStringLiteral("软件"));
        need<QPushButton>(&d, "cmdSave")->click();
    });
    need<QPushButton>(&w, "cmdAddCompany")->click();
    QCOMPARE(prompt.records.first().dialogName, QStringLiteral("frmAddCompany"));
    auto* grid = need<Grid>(&w, "grdCompanyList");
    // The search stays, and the new company is listed with it and current.
    QCOMPARE(column(*grid, 0), (QStringList{"1", "21"}));
    QCOMPARE(grid->Row(), 2);
    QCOMPARE(grid->TextMatrix(2, 1), QStringLiteral("新公司"));
    // Cancelled: the list and the current row stay.
    grid->SetRow(1);
    prompt.onDialog([](QDialog& d) { need<QPushButton>(&d, "cmdCancel")->click(); });
    need<QPushButton>(&w, "cmdAddCompany")->click();
    // After the cancelled add only id 1 is listed: id 21 does not match the number 1, so it is no
    // longer shown, and row 1 stays current.
    QCOMPARE(column(*grid, 0), (QStringList{"1"}));
    QCOMPARE(grid->Row(), 1);
}

void TestMdiCompany::hooks() {
    TempHome home(TempHome::Demo);
    FakePrompt prompt;
    HookReset reset;
    mdiCompany w;
    w.show();
    auto* person = need<QPushButton>(&w, "cmdPersonList");
    auto* visits = need<QPushButton>(&w, "cmdVisitList");
    auto* visitAdd = need<QPushButton>(&w, "cmdVisitAdd");
    // With no hooks set when the window is shown, the three buttons start disabled.
    QVERIFY(!person->isEnabled());
    QVERIFY(!visits->isEnabled());
    QVERIFY(!visitAdd->isEnabled());

    QList<long> staff;
    QList<QPair<long, QString>> shown, added;
    mdiCompany::ShowStaff = [&](long id) { staff << id; };
    mdiCompany::ShowVisits = [&](long id, const QString& n) { shown << qMakePair(id, n); };
    mdiCompany::AddVisit = [&](long id, const QString& n) { added << qMakePair(id, n); };
    // Hiding and showing again makes the window read the hooks anew, which enables the buttons.
    w.hide();
    w.show();
    QVERIFY(person->isEnabled() && visits->isEnabled() && visitAdd->isEnabled());

    auto* grid = need<Grid>(&w, "grdCompanyList");
    // Row 5 is company id 5. The staff hook gets the id alone, while the two visit hooks get the
    // id with the name.
    grid->SetRow(5);
    person->click();
    visits->click();
    visitAdd->click();
    QCOMPARE(staff, QList<long>{5});
    const auto five = qMakePair(5L, QStringLiteral("杭州西湖茶业公司"));
    QCOMPARE(shown, (QList<QPair<long, QString>>{five}));
    QCOMPARE(added, (QList<QPair<long, QString>>{five}));
    // The hook buttons also set SelectedId to the current company.
    QCOMPARE(SelectedId, 5L);
    QVERIFY(prompt.records.isEmpty());

    // With the header row current no hook is called, and the prompt log ends up holding exactly
    // one refusal text for the three clicks.
    grid->SetRow(0);
    person->click();
    visits->click();
    visitAdd->click();
    QCOMPARE(prompt.texts(), QStringList{QStringLiteral("你必须先选择一个企业！")});
    QCOMPARE(prompt.last()->caption, QStringLiteral("错误"));
    QCOMPARE(staff.size(), 1);
    QCOMPARE(shown.size(), 1);
    QCOMPARE(added.size(), 1);
}

void TestMdiCompany::loadCondition() {
    TempHome home(TempHome::Demo);
    FakePrompt prompt;
    mdiCompany w;
    // The clause is applied as given, with its leading space and where keyword, so only the three
    // logistics companies are listed.
    w.LoadCondition(QStringLiteral(" where [企业行业]='物流'"));
    QCOMPARE(column(*need<Grid>(&w, "grdCompanyList"), 1),
             (QStringList{QStringLiteral("广州南粤物流有限公司"), QStringLiteral("西安古城文化传媒"),
                          QStringLiteral("昆明春城旅游公司")}));
    // A window filling the grid for itself may switch the fill off around the load.
    GridFillEnabled = false;
    mdiCompany empty;
    GridFillEnabled = true;
    // With fill off the grid keeps only its header, but the condition list is still built: 11
    // columns plus the all-fields entry.
    QCOMPARE(need<Grid>(&empty, "grdCompanyList")->Rows(), 1);
    QCOMPARE(need<QComboBox>(&empty, "cboQueryItem")->count(), 12);
}

void TestMdiCompany::resizeLayout() {
    TempHome home(TempHome::Demo);
    FakePrompt prompt;
    mdiCompany w;
    w.show();
    w.resize(800, 500);
    QCOMPARE(w.size(), QSize(800, 500));
    auto* grid = need<Grid>(&w, "grdCompanyList");
    const int left = grid->x();
    const int top = grid->y();
    // The grid fills the window with the same margin on each side, taken from its own left and top
    // offsets.
    QCOMPARE(grid->geometry(), QRect(left, top, 800 - 2 * left, 500 - 2 * top));
    auto* person = need<QPushButton>(&w, "cmdPersonList");
    const QPoint personAt = person->pos();
    // Buttons are laid out right to left along the bottom, the first one 4 px inside the grid's
    // right edge and 4 px above the window's bottom. Each next button sits its own width plus 8 px
    // further left.
    int x = left + grid->width() - person->width() - 4;
    const int y = 500 - 4 - person->height();
    for (const char* name :
         {"cmdVisitAdd", "cmdVisitList", "cmdDelCompany", "cmdEditCompany", "cmdAddCompany"}) {
        auto* b = need<QPushButton>(&w, name);
        QCOMPARE(b->pos(), QPoint(x, y));
        x -= b->width() + 8;
    }
    // A positive x left over means all five buttons fit to the right of the window's left edge.
    QVERIFY(x > 0);
    // Never smaller than 8430 × 4500 twips nor than its top row; the other controls keep their places.
    w.resize(200, 100);
    // 4500 twips over 15 gives the 300-pixel minimum height. The width stops at the minimum width,
    // which is set by the top row and is at least 8430 twips.
    QCOMPARE(w.size(), QSize(w.minimumWidth(), 4500 / 15));
    QVERIFY(w.minimumWidth() >= 8430 / 15);
    QCOMPARE(person->pos(), personAt);
    // Only the grid follows the height: 300 minus the top margin counted twice.
    QCOMPARE(grid->height(), 300 - 2 * top);
}

QTEST_MAIN(TestMdiCompany)
#include "tst_mdiCompany.moc"
