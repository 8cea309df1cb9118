#pragma once
// Visits, birthdays and festivals as an iCalendar file (RFC 5545, written through libical), for
// calendar programs on the desktop and on phones.
//
// Every event has a UID made from its row ("visit-<key>@tobrin", "contact-<key>-birthday@tobrin",
// "festival-<key>@tobrin", a lunar one "festival-<key>-<lunar year>@tobrin"), so importing a newer
// file updates the events instead of adding them twice.
#include "records/ContactRecord.h"
#include "records/VisitRecord.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QStringList>

#include <memory>

namespace Interop {

// The dates of a lunar month and day (the ordinary month, not a leap one) from `from` on, one a
// lunar year, at most `count`; fewer where the lunar table ends (the lunar year 2100) or a year's
// month has no such day (a 30th in a short month).
QList<QDate> nextLunarDates(int lunarMonth, int lunarDay, const QDate& from, int count);

class CalendarBuilder {
public:
    // `stamp` is the DTSTAMP of every event; `today` and `years` place the festivals.
    CalendarBuilder(const QDateTime& stamp, const QDate& today, int years);
    ~CalendarBuilder();
    CalendarBuilder(const CalendarBuilder&) = delete;
    CalendarBuilder& operator=(const CalendarBuilder&) = delete;

    // The calendar's opening lines (BEGIN:VCALENDAR and its properties) and its closing line.
    QByteArray head() const;
    QByteArray tail() const;

    // The text of the events for one row: VEVENTs with CRLF line ends, folded, or nothing when
    // the row has no event (a visit without a work date, a birthday without 生日提醒 = 提醒).
    //
    // A visit lasts from 工作开始时间 to 工作结束时间; with 需要提醒 its reminder period becomes a
    // display alarm on the first day of the period, repeated daily up to its last day.
    QByteArray visit(const Records::VisitRecord& v);
    // A yearly event on the birthday, with a daily alarm in the week before, as the tray reminds.
    // A lunar birthday (one that still holds for 生日) becomes one dated event a lunar year for
    // the coming years instead, UID "contact-<key>-lunar-birthday-<lunar year>@tobrin".
    QByteArray birthday(const Records::ContactRecord& c);
    // A row of 节日: "A-MM-DD" yearly, "C-MM-NN-WW" yearly on the NN-th weekday WW (0 = Sunday),
    // "C-MM--1-WW" on the last one, "B-MM-DD" (or "B闰MM-DD", a leap month) lunar, one dated event
    // a year for the coming years. Other kinds have no event.
    QByteArray festival(qint64 key, const QString& code, const QString& name);

    int events() const { return m_events; }
    // What was left out and why, for the user.
    const QStringList& notes() const { return m_notes; }

private:
    QByteArray lunarBirthday(const Records::ContactRecord& c, const Records::LunarBirthday& b);

    struct Impl;
    std::unique_ptr<Impl> d;
    int m_events = 0;
    QStringList m_notes;
};

} // namespace Interop
