/*
 * Gathers the reminder items of one scan from an SQLite connection and composes the popup text.
 * ScanReminders builds a Scan and runs birthdays, appointments, festivals and solar terms in that
 * order; each appends numbered items to the shared ReminderOutcome, or records its error and adds
 * nothing of its kind. Contacts and visits are read in rowid ranges through the ReminderSql
 * selects, and the C++ side still checks every row's dates. A cancel flag, checked per fetched row
 * and between kinds, empties the outcome. ReminderScan::run puts a tick gate in front and prompts
 * each error.
 */
#include "tray/ReminderScan.h"

#include "calendar/FestivalRule.h"
#include "calendar/LunarDateText.h"
#include "calendar/LunarDay.h"
#include "calendar/clsdate.h"
#include "core/AppSettings.h"
#include "core/Clock.h"
#include "core/Database.h"
#include "core/DateText.h"
#include "core/Prompt.h"
#include "core/modDBCommand.h"

#include <QRegularExpression>
#include <QSet>
#include <limits>

namespace {
const QString kCrLf = QStringLiteral("\r\n");

// A DATE column reads as a QDate; text that is no date, or Null, gives nothing.
std::optional<QDate> dateOf(const QVariant& v) {
    // A QDate that is not valid falls through to nothing, since only text is handed to
    // DateText::parse.
    if (v.typeId() == QMetaType::QDate && v.toDate().isValid())
        return v.toDate();
    if (v.typeId() == QMetaType::QString)
        return DateText::parse(v.toString());
    return std::nullopt;
}

QString monthDay(const QDate& d) {
    return QStringLiteral("%1月%2日是：").arg(d.month()).arg(d.day());
}

// "k days ahead" item text shared by festivals and solar terms.
QString aheadText(const QDate& date, const QString& name, qint64 k) {
    if (k == 0)
        return QStringLiteral("今天是 ") + name;
    return monthDay(date) + name + QStringLiteral(", 距今还有%1天。").arg(k);
}

// A column as a recordset holds it: Null, an integer, a double, or text (a blob read as text).
QVariant columnValue(sqlite3_stmt* st, int i) {
    switch (sqlite3_column_type(st, i)) {
    case SQLITE_NULL:
        return QVariant();
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(st, i)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(st, i));
    default:
        return QVariant(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)),
                                          sqlite3_column_bytes(st, i)));
    }
}

// The rows of one select, all or nothing: a failure midway keeps none, as a recordset would.
using Rows = QVector<QVector<QVariant>>;
std::optional<Rows> select(sqlite3* db, const QString& openError, const QString& sql,
                           const std::atomic<bool>* cancelled, QString* error) {
    // Without a connection every select fails with the open error, so each database kind reports
    // it once.
    if (!db) {
        *error = QStringLiteral("查询错误: ") + openError;
        return std::nullopt;
    }
    QString why;
    const SqlCipher::Statement st = SqlCipher::prepare(db, sql, &why);
    if (!st) {
        *error = QStringLiteral("查询错误: ") + why;
        return std::nullopt;
    }
    const int columns = sqlite3_column_count(st.get());
    Rows rows;
    int rc;
    while ((rc = sqlite3_step(st.get())) == SQLITE_ROW) {
        // A cancel leaves `error` empty, so rows() records nothing, and the rows read so far are
        // dropped.
        if (cancelled && cancelled->load(std::memory_order_relaxed))
            return std::nullopt;
        QVector<QVariant> row(columns);
        for (int i = 0; i < columns; ++i)
            row[i] = columnValue(st.get(), i);
        rows.append(std::move(row));
    }
    // Any end other than SQLITE_DONE, an interrupted statement included, discards the rows read so
    // far and reports the engine's message.
    if (rc != SQLITE_DONE) {
        *error = QStringLiteral("查询错误: ") + SqlCipher::lastError(db);
        return std::nullopt;
    }
    return rows;
}

// Matches exactly the yyyy-MM-dd form (digits only); such text compares as its date does.
const QString kIsoGlob = QStringLiteral("'[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'");

