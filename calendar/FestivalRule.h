#pragma once
// The date rule of a row of 节日, read from and written back to the code the table stores:
//   A-MM-DD     Gregorian month and day, every year (29 February falls on 28 February in common years)
//   B-MM-DD     lunar month and day; B闰MM-DD for a leap month (the character after the letter is
//               never read by older readers, so they take it as the ordinary month)
//   C-MM-NN-WW  the NN-th (01 … 05) weekday WW (00 = Sunday … 06) of Gregorian month MM; NN = -1
//               is the last one (C-MM--1-WW), which older readers never match
//   D-MM-DD     as A, reminded only with 更多节日 on
// Any other text is Unknown and keeps its code exactly as read. No widgets.
#include <QDate>
#include <QList>
#include <QString>

namespace Calendar {

struct FestivalRule {
    enum class Kind { Gregorian /*A*/, Lunar /*B*/, Weekday /*C*/, More /*D*/, Unknown };

    Kind kind = Kind::Unknown;
    int month = 0;     // Gregorian month (A, C, D) or lunar month (B), 1 … 12
    int day = 0;       // 1 … 31 (A, D) or lunar day 1 … 30 (B)
    bool leap = false; // B: the leap month after `month`
    int nth = 0;       // C: 1 … 5, or -1 for the last
    int weekday = 0;   // C: 0 = Sunday … 6 = Saturday
    QString raw;       // Unknown: the code as read

    // The rule of a stored code; Unknown (with `raw` kept) for anything that is not exactly one
    // of the forms above or names a day that never exists (A-02-30, B-01-31, C-13-01-00).
    static FestivalRule parse(const QString& code);
    // A valid rule's code; an Unknown rule's `raw` untouched.
    QString code() const;
    // "公历", "农历", "按星期", "更多节日"; "无法识别" for Unknown.
    QString kindWords() const;
    // "三月八日", "农历八月十五", "农历闰四月初八", "五月第二个星期日", "五月最后一个星期一";
    // "无法识别" for Unknown.
    QString words() const;
    bool isValid() const;

    // The rule's date in the Gregorian year `year` (A, C, D) or the lunar year `year` (B); an
    // invalid date when it has none there (a fifth weekday missing, a lunar year outside the
    // engine's table). A lunar day 30 in a 29-day month falls on its 29th; a leap month in a year
    // without one falls on the ordinary month.
    QDate inYear(int year) const;
    bool fallsOn(const QDate& date) const;
    // The first `count` dates on or after `from`, in order; fewer where the engines end.
    QList<QDate> next(const QDate& from, int count) const;

    bool operator==(const FestivalRule& o) const;
};

} // namespace Calendar
