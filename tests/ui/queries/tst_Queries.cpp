/*
 * Drives the contact and company query windows through the main window's menu actions against a
 * temporary database seeded from kFixture. Each test ticks condition rows, presses the query
 * button and checks which rows the resulting list window shows and which prompts were raised.
 * Before every test function, and before each data row, init seeds the data and wires the query
 * menu. Afterwards cleanup closes the sub windows before it drops the temporary home. Grid columns
 * are compared sorted, so the expected lists in the data rows are written in that same sorted
 * order.
 */
#include "core/ui/Grid.h"
#include "tests/support/TempHome.h"
#include "tests/support/gui/FakePrompt.h"
#include "tests/support/gui/Gui.h"
#include "ui/company/mdiCompany.h"
#include "ui/contact/mdiLinkMan.h"
#include "ui/main/mdiTobrin.h"
#include "ui/queries/QueryMenu.h"
#include "ui/queries/QueryWindow.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QtTest>

namespace {
// Contacts: name, region, company, birthday.
const char* kFixture =
    "INSERT INTO [联系人] ([姓名],[地区],[企业编号],[生日],[生日提醒]) VALUES "
    "('王一','北京',3,'1980-05-17','提醒'),('王二','上海',3,NULL,'提醒'),('李三','北京',2,'1980-05-18','提醒'"
    "),"
    "('张四','北京区',NULL,NULL,'提醒'),('王_五','100%',1,NULL,'提醒'),('O''Neil','[x]',2,NULL,'提醒');"
    "INSERT INTO [企业] ([企业名称],[名称首拼],[企业性质],[企业行业]) VALUES "
    "('甲公司','JGS','国有企业','软件'),('乙公司','YGS','民营企业','贸易');";

// One ticked row of a query window: row picks the widgets whose names end in _row, field is the
// visible text to choose in that row's field list, and keyword is what goes into its keyword box.
struct Condition {
    int row;
    QString field;
    QString keyword;
};

// Ticks the row, chooses the field by its visible text and replaces the keyword, so calling it
// twice on one row leaves only the second condition.
void setRow(QueryWindow& w, const Condition& c) {
    gui::need<QCheckBox>(w, QStringLiteral("chkQueryItem_%1").arg(c.row))->setChecked(true);
    auto* box = gui::need<QComboBox>(w, QStringLiteral("cboField_%1").arg(c.row));
    // If field is not in the list, findText gives -1 and the combo ends with nothing selected, so
    // a misspelt field shows up as a refused or wrong query rather than as a lookup failure here.
    box->setCurrentIndex(box->findText(c.field));
    auto* kw = gui::need<QLineEdit>(w, QStringLiteral("txtKeyword_%1").arg(c.row));
    // Clearing first matters when the same row is reused, as the company test does: insert alone
    // would append the new keyword to the old one.
    kw->clear();
    kw->insert(c.keyword); // as typed (key clicks cannot carry Chinese text)
}

// A column of the grid, sorted: these checks are about which rows a query finds, not their order.
QStringList column(const Grid* g, int col) {
    QStringList out = gui::column(*g, col);
    // QStringList::sort compares UTF-16 code units, so ASCII names come before Chinese ones and
    // 王_五 sorts before 王一, because '_' is below every CJK character.
    out.sort();
    return out;
}
} // namespace

// Lets QTest::addColumn and QFETCH carry a list of conditions as one data column.
Q_DECLARE_METATYPE(QList<Condition>)

class TestQueries : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs init before and cleanup after every test function, and once per data row for
    // data-driven ones, so every row starts from a freshly seeded database.
    void init();
    void cleanup();
    void contactConditions_data();
    void contactConditions();
    void refusedInput_data();
    void refusedInput();
    void companyQueryAndClosing();
    void closesWithItsFrame_data();
    void closesWithItsFrame();

private:
    // Owns the temporary program folder and its database for one test; created in init and
    // released in cleanup.
    std::unique_ptr<TempHome> m_home;
};

void TestQueries::init() {
    m_home = std::make_unique<TempHome>();
    QVERIFY(m_home->ok());
    // The fixture rows contain '_', '%', a quote and brackets so that the escaping cases in
    // contactConditions have something to match literally.
    QVERIFY(m_home->raw(QString::fromUtf8(kFixture)));
    // Connects the query menu actions on the shared main window; the tests trigger mnuLinkmanQuery
    // and mnuCompanyQuery, which need this wiring.
    WireQueryMenu(*mdiTobrin::instance());
}

void TestQueries::cleanup() {
    // Windows go first, and processEvents lets their close handling finish, so no query or list
    // window is still live when the temporary home is released on the next line.
    mdiTobrin::instance()->mdiArea()->closeAllSubWindows();
    QCoreApplication::processEvents();
    m_home.reset();
}

