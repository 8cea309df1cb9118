// 节日纪念日设置 on a real file: each kind of rule goes from the form into its exact code and back,
// the preview follows the engines on the fake clock, bad input saves nothing, and rows the
// program cannot read are shown as such and never rewritten.
#include "calendar/ui/FestivalMenu.h"
#include "calendar/ui/frmFestival.h"
#include "records/FestivalRecord.h"
#include "tests/support/DbRows.h"
#include "tests/support/FakeClock.h"
#include "tests/support/TempHome.h"
#include "tests/support/gui/FakePrompt.h"
#include "tests/support/gui/Gui.h"
#include "ui/main/mdiTobrin.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QtTest>

using Calendar::FestivalRule;
using Kind = FestivalRule::Kind;
using gui::need;

namespace {

// Reads every festival row in 编号 order as "code|name", so comparisons see the exact stored code as
// well as the name.
QStringList stored() {
    QStringList out;
    for (const QStringList& row :
         db::rows(QStringLiteral("SELECT [日期],[节日名称] FROM [节日] ORDER BY [编号]")))
        out << row.join(QLatin1Char('|'));
    return out;
}

// Gives one grid row as text, with an empty string for any cell that has no item.
QStringList gridRow(QTableWidget* g, int row) {
    QStringList out;
    for (int c = 0; c < g->columnCount(); ++c)
        out << (g->item(row, c) ? g->item(row, c)->text() : QString());
    return out;
}

// Clicks the centre of the row's column 1, as a user selecting it would, so the form's row-change
// handling runs.
void clickRow(QTableWidget* g, int row) {
    const QRect r = g->visualItemRect(g->item(row, 1));
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, r.center());
}

// Matches on item data rather than text, so callers pass numbers such as month 2 or a Kind value.
void choose(QWidget& w, const char* combo, int value) {
    auto* c = need<QComboBox>(w, QString::fromLatin1(combo));
    const int i = c->findData(value);
    QVERIFY2(i >= 0, combo);
    c->setCurrentIndex(i);
}

// The form set to `rule` as a user picks it: kind first, then its fields.
void pick(frmFestival& w, const FestivalRule& r) {
    // Gregorian and More share the month and day boxes, the lunar kind adds the leap check box,
    // and Unknown has no fields to set.
    choose(w, "cboKind", int(r.kind));
    switch (r.kind) {
    case Kind::Gregorian:
    case Kind::More:
        choose(w, "cboMonth", r.month);
        choose(w, "cboDay", r.day);
        break;
    case Kind::Lunar:
        choose(w, "cboLunarMonth", r.month);
        need<QCheckBox>(w, "chkLeap")->setChecked(r.leap);
        choose(w, "cboLunarDay", r.day);
        break;
    case Kind::Weekday:
        choose(w, "cboWeekMonth", r.month);
        choose(w, "cboNth", r.nth);
        choose(w, "cboWeekday", r.weekday);
        break;
    case Kind::Unknown:
        break;
    }
}

void typeName(frmFestival& w, const QString& name) {
    auto* box = need<QLineEdit>(w, "txtName");
    box->clear();
    gui::type(box, name);
}

} // namespace

// Each test gets a new temporary home from init with the 节日 table emptied, so rows written by one
// test never reach the next.
class tst_frmFestival : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void menuOpensEditor();
    void eachKindStoredExactly_data();
    void eachKindStoredExactly();
    void formOffersOnlyValidValues();
    void preview_data();
    void preview();
    void editKeepsTheKey();
    void badInputSavesNothing();
    void longNameCutWithMessage();
    void duplicateAsks();
    void unknownRowShownAndKept();
    void unsavedEntryAsks();
    void reloadsOnWritesElsewhere();

private:
    // Owned here so cleanup can drop it after each test and init can replace it before the next.
    std::unique_ptr<TempHome> m_home;
};

void tst_frmFestival::init() {
    m_home = std::make_unique<TempHome>();
    QVERIFY(m_home->ok());
    QVERIFY(m_home->raw(QStringLiteral("DELETE FROM [节日]")));
}