// True unless `column` holds yyyy-MM-dd text: Null never passes, other text or types always do.
QString notIsoText(const QString& column) {
    return QStringLiteral("typeof(%1) NOT IN ('text','null') OR NOT %1 GLOB %2").arg(column, kIsoGlob);
}

QString isoLiteral(const QDate& d) {
    return QLatin1Char('\'') + d.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('\'');
}

// Builds the items of one scan; each kind is added whole or not at all.
class Scan {
public:
    Scan(sqlite3* db, const QString& openError, const std::atomic<bool>* cancelled, qint64 rangeRows,
         int days)
        : m_db(db), m_openError(openError), m_cancelled(cancelled),
          m_rangeRows(std::max<qint64>(rangeRows, 1)), m_days(std::max(days, 0)) {}

    bool cancelled() const { return m_cancelled && m_cancelled->load(std::memory_order_relaxed); }
    void birthdays(const QDate& today);
    void appointments(const QDate& today);
    void festivals(const QDate& today, bool holiday);
    void solarTerms(const QDate& today);
    ReminderOutcome outcome;

private:
    std::optional<Rows> rows(const QString& sql) {
        QString error;
        auto r = select(m_db, m_openError, sql, m_cancelled, &error);
        // Errors are kept only while the scan is not cancelled: a statement stopped by a cancel
        // fails like any other, and its message must not reach the outcome.
        if (!r && !error.isEmpty() && !cancelled())
            outcome.errors << error;
        return r;
    }
    // The rows of `sql(first, last)` over every rowid range of `table`, in rowid order.
    template <typename Sql> std::optional<Rows> rowsByRange(const QString& table, Sql&& sql) {
        constexpr qint64 highest = std::numeric_limits<qint64>::max();
        Rows all;
        for (qint64 from = std::numeric_limits<qint64>::min();;) {
            const auto next = rows(ReminderSql::firstRowid(table, from));
            if (!next || next->size() != 1)
                return std::nullopt;
            const QVariant start = next->at(0).at(0);
            if (start.isNull() && from != std::numeric_limits<qint64>::min())
                return all;
            // An empty table is still asked once, so a missing column fails as it always did.
            const qint64 first = start.toLongLong();
            // Guards the addition against overflow near the top of the range. With 32768 rows per
            // range and a first rowid of 1, the range is 1 … 32768 and the next lookup starts at
            // 32769.
            const qint64 last = first > highest - (m_rangeRows - 1) ? highest : first + m_rangeRows - 1;
            auto r = rows(sql(first, last));
            if (!r)
                return std::nullopt;
            all += *r;
            // last == highest means no rowid can follow, and from = last + 1 would overflow.
            if (start.isNull() || last == highest)
                return all;
            from = last + 1;
        }
    }
    void add(ReminderItem::Kind kind, const QString& body, const QDate& date, const QString& name, qint64 k) {
        // Numbers run on across kinds: the items of earlier kinds set the first number of a later
        // one.
        outcome.items.append(
            {kind, QStringLiteral("%1) ").arg(outcome.items.size() + 1) + body, date, name, k});
    }
    // Whether the file has the lunar birthdays' table (an older one, not brought up to date, has not).
    bool hasLunarBirthdays();

    sqlite3* m_db;
    QString m_openError;
    const std::atomic<bool>* m_cancelled;
    qint64 m_rangeRows;
    int m_days;
};

// "X-MM-DD" after the type letter and one separator character.
std::optional<std::pair<int, int>> monthDayCode(const QString& code) {
    // Applied to the code without its type letter, so the dot takes the separator: A-5-1 is
    // matched as -5-1 and gives month 5, day 1. Month and day ranges are left to the date
    // functions.
    static const QRegularExpression re(QStringLiteral("^.(\\d{1,2})-(\\d{1,2})$"));
    const auto m = re.match(code.mid(1));
    if (!m.hasMatch())
        return std::nullopt;
    return std::make_pair(m.captured(1).toInt(), m.captured(2).toInt());
}
} // namespace

