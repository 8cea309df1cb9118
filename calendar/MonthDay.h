#pragma once
// What the month view shows about a day: the small text of its cell and the lines that describe
// the selected day. No widgets.
#include "calendar/FestivalRule.h"

#include <QDate>
#include <QList>
#include <QString>

namespace Calendar {

// A row of 节日 as the calendar shows it.
struct UserFestival {
    FestivalRule rule;
    QString name;
};

struct CellText {
    enum class Kind { None, LunarDay, LunarMonth, Festival, SolarTerm };
    Kind kind = Kind::None;
    QString text;
};

// The small text under the day number: the festival of the day (the lunar ones, then the user's
// rows of kind A, B and C), else its solar term, else the lunar day ("初一" gives the month:
// "闰六月", "腊月"). Nothing outside the lunar table.
CellText cellText(const QDate& day, const QList<UserFestival>& festivals = {});

// The festivals of the day: Gregorian, lunar, weekday and the user's (of every kind), each once.
QStringList festivalNames(const QDate& day, const QList<UserFestival>& festivals = {});

// "节气：立春 2月4日 04:02" on the day of a term, otherwise "下一节气：雨水 2月18日 23:52"; empty
// past the last term known.
QString termLine(const QDate& day);

// The date a "转到日期" text names, or why it names none. Gregorian: "2026-09-25", "2026/9/25",
// "2026.9.25", "2026年9月25日". Lunar: "农历2026年八月十五", "农历2026年闰六月初一", and without the
// year ("闰六月初一", "农历八月十五") in the lunar year `shownYear`.
struct GotoResult {
    QDate date;
    QString error; // set when date is invalid
};
GotoResult parseGotoDate(const QString& text, int shownYear);

} // namespace Calendar
