/*
 * Drives the lunar calendar form through its widgets with the clock pinned, and checks what it
 * shows for the chosen day: the Gregorian line with weekday, the lunar line with year name, and
 * the cell texts, festivals, solar term and reminders. Each test pins the clock before
 * constructing frmCalendar, so the day it opens on is known. The month grid inside mvDate is
 * reached through QCalendarWidget's own table view, which is used to click, press keys, measure
 * cells and grab pixels. Tests that need reminders or custom festivals fill a temporary home's
 * database before the form is built.
 */
#include "calendar/clsdate.h"
#include "calendar/ui/LunarMonthView.h"
#include "calendar/ui/frmCalendar.h"
#include "core/JetSql.h"
#include "tests/support/FakeClock.h"
#include "tests/support/TempHome.h"
#include "tests/support/gui/FakePrompt.h"
#include "tests/support/gui/Gui.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QScreen>
#include <QTableView>
#include <QTest>

using gui::clickDay;
using gui::need;
using gui::text;

namespace {

// Returns the month grid: the table view QCalendarWidget names qt_calendar_calendarview, looked up
// by name inside the form's mvDate through need.
QTableView* grid(const frmCalendar& w) {
    return need<QTableView>(need<LunarMonthView>(w, QStringLiteral("mvDate")),
                            QStringLiteral("qt_calendar_calendarview"));
}

// The cell of `day`, which must be on the page shown.
QRect cellOf(LunarMonthView* view, const QDate& day) {
    // Selects the day so the grid's current index moves onto its cell, reads that index's
    // rectangle in viewport coordinates, then restores the old selection so later checks of the
    // selected day still hold.
    const QDate before = view->selectedDate();
    view->setSelectedDate(day);
    auto* table = view->findChild<QTableView*>();
    const QRect r = table->visualRect(table->currentIndex());
    view->setSelectedDate(before);
    return r;
}

} // namespace

// Qt Test runs each private slot as a test; a slot ending in _data supplies the rows that QFETCH
// and QTEST read in the slot of the same name.
class tst_frmCalendar : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void opensOnToday();
    void clickShowsTheDay_data();
    void clickShowsTheDay();
    void weekdayInChineseUnderAnyLocale();
    void pagingStaysInRange_data();
    void pagingStaysInRange();
    void cellTexts_data();
    void cellTexts();
    void paintsSelectionTodayAndLunarText();
    void dayDescription();
    void keyboard();
    void header();
    void gotoDate_data();
    void gotoDate();
    void badGotoDateKeepsTheDay();
    void festivalsAndRemindersFromTheDatabase();
    void busyDayCountsTheRest();
    void fitsAndGrows();
};

// Chinese (China) becomes the default locale for every later test; weekdayInChineseUnderAnyLocale
// swaps it only briefly.
void tst_frmCalendar::initTestCase() {
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
}

void tst_frmCalendar::opensOnToday() {
    // The clock is pinned before the form is built, so 2005-09-18, lunar 八月十五, is both today and
    // the selected day.
    FakeClock clock(QDateTime(QDate(2005, 9, 18), QTime(10, 0)));
    frmCalendar w;
    QCOMPARE(w.windowTitle(), QStringLiteral("农历查找工具"));
    auto* mvDate = w.findChild<QCalendarWidget*>("mvDate");
    QVERIFY(mvDate);
    QCOMPARE(mvDate->selectedDate(), QDate(2005, 9, 18));
    QCOMPARE(mvDate->minimumDate(), QDate(1900, 1, 1));
    QCOMPARE(mvDate->maximumDate(), QDate(2100, 12, 31));
    auto* cboYear = need<QComboBox>(w, "cboYear");
    // 201 entries are the years 1900 through 2100 inclusive, matching the date range checked
    // above.
    QCOMPARE(cboYear->count(), 201);
    QCOMPARE(cboYear->currentText(), QStringLiteral("2005年"));
    QCOMPARE(text(w, "cboMonth"), QStringLiteral("9月"));
    QCOMPARE(text(w, "Label1"), QStringLiteral("今天的日期是："));
    QCOMPARE(text(w, "Label2"), QStringLiteral("2005-09-18 星期日"));
    QCOMPARE(text(w, "Label3"), QStringLiteral("乙酉年(鸡) 八月十五 中秋节"));
    // No database open: the reminders say so instead of claiming there are none.
    QCOMPARE(text(w, "lblReminders"), QStringLiteral("提醒：无法读取数据库中的生日和拜访记录"));
    QVERIFY(w.findChild<QWidget*>("Image2"));
    QVERIFY(w.findChild<QWidget*>("Shape1"));
}

