/*
 * Compares two independent lunar converters: clsNongLi, with its own table from 1921-02-08 to
 * 2021-02-11, and clsdate. LunarDateText and clsNongLi::返回中文农历日期 must give the same text on every
 * row, and the text is empty outside both tables or for an invalid date. The numeric form
 * month-day drops the leap mark. The last slot converts every day of clsNongLi's table with both
 * engines and requires the same lunar year, month, day and leap state.
 */
#include "calendar/LunarDateText.h"
#include "calendar/clsNongLi.h"
#include "calendar/clsdate.h"

#include <QTest>

class tst_clsNongLi : public QObject {
    Q_OBJECT
private slots:
    void lunarText_data();
    void lunarText();
    void numericLunarDate_data();
    void numericLunarDate();
    void gregorianTextAndWeekday();
    void enginesAgreeOnEverySharedDay();
};

void tst_clsNongLi::lunarText_data() {
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QString>("text");
    // The text is the sexagenary year with its animal in parentheses, then the lunar month and
    // day; the year part follows the lunar year, so 2004-01-21 still reads 癸未.
    QTest::newRow("first day of the table") << QDate(1921, 2, 8) << "辛酉年(鸡) 正月初一";
    QTest::newRow("last day of the table") << QDate(2021, 2, 11) << "庚子年(鼠) 腊月三十";
    QTest::newRow("2005-03-05") << QDate(2005, 3, 5) << "乙酉年(鸡) 正月廿五";
    QTest::newRow("4th month 2001") << QDate(2001, 4, 23) << "辛巳年(蛇) 四月初一";
    // The leap month after the 4th month takes the 闰 prefix, and the following month is the plain
    // 5th month.
    QTest::newRow("leap 4th month 2001") << QDate(2001, 5, 23) << "辛巳年(蛇) 闰四月初一";
    QTest::newRow("5th month 2001") << QDate(2001, 6, 21) << "辛巳年(蛇) 五月初一";
    QTest::newRow("year text follows the lunar year") << QDate(2004, 1, 21) << "癸未年(羊) 腊月三十";
    QTest::newRow("new lunar year 2004") << QDate(2004, 1, 22) << "甲申年(猴) 正月初一";
    QTest::newRow("11th month 2020") << QDate(2020, 12, 31) << "庚子年(鼠) 十一月十七";
    QTest::newRow("1933 sixth month") << QDate(1933, 7, 23) << "癸酉年(鸡) 六月初一";
    QTest::newRow("1933 leap 5th month") << QDate(1933, 7, 22) << "癸酉年(鸡) 闰五月三十";
    // Outside its own table the text comes from the other engine.
    QTest::newRow("day before the table") << QDate(1921, 2, 7) << "庚申年(猴) 腊月三十";
    QTest::newRow("day after the table") << QDate(2021, 2, 12) << "辛丑年(牛) 正月初一";
    QTest::newRow("leap 2nd month 2023") << QDate(2023, 3, 22) << "癸卯年(兔) 闰二月初一";
    QTest::newRow("first day of the other table") << QDate(1900, 1, 31) << "庚子年(鼠) 正月初一";
    QTest::newRow("last day of lunar 2049") << QDate(2050, 1, 22) << "己巳年(蛇) 腊月廿九";
    QTest::newRow("before both tables") << QDate(1900, 1, 30) << "";
    QTest::newRow("first day of lunar 2050") << QDate(2050, 1, 23) << "庚午年(马) 正月初一";
    QTest::newRow("leap month of 2050") << QDate(2050, 4, 21) << "庚午年(马) 闰三月初一";
    QTest::newRow("last day of the other table") << QDate(2101, 1, 28) << "庚申年(猴) 腊月廿九";
    QTest::newRow("after both tables") << QDate(2101, 1, 29) << "";
    QTest::newRow("invalid date") << QDate() << "";
}

void tst_clsNongLi::lunarText() {
    QFETCH(QDate, day);
    // Both the free function and the member are checked against the same column, so they must
    // agree character for character.
    QTEST(LunarDateText(day), "text");
    QTEST(clsNongLi().返回中文农历日期(day), "text");
}

