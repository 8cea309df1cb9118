// Lunar dates kept every year: where a month and day fall in a given lunar year (a leap month the
// year lacks, a 30th in a short month), the next date and the dates of the coming years, against
// dates of the published calendar.
#include "calendar/LunarDay.h"
#include "calendar/clsdate.h"

#include <QtTest>

class TestLunarDay : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void ofAndTables();
    void place_data();
    void place();
    void next_data();
    void next();
    void dates();
    void text();
};

// LunarDay::of gives nothing before the table, e.g. 1899; leapMonth gives 0 for a year without a
// leap month, and monthDays gives 0 for a leap month the year lacks.
void TestLunarDay::ofAndTables() {
    const auto spring = LunarDay::of(QDate(2026, 2, 17));
    QVERIFY(spring);
    QCOMPARE(spring->year, 2026);
    QCOMPARE(spring->month, 1);
    QCOMPARE(spring->day, 1);
    const auto leap = LunarDay::of(QDate(2020, 5, 23)); // 闰四月初一
    QVERIFY(leap && leap->leap && leap->month == 4 && leap->day == 1);
    QVERIFY(!LunarDay::of(QDate(1899, 1, 1)));
    QCOMPARE(LunarDay::leapMonth(2020), 4);
    QCOMPARE(LunarDay::leapMonth(2023), 2);
    QCOMPARE(LunarDay::leapMonth(2025), 6);
    QCOMPARE(LunarDay::leapMonth(2026), 0);
    QCOMPARE(LunarDay::leapMonth(2033), 11);
    QCOMPARE(LunarDay::monthDays(2020, 4, true), 29);
    QCOMPARE(LunarDay::monthDays(2020, 4, false), 30);
    QCOMPARE(LunarDay::monthDays(2026, 4, true), 0);
}

// leapMoved marks a leap month the year lacks placed on the ordinary month, dayMoved a 30th placed
// on the 29th of a short month; an invalid date marks rows that must give no result.
void TestLunarDay::place_data() {
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<bool>("leap");
    QTest::addColumn<int>("day");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<bool>("leapMoved");
    QTest::addColumn<bool>("dayMoved");
    QTest::newRow("闰四月 in 2020") << 2020 << 4 << true << 1 << QDate(2020, 5, 23) << false << false;
    QTest::newRow("闰四月初十 in 2026: 四月初十")
        << 2026 << 4 << true << 10 << QDate(2026, 5, 26) << true << false;
    QTest::newRow("四月三十 in 2026: the 29th")
        << 2026 << 4 << false << 30 << QDate(2026, 6, 14) << false << true;
    QTest::newRow("both moved") << 2026 << 4 << true << 30 << QDate(2026, 6, 14) << true << true;
    QTest::newRow("正月初一 2027") << 2027 << 1 << false << 1 << QDate(2027, 2, 6) << false << false;
    QTest::newRow("month 13") << 2026 << 13 << false << 1 << QDate() << false << false;
    QTest::newRow("day 0") << 2026 << 1 << false << 0 << QDate() << false << false;
    QTest::newRow("before the table") << 1800 << 1 << false << 1 << QDate() << false << false;
}

void TestLunarDay::place() {
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(bool, leap);
    QFETCH(int, day);
    QFETCH(QDate, date);
    QFETCH(bool, leapMoved);
    QFETCH(bool, dayMoved);
    const auto p = LunarDay::place(year, month, leap, day);
    // A result must exist exactly when the row's date is valid, so month 13, day 0 and year 1800
    // expect none.
    QCOMPARE(bool(p), date.isValid());
    if (!p)
        return;
    QCOMPARE(p->date, date);
    QCOMPARE(p->leapMoved, leapMoved);
    QCOMPARE(p->dayMoved, dayMoved);
}

void TestLunarDay::next_data() {
    QTest::addColumn<QDate>("today");
    QTest::addColumn<int>("month");
    QTest::addColumn<bool>("leap");
    QTest::addColumn<int>("day");
    QTest::addColumn<QDate>("expected");
    // The day itself counts; from the day after, the next date falls in the next lunar year.
    QTest::newRow("on the day") << QDate(2026, 6, 19) << 5 << false << 5 << QDate(2026, 6, 19);
    QTest::newRow("passed: next lunar year") << QDate(2026, 6, 20) << 5 << false << 5 << QDate(2027, 6, 9);
    QTest::newRow("across the lunar New Year") << QDate(2026, 12, 28) << 1 << false << 1 << QDate(2027, 2, 6);
    // On 2027-01-02 lunar 2026 is still running, so 腊月初一 falls six days later rather than a year
    // on.
    QTest::newRow("腊月 in January") << QDate(2027, 1, 2) << 12 << false << 1 << QDate(2027, 1, 8);
    QTest::newRow("闰六月 in 2025") << QDate(2025, 7, 1) << 6 << true << 1 << QDate(2025, 7, 25);
    // 2026 has no leap sixth month, so the ordinary 六月 is used.
    QTest::newRow("闰六月 kept on 六月 in 2026") << QDate(2026, 1, 1) << 6 << true << 1 << QDate(2026, 7, 14);
}

void TestLunarDay::next() {
    QFETCH(QDate, today);
    QFETCH(int, month);
    QFETCH(bool, leap);
    QFETCH(int, day);
    QFETCH(QDate, expected);
    // Compared as an optional, so an empty result fails the row.
    QCOMPARE(LunarDay::next(month, leap, day, today), std::optional<QDate>(expected));
}

void TestLunarDay::dates() {
    // 中秋: 2026-09-25 has passed on 2026-10-01.
    const QList<LunarDay::Occurrence> d = LunarDay::dates(8, false, 15, QDate(2026, 10, 1), 3);
    QCOMPARE(d.size(), 3);
    // The first date lies in lunar 2027 because 2026's falls before the start; lunarYear tells
    // which lunar year each date belongs to.
    QCOMPARE(d[0].lunarYear, 2027);
    QCOMPARE(d[0].date, QDate(2027, 9, 15));
    QCOMPARE(d[1].date, QDate(2028, 10, 3));
    QCOMPARE(d[2].date, QDate(2029, 9, 22));
    // A count of 0 gives an empty list.
    QVERIFY(LunarDay::dates(8, false, 15, QDate(2026, 10, 1), 0).isEmpty());
    // Where the lunar table ends, fewer.
    const QDate last = clsdate::lastDate();
    QVERIFY(LunarDay::dates(1, false, 1, last.addYears(-1), 5).size() < 5);
}

void TestLunarDay::text() {
    QCOMPARE(LunarDay::text(3, false, 8), QStringLiteral("农历三月初八"));
    QCOMPARE(LunarDay::text(4, true, 10), QStringLiteral("农历闰四月初十"));
    QCOMPARE(LunarDay::text(11, false, 25), QStringLiteral("农历十一月廿五"));
    // A month or day out of range gives an empty string.
    QCOMPARE(LunarDay::text(13, false, 1), QString());
    QCOMPARE(LunarDay::text(1, false, 31), QString());
}

QTEST_GUILESS_MAIN(TestLunarDay)
#include "tst_LunarDay.moc"
