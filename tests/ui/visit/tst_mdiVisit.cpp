/*
 * Qt Test suite for the visit list window, driven through its buttons, pickers, combo box, grid
 * and the main window's menu actions. Most tests build a temporary home holding six fixture
 * visits, pin the clock to 2026-08-20 09:00 and route message boxes and dialogs through a fake
 * prompt, so grid contents and prompts can be compared exactly. Grid contents are checked as the
 * comma-joined keys of column 0. cleanup() closes every subwindow and flushes deferred deletes
 * after each test, so each openList() call builds a fresh window.
 */
#include "app/Wiring.h"
#include "core/AppSettings.h"
#include "core/DateText.h"
#include "core/Schema.h"
#include "core/Sound.h"
#include "records/VisitRecord.h"
#include "tests/support/FakeClock.h"
#include "tests/support/SoundRecorder.h"
#include "tests/ui/visit/VisitFixture.h"
#include "ui/company/mdiCompany.h"
#include "ui/contact/mdiLinkMan.h"
#include "ui/main/mdiTobrin.h"
#include "ui/visit/VisitMenu.h"
#include "ui/visit/mdiVisit.h"

#include <QAction>
#include <QComboBox>
#include <QMdiArea>
#include <QPushButton>

using namespace fixture;
using namespace gui;

namespace {
// Comma-joined keys the grid shows when it lists all six fixture visits in its default order.
const QString kAll = QStringLiteral("1,2,3,4,5,6");
// The no-data message shown when a search matches nothing; query() expects it under the 提示
// caption, while every other message in that test is expected under 错误.
const QString kNoData = QStringLiteral("没有找到任何数据！");

// Wires the main menu before triggering it so the action is connected, then returns the visit
// window the main form hosts; the result can be null, and callers check it with QVERIFY.
mdiVisit* openList() {
    mdiTobrin* main = mdiTobrin::instance();
    WireMainMenu(*main);
    main->action(QStringLiteral("mnuVisitList"))->trigger();
    return main->child<mdiVisit>();
}
} // namespace

// Each private slot runs as one test; a slot ending in _data supplies rows that QFETCH reads in
// the slot of the same name.
class TestVisitList : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup();
    void opensWithAllVisits();
    void query_data();
    void query();
    void rangeBoxesFillTogether();
    void clearButtonKeepsRange();
    void deleteVisit_data();
    void deleteVisit();
    void editFromGrid();
    void doubleClick_data();
    void doubleClick();
    void addListsNewVisit();
    void allDatesClearsRange();
    void headerSorts_data();
    void headerSorts();
    void writesFromElsewhereRefresh();
    void contactVisits_data();
    void contactVisits();
    void companyVisits();
    void hooksOfOtherLists();
    void layoutKeepsButtonsBottomRight();
};