std::optional<QDate> NextYearlyDate(int month, int day, const QDate& today) {
    for (int year : {today.year(), today.year() + 1}) {
        QDate d(year, month, day);
        // Only 29 February is moved; in a leap year it stays.
        if (!d.isValid() && month == 2 && day == 29)
            d = QDate(year, 2, 28);
        // Any other impossible month and day, such as 31 April, gives nothing at once, without
        // trying next year.
        if (!d.isValid())
            return std::nullopt;
        if (today.daysTo(d) >= 0)
            return d;
    }
    return std::nullopt;
}

std::optional<QDate> NextLunarDate(int lunarMonth, int lunarDay, const QDate& today) {
    clsdate now;
    now.用公历对类进行初始化(today);
    if (!now.isValid())
        return std::nullopt;
    // Years are counted from today's lunar year, so the first try already covers a lunar date that
    // falls after this lunar year's start.
    for (int year : {now.农历年(), now.农历年() + 1}) {
        clsdate f;
        f.lInitDate(year, lunarMonth, lunarDay, false);
        if (f.isValid() && today.daysTo(f.date()) >= 0)
            return f.date();
    }
    return std::nullopt;
}

QString getWHoliday(const QString& rule, const QDate& today, int days) {
    static const QRegularExpression re(QStringLiteral("^(\\d\\d)-(\\d\\d)-(\\d\\d)$"));
    const auto m = re.match(rule);
    const QString none = QStringLiteral("-1");
    if (!m.hasMatch())
        return none;
    const int month = m.captured(1).toInt(), n = m.captured(2).toInt(), w = m.captured(3).toInt();
    if (month != today.month() || w > 6)
        return none;
    // Weekdays counted 1 = Sunday … 7 = Saturday, as the rule's 0 = Sunday … 6 = Saturday plus one.
    const int firstWeekday = QDate(today.year(), today.month(), 1).dayOfWeek() % 7 + 1;
    // The day of the month of the first wanted weekday. Example: a month starting on Wednesday
    // gives firstWeekday 4; a rule for Monday (w 1) gives ((2 − 4) % 7 + 7) % 7 = 5, so first = 6,
    // and the second Monday (n 2) is day 13.
    const int first = 1 + ((w + 1 - firstWeekday) % 7 + 7) % 7;
    const int day = first + 7 * (n - 1);
    const QDate date(today.year(), today.month(), day);
    // An n of 0 or less gives a day below 1; an n too large gives a day past the month's end,
    // which QDate rejects.
    if (day < 1 || !date.isValid())
        return none;
    const qint64 k = today.daysTo(date);
    // Only the current month is examined, so an occurrence already past is not carried to the next
    // month.
    if (k < 0 || k > days)
        return none;
    return QStringLiteral("%1:%2").arg(k).arg(day);
}

QString ComposeReminder(const QDateTime& now, const QStringList& items) {
    const QDate today = now.date();
    QString text = QStringLiteral("老板") +
                   QStringLiteral(",您好,今天是 %1年%2月%3日,农历")
                       .arg(today.year())
                       .arg(today.month())
                       .arg(today.day()) +
                   LunarDateText(today) + QStringLiteral(",") + clsdate::weekdayName(today) +
                   QStringLiteral("。现在时间是") + now.time().toString(QStringLiteral("HH:mm:ss")) +
                   QStringLiteral("。我有 %1 件事情要提醒您，可别忘记了哦:").arg(items.size());
    for (const QString& item : items)
        text += kCrLf + kCrLf + item;
    text += kCrLf + kCrLf + QStringLiteral("记住了吗？按右键让我一会儿再提醒您。") + kCrLf +
            QStringLiteral("(欢迎使用Orvane软件)");
    return text;
}