void tst_frmCalendar::clickShowsTheDay_data() {
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QString>("dateLine");
    QTest::addColumn<QString>("lunarLine");
    // Each row gives a day and the two lines the form must show after it is clicked; a lunar line
    // ending in a space has no festival or solar term after the lunar date.
    QTest::newRow("New Year's Eve") << QDate(2005, 2, 8) << "2005-02-08 星期二"
                                    << "甲申年(猴) 腊月三十 除夕";
    // Before the lunar new year the year name is still the old lunar year's.
    QTest::newRow("solar term before the lunar new year") << QDate(2005, 2, 4) << "2005-02-04 星期五"
                                                          << "甲申年(猴) 腊月廿六 立春";
    QTest::newRow("New Year's Eve 2026") << QDate(2026, 2, 16) << "2026-02-16 星期一"
                                         << "乙巳年(蛇) 腊月廿九 除夕";
    QTest::newRow("January of the old lunar year") << QDate(2026, 1, 20) << "2026-01-20 星期二"
                                                   << "乙巳年(蛇) 腊月初二 大寒";
    QTest::newRow("lunar new year") << QDate(2026, 2, 17) << "2026-02-17 星期二"
                                    << "丙午年(马) 正月初一 春节";
    QTest::newRow("leap fourth month") << QDate(2001, 5, 23) << "2001-05-23 星期三"
                                       << "辛巳年(蛇) 闰四月初一 ";
    QTest::newRow("leap sixth month") << QDate(2025, 7, 25) << "2025-07-25 星期五"
                                      << "乙巳年(蛇) 闰六月初一 ";
    QTest::newRow("leap second month") << QDate(2023, 3, 22) << "2023-03-22 星期三"
                                       << "癸卯年(兔) 闰二月初一 ";
    QTest::newRow("month after the leap month") << QDate(2023, 4, 20) << "2023-04-20 星期四"
                                                << "癸卯年(兔) 三月初一 谷雨";
    // 1900-01-31 is the first lunar date the form knows, so earlier days such as 1900-01-01 get
    // only the separating space.
    QTest::newRow("first lunar day") << QDate(1900, 1, 31) << "1900-01-31 星期三"
                                     << "庚子年(鼠) 正月初一 春节";
    QTest::newRow("before the lunar table") << QDate(1900, 1, 1) << "1900-01-01 星期一"
                                            << " ";
    QTest::newRow("last day of the range") << QDate(2100, 12, 31) << "2100-12-31 星期五"
                                           << "庚申年(猴) 腊月初一 ";
}

void tst_frmCalendar::clickShowsTheDay() {
    QFETCH(QDate, day);
    // Today is pinned away from every row's day, so Label1 must switch to the selected-day wording
    // after the click.
    FakeClock clock(QDateTime(QDate(2024, 6, 1), QTime(10, 0)));
    frmCalendar w;
    w.show();
    // The window is shown and exposed before clicking, so the grid has its final on-screen
    // geometry.
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    clickDay(w.findChild<QCalendarWidget*>("mvDate"), day);
    QCOMPARE(text(w, "Label1"), QStringLiteral("您选择的日期是："));
    QTEST(text(w, "Label2"), "dateLine");
    QTEST(text(w, "Label3"), "lunarLine");
}

