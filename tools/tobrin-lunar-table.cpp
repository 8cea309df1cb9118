// Works out the lunar month table of clsdate for a span of lunar years by the rules of the Chinese
// calendar (GB/T 33661-2017): a month starts on the day, at UTC+8, of the new moon; the months are
// counted from the one holding the winter solstice (the 11th); a year from solstice to solstice with
// 13 months makes the first month without a principal term (an even term, 中气) the leap month.
// New moons from Meeus, Astronomical Algorithms ch. 49; the terms from cSolarTerm.
//
//   tobrin-lunar-table [FIRST LAST]   the lines of the table (default 2050 2100) on stdout, then on
//                                     stderr the new moons and principal terms close to midnight,
//                                     where a few seconds decide the day, and the years 1900 ... 2049
//                                     where the rule and the table in use disagree.
#include "calendar/cSolarTerm.h"
#include "calendar/cSunPosition.h"
#include "calendar/clsdate.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTextStream>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

constexpr double Pi = 3.14159265358979323846;

double sinDeg(double degrees) {
    return std::sin(degrees * Pi / 180.0);
}

// Julian Ephemeris Day (TT) of the new moon number k (k = 0 near 2000-01-06).
double newMoonJde(double k) {
    const double t = k / 1236.85, t2 = t * t, t3 = t2 * t, t4 = t3 * t;
    double jde = 2451550.09766 + 29.530588861 * k + 0.00015437 * t2 - 0.000000150 * t3 + 0.00000000073 * t4;
    const double e = 1 - 0.002516 * t - 0.0000074 * t2;
    const double m = 2.5534 + 29.10535670 * k - 0.0000014 * t2 - 0.00000011 * t3;
    const double mp = 201.5643 + 385.81693528 * k + 0.0107582 * t2 + 0.00001238 * t3 - 0.000000058 * t4;
    const double f = 160.7108 + 390.67050284 * k - 0.0016118 * t2 - 0.00000227 * t3 + 0.000000011 * t4;
    const double om = 124.7746 - 1.56375588 * k + 0.0020672 * t2 + 0.00000215 * t3;
    jde += -0.40720 * sinDeg(mp) + 0.17241 * e * sinDeg(m) + 0.01608 * sinDeg(2 * mp) +
           0.01039 * sinDeg(2 * f) + 0.00739 * e * sinDeg(mp - m) - 0.00514 * e * sinDeg(mp + m) +
           0.00208 * e * e * sinDeg(2 * m) - 0.00111 * sinDeg(mp - 2 * f) - 0.00057 * sinDeg(mp + 2 * f) +
           0.00056 * e * sinDeg(2 * mp + m) - 0.00042 * sinDeg(3 * mp) + 0.00042 * e * sinDeg(m + 2 * f) +
           0.00038 * e * sinDeg(m - 2 * f) - 0.00024 * e * sinDeg(2 * mp - m) - 0.00017 * sinDeg(om) -
           0.00007 * sinDeg(mp + 2 * m) + 0.00004 * sinDeg(2 * mp - 2 * f) + 0.00004 * sinDeg(3 * m) +
           0.00003 * sinDeg(mp + m - 2 * f) + 0.00003 * sinDeg(2 * mp + 2 * f) -
           0.00003 * sinDeg(mp + m + 2 * f) + 0.00003 * sinDeg(mp - m + 2 * f) -
           0.00002 * sinDeg(mp - m - 2 * f) - 0.00002 * sinDeg(3 * mp + m) + 0.00002 * sinDeg(4 * mp);
    const double a[14] = {299.77 + 0.107408 * k - 0.009173 * t2,
                          251.88 + 0.016321 * k,
                          251.83 + 26.651886 * k,
                          349.42 + 36.412478 * k,
                          84.66 + 18.206239 * k,
                          141.74 + 53.303771 * k,
                          207.14 + 2.453732 * k,
                          154.84 + 7.306860 * k,
                          34.52 + 27.261239 * k,
                          207.19 + 0.121824 * k,
                          291.34 + 1.844379 * k,
                          161.72 + 24.198154 * k,
                          239.56 + 25.513099 * k,
                          331.55 + 3.592518 * k};
    const double c[14] = {0.000325, 0.000165, 0.000164, 0.000126, 0.000110, 0.000062, 0.000060,
                          0.000056, 0.000047, 0.000042, 0.000040, 0.000037, 0.000035, 0.000023};
    for (int i = 0; i < 14; ++i)
        jde += c[i] * sinDeg(a[i]);
    return jde;
}

