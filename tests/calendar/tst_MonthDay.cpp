/*
 * Exercises the month-view helpers of the Calendar namespace with Qt Test data-driven slots.
 * cellText picks one label and its kind for a day cell, festivalNames gathers every festival name
 * for a day, termLine describes the current or next solar term, and parseGotoDate turns typed text
 * into a date or an error message. Each *_data slot fills named columns that the matching slot
 * reads back with QFETCH and QTEST, so a new case only needs a newRow whose values follow the
 * column order. The user festival rows come from one helper that rebuilds them on each call.
 */
#include "calendar/MonthDay.h"

#include <QTest>

using Calendar::CellText;
using Kind = Calendar::CellText::Kind;

// Registers the enum with Qt's meta-type system so QTest::addColumn<Kind> and QTEST can store and
// compare it in a data table.
Q_DECLARE_METATYPE(Calendar::CellText::Kind)

namespace {

// Builds one user festival for each of the rule kinds A to D from rule strings given to
// FestivalRule::parse as they stand. The cases below rely on the A and B rows both naming
// 2026-09-25, the C row naming 2026-05-10 and the D row naming 2026-03-21.
QList<Calendar::UserFestival> userFestivals() {
    return {{Calendar::FestivalRule::parse(QStringLiteral("A-09-25")), QStringLiteral("公司成立日")},
            {Calendar::FestivalRule::parse(QStringLiteral("B-08-15")), QStringLiteral("团圆")},
            {Calendar::FestivalRule::parse(QStringLiteral("C-05-02-00")), QStringLiteral("母亲节")},
            {Calendar::FestivalRule::parse(QStringLiteral("D-03-21")), QStringLiteral("更多")}};
}

} // namespace

class tst_MonthDay : public QObject {
    Q_OBJECT
private slots:
    void cellText_data();
    void cellText();
    void festivalNames();
    void termLine_data();
    void termLine();
    void gotoDate_data();
    void gotoDate();
};

void tst_MonthDay::cellText_data() {
    QTest::addColumn<QDate>("day");
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("text");
    // The kind column records which source supplied the text: Festival, SolarTerm, LunarMonth on
    // the first day of a lunar month, LunarDay otherwise, and None with empty text outside the
    // lunar table.
    QTest::newRow("New Year's Eve before 雨水's week") << QDate(2026, 2, 16) << Kind::Festival << "除夕";
    QTest::newRow("spring festival") << QDate(2026, 2, 17) << Kind::Festival << "春节";
    // The lunar festival outranks the user's row on the same day.
    QTest::newRow("mid-autumn over a user festival") << QDate(2026, 9, 25) << Kind::Festival << "中秋节";
    QTest::newRow("first word of a long festival") << QDate(2026, 8, 27) << Kind::Festival << "中元节";
    // In 2027 no lunar festival takes 09-25, so the kind A user row reaches the cell, unlike the
    // 2026 row above.
    QTest::newRow("user row of kind A") << QDate(2027, 9, 25) << Kind::Festival << "公司成立日";
    QTest::newRow("user row of kind C") << QDate(2026, 5, 10) << Kind::Festival << "母亲节";
    // festivalNames below does list the D row for this day, yet the cell falls back to the lunar
    // day.
    QTest::newRow("kind D is not painted") << QDate(2026, 3, 21) << Kind::LunarDay << "初三";
    QTest::newRow("solar term") << QDate(2026, 2, 4) << Kind::SolarTerm << "立春";
    QTest::newRow("solar term in 2100") << QDate(2100, 12, 22) << Kind::SolarTerm << "冬至";
    // The first day of a leap month shows the month name with the 闰 prefix, while a later day
    // inside a leap month gets only its lunar day and no festival text.
    QTest::newRow("first day of a leap month") << QDate(2025, 7, 25) << Kind::LunarMonth << "闰六月";
    QTest::newRow("no festival in the leap month") << QDate(2014, 11, 1) << Kind::LunarDay << "初九";
    QTest::newRow("first day of the 12th month") << QDate(2026, 1, 19) << Kind::LunarMonth << "腊月";
    QTest::newRow("ordinary day") << QDate(2026, 2, 15) << Kind::LunarDay << "廿八";
    // This is the day before 1900-01-31, the first day clsdate converts, so kind and text are both
    // empty.
    QTest::newRow("before the lunar table") << QDate(1900, 1, 30) << Kind::None << "";
}

void tst_MonthDay::cellText() {
    QFETCH(QDate, day);
    // The user list is passed on every row, so rows with no user festival also check that none of
    // the four rules lands on their day.
    const CellText t = Calendar::cellText(day, userFestivals());
    QTEST(t.kind, "kind");
    QTEST(t.text, "text");
}