void tst_frmCalendar::weekdayInChineseUnderAnyLocale() {
    // The C locale is the default only while the form is built; the old default is put back before
    // the compare, because a failing QCOMPARE returns at once and would leave later tests in the
    // wrong locale.
    const QLocale before;
    QLocale::setDefault(QLocale::c());
    FakeClock clock(QDateTime(QDate(2025, 7, 25), QTime(10, 0)));
    frmCalendar w;
    QLocale::setDefault(before);
    QCOMPARE(text(w, "Label2"), QStringLiteral("2025-07-25 星期五"));
}

void tst_frmCalendar::pagingStaysInRange_data() {
    QTest::addColumn<QDate>("selected");
    QTest::addColumn<int>("pageYear");
    QTest::addColumn<int>("pageMonth");
    QTest::addColumn<QDate>("expected");
    // Pages outside 1900–2100 are pulled back into range, keeping the month and day: paging to
    // January 2101 with 2100-12-15 selected shows January 2100 and selects 2100-01-15.
    QTest::newRow("January 2101 back to 2100") << QDate(2100, 12, 15) << 2101 << 1 << QDate(2100, 1, 15);
    QTest::newRow("a month of 1899 up to 1900") << QDate(1900, 1, 20) << 1899 << 6 << QDate(1900, 6, 20);
    // 2096-02-29 paged to February 2101 lands in 2100, which is divisible by 100 but not by 400
    // and so has no 29 February; the day clamps to 2100-02-28.
    QTest::newRow("29 February into 2100") << QDate(2096, 2, 29) << 2101 << 2 << QDate(2100, 2, 28);
    // A page inside the range moves only the page: October 2005 is shown while 2005-09-18 stays
    // selected.
    QTest::newRow("inside the range unchanged") << QDate(2005, 9, 18) << 2005 << 10 << QDate(2005, 9, 18);
}

void tst_frmCalendar::pagingStaysInRange() {
    QFETCH(QDate, selected);
    QFETCH(int, pageYear);
    QFETCH(int, pageMonth);
    QFETCH(QDate, expected);
    FakeClock clock(QDateTime(QDate(2024, 6, 1), QTime(10, 0)));
    frmCalendar w;
    auto* mvDate = w.findChild<QCalendarWidget*>("mvDate");
    mvDate->setSelectedDate(selected);
    mvDate->setCurrentPage(pageYear, pageMonth);
    QCOMPARE(mvDate->selectedDate(), expected);
    // The shown page is checked only when the year was clamped; for the in-range row it is simply
    // the page asked for.
    if (expected.year() != pageYear) {
        QCOMPARE(mvDate->yearShown(), expected.year());
        QCOMPARE(mvDate->monthShown(), pageMonth);
    }
    // The lines below always describe the selected day, and the choosers name the page.
    QCOMPARE(text(w, "Label2"),
             expected.toString(QStringLiteral("yyyy-MM-dd ")) + clsdate::weekdayName(expected));
    // The choosers must name the page, which in the in-range row is a different month from the
    // selected day's.
    QCOMPARE(text(w, "cboYear"), QStringLiteral("%1年").arg(mvDate->yearShown()));
    QCOMPARE(text(w, "cboMonth"), QStringLiteral("%1月").arg(mvDate->monthShown()));
}

void tst_frmCalendar::cellTexts_data() {
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QString>("cell");
    // The rows cover a festival eve, a festival, the first day of a leap month, a solar term, a
    // plain lunar day and a day the row names as a neighbouring month's.
    QTest::newRow("New Year's Eve") << QDate(2026, 2, 16) << "除夕";
    QTest::newRow("mid-autumn") << QDate(2026, 9, 25) << "中秋节";
    QTest::newRow("first day of a leap month") << QDate(2025, 7, 25) << "闰六月";
    QTest::newRow("solar term") << QDate(2026, 4, 5) << "清明";
    QTest::newRow("lunar day") << QDate(2026, 9, 26) << "十六";
    QTest::newRow("neighbouring month's day") << QDate(2026, 8, 31) << "十九";
}