struct Moment {
    qint64 day;     // Julian Day Number of the civil day at UTC+8
    double minutes; // minutes after that day's midnight
};

// A Julian Ephemeris Day as a day and time at UTC+8.
Moment atUtc8(double jde) {
    const double year = 2000 + (jde - 2451545.0) / 365.25;
    const double local = jde - cSunPosition::deltaT(year) / 86400.0 + 8.0 / 24.0 + 0.5;
    const double day = std::floor(local);
    return {qint64(day), (local - day) * 1440.0};
}

double minutesFromMidnight(double minutes) {
    return std::min(minutes, 1440.0 - minutes);
}

// New moons closer to midnight than the method can tell (Meeus' series is good to some seconds,
// TT - UT decades ahead to a minute at best), placed on the day the calendars in common use (ICU's
// Chinese calendar among them) give them. 2097-08-07 23:59:40 is as close, but there they agree
// with the computed day.
int dayAfter(qint64 day) {
    static const QDate moved[] = {
        QDate(2057, 9, 28), // 23:59:57 computed
    };
    for (const QDate& d : moved)
        if (d.toJulianDay() == day)
            return 1;
    return 0;
}

struct LunarMonth {
    qint64 start;
    int year = 0, number = 0;
    bool leap = false;
};

QString dateText(qint64 jd) {
    return QDate::fromJulianDay(jd).toString(Qt::ISODate);
}

// Months labelled from the 11th month of lunar year first - 1 to the 11th month of last + 1.
std::vector<LunarMonth> months(int first, int last, QTextStream& notes) {
    // Day of the winter solstice (term 24) in each Gregorian year first - 1 ... last + 1.
    auto solstice = [](int year) { return cSolarTerm::date(year, 24).toJulianDay(); };

    // New moon days from well before the first solstice to after the last.
    std::vector<qint64> starts;
    double k = std::floor((first - 2 - 2000) * 12.3685);
    for (;; k += 1) {
        const Moment m = atUtc8(newMoonJde(k));
        if (m.day > solstice(last + 1) + 60)
            break;
        if (m.day < solstice(first - 1) - 60)
            continue;
        if (minutesFromMidnight(m.minutes) < 10)
            notes << "new moon " << dateText(m.day) << ' ' << QString::number(m.minutes / 60.0, 'f', 4)
                  << " h (UTC+8)\n";
        starts.push_back(m.day + dayAfter(m.day));
    }

    std::vector<qint64> principal; // days of the principal terms
    for (int year = first - 1; year <= last + 1; ++year)
        for (int i = 2; i <= 24; i += 2) {
            principal.push_back(cSolarTerm::date(year, i).toJulianDay());
            const QDateTime at = cSolarTerm::moment(year, i);
            const double minutes = at.time().msecsSinceStartOfDay() / 60000.0;
            if (minutesFromMidnight(minutes) < 10)
                notes << cSolarTerm::name(i) << ' ' << at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                      << " (UTC+8)\n";
        }

    auto monthHolding = [&starts](qint64 day) {
        size_t i = 0;
        while (i + 1 < starts.size() && starts[i + 1] <= day)
            ++i;
        return i;
    };
    auto hasPrincipalTerm = [&](size_t i) {
        for (qint64 d : principal)
            if (d >= starts[i] && d < starts[i + 1])
                return true;
        return false;
    };

    std::vector<LunarMonth> out;
    for (int year = first - 1; year <= last; ++year) {
        const size_t from = monthHolding(solstice(year));
        const size_t to = monthHolding(solstice(year + 1));
        const bool leapYear = to - from == 13;
        bool leapTaken = false;
        int number = 11, lunarYear = year;
        for (size_t i = from; i < to; ++i) {
            LunarMonth m{starts[i]};
            if (i > from && leapYear && !leapTaken && !hasPrincipalTerm(i)) {
                leapTaken = true;
                m.leap = true;
                m.number = number;
            } else {
                if (i > from)
                    number = number % 12 + 1;
                if (number == 1)
                    lunarYear = year + 1;
                m.number = number;
            }
            m.year = lunarYear;
            out.push_back(m);
        }
    }
    out.push_back({starts[monthHolding(solstice(last + 1))], last + 1, 11, false});
    return out;
}

