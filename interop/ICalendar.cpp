/*
 * Builds iCalendar text with libical for streaming into one file. CalendarBuilder::head gives the
 * VCALENDAR opening without its END line. visit, birthday and festival each give serialized
 * VEVENTs, and tail gives the closing line. Every event has a UID made from its record key, a
 * DTSTAMP from the build time and an all-day DTSTART. Gregorian yearly dates use an RRULE. Lunar
 * dates are expanded into one dated event per lunar year, for `years` years from `today`. A record
 * that cannot be dated adds a line to notes and gives empty bytes. m_events counts only the events
 * actually produced.
 */
#include "interop/ICalendar.h"

#include "calendar/FestivalRule.h"
#include "calendar/LunarDay.h"
#include "calendar/clsdate.h"
#include "core/DateText.h"

#include <QRegularExpression>

#include <libical/ical.h>

#include <cstdlib>

namespace Interop {

namespace {

// Seconds in a day.
constexpr int kDay = 24 * 3600;
// Alarms ring at nine in the morning of their day, not at midnight.
constexpr int kAlarmHour = 9 * 3600;

icaltimetype icalDate(const QDate& d) {
    // Starting from icaltime_null_date makes a DATE value, so DTSTART is written as a date with no
    // time.
    icaltimetype t = icaltime_null_date();
    t.year = d.year();
    t.month = d.month();
    t.day = d.day();
    return t;
}

// Takes ownership of the component: it is freed together with its children, and the string libical
// allocated is freed. A null string gives empty bytes.
QByteArray serialize(icalcomponent* c) {
    char* s = icalcomponent_as_ical_string_r(c);
    QByteArray out(s ? s : "");
    std::free(s);
    icalcomponent_free(c);
    return out;
}

// Empty text adds no property at all, not an empty one.
void addText(icalcomponent* c, icalproperty* (*make)(const char*), const QString& text) {
    if (!text.isEmpty())
        icalcomponent_add_property(c, make(text.toUtf8().constData()));
}

icalcomponent* event(const icaltimetype& stamp, const QByteArray& uid, const QString& summary,
                     const QDate& start) {
    icalcomponent* e = icalcomponent_new_vevent();
    icalcomponent_add_property(e, icalproperty_new_uid(uid.constData()));
    icalcomponent_add_property(e, icalproperty_new_dtstamp(stamp));
    icalcomponent_add_property(e, icalproperty_new_dtstart(icalDate(start)));
    addText(e, icalproperty_new_summary, summary);
    return e;
}

// A display alarm `offsetDays` from the event's start, then once a day `repeats` more times.
void addAlarm(icalcomponent* e, int offsetDays, int repeats, const QString& text) {
    icalcomponent* a = icalcomponent_new_valarm();
    icalcomponent_add_property(a, icalproperty_new_action(ICAL_ACTION_DISPLAY));
    icaltriggertype trigger;
    trigger.time = icaltime_null_time();
    // The trigger is relative to the start's midnight, offsetDays × 86400 + 32400 seconds.
    // Example: -7 gives -604800 + 32400 = -572400, which is 09:00 seven days before the start.
    trigger.duration = icaldurationtype_from_int(offsetDays * kDay + kAlarmHour);
    icalcomponent_add_property(a, icalproperty_new_trigger(trigger));
    // REPEAT needs a DURATION between repeats; here that is one day. With -7 and 7 the alarm rings
    // at 09:00 on each of the eight days up to and including the start.
    if (repeats > 0) {
        icalcomponent_add_property(a, icalproperty_new_repeat(repeats));
        icalcomponent_add_property(a, icalproperty_new_duration(icaldurationtype_from_int(kDay)));
    }
    icalcomponent_add_property(a, icalproperty_new_description(text.toUtf8().constData()));
    icalcomponent_add_component(e, a);
}

void addRule(icalcomponent* e, const QByteArray& rule) {
    icalcomponent_add_property(e, icalproperty_new_rrule(icalrecurrencetype_from_string(rule.constData())));
}

std::optional<QDate> date(const Records::Text& t) {
    if (!t)
        return std::nullopt;
    // A null cell gives nullopt; otherwise DateText::parse decides on the trimmed text.
    return DateText::parse(t->trimmed());
}

// The day of the month that is the n-th weekday w (0 = Sunday) of that month, if it has one.
std::optional<QDate> nthWeekday(int year, int month, int n, int w) {
    const QDate first(year, month, 1);
    if (!first.isValid() || n < 1 || w < 0 || w > 6)
        return std::nullopt;
    // Qt numbers days 1 = Monday to 7 = Sunday, so % 7 makes Sunday 0. Example: the second Monday
    // (n = 2, w = 1) of May 2024. 1 May is a Wednesday, so firstW = 3. (1 - 3 + 7) % 7 = 5, plus 7
    // gives 12 days, landing on 13 May.
    const int firstW = first.dayOfWeek() % 7; // 0 = Sunday
    const QDate d = first.addDays((w - firstW + 7) % 7 + 7 * (n - 1));
    // An n-th weekday that runs past the month's end (a fifth one the month lacks) gives nullopt.
    if (d.month() != month)
        return std::nullopt;
    return d;
}

// The exact lunar month and day, one dated event a lunar year; a year without that day has none.
QList<LunarDay::Occurrence> lunarDates(int lunarMonth, int lunarDay, const QDate& from, int count) {
    QList<LunarDay::Occurrence> out;
    clsdate now;
    now.用公历对类进行初始化(from);
    if (!now.isValid() || count <= 0)
        return out;
    // The current lunar year's date may have passed; the count more years hold the rest.
    for (int year = now.农历年(); year <= now.农历年() + count && out.size() < count; ++year) {
        clsdate d;
        d.lInitDate(year, lunarMonth, lunarDay, false);
        if (d.isValid() && from.daysTo(d.date()) >= 0)
            out.append({year, d.date()});
    }
    return out;
}

QString companyName(const Records::Text& visited) {
    // 受访单位 and 实施单位 are "<number>:<name>".
    const QString v = visited.value_or(QString()).trimmed();
    // Strips a leading number and colon, e.g. "12:某公司" gives "某公司". Text without that prefix is
    // returned trimmed.
    static const QRegularExpression numbered(QStringLiteral("^\\d+:"));
    const auto m = numbered.match(v);
    return m.hasMatch() ? v.mid(m.capturedLength()) : v;
}

} // namespace

QList<QDate> nextLunarDates(int lunarMonth, int lunarDay, const QDate& from, int count) {
    QList<QDate> out;
    for (const LunarDay::Occurrence& d : lunarDates(lunarMonth, lunarDay, from, count))
        out << d.date;
    return out;
}

struct CalendarBuilder::Impl {
    icaltimetype stamp;
    QDate today;
    int years = 10;
};

CalendarBuilder::CalendarBuilder(const QDateTime& stamp, const QDate& today, int years) : d(new Impl) {
    // The stamp is held in UTC for DTSTAMP.
    d->stamp = icaltime_from_timet_with_zone(stamp.toSecsSinceEpoch(), 0, icaltimezone_get_utc_timezone());
    d->today = today;
    d->years = years;
}

CalendarBuilder::~CalendarBuilder() = default;

QByteArray CalendarBuilder::head() const {
    icalcomponent* cal = icalcomponent_new_vcalendar();
    icalcomponent_add_property(cal, icalproperty_new_prodid("-//Orvane//Tobrin 1.0//ZH"));
    icalcomponent_add_property(cal, icalproperty_new_version("2.0"));
    icalcomponent_add_property(cal, icalproperty_new_calscale("GREGORIAN"));
    icalproperty* name = icalproperty_new_x("Orvane商务名片管理系统");
    icalproperty_set_x_name(name, "X-WR-CALNAME");
    icalcomponent_add_property(cal, name);
    QByteArray text = serialize(cal);
    // A complete VCALENDAR is serialized and cut at its last END:VCALENDAR, so events can be
    // appended; tail() supplies the closing line.
    text.truncate(text.lastIndexOf("END:VCALENDAR"));
    return text;
}

QByteArray CalendarBuilder::tail() const {
    return "END:VCALENDAR\r\n";
}

QByteArray CalendarBuilder::visit(const Records::VisitRecord& v) {
    const auto start = date(v.workStart());
    // No parsable work start gives a note with the key and no event; m_events is not counted.
    if (!start) {
        m_notes << QStringLiteral("拜访 %1 没有有效的工作开始时间，未导出").arg(v.key());
        return {};
    }
    // A missing or earlier end makes a one-day event. DTEND is exclusive, hence the extra day:
    // start 3 May and end 5 May give DTEND 6 May.
    QDate end = date(v.workEnd()).value_or(*start);
    if (end < *start)
        end = *start;
    const QString person = v.visitedPerson().value_or(QString()).trimmed();
    const QString intent = v.intent().value_or(QString()).trimmed();
    QString summary = QStringLiteral("拜访 ") + person;
    if (!intent.isEmpty())
        summary += QStringLiteral("：") + intent;
    icalcomponent* e = event(d->stamp, "visit-" + QByteArray::number(v.key()) + "@tobrin", summary, *start);
    icalcomponent_add_property(e, icalproperty_new_dtend(icalDate(end.addDays(1))));
    addText(e, icalproperty_new_location, companyName(v.visitedCompany()));
    QStringList lines;
    // Only non-blank values get a labelled line. Company values go through companyName, so the
    // number prefix is not shown.
    const auto line = [&](const QString& label, const Records::Text& t) {
        if (t && !t->trimmed().isEmpty())
            lines << label + QStringLiteral("：") + t->trimmed();
    };
    line(QStringLiteral("受访单位"), companyName(v.visitedCompany()));
    line(QStringLiteral("受访人"), v.visitedPerson());
    line(QStringLiteral("实施单位"), companyName(v.company()));
    line(QStringLiteral("实施人员"), v.implementers());
    line(QStringLiteral("责任人"), v.responsible());
    line(QStringLiteral("重要程度"), v.importance());
    line(QStringLiteral("完成标志"), v.done());
    line(QStringLiteral("拜访事项"), v.intent());
    line(QStringLiteral("工作方案"), v.plan());
    line(QStringLiteral("内容结果"), v.result());
    addText(e, icalproperty_new_description, lines.join(u'\n'));
    icalcomponent_add_property(e, icalproperty_new_categories("拜访"));
    const auto from = date(v.remindStart());
    // An alarm is added only for exactly "需要提醒" with a parsable reminder start. Its offset is the
    // days from work start to reminder start, and it repeats once per day up to the reminder end,
    // never fewer than 0 times. Example: work starts 10 May, reminder runs 8–9 May, giving offset
    // -2 and 1 repeat.
    if (v.remind().value_or(QString()).trimmed() == QStringLiteral("需要提醒") && from) {
        const QDate to = date(v.remindEnd()).value_or(*from);
        addAlarm(e, int(start->daysTo(*from)), int(qMax<qint64>(0, from->daysTo(to))), summary);
    }
    ++m_events;
    return serialize(e);
}

QByteArray CalendarBuilder::birthday(const Records::ContactRecord& c) {
    // Anything other than "提醒" gives empty bytes with no note.
    if (c.birthdayRemind().value_or(QString()).trimmed() != QStringLiteral("提醒"))
        return {};
    const auto born = date(c.birthday());
    if (!born)
        return {};
    const auto& lunar = c.lunarBirthday();
    // The lunar path is taken only when the stored lunar birthday's Gregorian text equals the
    // current birthday text. After the birthday is edited they differ, and a Gregorian yearly
    // event is written instead.
    if (lunar && lunar->gregorian == c.birthday())
        return lunarBirthday(c, *lunar);
    const QString summary = c.name().value_or(QString()).trimmed() + QStringLiteral("的生日");
    icalcomponent* e =
        event(d->stamp, "contact-" + QByteArray::number(c.key()) + "-birthday@tobrin", summary, *born);
    // 29 February falls on 28 February in common years, as the tray has it.
    addRule(e,
            born->month() == 2 && born->day() == 29 ? "FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=-1" : "FREQ=YEARLY");
    // TRANSPARENT keeps birthdays from showing the day as busy.
    icalcomponent_add_property(e, icalproperty_new_transp(ICAL_TRANSP_TRANSPARENT));
    icalcomponent_add_property(e, icalproperty_new_categories("生日"));
    addAlarm(e, -7, 7, summary);
    ++m_events;
    return serialize(e);
}

QByteArray CalendarBuilder::lunarBirthday(const Records::ContactRecord& c, const Records::LunarBirthday& b) {
    const QString name = c.name().value_or(QString()).trimmed();
    const QString summary =
        QStringLiteral("%1的农历生日（%2）").arg(name, LunarDay::text(b.month, b.leap, b.day));
    // Calendar programs know no lunar recurrence: one dated event a lunar year.
    const QList<LunarDay::Occurrence> dates = LunarDay::dates(b.month, b.leap, b.day, d->today, d->years);
    // Fewer dates than years are noted, giving the last full year of the lunar table as the
    // reason.
    if (dates.size() < d->years)
        m_notes << QStringLiteral("%1的农历生日只导出了 %2 年的日期（农历表到 %3 年为止）")
                       .arg(name)
                       .arg(dates.size())
                       .arg(LunarDay::of(clsdate::lastDate())->year - 1);
    // The lunar year is added to the UID below, so each dated event gets its own UID, and it stays
    // the same on the next export.
    const QByteArray uid = "contact-" + QByteArray::number(c.key()) + "-lunar-birthday-";
    QByteArray out;
    for (const LunarDay::Occurrence& o : dates) {
        icalcomponent* e =
            event(d->stamp, uid + QByteArray::number(o.lunarYear) + "@tobrin", summary, o.date);
        icalcomponent_add_property(e, icalproperty_new_transp(ICAL_TRANSP_TRANSPARENT));
        icalcomponent_add_property(e, icalproperty_new_categories("生日"));
        addAlarm(e, -7, 7, summary);
        ++m_events;
        out += serialize(e);
    }
    return out;
}

QByteArray CalendarBuilder::festival(qint64 key, const QString& code, const QString& name) {
    const QString c = code.trimmed();
    // The first letter, in upper case, chooses the handling: A is a Gregorian month-day, C an n-th
    // weekday, and B a lunar month-day. A last-weekday rule from FestivalRule is handled whatever
    // the letter.
    const QChar kind = c.isEmpty() ? QChar() : c.at(0).toUpper();
    const QByteArray uid = "festival-" + QByteArray::number(key);
    // monthDay is matched against the code without its first letter, and its leading "." skips one
    // more character. For example, "A-05-01" gives month 5 and day 1. weekday is matched against
    // the whole code, e.g. "C-05-02-00" gives month 5, n 2, w 0.
    static const QRegularExpression monthDay(QStringLiteral("^.(\\d{1,2})-(\\d{1,2})$"));
    static const QRegularExpression weekday(QStringLiteral("^.-(\\d\\d)-(\\d\\d)-(\\d\\d)$"));
    const auto skipped = [&] {
        m_notes << QStringLiteral("节日“%1”的日期“%2”无法识别，未导出").arg(name, code);
        return QByteArray();
    };
    const auto decorate = [&](icalcomponent* e) {
        icalcomponent_add_property(e, icalproperty_new_transp(ICAL_TRANSP_TRANSPARENT));
        icalcomponent_add_property(e, icalproperty_new_categories("节日"));
        ++m_events;
        return serialize(e);
    };
    const int year = d->today.year();
    const Calendar::FestivalRule rule = Calendar::FestivalRule::parse(c);
    if (kind == u'A') {
        const auto m = monthDay.match(c.mid(1));
        if (!m.hasMatch())
            return skipped();
        const int month = m.captured(1).toInt(), day = m.captured(2).toInt();
        if (month == 2 && day == 29) {
            // 29 February starts on the last day of February this year (1 March minus one day), so
            // even a common year gets a valid first date.
            icalcomponent* e = event(d->stamp, uid + "@tobrin", name, QDate(year, 3, 1).addDays(-1));
            addRule(e, "FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=-1");
            return decorate(e);
        }
        const QDate first(year, month, day);
        // A day the month lacks, such as 4-31, is noted and skipped.
        if (!first.isValid())
            return skipped();
        icalcomponent* e = event(d->stamp, uid + "@tobrin", name, first);
        addRule(e, "FREQ=YEARLY");
        return decorate(e);
    }
    static const char* days[] = {"SU", "MO", "TU", "WE", "TH", "FR", "SA"};
    // nth == -1 means the last such weekday of the month, written as e.g. BYDAY=-1SU. rule.weekday
    // indexes days[], so 0 is Sunday.
    if (rule.kind == Calendar::FestivalRule::Kind::Weekday && rule.nth == -1) {
        icalcomponent* e = event(d->stamp, uid + "@tobrin", name, rule.inYear(year));
        addRule(e,
                "FREQ=YEARLY;BYMONTH=" + QByteArray::number(rule.month) + ";BYDAY=-1" + days[rule.weekday]);
        return decorate(e);
    }
    if (kind == u'C') {
        const auto m = weekday.match(c);
        if (!m.hasMatch())
            return skipped();
        const int month = m.captured(1).toInt(), n = m.captured(2).toInt(), w = m.captured(3).toInt();
        std::optional<QDate> first;
        // A fifth weekday is not in every year; the weekdays of the years repeat within 28.
        for (int y = year; y <= year + 28 && !first; ++y)
            first = nthWeekday(y, month, n, w);
        // n above 5 is rejected even if a date was found. The RRULE then yields only in years
        // whose month has that n-th weekday.
        if (!first || n > 5)
            return skipped();
        icalcomponent* e = event(d->stamp, uid + "@tobrin", name, *first);
        addRule(e, "FREQ=YEARLY;BYMONTH=" + QByteArray::number(month) + ";BYDAY=" + QByteArray::number(n) +
                       days[w]);
        return decorate(e);
    }
    if (kind == u'B') {
        const auto m = monthDay.match(c.mid(1));
        if (!m.hasMatch())
            return skipped();
        // Calendar programs know no lunar recurrence: one dated event a lunar year.
        // A rule of the festival editor is placed in every lunar year (a leap month where the year
        // has it, a 30th the month lacks on its 29th).
        const QList<LunarDay::Occurrence> dates =
            rule.kind == Calendar::FestivalRule::Kind::Lunar
                ? LunarDay::dates(rule.month, rule.leap, rule.day, d->today, d->years)
                : lunarDates(m.captured(1).toInt(), m.captured(2).toInt(), d->today, d->years);
        // No date at all in the range is treated as an unreadable code, with the same note.
        if (dates.isEmpty())
            return skipped();
        if (dates.size() < d->years)
            m_notes << QStringLiteral(
                           "农历节日“%1”只导出了 %2 年的日期（农历表到 2100 年为止，或有的年份没有这一天）")
                           .arg(name)
                           .arg(dates.size());
        QByteArray out;
        for (const LunarDay::Occurrence& l : dates) {
            icalcomponent* e =
                event(d->stamp, uid + '-' + QByteArray::number(l.lunarYear) + "@tobrin", name, l.date);
            out += decorate(e);
        }
        return out;
    }
    // Any other code, an empty one included, gives no event and no note.
    return {};
}

} // namespace Interop
