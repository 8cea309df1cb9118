/*
 * Tests clsdate, a date class filled either from a Gregorian day by 用公历对类进行初始化 or from a lunar
 * year, month, day and leap flag by lInitDate. Once filled, its getters give both calendars,
 * lunar, Gregorian and weekday-based festivals, the solar term, the weekday and Chinese names. Its
 * table runs from firstDate 1900-01-31 to lastDate 2101-01-28. A day outside it, or a lunar date
 * the table lacks, leaves an invalid object whose numbers are 0 and texts empty, and whatever the
 * object held before is dropped. Static helpers for sexagenary names, eras, numerals, day names
 * and star signs need no filled object.
 */
#include "calendar/clsdate.h"

#include <QCryptographicHash>
#include <QTest>

namespace {

// Builds a fresh object from a Gregorian day and returns it by value, so each caller starts from a
// newly filled object.
clsdate at(const QDate& day) {
    clsdate d;
    d.用公历对类进行初始化(day);
    return d;
}

} // namespace

class tst_clsdate : public QObject {
    Q_OBJECT
private slots:
    void lunarDate_data();
    void lunarDate();
    void lunarFestival_data();
    void lunarFestival();
    void newYearEveLeavesDateAlone();
    void leapMonthRepeatsFestival();
    void springFestivals();
    void midAutumnFestivals();
    void gregorianFestival_data();
    void gregorianFestival();
    void weekdayFestival_data();
    void weekdayFestival();
    void solarTerm_data();
    void solarTerm();
    void weekday();
    void fromLunarDate_data();
    void fromLunarDate();
    void everyDayRoundTrips();
    void oldYearsUnchanged();
    void outOfRangeIsEmpty_data();
    void outOfRangeIsEmpty();
    void missingLunarDateIsEmpty_data();
    void missingLunarDateIsEmpty();
    void yearNames_data();
    void yearNames();
    void era_data();
    void era();
    void numeral_data();
    void numeral();
    void chineseDay_data();
    void chineseDay();
    void lunarDayName_data();
    void lunarDayName();
    void constellation_data();
    void constellation();
    void isToday();
};

void tst_clsdate::lunarDate_data() {
    QTest::addColumn<QDate>("day");
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("lunarDay");
    // The leap column is what 是否闰年 returns: true marks a day in the leap month, while the month
    // column keeps the plain number, as in 2001-05-23, which is month 4 with the flag set.
    QTest::addColumn<bool>("leap");
    QTest::newRow("first day of the 1900 table") << QDate(1900, 1, 31) << 1900 << 1 << 1 << false;
    QTest::newRow("last day of lunar 2049") << QDate(2050, 1, 22) << 2049 << 12 << 29 << false;
    QTest::newRow("first day of lunar 2050") << QDate(2050, 1, 23) << 2050 << 1 << 1 << false;
    // A leap month can run to 30 days; day 30 must not spill into the next month.
    QTest::newRow("leap 3rd month 2050 has 30 days") << QDate(2050, 5, 20) << 2050 << 3 << 30 << true;
    // The new moon falls seconds before midnight by the computation, closer than it can tell: the
    // month starts the next day, as in the calendars in common use.
    QTest::newRow("new moon at midnight 2057") << QDate(2057, 9, 28) << 2057 << 8 << 30 << false;
    QTest::newRow("9th month 2057") << QDate(2057, 9, 29) << 2057 << 9 << 1 << false;
    QTest::newRow("leap 2nd month 2099") << QDate(2099, 3, 22) << 2099 << 2 << 1 << true;
    // The last day of the table is lunar 2100's 12th month 29th, which falls in Gregorian 2101.
    QTest::newRow("last day of the 2100 table") << QDate(2101, 1, 28) << 2100 << 12 << 29 << false;
    QTest::newRow("2005 first month 25th") << QDate(2005, 3, 5) << 2005 << 1 << 25 << false;
    QTest::newRow("leap 4th month 2001") << QDate(2001, 5, 23) << 2001 << 4 << 1 << true;
    QTest::newRow("5th month after leap 2001") << QDate(2001, 6, 21) << 2001 << 5 << 1 << false;
    QTest::newRow("leap 4th month 2020") << QDate(2020, 5, 23) << 2020 << 4 << 1 << true;
    QTest::newRow("5th month 2020 eclipse day") << QDate(2020, 6, 21) << 2020 << 5 << 1 << false;
    QTest::newRow("leap 2nd month 2023") << QDate(2023, 3, 22) << 2023 << 2 << 1 << true;
    QTest::newRow("3rd month after leap 2023") << QDate(2023, 4, 20) << 2023 << 3 << 1 << false;
    // Lunar 2003's last day falls in Gregorian 2004, so the lunar year lags the Gregorian year
    // until the spring festival.
    QTest::newRow("last day of lunar 2003") << QDate(2004, 1, 21) << 2003 << 12 << 30 << false;
    QTest::newRow("first day of lunar 2004") << QDate(2004, 1, 22) << 2004 << 1 << 1 << false;
    QTest::newRow("1933 leap 5th month has 30 days") << QDate(1933, 7, 22) << 1933 << 5 << 30 << true;
    QTest::newRow("1933 sixth month") << QDate(1933, 7, 23) << 1933 << 6 << 1 << false;
    QTest::newRow("2033 leap 11th month") << QDate(2033, 12, 22) << 2033 << 11 << 1 << true;
    QTest::newRow("2033 8th month not leap") << QDate(2033, 9, 8) << 2033 << 8 << 15 << false;
}