void tst_frmFestival::cleanup() {
    m_home.reset();
}

void tst_frmFestival::menuOpensEditor() {
    FakePrompt prompt;
    // The action is looked up by name on the main window; WireFestivalMenu must enable it, and the
    // main window is deleted at the end.
    mdiTobrin* main = mdiTobrin::instance();
    QAction* item = main->action(QStringLiteral("mnuFestival"));
    QVERIFY(item);
    QCOMPARE(item->text(), QStringLiteral("节日纪念日设置"));
    QCOMPARE(item->parent()->objectName(), QStringLiteral("mnuSystem"));
    WireFestivalMenu(*main);
    QVERIFY(item->isEnabled());
    QWidget* focus = nullptr;
    QSize size;
    // The prompt's dialog hook runs while the editor is open, so focus and size are captured there
    // and checked after trigger returns.
    prompt.onDialog([&](QDialog& d) {
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        focus = QApplication::focusWidget();
        size = d.size();
    });
    item->trigger();
    QCOMPARE(prompt.last()->dialogName, QStringLiteral("frmFestival"));
    QVERIFY(focus);
    QCOMPARE(focus->objectName(), QStringLiteral("txtName"));
    QVERIFY(size.width() <= 1280 && size.height() <= 720);
    delete main;
}

void tst_frmFestival::eachKindStoredExactly_data() {
    // Each row holds a stored code and the kind and description texts the grid must show for it; D
    // is the 更多节日 kind, 闰 after B marks a leap lunar month, and -1 as the ordinal means the last
    // weekday.
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("kindWords");
    QTest::addColumn<QString>("words");
    QTest::newRow("gregorian") << "A-03-08"
                               << "公历"
                               << "三月八日";
    QTest::newRow("29 February") << "A-02-29"
                                 << "公历"
                                 << "二月二十九日";
    QTest::newRow("more") << "D-12-31"
                          << "更多节日"
                          << "十二月三十一日";
    QTest::newRow("lunar") << "B-08-15"
                           << "农历"
                           << "农历八月十五";
    QTest::newRow("lunar day 30") << "B-12-30"
                                  << "农历"
                                  << "农历腊月三十";
    QTest::newRow("leap month") << "B闰04-08"
                                << "农历"
                                << "农历闰四月初八";
    QTest::newRow("nth weekday") << "C-05-02-00"
                                 << "按星期"
                                 << "五月第二个星期日";
    QTest::newRow("fifth weekday") << "C-03-05-06"
                                   << "按星期"
                                   << "三月第五个星期六";
    QTest::newRow("last weekday") << "C-11--1-04"
                                  << "按星期"
                                  << "十一月最后一个星期四";
}

void tst_frmFestival::eachKindStoredExactly() {
    QFETCH(QString, code);
    FakePrompt prompt;
    frmFestival w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // parse must accept each code; pick then enters the rule through the widgets, so the saved
    // code can be compared exactly with the original.
    const FestivalRule rule = FestivalRule::parse(code);
    QVERIFY(rule.isValid());
    typeName(w, QStringLiteral("纪念日"));
    pick(w, rule);
    // A good save raises no prompt and writes exactly the code with the typed name.
    gui::click(w, "cmdSave");
    QCOMPARE(prompt.records.size(), 0);
    QCOMPARE(stored(), QStringList{code + QStringLiteral("|纪念日")});
    auto* grid = need<QTableWidget>(w, "grdFestival");
    QCOMPARE(grid->rowCount(), 1);
    QFETCH(QString, kindWords);
    QFETCH(QString, words);
    QCOMPARE(gridRow(grid, 0), (QStringList{kindWords, words, QStringLiteral("纪念日")}));

    // Back from the file into an emptied form.
    gui::click(w, "cmdNew");
    // cmdNew empties the form, clearing the name.
    QVERIFY(gui::text(w, "txtName").isEmpty());
    // Picking a rule changes the emptied form, so leaving it for the row asks once; the queued No
    // drops the change.
    pick(w, FestivalRule::parse(QStringLiteral("C-01-01-01")));
    // The changed empty form is dropped, as answered.
    prompt.answer(Prompt::Answer::No);
    clickRow(grid, 0);
    QCOMPARE(prompt.records.size(), 1);
    QCOMPARE(gui::text(w, "txtName"), QStringLiteral("纪念日"));
    // Loading the row gives back the same code through rule(), and no row was added.
    QCOMPARE(w.rule().code(), code);
    QCOMPARE(stored().size(), 1);
}

