/*
 * Runs the window-less commands. parse splits the arguments into the options this file reads and
 * the rest. run then opens the data file of the program folder through openDatabase, which unlocks
 * a keyed file and checks the login password. It hands control to the import code here or to the
 * remind, sync or export command, and closes the shared connection once opening has been tried.
 * scan-card skips all of this, and AppSettings, loaded here, is read afterwards by the remind
 * command.
 */
#include "app/CommandLine.h"

#include "app/ExportCommand.h"
#include "app/RemindCommand.h"
#include "app/ScanCommand.h"
#include "app/SyncCommand.h"
#include "core/AppSettings.h"
#include "core/Database.h"
#include "core/DatabaseKey.h"
#include "core/ProgramFolder.h"
#include "core/SchemaVersion.h"
#include "core/modDBCommand.h"
#include "interop/Import.h"
#include "records/Migrations.h"
#include "security/PasswordCodec.h"
#include "security/PasswordStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <cstdio>
#include <termios.h>
#include <unistd.h>

namespace CommandLine {
namespace {

const QString kImportUsage = QStringLiteral(
    "用法：tobrin import 文件 [--dry-run] [--on-duplicate skip|import|update] [--mapping 列对应.json]\n"
    "                    [--encoding gbk|utf-8] [--sheet 工作表] [--home 文件夹] [--password-file 文件]");

// What parse found. command is the first argument after the program. values holds the options read
// here, by name, and a repeated option keeps its last value. flags holds --dry-run, positional
// holds the import file names, and rest holds the other arguments as written for the command that
// parses them. error keeps the last problem seen.
struct Options {
    QString command;
    QStringList positional;
    QHash<QString, QString> values;
    QSet<QString> flags;
    QStringList rest; // for export: everything but the options this file reads
    QString error;
};

// Walks the arguments from index 2, after the program and the command. Import owns all six valued
// options; every other command owns only --home and --password-file and passes the rest through
// untouched. So `export --home D --vcard=a.vcf` gives values {--home: D} and rest [--vcard=a.vcf].
Options parse(const QStringList& arguments) {
    static const QStringList valued = {QStringLiteral("--home"),         QStringLiteral("--password-file"),
                                       QStringLiteral("--on-duplicate"), QStringLiteral("--mapping"),
                                       QStringLiteral("--encoding"),     QStringLiteral("--sheet")};
    static const QStringList shared = {QStringLiteral("--home"), QStringLiteral("--password-file")};
    Options o;
    o.command = arguments.value(1);
    for (int i = 2; i < arguments.size(); ++i) {
        QString a = arguments[i];
        QString value;
        bool inlineValue = false;
        // Only a --name=value is split, at its first '=', so the value may itself contain '='. A
        // positional such as a=b stays whole.
        if (a.startsWith(QLatin1String("--")) && a.contains(u'=')) {
            value = a.section(u'=', 1);
            a = a.section(u'=', 0, 0);
            inlineValue = true;
        }
        // For sync, --password-file is the server's password; the data file's is named apart.
        if (o.command == u"sync" && a == u"--password-file") {
            // Passed on as written, so the sync command sees its own --password-file with any
            // =value still attached. A value written apart reaches rest on the next pass as an
            // ordinary argument.
            o.rest << arguments[i];
            continue;
        }
        if (o.command == u"sync" && a == u"--data-password-file")
            a = QStringLiteral("--password-file");
        // An option this file does not own falls through to rest, and so does its separate value,
        // which arrives as a later argument.
        const bool mine = o.command == u"import" ? valued.contains(a) : shared.contains(a);
        if (!mine) {
            // For import, an unknown -- option records an error but the walk goes on, so the last
            // unknown one is the one reported. Any other word is a file to import.
            if (o.command == u"import" && a == u"--dry-run")
                o.flags.insert(a);
            else if (o.command == u"import" && a.startsWith(QLatin1String("--")))
                o.error = QStringLiteral("不认识的选项 %1").arg(a);
            else if (o.command == u"import")
                o.positional << arguments[i];
            else
                o.rest << arguments[i];
            continue;
        }
        // A value written apart is the next argument whatever it looks like: `--sheet --dry-run`
        // takes --dry-run as the sheet name. A valued option at the very end stops parsing at once
        // with an error.
        if (!inlineValue) {
            if (i + 1 >= arguments.size()) {
                o.error = QStringLiteral("选项 %1 后面缺少值").arg(a);
                return o;
            }
            value = arguments[++i];
        }
        o.values.insert(a, value);
    }
    return o;
}

// Opens the database of the folder as start-up does: settings, then the tables this program adds
// (an older file brought up to date, a newer one refused), then the login password.
bool openDatabase(const Options& o, const QStringList& arguments, const QString& executableFolder,
                  const PasswordReader& askPassword, QTextStream& err) {
    // The folder is resolved from the raw argument list, not from o.values. DbPath, a global, is
    // set even when the file then turns out to be missing.
    const QString folder = ResolveProgramFolder(arguments, executableFolder);
    SetProgramFolder(folder);
    DbPath = QDir(folder).filePath(QStringLiteral("Tobrin.dat"));
    if (!QFileInfo(DbPath).isFile()) {
        err << QStringLiteral("找不到数据文件 %1（用 --home 指定程序文件夹）。")
                   .arg(QDir::toNativeSeparators(DbPath))
            << Qt::endl;
        return false;
    }
    // The login password, from the file named or asked on the terminal; nullopt after saying why.
    const auto password = [&]() -> std::optional<QString> {
        if (o.values.contains(QStringLiteral("--password-file"))) {
            QFile f(o.values.value(QStringLiteral("--password-file")));
            if (!f.open(QIODevice::ReadOnly)) {
                err << QStringLiteral("无法读取密码文件 %1：%2").arg(f.fileName(), f.errorString())
                    << Qt::endl;
                return std::nullopt;
            }
            // The first line; its line end is not part of the password.
            QByteArray bytes = f.readAll();
            QString text = QString::fromUtf8(bytes);
            // Every carriage return in the first line is removed, not only a trailing one, so a
            // file holding pw, CR, LF and more gives pw. An empty file gives an empty password,
            // not nullopt.
            QString first = text.section(u'\n', 0, 0).remove(u'\r');
            DatabaseKey::wipe(bytes);
            DatabaseKey::wipe(text);
            return first;
        }
        // With no reader, or no terminal to read from, the caller gets only nullopt; the message
        // tells how to supply the password instead.
        std::optional<QString> typed = askPassword ? askPassword() : std::nullopt;
        if (!typed)
            err << QStringLiteral(
                       "数据库设有登录密码：请在终端输入，或用 --password-file 给出存放密码的文件。")
                << Qt::endl;
        return typed;
    };
    // A file keyed with the login password opens only with it: the marker says so, or the fixed
    // key fails where a password could open it (a lost marker). A plain file is opened once.
    AppSettings = AppSettingsRecord();
    bool keyed = DatabaseKey::markerPresent(DbPath);
    QString message;
    if (!keyed) {
        message = LoadAppSettings();
        // A load that fails with an SQL error may mean a keyed file whose marker was lost.
        // passwordNeeded decides; otherwise the error is reported further down.
        keyed = IsSqlError(message) && DatabaseKey::passwordNeeded(DbPath);
    }
    if (keyed) {
        std::optional<QString> typed = password();
        if (!typed)
            return false;
        QString why;
        const DatabaseKey::Unlock u = DatabaseKey::unlock(DbPath, *typed, &why);
        // The typed copy is wiped whatever the outcome, before any message is printed.
        DatabaseKey::wipe(*typed);
        if (u != DatabaseKey::Unlock::Opened) {
            err << (u == DatabaseKey::Unlock::WrongPassword ? QStringLiteral("密码错误，没有打开数据库。")
                                                            : why)
                << Qt::endl;
            return false;
        }
        // Settings of a keyed file are read only once it is unlocked. When the file was found
        // keyed by a failed load, this replaces that failed attempt.
        AppSettings = AppSettingsRecord();
        message = LoadAppSettings();
    }
    if (IsSqlError(message)) {
        err << message << Qt::endl;
        return false;
    }
    // Migrations are registered before upgradeShared runs; a refusal leaves the file as it was,
    // and exits through the caller with status 2.
    Migrations::install();
    if (QString why; !SchemaVersion::upgradeShared(&why)) {
        err << why << QStringLiteral("\n数据库没有改动。") << Qt::endl;
        return false;
    }
    const PasswordStore::Stored stored = PasswordStore::Read();
    if (!stored.ok()) {
        err << stored.error << Qt::endl;
        return false;
    }
    // A keyed file already proved the password by opening. The stored login password is checked
    // only for a plain file, and not at all when none is stored or AutoStart is set, so the
    // password lambda runs at most once per call.
    if (!stored.password || AppSettings.AutoStart || keyed)
        return true;
    std::optional<QString> typed = password();
    if (!typed)
        return false;
    if (!PasswordCodec::CheckPassword(*typed, stored.password)) {
        err << QStringLiteral("密码错误，没有打开数据库。") << Qt::endl;
        return false;
    }
    return true;
}

// Prints at most `most` lines, indented by two spaces, then a count of the lines left out. With 25
// lines and most 20, it prints 20 lines and a line counting 5.
void list(QTextStream& out, const QStringList& lines, int most = 20) {
    for (int i = 0; i < lines.size() && i < most; ++i)
        out << QStringLiteral("  ") << lines[i] << Qt::endl;
    if (lines.size() > most)
        out << QStringLiteral("  ……另有 %1 条").arg(lines.size() - most) << Qt::endl;
}

// Checks the options, opens the file, maps its columns and makes a plan. It gives every duplicate
// the --on-duplicate choice (skip unless told), prints the whole plan, and only then writes,
// unless this is a dry run. Each failure before writing exits 2.
int runImport(const Options& o, QTextStream& out, QTextStream& err) {
    if (o.positional.size() != 1) {
        err << (o.positional.isEmpty() ? QStringLiteral("缺少要导入的文件。")
                                       : QStringLiteral("只能导入一个文件。"))
            << Qt::endl
            << kImportUsage << Qt::endl;
        return 2;
    }
    Interop::OpenOptions open;
    open.cardsWhenPlanned = true; // nothing is shown before the plan
    if (o.values.contains(QStringLiteral("--encoding"))) {
        const auto e = Interop::encodingFromName(o.values.value(QStringLiteral("--encoding")));
        if (!e) {
            err << QStringLiteral("不认识的编码 %1（可用 gbk 或 utf-8）。")
                       .arg(o.values.value(QStringLiteral("--encoding")))
                << Qt::endl;
            return 2;
        }
        open.encoding = *e;
    }
    open.sheet = o.values.value(QStringLiteral("--sheet"));
    Interop::DuplicateChoice choice = Interop::DuplicateChoice::Skip;
    if (o.values.contains(QStringLiteral("--on-duplicate"))) {
        const auto c = Interop::choiceFromName(o.values.value(QStringLiteral("--on-duplicate")));
        if (!c) {
            err << QStringLiteral("--on-duplicate 只能是 skip、import 或 update。") << Qt::endl;
            return 2;
        }
        choice = *c;
    }
    const QString path = o.positional.first();
    Interop::Source source = Interop::openSource(path, open);
    if (!source.error.isEmpty()) {
        err << source.error << Qt::endl;
        return 2;
    }
    // A CSV whose encoding could not be told for sure is refused rather than guessed; the message
    // asks for --encoding.
    if (source.format == Interop::Format::Csv && !source.encoding.sure) {
        err << source.encoding.why
            << QStringLiteral("请用 --encoding gbk 或 --encoding utf-8 指定文件的编码。") << Qt::endl;
        return 2;
    }
    // A --mapping file replaces the guessed mapping whole rather than merging with it.
    Interop::ColumnMapping mapping = Interop::guessMapping(source.table.header);
    if (o.values.contains(QStringLiteral("--mapping"))) {
        QFile f(o.values.value(QStringLiteral("--mapping")));
        if (!f.open(QIODevice::ReadOnly)) {
            err << QStringLiteral("无法读取列对应文件 %1：%2").arg(f.fileName(), f.errorString()) << Qt::endl;
            return 2;
        }
        QString why;
        const auto m = Interop::mappingFromJson(f.readAll(), source.table.header, &why);
        if (!m) {
            err << why << Qt::endl;
            return 2;
        }
        mapping = *m;
    }
    // A non-vCard source needs some column mapped to the name, either whole or as family or given
    // name. vCard sources skip this check.
    if (source.format != Interop::Format::VCard && !mapping.targets.contains(QStringLiteral("姓名")) &&
        !mapping.targets.contains(Interop::familyNameTarget()) &&
        !mapping.targets.contains(Interop::givenNameTarget())) {
        err << QStringLiteral("没有一列对应到“姓名”（表头：%1）。请用 --mapping 指定列的对应。")
                   .arg(source.table.header.join(QStringLiteral("，")))
            << Qt::endl;
        return 2;
    }

    Interop::Plan plan = Interop::makePlan(source, mapping);
    if (!plan.error.isEmpty()) {
        err << plan.error << Qt::endl;
        return 2;
    }
    Interop::chooseAll(plan, choice);

    QString kind = Interop::formatName(source.format);
    if (source.format == Interop::Format::Csv)
        kind += QStringLiteral("，") + Interop::encodingName(source.encoding.encoding).toUpper();
    if (source.format == Interop::Format::Xlsx)
        kind += QStringLiteral("，工作表“%1”").arg(source.sheet);
    out << QStringLiteral("文件：%1（%2）").arg(QDir::toNativeSeparators(path), kind) << Qt::endl;
    // Duplicates are left out of the importable count whatever the choice: 10 contacts with 3
    // duplicates report 7.
    out << QStringLiteral("可导入的联系人：%1").arg(plan.contacts.size() - plan.duplicates()) << Qt::endl;
    out << QStringLiteral("新建企业：%1").arg(plan.newCompanies.size()) << Qt::endl;
    list(out, plan.newCompanies);
    out << QStringLiteral("已有企业：%1").arg(plan.matchedCompanies.size()) << Qt::endl;
    list(out, plan.matchedCompanies);
    // A duplicate of an existing contact is named with that contact; otherwise the message gives
    // duplicateName alone. Each entry carries the row's line number.
    QStringList dups;
    for (const Interop::PlannedContact& c : plan.contacts)
        if (c.isDuplicate())
            dups << (c.duplicateOf ? QStringLiteral("第 %1 行 %2 与已有联系人 %3 相同")
                                   : QStringLiteral("第 %1 行 %2 与%3相同"))
                        .arg(c.line)
                        .arg(c.contact().name().value_or(QString()), c.duplicateName);
    out << QStringLiteral("可能重复：%1（%2）").arg(dups.size()).arg(Interop::choiceName(choice)) << Qt::endl;
    list(out, dups);
    QStringList problems;
    for (const Interop::ImportProblem& p : plan.problems)
        problems << QStringLiteral("第 %1 行：%2").arg(p.line).arg(p.reason);
    out << QStringLiteral("不能导入的记录：%1").arg(problems.size()) << Qt::endl;
    list(out, problems);
    if (!plan.cuts.isEmpty()) {
        out << QStringLiteral("截短的内容：%1").arg(plan.cuts.size()) << Qt::endl;
        list(out, plan.cuts);
    }
    if (!plan.notes.isEmpty()) {
        out << QStringLiteral("说明：") << Qt::endl;
        list(out, plan.notes);
    }
    // A dry run stops after the report, with exit 0 when the plan would write something and 1 when
    // it would not.
    if (o.flags.contains(QStringLiteral("--dry-run"))) {
        out << QStringLiteral("试运行：没有写入任何内容。") << Qt::endl;
        return plan.toWrite() > 0 ? 0 : 1;
    }
    // With nothing to write, every planned contact and every problem row counts as skipped: 4
    // contacts and 2 problems report 6.
    if (plan.toWrite() == 0) {
        out << QStringLiteral("导入 0 位联系人，0 家企业，跳过 %1 条")
                   .arg(plan.contacts.size() + plan.problems.size())
            << Qt::endl;
        return 1;
    }
    const Interop::Outcome r = Interop::applyPlan(plan, path, source.format);
    if (!r.ok) {
        err << r.error << Qt::endl;
        return 2;
    }
    out << r.report() << Qt::endl;
    // Exit 0 only when a contact was created or updated; new companies alone give 1.
    return r.contacts + r.updated > 0 ? 0 : 1;
}

} // namespace

// Recognises five command names in the second argument: import, export, remind, sync and
// scan-card.
bool isCommand(const QStringList& arguments) {
    const QString c = arguments.value(1);
    return c == u"import" || c == u"export" || c == u"remind" || c == u"sync" || c == u"scan-card";
}

// Without a terminal on stdin it returns nullopt and reads nothing, so piped input is left alone.
// The prompt goes to stderr, which keeps stdout for the report. Echo is turned off only if the
// terminal settings could be read, and is put back afterwards.
std::optional<QString> readPasswordFromTerminal() {
    if (!isatty(STDIN_FILENO))
        return std::nullopt;
    std::fputs("请输入登录密码：", stderr);
    std::fflush(stderr);
    termios old{};
    const bool quiet = tcgetattr(STDIN_FILENO, &old) == 0;
    if (quiet) {
        termios silent = old;
        silent.c_lflag &= ~tcflag_t(ECHO);
        // TCSAFLUSH also drops input typed before the prompt, so that input is not taken as the
        // password.
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &silent);
    }
    QByteArray line;
    line.reserve(256); // no copies left behind by growing
    // Read byte by byte up to the newline or end of input. End of input with nothing read gives an
    // empty string, not nullopt.
    for (int c; (c = std::fgetc(stdin)) != EOF && c != '\n';)
        line += char(c);
    if (quiet)
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &old);
    // The Enter key was not echoed, so a newline ends the prompt line.
    std::fputs("\n", stderr);
    QString typed = QString::fromLocal8Bit(line).remove(u'\r');
    DatabaseKey::wipe(line);
    return typed;
}