// The table entry of one lunar year: bit 16 - m for a 30-day month m, the leap month in bits 3 ... 0
// and bit 16 for a 30-day leap month. Zero when the year is not wholly in `all`.
int entry(const std::vector<LunarMonth>& all, int year) {
    int info = 0, seen = 0;
    for (size_t i = 0; i + 1 < all.size(); ++i) {
        if (all[i].year != year)
            continue;
        ++seen;
        const bool big = all[i + 1].start - all[i].start == 30;
        if (all[i].leap) {
            info |= all[i].number;
            if (big)
                info |= 0x10000;
        } else if (big) {
            info |= 0x10000 >> all[i].number;
        }
    }
    return seen >= 12 ? info : 0;
}

// The first day of lunar `year` as the table in use has it (clsdate), or 0 outside it.
qint64 tableNewYear(int year) {
    clsdate d;
    d.lInitDate(year, 1, 1, false);
    return d.isValid() ? d.date().toJulianDay() : 0;
}

int tableEntry(int year) {
    int info = 0;
    for (int m = 1; m <= 12; ++m)
        for (bool leap : {false, true}) {
            clsdate d;
            d.lInitDate(year, m, 1, leap);
            if (!d.isValid())
                continue;
            clsdate last;
            last.lInitDate(year, m, 30, leap);
            if (leap)
                info |= m | (last.isValid() ? 0x10000 : 0);
            else if (last.isValid())
                info |= 0x10000 >> m;
        }
    return info;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    int first = 2050, last = 2100;
    if (args.size() == 3) {
        first = args.at(1).toInt();
        last = args.at(2).toInt();
    }
    if ((args.size() != 1 && args.size() != 3) || first < cSolarTerm::FirstYear + 1 ||
        last >= cSolarTerm::LastYear || first > last) {
        std::fprintf(stderr, "usage: tobrin-lunar-table [FIRST LAST] (lunar years %d ... %d)\n",
                     cSolarTerm::FirstYear + 1, cSolarTerm::LastYear - 1);
        return 2;
    }

    QTextStream out(stdout), notes(stderr);
    const std::vector<LunarMonth> all = months(first, last, notes);
    for (int year = first; year <= last; ++year) {
        if ((year - first) % 10 == 0)
            out << "    ";
        out << "0x" << QString::number(entry(all, year), 16).toUpper().rightJustified(5, u'0') << ',';
        if ((year - first) % 10 == 9 || year == last)
            out << " // " << (year - (year - first) % 10) << '\n';
        else
            out << ' ';
    }

    // Where the rule and the table in use tell a year differently.
    for (int year = first; year <= last; ++year) {
        const qint64 table = tableNewYear(year);
        if (table == 0)
            continue;
        qint64 ruled = 0;
        for (const LunarMonth& m : all)
            if (m.year == year && m.number == 1 && !m.leap)
                ruled = m.start;
        const int a = entry(all, year), b = tableEntry(year);
        if (table != ruled || a != b)
            notes << "differs " << year << ": new year " << dateText(ruled) << " / table " << dateText(table)
                  << ", entry 0x" << QString::number(a, 16) << " / table 0x" << QString::number(b, 16)
                  << '\n';
    }
    return 0;
}
