/*
 * Prints the reminders that ScanReminders finds for a range of days, as plain text or as a JSON
 * array. parse reads --days, --json and --today. run takes the clock's time and, if asked, moves
 * it to another date. It scans on the shared connection with the holiday setting loaded when the
 * database was opened, and prints the items in the order found.
 */
#include "app/RemindCommand.h"

#include "app/CommandOptions.h"

#include "core/AppSettings.h"
#include "core/Clock.h"
#include "core/Database.h"
#include "core/DateText.h"
#include "core/modDBCommand.h"
#include "tray/ReminderScan.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace RemindCommand {

namespace {

const QString kUsage = QStringLiteral("用法：tobrin remind [--days 天数] [--json] [--today yyyy-MM-dd] "
                                      "[--home 文件夹] [--password-file 文件]");
// Far enough for a year's birthdays; the solar terms are looked up day by day.
constexpr int kMostDays = 3660;

// Fixed JSON names for the item kinds; a value outside the switch gives other.
QString kindName(ReminderItem::Kind kind) {
    switch (kind) {
    case ReminderItem::Birthday:
        return QStringLiteral("birthday");
    case ReminderItem::LunarBirthday:
        return QStringLiteral("lunar-birthday");
    case ReminderItem::Appointment:
        return QStringLiteral("visit");
    case ReminderItem::Festival:
        return QStringLiteral("festival");
    case ReminderItem::SolarTerm:
        return QStringLiteral("term");
    }
    return QStringLiteral("other");
}

struct Options {
    int days = kReminderDays;
    bool json = false;
    std::optional<QDate> today;
};

std::optional<Options> parse(const QStringList& args, QString* error) {
    Options o;
    CommandOptions options(args);
    while (options.next()) {
        const QString& a = options.name();
        const auto value = [&] { return options.value(error); };
        // --json=anything is not the flag and is reported as an unknown argument.
        if (a == u"--json" && !options.hasInlineValue()) {
            o.json = true;
        } else if (a == u"--days") {
            const auto v = value();
            if (!v)
                return std::nullopt;
            bool ok = false;
            o.days = v->trimmed().toInt(&ok);
            // Zero is allowed; kMostDays, 3660, is the upper bound.
            if (!ok || o.days < 0 || o.days > kMostDays) {
                *error =
                    QStringLiteral("--days 要一个 0 到 %1 之间的天数，不是“%2”。").arg(kMostDays).arg(*v);
                return std::nullopt;
            }
        } else if (a == u"--today") {
            const auto v = value();
            if (!v)
                return std::nullopt;
            // The text is trimmed and then parsed by DateText; anything it cannot read is an
            // error.
            o.today = DateText::parse(v->trimmed());
            if (!o.today) {
                *error = QStringLiteral("--today 的“%1”不是日期，请按 yyyy-MM-dd 写。").arg(*v);
                return std::nullopt;
            }
        } else {
            *error = QStringLiteral("不认识的参数 %1").arg(options.written());
            return std::nullopt;
        }
    }
    return o;
}

} // namespace

int run(const QStringList& args, QTextStream& out, QTextStream& err) {
    QString error;
    const auto o = parse(args, &error);
    if (!o) {
        err << error << Qt::endl << kUsage << Qt::endl;
        return 2;
    }
    QDateTime now = Clock::get().now();
    // Only the date is replaced; the time of day stays the clock's.
    if (o->today)
        now.setDate(*o->today);
    // `error` is reused as the message slot for the connection and the scan. Problems found by the
    // scan come back in found.errors, each printed, with exit 2.
    sqlite3* db = Database::shared(ConnectionString(), &error);
    const ReminderOutcome found =
        ScanReminders(db, now, AppSettings.Holiday, nullptr, error, ReminderSql::kRangeRows, o->days);
    if (!found.errors.isEmpty()) {
        for (const QString& e : found.errors)
            err << e << Qt::endl;
        return 2;
    }
    if (o->json) {
        QJsonArray items;
        for (const ReminderItem& i : found.items)
            items.append(QJsonObject{{QStringLiteral("date"), DateText::format(i.date)},
                                     {QStringLiteral("kind"), kindName(i.kind)},
                                     {QStringLiteral("name"), i.name},
                                     {QStringLiteral("days-to"), i.daysTo},
                                     {QStringLiteral("text"), i.text}});
        // The indented JSON is written without endl, so the flush that follows is what pushes it
        // out.
        out << QString::fromUtf8(QJsonDocument(items).toJson(QJsonDocument::Indented));
    } else {
        for (const ReminderItem& i : found.items)
            out << i.text << Qt::endl;
    }
    out.flush();
    // Exit 1 when the range holds no reminders, in either output form.
    return found.items.isEmpty() ? 1 : 0;
}

} // namespace RemindCommand
