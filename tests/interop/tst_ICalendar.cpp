// The calendar as libical reads it back: visits with their reminder period, yearly birthdays and
// festivals, lunar festivals dated year by year as the calendar engine has them.
#include "calendar/clsdate.h"
#include "interop/ICalendar.h"

#include <QTest>
#include <QUtf8StringView>

#include <libical/ical.h>

using Interop::CalendarBuilder;

namespace {

// A fixed DTSTAMP, which the head writes as "20261210T090000Z".
const QDateTime kStamp(QDate(2026, 12, 10), QTime(9, 0), Qt::UTC);
// The builders' "today": every lunar date and every skipped past occurrence in these tests is
// measured from it.
const QDate kToday(2026, 12, 10);

// One parsed event: what the tests look at.
struct Event {
    QString uid, summary, description, location, rule;
    QDate start, end;
    bool hasAlarm = false;
    // `alarmSeconds` is the trigger offset from the event start, negative before it; `alarmRepeat`
    // and `alarmEvery` come from REPEAT and DURATION, with `alarmEvery` in seconds.
    int alarmSeconds = 0, alarmRepeat = 0, alarmEvery = 0;
};

// A null libical time becomes an invalid QDate; any time of day is dropped.
QDate qdate(icaltimetype t) {
    return icaltime_is_null_time(t) ? QDate() : QDate(t.year, t.month, t.day);
}

// The whole file through libical's parser; fails the test when it is not one VCALENDAR.
QList<Event> parse(const QByteArray& ics) {
    QList<Event> out;
    // Parsing fails for text that is not iCalendar; the empty list returned then fails each
    // caller's size comparison.
    icalcomponent* cal = icalparser_parse_string(ics.constData());
    if (!cal || icalcomponent_isa(cal) != ICAL_VCALENDAR_COMPONENT) {
        qWarning("not a calendar:\n%s", ics.constData());
        if (cal)
            icalcomponent_free(cal);
        return out;
    }
    // Only VEVENT children are walked, in file order, which the index-based checks rely on.
    for (icalcomponent* e = icalcomponent_get_first_component(cal, ICAL_VEVENT_COMPONENT); e;
         e = icalcomponent_get_next_component(cal, ICAL_VEVENT_COMPONENT)) {
        Event ev;
        ev.uid = QString::fromUtf8(icalcomponent_get_uid(e));
        ev.summary = QString::fromUtf8(icalcomponent_get_summary(e));
        ev.description = QString::fromUtf8(icalcomponent_get_description(e));
        ev.location = QString::fromUtf8(icalcomponent_get_location(e));
        ev.start = qdate(icalcomponent_get_dtstart(e));
        // `end` is read only when DTEND is present; otherwise it stays an invalid date.
        if (icalcomponent_get_first_property(e, ICAL_DTEND_PROPERTY))
            ev.end = qdate(icalcomponent_get_dtend(e));
        // `rule` stays empty without an RRULE, which is how the tests recognise the one-off lunar
        // events.
        if (icalproperty* p = icalcomponent_get_first_property(e, ICAL_RRULE_PROPERTY)) {
            icalrecurrencetype r = icalproperty_get_rrule(p);
            ev.rule = QString::fromLatin1(icalrecurrencetype_as_string(&r));
        }
        // Only the first VALARM of each event is read.
        if (icalcomponent* a = icalcomponent_get_first_component(e, ICAL_VALARM_COMPONENT)) {
            ev.hasAlarm = true;
            const icaltriggertype t =
                icalproperty_get_trigger(icalcomponent_get_first_property(a, ICAL_TRIGGER_PROPERTY));
            // For example, an alarm three days before at 09:00 is -3 × 86400 + 9 × 3600 = -226800.
            ev.alarmSeconds = icaldurationtype_as_int(t.duration);
            if (icalproperty* p = icalcomponent_get_first_property(a, ICAL_REPEAT_PROPERTY))
                ev.alarmRepeat = icalproperty_get_repeat(p);
            if (icalproperty* p = icalcomponent_get_first_property(a, ICAL_DURATION_PROPERTY))
                ev.alarmEvery = icaldurationtype_as_int(icalproperty_get_duration(p));
        }
        out << ev;
    }
    // Freeing the calendar frees the components the loop walked, so nothing else is freed.
    icalcomponent_free(cal);
    return out;
}

// The dates a recurring event falls on in [from, to], expanded by libical.
QList<QDate> occurrences(const QByteArray& ics, const QDate& to) {
    QList<QDate> out;
    // Assumes a parseable calendar whose first VEVENT has an RRULE, and expands it from DTSTART.
    icalcomponent* cal = icalparser_parse_string(ics.constData());
    icalcomponent* e = icalcomponent_get_first_component(cal, ICAL_VEVENT_COMPONENT);
    const icalrecurrencetype rule =
        icalproperty_get_rrule(icalcomponent_get_first_property(e, ICAL_RRULE_PROPERTY));
    icalrecur_iterator* it = icalrecur_iterator_new(rule, icalcomponent_get_dtstart(e));
    for (icaltimetype t = icalrecur_iterator_next(it); !icaltime_is_null_time(t);
         t = icalrecur_iterator_next(it)) {
        const QDate d = qdate(t);
        // Yearly rules have no end, so the loop stops at the first date after `to`.
        if (d > to)
            break;
        out << d;
    }
    icalrecur_iterator_free(it);
    icalcomponent_free(cal);
    return out;
}

// Events are written between the builder's head and tail, the same way an export file is
// assembled.
QByteArray wrap(const CalendarBuilder& b, const QByteArray& events) {
    return b.head() + events + b.tail();
}

// A visit whose texts carry a comma, a semicolon, a backslash and a newline; these must be escaped
// in iCalendar text, and visit checks that they come back unchanged.
Records::VisitRecord visitRow(qint64 key) {
    Records::VisitRecord v;
    v.setKey(key);
    // The company value has a number and colon in front; the expected LOCATION is the name alone.
    v.setVisitedCompany(QStringLiteral("12:广州远航有限公司"));
    v.setVisitedPerson(QStringLiteral("张三"));
    v.setResponsible(QStringLiteral("李四"));
    v.setImplementers(QStringLiteral("王五/赵六"));
    v.setWorkStart(QStringLiteral("2026-12-20"));
    v.setWorkEnd(QStringLiteral("2026-12-22"));
    v.setIntent(QStringLiteral("签合同, 谈价格; 带样品\\资料"));
    v.setPlan(QStringLiteral("第一步\n第二步"));
    return v;
}

} // namespace