void tst_MonthDay::festivalNames() {
    // Gregorian, lunar and user rows together, each name once.
    QCOMPARE(Calendar::festivalNames(QDate(2026, 9, 25), userFestivals()),
             QStringList({QStringLiteral("中秋节"), QStringLiteral("公司成立日"), QStringLiteral("团圆")}));
    // Without a user list only the built-in rows answer; the two names of 10-01 must come back in
    // this order, since QStringList comparison is order-sensitive.
    QCOMPARE(Calendar::festivalNames(QDate(2026, 10, 1)),
             QStringList({QStringLiteral("国庆节"), QStringLiteral("国际音乐日")}));
    // The weekday rule of clsdate and the user's C row name the same day.
    QCOMPARE(Calendar::festivalNames(QDate(2026, 5, 10), userFestivals()),
             QStringList({QStringLiteral("国际母亲节"), QStringLiteral("母亲节")}));
    // A kind D row is listed here, although cellText never paints it.
    QCOMPARE(Calendar::festivalNames(QDate(2026, 3, 21), userFestivals()),
             QStringList{QStringLiteral("更多")});
    // A day with no festival yields an empty list, not a list holding one empty string.
    QCOMPARE(Calendar::festivalNames(QDate(2026, 3, 20)), QStringList());
}

void tst_MonthDay::termLine_data() {
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QString>("line");
    // Before a term the line starts with 下一 and gives the term's date and minute; on the term's
    // own day that prefix is dropped and the same term is shown.
    QTest::newRow("next term two days on") << QDate(2026, 2, 16) << "下一节气：雨水 2月18日 23:52";
    QTest::newRow("the day of a term") << QDate(2026, 2, 18) << "节气：雨水 2月18日 23:52";
    // On 12-30 the next term lies in the following year, so the lookup must cross the year
    // boundary.
    QTest::newRow("next term in the next year") << QDate(2026, 12, 30) << "下一节气：小寒 1月5日 22:10";
    // After 2101's last term the next one would fall in 2102, where cSolarTerm::moment returns an
    // invalid moment (see tst_cSolarTerm::outsideTable), so the line is empty.
    QTest::newRow("last days of 2101") << QDate(2101, 12, 23) << "";
}

void tst_MonthDay::termLine() {
    QFETCH(QDate, day);
    QTEST(Calendar::termLine(day), "line");
}

void tst_MonthDay::gotoDate_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("shownYear");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("error");
    // shownYear supplies the lunar year when the text names none, as in the 闰六月初一 row with 2025.
    // An empty error column means success; a failure gives an invalid QDate together with the
    // message.
    QTest::newRow("ISO date") << "2026-09-25" << 2000 << QDate(2026, 9, 25) << "";
    QTest::newRow("slashes, short numbers, blanks") << " 2026/9/5 " << 2000 << QDate(2026, 9, 5) << "";
    QTest::newRow("Chinese Gregorian") << "2026年9月25日" << 2000 << QDate(2026, 9, 25) << "";
    QTest::newRow("lunar with year") << "农历2026年八月十五" << 2000 << QDate(2026, 9, 25) << "";
    QTest::newRow("lunar leap month of the shown year") << "闰六月初一" << 2025 << QDate(2025, 7, 25) << "";
    QTest::newRow("lunar without 农历") << "正月初一" << 2026 << QDate(2026, 2, 17) << "";
    // 二十九 is accepted in place of 廿九. Lunar 2025's 12th month ends in Gregorian 2026, so the
    // result lies in the next year.
    QTest::newRow("腊月廿九 as 二十九") << "农历2025年腊月二十九" << 2000 << QDate(2026, 2, 16) << "";
    QTest::newRow("冬月") << "农历2026年冬月初一" << 2000 << QDate(2026, 12, 9) << "";
    // Lunar 2100 is in range, but its 12th month 15th falls in Gregorian 2101, so the result is
    // refused with the same range message as 2101-01-01; the check is made on the Gregorian
    // result.
    QTest::newRow("lunar 2100 ending in 2101")
        << "农历2100年腊月十五" << 2000 << QDate() << "只能转到1900年至2100年的日期。";
    // The message repeats the typed text, and a day that does not exist is not rolled over into
    // March.
    QTest::newRow("no such Gregorian day") << "2026-02-30" << 2000 << QDate() << "没有这一天：2026-02-30。";
    QTest::newRow("year out of range") << "2101-01-01" << 2000 << QDate() << "只能转到1900年至2100年的日期。";
    QTest::newRow("no such leap month") << "闰五月初一" << 2026 << QDate() << "农历2026年没有闰五月。";
    QTest::newRow("day 30 of a short month")
        << "农历2026年二月三十" << 2000 << QDate() << "农历2026年二月没有三十。";
    // Unrecognised text and blank input both end with the same example hint. The blanks-only row
    // counts as empty, so input is trimmed before it is parsed, just as the ' 2026/9/5 ' row above
    // is.
    QTest::newRow("words") << "明天" << 2000 << QDate()
                           << "无法识别的日期：“明天”。请输入如 2026-09-25 或 农历2026年八月十五 的日期。";
    QTest::newRow("empty") << "  " << 2000 << QDate()
                           << "请输入要转到的日期。请输入如 2026-09-25 或 农历2026年八月十五 的日期。";
}

void tst_MonthDay::gotoDate() {
    QFETCH(QString, text);
    QFETCH(int, shownYear);
    const Calendar::GotoResult r = Calendar::parseGotoDate(text, shownYear);
    QTEST(r.date, "date");
    QTEST(r.error, "error");
}

QTEST_GUILESS_MAIN(tst_MonthDay)
#include "tst_MonthDay.moc"