namespace ReminderSql {

QString firstRowid(const QString& table, qint64 from) {
    return QStringLiteral("SELECT min(rowid) FROM [%1] WHERE rowid>=%2").arg(table).arg(from);
}

QString birthdays(const QDate& today, qint64 firstRowid, qint64 lastRowid, int days) {
    // The month-days of the coming days; 29 February also when it falls on 28 February. A year
    // or more ahead, every day is one of them.
    QStringList monthDays;
    // Gives days + 1 dates, today included, at most 367. Example: in a common year, with today 27
    // February and 7 days, the list holds 02-27 … 03-06 and also 02-29, so a 29 February birthday,
    // which NextYearlyDate moves to the 28th, is fetched.
    for (int k = 0; k <= std::min(days, 366); ++k) {
        const QDate d = today.addDays(k);
        monthDays << QLatin1Char('\'') + d.toString(QStringLiteral("MM-dd")) + QLatin1Char('\'');
        if (d.month() == 2 && d.day() == 28 && !QDate::isLeapYear(d.year()))
            monthDays << QStringLiteral("'02-29'");
    }
    // substr([生日],6,5) picks the MM-dd out of yyyy-MM-dd text.
    return QStringLiteral("SELECT [姓名],[生日],rowid FROM [联系人] WHERE rowid BETWEEN %1 AND %2 AND "
                          "[生日提醒]='提醒' AND (substr([生日],6,5) IN (%3) OR %4) ORDER BY rowid")
        .arg(firstRowid)
        .arg(lastRowid)
        .arg(monthDays.join(QLatin1Char(',')), notIsoText(QStringLiteral("[生日]")));
}

// Joins on 生日 = 公历生日 as well as the contact id, so a lunar row whose stored Gregorian birthday no
// longer matches the contact's is left out, and that contact gets the Gregorian reminder instead.
QString lunarBirthdays() {
    // CROSS JOIN keeps the few lunar rows outside: the planner would otherwise walk every contact.
    return QStringLiteral(
        "SELECT c.[姓名],s.[农历月],s.[闰月],s.[农历日],c.rowid FROM [农历生日] s CROSS JOIN [联系人] c "
        "ON c.rowid=s.[联系人编号] AND c.[生日]=s.[公历生日] WHERE c.[生日提醒]='提醒' "
        "ORDER BY s.[联系人编号]");
}

QString appointments(const QDate& today, qint64 firstRowid, qint64 lastRowid) {
    // The bounds are compared as text; for yyyy-MM-dd text that order is the date order, so a
    // visit is kept while today lies between its start and end reminder days, both included.
    return QStringLiteral("SELECT [开始提醒时间],[结束提醒时间],[工作开始时间],[拜访事项] FROM [拜访] "
                          "WHERE rowid BETWEEN %1 AND %2 AND [需要提醒]='需要提醒' AND "
                          "([开始提醒时间]<=%3 OR %4) AND ([结束提醒时间]>=%3 OR %5) ORDER BY rowid")
        .arg(firstRowid)
        .arg(lastRowid)
        .arg(isoLiteral(today), notIsoText(QStringLiteral("[开始提醒时间]")),
             notIsoText(QStringLiteral("[结束提醒时间]")));
}

QString festivals() {
    // Festivals are read whole in one select, not in rowid ranges.
    return QStringLiteral("SELECT [日期],[节日名称] FROM [节日] ORDER BY rowid");
}

} // namespace ReminderSql

