#pragma once
// The rows of the database the calendar window shows: the user's festivals (节日) and the
// reminders of a day as the reminder scan reads them — birthdays of contacts marked 提醒 (on the
// lunar date of that year where one is kept) and visits marked 需要提醒 whose reminder period
// holds the day. Read once, through the records layer;
// nothing is written.
#include "calendar/MonthDay.h"

#include <QDate>
#include <QHash>
#include <QStringList>
#include <QVector>

struct sqlite3;

class CalendarRows {
public:
    // On `db`, or the program's shared connection when null. False with `error` set when a table
    // could not be read; what was read stays.
    bool load(QString* error = nullptr, sqlite3* db = nullptr);

    const QList<Calendar::UserFestival>& festivals() const { return m_festivals; }
    // "张三的生日", "拜访：签订合同（9月25日）", in that order.
    QStringList remindersOn(const QDate& day) const;

private:
    struct Visit {
        QDate remindFrom, remindTo, work;
        QString intent;
    };
    QList<Calendar::UserFestival> m_festivals;
    struct LunarBirthday {
        int month, day;
        bool leap;
        QString name;
    };
    QHash<int, QStringList> m_birthdays; // month * 100 + day
    QVector<LunarBirthday> m_lunarBirthdays;
    QVector<Visit> m_visits;
};
