/*
 * Tests Calendar::FestivalRule: codes parsed into rules and written back unchanged, malformed
 * codes kept as Unknown with their text, and the dates from next() and fallsOn() checked against
 * an independent matcher over 2000 ... 2049 and against hand-picked dates. The matcher decides
 * each day from its own Gregorian fields, its weekday and its month neighbours, and the lunar
 * fields clsdate gives for it, so an error in the rule's arithmetic is not repeated in the
 * expectation. Codes read as in the data: A and D give month and day, B a lunar month and day with
 * 闰 for leap, C month, nth (-1 for last) and weekday with 0 for Sunday.
 */
#include "calendar/FestivalRule.h"
#include "calendar/clsdate.h"

#include <QTest>

using Calendar::FestivalRule;
using Kind = FestivalRule::Kind;

namespace {

// Fields not passed stay at their defaults; Weekday rules carry day 0, which is what parse gives
// them in the round-trip rows.
FestivalRule make(Kind kind, int month, int day, bool leap = false, int nth = 0, int weekday = 0) {
    FestivalRule r;
    r.kind = kind;
    r.month = month;
    r.day = day;
    r.leap = leap;
    r.nth = nth;
    r.weekday = weekday;
    return r;
}

// Whether `d` is the rule's day, worked out from the day itself and its neighbours rather than
// from the rule's own arithmetic.
bool matches(const FestivalRule& r, const QDate& d) {
    switch (r.kind) {
    case Kind::Gregorian:
    case Kind::More:
        // A 29 February rule falls on 28 February in common years, e.g. 2027-02-28, as knownDates
        // also expects.
        if (r.month == 2 && r.day == 29 && !QDate::isLeapYear(d.year()))
            return d.month() == 2 && d.day() == 28;
        return d.month() == r.month && d.day() == r.day;
    case Kind::Weekday: {
        // dayOfWeek runs from 1 (Monday) to 7 (Sunday); modulo 7 turns Sunday into 0, the weekday
        // the codes use for 星期日.
        if (d.month() != r.month || d.dayOfWeek() % 7 != r.weekday)
            return false;
        // Last of the month: a week later is already in the next month.
        if (r.nth == -1)
            return d.addDays(7).month() != d.month();
        // The nth comes from the day number: 2027-05-09 gives (9 - 1) / 7 + 1 = 2, the second
        // Sunday.
        return (d.day() - 1) / 7 + 1 == r.nth;
    }
    case Kind::Lunar: {
        clsdate c;
        c.用公历对类进行初始化(d);
        if (!c.isValid() || c.农历月() != r.month)
            return false;
        bool wantLeap = false;
        // A leap rule wants the leap month only in years that have it; otherwise the ordinary
        // month of that number counts, as the 2021 and 2022 rows of knownDates expect.
        if (r.leap) {
            // The leap month when this lunar year has one of that number.
            clsdate probe;
            probe.lInitDate(c.农历年(), r.month, 1, true);
            wantLeap = probe.isValid();
        }
        // A non-leap rule thus never matches a day inside a leap month.
        if (c.是否闰年() != wantLeap)
            return false;
        if (c.农历日() == r.day)
            return true;
        // Day 30 of a 29-day month: the month's last day.
        clsdate next;
        next.用公历对类进行初始化(d.addDays(1));
        return r.day == 30 && c.农历日() == 29 && next.农历日() == 1;
    }
    case Kind::Unknown:
        // Unknown rules never match any day.
        break;
    }
    return false;
}

} // namespace

class tst_FestivalRule : public QObject {
    Q_OBJECT
private slots:
    void roundTrip_data();
    void roundTrip();
    void unknownKeptAsRead_data();
    void unknownKeptAsRead();
    void datesAgainstEngines_data();
    void datesAgainstEngines();
    void knownDates_data();
    void knownDates();
    void nextStartsOnTheDay();
    void lunarEndsWithTheTable();
};