void tst_frmCalendar::cellTexts() {
    QFETCH(QDate, day);
    FakeClock clock(QDateTime(QDate(2026, 9, 1), QTime(10, 0)));
    frmCalendar w;
    auto* mvDate = need<LunarMonthView>(w, "mvDate");
    mvDate->setSelectedDate(day);
    QTEST(mvDate->cellTextOf(day).text, "cell");
}

void tst_frmCalendar::paintsSelectionTodayAndLunarText() {
    // Today (2026-09-10) and the day to select (2026-09-25, 中秋节) share one page, so a single grab
    // of the viewport holds every cell probed.
    FakeClock clock(QDateTime(QDate(2026, 9, 10), QTime(10, 0)));
    frmCalendar w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    auto* mvDate = need<LunarMonthView>(w, "mvDate");
    mvDate->setSelectedDate(QDate(2026, 9, 25));
    // Cells are measured before the grab; cellOf puts 2026-09-25 back as the selection each time,
    // so the image shows it selected.
    const QRect today = cellOf(mvDate, QDate(2026, 9, 10));
    const QRect selected = cellOf(mvDate, QDate(2026, 9, 25));
    const QRect other = cellOf(mvDate, QDate(2026, 9, 24));
    QImage image = grid(w)->viewport()->grab().toImage();

    const QColor base = mvDate->palette().color(QPalette::Base);
    // Probes sit 4 px inside the cell corner, clear of grid lines: the selected cell has a fixed
    // fill, an unselected day keeps the palette's Base colour, and today carries a fixed mark at
    // its left edge, at mid-height.
    QCOMPARE(image.pixelColor(selected.topLeft() + QPoint(4, 4)), QColor(0xD6, 0xE8, 0xFB));
    QCOMPARE(image.pixelColor(other.topLeft() + QPoint(4, 4)), base);
    QCOMPARE(image.pixelColor(today.topLeft() + QPoint(1, today.height() / 2)), QColor(0x19, 0x76, 0xD2));
    // Festival text in red in the lower half of the mid-autumn cell; none without the lunar texts.
    auto redPixels = [](const QImage& img, const QRect& r) {
        // Counts strongly red pixels (red above 150, green and blue below 120) in the lower half
        // of the cell, 3 px in from each side and stopping 2 px above the bottom, so borders are
        // not counted.
        int n = 0;
        for (int y = r.center().y(); y < r.bottom() - 2; ++y)
            for (int x = r.left() + 3; x < r.right() - 3; ++x) {
                const QColor c = img.pixelColor(x, y);
                // The comparison is a bool, so each pixel adds 0 or 1.
                n += c.red() > 150 && c.green() < 120 && c.blue() < 120;
            }
        return n;
    };
    // More than 20 red pixels mark the festival text; with the lunar texts turned off the same
    // area must have none, which shows the red came only from that text.
    QVERIFY(redPixels(image, selected) > 20);
    mvDate->setLunarShown(false);
    image = grid(w)->viewport()->grab().toImage();
    QCOMPARE(redPixels(image, selected), 0);
}