// scan-card is dispatched before parse, with everything after its name, so --home and
// --password-file are never taken out of its arguments.
int run(const QStringList& arguments, const QString& executableFolder, QTextStream& out, QTextStream& err,
        const PasswordReader& askPassword) {
    // Reading a card needs no data file.
    if (arguments.value(1) == u"scan-card")
        return ScanCommand::run(arguments.mid(2), out, err);
    const Options o = parse(arguments);
    if (!o.error.isEmpty()) {
        err << o.error << Qt::endl;
        if (o.command == u"import")
            err << kImportUsage << Qt::endl;
        return 2;
    }
    // Sync's help is served before the database is opened, so it works without a data file.
    if (o.command == u"sync" && SyncCommand::wantsHelp(o.rest)) {
        SyncCommand::printHelp(out);
        return 0;
    }
    if (!openDatabase(o, arguments, executableFolder, askPassword, err)) {
        // The shared connection is closed on this failure as well as after the command.
        Database::closeShared();
        return 2;
    }
    // Any command other than import, remind or sync, export included, goes to the export command.
    const int status = o.command == u"import"   ? runImport(o, out, err)
                       : o.command == u"remind" ? RemindCommand::run(o.rest, out, err)
                       : o.command == u"sync"   ? SyncCommand::run(o.rest, out, err)
                                                : ExportCommand::run(o.rest, out, err);
    Database::closeShared();
    return status;
}

} // namespace CommandLine
