#include "core/SchemaVersion.h"

#include "core/Clock.h"
#include "core/Database.h"
#include "core/Maintenance.h"
#include "core/modDBCommand.h"

#include <QDir>

namespace SchemaVersion {
namespace {
Upgrade registered;
} // namespace

void install(Upgrade upgrade) {
    registered = std::move(upgrade);
}

bool installed() {
    return static_cast<bool>(registered.apply);
}

int current() {
    return installed() ? registered.version : 0;
}

bool read(sqlite3* db, int* version, QString* error) {
    auto st = SqlCipher::prepare(db, QStringLiteral("PRAGMA user_version"), error);
    if (!st)
        return false;
    if (sqlite3_step(st.get()) != SQLITE_ROW) {
        *error = SqlCipher::lastError(db);
        return false;
    }
    *version = sqlite3_column_int(st.get(), 0);
    return true;
}

QString refusal(int fileVersion, const QString& what) {
    // With no upgrade registered no file is refused; otherwise only a version above current() is.
    // For example, with current 3, a file of 4 gets the text, while 3 or 2 gets an empty string.
    if (!installed() || fileVersion <= current())
        return {};
    return QStringLiteral("%1来自更新版本的程序（版本 %2），本程序只能打开版本 %3 及以前的文件。")
        .arg(what)
        .arg(fileVersion)
        .arg(current());
}

QString backupPath() {
    // The name carries the version being upgraded to, not the file's own: before-v3-… when
    // current() is 3.
    return QDir(Maintenance::backupFolder())
        .filePath(QStringLiteral("before-v%1-%2.bak")
                      .arg(current())
                      .arg(Clock::get().today().toString(QStringLiteral("yyyy-MM-dd"))));
}

bool bringUpToDate(sqlite3* db, const std::function<bool(QString* error)>& backup, QString* error) {
    if (!installed())
        return true;
    int version = 0;
    QString e;
    if (!read(db, &version, &e)) {
        *error = QStringLiteral("不能读取数据文件的版本：") + e;
        return false;
    }
    if (const QString refused = refusal(version); !refused.isEmpty()) {
        *error = refused;
        return false;
    }
    // An equal version returns before the backup, so an up-to-date file is never copied.
    if (version == current())
        return true;
    // The backup must succeed before apply runs, otherwise nothing is changed. For example, file 2
    // with current 3 gets the backup, then apply(db, 2, …).
    if (!backup(&e)) {
        *error = QStringLiteral("升级数据文件之前不能备份：") + e;
        return false;
    }
    if (!registered.apply(db, version, &e)) {
        *error =
            QStringLiteral("不能把数据文件从版本 %1 升级到版本 %2：%3").arg(version).arg(current()).arg(e);
        return false;
    }
    return true;
}

bool upgradeShared(QString* error) {
    QString e;
    sqlite3* db = Database::shared(ConnectionString(), &e);
    if (!db) {
        *error = QStringLiteral("不能打开数据库：") + e;
        return false;
    }
    return bringUpToDate(
        db, [](QString* why) { return Maintenance::writeBackup(backupPath(), why); }, error);
}

} // namespace SchemaVersion