void tst_frmFestival::formOffersOnlyValidValues() {
    FakePrompt prompt;
    frmFestival w;
    // Gregorian day lists follow the month's length, with 29 days offered for February.
    choose(w, "cboKind", int(Kind::Gregorian));
    auto* days = need<QComboBox>(w, "cboDay");
    const QList<std::pair<int, int>> monthDays = {{1, 31}, {2, 29}, {4, 30}, {12, 31}};
    for (const auto& [month, count] : monthDays) {
        choose(w, "cboMonth", month);
        QCOMPARE(days->count(), count);
    }
    // A day past the new month's end moves to its last day.
    choose(w, "cboMonth", 1);
    // With day 31 chosen, switching to February moves the day to 29, and the note mentions 2月28日.
    choose(w, "cboDay", 31);
    choose(w, "cboMonth", 2);
    QCOMPARE(days->currentData().toInt(), 29);
    QVERIFY(gui::text(w, "lblNote").contains(QStringLiteral("2月28日")));

    // Lunar rules offer 30 days and 12 months.
    choose(w, "cboKind", int(Kind::Lunar));
    QCOMPARE(need<QComboBox>(w, "cboLunarDay")->count(), 30);
    QCOMPARE(need<QComboBox>(w, "cboLunarMonth")->count(), 12);
    auto* leap = need<QCheckBox>(w, "chkLeap");
    // 2020 has a leap fourth month; no year of the table has a leap first month.
    choose(w, "cboLunarMonth", 4);
    // Month 4 allows a leap month; ticking it adds a note that years without a leap fourth month
    // remind in the ordinary fourth month.
    QVERIFY(leap->isEnabled());
    leap->setChecked(true);
    QVERIFY(gui::text(w, "lblNote").contains(QStringLiteral("没有闰四月的年份，在四月提醒")));
    // Month 1 never has a leap month, so the box is disabled and cleared and the rule read back
    // has no leap flag.
    choose(w, "cboLunarMonth", 1);
    QVERIFY(!leap->isEnabled());
    QVERIFY(!leap->isChecked());
    QVERIFY(!w.rule().leap);
    // Lunar day 30 gets a note about the month's last day, since some lunar months have only 29
    // days.
    choose(w, "cboLunarDay", 30);
    QVERIFY(gui::text(w, "lblNote").contains(QStringLiteral("最后一天")));

    // Weekday rules offer six ordinals, with 最后一个 at index 5, and seven weekdays.
    choose(w, "cboKind", int(Kind::Weekday));
    auto* nth = need<QComboBox>(w, "cboNth");
    QCOMPARE(nth->count(), 6);
    QCOMPARE(nth->itemText(5), QStringLiteral("最后一个"));
    QCOMPARE(need<QComboBox>(w, "cboWeekday")->count(), 7);
    QCOMPARE(prompt.records.size(), 0);
}