// Runs after every test function and after every data row. It resets ClickEdit because
// doubleClick() sets it, closes subwindows so the next openList() creates a new window, and
// processes pending deferred deletes so closed windows do not linger into the next test.
void TestVisitList::cleanup() {
    AppSettings.ClickEdit = false;
    // The exists() guard makes cleanup skip the close when no main window has been made.
    if (mdiTobrin::exists())
        mdiTobrin::instance()->mdiArea()->closeAllSubWindows();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Checks the state of a freshly opened list: title, every visit listed, column count, an empty
// query item, empty range boxes, and no prompt.
void TestVisitList::opensWithAllVisits() {
    TempHome home;
    QVERIFY(home.ok());
    QVERIFY(insertVisits(home));
    // Pins today to 2026-08-20, which is the date both pickers are expected to show on open.
    FakeClock clock(QDateTime(QDate(2026, 8, 20), QTime(9, 0)));
    FakePrompt prompt;
    mdiVisit* w = openList();
    QVERIFY(w);
    QCOMPARE(w->windowTitle(), QStringLiteral("拜访日程记录"));
    QCOMPARE(keys(w->grid()), kAll);
    // 17 columns: the ID in column 0 plus the 16 fields that editFromGrid() reads from columns 1
    // to 16.
    QCOMPARE(w->grid().Cols(), 17);
    auto* item = need<QComboBox>(*w, QStringLiteral("cboQueryItem"));
    QStringList items;
    for (int i = 0; i < item->count(); ++i)
        items << item->itemText(i);
    // The combo lists the visit table's columns in schema order, then the all-fields item; <<
    // appends to the returned list to build the expected one.
    QCOMPARE(items, Schema::columnNames(QStringLiteral("拜访")) << QStringLiteral("全部字段"));
    // No item is selected at start. The "no item lists all" row of query() depends on this.
    QCOMPARE(item->currentText(), QString());
    for (int i = 0; i < 2; ++i) {
        QVERIFY(text(*w, QStringLiteral("txtDayQuery_%1").arg(i)).isEmpty());
        QCOMPARE(need<VisitUi::DatePicker>(*w, QStringLiteral("dpQuery_%1").arg(i))->date(),
                 QDate(2026, 8, 20));
    }
    // Opening the list must not show any message or dialog.
    QVERIFY(prompt.records.isEmpty());
    // The other visit menu items bring up the same window.
    for (const char* name : {"mnuVisitList", "mnuVisitAdd", "mnuVisitEdit", "mnuVisitDel"})
        QVERIFY2(mdiTobrin::instance()->action(QString::fromLatin1(name))->isEnabled(), name);
    // Edit and delete from the menu must bring back the existing window rather than open a second
    // one; the two checks below assert the same pointer and a single subwindow.
    mdiTobrin::instance()->action(QStringLiteral("mnuVisitEdit"))->trigger();
    mdiTobrin::instance()->action(QStringLiteral("mnuVisitDel"))->trigger();
    QCOMPARE(mdiTobrin::instance()->child<mdiVisit>(), w);
    QCOMPARE(mdiTobrin::instance()->mdiArea()->subWindowList().size(), 1);
}

// Each row names the query item, the keyword, an optional date range, the keys the grid lists
// afterwards, and the start of the one expected message (empty when none). An invalid QDate means
// no range is picked.
void TestVisitList::query_data() {
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<QString>("expected"); // keys listed afterwards
    QTest::addColumn<QString>("message");  // start of the first message, if any
    const QDate none;
    const QDate a1(2026, 8, 1), a2(2026, 8, 2), a3(2026, 8, 3), a14(2026, 8, 14), a15(2026, 8, 15),
        a16(2026, 8, 16), a31(2026, 8, 31);

    // With no query item selected, the keyword is ignored and every visit stays listed.
    QTest::newRow("no item lists all") << ""
                                       << "x" << none << none << kAll << "";
    // For a single text item the keyword must equal a whole value, so 张三 does not find visit 4,
    // whose names are 张三丰.
    QTest::newRow("text equality") << "受访人"
                                   << "张三" << none << none << "1,2"
                                   << "";
    // The range includes both ends. Visit 1, starting 2026-08-01, is found with a range beginning
    // on that day; visit 2, starting 2026-08-15, is found with a range ending on that day. A range
    // of 3 to 14 August finds neither.
    QTest::newRow("text, first day of range counts") << "受访人"
                                                     << "张三" << a1 << a14 << "1"
                                                     << "";
    QTest::newRow("text, last day of range counts") << "受访人"
                                                    << "张三" << a2 << a15 << "2"
                                                    << "";
    QTest::newRow("text, one-day range") << "受访人"
                                         << "张三" << a15 << a15 << "2"
                                         << "";
    QTest::newRow("text, range without visits") << "受访人"
                                                << "张三" << a3 << a14 << "" << kNoData;
    // All fields matches the keyword anywhere in a visit. Adding a range narrows 1,2,3,5 to the
    // two visits inside 1–15 August.
    QTest::newRow("all fields") << "全部字段"
                                << "王五" << none << none << "1,2,3,5"
                                << "";
    QTest::newRow("all fields in a range") << "全部字段"
                                           << "王五" << a1 << a15 << "1,2"
                                           << "";
    // A single quote is searched for as a character, not treated as statement syntax.
    QTest::newRow("all fields: quote") << "全部字段"
                                       << "'" << none << none << "3,6"
                                       << "";
    // Here % is searched for as a literal character, so only visit 6, holding 50%_off, matches.
    QTest::newRow("all fields: % is plain text") << "全部字段"
                                                 << "%" << none << none << "6"
                                                 << "";
    QTest::newRow("all fields: nothing") << "全部字段"
                                         << "无此事" << none << none << "" << kNoData;
    QTest::newRow("quote in keyword") << "受访人"
                                      << "O'Brien" << none << none << "6"
                                      << "";
    // A keyword carrying quote-and-OR syntax must match nothing, just like any other name that is
    // absent.
    QTest::newRow("injection attempt") << "受访人"
                                       << "x' or '1'='1" << none << none << "" << kNoData;
    // A keyword made only of spaces is not treated as empty: it ends with the no-data prompt, not
    // the prompt asking for a keyword.
    QTest::newRow("blank keyword means 0") << "受访人"
                                           << "  " << none << none << "" << kNoData;
    // % and _ in a text item are literal, so 50%_off finds visit 6, but a lone % equals no value
    // and finds nothing.
    QTest::newRow("% and _ are plain text") << "实施人员"
                                            << "50%_off" << none << none << "6"
                                            << "";
    QTest::newRow("lone %") << "实施人员"
                            << "%" << none << none << "" << kNoData;
    // An empty keyword prompts for one and leaves the full list in place.
    QTest::newRow("empty keyword") << "受访人"
                                   << "" << none << none << kAll << "请输入待搜索的关键字！";
    // Date items accept both padded and unpadded month and day. The end date row below shows that
    // slashes are accepted as well.
    QTest::newRow("date 2026-8-1") << "工作开始时间"
                                   << "2026-8-1" << none << none << "1"
                                   << "";
    QTest::newRow("date 2026-08-01") << "工作开始时间"
                                     << "2026-08-01" << none << none << "1"
                                     << "";
    QTest::newRow("date in range") << "工作开始时间"
                                   << "2026-08-15" << a1 << a31 << "2"
                                   << "";
    QTest::newRow("date, range bound") << "工作开始时间"
                                       << "2026-08-15" << a15 << a16 << "2"
                                       << "";
    // The keyword date and the picked range must both hold: 2026-08-15 lies before a 16–31 August
    // range, so nothing is listed.
    QTest::newRow("date outside range") << "工作开始时间"
                                        << "2026-08-15" << a16 << a31 << "" << kNoData;
    // Date columns match by day, so every visit registered on 2026-08-01 is found, here 4, 5 and
    // 6.
    QTest::newRow("registration date") << "登记时间"
                                       << "2026-8-1" << none << none << "4,5,6"
                                       << "";
    QTest::newRow("end date") << "工作结束时间"
                              << "2026/8/1" << none << none << "6"
                              << "";
    QTest::newRow("reminder date") << "开始提醒时间"
                                   << "2026-8-10" << none << none << "2"
                                   << "";
    // Text that is not a date, or a day that does not exist such as 30 February, gives an error
    // that quotes the text and leaves the grid listing everything.
    QTest::newRow("not a date") << "工作开始时间"
                                << "abc" << none << none << kAll << "“abc”不是有效的日期";
    QTest::newRow("impossible date") << "登记时间"
                                     << "2026-2-30" << none << none << kAll << "“2026-2-30”不是有效的日期";
    // ID is compared as a number: 007 is 7, which no visit has, while 002 finds visit 2.
    QTest::newRow("ID 007") << "ID"
                            << "007" << none << none << "" << kNoData;
    QTest::newRow("ID 002") << "ID"
                            << "002" << none << none << "2"
                            << "";
    // Fractional IDs round half to even: 2.5 becomes 2, 3.5 becomes 4, and 4.51 becomes 5. A
    // leading + is accepted.
    QTest::newRow("ID 2.5 rounds to even") << "ID"
                                           << "2.5" << none << none << "2"
                                           << "";
    QTest::newRow("ID 3.5 rounds to even") << "ID"
                                           << "3.5" << none << none << "4"
                                           << "";
    QTest::newRow("ID 4.51") << "ID"
                             << "4.51" << none << none << "5"
                             << "";
    QTest::newRow("ID +5") << "ID"
                           << "+5" << none << none << "5"
                           << "";
    // 2147483647 still parses and simply matches nothing. One more than that, exponent forms, &H
    // forms and letters all give the numbers-only error, with the grid unchanged.
    QTest::newRow("ID largest 32-bit") << "ID"
                                       << "2147483647" << none << none << "" << kNoData;
    QTest::newRow("ID beyond 32 bits") << "ID"
                                       << "2147483648" << none << none << kAll << "只能输入数字！";
    QTest::newRow("ID 99999999999") << "ID"
                                    << "99999999999" << none << none << kAll << "只能输入数字！";
    QTest::newRow("ID 1e12") << "ID"
                             << "1e12" << none << none << kAll << "只能输入数字！";
    QTest::newRow("ID &H10") << "ID"
                             << "&H10" << none << none << kAll << "只能输入数字！";
    QTest::newRow("ID abc") << "ID"
                            << "abc" << none << none << kAll << "只能输入数字！";
    // An ID search still honours the range: visit 2 starts on 15 August, outside 1–14 August.
    QTest::newRow("ID in one-day range") << "ID"
                                         << "1" << a1 << a1 << "1"
                                         << "";
    QTest::newRow("ID outside range") << "ID"
                                      << "2" << a1 << a14 << "" << kNoData;
}

// Drives one query_data row through the widgets the way a user would, then checks the grid keys
// and the prompt messages.
void TestVisitList::query() {
    QFETCH(QString, item);
    QFETCH(QString, keyword);
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(QString, expected);
    QFETCH(QString, message);
    TempHome home;
    QVERIFY(home.ok());
    QVERIFY(insertVisits(home));
    FakeClock clock(QDateTime(QDate(2026, 8, 20), QTime(9, 0)));
    FakePrompt prompt;
    mdiVisit* w = openList();
    QVERIFY(w);
    // Picking both dates also fills the text boxes, in the form DateText::format gives.
    if (from.isValid()) {
        QVERIFY(pickDate(*w, QStringLiteral("dpQuery_0"), from));
        QVERIFY(pickDate(*w, QStringLiteral("dpQuery_1"), to));
        QCOMPARE(text(*w, QStringLiteral("txtDayQuery_0")), DateText::format(from));
        QCOMPARE(text(*w, QStringLiteral("txtDayQuery_1")), DateText::format(to));
    }
    auto* items = need<QComboBox>(*w, QStringLiteral("cboQueryItem"));
    // findText returns -1 for text not in the combo, which leaves the combo with no current item.
    items->setCurrentIndex(items->findText(item));
    type(*w, QStringLiteral("txtKeyword"), keyword);
    // Confirms the typed keyword reached the box unaltered, including spaces, quotes and % signs.
    QCOMPARE(text(*w, QStringLiteral("txtKeyword")), keyword);
    click(*w, QStringLiteral("cmdQuery"));
    QCOMPARE(keys(w->grid()), expected);
    const auto msgs = prompt.messages();
    // When no message is expected, any message fails the row, and the first one is shown in the
    // report.
    if (message.isEmpty()) {
        QVERIFY2(msgs.isEmpty(), qPrintable(msgs.value(0).text));
        return;
    }
    // Exactly one message is allowed. startsWith is used because error texts continue past the
    // quoted part. The caption separates the no-data notice from errors.
    QCOMPARE(msgs.size(), 1);
    QVERIFY2(msgs[0].text.startsWith(message), qPrintable(msgs[0].text));
    QCOMPARE(msgs[0].caption, message == kNoData ? QStringLiteral("提示") : QStringLiteral("错误"));
}

// Picking only one end of the range fills the other box, so a search always has both bounds.
void TestVisitList::rangeBoxesFillTogether() {
    TempHome home;
    QVERIFY(home.ok());
    QVERIFY(insertVisits(home));
    FakeClock clock(QDateTime(QDate(2026, 8, 20), QTime(9, 0)));
    FakePrompt prompt;
    {
        // Only the last date: the first box takes the same date, a one-day range.
        mdiVisit* w = openList();
        // Picking only the end date copies 2026-08-15 into the start box. The resulting one-day
        // range finds only visit 2.
        QVERIFY(pickDate(*w, QStringLiteral("dpQuery_1"), QDate(2026, 8, 15)));
        QCOMPARE(text(*w, QStringLiteral("txtDayQuery_0")), QStringLiteral("2026-08-15"));
        auto* items = need<QComboBox>(*w, QStringLiteral("cboQueryItem"));
        items->setCurrentIndex(items->findText(QStringLiteral("受访人")));
        type(*w, QStringLiteral("txtKeyword"), QStringLiteral("张三"));
        click(*w, QStringLiteral("cmdQuery"));
        QCOMPARE(keys(w->grid()), QStringLiteral("2"));
        // Closes and destroys this window so the next openList() starts with empty range boxes.
        mdiTobrin::instance()->mdiArea()->closeAllSubWindows();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    {
        // Only the first date: the last box takes the last picker's date (today).
        mdiVisit* w = openList();
        QVERIFY(pickDate(*w, QStringLiteral("dpQuery_0"), QDate(2026, 8, 1)));
        // Picking only the start date fills the end box from the end picker, which still shows the
        // clock's 2026-08-20. 1–20 August then covers visits 1 and 2.
        QCOMPARE(text(*w, QStringLiteral("txtDayQuery_1")), QStringLiteral("2026-08-20"));
        auto* items = need<QComboBox>(*w, QStringLiteral("cboQueryItem"));
        items->setCurrentIndex(items->findText(QStringLiteral("受访人")));
        type(*w, QStringLiteral("txtKeyword"), QStringLiteral("张三"));
        click(*w, QStringLiteral("cmdQuery"));
        QCOMPARE(keys(w->grid()), QStringLiteral("1,2"));
    }
    QVERIFY(prompt.records.isEmpty());
}

// Needs no visits; it checks only what the clear button resets.
void TestVisitList::clearButtonKeepsRange() {
    TempHome home;
    QVERIFY(home.ok());
    FakeClock clock(QDateTime(QDate(2026, 8, 20), QTime(9, 0)));
    FakePrompt prompt;
    mdiVisit* w = openList();
    QVERIFY(pickDate(*w, QStringLiteral("dpQuery_0"), QDate(2026, 8, 1)));
    auto* items = need<QComboBox>(*w, QStringLiteral("cboQueryItem"));
    items->setCurrentIndex(3);
    type(*w, QStringLiteral("txtKeyword"), QStringLiteral("abc"));
    // Typed keys never change the query item.
    QTest::keyClicks(items, QStringLiteral("I"));
    QCOMPARE(items->currentIndex(), 3);
    // ExBtn1 empties the item and keyword but leaves the picked date range in its box.
    click(*w, QStringLiteral("ExBtn1"));
    QCOMPARE(items->currentText(), QString());
    QCOMPARE(text(*w, QStringLiteral("txtKeyword")), QString());
    QCOMPARE(text(*w, QStringLiteral("txtDayQuery_0")), QStringLiteral("2026-08-01"));
}

// Columns: the answer given to the confirm, SQL run after the row is selected but before deleting,
// the keys stored afterwards, whether the delete sound plays, and a fragment expected in an error
// message.
void TestVisitList::deleteVisit_data() {
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("remaining"); // keys in the table afterwards
    QTest::addColumn<bool>("sound");
    QTest::addColumn<QString>("error");
    QTest::newRow("cancelled") << false << "" << kAll << false << "";
    QTest::newRow("deleted") << true << ""
                             << "1,3,4,5,6" << true << "";
    // The row vanishes after it is shown. The confirm still appears, then an error containing
    // 已不存在, no sound plays, and the grid is refilled from the table.
    QTest::newRow("row already gone") << true << "DELETE FROM 拜访 WHERE ID=2"
                                      << "1,3,4,5,6" << false << "已不存在";
    // A trigger aborts every delete with its own text. That text must reach the error message, and
    // the table keeps all six visits.
    QTest::newRow("delete refused")
        << true
        << "CREATE TRIGGER no_del BEFORE DELETE ON 拜访 BEGIN SELECT RAISE(ABORT, "
           "'不许删除'); END"
        << kAll << false << "不许删除";
}

void TestVisitList::deleteVisit() {
    QFETCH(bool, confirm);
    QFETCH(QString, fixture);
    QFETCH(QString, remaining);
    QFETCH(bool, sound);
    QFETCH(QString, error);
    TempHome home;
    QVERIFY(home.ok());
    QVERIFY(insertVisits(home));
    FakeClock clock(QDateTime(QDate(2026, 8, 20), QTime(9, 0)));
    FakePrompt prompt;
    SoundRecorder rec;
    // Creates an empty file at the path WaveFiles holds at index 2, the sound a successful delete
    // is expected to play.
    QVERIFY(QDir().mkpath(home.file(QStringLiteral("wave"))));
    QFile wave(WaveFiles.value(2));
    QVERIFY(wave.open(QIODevice::WriteOnly));
    wave.close();
    mdiVisit* w = openList();
    // Without a selected row nothing happens.
    w->grid().SetRow(0);
    click(*w, QStringLiteral("cmdDelVisit"));
    QVERIFY(prompt.records.isEmpty());

    // rowOf finds the grid row whose column 0 holds 2. The fixture SQL runs only after this, so
    // the grid still shows the row when delete is clicked.
    w->grid().SetRow(rowOf(w->grid(), 0, QStringLiteral("2")));
    if (!fixture.isEmpty())
        QVERIFY(home.raw(fixture));
    // Queues the answer the fake prompt gives to the OK/Cancel confirm.
    prompt.answer(confirm ? Prompt::Answer::Ok : Prompt::Answer::Cancel);
    click(*w, QStringLiteral("cmdDelVisit"));
    const auto msgs = prompt.messages();
    QVERIFY(!msgs.isEmpty());
    // The confirm names the ID and is checked in every row, including the cancelled one.
    QCOMPARE(msgs[0].text, QStringLiteral("你确定要删除编号为 2 的日程信息吗？"));
    QCOMPARE(msgs[0].caption, QStringLiteral("提示"));
    QCOMPARE(msgs[0].buttons, Prompt::Buttons::OkCancel);
    // Reads the stored keys directly from the table rather than from the grid.
    QStringList stored;
    for (const auto& row : visits())
        stored << row[0].toString();
    QCOMPARE(stored.join(QLatin1Char(',')), remaining);
    // Exactly one sound, and only after a real delete; a cancel, a vanished row or a refusal plays
    // none.
    QCOMPARE(rec.played, sound ? QStringList{WaveFiles.value(2)} : QStringList{});
    if (sound)
        QVERIFY(rec.played[0].endsWith(QStringLiteral("Del.wav")));
    // Success or cancel shows only the confirm. Failures add a second message captioned 错误 that
    // starts with 查询错误 and includes the database text.
    if (error.isEmpty()) {
        QCOMPARE(msgs.size(), 1);
    } else {
        QCOMPARE(msgs.size(), 2);
        QCOMPARE(msgs[1].caption, QStringLiteral("错误"));
        QVERIFY2(msgs[1].text.startsWith(QStringLiteral("查询错误")) && msgs[1].text.contains(error),
                 qPrintable(msgs[1].text));
    }
    // After a delete (or a vanished row) the grid lists what is left; a refusal keeps it.
    QCOMPARE(keys(w->grid()), remaining);
}

// Checks that edit does nothing without a row selected. With a search active, it then checks that
// the edit dialog is filled from the selected grid row, saves a note, and keeps the search.
void TestVisitList::editFromGrid() {
    TempHome home;
    QVERIFY(home.ok());
    QVERIFY(insertVisits(home));
    FakeClock clock(QDateTime(QDate(2026, 8, 20), QTime(9, 0)));
    FakePrompt prompt;
    mdiVisit* w = openList();
    w->grid().SetRow(0);
    click(*w, QStringLiteral("cmdEditVisit"));
    QVERIFY(prompt.records.isEmpty());

    auto* items = need<QComboBox>(*w, QStringLiteral("cboQueryItem"));
    items->setCurrentIndex(items->findText(QStringLiteral("受访人")));
    type(*w, QStringLiteral("txtKeyword"), QStringLiteral("张三"));
    click(*w, QStringLiteral("cmdQuery"));
    QCOMPARE(keys(w->grid()), QStringLiteral("1,2"));
    w->grid().SetRow(rowOf(w->grid(), 0, QStringLiteral("2")));
    // Box names are listed in grid column order 1 to 16, so boxes[c] pairs with cells[c].
    const char* const boxes[] = {"txtVisited",    "txtLinkMan_0", "txtVisit",   "txtVisitor",
                                 "txtLinkMan_1",  "txtRecord",    "cboOver",    "cboImportant",
                                 "txtVisitStart", "txtVisitEnd",  "cboRemind",  "txtRemindStart",
                                 "txtRemindEnd",  "txtIntent",    "txtProject", "txtNote"};
    QStringList cells;
    for (int c = 1; c <= 16; ++c)
        cells << w->grid().TextMatrix(w->grid().Row(), c);
    // The callback gets the edit dialog while it is open. It checks SelectedId and each field
    // against the grid cells, then saves. allUsed() below confirms the callback ran.
    prompt.onDialog([&](QDialog& d) {
        QCOMPARE(d.objectName(), QStringLiteral("frmEditVisit"));
        QCOMPARE(SelectedId, 2L);
        for (int c = 0; c < 16; ++c)
            QCOMPARE(text(d, QString::fromLatin1(boxes[c])), cells[c]);
        type(d, QStringLiteral("txtNote"), QStringLiteral("已回访"));
        click(d, QStringLiteral("cmdSave"));
        QVERIFY(!d.isVisible());
    });
    click(*w, QStringLiteral("cmdEditVisit"));
    QVERIFY(prompt.allUsed());
    QVERIFY(prompt.messages().isEmpty());
    // Field 16 of the stored row is the note, matching txtNote being last in the box list.
    QCOMPARE(visits(QStringLiteral(" where [ID]=2")).value(0).value(16).toString(), QStringLiteral("已回访"));
    // The search stays, with the edited visit current.
    QCOMPARE(keys(w->grid()), QStringLiteral("1,2"));
    QCOMPARE(w->grid().TextMatrix(w->grid().Row(), 0), QStringLiteral("2"));
}

void TestVisitList::doubleClick_data() {
    QTest::addColumn<bool>("clickEdit");
    QTest::newRow("ClickEdit on") << true;
    QTest::newRow("ClickEdit off") << false;
}

// Mouse events need a shown, exposed main window, since the clicks go to the grid viewport at a
// cell's visual rectangle.
void TestVisitList::doubleClick() {
    QFETCH(bool, clickEdit);
    TempHome home;
    QVERIFY(home.ok());
    QVERIFY(insertVisits(home));
    FakeClock clock(QDateTime(QDate(2026, 8, 20), QTime(9, 0)));
    FakePrompt prompt;
    mdiTobrin::instance()->show();
    mdiVisit* w = openList();
    AppSettings.ClickEdit = clickEdit;
    QVERIFY(QTest::qWaitForWindowExposed(mdiTobrin::instance()));
    Grid& g = w->grid();
    // Model row 2 is the third data row. Grid rows count from 1, so Row() becomes 3 and the dialog
    // opens for ID 3.
    const QRect cell = g.visualRect(g.model()->index(2, 1));
    // A first click selects the row, as a user's double-click starts with one.
    QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(g.Row(), 3);
    QTest::mouseDClick(g.viewport(), Qt::LeftButton, {}, cell.center());
    // Only with ClickEdit on does a double-click open the edit dialog; with it off, nothing is
    // shown.
    if (clickEdit) {
        QCOMPARE(prompt.records.size(), 1);
        QCOMPARE(prompt.records[0].dialogName, QStringLiteral("frmEditVisit"));
        QCOMPARE(SelectedId, 3L);
    } else {
        QVERIFY(prompt.records.isEmpty());
    }
    // Hidden again so later tests do not start with a shown main window.
    mdiTobrin::instance()->hide();
}

// A saved new visit (ID 7) joins the current 张三 results even though it does not match, and becomes
// current at row 3, after 1 and 2. A cancelled add neither reloads nor moves the current row.
void TestVisitList::addListsNewVisit() {
    TempHome home;
    QVERIFY(home.ok());
    QVERIFY(insertVisits(home));
    FakeClock clock(QDateTime(QDate(2026, 8, 20), QTime(9, 0)));
    FakePrompt prompt;
    mdiVisit* w = openList();
    auto* items = need<QComboBox>(*w, QStringLiteral("cboQueryItem"));
    items->setCurrentIndex(items->findText(QStringLiteral("受访人")));
    type(*w, QStringLiteral("txtKeyword"), QStringLiteral("张三"));
    click(*w, QStringLiteral("cmdQuery"));
    QCOMPARE(keys(w->grid()), QStringLiteral("1,2"));
    prompt.onDialog([](QDialog& d) {
        QCOMPARE(d.objectName(), QStringLiteral("frmAddVisit"));
        setText(d, QStringLiteral("txtLinkMan_0"), QStringLiteral("甲"));
        setText(d, QStringLiteral("txtLinkMan_1"), QStringLiteral("乙"));
        setText(d, QStringLiteral("txtVisitor"), QStringLiteral("丙"));
        QVERIFY(pickDate(d, QStringLiteral("dpVisitStart"), QDate(2026, 9, 1)));
        QVERIFY(pickDate(d, QStringLiteral("dpVisitEnd"), QDate(2026, 9, 1)));
        click(d, QStringLiteral("cmdSave"));
    });
    click(*w, QStringLiteral("cmdAddVisit"));
    QVERIFY(prompt.allUsed());
    QCOMPARE(visits().size(), 7);
    // The search stays and the new visit is listed with it, current.
    QCOMPARE(keys(w->grid()), QStringLiteral("1,2,7"));
    QCOMPARE(w->grid().Row(), 3);
    // Cancelled: nothing reloads, the current row stays.
    w->grid().SetRow(1);
    prompt.onDialog([](QDialog& d) { click(d, QStringLiteral("cmdCancel")); });
    click(*w, QStringLiteral("cmdAddVisit"));
    QCOMPARE(keys(w->grid()), QStringLiteral("1,2,7"));
    QCOMPARE(w->grid().Row(), 1);
}

// cmdAllDates empties both boxes and reruns the current search without a range, moving to the
// first row. A later single pick again fills both boxes.
void TestVisitList::allDatesClearsRange() {
    TempHome home;
    QVERIFY(home.ok());
    QVERIFY(insertVisits(home));
    FakeClock clock(QDateTime(QDate(2026, 8, 20), QTime(9, 0)));
    FakePrompt prompt;
    mdiVisit* w = openList();
    QVERIFY(pickDate(*w, QStringLiteral("dpQuery_0"), QDate(2026, 8, 10)));
    QVERIFY(pickDate(*w, QStringLiteral("dpQuery_1"), QDate(2026, 8, 20)));
    auto* items = need<QComboBox>(*w, QStringLiteral("cboQueryItem"));
    items->setCurrentIndex(items->findText(QStringLiteral("受访人")));
    type(*w, QStringLiteral("txtKeyword"), QStringLiteral("张三"));
    click(*w, QStringLiteral("cmdQuery"));
    QCOMPARE(keys(w->grid()), QStringLiteral("2"));
    // The boxes empty and the search lists every date at once.
    click(*w, QStringLiteral("cmdAllDates"));
    QCOMPARE(text(*w, QStringLiteral("txtDayQuery_0")), QString());
    QCOMPARE(text(*w, QStringLiteral("txtDayQuery_1")), QString());
    QCOMPARE(keys(w->grid()), QStringLiteral("1,2"));
    QCOMPARE(w->grid().TextMatrix(w->grid().Row(), 0), QStringLiteral("1"));
    click(*w, QStringLiteral("cmdQuery"));
    QCOMPARE(keys(w->grid()), QStringLiteral("1,2"));
    // A new range after clearing: both boxes fill together again.
    QVERIFY(pickDate(*w, QStringLiteral("dpQuery_1"), QDate(2026, 8, 1)));
    QCOMPARE(text(*w, QStringLiteral("txtDayQuery_0")), QStringLiteral("2026-08-01"));
    click(*w, QStringLiteral("cmdQuery"));
    QCOMPARE(keys(w->grid()), QStringLiteral("1"));
    QVERIFY(prompt.records.isEmpty());
    // The button fits its caption, and the top row its window at the least width.
    w->resize(100, 100);
    QCoreApplication::processEvents();
    auto* button = need<QPushButton>(*w, QStringLiteral("cmdAllDates"));
    QVERIFY(button->width() >= button->fontMetrics().horizontalAdvance(button->text()) + 8);
    QVERIFY(button->geometry().right() < w->width());
}

// Rows give the column, the number of header clicks (1 ascending, 2 descending) and the resulting
// order. Visits 1 and 2 share 张三 and keep their mutual order both ways. An empty reminder date
// sorts before visit 2's 2026-08-10.
void TestVisitList::headerSorts_data() {
    QTest::addColumn<int>("col");
    QTest::addColumn<int>("clicks");
    QTest::addColumn<QString>("expected");
    QTest::newRow("受访人 by pinyin, Latin last") << 2 << 1 << "5,3,1,2,4,6";
    QTest::newRow("受访人 descending") << 2 << 2 << "6,4,1,2,3,5";
    QTest::newRow("工作开始时间 by date") << 9 << 1 << "5,1,6,2,3,4";
    QTest::newRow("工作开始时间 descending") << 9 << 2 << "4,3,2,6,1,5";
    QTest::newRow("开始提醒时间: empty first") << 12 << 1 << "1,3,4,5,6,2";
    QTest::newRow("ID descending") << 0 << 2 << "6,5,4,3,2,1";
}

void TestVisitList::headerSorts() {
    QFETCH(int, col);
    QFETCH(int, clicks);
    QFETCH(QString, expected);
    TempHome home;
    QVERIFY(home.ok());
    QVERIFY(insertVisits(home));
    FakeClock clock(QDateTime(QDate(2026, 8, 20), QTime(9, 0)));
    FakePrompt prompt;
    // A standalone window, not inside the MDI area, wide enough that the header sections can be
    // clicked.
    mdiVisit w;
    w.resize(1200, 500);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    for (int i = 0; i < clicks; ++i)
        clickHeader(&w.grid(), col);
    QCOMPARE(keys(w.grid()), expected);
    // A search keeps the order.
    auto* items = need<QComboBox>(w, QStringLiteral("cboQueryItem"));
    items->setCurrentIndex(items->findText(QStringLiteral("全部字段")));
    type(w, QStringLiteral("txtKeyword"), QStringLiteral("甲公司"));
    click(w, QStringLiteral("cmdQuery"));
    QStringList kept;
    // The expected result after searching is the sorted order restricted to visits 1, 2 and 4, the
    // ones holding 甲公司.
    for (const QString& k : expected.split(QLatin1Char(',')))
        if (k == QLatin1String("1") || k == QLatin1String("2") || k == QLatin1String("4"))
            kept << k;
    QCOMPARE(keys(w.grid()), kept.join(QLatin1Char(',')));
}

// Visits written straight through the store, bypassing this window, must still reach the grid.
// QTRY_COMPARE polls because the refresh arrives through the event loop.
void TestVisitList::writesFromElsewhereRefresh() {
    TempHome home;
    QVERIFY(home.ok());
    QVERIFY(insertVisits(home));
    FakeClock clock(QDateTime(QDate(2026, 8, 20), QTime(9, 0)));
    FakePrompt prompt;
    mdiVisit* w = openList();
    w->grid().SetRow(3);
    // A visit added from elsewhere (here straight through its store, as an import does).
    Records::VisitRecord r;
    r.setValue(QStringLiteral("受访人"), QStringLiteral("甲"));
    r.setValue(QStringLiteral("实施人员"), QStringLiteral("乙"));
    r.setValue(QStringLiteral("责任人"), QStringLiteral("丙"));
    r.setValue(QStringLiteral("工作开始时间"), QStringLiteral("2026-09-01"));
    r.setValue(QStringLiteral("工作结束时间"), QStringLiteral("2026-09-01"));
    const Records::WriteResult written = Records::VisitStore().insert(r);
    QVERIFY2(written.ok, qPrintable(written.message));
    QTRY_COMPARE(keys(w->grid()), QStringLiteral("1,2,3,4,5,6,7"));
    // Appending visit 7 leaves row 3 current.
    QCOMPARE(w->grid().Row(), 3);
    // Deleted elsewhere: the row at its place becomes current.
    QVERIFY(Records::VisitStore().remove(3).status == Records::DeleteStatus::Deleted);
    QTRY_COMPARE(keys(w->grid()), QStringLiteral("1,2,4,5,6,7"));
    QCOMPARE(w->grid().Row(), 3);
    QVERIFY(prompt.records.isEmpty());
}

// Each row gives a contact name and the visits whose name fields hold it as a whole element, per
// the fixture summary below.
void TestVisitList::contactVisits_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    // 1: 受访人 张三, 实施 李四/王五; 2: 受访人 张三, 实施 张三/李四; 3: 实施 王/张三/李, 责任 李四;
    // 4: 张三丰 everywhere; 5: 受访人 李四, 实施 张三; 6: O'Brien, 50%_off, 小张三.
    QTest::newRow("张三") << "张三"
                          << "1,2,3,5";
    QTest::newRow("张三丰 only as itself") << "张三丰"
                                           << "4";
    QTest::newRow("李四 first, middle, last, responsible") << "李四"
                                                           << "1,2,3,4,5";
    QTest::newRow("one-character name as element") << "王"
                                                   << "3";
    QTest::newRow("王五") << "王五"
                          << "1,2,3,5";
    QTest::newRow("小张三 as responsible") << "小张三"
                                           << "6";
    QTest::newRow("part of a name") << "三"
                                    << "";
    QTest::newRow("% is not a wildcard") << "%"
                                         << "";
    QTest::newRow("_ is not a wildcard") << "_"
                                         << "";
    QTest::newRow("% inside a name") << "50%_off"
                                     << "6";
    QTest::newRow("quote") << "O'Brien"
                           << "6";
}

// The contact entry point opens the list filtered by name. GridFillEnabled must be true again
// afterwards. An empty result brings exactly the no-data prompt.
void TestVisitList::contactVisits() {
    QFETCH(QString, name);
    QFETCH(QString, expected);
    TempHome home;
    QVERIFY(home.ok());
    QVERIFY(insertVisits(home));
    FakeClock clock(QDateTime(QDate(2026, 8, 20), QTime(9, 0)));
    FakePrompt prompt;
    ShowContactVisits(name);
    QVERIFY(GridFillEnabled);
    mdiVisit* w = mdiTobrin::instance()->child<mdiVisit>();
    QVERIFY(w);
    QCOMPARE(keys(w->grid()), expected);
    QCOMPARE(prompt.texts(), expected.isEmpty() ? QStringList{kNoData} : QStringList{});
}

// Lists a company's visits by number and name. A second call refills the already open window. The
// same number with another name finds nothing, so the name text takes part in the match.
void TestVisitList::companyVisits() {
    TempHome home;
    QVERIFY(home.ok());
    QVERIFY(insertVisits(home));
    FakeClock clock(QDateTime(QDate(2026, 8, 20), QTime(9, 0)));
    FakePrompt prompt;
    ShowCompanyVisits(1, QStringLiteral("甲公司"));
    mdiVisit* w = mdiTobrin::instance()->child<mdiVisit>();
    QVERIFY(w);
    QVERIFY(GridFillEnabled);
    QCOMPARE(keys(w->grid()), QStringLiteral("1,2,4"));
    // An open list is refilled; a quote in the name is text.
    ShowCompanyVisits(3, QStringLiteral("丙'公司"));
    QCOMPARE(mdiTobrin::instance()->child<mdiVisit>(), w);
    QCOMPARE(keys(w->grid()), QStringLiteral("3"));
    // The same number with another name is another company text.
    ShowCompanyVisits(1, QStringLiteral("甲"));
    QCOMPARE(keys(w->grid()), QString());
    QCOMPARE(prompt.texts(), QStringList{kNoData});
}

// WireMainMenu sets the static hooks on the company and contact lists. Calling the contact hook
// gives the same 1,2,3,5 that ShowContactVisits("张三") gives.
void TestVisitList::hooksOfOtherLists() {
    WireMainMenu(*mdiTobrin::instance());
    QVERIFY(mdiCompany::ShowVisits);
    QVERIFY(mdiCompany::AddVisit);
    QVERIFY(mdiLinkMan::ShowVisits);
    QVERIFY(mdiLinkMan::AddVisit);
    TempHome home;
    QVERIFY(home.ok());
    QVERIFY(insertVisits(home));
    FakePrompt prompt;
    mdiLinkMan::ShowVisits(QStringLiteral("张三"));
    QCOMPARE(keys(mdiTobrin::instance()->child<mdiVisit>()->grid()), QStringLiteral("1,2,3,5"));
}

// Shrinking below the minimum leaves the window at least 646 by 300 (9700/15 and 4500/15 in
// integer division). At 1000 by 600, the four buttons sit left to right below the grid, each 88 by
// 30 (1320/15, 450/15). The last button ends within 2 pixels of the grid's right edge, and the
// grid grows to fill the window.
void TestVisitList::layoutKeepsButtonsBottomRight() {
    TempHome home;
    QVERIFY(home.ok());
    FakeClock clock(QDateTime(QDate(2026, 8, 20), QTime(9, 0)));
    FakePrompt prompt;
    mdiVisit w;
    w.show();
    w.resize(200, 100);
    QCoreApplication::processEvents();
    QVERIFY(w.width() >= 9700 / 15 && w.height() >= 4500 / 15);
    w.resize(1000, 600);
    QCoreApplication::processEvents();
    const QWidget* grid = need<QWidget>(w, QStringLiteral("grdVisitList"));
    QStringList order;
    int lastRight = 0;
    for (const char* name : {"cmdAddVisit", "cmdEditVisit", "cmdDelVisit", "cmdVisitOut"}) {
        const QWidget* b = need<QWidget>(w, QString::fromLatin1(name));
        QVERIFY(b->geometry().left() > lastRight);
        QVERIFY(b->geometry().top() > grid->geometry().bottom());
        lastRight = b->geometry().right();
        QCOMPARE(b->size(), QSize(1320 / 15, 450 / 15));
    }
    QVERIFY(qAbs(lastRight - grid->geometry().right()) <= 2);
    QVERIFY(grid->width() > 900 && grid->height() > 400);
}

// Generates main() with the application object. The .moc include is needed because the Q_OBJECT
// class is declared in this .cpp file.
QTEST_MAIN(TestVisitList)
#include "tst_mdiVisit.moc"
