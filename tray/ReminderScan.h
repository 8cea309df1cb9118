#pragma once
// The reminder scan: contacts' birthdays, appointments, user festivals and solar terms of the
// coming week, numbered under a greeting line. No widgets. ScanReminders() is the scan itself and
// runs on any thread; ReminderScan runs it on the shared connection with today from the clock.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>
#include <atomic>
#include <optional>

struct sqlite3;

struct ReminderItem {
    enum Kind { Birthday, Appointment, Festival, SolarTerm, LunarBirthday };
    Kind kind;
    QString text; // numbered: "1) 今天是 …"
    QDate date;   // the day it falls on
    QString name; // the contact, the visit's subject, the festival or the solar term
    qint64 daysTo = 0;
};

// The days ahead the popup covers, today not counted.
constexpr int kReminderDays = 7;

// What one scan found.
struct ReminderOutcome {
    QVector<ReminderItem> items;
    // "查询错误: …", one per kind of item that could not be read; those items are missing.
    QStringList errors;
    // The composed reminder; empty when nothing falls in the coming week.
    QString text;
};

// The selects of the scan as of `today`. Rows whose dates are yyyy-MM-dd text are filtered by the
// engine; rows with any other date text come too and are judged as before, row by row. Contacts
// and visits are read a range of rowids at a time: each range is a read of its own, so a write on
// another connection waits for one range, never for the whole table.
namespace ReminderSql {
constexpr qint64 kRangeRows = 32768;
// The first rowid at or after `from` in `table` (Null when there is none): the next range starts
// there and spans kRangeRows rowids, so gaps in the keys cost nothing.
QString firstRowid(const QString& table, qint64 from);
// The contacts' birthdays as 生日 has them; the scan passes over those whose lunar birthday,
// from lunarBirthdays(), holds.
QString birthdays(const QDate& today, qint64 firstRowid, qint64 lastRowid, int days = kReminderDays);
QString lunarBirthdays();
QString appointments(const QDate& today, qint64 firstRowid, qint64 lastRowid);
QString festivals();
} // namespace ReminderSql

// The scan as of `now` on `db` (used only by the calling thread); `holiday` adds the D festivals.
// Reads no clock, settings or prompt, so it may run on any thread. A null `db` fails every query
// with `openError`. When `cancelled` becomes true the scan stops early; its outcome is then
// incomplete and meant to be dropped. `days`: how far ahead, today not counted.
ReminderOutcome ScanReminders(sqlite3* db, const QDateTime& now, bool holiday,
                              const std::atomic<bool>* cancelled = nullptr, const QString& openError = {},
                              qint64 rangeRows = ReminderSql::kRangeRows, int days = kReminderDays);

class ReminderScan {
public:
    // Runs behind the tick gate on the shared connection. Returns the composed reminder text;
    // empty when the gate held the scan back or nothing falls in the coming week. A failed query
    // shows the "错误" box and skips that kind of item.
    QString run();

    // The gate: the counter, raised by one, reaching the threshold lets a scan run (and starts
    // the count again).
    bool passGate();
    qint16 tickCounter = 11;
    qint16 tickThreshold = 11;

    // The items of the last scan that ran, in order.
    const QVector<ReminderItem>& items() const { return m_items; }
    void setItems(const QVector<ReminderItem>& items) { m_items = items; }

private:
    QVector<ReminderItem> m_items;
};

// rule "MM-NN-WW": the NN-th weekday WW (0 = Sunday) of month MM. "k:d" when that day of the
// current month lies k = 0 … `days` days from today; "-1" otherwise (another month, a day past the
// month's end, a malformed rule).
QString getWHoliday(const QString& rule, const QDate& today, int days = kReminderDays);

// The next date on or after today with this Gregorian month and day: this year's, or next
// year's once this year's has passed. 29 February falls on 28 February in a common year.
std::optional<QDate> NextYearlyDate(int month, int day, const QDate& today);

// The next date on or after today of this lunar month and day (the ordinary month, never the
// leap one), from the current lunar year or the next. Nothing when the day does not exist in
// those years or today lies outside the lunar table.
std::optional<QDate> NextLunarDate(int lunarMonth, int lunarDay, const QDate& today);

// Greeting line, the items separated by blank lines, and the closing lines (CR LF line breaks).
QString ComposeReminder(const QDateTime& now, const QStringList& items);