void tst_FestivalRule::roundTrip_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<FestivalRule>("rule");
    QTest::addColumn<QString>("kindWords");
    QTest::addColumn<QString>("words");
    // Each row holds the code, the rule it must parse to, and the texts kindWords() and words()
    // must give.
    QTest::newRow("A") << "A-03-08" << make(Kind::Gregorian, 3, 8) << "公历"
                       << "三月八日";
    QTest::newRow("A 29 Feb") << "A-02-29" << make(Kind::Gregorian, 2, 29) << "公历"
                              << "二月二十九日";
    QTest::newRow("A 31") << "A-12-31" << make(Kind::Gregorian, 12, 31) << "公历"
                          << "十二月三十一日";
    QTest::newRow("D") << "D-10-24" << make(Kind::More, 10, 24) << "更多节日"
                       << "十月二十四日";
    QTest::newRow("B") << "B-08-15" << make(Kind::Lunar, 8, 15) << "农历"
                       << "农历八月十五";
    QTest::newRow("B first month") << "B-01-01" << make(Kind::Lunar, 1, 1) << "农历"
                                   << "农历正月初一";
    QTest::newRow("B day 30") << "B-12-30" << make(Kind::Lunar, 12, 30) << "农历"
                              << "农历腊月三十";
    QTest::newRow("B leap") << "B闰04-08" << make(Kind::Lunar, 4, 8, true) << "农历"
                            << "农历闰四月初八";
    QTest::newRow("C") << "C-05-02-00" << make(Kind::Weekday, 5, 0, false, 2, 0) << "按星期"
                       << "五月第二个星期日";
    QTest::newRow("C fifth") << "C-02-05-06" << make(Kind::Weekday, 2, 0, false, 5, 6) << "按星期"
                             << "二月第五个星期六";
    QTest::newRow("C last") << "C-11--1-04" << make(Kind::Weekday, 11, 0, false, -1, 4) << "按星期"
                            << "十一月最后一个星期四";
}

void tst_FestivalRule::roundTrip() {
    QFETCH(QString, code);
    QFETCH(FestivalRule, rule);
    const FestivalRule parsed = FestivalRule::parse(code);
    QVERIFY(parsed.isValid());
    QVERIFY(parsed.kind == rule.kind);
    QVERIFY(parsed == rule);
    // Both the parsed rule and the one built by make must write back the exact code, zero-padding
    // included and "--1" for last.
    QCOMPARE(parsed.code(), code);
    QCOMPARE(rule.code(), code);
    QTEST(parsed.kindWords(), "kindWords");
    QTEST(parsed.words(), "words");
}

void tst_FestivalRule::unknownKeptAsRead_data() {
    QTest::addColumn<QString>("code");
    // Rejected: unpadded numbers, surrounding spaces, lower case, an unknown letter, days the
    // month cannot have, 闰 on a Gregorian rule, nth 6, 0 or -2, weekday 7, trailing text and a
    // code without dashes.
    for (const char* c : {"",           "A-3-8",       " A-03-08",   "A-03-08 ",   "a-03-08",    "E-01-01",
                          "A-02-30",    "D-04-31",     "A-13-01",    "A-00-10",    "A闰03-08",   "B-01-31",
                          "B-00-10",    "B-13-01",     "B+04-08",    "C-05-06-00", "C-05-00-00", "C-05-02-07",
                          "C-13-01-00", "C-05-02-00x", "C-05--2-00", "C0502",      "节日"})
        QTest::newRow(c[0] ? c : "empty") << QString::fromUtf8(c);
}

void tst_FestivalRule::unknownKeptAsRead() {
    QFETCH(QString, code);
    const FestivalRule r = FestivalRule::parse(code);
    QVERIFY(r.kind == Kind::Unknown);
    QVERIFY(!r.isValid());
    // The unparsed text is kept verbatim as the code, so it can be written back unchanged.
    QCOMPARE(r.code(), code);
    QCOMPARE(r.kindWords(), QStringLiteral("无法识别"));
    QCOMPARE(r.words(), QStringLiteral("无法识别"));
    QVERIFY(r.next(QDate(2026, 1, 1), 3).isEmpty());
    QVERIFY(!r.fallsOn(QDate(2026, 3, 8)));
}

void tst_FestivalRule::datesAgainstEngines_data() {
    QTest::addColumn<QString>("code");
    // The rows include days that do not exist every year (29 February, lunar 30ths, leap months,
    // fifth weekdays) as well as ordinary ones.
    for (const char* c : {"A-01-01", "A-02-29", "A-12-31", "D-03-08", "B-01-01", "B-08-15", "B-12-30",
                          "B-02-30", "B-06-30", "B闰04-08", "B闰06-15", "B闰11-30", "B-04-08", "C-05-02-00",
                          "C-11--1-04", "C-02-05-00", "C-03-05-01", "C-12--1-06", "C-01-01-01"})
        QTest::newRow(c) << QString::fromUtf8(c);
}