void tst_clsdate::lunarDate() {
    QFETCH(QDate, day);
    const clsdate d = at(day);
    QVERIFY(d.isValid());
    QTEST(d.农历年(), "year");
    QTEST(d.农历月(), "month");
    QTEST(d.农历日(), "lunarDay");
    QTEST(d.是否闰年(), "leap");
    // The Gregorian getters must echo the input day unchanged.
    QCOMPARE(d.公历年(), day.year());
    QCOMPARE(d.公历月(), day.month());
    QCOMPARE(d.公历日(), day.day());
}

void tst_clsdate::lunarFestival_data() {
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QString>("festival");
    // 除夕 is the last day of the 12th month, whatever its length: on 2005-02-07, the 12-29 of a
    // 30-day month, there is no festival, while on 2006-01-28 the 29th closes a 29-day month and
    // is the eve.
    QTest::newRow("12-29 of a 30-day month") << QDate(2005, 2, 7) << "";
    QTest::newRow("12-30 is New Year's Eve") << QDate(2005, 2, 8) << "除夕";
    QTest::newRow("12-29 of a 29-day month is New Year's Eve") << QDate(2006, 1, 28) << "除夕";
    QTest::newRow("New Year's Eve on the last day of the table") << QDate(2050, 1, 22) << "除夕";
    QTest::newRow("spring festival on the first day of the table") << QDate(1900, 1, 31) << "春节";
    QTest::newRow("no festival") << QDate(2005, 3, 5) << "";
    QTest::newRow("lantern") << QDate(2005, 2, 23) << "元宵节";
    QTest::newRow("dragon boat") << QDate(2005, 6, 11) << "端午节";
    QTest::newRow("mid-autumn 2005") << QDate(2005, 9, 18) << "中秋节";
    QTest::newRow("mid-autumn 1978") << QDate(1978, 9, 17) << "中秋节";
    QTest::newRow("mid-autumn 1996") << QDate(1996, 9, 27) << "中秋节";
    QTest::newRow("mid-autumn 2033") << QDate(2033, 9, 8) << "中秋节";
    QTest::newRow("double ninth 2033") << QDate(2033, 10, 1) << "重阳节";
    // Checks that the 1978 mid-autumn festival does not also land on the following day.
    QTest::newRow("day after mid-autumn 1978") << QDate(1978, 9, 18) << "";
}

void tst_clsdate::lunarFestival() {
    QFETCH(QDate, day);
    QTEST(at(day).返回农历节日(), "festival");
}