class tst_ICalendar : public QObject {
    Q_OBJECT
private slots:
    void headAndTailMakeOneCalendar();
    void visit_data();
    void visit();
    void visitWithoutWorkDateIsNoted();
    void birthday_data();
    void birthday();
    void yearlyFestivals_data();
    void yearlyFestivals();
    void lunarFestivals_data();
    void lunarFestivals();
    void lunarRulesOfTheEditor_data();
    void lunarRulesOfTheEditor();
    void lunarDatesEndWithTheTable();
    void unknownFestivalCodes();
    void lunarBirthday_data();
    void lunarBirthday();
};

// The second visit's long result with an emoji forces line folding. Every line must then stay
// within the limit and remain valid UTF-8, and the calendar must still parse as two events.
void tst_ICalendar::headAndTailMakeOneCalendar() {
    CalendarBuilder b(kStamp, kToday, 10);
    Records::VisitRecord longText = visitRow(2);
    longText.setResult(QStringLiteral("客户对报价满意，下周签合同😀；").repeated(20));
    const QByteArray ics = wrap(b, b.visit(visitRow(1)) + b.visit(longText));
    QVERIFY(ics.startsWith("BEGIN:VCALENDAR\r\n"));
    QVERIFY(ics.endsWith("END:VCALENDAR\r\n"));
    QVERIFY(ics.contains("\r\nVERSION:2.0\r\n"));
    QVERIFY(ics.contains("\r\nDTSTAMP:20261210T090000Z\r\n"));
    // Every LF in the output is part of a CRLF.
    QCOMPARE(ics.count('\n'), ics.count("\r\n"));
    for (const QByteArray& line : ics.split('\n')) {
        QVERIFY2(line.size() <= 76, line.constData());                           // 75 octets and the CR
        QVERIFY2(QUtf8StringView(line).isValidUtf8(), line.toHex().constData()); // folded between characters
    }
    const QList<Event> events = parse(ics);
    QCOMPARE(events.size(), 2);
    QVERIFY(events[1].description.contains(QStringLiteral("内容结果：") + *longText.result()));
    // events() counts the events the builder produced, here the two visits.
    QCOMPARE(b.events(), 2);
}