void tst_frmFestival::preview_data() {
    // Each row pins today and expects the next three dates, the first of them also giving the rule
    // in words.
    QTest::addColumn<QString>("code");
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QString>("preview");
    QTest::newRow("mid-autumn") << "B-08-15" << QDate(2027, 1, 1)
                                << "下次：2027-09-15（农历八月十五），2028-10-03，2029-09-22";
    // A rule that falls on the pinned day lists that day first.
    QTest::newRow("today counts") << "A-03-08" << QDate(2026, 3, 8)
                                  << "下次：2026-03-08（三月八日），2027-03-08，2028-03-08";
    // From 2027-03-01 the next 29 February is 2028's; 2029 and 2030 are not leap years, so they
    // fall on 02-28.
    QTest::newRow("29 February") << "A-02-29" << QDate(2027, 3, 1)
                                 << "下次：2028-02-29（二月二十九日），2029-02-28，2030-02-28";
    // 2026-11-27 is already past that year's last Thursday, so the list starts in 2027.
    QTest::newRow("last Thursday") << "C-11--1-04" << QDate(2026, 11, 27)
                                   << "下次：2027-11-25（十一月最后一个星期四），2028-11-30，2029-11-29";
    // 2020 has a leap fourth month; the later years listed use the ordinary 四月初八.
    QTest::newRow("leap month") << "B闰04-08" << QDate(2020, 1, 1)
                                << "下次：2020-05-30（农历闰四月初八），2021-05-19，2022-05-08";
}

void tst_frmFestival::preview() {
    QFETCH(QString, code);
    QFETCH(QDate, today);
    // The clock is pinned before the form is built, and the preview needs no shown window.
    FakeClock clock(QDateTime(today, QTime(9, 0)));
    FakePrompt prompt;
    frmFestival w;
    pick(w, FestivalRule::parse(code));
    QTEST(gui::text(w, "lblPreview"), "preview");
}

void tst_frmFestival::editKeepsTheKey() {
    FakePrompt prompt;
    // The row is first written through the store; the key it returns is the one the edit must
    // keep.
    Records::FestivalRecord r;
    r.setCode(QStringLiteral("B-08-15"));
    r.setName(QStringLiteral("中秋节"));
    const Records::WriteResult written = Records::FestivalStore().insert(r);
    QVERIFY(written.ok);
    frmFestival w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    clickRow(need<QTableWidget>(w, "grdFestival"), 0);
    QCOMPARE(gui::text(w, "txtName"), QStringLiteral("中秋节"));
    typeName(w, QStringLiteral("感恩节"));
    pick(w, FestivalRule::parse(QStringLiteral("C-11--1-04")));
    // Saving the edited row updates it in place: still one row with the same 编号, now holding the
    // new code and name.
    gui::click(w, "cmdSave");
    QCOMPARE(prompt.records.size(), 0);
    QCOMPARE(db::rows(QStringLiteral("SELECT [编号],[日期],[节日名称] FROM [节日]")),
             (QList<QStringList>{
                 {QString::number(written.key), QStringLiteral("C-11--1-04"), QStringLiteral("感恩节")}}));
}

void tst_frmFestival::badInputSavesNothing() {
    FakePrompt prompt;
    frmFestival w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // A name of spaces alone is refused with one message, and focus goes to the name box.
    typeName(w, QStringLiteral("   "));
    gui::click(w, "cmdSave");
    QCOMPARE(prompt.texts(), QStringList{QStringLiteral("请填写节日名称！")});
    QCOMPARE(QApplication::focusWidget(), need<QWidget>(w, "txtName"));
    QCOMPARE(stored(), QStringList());

    // Quotes and emoji are a name like any other.
    const QString odd = QStringLiteral("O'Brien \"生日\" 🎂🎉");
    typeName(w, odd);
    pick(w, FestivalRule::parse(QStringLiteral("A-07-01")));
    gui::click(w, "cmdSave");
    // The count stays at 1: the odd name saves with no further prompt and is stored verbatim.
    QCOMPARE(prompt.records.size(), 1);
    QCOMPARE(stored(), QStringList{QStringLiteral("A-07-01|") + odd});
}