void TestQueries::contactConditions_data() {
    QTest::addColumn<QList<Condition>>("conditions");
    QTest::addColumn<QStringList>("names");
    // Every contact, already in sorted order so it compares directly with column().
    const QStringList all = {"O'Neil", "张四", "李三", "王_五", "王一", "王二"};
    QTest::newRow("nothing ticked lists all") << QList<Condition>{} << all;
    QTest::newRow("name contains") << QList<Condition>{{0, "姓名", "王"}}
                                   << QStringList{"王_五", "王一", "王二"};
    QTest::newRow("name and region") << QList<Condition>{{0, "姓名", "王"}, {1, "地区", "北京"}}
                                     << QStringList{"王一"};
    // Only row 2 is ticked, which shows that the conditions need not start at the first row.
    QTest::newRow("company number in a later row")
        << QList<Condition>{{2, "企业编号", "3"}} << QStringList{"王一", "王二"};
    // The keyword 3.0 is read as the number 3, so together with the name condition it keeps both
    // contacts of company 3.
    QTest::newRow("company number 3.0 is 3")
        << QList<Condition>{{0, "姓名", "王"}, {3, "企业编号", "3.0"}} << QStringList{"王一", "王二"};
    // A month and day typed without leading zeros still match the zero-padded birthday stored in
    // the fixture.
    QTest::newRow("birthday typed short")
        << QList<Condition>{{0, "生日", "1980-5-17"}} << QStringList{"王一"};
    // The keyword '_' is matched literally, not as a one-character wildcard, which would otherwise
    // match every name.
    QTest::newRow("underscore matches itself") << QList<Condition>{{0, "姓名", "_"}} << QStringList{"王_五"};
    QTest::newRow("percent matches itself") << QList<Condition>{{1, "地区", "%"}} << QStringList{"王_五"};
    // The quote in O'N and the brackets in [x] must reach the query escaped, or the statement
    // would break or the brackets would be read as a character set.
    QTest::newRow("quote and brackets")
        << QList<Condition>{{0, "姓名", "O'N"}, {1, "地区", "[x]"}} << QStringList{"O'Neil"};
    // All ticked rows must hold together: 王 keeps three names, the region 北 drops 王二 (上海) and 王_五
    // (100%), and company 3 together with contact number 1 leaves only 王一.
    QTest::newRow("all four rows") << QList<Condition>{{0, "姓名", "王"},
                                                       {1, "地区", "北"},
                                                       {2, "企业编号", "3"},
                                                       {3, "联系人编号", "1"}}
                                   << QStringList{"王一"};
    QTest::newRow("nothing found") << QList<Condition>{{0, "姓名", "赵"}} << QStringList{};
}

void TestQueries::contactConditions() {
    QFETCH(QList<Condition>, conditions);
    QFETCH(QStringList, names);
    FakePrompt prompt;
    mdiTobrin::instance()->action("mnuLinkmanQuery")->trigger();
    auto* query = mdiTobrin::instance()->child<mdiLinkmanQuery>();
    QVERIFY(query);
    auto* fields = query->findChild<QComboBox*>("cboField_0");
    // The field list has 25 entries, and entry 13 is compared against the exact text from the
    // code, escapes included.
    QCOMPARE(fields->count(), 25);
    QCOMPARE(fields->itemText(13), QStringLiteral("\uFF29\uFF2D通讯"));
    for (const Condition& c : conditions)
        setRow(*query, c);
    query->findChild<QPushButton*>("cmdQuery")->click();
    auto* list = mdiTobrin::instance()->child<mdiLinkMan>();
    QVERIFY(list);
    QCOMPARE(column(list->grid(), 1), names);
    // The "nothing found" message appears only when the list is empty; every other row must raise
    // no prompt at all.
    QCOMPARE(prompt.texts(), names.isEmpty() ? QStringList{"没有找到任何数据！"} : QStringList{});
    // QTRY_VERIFY keeps processing events until the check passes or its timeout runs out, because
    // the query window is closed after the click returns rather than during it.
    QTRY_VERIFY(!mdiTobrin::instance()->child<mdiLinkmanQuery>()); // closed after the query
}

void TestQueries::refusedInput_data() {
    QTest::addColumn<QList<Condition>>("conditions");
    QTest::addColumn<QString>("message");
    // Row 1 is ticked but its keyword is empty, so the whole query is refused even though row 0 is
    // complete.
    QTest::newRow("ticked row without keyword")
        << QList<Condition>{{0, "姓名", "王"}, {1, "地区", ""}} << "查询条件没有填写完整！";
    QTest::newRow("number that is text") << QList<Condition>{{0, "企业编号", "abc"}} << "只能输入数字！";
    // Every character is a digit, but 99999999999 is above 2147483647, the largest 32-bit signed
    // value, so it is refused with the same message as text.
    QTest::newRow("number past 32 bits")
        << QList<Condition>{{0, "联系人编号", "99999999999"}} << "只能输入数字！";
    // The month and day have the right form, but that day does not exist in February, so it is
    // refused as a date.
    QTest::newRow("birthday that is no date") << QList<Condition>{{0, "生日", "1980-2-30"}}
                                              << "日期格式不正确，请按 年-月-日 输入（例如 1980-5-17）！";
}