void tst_frmCalendar::dayDescription() {
    // Pinned on 2026-02-16, 除夕, so the form opens with a festival and the next solar term already
    // filled in.
    FakeClock clock(QDateTime(QDate(2026, 2, 16), QTime(10, 0)));
    frmCalendar w;
    QCOMPARE(text(w, "Label1"), QStringLiteral("今天的日期是："));
    QCOMPARE(text(w, "Label2"), QStringLiteral("2026-02-16 星期一"));
    QCOMPARE(text(w, "Label3"), QStringLiteral("乙巳年(蛇) 腊月廿九 除夕"));
    QCOMPARE(text(w, "lblTerm"), QStringLiteral("下一节气：雨水 2月18日 23:52"));
    QCOMPARE(text(w, "lblFestivals"), QStringLiteral("节日：除夕"));
    // Choosing another day switches Label1 to the selected-day wording; several festivals are
    // joined with 、, and a day with none reads 无.
    need<LunarMonthView>(w, "mvDate")->setSelectedDate(QDate(2026, 10, 1));
    QCOMPARE(text(w, "Label1"), QStringLiteral("您选择的日期是："));
    QCOMPARE(text(w, "lblFestivals"), QStringLiteral("节日：国庆节、国际音乐日"));
    need<LunarMonthView>(w, "mvDate")->setSelectedDate(QDate(2026, 10, 2));
    QCOMPARE(text(w, "lblFestivals"), QStringLiteral("节日：无"));
    // Today picked in the grid is a selected day like any other.
    need<LunarMonthView>(w, "mvDate")->setSelectedDate(QDate(2026, 2, 16));
    // Picking today in the grid keeps the selected wording; only opening the form, the Home key
    // and cmdToday bring back 今天的日期是.
    QCOMPARE(text(w, "Label1"), QStringLiteral("您选择的日期是："));
}

void tst_frmCalendar::keyboard() {
    FakeClock clock(QDateTime(QDate(2026, 2, 16), QTime(10, 0)));
    frmCalendar w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    auto* mvDate = need<LunarMonthView>(w, "mvDate");
    QTableView* view = grid(w);
    QVERIFY(view->hasFocus()); // the grid takes the keys from the start
    // Each step is one key and the day it must select: arrows move by a day or a week, PageDown
    // and PageUp move by a month keeping the day number, and Home returns to the pinned today.
    const struct {
        int key;
        QDate expected;
    } steps[] = {
        {Qt::Key_Right, QDate(2026, 2, 17)},    {Qt::Key_Down, QDate(2026, 2, 24)},
        {Qt::Key_Left, QDate(2026, 2, 23)},     {Qt::Key_Up, QDate(2026, 2, 16)},
        {Qt::Key_PageDown, QDate(2026, 3, 16)}, {Qt::Key_PageUp, QDate(2026, 2, 16)},
        {Qt::Key_PageUp, QDate(2026, 1, 16)},   {Qt::Key_Home, QDate(2026, 2, 16)},
    };
    // After every key the selected day must match the first ten characters of Label2, its ISO
    // date.
    for (const auto& s : steps) {
        QTest::keyClick(view, Qt::Key(s.key));
        QCOMPARE(mvDate->selectedDate(), s.expected);
        QCOMPARE(text(w, "Label2").left(10), s.expected.toString(Qt::ISODate));
    }
    // Home lands on today, so the page is February again and Label1 uses the today wording.
    QCOMPARE(mvDate->monthShown(), 2);
    QCOMPARE(text(w, "Label1"), QStringLiteral("今天的日期是："));
}

