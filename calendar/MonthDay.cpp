/*
 * Builds the month view's texts about a day from clsdate's lunar data, cSolarTerm's terms and the
 * user's festival rules, and turns a typed 转到日期 text into a date. The functions keep no state
 * between calls; the regular expressions and the month-name hash are built once and only read. A
 * day the lunar engine cannot convert gives an empty cell, and festivalNames then lists only the
 * user's rows.
 */
#include "calendar/MonthDay.h"

#include "calendar/cSolarTerm.h"
#include "calendar/clsdate.h"

#include <QHash>
#include <QRegularExpression>

namespace Calendar {
namespace {

constexpr int FirstYear = 1900, LastYear = 2100;

clsdate at(const QDate& day) {
    clsdate d;
    d.用公历对类进行初始化(day);
    return d;
}

// A leap month repeats the numbers of its month, not its festivals.
QString lunarFestival(const clsdate& d) {
    return d.是否闰年() ? QString() : d.返回农历节日();
}

bool shownInCell(const FestivalRule& r) {
    using K = FestivalRule::Kind;
    // More (D) rows and Unknown ones are left out of the cell; festivalNames still lists D rows.
    return r.kind == K::Gregorian || r.kind == K::Lunar || r.kind == K::Weekday;
}

QString rangeError() {
    return QStringLiteral("只能转到%1年至%2年的日期。").arg(FirstYear).arg(LastYear);
}

QString usage() {
    return QStringLiteral("请输入如 2026-09-25 或 农历2026年八月十五 的日期。");
}

int lunarMonthNumber(const QString& text) {
    static const QHash<QString, int> months = {
        {QStringLiteral("正"), 1},  {QStringLiteral("一"), 1},    {QStringLiteral("二"), 2},
        {QStringLiteral("三"), 3},  {QStringLiteral("四"), 4},    {QStringLiteral("五"), 5},
        {QStringLiteral("六"), 6},  {QStringLiteral("七"), 7},    {QStringLiteral("八"), 8},
        {QStringLiteral("九"), 9},  {QStringLiteral("十"), 10},   {QStringLiteral("十一"), 11},
        {QStringLiteral("冬"), 11}, {QStringLiteral("十二"), 12}, {QStringLiteral("腊"), 12}};
    return months.value(text, 0);
}

int lunarDayNumber(const QString& text) {
    // Compares with the names clsdate shows (初一 … 初十, 十一 … 十九, 二十, 廿一 … 廿九, 三十); 二十五 fails here
    // and is found below as 廿五, that is 25.
    for (int d = 1; d <= 30; ++d)
        if (clsdate::lunarDayName(d) == text)
            return d;
    // 二十一 … 二十九 for 廿一 … 廿九.
    if (text.size() == 3 && text.startsWith(QStringLiteral("二十")))
        return lunarDayNumber(QStringLiteral("廿") + text.at(2));
    return 0;
}

GotoResult failed(const QString& error) {
    return {QDate(), error};
}

GotoResult inRange(const QDate& date) {
    // Checks the Gregorian year of the result, so a lunar date late in lunar 2100 whose day falls
    // in 2101 is refused too.
    if (date.year() < FirstYear || date.year() > LastYear)
        return failed(rangeError());
    return {date, QString()};
}

} // namespace

CellText cellText(const QDate& day, const QList<UserFestival>& festivals) {
    const clsdate d = at(day);
    if (!d.isValid())
        return {};
    const QString lunar = lunarFestival(d);
    if (!lunar.isEmpty())
        return {CellText::Kind::Festival, lunar.section(QLatin1Char(' '), 0, 0)};
    // The first matching row in list order wins, and a user row never replaces a built-in lunar
    // festival, which is checked first.
    for (const UserFestival& f : festivals)
        if (shownInCell(f.rule) && f.rule.fallsOn(day))
            return {CellText::Kind::Festival, f.name};
    const QString term = d.返回农历节气();
    if (!term.isEmpty())
        return {CellText::Kind::SolarTerm, term};
    // On the first of a month the month name replaces 初一, with 闰 before a leap month.
    if (d.农历日() == 1)
        return {CellText::Kind::LunarMonth,
                (d.是否闰年() ? QStringLiteral("闰") : QString()) + d.返回中文农历月()};
    return {CellText::Kind::LunarDay, d.返回中文农历日()};
}

QStringList festivalNames(const QDate& day, const QList<UserFestival>& festivals) {
    const clsdate d = at(day);
    QStringList names;
    // Splits space-separated names and keeps the first occurrence of each, so a user row named
    // like a built-in festival appears once.
    auto add = [&names](const QString& text) {
        for (const QString& name : text.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            if (!names.contains(name))
                names << name;
    };
    if (d.isValid()) {
        add(lunarFestival(d));
        add(d.返回公历节日());
        add(d.返回按星期计算的节日());
    }
    // User rows are checked even when the lunar engine cannot convert the day.
    for (const UserFestival& f : festivals)
        if (f.rule.isValid() && f.rule.fallsOn(day))
            add(f.name.trimmed());
    return names;
}

QString termLine(const QDate& day) {
    if (!day.isValid())
        return {};
    // The two terms of the day's month, then the next ones up to the first of the next year.
    for (int year = day.year(), i = 2 * (day.month() - 1) + 1; year <= day.year() + 1; ++year, i = 1)
        for (; i <= 24; ++i) {
            const QDate date = cSolarTerm::date(year, i);
            if (!date.isValid())
                return {};
            if (date < day)
                continue;
            // To the nearest minute, but never past the term's own day.
            QDateTime moment = cSolarTerm::moment(year, i);
            // Adding 30 seconds before the minute-only format rounds to the nearest minute:
            // 04:02:31 shows 04:03; a term at 23:59:45 keeps 23:59 so the shown day stays the
            // term's date.
            if (moment.addSecs(30).date() == date)
                moment = moment.addSecs(30);
            return (date == day ? QStringLiteral("节气：") : QStringLiteral("下一节气：")) +
                   cSolarTerm::name(i) + QLatin1Char(' ') + moment.toString(QStringLiteral("M月d日 HH:mm"));
        }
    return {};
}

GotoResult parseGotoDate(const QString& input, int shownYear) {
    QString text = input;
    // All whitespace is dropped first, so "2026 - 9 - 25" and "农历 八月 十五" parse like their compact
    // forms.
    text.remove(QRegularExpression(QStringLiteral("\\s")));
    if (text.isEmpty())
        return failed(QStringLiteral("请输入要转到的日期。") + usage());

    static const QRegularExpression gregorian(
        QStringLiteral("^(\\d{4})(?:-|/|\\.|年)(\\d{1,2})(?:-|/|\\.|月)(\\d{1,2})日?$"));
    const QRegularExpressionMatch g = gregorian.match(text);
    if (g.hasMatch()) {
        // QDate rejects days such as 2026-02-30, which are reported with the input as typed.
        const QDate date(g.captured(1).toInt(), g.captured(2).toInt(), g.captured(3).toInt());
        if (!date.isValid())
            return failed(QStringLiteral("没有这一天：%1。").arg(input.trimmed()));
        return inRange(date);
    }

    static const QRegularExpression lunar(QStringLiteral(
        "^(农历)?(?:(\\d{4})年)?(闰)?(正|一|二|三|四|五|六|七|八|九|十一|十二|十|冬|腊)月(.+)$"));
    const QRegularExpressionMatch l = lunar.match(text);
    // Everything after 月 must be one whole day name; 十五日 or a stray character gives day 0 and the
    // usage message.
    const int month = l.hasMatch() ? lunarMonthNumber(l.captured(4)) : 0;
    const int day = l.hasMatch() ? lunarDayNumber(l.captured(5)) : 0;
    if (month == 0 || day == 0)
        return failed(QStringLiteral("无法识别的日期：“%1”。").arg(input.trimmed()) + usage());

    const int year = l.captured(2).isEmpty() ? shownYear : l.captured(2).toInt();
    const bool leap = !l.captured(3).isEmpty();
    if (year < FirstYear || year > LastYear)
        return failed(rangeError());
    clsdate d;
    d.lInitDate(year, month, day, leap);
    if (d.isValid())
        return inRange(d.date());
    // To tell which part is missing the 1st of the month is tried: failing there means the year
    // lacks that (leap) month, otherwise the day is past the month's end.
    const QString monthName = (leap ? QStringLiteral("闰") : QString()) + clsdate::lunarMonthName(month);
    clsdate first;
    first.lInitDate(year, month, 1, leap);
    if (!first.isValid())
        return failed(QStringLiteral("农历%1年没有%2。").arg(year).arg(monthName));
    return failed(QStringLiteral("农历%1年%2没有%3。").arg(year).arg(monthName, clsdate::lunarDayName(day)));
}

} // namespace Calendar