// Each row gives the reminder setting and period, whether an alarm is expected, its day offset
// from the start on 2026-12-20, and how often it repeats.
void tst_ICalendar::visit_data() {
    QTest::addColumn<QString>("remind");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<bool>("alarm");
    QTest::addColumn<int>("offsetDays");
    QTest::addColumn<int>("repeat");
    // 12-17 is three days before the 12-20 start, so the offset is -3; it then repeats daily three
    // times, on 12-18, 12-19 and 12-20.
    QTest::newRow("three days before, daily to the day") << "需要提醒"
                                                         << "2026-12-17"
                                                         << "2026-12-20" << true << -3 << 3;
    QTest::newRow("one day only") << "需要提醒"
                                  << "2026-12-20"
                                  << "2026-12-20" << true << 0 << 0;
    QTest::newRow("period after the start") << "需要提醒"
                                            << "2026-12-21"
                                            << "2026-12-22" << true << 1 << 1;
    QTest::newRow("no reminder wanted") << "不需提醒"
                                        << "2026-12-17"
                                        << "2026-12-20" << false << 0 << 0;
    // A wanted reminder with no dates gives no alarm at all.
    QTest::newRow("wanted without a date") << "需要提醒" << QString() << QString() << false << 0 << 0;
}

void tst_ICalendar::visit() {
    QFETCH(QString, remind);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(bool, alarm);
    QFETCH(int, offsetDays);
    QFETCH(int, repeat);
    Records::VisitRecord v = visitRow(7);
    v.setRemind(remind);
    // A null string becomes an empty Text, the unset state of the field.
    v.setRemindStart(from.isNull() ? Records::Text() : Records::Text(from));
    v.setRemindEnd(to.isNull() ? Records::Text() : Records::Text(to));
    CalendarBuilder b(kStamp, kToday, 10);
    const QList<Event> events = parse(wrap(b, b.visit(v)));
    QCOMPARE(events.size(), 1);
    const Event& e = events[0];
    QCOMPARE(e.uid, QStringLiteral("visit-7@tobrin"));
    QCOMPARE(e.summary, QStringLiteral("拜访 张三：签合同, 谈价格; 带样品\\资料"));
    QCOMPARE(e.location, QStringLiteral("广州远航有限公司"));
    QCOMPARE(e.start, QDate(2026, 12, 20));
    QCOMPARE(e.end, QDate(2026, 12, 23)); // the day after the last, as all-day events end
    QVERIFY(e.description.contains(QStringLiteral("工作方案：第一步\n第二步")));
    QVERIFY(e.description.contains(QStringLiteral("实施人员：王五/赵六")));
    QCOMPARE(e.hasAlarm, alarm);
    if (alarm) {
        // The alarm fires at 09:00 on the offset day: -3 gives -226800 and 1 gives 118800.
        QCOMPARE(e.alarmSeconds, offsetDays * 86400 + 9 * 3600);
        QCOMPARE(e.alarmRepeat, repeat);
        // The daily interval appears only when the alarm repeats.
        QCOMPARE(e.alarmEvery, repeat ? 86400 : 0);
    }
}

// A visit without a work start produces no event; instead it adds one note that names its key.
void tst_ICalendar::visitWithoutWorkDateIsNoted() {
    Records::VisitRecord v = visitRow(8);
    v.setWorkStart(std::nullopt);
    CalendarBuilder b(kStamp, kToday, 10);
    QVERIFY(b.visit(v).isEmpty());
    QCOMPARE(b.events(), 0);
    QCOMPARE(b.notes().size(), 1);
    QVERIFY(b.notes()[0].contains(QLatin1String("8")));
}

// `expected` is compared with the first occurrences only; an empty list means no event at all.
void tst_ICalendar::birthday_data() {
    QTest::addColumn<QString>("born");
    QTest::addColumn<QString>("remind");
    QTest::addColumn<QList<QDate>>("expected"); // the occurrences up to 2029-12-31; empty: no event
    QTest::newRow("plain") << "1990-03-15"
                           << "提醒" << QList<QDate>{QDate(1990, 3, 15), QDate(1991, 3, 15)};
    // In years without 29 February, the birthday falls on the 28th.
    QTest::newRow("29 February") << "1992-02-29"
                                 << "提醒"
                                 << QList<QDate>{QDate(1992, 2, 29), QDate(1993, 2, 28), QDate(1994, 2, 28),
                                                 QDate(1995, 2, 28), QDate(1996, 2, 29)};
    QTest::newRow("not reminded") << "1990-03-15"
                                  << "不提醒" << QList<QDate>{};
    QTest::newRow("no birthday") << QString() << "提醒" << QList<QDate>{};
}

