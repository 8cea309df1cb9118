#include "ui/main/MaintenanceCommands.h"
#include "ui/main/ProgressBox.h"

#include "core/DatabaseKey.h"
#include "core/Maintenance.h"
#include "core/Prompt.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QProgressDialog>
#include <QScopeGuard>

#include <optional>

namespace MaintenanceCommands {
namespace {

const QString kDone = QStringLiteral("操作完毕！");
const QString kUnchanged = QStringLiteral("\n数据库没有改动。");

const QString kProgressTitle = QStringLiteral("Tobrin");
const QString kProgressName = QStringLiteral("dlgMaintenanceProgress");

// A file that could be a database keyed with another password: whole pages, and not a plain
// SQLite file (whose header is in clear).
bool mayBeKeyed(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || f.size() == 0 || f.size() % 1024 != 0)
        return false;
    return !f.read(16).startsWith("SQLite format 3");
}

} // namespace

void RunBackup(QWidget* parent) {
    QString error;
    bool ok;
    {
        ProgressBox box(parent, QStringLiteral("正在备份数据库……"), kProgressTitle, kProgressName);
        ok = Maintenance::writeBackup(Maintenance::datedBackupPath(), &error, box.callback());
    }
    Prompt::message(ok ? kDone : QStringLiteral("备份失败：") + error);
}

void RunRestore(QWidget* parent) {
    const QString source = Maintenance::restoreSourcePath();
    if (!QFileInfo(source).isFile()) {
        Prompt::message(QStringLiteral("没有备份数据可以用来恢复！"), QStringLiteral("恢复失败"),
                        Prompt::Icon::Warning);
        return;
    }
    // A backup keyed with a login password the file no longer has: the user gives it.
    // Cancelled, or a file that is no keyed database at all: the check below says why it is refused.
    QByteArray key = Maintenance::knownKeyOf(source);
    while (key.isNull() && mayBeKeyed(source)) {
        std::optional<QString> typed =
            Prompt::input(QStringLiteral("备份数据可能是用另一个登陆密码加密的，请输入做备份时的登陆密码："),
                          QStringLiteral("恢复数据库"), QString(), true);
        if (!typed)
            break;
        QByteArray tried = DatabaseKey::fromPassword(*typed);
        DatabaseKey::wipe(*typed);
        if (DatabaseKey::opens(source, tried)) {
            key = tried;
            break;
        }
        DatabaseKey::wipe(tried);
        Prompt::message(QStringLiteral("密码不对，不能打开备份数据。"), QStringLiteral("恢复失败"),
                        Prompt::Icon::Warning);
    }
    // Wiped whichever way this ends.
    const auto keyGone = qScopeGuard([&key] { DatabaseKey::wipe(key); });
    QString error;
    if (!Maintenance::checkDatabase(source, &error, key.isNull() ? DatabaseKey::current() : key)) {
        Prompt::message(QStringLiteral("备份数据不能用来恢复：") + error + kUnchanged,
                        QStringLiteral("恢复失败"), Prompt::Icon::Warning);
        return;
    }
    if (Prompt::message(QStringLiteral("你确定要恢复数据库吗？\n该操作将不可逆转！"), QStringLiteral("提醒"),
                        Prompt::Icon::Information, Prompt::Buttons::OkCancel) != Prompt::Answer::Ok)
        return;
    Maintenance::Result r;
    {
        ProgressBox box(parent, QStringLiteral("正在恢复数据库……"), kProgressTitle, kProgressName);
        r = Maintenance::restoreFrom(source, box.callback(), key);
    }
    Prompt::message(r.ok ? kDone
                         : QStringLiteral("恢复失败：") + r.error + (r.replaced ? QString() : kUnchanged));
}

void RunCompact(QWidget* parent) {
    Maintenance::Result r;
    {
        ProgressBox box(parent, QStringLiteral("正在压缩数据库……"), kProgressTitle, kProgressName);
        r = Maintenance::compact(box.callback());
    }
    Prompt::message(r.ok ? kDone
                         : QStringLiteral("压缩失败：") + r.error + (r.replaced ? QString() : kUnchanged));
}

} // namespace MaintenanceCommands
