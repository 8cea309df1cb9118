/*
 * Turns festival codes into rules, checks them, writes them back as codes, words and dates. There
 * are four kinds: a fixed Gregorian day (code A, and code D for Kind::More), a lunar month and day
 * that may lie in a leap month (B), and the nth or last weekday of a month (C). parse fills in the
 * fields and clears raw on success; a code it cannot read stays Kind::Unknown and keeps raw, which
 * code() then returns unchanged. words, inYear and next all check isValid first, and fallsOn and
 * next are built on inYear. Two rules are equal when their canonical codes match.
 */
#include "calendar/FestivalRule.h"

#include "calendar/LunarDay.h"
#include "calendar/clsdate.h"

#include <QRegularExpression>

namespace Calendar {
namespace {

// Stands in place of the '-' after B in a lunar code to mark a leap month.
const QChar kLeapMark = QChar(0x95F0); // 闰

QString twoDigits(int n) {
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

// 1 … 31 in Chinese numerals: 八, 十五, 二十, 三十一.
QString chineseNumber(int n) {
    static const QString digits[] = {QString(),
                                     QStringLiteral("一"),
                                     QStringLiteral("二"),
                                     QStringLiteral("三"),
                                     QStringLiteral("四"),
                                     QStringLiteral("五"),
                                     QStringLiteral("六"),
                                     QStringLiteral("七"),
                                     QStringLiteral("八"),
                                     QStringLiteral("九")};
    // For 21, tens is 2 and units is 1, giving 二十一; 10 gives 十 followed by the empty digit; 8
    // gives 八 alone.
    const int tens = n / 10, units = n % 10;
    QString out;
    if (tens >= 2)
        out += digits[tens];
    if (tens >= 1)
        out += QStringLiteral("十");
    return out + digits[units];
}

const QString& weekdayName(int w) {
    static const QString names[] = {QStringLiteral("星期日"), QStringLiteral("星期一"),
                                    QStringLiteral("星期二"), QStringLiteral("星期三"),
                                    QStringLiteral("星期四"), QStringLiteral("星期五"),
                                    QStringLiteral("星期六")};
    // The caller must keep `w` within 0…6 (0 is Sunday); Weekday rules are checked for this range
    // before they get here.
    return names[w];
}

// The day of month `month` of `year` that is the nth weekday `w` (0 = Sunday); -1 the last.
QDate nthWeekday(int year, int month, int nth, int w) {
    const QDate first(year, month, 1);
    if (!first.isValid())
        return {};
    if (nth == -1) {
        const QDate last(year, month, first.daysInMonth());
        // dayOfWeek % 7 maps Sunday from 7 to 0, matching `w`. If the last day is a Wednesday (3)
        // and `w` is 0, the date moves back 3 days to a Sunday.
        return last.addDays(-((last.dayOfWeek() % 7 - w + 7) % 7));
    }
    // If the 1st is a Friday (5) and `w` is 1, the offset is (1 − 5 + 7) % 7 = 3, so the first
    // Monday is the 4th and the second one is the 11th.
    const int offset = (w - first.dayOfWeek() % 7 + 7) % 7;
    const QDate d = first.addDays(offset + 7 * (nth - 1));
    // A fifth weekday that would spill into the next month gives an invalid date.
    return d.month() == month ? d : QDate();
}

int lunarYearOf(const QDate& date) {
    const auto d = LunarDay::of(date);
    // 0 when LunarDay has no day for the date.
    return d ? d->year : 0;
}

} // namespace

FestivalRule FestivalRule::parse(const QString& code) {
    // In monthDay the second character is '-' or the leap mark. In weekdayRule the nth field may
    // also be "-1" for the last: "C-05-02-00" is the second Sunday of May.
    static const QRegularExpression monthDay(QStringLiteral("^([ABD])([-\\x{95F0}])(\\d\\d)-(\\d\\d)$"));
    static const QRegularExpression weekdayRule(QStringLiteral("^C-(\\d\\d)-(\\d\\d|-1)-(\\d\\d)$"));
    FestivalRule r;
    r.raw = code;
    if (const auto m = monthDay.match(code); m.hasMatch()) {
        const QChar letter = m.captured(1).at(0);
        const bool leap = m.captured(2).at(0) == kLeapMark;
        const int month = m.captured(3).toInt(), day = m.captured(4).toInt();
        // The regular expressions only check digit counts, so the ranges are checked here.
        if (month < 1 || month > 12 || day < 1)
            return r;
        if (letter == QLatin1Char('B')) {
            // A lunar month has at most 30 days; the leap mark is only accepted for B.
            if (day > 30)
                return r;
            r.kind = Kind::Lunar;
            r.leap = leap;
        } else {
            // 2000 is a leap year, so 29 February counts as a day of the year.
            if (leap || day > QDate(2000, month, 1).daysInMonth())
                return r;
            r.kind = letter == QLatin1Char('A') ? Kind::Gregorian : Kind::More;
        }
        r.month = month;
        r.day = day;
        // raw is cleared on success, so code() rebuilds the canonical form from the fields.
        r.raw.clear();
        return r;
    }
    if (const auto m = weekdayRule.match(code); m.hasMatch()) {
        const int month = m.captured(1).toInt(), nth = m.captured(2).toInt(), w = m.captured(3).toInt();
        // 00 and any nth above 5 are rejected; the regular expression lets "-1" through as the
        // only negative.
        if (month < 1 || month > 12 || w > 6 || nth == 0 || nth > 5)
            return r;
        r.kind = Kind::Weekday;
        r.month = month;
        r.nth = nth;
        r.weekday = w;
        r.raw.clear();
    }
    return r;
}

bool FestivalRule::isValid() const {
    // The same ranges parse applies, checked against the current fields.
    if (month < 1 || month > 12)
        return false;
    switch (kind) {
    case Kind::Gregorian:
    case Kind::More:
        return !leap && day >= 1 && day <= QDate(2000, month, 1).daysInMonth();
    case Kind::Lunar:
        return day >= 1 && day <= 30;
    case Kind::Weekday:
        return (nth == -1 || (nth >= 1 && nth <= 5)) && weekday >= 0 && weekday <= 6;
    case Kind::Unknown:
        break;
    }
    return false;
}

QString FestivalRule::code() const {
    switch (kind) {
    case Kind::Gregorian:
        return QStringLiteral("A-") + twoDigits(month) + QLatin1Char('-') + twoDigits(day);
    case Kind::More:
        return QStringLiteral("D-") + twoDigits(month) + QLatin1Char('-') + twoDigits(day);
    case Kind::Lunar:
        // A leap lunar month 4, day 15 gives "B", then the leap mark, then "04-15".
        return QStringLiteral("B") + (leap ? kLeapMark : QLatin1Char('-')) + twoDigits(month) +
               QLatin1Char('-') + twoDigits(day);
    case Kind::Weekday:
        return QStringLiteral("C-") + twoDigits(month) + QLatin1Char('-') +
               (nth == -1 ? QStringLiteral("-1") : twoDigits(nth)) + QLatin1Char('-') + twoDigits(weekday);
    case Kind::Unknown:
        break;
    }
    // Unknown rules give back the text they were parsed from.
    return raw;
}

QString FestivalRule::kindWords() const {
    switch (kind) {
    case Kind::Gregorian:
        return QStringLiteral("公历");
    case Kind::Lunar:
        return QStringLiteral("农历");
    case Kind::Weekday:
        return QStringLiteral("按星期");
    case Kind::More:
        return QStringLiteral("更多节日");
    case Kind::Unknown:
        break;
    }
    return QStringLiteral("无法识别");
}

QString FestivalRule::words() const {
    if (!isValid())
        return QStringLiteral("无法识别");
    switch (kind) {
    case Kind::Gregorian:
    case Kind::More:
        return chineseNumber(month) + QStringLiteral("月") + chineseNumber(day) + QStringLiteral("日");
    case Kind::Lunar:
        return QStringLiteral("农历") + (leap ? QStringLiteral("闰") : QString()) +
               clsdate::lunarMonthName(month) + clsdate::lunarDayName(day);
    case Kind::Weekday:
        // Month 5, nth 2 and weekday 0 give 五月第二个星期日; Gregorian 10/1 gives 十月一日.
        return chineseNumber(month) + QStringLiteral("月") +
               (nth == -1 ? QStringLiteral("最后一个")
                          : QStringLiteral("第") + chineseNumber(nth) + QStringLiteral("个")) +
               weekdayName(weekday);
    case Kind::Unknown:
        break;
    }
    return QStringLiteral("无法识别");
}

QDate FestivalRule::inYear(int year) const {
    if (!isValid())
        return {};
    switch (kind) {
    case Kind::Gregorian:
    case Kind::More: {
        const QDate d(year, month, day);
        // A 29 February rule falls on the 28th in common years: in 2023 it gives 2023-02-28.
        if (!d.isValid() && month == 2 && day == 29)
            return QDate(year, 2, 28);
        return d;
    }
    case Kind::Weekday:
        // An invalid date comes back when the month has no such weekday, for example a missing
        // fifth one.
        return nthWeekday(year, month, nth, weekday);
    case Kind::Lunar: {
        // The leap month only in the years that have it, a 30th the month lacks on its 29th.
        const auto p = LunarDay::place(year, month, leap, day);
        return p ? p->date : QDate();
    }
    case Kind::Unknown:
        break;
    }
    return {};
}

bool FestivalRule::fallsOn(const QDate& date) const {
    if (!date.isValid())
        return false;
    if (kind == Kind::Lunar)
        return inYear(lunarYearOf(date)) == date;
    return inYear(date.year()) == date;
}

QList<QDate> FestivalRule::next(const QDate& from, int count) const {
    QList<QDate> out;
    if (!from.isValid() || count <= 0 || !isValid())
        return out;
    if (kind == Kind::Lunar) {
        // Lunar rules can only be placed inside the range clsdate covers. A start before that
        // range begins at its first lunar year; a start after it gives nothing.
        if (from > clsdate::lastDate())
            return out;
        const int first = from < clsdate::firstDate() ? lunarYearOf(clsdate::firstDate()) : lunarYearOf(from);
        const int last = lunarYearOf(clsdate::lastDate());
        for (int y = first; y <= last && out.size() < count; ++y) {
            const QDate d = inYear(y);
            // Skips an occurrence in the first year that lies before `from`.
            if (d.isValid() && d >= from)
                out << d;
        }
        return out;
    }
    // A fifth weekday can be missing for decades (a fifth Sunday of February); the search is
    // bounded so that a rule that never falls ends.
    const int until = from.year() + 60 * count;
    for (int y = from.year(); y <= until && y <= 9999 && out.size() < count; ++y) {
        const QDate d = inYear(y);
        if (d.isValid() && d >= from)
            out << d;
    }
    return out;
}

bool FestivalRule::operator==(const FestivalRule& o) const {
    if (kind != o.kind)
        return false;
    // Unknown rules compare their raw text; all other kinds compare canonical codes, so only the
    // fields decide.
    if (kind == Kind::Unknown)
        return raw == o.raw;
    return code() == o.code();
}

} // namespace Calendar