void tst_clsdate::newYearEveLeavesDateAlone() {
    // Finding 除夕 needs the next day, yet asking on 12-29 must leave the object's lunar day and
    // date as they were.
    clsdate d = at(QDate(2005, 2, 7));
    QCOMPARE(d.返回农历节日(), QString());
    QCOMPARE(d.农历日(), 29);
    QCOMPARE(d.date(), QDate(2005, 2, 7));
    // The same object is refilled; all fields are replaced, and lunar year 2004 shows that the eve
    // still belongs to the old lunar year.
    d.用公历对类进行初始化(QDate(2005, 2, 8));
    QCOMPARE(d.返回农历节日(), QStringLiteral("除夕"));
    QCOMPARE(d.农历日(), 30);
    QCOMPARE(d.农历年(), 2004);
}

// A leap month answers the festivals of its number: 端午 twice in 2009, 七夕 twice in 2006.
void tst_clsdate::leapMonthRepeatsFestival() {
    clsdate d;
    // lInitDate with leap set to true targets the leap month of that number; 2009 has a leap 5th
    // month, so its 5-5 is a second 端午.
    d.lInitDate(2009, 5, 5, true);
    QVERIFY(d.isValid());
    QVERIFY(d.是否闰年());
    QCOMPARE(d.返回农历节日(), QStringLiteral("端午节"));
    d.lInitDate(2006, 7, 7, true);
    QVERIFY(d.isValid());
    QCOMPARE(d.返回农历节日(), QStringLiteral("七夕情人节"));
    // 2033 has its leap month after the 11th month, so the 7th month comes once.
    d.lInitDate(2033, 7, 7, true);
    // With the leap flag set and no leap 7th month in 2033, the object becomes invalid rather than
    // falling back to the plain 7th month.
    QVERIFY(!d.isValid());
}

// Spring festival dates of the published calendar; the day before is New Year's Eve.
void tst_clsdate::springFestivals() {
    const QList<QDate> days = {
        QDate(1949, 1, 29), QDate(1950, 2, 17), QDate(1976, 1, 31), QDate(1980, 2, 16), QDate(1984, 2, 2),
        QDate(1985, 2, 20), QDate(1986, 2, 9),  QDate(1987, 1, 29), QDate(1988, 2, 17), QDate(1989, 2, 6),
        QDate(1990, 1, 27), QDate(1991, 2, 15), QDate(1992, 2, 4),  QDate(1993, 1, 23), QDate(1994, 2, 10),
        QDate(1995, 1, 31), QDate(1996, 2, 19), QDate(1997, 2, 7),  QDate(1998, 1, 28), QDate(1999, 2, 16),
        QDate(2000, 2, 5),  QDate(2001, 1, 24), QDate(2002, 2, 12), QDate(2003, 2, 1),  QDate(2004, 1, 22),
        QDate(2005, 2, 9),  QDate(2006, 1, 29), QDate(2007, 2, 18), QDate(2008, 2, 7),  QDate(2009, 1, 26),
        QDate(2010, 2, 14), QDate(2011, 2, 3),  QDate(2012, 1, 23), QDate(2013, 2, 10), QDate(2014, 1, 31),
        QDate(2015, 2, 19), QDate(2016, 2, 8),  QDate(2017, 1, 28), QDate(2018, 2, 16), QDate(2019, 2, 5),
        QDate(2020, 1, 25), QDate(2021, 2, 12), QDate(2022, 2, 1),  QDate(2023, 1, 22), QDate(2024, 2, 10),
        QDate(2025, 1, 29), QDate(2026, 2, 17)};
    // Each spring festival must be non-leap lunar 1-1 of the same-numbered year, and the day
    // before must be 除夕, whether the old 12th month had 29 or 30 days.
    for (const QDate& day : days) {
        const clsdate d = at(day);
        QVERIFY2(d.农历年() == day.year() && d.农历月() == 1 && d.农历日() == 1 && !d.是否闰年(),
                 qPrintable(day.toString(Qt::ISODate)));
        QCOMPARE(d.返回农历节日(), QStringLiteral("春节"));
        QCOMPARE(at(day.addDays(-1)).返回农历节日(), QStringLiteral("除夕"));
    }
}

