// The lunar month table of clsdate against a second, independent source: ICU's Chinese calendar,
// which works the months out from its own astronomy. Every first day of a month 1900 ... 2100 is
// compared, so every new year's day and every leap month is checked.
#include "calendar/clsdate.h"

#include <QStringList>
#include <QTest>
#include <memory>
#include <unicode/calendar.h>
#include <unicode/timezone.h>

namespace {

// "2057-09-28 2057-9" for a first day of a month, "L" before a leap month's number.
QString monthStart(const QDate& day, int year, int month, bool leap) {
    return day.toString(Qt::ISODate) + QLatin1Char(' ') + QString::number(year) + QLatin1Char('-') +
           (leap ? QStringLiteral("L") : QString()) + QString::number(month);
}

} // namespace

class tst_LunarTable : public QObject {
    Q_OBJECT
private slots:
    void monthStartsAgreeWithIcu();
};

void tst_LunarTable::monthStartsAgreeWithIcu() {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> icu(icu::Calendar::createInstance(
        icu::TimeZone::createTimeZone("GMT+08:00"), icu::Locale("zh@calendar=chinese"), status));
    QVERIFY(U_SUCCESS(status));

    QStringList onlyOurs, onlyIcu;
    for (QDate day = clsdate::firstDate(); day <= clsdate::lastDate(); day = day.addDays(1)) {
        clsdate d;
        d.用公历对类进行初始化(day);
        QVERIFY(d.isValid());
        // Noon at UTC+8 of the day, in milliseconds since 1970.
        icu->setTime((double(day.toJulianDay()) - 2440588.0) * 86400000.0 + 4 * 3600000.0, status);
        const int year = icu->get(UCAL_EXTENDED_YEAR, status) - 2637;
        const int month = icu->get(UCAL_MONTH, status) + 1;
        const bool leap = icu->get(UCAL_IS_LEAP_MONTH, status) != 0;
        const bool first = icu->get(UCAL_DATE, status) == 1;
        QVERIFY(U_SUCCESS(status));
        const QString ours =
            d.农历日() == 1 ? monthStart(day, d.农历年(), d.农历月(), d.是否闰年()) : QString();
        const QString theirs = first ? monthStart(day, year, month, leap) : QString();
        if (ours != theirs) {
            if (!ours.isEmpty())
                onlyOurs << ours;
            if (!theirs.isEmpty())
                onlyIcu << theirs;
        }
    }

    // Where ICU 72 and the table part, the table holds the published calendar (1900 ... 2049) or
    // the new moon as worked out by the table's tool (2050 ... 2100); ICU's own astronomy is a few
    // minutes off, which moves a new moon near midnight or a term near a new moon.
    const QStringList expectedOurs = {
        "1917-03-23 1917-L2", "1917-04-21 1917-3", // published: leap 2nd month (小满 at 23:58)
        "1922-06-25 1922-L5", "1922-07-24 1922-6", // published: leap 5th month
        "1954-02-03 1954-1",  "1955-02-22 1955-2", // new moons at 23:55 and 23:54, ICU a day late
        "1987-07-26 1987-L6", "1987-08-24 1987-7", // published: leap 6th month (处暑 at 00:09)
        "1999-01-17 1998-12",                      // ICU a day late
        "2012-08-17 2012-7",                       // new moon at 23:54, ICU a day late
        "2018-11-08 2018-10",                      // new moon at 00:02, ICU a day early
        "2027-02-06 2027-1",                       // new moon at 23:56, ICU a day late
        "2030-02-03 2030-1",                       // new moon at 00:07, ICU a day early
        "2070-03-12 2070-2",                       // new moon at 23:52, ICU a day late
    };
    const QStringList expectedIcu = {
        "1917-03-23 1917-3",  "1917-04-21 1917-L3", "1922-06-25 1922-6",  "1922-07-24 1922-L6",
        "1954-02-04 1954-1",  "1955-02-23 1955-2",  "1987-07-26 1987-7",  "1987-08-24 1987-L7",
        "1999-01-18 1998-12", "2012-08-18 2012-7",  "2018-11-07 2018-10", "2027-02-07 2027-1",
        "2030-02-02 2030-1",  "2070-03-13 2070-2",
    };
    QCOMPARE(onlyOurs, expectedOurs);
    QCOMPARE(onlyIcu, expectedIcu);
}

QTEST_GUILESS_MAIN(tst_LunarTable)
#include "tst_LunarTable.moc"