void tst_frmCalendar::header() {
    // Today is 2026-03-31, a 31st, so choosing shorter months shows the day being clamped.
    FakeClock clock(QDateTime(QDate(2026, 3, 31), QTime(10, 0)));
    frmCalendar w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    auto* mvDate = need<LunarMonthView>(w, "mvDate");
    gui::click(w, "cmdNextMonth");
    // cmdNextMonth turns the page to April but leaves the selection alone.
    QCOMPARE(mvDate->monthShown(), 4);
    QCOMPARE(mvDate->selectedDate(), QDate(2026, 3, 31)); // paging leaves the selection
    QCOMPARE(text(w, "cboMonth"), QStringLiteral("4月"));
    gui::click(w, "cmdPrevMonth");
    gui::click(w, "cmdPrevMonth");
    QCOMPARE(mvDate->monthShown(), 2);

    // Choosing a month moves the selected day with it, to the month's last day where needed.
    auto* cboMonth = need<QComboBox>(w, "cboMonth");
    // Keys go to the focused combo box: Down picks the next month, Up the previous one.
    gui::focus(cboMonth);
    QTest::keyClick(cboMonth, Qt::Key_Down);
    // From the February page Down chooses March; day 31 fits, so 2026-03-31 is selected.
    QCOMPARE(mvDate->selectedDate(), QDate(2026, 3, 31));
    QTest::keyClick(cboMonth, Qt::Key_Up);
    // Up chooses February; 2026 is not a leap year, so day 31 becomes 2026-02-28.
    QCOMPARE(mvDate->selectedDate(), QDate(2026, 2, 28));
    auto* cboYear = need<QComboBox>(w, "cboYear");
    gui::focus(cboYear);
    // End picks the last year, 2100; the February 28 selection carries over to 2100-02-28.
    QTest::keyClick(cboYear, Qt::Key_End);
    QCOMPARE(mvDate->selectedDate(), QDate(2100, 2, 28));
    QCOMPARE(text(w, "Label3"), QStringLiteral("庚申年(猴) 正月二十 "));

    // cmdToday returns the selection and the choosers to the pinned day and restores the today
    // wording.
    gui::click(w, "cmdToday");
    QCOMPARE(mvDate->selectedDate(), QDate(2026, 3, 31));
    QCOMPARE(text(w, "cboYear"), QStringLiteral("2026年"));
    QCOMPARE(text(w, "Label1"), QStringLiteral("今天的日期是："));
}

void tst_frmCalendar::gotoDate_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QDate>("expected");
    QTest::addColumn<QString>("lunarLine");
    // Typed text can be an ISO date or a lunar date, with or without a 农历…年 year.
    QTest::newRow("Gregorian") << "2026-09-25" << QDate(2026, 9, 25) << "丙午年(马) 八月十五 中秋节";
    QTest::newRow("lunar with year") << "农历2026年八月十五" << QDate(2026, 9, 25)
                                     << "丙午年(马) 八月十五 中秋节";
    // The year shown is 2025: its leap sixth month.
    QTest::newRow("leap month of the shown year")
        << "闰六月初一" << QDate(2025, 7, 25) << "乙巳年(蛇) 闰六月初一 ";
    // An explicit lunar year can reach near the end of the range: 2099's leap second month begins
    // on 2099-03-22.
    QTest::newRow("lunar year 2099's leap month")
        << "农历2099年闰二月初一" << QDate(2099, 3, 22) << "己未年(羊) 闰二月初一 ";
}

void tst_frmCalendar::gotoDate() {
    QFETCH(QString, typed);
    QFETCH(QDate, expected);
    // Today is 2025-05-01, so a lunar date typed without a year is taken in 2025, the year shown.
    FakeClock clock(QDateTime(QDate(2025, 5, 1), QTime(10, 0)));
    FakePrompt prompt;
    frmCalendar w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // The trailing newline submits the box without clicking cmdGotoDate.
    gui::type(w, "txtGotoDate", typed + QStringLiteral("\n"));
    QCOMPARE(need<LunarMonthView>(w, "mvDate")->selectedDate(), expected);
    QTEST(text(w, "Label3"), "lunarLine");
    // After a successful jump focus is back on the grid and no prompt was raised.
    QVERIFY(grid(w)->hasFocus());
    QVERIFY(prompt.records.isEmpty());
}

