/*
 * Writes the contacts, the calendar or all tables to one file from the command line. parse reads
 * the options with CommandOptions and then checks how they combine. run makes the path absolute
 * and refuses a folder. Unless --replace is given, it also refuses an existing file, then hands
 * the work to exportXlsx or to the vCard and iCal exporters. The same Existing choice reaches the
 * writers too, so the file is checked again where it is written.
 */
#include "app/ExportCommand.h"

#include "app/CommandOptions.h"

#include "export/ExportTables.h"
#include "export/XlsxWriter.h"
#include "interop/Export.h"

#include <QDir>
#include <QFileInfo>
#include <cerrno>

namespace ExportCommand {

namespace {

const QString kUsage = QStringLiteral("用法：tobrin export --vcard 文件 [--ids 1,2,3] [--replace]\n"
                                      "      tobrin export --ical 文件 [--years 年数] [--replace]\n"
                                      "      tobrin export --xlsx 文件 [--replace]");

// format is the option's name without its dashes, so --ical gives ical. hasIds and hasYears record
// that the option was given at all, so `--years 10` is rejected with --vcard although 10 is the
// default.
struct Options {
    QString format; // vcard, ical, xlsx
    QString file;
    QVector<qint64> ids;
    bool hasIds = false;
    int years = 10;
    bool hasYears = false;
    bool replace = false;
};

// The options, or the message that says what is wrong with them.
std::optional<Options> parse(const QStringList& args, QString* error) {
    Options o;
    CommandOptions options(args);
    while (options.next()) {
        const QString& a = options.name();
        const auto value = [&] { return options.value(error); };
        // Only one format option may appear; a second is an error even when it names the same
        // format.
        if (a == u"--vcard" || a == u"--ical" || a == u"--xlsx") {
            if (!o.format.isEmpty()) {
                *error = QStringLiteral("一次只能导出一种格式（--vcard、--ical 或 --xlsx）。");
                return std::nullopt;
            }
            const auto v = value();
            if (!v)
                return std::nullopt;
            o.format = a.mid(2);
            o.file = *v;
        } else if (a == u"--ids") {
            const auto v = value();
            if (!v)
                return std::nullopt;
            o.hasIds = true;
            // Several --ids accumulate. Empty parts are skipped, so 1,,2 gives 1 and 2, but a lone
            // comma leaves no id and is an error. Each part must be a whole number above 0.
            for (const QString& part : v->split(u',', Qt::SkipEmptyParts)) {
                bool ok = false;
                const qint64 id = part.trimmed().toLongLong(&ok);
                if (!ok || id <= 0) {
                    *error = QStringLiteral("--ids 中的“%1”不是联系人编号。").arg(part.trimmed());
                    return std::nullopt;
                }
                o.ids << id;
            }
            if (o.ids.isEmpty()) {
                *error = QStringLiteral("--ids 后面没有联系人编号。");
                return std::nullopt;
            }
        } else if (a == u"--years") {
            const auto v = value();
            if (!v)
                return std::nullopt;
            bool ok = false;
            o.years = v->trimmed().toInt(&ok);
            o.hasYears = true;
            if (!ok || o.years < 1 || o.years > 100) {
                *error = QStringLiteral("--years 应是 1 到 100 之间的年数，而不是“%1”。").arg(*v);
                return std::nullopt;
            }
        } else if (a == u"--replace" && !options.hasInlineValue()) {
            o.replace = true;
        } else {
            *error = QStringLiteral("不认识的参数“%1”。").arg(options.written());
            return std::nullopt;
        }
    }
    // A file name made only of spaces counts as missing.
    if (o.format.isEmpty() || o.file.trimmed().isEmpty()) {
        *error = QStringLiteral("请用 --vcard、--ical 或 --xlsx 指定要导出的文件。");
        return std::nullopt;
    }
    if (o.hasIds && o.format != u"vcard") {
        *error = QStringLiteral("--ids 只用于 --vcard。");
        return std::nullopt;
    }
    if (o.hasYears && o.format != u"ical") {
        *error = QStringLiteral("--years 只用于 --ical。");
        return std::nullopt;
    }
    return o;
}

QString existsMessage(const QString& path) {
    return QStringLiteral("文件“%1”已经存在。要覆盖它，请加上 --replace。")
        .arg(QDir::toNativeSeparators(path));
}

// The three tables as the export window writes them, every row.
int exportXlsx(const QString& path, AtomicFile::Existing existing, QTextStream& out, QTextStream& err) {
    XlsxWriter writer(path, existing);
    // Discards what was written, then reports the writer's own error. EEXIST gets the same
    // --replace message as run's own check.
    const auto failed = [&] {
        const XlsxError e = writer.error();
        writer.discard();
        err << (e.number == EEXIST ? existsMessage(path) : QStringLiteral("导出失败：%1").arg(e.description))
            << Qt::endl;
        return 2;
    };
    if (!writer.begin())
        return failed();
    QVector<int> totals;
    QString error;
    // An empty message means the writer itself failed, so its error is reported; otherwise the
    // message came from writing the tables.
    if (!WriteAllTables(writer, &totals, &error)) {
        if (error.isEmpty())
            return failed();
        writer.discard();
        err << error << Qt::endl;
        return 2;
    }
    QStringList counts;
    // Table names are paired with totals by position in ExportTables(). The counts are worded
    // before finish but printed only after finish succeeds.
    for (int i = 0; i < totals.size(); ++i)
        counts << QStringLiteral("%1 %2 条").arg(ExportTables().at(i).name).arg(totals.at(i));
    if (!writer.finish())
        return failed();
    out << QStringLiteral("已导出 %1 到 %2")
               .arg(counts.join(QStringLiteral("、")), QDir::toNativeSeparators(path))
        << Qt::endl;
    return 0;
}

} // namespace

int run(const QStringList& args, QTextStream& out, QTextStream& err) {
    QString error;
    const auto o = parse(args, &error);
    if (!o) {
        err << error << Qt::endl << kUsage << Qt::endl;
        return 2;
    }
    const QString path = QFileInfo(o->file).absoluteFilePath();
    if (QFileInfo(path).isDir()) {
        err << QStringLiteral("“%1”是一个文件夹，请给出文件名。").arg(QDir::toNativeSeparators(path))
            << Qt::endl;
        return 2;
    }
    const auto existing = o->replace ? AtomicFile::Existing::Replace : AtomicFile::Existing::Keep;
    // Checked here so an existing file is refused before any writer starts.
    if (!o->replace && QFileInfo::exists(path)) {
        err << existsMessage(path) << Qt::endl;
        return 2;
    }
    if (o->format == u"xlsx")
        return exportXlsx(path, existing, out, err);

    const Interop::ExportResult r = o->format == u"vcard" ? Interop::exportVCard(path, o->ids, existing)
                                                          : Interop::exportICal(path, o->years, existing);
    // Notes are printed on `out` even when the export then fails.
    for (const QString& note : r.notes)
        out << note << Qt::endl;
    if (!r.ok) {
        err << r.error << Qt::endl;
        return 2;
    }
    if (o->format == u"vcard")
        out << QStringLiteral("已导出 %1 位联系人到 %2").arg(r.contacts).arg(QDir::toNativeSeparators(path))
            << Qt::endl;
    else
        out << QStringLiteral("已导出 %1 个日历事件到 %2").arg(r.events).arg(QDir::toNativeSeparators(path))
            << Qt::endl;
    return 0;
}

} // namespace ExportCommand
