/*
 * Runs one sync from the command line: parses the options after "sync", merges them into the saved
 * sync settings and checks them, gets the server password, then runs the sync engine on the shared
 * database connection. Settings are written back only after they pass the checks and only when the
 * command line changed them. Answers stands in for the window's dialogs: it defers or accepts
 * deletions according to --yes and only collects conflicts, so they can be listed after the run.
 * The report decides the exit status: 2 on any error, 1 when conflicts or deletions are left,
 * otherwise 0.
 */
#include "app/SyncCommand.h"

#include "app/CommandOptions.h"

#include "core/Database.h"
#include "core/DatabaseKey.h"
#include "core/modDBCommand.h"
#include "sync/SyncEngine.h"
#include "sync/SyncSettings.h"

#include <QFile>
#include <QUrl>

namespace SyncCommand {

namespace {

const QString kHelp = QStringLiteral(
    "用法：tobrin sync [--url 服务器地址 --user 用户名 --password-file 文件] [--addressbook 通讯录地址]\n"
    "                  [--calendar 日历地址] [--yes] [--home 文件夹] [--data-password-file 文件]\n"
    "\n"
    "与 CardDAV/CalDAV 服务器同步一次：联系人与通讯录，拜访与日历，双向。\n"
    "\n"
    "  --url URL             服务器地址（如 https://dav.example.com/）\n"
    "  --user 用户名         服务器上的用户名\n"
    "  --password-file 文件  存放服务器密码的文件（第一行）。每次给出时都重新读取；本机有密钥存储\n"
    "                        时密码保存在其中，以后可以不再给出；没有密钥存储（如没有桌面的服务器）\n"
    "                        时每次运行都要给出。\n"
    "  --addressbook 地址    同步的通讯录（服务器上的路径，如 /alice/contacts/）\n"
    "  --calendar 地址       同步的日历（服务器上的路径）\n"
    "  --yes                 服务器上删除的联系人和拜访也在本机删除。没有 --yes 时不删除，只列出，\n"
    "                        留到下次同步（或在窗口中同步时回答）。\n"
    "  --home 文件夹         程序文件夹（其中的 Tobrin.dat）\n"
    "  --data-password-file 文件  数据库设有登录密码时，存放登录密码的文件（否则在终端询问）\n"
    "\n"
    "给出的服务器地址、用户名、通讯录和日历保存为同步设置，以后不给出时使用保存的设置\n"
    "（与 系统管理 → 同步设置 相同）。\n"
    "\n"
    "两边都改过的记录是冲突：命令行不替您决定，冲突列在输出中，两边都保持不变，\n"
    "请在窗口中同步时逐项选择（系统管理 → 同步设置 → 立即同步）。\n"
    "\n"
    "退出状态：0 同步完成；1 同步完成但有冲突或服务器上的删除留待决定（已列出）；2 出错（原因在标准错误）。");

// Each field stays empty when its option was not given, so run can tell an absent option from one
// given with an empty value; given values override the saved settings.
struct Options {
    std::optional<QString> url, user, passwordFile, addressBook, calendar;
    bool yes = false;
};

std::optional<Options> parse(const QStringList& args, QString* error) {
    Options o;
    CommandOptions options(args);
    while (options.next()) {
        const QString& a = options.name();
        std::optional<QString>* target = a == u"--url"             ? &o.url
                                         : a == u"--user"          ? &o.user
                                         : a == u"--password-file" ? &o.passwordFile
                                         : a == u"--addressbook"   ? &o.addressBook
                                         : a == u"--calendar"      ? &o.calendar
                                                                   : nullptr;
        if (target) {
            *target = options.value(error);
            if (!*target)
                return std::nullopt;
        } else if (a == u"--yes" && !options.hasInlineValue()) {
            o.yes = true;
        } else {
            *error = QStringLiteral("不认识的参数 %1").arg(options.written());
            return std::nullopt;
        }
    }
    return o;
}

// The command line decides nothing for the user: conflicts stay, deletions wait unless --yes.
class Answers : public Sync::Questions {
public:
    explicit Answers(bool yes) : m_yes(yes) {}
    // Without --yes the deletions come back as Later, which leaves them in report.pendingDeletions
    // for the listing below.
    Deletions confirmDeletions(const QList<Sync::Deletion>&) override {
        return m_yes ? Deletions::Delete : Deletions::Later;
    }
    // Each batch is copied for printing and the list passed in is left as it is.
    void resolveConflicts(QList<Sync::Conflict>& conflicts) override { m_conflicts += conflicts; }
    const QList<Sync::Conflict>& conflicts() const { return m_conflicts; }

private:
    bool m_yes;
    QList<Sync::Conflict> m_conflicts;
};

// A set text is printed in quotes, e.g. “Li”; an unset one as （空）.
QString shown(const Records::Text& t) {
    return t ? QStringLiteral("“%1”").arg(*t) : QStringLiteral("（空）");
}

} // namespace

bool wantsHelp(const QStringList& args) {
    return args.contains(QStringLiteral("--help")) || args.contains(QStringLiteral("-h"));
}

void printHelp(QTextStream& out) {
    out << kHelp << Qt::endl;
}

int run(const QStringList& args, QTextStream& out, QTextStream& err) {
    QString error;
    const auto o = parse(args, &error);
    if (!o) {
        err << error << Qt::endl << QStringLiteral("用 tobrin sync --help 查看用法。") << Qt::endl;
        return 2;
    }
    Sync::Settings settings;
    if (!Sync::readSettings(&settings, &error)) {
        err << error << Qt::endl;
        return 2;
    }
    // What the command line names becomes the settings.
    const Sync::Settings before = settings;
    if (o->url)
        settings.server = o->url->trimmed();
    if (o->user)
        settings.user = o->user->trimmed();
    if (o->addressBook)
        settings.addressBook = o->addressBook->trimmed();
    if (o->calendar)
        settings.calendar = o->calendar->trimmed();
    // A server such as "dav.example.com", given without a scheme, fails the scheme test and is
    // rejected here.
    const QUrl server(settings.server);
    if (settings.server.isEmpty() || !server.isValid() ||
        (server.scheme() != u"http" && server.scheme() != u"https")) {
        err << (settings.server.isEmpty()
                    ? QStringLiteral("没有设置同步服务器：请用 --url 给出服务器地址。")
                    : QStringLiteral("服务器地址“%1”不对，应以 https:// 或 http:// 开头。")
                          .arg(settings.server))
            << Qt::endl;
        return 2;
    }
    if (settings.user.isEmpty()) {
        err << QStringLiteral("没有设置用户名：请用 --user 给出服务器上的用户名。") << Qt::endl;
        return 2;
    }
    if (settings.addressBook.isEmpty() && settings.calendar.isEmpty()) {
        err << QStringLiteral("没有选择要同步的通讯录或日历：请用 --addressbook 或 --calendar 给出。")
            << Qt::endl;
        return 2;
    }
    // Only reached after every check above, so an invalid server, user or collection choice is
    // never saved.
    if (!(settings == before) && !Sync::writeSettings(settings, &error)) {
        err << error << Qt::endl;
        return 2;
    }

    QString password;
    if (o->passwordFile) {
        QFile f(*o->passwordFile);
        if (!f.open(QIODevice::ReadOnly)) {
            err << QStringLiteral("无法读取密码文件 %1：%2").arg(f.fileName(), f.errorString()) << Qt::endl;
            return 2;
        }
        QByteArray bytes = f.readAll();
        QString text = QString::fromUtf8(bytes);
        // Only the first line is the password, with '\r' removed so a file with Windows line ends
        // works: "secret\r\nnext" gives "secret".
        password = text.section(u'\n', 0, 0).remove(u'\r');
        DatabaseKey::wipe(bytes);
        DatabaseKey::wipe(text);
        // Kept for later runs and the window where the desktop has a secret store; else not at all.
        QString ignored;
        // A failure to save is ignored; the password from the file is still used for this run.
        Sync::savePassword(settings.server, settings.user, password, &ignored);
    } else {
        // False means there is no secret store at all; true with an empty password means the store
        // holds none for this server and user.
        const bool asked = Sync::readPassword(settings.server, settings.user, &password, &error);
        if (!asked) {
            err << QStringLiteral("没有可用的密钥存储，请用 --password-file 给出密码。") << Qt::endl;
            return 2;
        }
        if (password.isEmpty()) {
            err << QStringLiteral("本机没有保存 %1 的密码，请用 --password-file 给出密码。")
                       .arg(settings.user)
                << Qt::endl;
            return 2;
        }
    }
    const QString warning = Sync::DavClient::insecureWarning(server);
    if (!warning.isEmpty())
        err << warning << Qt::endl;

    sqlite3* db = Database::shared(ConnectionString(), &error);
    if (!db) {
        err << error << Qt::endl;
        return 2;
    }
    // The password is wiped as soon as the client has been built from it.
    Sync::DavClient client(server, settings.user, password);
    DatabaseKey::wipe(password);
    Sync::Engine engine(client, db);
    Answers answers(o->yes);
    engine.setQuestions(&answers);
    const Sync::Report report = engine.run(settings.addressBook, settings.calendar);
    // A failed run records a null time together with its summary; an error from writing the result
    // is not reported.
    Sync::writeResult(report.ok ? QDateTime::currentDateTime() : QDateTime(), report.summary(), &error);

    if (!report.ok) {
        err << report.summary() << Qt::endl;
        return 2;
    }
    out << report.summary() << Qt::endl;
    for (const Sync::Conflict& c : answers.conflicts()) {
        out << QStringLiteral("冲突：%1（%2）").arg(c.title, c.href) << Qt::endl;
        for (int i = 0; i < c.fields.size(); ++i)
            if (c.differs.value(i))
                out << QStringLiteral("  %1：本机 %2，服务器 %3")
                           .arg(c.fields[i], shown(c.local[i]), shown(c.server[i]))
                    << Qt::endl;
    }
    for (const QString& t : report.pendingDeletions)
        out << QStringLiteral("服务器上已删除，本机保留：%1").arg(t) << Qt::endl;
    if (!report.pendingDeletions.isEmpty())
        out << QStringLiteral("用 --yes 再同步一次，也在本机删除这 %1 条。")
                   .arg(report.pendingDeletions.size())
            << Qt::endl;
    for (const QString& n : report.notes)
        out << n << Qt::endl;
    out.flush();
    // Both kinds of leftover were listed above, so status 1 tells a script that the user still has
    // to decide.
    return report.openConflicts.isEmpty() && report.pendingDeletions.isEmpty() ? 0 : 1;
}

} // namespace SyncCommand