void tst_clsdate::midAutumnFestivals() {
    const QList<QDate> days = {QDate(2019, 9, 13), QDate(2020, 10, 1), QDate(2021, 9, 21), QDate(2022, 9, 10),
                               QDate(2023, 9, 29), QDate(2024, 9, 17), QDate(2025, 10, 6)};
    for (const QDate& day : days)
        QVERIFY2(at(day).返回农历节日() == QStringLiteral("中秋节"), qPrintable(day.toString(Qt::ISODate)));
}

void tst_clsdate::gregorianFestival_data() {
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QString>("festival");
    QTest::newRow("new year") << QDate(2005, 1, 1) << "元旦";
    // Two Gregorian festivals on one day are joined by a single space, in table order.
    QTest::newRow("national day") << QDate(2005, 10, 1) << "国庆节 国际音乐日";
    // 12-26 is the last row of the table, so the lookup must reach the end of the table.
    QTest::newRow("last row") << QDate(2005, 12, 26) << "毛泽东诞辰纪念";
    QTest::newRow("no festival") << QDate(2005, 3, 5) << "";
}

void tst_clsdate::gregorianFestival() {
    QFETCH(QDate, day);
    QTEST(at(day).返回公历节日(), "festival");
}

void tst_clsdate::weekdayFestival_data() {
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QString>("festival");
    // May 2005 begins on a Sunday, which the count of Sundays after the 1st leaves out.
    QTest::newRow("mother's day 2005, third Sunday") << QDate(2005, 5, 15) << "国际母亲节";
    QTest::newRow("second Sunday of May 2005") << QDate(2005, 5, 8) << "";
    // May 2006 begins on a Monday, so 05-14 is the second Sunday both by the calendar and by the
    // count that leaves out the 1st.
    QTest::newRow("mother's day 2006") << QDate(2006, 5, 14) << "国际母亲节";
    QTest::newRow("disabled day 2006") << QDate(2006, 5, 21) << "全国助残日";
    QTest::newRow("father's day 2005") << QDate(2005, 6, 19) << "父亲节";
    QTest::newRow("thanksgiving 2006") << QDate(2006, 11, 30) << "感恩节";
    QTest::newRow("fourth Thursday of November 2006") << QDate(2006, 11, 23) << "";
    QTest::newRow("last Thursday of November 2005") << QDate(2005, 11, 24) << "";
    // October 2005 begins on a Saturday, so 10-03 is its first Monday and 10-05 its first
    // Wednesday.
    QTest::newRow("habitat day, a Monday rule") << QDate(2005, 10, 3) << "国际住房日";
    QTest::newRow("disaster day, a Wednesday rule") << QDate(2005, 10, 5) << "国际减轻自然灾害日";
    // The right month on the wrong weekday gives no festival.
    QTest::newRow("wrong weekday") << QDate(2005, 5, 16) << "";
}

void tst_clsdate::weekdayFestival() {
    QFETCH(QDate, day);
    QTEST(at(day).返回按星期计算的节日(), "festival");
}

void tst_clsdate::solarTerm_data() {
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QString>("term");
    QTest::newRow("立春 2005") << QDate(2005, 2, 4) << "立春";
    QTest::newRow("冬至 2005") << QDate(2005, 12, 22) << "冬至";
    QTest::newRow("day before 冬至 2005") << QDate(2005, 12, 21) << "";
    // 立春 2021 came at 22:59 China time on 02-03, so term days are China dates, in line with
    // tst_cSolarTerm.
    QTest::newRow("立春 2021 on the 3rd") << QDate(2021, 2, 3) << "立春";
    // 2050's 小寒 falls in January, before lunar 2050 begins, and is still found.
    QTest::newRow("小寒 of 2050 inside the table") << QDate(2050, 1, 5) << "小寒";
    QTest::newRow("冬至 of 2100") << QDate(2100, 12, 22) << "冬至";
}

void tst_clsdate::solarTerm() {
    QFETCH(QDate, day);
    QTEST(at(day).返回农历节气(), "term");
}

void tst_clsdate::weekday() {
    const clsdate saturday = at(QDate(2005, 3, 5));
    // Weekday numbers run from 1 for Sunday to 7 for Saturday.
    QCOMPARE(saturday.返回星期编号(), 7);
    QCOMPARE(saturday.返回中文星期名(), QStringLiteral("星期六"));
    const clsdate sunday = at(QDate(2005, 3, 6));
    QCOMPARE(sunday.返回星期编号(), 1);
    QCOMPARE(sunday.返回中文星期名(), QStringLiteral("星期日"));
}