void tst_ICalendar::birthday() {
    QFETCH(QString, born);
    QFETCH(QString, remind);
    QFETCH(QList<QDate>, expected);
    Records::ContactRecord c;
    c.setKey(31);
    c.setName(QStringLiteral("欧阳娜娜"));
    c.setBirthday(born.isNull() ? Records::Text() : Records::Text(born));
    c.setBirthdayRemind(remind);
    CalendarBuilder b(kStamp, kToday, 10);
    const QByteArray events = b.birthday(c);
    if (expected.isEmpty()) {
        QVERIFY(events.isEmpty());
        return;
    }
    const QByteArray ics = wrap(b, events);
    const QList<Event> parsed = parse(ics);
    QCOMPARE(parsed.size(), 1);
    QCOMPARE(parsed[0].uid, QStringLiteral("contact-31-birthday@tobrin"));
    QCOMPARE(parsed[0].summary, QStringLiteral("欧阳娜娜的生日"));
    // The alarm is set for 09:00 seven days before: -7 × 86400 + 32400 = -572400, repeated seven
    // times.
    QCOMPARE(parsed[0].alarmSeconds, -7 * 86400 + 9 * 3600);
    QCOMPARE(parsed[0].alarmRepeat, 7);
    const QList<QDate> got = occurrences(ics, QDate(2029, 12, 31));
    QCOMPARE(got.mid(0, expected.size()), expected);
    // The last occurrence up to the end date lies in 2029, so the rule has no stop before then.
    QCOMPARE(got.last().year(), 2029);
}

// "A-MM-DD" is a fixed day. "C-MM-NN-WW" is the NNth weekday WW of month MM, where NN -1 means the
// last one and 00 is Sunday.
void tst_ICalendar::yearlyFestivals_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<QList<QDate>>("expected"); // up to 2029-12-31
    QTest::newRow("A fixed day") << "A-10-01"
                                 << QList<QDate>{QDate(2026, 10, 1), QDate(2027, 10, 1), QDate(2028, 10, 1),
                                                 QDate(2029, 10, 1)};
    // 1 May 2026 is a Friday, so the Sundays are the 3rd and the 10th; the second is 10 May.
    QTest::newRow("C second Sunday of May")
        << "C-05-02-00"
        << QList<QDate>{QDate(2026, 5, 10), QDate(2027, 5, 9), QDate(2028, 5, 14), QDate(2029, 5, 13)};
    QTest::newRow("C fourth Thursday of November")
        << "C-11-04-04"
        << QList<QDate>{QDate(2026, 11, 26), QDate(2027, 11, 25), QDate(2028, 11, 23), QDate(2029, 11, 22)};
    // Differs from the fourth Thursday only when November has five Thursdays: in 2028 that is the
    // 30th, not the 23rd.
    QTest::newRow("C last Thursday of November")
        << "C-11--1-04"
        << QList<QDate>{QDate(2026, 11, 26), QDate(2027, 11, 25), QDate(2028, 11, 30), QDate(2029, 11, 29)};
    // A fifth Friday of February is in leap years that start on a Thursday or Friday only: 2036.
    QTest::newRow("C fifth weekday seldom there") << "C-02-05-05" << QList<QDate>{};
}

// The A rows show the first occurrence can lie before today (2026-10-01), so a yearly rule starts
// within the current year.
void tst_ICalendar::yearlyFestivals() {
    QFETCH(QString, code);
    QFETCH(QList<QDate>, expected);
    CalendarBuilder b(kStamp, kToday, 10);
    const QByteArray ics = wrap(b, b.festival(5, code, QStringLiteral("节日名")));
    const QList<Event> parsed = parse(ics);
    QCOMPARE(parsed.size(), 1);
    QCOMPARE(parsed[0].uid, QStringLiteral("festival-5@tobrin"));
    QCOMPARE(parsed[0].summary, QStringLiteral("节日名"));
    // Gregorian festivals are written as a single recurring event.
    QVERIFY(!parsed[0].rule.isEmpty());
    const QList<QDate> got = occurrences(ics, QDate(2029, 12, 31));
    QCOMPARE(got, expected);
    // A festival with no date before 2030 starts on its first real occurrence.
    if (expected.isEmpty())
        QCOMPARE(parsed[0].start, QDate(2036, 2, 29));
}

