#pragma once
// Lunar dates as people keep them for birthdays: a date in a given lunar year, moved where that
// year lacks it (a leap month the year does not have → the ordinary month; a 30th in a short month
// → the 29th), its next occurrence and its text. On the engine of clsdate.
#include <QDate>
#include <QList>
#include <QString>
#include <optional>

namespace LunarDay {

struct Date {
    int year = 0;
    int month = 0; // 1 … 12
    bool leap = false;
    int day = 0; // 1 … 30
};

// The lunar date of a Gregorian day; nothing outside the lunar table.
std::optional<Date> of(const QDate& date);
// The month a lunar year's leap month follows; 0 when it has none or lies outside the table.
int leapMonth(int year);
// 29 or 30; 0 when the year has no such month.
int monthDays(int year, int month, bool leap);

struct Placed {
    QDate date;
    bool leapMoved = false; // the year has no such leap month: the ordinary month
    bool dayMoved = false;  // the month has 29 days: the 29th
};
// Where the lunar month and day fall in lunar year `year`; nothing outside the table or for a
// month or day that no year has.
std::optional<Placed> place(int year, int month, bool leap, int day);

// "农历三月初八", "农历闰四月三十"; the empty text for a month or day out of range.
QString text(int month, bool leap, int day);

// The next date on or after `today` of a lunar month and day kept every year (placed as above),
// from the current lunar year or the next.
std::optional<QDate> next(int month, bool leap, int day, const QDate& today);

struct Occurrence {
    int lunarYear;
    QDate date;
};
// The dates from `from` on, one a lunar year, at most `count`; fewer where the table ends.
QList<Occurrence> dates(int month, bool leap, int day, const QDate& from, int count);

} // namespace LunarDay