void tst_clsdate::fromLunarDate_data() {
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("lunarDay");
    QTest::addColumn<bool>("leap");
    QTest::addColumn<QDate>("day");
    // The inverse direction: lunar fields in, Gregorian day out. Rows with the same numbers but a
    // different leap flag, such as 2020 4-1, must land a month apart.
    QTest::newRow("first day of the 1900 table") << 1900 << 1 << 1 << false << QDate(1900, 1, 31);
    QTest::newRow("last day of the 2049 table") << 2049 << 12 << 29 << false << QDate(2050, 1, 22);
    QTest::newRow("4th month 2020") << 2020 << 4 << 1 << false << QDate(2020, 4, 23);
    QTest::newRow("leap 4th month 2020") << 2020 << 4 << 1 << true << QDate(2020, 5, 23);
    QTest::newRow("5th month after leap 2020") << 2020 << 5 << 1 << false << QDate(2020, 6, 21);
    QTest::newRow("leap 2nd month 2023") << 2023 << 2 << 1 << true << QDate(2023, 3, 22);
    // A day in the month before a leap month must not be shifted by the leap month that follows
    // it.
    QTest::newRow("month before the leap one, 2023") << 2023 << 1 << 15 << false << QDate(2023, 2, 5);
    QTest::newRow("spring festival 2024") << 2024 << 1 << 1 << false << QDate(2024, 2, 10);
    QTest::newRow("mid-autumn 2033") << 2033 << 8 << 15 << false << QDate(2033, 9, 8);
}

void tst_clsdate::fromLunarDate() {
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(int, lunarDay);
    QFETCH(bool, leap);
    clsdate d;
    d.lInitDate(year, month, lunarDay, leap);
    QTEST(d.date(), "day");
    // The lunar fields must keep the values passed in, and the Gregorian year must match date().
    QCOMPARE(d.公历年(), d.date().year());
    QCOMPARE(d.农历年(), year);
    QCOMPARE(d.农历月(), month);
    QCOMPARE(d.农历日(), lunarDay);
    QCOMPARE(d.是否闰年(), leap);
}

// Every day of the table: Gregorian -> lunar -> Gregorian, and the lunar dates advance one day at a time.
void tst_clsdate::everyDayRoundTrips() {
    // The walk starts from firstDate's object, so days begins at 1 and the loop starts at the
    // following day.
    clsdate previous = at(clsdate::firstDate());
    int days = 1;
    for (QDate day = clsdate::firstDate().addDays(1); day <= clsdate::lastDate();
         day = day.addDays(1), ++days) {
        const clsdate d = at(day);
        QVERIFY2(d.isValid(), qPrintable(day.toString(Qt::ISODate)));
        clsdate back;
        back.lInitDate(d.农历年(), d.农历月(), d.农历日(), d.是否闰年());
        if (back.date() != day)
            QFAIL(qPrintable(day.toString(Qt::ISODate)));

        // A normal step stays in the same lunar year, month and leap state, with the day one
        // higher.
        const bool sameMonth = d.农历年() == previous.农历年() && d.农历月() == previous.农历月() &&
                               d.是否闰年() == previous.是否闰年() && d.农历日() == previous.农历日() + 1;
        // A month change needs day 1 after a day of 29 or more, and one of: the next month number
        // in the same year (which also covers leap 4 going to plain 5), the leap month repeating
        // the number just ended, or 12 going to 1 with the year one higher. Any other step fails.
        const bool nextMonth =
            d.农历日() == 1 && previous.农历日() >= 29 &&
            ((d.农历年() == previous.农历年() &&
              (d.农历月() == previous.农历月() + 1 || (d.是否闰年() && d.农历月() == previous.农历月()))) ||
             (d.农历年() == previous.农历年() + 1 && d.农历月() == 1 && previous.农历月() == 12));
        if (!sameMonth && !nextMonth)
            QFAIL(qPrintable(day.toString(Qt::ISODate)));
        previous = d;
    }
    // The count must equal the inclusive span, which proves that no day was skipped.
    QCOMPARE(days, int(clsdate::firstDate().daysTo(clsdate::lastDate())) + 1);
    QCOMPARE(clsdate::lastDate(), QDate(2101, 1, 28));
}