void tst_frmCalendar::badGotoDateKeepsTheDay() {
    FakeClock clock(QDateTime(QDate(2026, 5, 1), QTime(10, 0)));
    FakePrompt prompt;
    frmCalendar w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // 2026 has no leap fifth month, so the jump cannot be made; this time it is submitted with the
    // button.
    gui::type(w, "txtGotoDate", QStringLiteral("闰五月初一"));
    gui::click(w, "cmdGotoDate");
    // Exactly one message, captioned 转到日期, names the lunar year and the missing leap month.
    QCOMPARE(prompt.texts(), QStringList{QStringLiteral("农历2026年没有闰五月。")});
    QCOMPARE(prompt.last()->caption, QStringLiteral("转到日期"));
    QCOMPARE(need<LunarMonthView>(w, "mvDate")->selectedDate(), QDate(2026, 5, 1));
    QCOMPARE(text(w, "txtGotoDate"), QStringLiteral("闰五月初一")); // kept for correcting
    // Focus goes back to the box so the kept text can be corrected.
    QVERIFY(need(w, "txtGotoDate")->hasFocus());
}

void tst_frmCalendar::festivalsAndRemindersFromTheDatabase() {
    // The temporary home supplies the database; the sql lambda runs raw SQL on it and reports the
    // failing statement as the message.
    TempHome home;
    QVERIFY(home.ok());
    auto sql = [&home](const QString& s) { QVERIFY2(home.raw(s), qPrintable(s)); };
    sql(QStringLiteral("DELETE FROM [节日]"));
    // Festival codes by kind: A is a Gregorian month-day, B a lunar month-day, C a month, ordinal
    // and weekday, and X-bad cannot be read; the cell checks below show the other rows still
    // apply.
    sql(QStringLiteral("INSERT INTO [节日] ([日期],[节日名称]) VALUES ('A-09-20','公司成立日'), "
                       "('B-08-16','月半'), ('C-09-01-06','秋游日'), ('X-bad','坏行')"));
    // 李四 shares 张三's birthday but has reminders off; 王五 was born on 29 February.
    sql(QStringLiteral(
        "INSERT INTO [联系人] ([姓名],[生日],[生日提醒]) VALUES ('张三','1980-09-20','提醒'), "
        "('李四','1985-09-20','不提醒'), ('王五','1992-02-29','提醒'), ('赵六','1990-10-03','提醒')"));
    // 赵六 keeps his birthday by the lunar calendar: 1990-10-03 was 农历八月十五.
    sql(QStringLiteral("INSERT INTO [农历生日] VALUES ((SELECT max(rowid) FROM [联系人]), 1990, 8, 0, 15, "
                       "'1990-10-03')"));
    // Both visits remind from 2026-09-18 to 09-21 with work on 09-21; only the first is marked for
    // reminding.
    sql(QStringLiteral(
        "INSERT INTO [拜访] ([拜访事项],[开始提醒时间],[结束提醒时间],[工作开始时间],[需要提醒]) "
        "VALUES ('签订合同','2026-09-18','2026-09-21','2026-09-21','需要提醒'), "
        "('不提醒的拜访','2026-09-18','2026-09-21','2026-09-21','不需提醒')"));
    // The clock is on 2026-09-01, so September's page holds every festival day checked next.
    FakeClock clock(QDateTime(QDate(2026, 9, 1), QTime(10, 0)));
    frmCalendar w;
    auto* mvDate = need<LunarMonthView>(w, "mvDate");
    QCOMPARE(mvDate->cellTextOf(QDate(2026, 9, 20)).text, QStringLiteral("公司成立日"));
    QCOMPARE(mvDate->cellTextOf(QDate(2026, 9, 5)).text, QStringLiteral("秋游日")); // first Saturday
    // Lunar 八月十六 falls on 2026-09-26, the day after 中秋节 on 09-25.
    QCOMPARE(mvDate->cellTextOf(QDate(2026, 9, 26)).text, QStringLiteral("月半"));
    QCOMPARE(mvDate->cellTextOf(QDate(2026, 9, 25)).text, QStringLiteral("中秋节"));

    mvDate->setSelectedDate(QDate(2026, 9, 20));
    QCOMPARE(text(w, "lblFestivals"), QStringLiteral("节日：公司成立日"));
    // 09-20 lies inside the visit's reminder window, so the birthday and the visit with its work
    // date are both listed, joined by 、.
    QCOMPARE(text(w, "lblReminders"), QStringLiteral("提醒：张三的生日、拜访：签订合同（9月21日）"));
    mvDate->setSelectedDate(QDate(2026, 9, 26));
    QCOMPARE(text(w, "lblFestivals"), QStringLiteral("节日：月半"));
    // On 09-26 the window has closed and no birthday falls, so the reminders read 无.
    QCOMPARE(text(w, "lblReminders"), QStringLiteral("提醒：无"));
    mvDate->setSelectedDate(QDate(2027, 2, 28)); // born on 29 February
    // 2027 has no 29 February, so 王五 is reminded on the 28th.
    QCOMPARE(text(w, "lblReminders"), QStringLiteral("提醒：王五的生日"));
    mvDate->setSelectedDate(QDate(2026, 9, 25));
    // 赵六's lunar birthday, 八月十五, falls on 2026-09-25 and is shown with its lunar date.
    QCOMPARE(text(w, "lblReminders"), QStringLiteral("提醒：赵六的生日（农历八月十五）"));
    mvDate->setSelectedDate(QDate(2026, 10, 3)); // not on the Gregorian day
    QCOMPARE(text(w, "lblReminders"), QStringLiteral("提醒：无"));
}