void tst_clsNongLi::numericLunarDate_data() {
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QString>("text");
    QTest::newRow("4th month") << QDate(2001, 4, 23) << "4-1";
    // The leap 4th month and the plain 4th month give the same numeric text, so this form cannot
    // tell them apart.
    QTest::newRow("leap 4th month loses its mark") << QDate(2001, 5, 23) << "4-1";
    QTest::newRow("12th month 30th") << QDate(2021, 2, 11) << "12-30";
    // Even when the answer comes from the other table, the leap mark is still dropped.
    QTest::newRow("leap month of the other table") << QDate(2023, 3, 22) << "2-1";
    QTest::newRow("after both tables") << QDate(2101, 1, 29) << "";
    QTest::newRow("invalid date") << QDate() << "";
}

void tst_clsNongLi::numericLunarDate() {
    QFETCH(QDate, day);
    QTEST(clsNongLi().返回数字农历日期(day), "text");
}

void tst_clsNongLi::gregorianTextAndWeekday() {
    const clsNongLi n;
    // Month and day are zero-padded to two digits.
    QCOMPARE(n.返回中文公历日期(QDate(2005, 3, 5)), QStringLiteral("2005年03月05日"));
    QCOMPARE(n.返回中文公历日期(QDate(2005, 11, 25)), QStringLiteral("2005年11月25日"));
    QCOMPARE(n.返回中文星期(QDate(2005, 3, 5)), QStringLiteral("星期六"));
    // 2005-03-05 is a Saturday, so the next day gives 星期日.
    QCOMPARE(n.返回中文星期(QDate(2005, 3, 6)), QStringLiteral("星期日"));
    // Neither depends on a lunar table.
    QCOMPARE(n.返回中文公历日期(QDate(1850, 1, 2)), QStringLiteral("1850年01月02日"));
    QCOMPARE(n.返回中文星期(QDate(1850, 1, 2)), QStringLiteral("星期三"));
    // An invalid date gives empty strings for both calls.
    QCOMPARE(n.返回中文公历日期(QDate()), QString());
    QCOMPARE(n.返回中文星期(QDate()), QString());
}

// The two tables are independent; with the corrected 1933, 1954, 1956, 1978 and 1996 entries they agree.
void tst_clsNongLi::enginesAgreeOnEverySharedDay() {
    int days = 0;
    // days counts the loop passes, one for each day from firstDate to lastDate inclusive.
    for (QDate day = clsNongLi::firstDate(); day <= clsNongLi::lastDate(); day = day.addDays(1), ++days) {
        int year = 0, month = 0, lunarDay = 0;
        QVERIFY(clsNongLi::convert(day, &year, &month, &lunarDay));
        clsdate d;
        d.用公历对类进行初始化(day);
        // clsdate reports the leap state through 是否闰年 and an unsigned month, while
        // clsNongLi::convert marks a leap month with a negative month, so the flag is folded into
        // the sign to compare them; leap 4th month 2001 gives −4.
        const int other = d.是否闰年() ? -d.农历月() : d.农历月();
        if (year != d.农历年() || month != other || lunarDay != d.农历日())
            QFAIL(qPrintable(day.toString(Qt::ISODate)));
    }
    QCOMPARE(days, 36529); // 100 years of 365 days, 25 leap days, 1921-02-08 ... 02-11
    int year = 0, month = 0, lunarDay = 0;
    // The days just outside the table must fail, and after both failing calls the outputs, set to
    // 0 beforehand, still sum to 0, so a failed convert writes no nonzero value.
    QVERIFY(!clsNongLi::convert(clsNongLi::firstDate().addDays(-1), &year, &month, &lunarDay));
    QVERIFY(!clsNongLi::convert(clsNongLi::lastDate().addDays(1), &year, &month, &lunarDay));
    QCOMPARE(year + month + lunarDay, 0);
}

QTEST_GUILESS_MAIN(tst_clsNongLi)
#include "tst_clsNongLi.moc"