// Lunar date, leap flag, festival and solar term of every day 1900-01-31 ... 2050-01-22, hashed as
// the table up to lunar 2049 answered before it grew to 2100: those answers must never move.
void tst_clsdate::oldYearsUnchanged() {
    // Each line holds the Julian day, the lunar year, month and day, the leap flag as 0 or 1, then
    // the festival and the solar term; the two-string arg call fills %6 and %7 together. Any
    // change to the line's format changes the hash as surely as a change to the answers does.
    QCryptographicHash hash(QCryptographicHash::Sha1);
    int days = 0;
    for (QDate day(1900, 1, 31); day <= QDate(2050, 1, 22); day = day.addDays(1), ++days) {
        const clsdate d = at(day);
        const QString line = QStringLiteral("%1 %2 %3 %4 %5 %6 %7\n")
                                 .arg(day.toJulianDay())
                                 .arg(d.农历年())
                                 .arg(d.农历月())
                                 .arg(d.农历日())
                                 .arg(int(d.是否闰年()))
                                 .arg(d.返回农历节日(), d.返回农历节气());
        hash.addData(line.toUtf8());
    }
    // 54779 is the inclusive day count from 1900-01-31 to 2050-01-22, so the range itself is
    // pinned as well.
    QCOMPARE(days, 54779);
    QCOMPARE(hash.result().toHex(), QByteArray("30cc1637bcfa0d6a045dfd0a90f7175e2ddf76f9"));
}

void tst_clsdate::outOfRangeIsEmpty_data() {
    QTest::addColumn<QDate>("day");
    QTest::newRow("invalid date") << QDate();
    QTest::newRow("day before the table") << QDate(1900, 1, 30);
    QTest::newRow("day after the table") << QDate(2101, 1, 29);
    QTest::newRow("far past") << QDate(1, 1, 1);
    QTest::newRow("far future") << QDate(9999, 12, 31);
}

void tst_clsdate::outOfRangeIsEmpty() {
    QFETCH(QDate, day);
    clsdate d = at(QDate(2005, 9, 18)); // a date held before is dropped
    d.用公历对类进行初始化(day);
    QVERIFY(!d.isValid());
    // All six numeric getters are checked with one sum.
    QCOMPARE(d.农历年() + d.农历月() + d.农历日() + d.公历年() + d.公历月() + d.公历日(), 0);
    QCOMPARE(d.返回星期编号(), 0);
    QVERIFY(!d.是否闰年());
    const QStringList texts = {d.返回农历节气(),  d.返回按星期计算的节日(), d.返回农历节日(),
                               d.返回公历节日(),  d.返回中文星期名(),       d.返回中文农历月(),
                               d.返回中文农历日()};
    // Joining the seven texts checks them all with one comparison: any non-empty one makes the
    // result non-empty.
    QCOMPARE(texts.join(QString()), QString());
}

void tst_clsdate::missingLunarDateIsEmpty_data() {
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("lunarDay");
    QTest::addColumn<bool>("leap");
    // Lunar 2005's 12th month has 29 days; its 29th, 2006-01-28, is 除夕 in the rows above.
    QTest::newRow("day 30 of a small month") << 2005 << 12 << 30 << false;
    // 2020's leap month follows the 4th month, not the 5th.
    QTest::newRow("leap month the year lacks") << 2020 << 5 << 1 << true;
    QTest::newRow("leap month in a year without one") << 2005 << 1 << 1 << true;
    QTest::newRow("day 31") << 2005 << 1 << 31 << false;
    QTest::newRow("day 0") << 2005 << 1 << 0 << false;
    QTest::newRow("month 13") << 2005 << 13 << 1 << false;
    QTest::newRow("month 0") << 2005 << 0 << 1 << false;
    QTest::newRow("year before the table") << 1899 << 12 << 1 << false;
    QTest::newRow("year after the table") << 2101 << 1 << 1 << false;
}