void TestQueries::refusedInput() {
    QFETCH(QList<Condition>, conditions);
    QFETCH(QString, message);
    FakePrompt prompt;
    mdiTobrin::instance()->action("mnuLinkmanQuery")->trigger();
    auto* query = mdiTobrin::instance()->child<mdiLinkmanQuery>();
    for (const Condition& c : conditions)
        setRow(*query, c);
    // An unticked incomplete row is not looked at.
    query->findChild<QComboBox*>("cboField_3")->setCurrentIndex(1);
    query->findChild<QPushButton*>("cmdQuery")->click();
    // Exactly one prompt, so the first failing check stops the validation instead of every problem
    // being reported.
    QCOMPARE(prompt.texts(), QStringList{message});
    QCOMPARE(prompt.last()->caption, QStringLiteral("错误"));
    QCOMPARE(prompt.last()->icon, Prompt::Icon::Warning);
    // No list window means nothing was queried, and the next check shows that the query window and
    // its input are still there for correction.
    QVERIFY(!mdiTobrin::instance()->child<mdiLinkMan>());             // no query ran
    QCOMPARE(mdiTobrin::instance()->child<mdiLinkmanQuery>(), query); // still open with its input
}

void TestQueries::companyQueryAndClosing() {
    FakePrompt prompt;
    mdiTobrin::instance()->action("mnuCompanyQuery")->trigger();
    auto* query = mdiTobrin::instance()->child<mdiCompanyQuery>();
    QVERIFY(query);
    QCOMPARE(query->windowTitle(), QStringLiteral("企业单位高级信息查询"));
    // A company number with a letter in it is refused with the company window's own message, which
    // differs from the contact window's.
    setRow(*query, {0, "企业编号", "x1"});
    query->findChild<QPushButton*>("cmdQuery")->click();
    QCOMPARE(prompt.texts(), QStringList{"企业编号只能是数字！"});
    setRow(*query, {0, "企业编号", "2"});
    // With chkUnloadMe cleared the query window stays open after a successful query, so the same
    // window can be used again below.
    query->findChild<QCheckBox*>("chkUnloadMe")->setChecked(false);
    query->findChild<QPushButton*>("cmdQuery")->click();
    auto* list = mdiTobrin::instance()->child<mdiCompany>();
    QVERIFY(list);
    QCOMPARE(column(list->grid(), 1), QStringList{"乙公司"});
    // Runs any deferred close, so the next check would catch a window that was about to close.
    QCoreApplication::processEvents();
    QCOMPARE(mdiTobrin::instance()->child<mdiCompanyQuery>(), query); // stays open when not ticked
    setRow(*query, {0, "企业名称", "公司"});
    query->findChild<QPushButton*>("cmdQuery")->click();
    // The second query updates the list window found earlier (list is reused), and both company
    // names contain 公司.
    QCOMPARE(column(list->grid(), 1), QStringList({"乙公司", "甲公司"}));
}

void TestQueries::closesWithItsFrame_data() {
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("keyword");
    QTest::newRow("contacts") << "mnuLinkmanQuery"
                              << "联系人高级信息查询"
                              << "姓名"
                              << "王";
    QTest::newRow("companies") << "mnuCompanyQuery"
                               << "企业单位高级信息查询"
                               << "企业名称"
                               << "公司";
}

void TestQueries::closesWithItsFrame() {
    QFETCH(QString, menu);
    QFETCH(QString, caption);
    QFETCH(QString, field);
    QFETCH(QString, keyword);
    FakePrompt prompt;
    QMdiArea* area = mdiTobrin::instance()->mdiArea();
    // Returns the visible MDI frames whose title is the query caption; a hidden frame left over
    // from a closed query window does not count.
    auto framesTitled = [&] {
        QList<QMdiSubWindow*> out;
        for (QMdiSubWindow* sub : area->subWindowList())
            if (sub->windowTitle() == caption && !sub->isHidden())
                out << sub;
        return out;
    };
    // Opens the query from the menu, checks that exactly one frame shows a QueryWindow with a
    // filled field list, runs a matching query and waits for the frame itself to go.
    auto run = [&] {
        mdiTobrin::instance()->action(menu)->trigger();
        const auto frames = framesTitled();
        QCOMPARE(frames.size(), 1);
        auto* query = qobject_cast<QueryWindow*>(frames[0]->widget());
        QVERIFY(query);
        QVERIFY(query->findChild<QComboBox*>("cboField_0")->count() > 0);
        setRow(*query, {0, field, keyword});
        query->findChild<QPushButton*>("cmdQuery")->click();
        // The frame must go away too, not just the query widget inside it.
        QTRY_VERIFY(framesTitled().isEmpty()); // no empty frame left behind
    };
    run();
    // A second run after the first window has closed checks that the menu builds a new, working
    // window rather than pointing at the old one.
    run(); // the menu brings back a working window
    // Both keywords match fixture rows, so neither run may raise a prompt.
    QCOMPARE(prompt.texts(), QStringList{});
}

QTEST_MAIN(TestQueries)
#include "tst_Queries.moc"
