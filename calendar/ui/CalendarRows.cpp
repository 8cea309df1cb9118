/*
 * Reads three tables through the records layer into in-memory lists, then answers which reminders
 * fall on a given day from those lists alone. load clears and refills the user festivals, the
 * Gregorian birthdays keyed by month * 100 + day, the lunar birthdays and the visits. A table that
 * fails adds its message to the error, but the remaining tables are still read. remindersOn then
 * checks the day against the lists in a fixed order: Gregorian birthdays, lunar birthdays, visits.
 */
#include "calendar/ui/CalendarRows.h"

#include "calendar/LunarDay.h"
#include "records/ContactRecord.h"
#include "records/FestivalRecord.h"
#include "records/VisitRecord.h"

namespace {

// The date at the start of a stored date text ("2026-09-25", "2026-09-25 10:00:00").
QDate storedDate(const Records::Text& t) {
    // Only the first ten characters are parsed, so a time after the date is ignored. An absent
    // text, or one that does not start with an ISO date, gives an invalid QDate.
    return t ? QDate::fromString(t->left(10), Qt::ISODate) : QDate();
}

QString text(const Records::Text& t) {
    // An absent text gives the empty text. A present one loses its surrounding whitespace, so the
    // marker comparisons and emptiness checks below ignore padding.
    return t ? t->trimmed() : QString();
}

} // namespace

bool CalendarRows::load(QString* error, sqlite3* db) {
    QStringList errors;
    QString e;

    // Each list is cleared before its table is read, so a second load replaces the rows rather
    // than doubling them.
    m_festivals.clear();
    if (!Records::readColumns(
            Records::FestivalRecord::definition(), {0, 1},
            [this](qint64, const QVector<Records::Text>& v) {
                // v[0] holds the rule text and v[1] the name. A row is kept only when the rule
                // parses and the trimmed name is not empty.
                const Calendar::FestivalRule rule = Calendar::FestivalRule::parse(text(v[0]));
                if (rule.isValid() && !text(v[1]).isEmpty())
                    m_festivals.append({rule, text(v[1])});
            },
            &e, db))
        errors << e;

    m_birthdays.clear();
    m_lunarBirthdays.clear();
    // Keyed by contact key. If this read fails, the contact table is still read and every marked
    // contact then counts as a Gregorian birthday.
    QHash<qint64, Records::LunarBirthday> lunar;
    if (!Records::ContactStore::readLunarBirthdays(&lunar, &e, db))
        errors << e;
    if (!Records::readColumns(
            Records::ContactRecord::definition(), {0, 10, 11},
            [this, &lunar](qint64 key, const QVector<Records::Text>& v) {
                const QDate born = storedDate(v[1]);
                // The trimmed flag must be exactly 提醒 and the stored birth date must parse; every
                // other contact is skipped.
                if (text(v[2]) != QStringLiteral("提醒") || !born.isValid())
                    return;
                // A contact with a kept lunar birthday goes only to the lunar list, and its
                // Gregorian date just serves as the validity check. Otherwise 25 September files
                // the name under 925.
                if (const auto it = lunar.constFind(key); it != lunar.cend())
                    m_lunarBirthdays.append({it->month, it->day, it->leap, text(v[0])});
                else
                    m_birthdays[born.month() * 100 + born.day()].append(text(v[0]));
            },
            &e, db))
        errors << e;

    m_visits.clear();
    if (!Records::readColumns(
            Records::VisitRecord::definition(), {8, 10, 11, 12, 13},
            [this](qint64, const QVector<Records::Text>& v) {
                // The vector follows the requested column order: v[2] and v[3] (columns 11 and 12)
                // bound the reminder period, v[0] (column 8) is the work date, v[4] the intent,
                // and v[1] the flag.
                const Visit visit{storedDate(v[2]), storedDate(v[3]), storedDate(v[0]), text(v[4])};
                // An invalid work date is allowed here; it only drops the date suffix in
                // remindersOn.
                if (text(v[1]) == QStringLiteral("需要提醒") && visit.remindFrom.isValid() &&
                    visit.remindTo.isValid())
                    m_visits.append(visit);
            },
            &e, db))
        errors << e;

    // Messages are joined one per line; on success the error becomes the empty text.
    if (error)
        *error = errors.join(QLatin1Char('\n'));
    return errors.isEmpty();
}

QStringList CalendarRows::remindersOn(const QDate& day) const {
    QStringList out;
    // 25 September looks up key 925.
    QStringList names = m_birthdays.value(day.month() * 100 + day.day());
    // A birthday on 29 February is kept on 28 February in a common year.
    if (day.month() == 2 && day.day() == 28 && !QDate::isLeapYear(day.year()))
        names += m_birthdays.value(229);
    for (const QString& name : names)
        out << name + QStringLiteral("的生日");
    // Lunar birthdays are tried only when the day converts to a lunar date. Each is placed in that
    // lunar year and listed only when the placement is this exact day.
    if (const auto lunarDay = LunarDay::of(day))
        for (const LunarBirthday& b : m_lunarBirthdays) {
            // A leap month the year lacks falls on the ordinary one, a 30th on the 29th.
            const auto placed = LunarDay::place(lunarDay->year, b.month, b.leap, b.day);
            if (placed && placed->date == day)
                out << b.name + QStringLiteral("的生日（") + LunarDay::text(b.month, b.leap, b.day) +
                           QStringLiteral("）");
        }
    // Both ends of the period count. A work date of 2026-09-25 adds （9月25日）.
    for (const Visit& v : m_visits)
        if (v.remindFrom <= day && day <= v.remindTo)
            out << QStringLiteral("拜访：") + v.intent +
                       (v.work.isValid() ? v.work.toString(QStringLiteral("（M月d日）")) : QString());
    return out;
}