bool Scan::hasLunarBirthdays() {
    const auto r =
        rows(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type='table' AND name='农历生日'"));
    return r && r->size() == 1 && r->at(0).at(0).toLongLong() > 0;
}

void Scan::birthdays(const QDate& today) {
    const int errors = outcome.errors.size();
    const bool lunarTable = hasLunarBirthdays();
    // If the table check itself failed, no birthdays are shown at all, so lunar birthdays are
    // never silently left out.
    if (outcome.errors.size() > errors)
        return;
    std::optional<Rows> lunar;
    if (lunarTable) {
        lunar = rows(ReminderSql::lunarBirthdays());
        if (!lunar)
            return;
    }
    // A contact whose lunar birthday holds is reminded of that one only.
    QSet<qint64> lunarRows;
    for (const auto& row : lunar ? *lunar : Rows())
        lunarRows.insert(row[4].toLongLong());
    const auto r = rowsByRange(QStringLiteral("联系人"), [&](qint64 first, qint64 last) {
        return ReminderSql::birthdays(today, first, last, m_days);
    });
    if (!r)
        return;
    // Both kinds in the contacts' order.
    struct Due {
        qint64 rowid;
        QDate date;
        QString name, lunarText;
    };
    QVector<Due> due;
    for (const auto& row : *r) {
        const auto birthday = dateOf(row[1]);
        if (!birthday || lunarRows.contains(row[2].toLongLong()))
            continue;
        const auto next = NextYearlyDate(birthday->month(), birthday->day(), today);
        if (next && today.daysTo(*next) <= m_days)
            due.append({row[2].toLongLong(), *next, row[0].toString(), {}});
    }
    for (const auto& row : lunar ? *lunar : Rows()) {
        const int month = row[1].toInt(), day = row[3].toInt();
        const bool leap = row[2].toInt() != 0;
        const auto next = LunarDay::next(month, leap, day, today);
        if (next && today.daysTo(*next) <= m_days)
            due.append({row[4].toLongLong(), *next, row[0].toString(), LunarDay::text(month, leap, day)});
    }
    // Gregorian entries precede lunar ones in `due`; sorting by rowid merges them into contact
    // order, and the stable sort keeps several lunar rows of one contact in query order.
    std::stable_sort(due.begin(), due.end(), [](const Due& a, const Due& b) { return a.rowid < b.rowid; });
    for (const Due& d : due) {
        const qint64 k = today.daysTo(d.date);
        if (d.lunarText.isEmpty())
            add(ReminderItem::Birthday,
                k == 0 ? QStringLiteral("今天是 ") + d.name + QStringLiteral(" 的生日！")
                       : monthDay(d.date) + d.name + QStringLiteral("的生日,距今还有%1天。").arg(k),
                d.date, d.name, k);
        else
            add(ReminderItem::LunarBirthday,
                k == 0
                    ? QStringLiteral("今天是 %1 的农历生日（%2）！").arg(d.name, d.lunarText)
                    : monthDay(d.date) +
                          QStringLiteral("%1的农历生日（%2）,距今还有%3天。").arg(d.name, d.lunarText).arg(k),
                d.date, d.name, k);
    }
}

void Scan::appointments(const QDate& today) {
    const auto r = rowsByRange(QStringLiteral("拜访"), [&](qint64 first, qint64 last) {
        return ReminderSql::appointments(today, first, last);
    });
    if (!r)
        return;
    for (const auto& row : *r) {
        const auto from = dateOf(row[0]);
        const auto to = dateOf(row[1]);
        // Rows that came through on other date text are checked here: both reminder dates must
        // parse, and today must lie between them, inclusive.
        if (!from || !to || from->daysTo(today) < 0 || today.daysTo(*to) < 0)
            continue;
        const QString what = row[3].toString();
        const auto work = dateOf(row[2]);
        // A work date still ahead dates the item on that day; a work date that has passed, is
        // today or cannot be read makes it today's appointment with 0 days.
        if (work && today.daysTo(*work) > 0)
            add(ReminderItem::Appointment,
                monthDay(*work) + what + QStringLiteral(", 距今还有%1天。").arg(today.daysTo(*to)), *work,
                what, today.daysTo(*work));
        else
            add(ReminderItem::Appointment, QStringLiteral("今天有个约会：") + what, today, what, 0);
    }
}

void Scan::festivals(const QDate& today, bool holiday) {
    const auto r = rows(ReminderSql::festivals());
    if (!r)
        return;
    for (const auto& row : *r) {
        const QString code = row[0].toString().trimmed();
        const QChar kind = code.isEmpty() ? QChar() : code.at(0);
        std::optional<QDate> date;
        // Lunar rules (a leap month, a 30th in a short month) and the last weekday of a month,
        // as the festival editor writes them.
        const Calendar::FestivalRule rule = Calendar::FestivalRule::parse(code);
        if (rule.kind == Calendar::FestivalRule::Kind::Lunar ||
            (rule.kind == Calendar::FestivalRule::Kind::Weekday && rule.nth == -1)) {
            if (const QList<QDate> next = rule.next(today, 1); !next.isEmpty())
                date = next.first();
        } else if (kind == QLatin1Char('A') || (kind == QLatin1Char('D') && holiday)) {
            if (const auto md = monthDayCode(code))
                date = NextYearlyDate(md->first, md->second, today);
        } else if (kind == QLatin1Char('B')) {
            if (const auto md = monthDayCode(code))
                date = NextLunarDate(md->first, md->second, today);
        } else if (kind == QLatin1Char('C')) {
            // mid(2) drops the letter and its separator; the number after the colon of the k:d
            // answer is the festival's day of the month.
            const QString w = getWHoliday(code.mid(2), today, m_days);
            if (w != QLatin1String("-1"))
                date = QDate(today.year(), today.month(), w.section(QLatin1Char(':'), 1).toInt());
        }
        if (!date)
            continue;
        const qint64 k = today.daysTo(*date);
        // Lunar and yearly dates can lie far ahead; only those within m_days are kept.
        if (k >= 0 && k <= m_days)
            add(ReminderItem::Festival, aheadText(*date, row[1].toString(), k), *date, row[1].toString(), k);
    }
}

void Scan::solarTerms(const QDate& today) {
    clsdate day;
    // Each of the days + 1 days is asked for its solar term on one reused clsdate; a day whose
    // text is blank after trimming adds nothing.
    for (int g = 0; g <= m_days; ++g) {
        const QDate d = today.addDays(g);
        day.用公历对类进行初始化(d);
        const QString term = day.返回农历节气().trimmed();
        if (!term.isEmpty())
            add(ReminderItem::SolarTerm, aheadText(d, term, g), d, term, g);
    }
}

ReminderOutcome ScanReminders(sqlite3* db, const QDateTime& now, bool holiday,
                              const std::atomic<bool>* cancelled, const QString& openError, qint64 rangeRows,
                              int days) {
    const QDate today = now.date();
    Scan scan(db, openError, cancelled, rangeRows, days);
    // Cancel is checked between kinds; solar terms need no connection and run unless the scan was
    // cancelled.
    scan.birthdays(today);
    if (!scan.cancelled())
        scan.appointments(today);
    if (!scan.cancelled())
        scan.festivals(today, holiday);
    // A cancelled scan returns an empty outcome, its errors included.
    if (scan.cancelled())
        return {};
    scan.solarTerms(today);
    ReminderOutcome out = std::move(scan.outcome);
    // An outcome with errors but no items keeps an empty text.
    if (!out.items.isEmpty()) {
        QStringList texts;
        for (const ReminderItem& item : out.items)
            texts << item.text;
        out.text = ComposeReminder(now, texts);
    }
    return out;
}

bool ReminderScan::passGate() {
    // With counter and threshold both 11 at the start, the first call raises the counter to 12 and
    // lets the scan run; after the reset, calls 1 to 10 are held back and the 11th runs.
    tickCounter = qint16(tickCounter + 1);
    if (tickCounter < tickThreshold)
        return false;
    tickCounter = 0;
    return true;
}

QString ReminderScan::run() {
    if (!passGate())
        return {};
    QString error;
    sqlite3* db = Database::shared(ConnectionString(), &error);
    // With no cancel flag this scan always runs to the end; an open error, if any, becomes the
    // error of every kind that reads the database.
    const ReminderOutcome out = ScanReminders(db, Clock::get().now(), AppSettings.Holiday, nullptr, error);
    for (const QString& e : out.errors)
        Prompt::error(e);
    // Replaced on every scan that passed the gate, by an empty list too.
    m_items = out.items;
    return out.text;
}