// Fifty years of dates: every day from 2000 on is asked whether it is the rule's day, and the
// rule's own list must be exactly those days.
void tst_FestivalRule::datesAgainstEngines() {
    QFETCH(QString, code);
    const FestivalRule rule = FestivalRule::parse(code);
    QVERIFY(rule.isValid());
    const QDate from(2000, 1, 1);
    // Capped at clsdate::lastDate() so no lunar day is asked beyond the table.
    const QDate to = std::min(QDate(2049, 12, 31), clsdate::lastDate());
    QList<QDate> expected;
    for (QDate d = from; d <= to; d = d.addDays(1))
        if (matches(rule, d))
            expected << d;
    // Guards against a rule that matches nothing in fifty years, which would leave the comparisons
    // empty.
    QVERIFY(!expected.isEmpty());
    // One more than expected: it must lie after the span.
    const QList<QDate> got = rule.next(from, int(expected.size()) + 1);
    QCOMPARE(got.mid(0, expected.size()), expected);
    // next() may stop early where the lunar table ends, so the extra date is checked only when
    // present.
    if (got.size() > expected.size())
        QVERIFY(got.last() > to);
    for (const QDate& d : expected) {
        QVERIFY2(rule.fallsOn(d), qPrintable(d.toString(Qt::ISODate)));
        // fallsOn must also reject the day after each date.
        QVERIFY(!rule.fallsOn(d.addDays(1)));
    }
}

void tst_FestivalRule::knownDates_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QList<QDate>>("dates");
    QTest::newRow("mid-autumn") << "B-08-15" << QDate(2027, 1, 1)
                                << QList<QDate>{QDate(2027, 9, 15), QDate(2028, 10, 3), QDate(2029, 9, 22)};
    QTest::newRow("29 Feb in common years")
        << "A-02-29" << QDate(2027, 1, 1)
        << QList<QDate>{QDate(2027, 2, 28), QDate(2028, 2, 29), QDate(2029, 2, 28)};
    // Starting the day after 2026-05-10, 2026's second Sunday of May, the list begins in 2027.
    QTest::newRow("mother's day") << "C-05-02-00" << QDate(2026, 5, 11)
                                  << QList<QDate>{QDate(2027, 5, 9), QDate(2028, 5, 14), QDate(2029, 5, 13)};
    // November 2028 has five Thursdays, so its last is the 30th.
    QTest::newRow("last Thursday") << "C-11--1-04" << QDate(2026, 1, 1)
                                   << QList<QDate>{QDate(2026, 11, 26), QDate(2027, 11, 25),
                                                   QDate(2028, 11, 30)};
    // 2020 has a leap fourth month; 2021 and 2022 fall on the ordinary one.
    QTest::newRow("leap month") << "B闰04-08" << QDate(2020, 1, 1)
                                << QList<QDate>{QDate(2020, 5, 30), QDate(2021, 5, 19), QDate(2022, 5, 8)};
    // A fifth Sunday of February needs a leap year whose February begins on a Sunday.
    QTest::newRow("fifth Sunday of February")
        << "C-02-05-00" << QDate(2000, 1, 1) << QList<QDate>{QDate(2004, 2, 29), QDate(2032, 2, 29)};
}

void tst_FestivalRule::knownDates() {
    QFETCH(QString, code);
    QFETCH(QDate, from);
    QFETCH(QList<QDate>, dates);
    // next(from, n) must give exactly these dates, no more and no fewer.
    QCOMPARE(FestivalRule::parse(code).next(from, int(dates.size())), dates);
}

void tst_FestivalRule::nextStartsOnTheDay() {
    const FestivalRule r = FestivalRule::parse(QStringLiteral("A-03-08"));
    // The start day itself counts; from one day later the next date is a year on.
    QCOMPARE(r.next(QDate(2026, 3, 8), 1), QList<QDate>{QDate(2026, 3, 8)});
    QCOMPARE(r.next(QDate(2026, 3, 9), 1), QList<QDate>{QDate(2027, 3, 8)});
    // A count of 0 or an invalid start gives nothing.
    QVERIFY(r.next(QDate(2026, 3, 9), 0).isEmpty());
    QVERIFY(r.next(QDate(), 3).isEmpty());
}

void tst_FestivalRule::lunarEndsWithTheTable() {
    const FestivalRule r = FestivalRule::parse(QStringLiteral("B-01-01"));
    const QDate last = clsdate::lastDate();
    // Ten yearly dates from two years before the table's end cannot all fit, so next() returns
    // fewer, none after lastDate(), and nothing at all once past the end.
    const QList<QDate> dates = r.next(last.addYears(-2), 10);
    QVERIFY(!dates.isEmpty());
    QVERIFY(dates.size() < 10);
    QVERIFY(dates.last() <= last);
    QVERIFY(r.next(last.addDays(1), 3).isEmpty());
}

QTEST_APPLESS_MAIN(tst_FestivalRule)
#include "tst_FestivalRule.moc"
