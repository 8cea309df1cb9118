/*
 * Converts contact and visit rows to and from the text a sync sends, using interop's vCard writer
 * and calendar builder to write and libical to read events. The form functions write a copy with
 * its key zeroed and, for visits, a fixed stamp and date, so neither the row's key nor the current
 * time enters the text. The card and calendar functions write with the row's key (1 when it has
 * none), then swap the UID line the writer made for the resource's own UID. The readers take the
 * first card or event back into a record and set a reason when nothing readable is found.
 */
#include "sync/SyncMapping.h"

#include "core/DateText.h"
#include "interop/ICalendar.h"
#include "interop/VCard.h"

#include <QRegularExpression>

#include <libical/ical.h>

namespace Sync {
namespace {

// The UID line a writer makes from the key, replaced by the resource's own.
QByteArray withUid(QByteArray text, const QByteArray& made, const QString& uid) {
    // Matched as the writer's exact line with its CRLF; when it isn't found (at < 0) the text
    // comes back unchanged, still carrying the made UID.
    const QByteArray line = "UID:" + made + "\r\n";
    const qsizetype at = text.indexOf(line);
    if (at >= 0)
        text.replace(at, line.size(), Interop::foldLine("UID:" + uid.toUtf8()));
    return text;
}

// The labels of the visit's DESCRIPTION lines, with their columns.
struct Label {
    const char16_t* text;
    int column;
};
// Each label is matched with a full-width colon after it; the numbers are the visit's column
// indices passed to setValue.
constexpr Label kLabels[] = {{u"受访单位", 0},  {u"受访人", 1},   {u"实施单位", 2}, {u"实施人员", 3},
                             {u"责任人", 4},    {u"重要程度", 7}, {u"完成标志", 6}, {u"拜访事项", 13},
                             {u"工作方案", 14}, {u"内容结果", 15}};

// Keeps the date fields only, as stored: time of day and zone are dropped.
QDate toDate(const icaltimetype& t) {
    return QDate(t.year, t.month, t.day);
}

} // namespace

QByteArray contactForm(const Records::ContactRecord& c) {
    Records::ContactRecord copy = c;
    // With the key zeroed, two rows with equal columns but different keys give the same form.
    copy.setKey(0);
    return Interop::writeVCard(copy);
}

QByteArray contactCard(const Records::ContactRecord& c, const QString& uid) {
    Records::ContactRecord copy = c;
    // An unsaved row (key 0 or less) is written as key 1 so the writer still makes a UID line,
    // e.g. "contact-1@tobrin", which is then replaced.
    copy.setKey(c.key() > 0 ? c.key() : 1);
    return withUid(Interop::writeVCard(copy), "contact-" + QByteArray::number(copy.key()) + "@tobrin", uid);
}

bool readContactCard(const QByteArray& data, Records::ContactRecord* out, QString* uid, QString* error) {
    const Interop::ReadResult read = Interop::readVCard(data);
    // The reason is the first problem's, else the read's own error, else a fixed text.
    if (read.rows.isEmpty()) {
        *error = !read.problems.isEmpty() ? read.problems.first().reason
                 : read.error.isEmpty()   ? QStringLiteral("没有可读的名片")
                                          : read.error;
        return false;
    }
    *out = read.rows.first().contact;
    // The card carries only the organisation's name, so the local company link is cleared.
    out->setCompanyId(std::nullopt);
    // The UID as the card has it (unfolded; vCard values of UID need no unescaping).
    uid->clear();
    QByteArray unfolded = data;
    // Folded lines are joined first, e.g. "UID:ab\r\n cd" becomes "UID:abcd", for CRLF and bare LF
    // line ends alike.
    unfolded.replace("\r\n ", "").replace("\r\n\t", "").replace("\n ", "").replace("\n\t", "");
    for (const QByteArray& line : unfolded.split('\n')) {
        const QByteArray l = line.trimmed();
        // Case-insensitive; an empty "UID:" (size 4) is passed over and the search goes on. The
        // first UID line in the data wins.
        if (l.size() > 4 && l.left(4).toUpper() == "UID:") {
            *uid = QString::fromUtf8(l.mid(4));
            break;
        }
        // A UID with parameters: its value starts after the first colon.
        if (l.toUpper().startsWith("UID;")) {
            *uid = QString::fromUtf8(l.mid(l.indexOf(':') + 1));
            break;
        }
    }
    return true;
}

QByteArray visitForm(const Records::VisitRecord& v) {
    Records::VisitRecord copy = v;
    copy.setKey(0);
    // Epoch stamp and a fixed date, so the form doesn't change from one writing to the next.
    Interop::CalendarBuilder b(QDateTime::fromSecsSinceEpoch(0, Qt::UTC), QDate(2000, 1, 1), 1);
    return b.visit(copy);
}

QByteArray visitCalendar(const Records::VisitRecord& v, const QString& uid, const QDateTime& stamp) {
    Records::VisitRecord copy = v;
    copy.setKey(v.key() > 0 ? v.key() : 1);
    Interop::CalendarBuilder b(stamp, stamp.date(), 1);
    const QByteArray event = b.visit(copy);
    // The builder gave no event (a visit without work date), so no calendar is sent.
    if (event.isEmpty())
        return {};
    // The event is wrapped in the builder's calendar head and tail to make a whole resource.
    return b.head() + withUid(event, "visit-" + QByteArray::number(copy.key()) + "@tobrin", uid) + b.tail();
}

bool readVisitEvent(const QByteArray& data, Records::VisitRecord* out, QString* uid, QString* error) {
    icalcomponent* root = icalparser_parse_string(data.constData());
    if (!root) {
        *error = QStringLiteral("日程无法读取");
        return false;
    }
    // Accepts a bare VEVENT or a calendar holding one; only the first event is read.
    icalcomponent* e = icalcomponent_isa(root) == ICAL_VEVENT_COMPONENT
                           ? root
                           : icalcomponent_get_first_component(root, ICAL_VEVENT_COMPONENT);
    // Frees the whole parsed tree, `e` included, on every return after a successful parse.
    const auto done = [&](bool ok) {
        icalcomponent_free(root);
        return ok;
    };
    if (!e) {
        *error = QStringLiteral("日程中没有事件");
        return done(false);
    }
    const icaltimetype start = icalcomponent_get_dtstart(e);
    if (icaltime_is_null_time(start)) {
        *error = QStringLiteral("日程没有开始日期");
        return done(false);
    }
    Records::VisitRecord v;
    const char* u = icalcomponent_get_uid(e);
    *uid = QString::fromUtf8(u ? u : "");
    const QDate from = toDate(start);
    // DTEND of a whole-day event is the day after its last one.
    const icaltimetype endTime = icalcomponent_get_dtend(e);
    // A missing DTEND means a one-day visit; a whole-day event from the 10th with DTEND on the
    // 12th ends on the 11th; a timed end keeps its own day; an end before the start is clamped to
    // it.
    QDate to = icaltime_is_null_time(endTime) ? from : toDate(endTime);
    if (!icaltime_is_null_time(endTime) && endTime.is_date)
        to = to.addDays(-1);
    if (to < from)
        to = from;
    v.setWorkStart(DateText::format(from));
    v.setWorkEnd(DateText::format(to));

    // "label：value" lines; a line without a known label continues the value before it.
    const char* d = icalcomponent_get_description(e);
    // Stays -1 until the first labelled line, so text before any label is dropped.
    int column = -1;
    for (const QString& line : QString::fromUtf8(d ? d : "").split(u'\n')) {
        bool labelled = false;
        for (const Label& l : kLabels) {
            const QString head = QString::fromUtf16(l.text) + QStringLiteral("：");
            // A repeated label overwrites the value taken earlier.
            if (line.startsWith(head)) {
                column = l.column;
                v.setValue(column, line.mid(head.size()));
                labelled = true;
                break;
            }
        }
        if (!labelled && column >= 0)
            v.setValue(column, *v.value(column) + u'\n' + line);
    }
    // An event made elsewhere: its summary says what it is about.
    if (!v.intent() && !v.visitedPerson()) {
        // Used only when the description gave neither intent nor visited person.
        const char* s = icalcomponent_get_summary(e);
        if (s && *s)
            v.setIntent(QString::fromUtf8(s));
    }

    icalcomponent* alarm = icalcomponent_get_first_component(e, ICAL_VALARM_COMPONENT);
    if (alarm) {
        icalproperty* tp = icalcomponent_get_first_property(alarm, ICAL_TRIGGER_PROPERTY);
        int offsetDays = 0;
        if (tp) {
            const icaltriggertype t = icalproperty_get_trigger(tp);
            if (!icaltime_is_null_time(t.time)) {
                // An absolute trigger: the day difference from the start, e.g. start on the 10th,
                // trigger on the 8th gives -2.
                offsetDays = int(from.daysTo(toDate(t.time)));
            } else {
                // Our alarms ring at nine on their day: the seconds floor to whole days.
                const int secs = icaldurationtype_as_int(t.duration);
                // Floor division: -3600 s (an hour before) gives -((3600+86399)/86400) = -1 day;
                // 90000 s gives 1.
                offsetDays = secs >= 0 ? secs / 86400 : -((-secs + 86399) / 86400);
            }
        }
        icalproperty* rp = icalcomponent_get_first_property(alarm, ICAL_REPEAT_PROPERTY);
        // A negative repeat count counts as 0.
        const int repeats = rp ? qMax(0, icalproperty_get_repeat(rp)) : 0;
        const QDate remindFrom = from.addDays(offsetDays);
        v.setRemind(QStringLiteral("需要提醒"));
        v.setRemindStart(DateText::format(remindFrom));
        // Offset -1 with 2 repeats: the reminder runs from the day before the start to the day
        // after it.
        v.setRemindEnd(DateText::format(remindFrom.addDays(repeats)));
    } else {
        // No VALARM means the reminder is off.
        v.setRemind(QStringLiteral("不需提醒"));
    }
    *out = v;
    return done(true);
}

QString companyOfVisit(const Records::Text& value) {
    const QString v = value.value_or(QString()).trimmed();
    // "12:名称" gives "名称"; text without a leading number and colon comes back trimmed, and Null
    // gives an empty string.
    static const QRegularExpression numbered(QStringLiteral("^\\d+:"));
    const auto m = numbered.match(v);
    return m.hasMatch() ? v.mid(m.capturedLength()) : v;
}

} // namespace Sync