void tst_frmFestival::longNameCutWithMessage() {
    FakePrompt prompt;
    frmFestival w;
    // A 10,000-character name ending in an emoji, which takes two UTF-16 units, is set directly
    // rather than typed.
    const QString name = QStringLiteral("节") + QString(9998, QChar(0x4E2D)) + QStringLiteral("🎉");
    need<QLineEdit>(w, "txtName")->setText(name);
    pick(w, FestivalRule::parse(QStringLiteral("A-01-01")));
    gui::click(w, "cmdSave");
    QCOMPARE(prompt.records.size(), 1);
    // The first save only shortens the name: one message about the 50-character limit, the box
    // holds the first 50 UTF-16 units, and nothing is stored.
    QVERIFY(prompt.last()->text.contains(QStringLiteral("最多 50 个字")));
    // Cut in the box for the user to see, not saved yet.
    QCOMPARE(gui::text(w, "txtName"), name.left(50));
    QCOMPARE(stored(), QStringList());
    // A second save of the shortened name succeeds with no new message.
    gui::click(w, "cmdSave");
    QCOMPARE(prompt.records.size(), 1);
    QCOMPARE(stored(), QStringList{QStringLiteral("A-01-01|") + name.left(50)});
}

void tst_frmFestival::duplicateAsks() {
    FakePrompt prompt;
    frmFestival w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    pick(w, FestivalRule::parse(QStringLiteral("B-08-15")));
    typeName(w, QStringLiteral("中秋节"));
    gui::click(w, "cmdSave");
    // The first save of a new rule and name asks nothing.
    const QStringList one = {QStringLiteral("B-08-15|中秋节")};
    QCOMPARE(stored(), one);

    gui::click(w, "cmdNew");
    pick(w, FestivalRule::parse(QStringLiteral("B-08-15")));
    typeName(w, QStringLiteral("中秋节"));
    // Saving the same code and name again asks Yes/No and names the festival; No keeps the single
    // row.
    prompt.answer(Prompt::Answer::No);
    gui::click(w, "cmdSave");
    QCOMPARE(prompt.records.size(), 1);
    QCOMPARE(prompt.last()->buttons, Prompt::Buttons::YesNo);
    QVERIFY(prompt.last()->text.contains(QStringLiteral("中秋节")));
    QCOMPARE(stored(), one);

    // Yes stores the duplicate, giving two identical rows; allUsed confirms that every queued
    // answer was consumed.
    prompt.answer(Prompt::Answer::Yes);
    gui::click(w, "cmdSave");
    QCOMPARE(prompt.records.size(), 2);
    QCOMPARE(stored(), one + one);
    QVERIFY(prompt.allUsed());
}

void tst_frmFestival::unknownRowShownAndKept() {
    // 'A-3-8' differs from the readable form A-03-08 only by its one-digit month and day.
    QVERIFY(m_home->raw(QStringLiteral("INSERT INTO [节日] ([日期],[节日名称]) VALUES ('A-3-8','旧格式'),"
                                       "('B-01-01','春节')")));
    const QStringList before = stored();
    FakePrompt prompt;
    frmFestival w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    auto* grid = need<QTableWidget>(w, "grdFestival");
    // The unreadable row shows its raw code in the description column so the user can see it.
    QCOMPARE(gridRow(grid, 0), (QStringList{QStringLiteral("无法识别"), QStringLiteral("无法识别（A-3-8）"),
                                            QStringLiteral("旧格式")}));
    clickRow(grid, 0);
    QVERIFY(gui::text(w, "lblNote").contains(QStringLiteral("无法识别")));
    typeName(w, QStringLiteral("新名字"));
    // Saving over that row is refused with a message containing 不能修改, and the stored rows stay
    // unchanged.
    gui::click(w, "cmdSave");
    QCOMPARE(prompt.records.size(), 1);
    QVERIFY(prompt.last()->text.contains(QStringLiteral("不能修改")));
    QCOMPARE(stored(), before);

    // Deleting asks; Cancel keeps it.
    prompt.answer(Prompt::Answer::Cancel);
    // Delete asks by name; the queued Cancel keeps the row, and the Ok that follows removes just
    // that row from the file and the grid.
    gui::click(w, "cmdDelete");
    QCOMPARE(prompt.records.size(), 2);
    QCOMPARE(prompt.last()->text, QStringLiteral("你确定要删除 旧格式 吗？"));
    QCOMPARE(stored(), before);
    prompt.answer(Prompt::Answer::Ok);
    gui::click(w, "cmdDelete");
    QCOMPARE(stored(), QStringList{QStringLiteral("B-01-01|春节")});
    QCOMPARE(grid->rowCount(), 1);
    QVERIFY(prompt.allUsed());
}