void tst_clsdate::missingLunarDateIsEmpty() {
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(int, lunarDay);
    QFETCH(bool, leap);
    // Starting from a valid object proves that a failed lInitDate clears what it held.
    clsdate d = at(QDate(2005, 9, 18));
    d.lInitDate(year, month, lunarDay, leap);
    QVERIFY(!d.isValid());
    QCOMPARE(d.农历年() + d.农历月() + d.农历日() + d.公历年(), 0);
    QCOMPARE(d.返回中文农历日(), QString());
}

void tst_clsdate::yearNames_data() {
    QTest::addColumn<int>("year");
    QTest::addColumn<QString>("sexagenary");
    QTest::addColumn<QString>("animal");
    // The cycle runs from 1864 as 甲子. Year 0 is 1864 years before it: −1864 = −32·60 + 56, so it
    // lands on position 56, 庚申, and 56 mod 12 = 8 gives 猴; 1863 wraps to position 59, 癸亥 and 猪.
    QTest::newRow("start of the cycle") << 1864 << "甲子"
                                        << "鼠";
    QTest::newRow("year before the cycle start") << 1863 << "癸亥"
                                                 << "猪";
    QTest::newRow("1900") << 1900 << "庚子"
                          << "鼠";
    QTest::newRow("2005") << 2005 << "乙酉"
                          << "鸡";
    QTest::newRow("2026") << 2026 << "丙午"
                          << "马";
    QTest::newRow("year 0 does not overrun") << 0 << "庚申"
                                             << "猴";
}

void tst_clsdate::yearNames() {
    QFETCH(int, year);
    QTEST(clsdate::返回干支(year), "sexagenary");
    QTEST(clsdate::返回属相(year), "animal");
}

void tst_clsdate::era_data() {
    QTest::addColumn<int>("year");
    QTest::addColumn<QString>("era");
    // Years before 1874 give 未知. 光绪 counts 1874 as its first year, so 1908 − 1873 = 35. 宣统 covers
    // 1909–1911, and the republic covers 1912–1948, with 1948 as year 37. 1949 and 2000 have their
    // own texts, and other later years give year − 1949 anniversaries: 2005 gives 56.
    QTest::newRow("before any era") << 1873 << "未知";
    QTest::newRow("first Guangxu year") << 1874 << "清朝光绪元年";
    QTest::newRow("second Guangxu year") << 1875 << "清朝光绪二年";
    QTest::newRow("1908, counted from 1874 as the first year") << 1908 << "清朝光绪三十五年";
    QTest::newRow("first Xuantong year") << 1909 << "清朝宣统元年";
    QTest::newRow("1910") << 1910 << "清朝宣统二年";
    QTest::newRow("last Qing year") << 1911 << "清朝宣统三年";
    QTest::newRow("first republic year") << 1912 << "中华民国元年";
    QTest::newRow("1913") << 1913 << "中华民国二年";
    QTest::newRow("1948") << 1948 << "中华民国三十七年";
    QTest::newRow("founding") << 1949 << "中华人民共和国成立了";
    QTest::newRow("first anniversary") << 1950 << "中华人民共和国成立一周年";
    QTest::newRow("millennium") << 2000 << "千禧年";
    QTest::newRow("2005") << 2005 << "中华人民共和国成立五十六周年";
}

void tst_clsdate::era() {
    QFETCH(int, year);
    QTEST(clsdate::返回年代(year), "era");
}

void tst_clsdate::numeral_data() {
    QTest::addColumn<QString>("digits");
    QTest::addColumn<QString>("numeral");
    // A leading one before ten is kept (10 gives 一十), a run of zeros becomes a single 零 (2005,
    // 100001), and blanks are trimmed; empty or non-digit input gives an empty string.
    QTest::newRow("56") << "56"
                        << "五十六";
    QTest::newRow("10") << "10"
                        << "一十";
    QTest::newRow("2005") << "2005"
                          << "二千零五";
    QTest::newRow("101") << "101"
                         << "一百零一";
    QTest::newRow("blanks trimmed") << " 7 "
                                    << "七";
    QTest::newRow("zero in the ten-thousands") << "100001"
                                               << "一十万零一";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("not digits") << "12a"
                                << "";
}