void tst_frmCalendar::busyDayCountsTheRest() {
    TempHome home;
    QVERIFY(home.ok());
    // Eight contacts share a 05-20 birthday with reminders on, so all of them are due on the
    // pinned day.
    for (int i = 1; i <= 8; ++i)
        QVERIFY(home.raw(
            QStringLiteral(
                "INSERT INTO [联系人] ([姓名],[生日],[生日提醒]) VALUES ('客户%1','1980-05-20','提醒')")
                .arg(i)));
    FakeClock clock(QDateTime(QDate(2026, 5, 20), QTime(10, 0)));
    frmCalendar w;
    // Only six names are listed; the rest are folded into a total count of 8.
    QCOMPARE(text(w, "lblReminders"),
             QStringLiteral("提醒：客户1的生日、客户2的生日、客户3的生日、客户4的生日、"
                            "客户5的生日、客户6的生日 等共8项"));
}

// The shown form must fit within 1280x680, every visible button, combo box, label and line edit
// must be at least as wide as its minimum size hint, and the grid's cells must grow with the
// window.
void tst_frmCalendar::fitsAndGrows() {
    FakeClock clock(QDateTime(QDate(2026, 9, 1), QTime(10, 0)));
    frmCalendar w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QVERIFY2(w.width() <= 1280 && w.height() <= 680,
             qPrintable(QStringLiteral("%1x%2").arg(w.width()).arg(w.height())));
    for (QWidget* c : w.findChildren<QWidget*>())
        if (c->isVisible() && (qobject_cast<QAbstractButton*>(c) || qobject_cast<QComboBox*>(c) ||
                               qobject_cast<QLabel*>(c) || qobject_cast<QLineEdit*>(c)))
            QVERIFY2(c->width() >= c->minimumSizeHint().width(), qPrintable(c->objectName()));
    auto* mvDate = need<LunarMonthView>(w, "mvDate");
    const QRect before = cellOf(mvDate, QDate(2026, 9, 15));
    // The window grows by 200x120; QTRY_VERIFY waits for the layout to apply before the width is
    // compared, and by then the height must have grown as well.
    w.resize(w.width() + 200, w.height() + 120);
    QTRY_VERIFY(cellOf(mvDate, QDate(2026, 9, 15)).width() > before.width());
    QVERIFY(cellOf(mvDate, QDate(2026, 9, 15)).height() > before.height());
}

// QTEST_MAIN creates the QApplication the widgets need and runs every slot; the moc include is
// required because this .cpp declares a Q_OBJECT class.
QTEST_MAIN(tst_frmCalendar)
#include "tst_frmCalendar.moc"