void tst_frmFestival::unsavedEntryAsks() {
    FakePrompt prompt;
    frmFestival w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // Nothing typed: closes without a question.
    gui::click(w, "cmdClose");
    // With nothing typed, cmdClose hides the form without a question.
    QVERIFY(!w.isVisible());
    QCOMPARE(prompt.records.size(), 0);

    // After a name and rule are entered, Escape asks Yes/No/Cancel; Cancel keeps the form open and
    // saves nothing.
    w.show();
    typeName(w, QStringLiteral("结婚纪念日"));
    pick(w, FestivalRule::parse(QStringLiteral("A-10-18")));
    prompt.answer(Prompt::Answer::Cancel);
    QTest::keyClick(&w, Qt::Key_Escape);
    QVERIFY(w.isVisible());
    QCOMPARE(prompt.last()->buttons, Prompt::Buttons::YesNoCancel);
    QVERIFY(prompt.last()->text.contains(QStringLiteral("结婚纪念日")));
    QCOMPARE(stored(), QStringList());
    // Yes on close saves the entry first and then hides the form.
    prompt.answer(Prompt::Answer::Yes);
    gui::click(w, "cmdClose");
    QVERIFY(!w.isVisible());
    QCOMPARE(stored(), QStringList{QStringLiteral("A-10-18|结婚纪念日")});

    // An edited row left for another one: kept in the form on Cancel, dropped on No.
    Records::FestivalRecord spring;
    spring.setCode(QStringLiteral("B-01-01"));
    spring.setName(QStringLiteral("春节"));
    QVERIFY(Records::FestivalStore().insert(spring).ok);
    // A write through the store while the form is hidden must reach its grid; QTRY_COMPARE lets
    // the event loop run until the reload happens.
    QTRY_COMPARE(need<QTableWidget>(w, "grdFestival")->rowCount(), 2);
    w.show();
    auto* grid = need<QTableWidget>(w, "grdFestival");
    // Row 0 is edited and then row 1 is clicked: Cancel keeps the typed name and the selection on
    // row 0, No drops the edit and loads row 1, and neither answer writes anything.
    clickRow(grid, 0);
    typeName(w, QStringLiteral("纪念日"));
    prompt.answer(Prompt::Answer::Cancel);
    clickRow(grid, 1);
    QCOMPARE(gui::text(w, "txtName"), QStringLiteral("纪念日"));
    QCOMPARE(grid->selectedItems().first()->row(), 0);
    prompt.answer(Prompt::Answer::No);
    clickRow(grid, 1);
    QCOMPARE(gui::text(w, "txtName"), QStringLiteral("春节"));
    QCOMPARE(stored(), (QStringList{QStringLiteral("A-10-18|结婚纪念日"), QStringLiteral("B-01-01|春节")}));
    QVERIFY(prompt.allUsed());
}

void tst_frmFestival::reloadsOnWritesElsewhere() {
    FakePrompt prompt;
    // The form is never shown, so the grid must reload on another writer's insert without being
    // visible, once the event loop runs inside QTRY_COMPARE.
    frmFestival w;
    auto* grid = need<QTableWidget>(w, "grdFestival");
    QCOMPARE(grid->rowCount(), 0);
    Records::FestivalRecord r;
    r.setCode(QStringLiteral("C-05-02-00"));
    r.setName(QStringLiteral("母亲节"));
    QVERIFY(Records::FestivalStore().insert(r).ok);
    QTRY_COMPARE(grid->rowCount(), 1);
    // The reloaded row is described in words: C-05-02-00 is the second Sunday of May.
    QCOMPARE(gridRow(grid, 0), (QStringList{QStringLiteral("按星期"), QStringLiteral("五月第二个星期日"),
                                            QStringLiteral("母亲节")}));
}

// QTEST_MAIN creates the QApplication the dialogs need and runs every slot, calling init and
// cleanup around each one.
QTEST_MAIN(tst_frmFestival)
#include "tst_frmFestival.moc"