// `years` is how many events are expected; `known` lists the first few dates in order.
void tst_ICalendar::lunarFestivals_data() {
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("day");
    QTest::addColumn<int>("years");
    QTest::addColumn<QList<QDate>>("known"); // the first dates, from published calendars
    QTest::newRow("春节") << 1 << 1 << 10
                          << QList<QDate>{QDate(2027, 2, 6), QDate(2028, 1, 26), QDate(2029, 2, 13)};
    QTest::newRow("中秋节") << 8 << 15 << 10 << QList<QDate>{QDate(2027, 9, 15), QDate(2028, 10, 3)};
    // 腊八 of the lunar year 2026 comes in January 2027, within the lunar year of today.
    QTest::newRow("腊八节") << 12 << 8 << 3 << QList<QDate>{QDate(2027, 1, 15), QDate(2028, 1, 4)};
    // A year count of one gives a single event.
    QTest::newRow("one year") << 5 << 5 << 1 << QList<QDate>{QDate(2027, 6, 9)};
}

// Each lunar festival is written as one event per lunar year, with no RRULE. Each date must read
// back through clsdate as the same lunar month and day, and the lunar years must follow one
// another.
void tst_ICalendar::lunarFestivals() {
    QFETCH(int, month);
    QFETCH(int, day);
    QFETCH(int, years);
    QFETCH(QList<QDate>, known);
    CalendarBuilder b(kStamp, kToday, years);
    // Builds a zero-padded code, for example month 8, day 15 becomes "B-08-15".
    const QString code =
        QStringLiteral("B-%1-%2").arg(month, 2, 10, QLatin1Char('0')).arg(day, 2, 10, QLatin1Char('0'));
    const QList<Event> events = parse(wrap(b, b.festival(9, code, QStringLiteral("农历节"))));
    QCOMPARE(events.size(), years);
    QCOMPARE(b.events(), years);
    QVERIFY(b.notes().isEmpty());
    QSet<QString> uids;
    for (int i = 0; i < events.size(); ++i) {
        const Event& e = events[i];
        QVERIFY(e.rule.isEmpty());
        // Lunar events are never dated before today, unlike the yearly Gregorian ones.
        QVERIFY(e.start >= kToday);
        if (i < known.size())
            QCOMPARE(e.start, known[i]);
        // The engine reads each date back as the festival's lunar day, in consecutive lunar years.
        clsdate lunar;
        lunar.用公历对类进行初始化(e.start);
        QCOMPARE(lunar.农历月(), month);
        QCOMPARE(lunar.农历日(), day);
        QVERIFY(!lunar.是否闰年());
        // The UID carries the lunar year, so the same festival in another year gets a different
        // UID.
        QCOMPARE(e.uid, QStringLiteral("festival-9-%1@tobrin").arg(lunar.农历年()));
        if (i > 0) {
            clsdate before;
            before.用公历对类进行初始化(events[i - 1].start);
            QCOMPARE(lunar.农历年(), before.农历年() + 1);
        }
        uids.insert(e.uid);
    }
    QCOMPARE(uids.size(), years);
    // A year later the shared years keep their UIDs, so a re-import updates them.
    CalendarBuilder later(kStamp, kToday.addYears(1), years);
    // With `years` at 1 the comparison loop below runs zero times; otherwise events shift by one
    // index and keep both their UID and their date.
    const QList<Event> again = parse(wrap(later, later.festival(9, code, QStringLiteral("农历节"))));
    QCOMPARE(again.size(), years);
    for (int i = 0; i + 1 < years; ++i) {
        QCOMPARE(again[i].uid, events[i + 1].uid);
        QCOMPARE(again[i].start, events[i + 1].start);
    }
}

