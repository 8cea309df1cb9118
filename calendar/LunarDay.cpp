/*
 * Answers lunar-date questions by probing clsdate: exact asks the engine for one lunar date and
 * gives an invalid QDate where it has none, and leapMonth, monthDays and place are built only from
 * such probes. place applies both fallbacks, and next and dates search forward from the lunar year
 * that contains the starting day.
 */
#include "calendar/LunarDay.h"

#include "calendar/clsdate.h"

namespace LunarDay {

namespace {
QDate exact(int year, int month, bool leap, int day) {
    clsdate d;
    d.lInitDate(year, month, day, leap);
    return d.isValid() ? d.date() : QDate();
}
} // namespace

std::optional<Date> of(const QDate& date) {
    clsdate d;
    d.用公历对类进行初始化(date);
    if (!d.isValid())
        return std::nullopt;
    return Date{d.农历年(), d.农历月(), d.是否闰年(), d.农历日()};
}

int leapMonth(int year) {
    for (int m = 1; m <= 12; ++m)
        if (exact(year, m, true, 1).isValid())
            return m;
    return 0;
}

int monthDays(int year, int month, bool leap) {
    // A valid 30th means 30 days, else a valid 29th means 29, else the month is absent from that
    // year.
    if (exact(year, month, leap, 30).isValid())
        return 30;
    return exact(year, month, leap, 29).isValid() ? 29 : 0;
}

std::optional<Placed> place(int year, int month, bool leap, int day) {
    if (month < 1 || month > 12 || day < 1 || day > 30)
        return std::nullopt;
    Placed p;
    // As few calls into the engine as a date needs: the month view asks this for every cell.
    if (leap && !exact(year, month, true, 1).isValid()) {
        leap = false;
        p.leapMoved = true;
    }
    p.date = exact(year, month, leap, day);
    // Only the 30th falls back; dayMoved stays false when the 29th fails too, and the result is
    // then nothing.
    if (!p.date.isValid() && day == 30) {
        p.date = exact(year, month, leap, 29);
        p.dayMoved = p.date.isValid();
    }
    if (!p.date.isValid())
        return std::nullopt;
    return p;
}

QString text(int month, bool leap, int day) {
    const QString m = clsdate::lunarMonthName(month), d = clsdate::lunarDayName(day);
    if (m.isEmpty() || d.isEmpty())
        return {};
    return QStringLiteral("农历") + (leap ? QStringLiteral("闰") : QString()) + m + d;
}

std::optional<QDate> next(int month, bool leap, int day, const QDate& today) {
    const auto now = of(today);
    if (!now)
        return std::nullopt;
    // This lunar year first, then the next; a date already past in the first is looked for in the
    // second.
    for (int year : {now->year, now->year + 1}) {
        const auto p = place(year, month, leap, day);
        if (p && today.daysTo(p->date) >= 0)
            return p->date;
    }
    return std::nullopt;
}

QList<Occurrence> dates(int month, bool leap, int day, const QDate& from, int count) {
    QList<Occurrence> out;
    const auto now = of(from);
    if (!now || count <= 0)
        return out;
    // The count + 1 years leave room for the first year's date being already past, and the bound
    // ends the loop once place starts failing past the table.
    for (int year = now->year; year <= now->year + count && out.size() < count; ++year) {
        const auto p = place(year, month, leap, day);
        if (p && from.daysTo(p->date) >= 0)
            out.append({year, p->date});
    }
    return out;
}

} // namespace LunarDay