void tst_clsdate::numeral() {
    QFETCH(QString, digits);
    QTEST(clsdate::返回中文数字(digits), "numeral");
}

void tst_clsdate::chineseDay_data() {
    QTest::addColumn<int>("day");
    QTest::addColumn<QString>("text");
    // Numbers 1 to 49 give text, while 0, 50 and negatives give an empty string; 1–10 use 初, 21–29
    // use 廿 and 31 uses 卅.
    QTest::newRow("0") << 0 << "";
    QTest::newRow("1") << 1 << "初一";
    QTest::newRow("10") << 10 << "初十";
    QTest::newRow("15") << 15 << "十五";
    QTest::newRow("20") << 20 << "二十";
    QTest::newRow("21") << 21 << "廿一";
    QTest::newRow("30") << 30 << "三十";
    QTest::newRow("31") << 31 << "卅一";
    QTest::newRow("49") << 49 << "\u3000九";
    QTest::newRow("50 is past the tables") << 50 << "";
    QTest::newRow("negative") << -1 << "";
}

void tst_clsdate::chineseDay() {
    QFETCH(int, day);
    QTEST(clsdate::返回中文日期(day), "text");
}

void tst_clsdate::lunarDayName_data() {
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QString>("month");
    QTest::addColumn<QString>("name");
    QTest::newRow("day 10") << QDate(2005, 2, 18) << "正月"
                            << "初十";
    QTest::newRow("day 20") << QDate(2005, 2, 28) << "正月"
                            << "二十";
    QTest::newRow("day 21") << QDate(2005, 3, 1) << "正月"
                            << "廿一";
    QTest::newRow("day 30") << QDate(2005, 2, 8) << "腊月"
                            << "三十";
    QTest::newRow("11th month") << QDate(2020, 12, 31) << "十一月"
                                << "十七";
    // The month name carries no 闰 for a leap month, unlike cellText's month label.
    QTest::newRow("leap month without mark") << QDate(2001, 5, 23) << "四月"
                                             << "初一";
}

void tst_clsdate::lunarDayName() {
    QFETCH(QDate, day);
    const clsdate d = at(day);
    QTEST(d.返回中文农历月(), "month");
    QTEST(d.返回中文农历日(), "name");
}

void tst_clsdate::constellation_data() {
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("day");
    QTest::addColumn<QString>("sign");
    // Only month and day are passed; 2-29 counts as a real day and 2-30 as none, giving an empty
    // sign, as does month 13.
    QTest::newRow("2-29 exists in 2000") << 2 << 29 << "双鱼";
    QTest::newRow("12-31") << 12 << 31 << "摩蝎";
    QTest::newRow("1-1") << 1 << 1 << "摩蝎";
    // The sign boundaries are pinned on both sides: 1-19/1-20 and 3-20/3-21, with 12-22 already in
    // 摩蝎.
    QTest::newRow("1-19") << 1 << 19 << "摩蝎";
    QTest::newRow("1-20") << 1 << 20 << "水瓶";
    QTest::newRow("3-20") << 3 << 20 << "双鱼";
    QTest::newRow("3-21") << 3 << 21 << "白羊";
    QTest::newRow("10-23") << 10 << 23 << "天秤";
    QTest::newRow("12-22") << 12 << 22 << "摩蝎";
    QTest::newRow("2-30 does not exist") << 2 << 30 << "";
    QTest::newRow("month 13") << 13 << 1 << "";
}

void tst_clsdate::constellation() {
    QFETCH(int, month);
    QFETCH(int, day);
    QTEST(clsdate::Constellation(month, day), "sign");
}

void tst_clsdate::isToday() {
    const QDate today = QDate::currentDate();
    // The check compares the given year, month and day with QDate::currentDate, so yesterday's
    // values must give false.
    QVERIFY(clsdate::是否今天的日期(today.year(), today.month(), today.day()));
    const QDate other = today.addDays(-1);
    QVERIFY(!clsdate::是否今天的日期(other.year(), other.month(), other.day()));
}

QTEST_GUILESS_MAIN(tst_clsdate)
#include "tst_clsdate.moc"