void tst_ICalendar::lunarRulesOfTheEditor_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("month");
    QTest::addColumn<bool>("leap");
    QTest::addColumn<int>("day");
    // "B闰05-15" asks for the 15th of the leap fifth month.
    QTest::newRow("leap month") << "B闰05-15" << 5 << true << 15;
    QTest::newRow("30th") << "B-12-30" << 12 << false << 30;
}

// Every lunar year gets its date: the leap month where the year has one, else the ordinary
// month; a 30th the month lacks on its last day.
void tst_ICalendar::lunarRulesOfTheEditor() {
    QFETCH(QString, code);
    QFETCH(int, month);
    QFETCH(bool, leap);
    QFETCH(int, day);
    const int years = 30;
    // Thirty lunar years are enough to meet both a leap fifth month and a twelfth month of 29
    // days.
    CalendarBuilder b(kStamp, kToday, years);
    const QList<Event> events = parse(wrap(b, b.festival(4, code, QStringLiteral("农历节"))));
    QCOMPARE(events.size(), years);
    QVERIFY(b.notes().isEmpty());
    int leapYears = 0, shortMonths = 0;
    for (int i = 0; i < events.size(); ++i) {
        clsdate lunar;
        lunar.用公历对类进行初始化(events[i].start);
        QCOMPARE(lunar.农历月(), month);
        clsdate leapMonth;
        // Probing the first of the leap month tells whether this lunar year has one.
        leapMonth.lInitDate(lunar.农历年(), month, 1, true);
        // The event is in the leap month only when the code asks for it and the year has that leap
        // month.
        QCOMPARE(lunar.是否闰年(), leap && leapMonth.isValid());
        leapYears += lunar.是否闰年();
        clsdate next;
        next.用公历对类进行初始化(events[i].start.addDays(1));
        // A day other than the one asked for is allowed only when the 30th was asked for, the
        // event is on the 29th, and the next day is the 1st, meaning the month had just 29 days.
        if (lunar.农历日() != day) {
            QCOMPARE(lunar.农历日(), 29);
            QCOMPARE(day, 30);
            QCOMPARE(next.农历日(), 1);
            ++shortMonths;
        }
        QCOMPARE(events[i].uid, QStringLiteral("festival-4-%1@tobrin").arg(lunar.农历年()));
    }
    // Both cases are met within thirty years.
    QVERIFY(leap ? leapYears > 0 : shortMonths > 0);
}

// Lunar dates end with the engine's table: from mid-2096, only four of the ten years asked for
// exist.
void tst_ICalendar::lunarDatesEndWithTheTable() {
    const QList<QDate> dates = Interop::nextLunarDates(1, 1, QDate(2096, 6, 1), 10);
    QCOMPARE(dates.size(), 4); // the lunar years 2097 ... 2100
    QCOMPARE(dates.last().year(), 2100);
    CalendarBuilder b(kStamp, QDate(2096, 6, 1), 10);
    QCOMPARE(parse(wrap(b, b.festival(3, QStringLiteral("B-01-01"), QStringLiteral("春节")))).size(), 4);
    // The years that could not be dated leave one note, which names the festival.
    QCOMPARE(b.notes().size(), 1);
    QVERIFY(b.notes()[0].contains(QStringLiteral("春节")));
    // A start beyond the table gives no dates at all.
    QVERIFY(Interop::nextLunarDates(1, 1, QDate(2102, 1, 1), 10).isEmpty());
}

// A bad month, a non-numeric lunar date and an unknown weekday each give no event and one note.
// The D code gives no event and no note.
void tst_ICalendar::unknownFestivalCodes() {
    CalendarBuilder b(kStamp, kToday, 10);
    QVERIFY(b.festival(1, QStringLiteral("A-13-01"), QStringLiteral("坏月份")).isEmpty());
    QVERIFY(b.festival(2, QStringLiteral("B-xx"), QStringLiteral("坏农历")).isEmpty());
    QVERIFY(b.festival(3, QStringLiteral("C-05-02-09"), QStringLiteral("坏星期")).isEmpty());
    QVERIFY(b.festival(4, QStringLiteral("D-03-15"), QStringLiteral("消费者权益日")).isEmpty());
    QCOMPARE(b.events(), 0);
    QCOMPARE(b.notes().size(), 3); // the D row is no festival of the calendar, not a fault
}

void tst_ICalendar::lunarBirthday_data() {
    QTest::addColumn<int>("month");
    QTest::addColumn<bool>("leap");
    QTest::addColumn<int>("day");
    QTest::addColumn<QString>("text");
    // kToday is 2026-12-10, lunar 2026 十一月初二: this lunar year's 十一月初一 has passed.
    QTest::newRow("三月初八") << 3 << false << 8 << "农历三月初八";
    QTest::newRow("十一月初一, past this year") << 11 << false << 1 << "农历十一月初一";
    QTest::newRow("腊月廿九, after New Year") << 12 << false << 29 << "农历腊月廿九";
    // 2028 has 闰五月; the other years keep 五月.
    QTest::newRow("闰五月十五") << 5 << true << 15 << "农历闰五月十五";
    // A 30th, which falls back to the 29th in lunar years where the eighth month is short.
    QTest::newRow("三十") << 8 << false << 30 << "农历八月三十";
}

void tst_ICalendar::lunarBirthday() {
    QFETCH(int, month);
    QFETCH(bool, leap);
    QFETCH(int, day);
    QFETCH(QString, text);
    Records::ContactRecord c;
    c.setKey(31);
    c.setName(QStringLiteral("欧阳娜娜"));
    c.setBirthday(QStringLiteral("1990-05-01"));
    c.setBirthdayRemind(QStringLiteral("提醒"));
    Records::LunarBirthday b;
    b.year = 1990;
    b.month = month;
    b.leap = leap;
    b.day = day;
    // The Gregorian field matches the birthday set above, so the lunar dates are used; the end of
    // this test shows what happens when they differ.
    b.gregorian = QStringLiteral("1990-05-01");
    c.setLunarBirthday(b);
    // Five years asked for gives exactly five events, all on or after today.
    CalendarBuilder cal(kStamp, kToday, 5);
    const QList<Event> parsed = parse(wrap(cal, cal.birthday(c)));

    // The engine's date of each lunar year: the leap month where the year has it, else the
    // ordinary month; a 30th the month lacks on its 29th.
    QList<QDate> expected;
    QStringList uids;
    // Rebuilds the expected dates with the engine, starting at lunar year 2026 and skipping past
    // dates until five remain.
    for (int year = 2026; expected.size() < 5; ++year) {
        QDate date;
        // Only a 30th is tried twice (30, then 29); any other day is tried once, because the lower
        // bound equals the day.
        for (int d = day; !date.isValid() && d >= std::min(day, 29); --d) {
            clsdate e;
            e.lInitDate(year, month, d, leap);
            // When the year has no leap month of that number, the ordinary month is used.
            if (!e.isValid())
                e.lInitDate(year, month, d, false);
            date = e.date();
        }
        QVERIFY(date.isValid());
        // For example 十一月初一 of lunar 2026 is already past on 2026-12-10, so that row starts in
        // 2027.
        if (date < kToday)
            continue;
        expected << date;
        // The UID carries the lunar year in which the date was found.
        uids << QStringLiteral("contact-31-lunar-birthday-%1@tobrin").arg(year);
    }
    QList<QDate> got;
    QStringList gotUids;
    for (const Event& e : parsed) {
        got << e.start;
        gotUids << e.uid;
        QCOMPARE(e.summary, QStringLiteral("欧阳娜娜的农历生日（%1）").arg(text));
        QVERIFY(e.rule.isEmpty());
        // Lunar birthdays repeat their alarm seven times, as the Gregorian ones do.
        QCOMPARE(e.alarmRepeat, 7);
    }
    QCOMPARE(got, expected);
    QCOMPARE(gotUids, uids);
    QCOMPARE(cal.events(), 5);
    QVERIFY(cal.notes().isEmpty());

    // 生日 changed elsewhere: the lunar date no longer holds, the yearly Gregorian event is written.
    c.setBirthday(QStringLiteral("1990-05-02"));
    // The birthday now differs from the stored Gregorian date, so the lunar date is ignored.
    CalendarBuilder plain(kStamp, kToday, 5);
    const QList<Event> gregorian = parse(wrap(plain, plain.birthday(c)));
    QCOMPARE(gregorian.size(), 1);
    // A single yearly event with the Gregorian UID replaces the per-year lunar events.
    QCOMPARE(gregorian[0].uid, QStringLiteral("contact-31-birthday@tobrin"));
}

QTEST_APPLESS_MAIN(tst_ICalendar)
#include "tst_ICalendar.moc"
