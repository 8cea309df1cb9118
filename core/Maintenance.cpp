#include "core/Maintenance.h"

#include "core/AppSettings.h"
#include "core/AtomicFile.h"
#include "core/Clock.h"
#include "core/Database.h"
#include "core/DatabaseKey.h"
#include "core/FaultPoint.h"
#include "core/ProgramFolder.h"
#include "core/Schema.h"
#include "core/SchemaVersion.h"
#include "core/SqlCipher.h"
#include "core/modDBCommand.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QScopeGuard>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Maintenance {
namespace {

// Damaged pages a check reports at most.
constexpr int kCheckLimit = 100;

QString systemError(int err) {
    return QString::fromLocal8Bit(std::strerror(err));
}

// The engine's text, with the system's reason behind a vague "disk I/O error".
QString engineError(sqlite3* db) {
    QString text = SqlCipher::lastError(db);
    if (const int err = db ? sqlite3_system_errno(db) : 0)
        text += QStringLiteral("（%1）").arg(systemError(err));
    return text;
}

QByteArray databaseKey() {
    return Database::parseConnectionString(ConnectionString()).key;
}

QString absoluteDbPath() {
    return QFileInfo(DbPath).absoluteFilePath();
}

void removeWithJournal(const QString& path) {
    if (path.isEmpty())
        return;
    QFile::remove(path);
    QFile::remove(path + QStringLiteral("-journal"));
}

bool openFor(AtomicFile& file, QString* error) {
    if (file.open())
        return true;
    *error = file.errorString();
    return false;
}

// A journal or WAL file of the target left after its connection closed would be replayed into
// the new file, so the replace is refused then.
bool commitReplace(AtomicFile& file, QString* error) {
    const QString target = file.target();
    for (const QString& name : {target, absoluteDbPath()}) {
        if (name != target && AtomicFile::finalPath(name) != target)
            continue; // the journal of the open database counts only when it is this file
        for (const char* side : {"-journal", "-wal"}) {
            if (QFileInfo::exists(name + QLatin1String(side))) {
                *error = QStringLiteral("%1 还有未完成的写入（%2），请重新启动程序后再试。")
                             .arg(target, name + QLatin1String(side));
                return false;
            }
        }
    }
    if (file.commit())
        return true;
    *error = file.errorString();
    return false;
}

// Copies `source` into `out`; errors name `shown`, the file the user knows.
bool copyBytes(const QString& source, AtomicFile& out, const QString& shown, QString* error,
               const Progress& progress) {
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("不能读取 %1：%2").arg(source, in.errorString());
        return false;
    }
    const qint64 total = in.size();
    qint64 done = 0;
    QByteArray buffer(256 * 1024, Qt::Uninitialized);
    while (true) {
        const qint64 n = in.read(buffer.data(), buffer.size());
        if (n < 0) {
            *error = QStringLiteral("不能读取 %1：%2").arg(source, in.errorString());
            return false;
        }
        if (n == 0)
            return true;
        if (out.write(buffer.constData(), n) != n) {
            *error = QStringLiteral("不能写入 %1：%2").arg(shown, out.reason());
            return false;
        }
        done += n;
        if (progress)
            progress(done, total);
    }
}

// The shared connection, refused while a write is under way on it.
sqlite3* idleShared(QString* error) {
    QString e;
    sqlite3* db = Database::shared(ConnectionString(), &e);
    if (!db) {
        *error = QStringLiteral("不能打开数据库：") + e;
        return nullptr;
    }
    if (!sqlite3_get_autocommit(db)) {
        *error = QStringLiteral("数据库正在写入，请稍后再试。");
        return nullptr;
    }
    return db;
}

bool queryInt(sqlite3* db, const QString& sql, qint64* value, QString* error) {
    auto st = SqlCipher::prepare(db, sql, error);
    if (!st)
        return false;
    if (sqlite3_step(st.get()) != SQLITE_ROW) {
        *error = SqlCipher::lastError(db);
        return false;
    }
    *value = sqlite3_column_int64(st.get(), 0);
    return true;
}

// Every table of the main schema, the eight and those migrations added, holds the same number of
// rows in both schemas of `db`.
bool sameCounts(sqlite3* db, const QString& other, QString* error) {
    QStringList names;
    {
        auto st = SqlCipher::prepare(
            db, QStringLiteral("SELECT name FROM main.sqlite_master WHERE type='table'"), error);
        if (!st)
            return false;
        while (sqlite3_step(st.get()) == SQLITE_ROW)
            names << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 0)));
    }
    for (const QString& name : names) {
        qint64 a = -1, b = -2;
        if (!queryInt(db, QStringLiteral("SELECT count(*) FROM main.[%1]").arg(name), &a, error) ||
            !queryInt(db, QStringLiteral("SELECT count(*) FROM %1.[%2]").arg(other, name), &b, error))
            return false;
        if (a != b) {
            *error = QStringLiteral("压缩后的数据表 %1 行数不对（%2 ≠ %3）").arg(name).arg(b).arg(a);
            return false;
        }
    }
    return true;
}

// sqlcipher_export leaves the copy at user_version 0: the version goes over by hand.
bool copyVersion(sqlite3* db, const QString& other, QString* error) {
    qint64 version = 0;
    if (!queryInt(db, QStringLiteral("PRAGMA main.user_version"), &version, error))
        return false;
    const QByteArray sql = QStringLiteral("PRAGMA %1.user_version = %2;").arg(other).arg(version).toUtf8();
    return SqlCipher::exec(db, sql.constData(), error);
}

// Copies the file `source` to `shownTarget` through a temporary beside it; the folder is made
// when missing.
bool copyFile(const QString& source, const QString& shownTarget, QString* error) {
    const QString folder = QFileInfo(shownTarget).absolutePath();
    if (!QDir().mkpath(folder) || !QFileInfo(folder).isDir()) {
        *error = QStringLiteral("不能建立文件夹 %1").arg(folder);
        return false;
    }
    AtomicFile out(shownTarget, AtomicFile::Existing::Replace);
    return openFor(out, error) && copyBytes(source, out, shownTarget, error, {}) && commitReplace(out, error);
}

// A restored copy from an older version gets this version's tables before it replaces
// Tobrin.dat, backed up first as it came; a failure leaves Tobrin.dat as it was.
bool upgradeCopy(const QString& path, const QByteArray& key, QString* error) {
    QString e;
    auto db = SqlCipher::open(path, key, false, &e);
    if (!db) {
        *error = QStringLiteral("不能打开 %1：%2").arg(path, e);
        return false;
    }
    return SchemaVersion::bringUpToDate(
        db.get(), [&](QString* why) { return copyFile(path, SchemaVersion::backupPath(), why); }, error);
}

// After a replace: a fresh handle on the new file, the settings read again, the windows told.
bool reopenAfterReplace(QString* error) {
    Database::closeShared(); // in case anything reopened the old file meanwhile
    QString e;
    if (!Database::shared(ConnectionString(), &e)) {
        *error = QStringLiteral("数据库文件已替换，但不能打开：") + e;
        return false;
    }
    const QString message = LoadAppSettings();
    if (IsSqlError(message)) {
        *error = QStringLiteral("数据库文件已替换，但不能读取参数设置：") + message;
        return false;
    }
    Q_EMIT notifier()->databaseReplaced();
    return true;
}

// Copies the open database `src` with the engine's backup API into the empty file `temp`, keyed
// with `key`; errors name `shown`.
bool copyOpenInto(sqlite3* src, const QString& temp, const QString& shown, const QByteArray& key,
                  QString* error, const Progress& progress) {
    sqlite3* raw = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(temp).constData(), &raw, SQLITE_OPEN_READWRITE, nullptr);
    SqlCipher::DbHandle dest(raw);
    if (rc == SQLITE_OK)
        rc = sqlite3_key(dest.get(), key.constData(), key.size());
    sqlite3_backup* backup = rc == SQLITE_OK ? sqlite3_backup_init(dest.get(), "main", src, "main") : nullptr;
    bool ok = false;
    if (backup) {
        int retries = 0;
        do {
            rc = sqlite3_backup_step(backup, 64);
            if ((rc == SQLITE_BUSY || rc == SQLITE_LOCKED) && ++retries < 300)
                sqlite3_sleep(10);
            else if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
                break;
            if (progress && (rc == SQLITE_OK || rc == SQLITE_DONE)) {
                const int total = sqlite3_backup_pagecount(backup);
                progress(total - sqlite3_backup_remaining(backup), total);
            }
        } while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED);
        sqlite3_backup_finish(backup);
        ok = rc == SQLITE_DONE;
    }
    if (!ok)
        *error = QStringLiteral("不能写入 %1：%2").arg(shown, engineError(dest.get()));
    if (ok && sqlite3_close(dest.release()) != SQLITE_OK) {
        *error = QStringLiteral("不能写入 %1").arg(shown);
        ok = false;
    }
    return ok;
}

// Rows of every table of the main schema.
bool tableCounts(sqlite3* db, QMap<QString, qint64>* counts, QString* error) {
    QStringList names;
    {
        auto st = SqlCipher::prepare(db, QStringLiteral("SELECT name FROM sqlite_master WHERE type='table'"),
                                     error);
        if (!st)
            return false;
        while (sqlite3_step(st.get()) == SQLITE_ROW)
            names << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 0)));
    }
    for (const QString& name : names) {
        qint64 n = 0;
        if (!queryInt(db, QStringLiteral("SELECT count(*) FROM [%1]").arg(name), &n, error))
            return false;
        counts->insert(name, n);
    }
    return true;
}

// Puts a file keyed with `key` in place of Tobrin.dat, keeping the marker true at every moment:
// removed before a file keyed with the fixed key lands, written after one keyed with a password.
bool replaceKeyed(AtomicFile& file, const QByteArray& key, QString* error) {
    const bool fixed = DatabaseKey::isFixed(key);
    if (fixed && !DatabaseKey::removeMarker(absoluteDbPath(), error))
        return false;
    FaultPoint("rekey-marker-removed");
    if (!commitReplace(file, error))
        return false;
    FaultPoint("rekey-replaced");
    if (!fixed && !DatabaseKey::writeMarker(absoluteDbPath(), error)) {
        // The file is in place all the same; the next start finds out without the marker.
        return false;
    }
    FaultPoint("rekey-marker-written");
    return true;
}

} // namespace

QString backupFolder() {
    return QDir(ProgramFolder()).filePath(QStringLiteral("backup"));
}

QString datedBackupPath() {
    return QDir(backupFolder())
        .filePath(Clock::get().today().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".bak"));
}

QString restoreSourcePath() {
    return QDir(backupFolder()).filePath(QStringLiteral("data.bak"));
}

QString compactTempPath() {
    return QDir(ProgramFolder()).filePath(QStringLiteral("db.tmp"));
}

void removeStaleTemporaries() {
    if (ProgramFolder().isEmpty())
        return;
    AtomicFile::removeStale(ProgramFolder());
    AtomicFile::removeStale(backupFolder());
    // Beside the target of a linked Tobrin.dat only its own temporaries: the folder is not ours.
    if (!DbPath.isEmpty()) {
        const QFileInfo real(AtomicFile::finalPath(absoluteDbPath()));
        if (QDir(real.absolutePath()) != QDir(ProgramFolder()))
            AtomicFile::removeStale(real.absolutePath(), real.fileName());
    }
    for (const QString& stale : {compactTempPath(), compactTempPath() + QStringLiteral("-journal")})
        QFile::remove(stale);
}

bool checkDatabase(const QString& path, QString* error) {
    return checkDatabase(path, error, databaseKey());
}

QByteArray knownKeyOf(const QString& path) {
    for (const QByteArray& key : {DatabaseKey::current(), DatabaseKey::fixedKey()})
        if (DatabaseKey::opens(path, key))
            return key;
    return QByteArray();
}

bool checkDatabase(const QString& path, QString* error, const QByteArray& key) {
    const QFileInfo info(path);
    if (!info.isFile()) {
        *error = QStringLiteral("文件不存在：") + path;
        return false;
    }
    if (info.size() == 0) {
        *error = QStringLiteral("文件是空的：") + path;
        return false;
    }
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &raw, SQLITE_OPEN_READONLY, nullptr);
    SqlCipher::DbHandle db(raw);
    if (rc != SQLITE_OK || sqlite3_key(db.get(), key.constData(), key.size()) != SQLITE_OK) {
        *error = QStringLiteral("不能打开 %1：%2").arg(path, SqlCipher::lastError(db.get()));
        return false;
    }
    QString e;
    qint64 n = 0;
    if (!queryInt(db.get(), QStringLiteral("SELECT count(*) FROM sqlite_master"), &n, &e)) {
        *error = QStringLiteral("%1 不是本程序的数据库，或者密码不同（%2）").arg(path, e);
        return false;
    }
    int version = 0;
    if (!SchemaVersion::read(db.get(), &version, &e)) {
        *error = QStringLiteral("不能读取 %1：%2").arg(path, e);
        return false;
    }
    if (const QString refused = SchemaVersion::refusal(version, path + QLatin1Char(' '));
        !refused.isEmpty()) {
        *error = refused;
        return false;
    }
    {
        // The engine reports every damaged page, up to kCheckLimit of them, in rows that may
        // hold several lines each: the message names the first and counts the rest.
        auto st = SqlCipher::prepare(db.get(), QStringLiteral("PRAGMA quick_check(%1)").arg(kCheckLimit), &e);
        QStringList problems;
        int rc = SQLITE_ERROR;
        while (st && (rc = sqlite3_step(st.get())) == SQLITE_ROW) {
            const QString row =
                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 0)));
            for (const QString& line : row.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
                const QString text = line.trimmed();
                if (!text.isEmpty() && !text.startsWith(QLatin1String("*** in database")))
                    problems << text;
            }
        }
        if (rc != SQLITE_DONE) {
            *error = QStringLiteral("%1 已损坏（%2）").arg(path, st ? SqlCipher::lastError(db.get()) : e);
            return false;
        }
        if (problems != QStringList{QStringLiteral("ok")}) {
            if (problems.isEmpty())
                problems << QStringLiteral("检查没有结果");
            qWarning("%s: %s", qPrintable(path), qPrintable(problems.join(QLatin1String("; "))));
            const QString count = problems.size() >= kCheckLimit
                                      ? QStringLiteral("至少 %1 处问题").arg(kCheckLimit)
                                      : QStringLiteral("共 %1 处问题").arg(problems.size());
            *error = QStringLiteral("%1 已损坏：%2（%3）").arg(path, problems.first(), count);
            return false;
        }
    }
    for (const Schema::Table& t : Schema::tables()) {
        auto st = SqlCipher::prepare(db.get(), QStringLiteral("PRAGMA table_info([%1])").arg(t.name), &e);
        if (!st) {
            *error = QStringLiteral("不能读取 %1：%2").arg(path, e);
            return false;
        }
        QStringList columns;
        while (sqlite3_step(st.get()) == SQLITE_ROW)
            columns << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 1)));
        if (columns.isEmpty()) {
            *error = QStringLiteral("%1 缺少数据表 %2").arg(path, t.name);
            return false;
        }
        if (columns != Schema::columnNames(t.name)) {
            *error = QStringLiteral("%1 中数据表 %2 的字段不对").arg(path, t.name);
            return false;
        }
    }
    if (!queryInt(db.get(), QStringLiteral("SELECT count(*) FROM [参数设置]"), &n, &e) || n < 1) {
        *error = QStringLiteral("%1 缺少参数设置记录").arg(path);
        return false;
    }
    return true;
}

bool writeBackup(const QString& shownTarget, QString* error, const Progress& progress) {
    removeStaleTemporaries();
    const QString folder = QFileInfo(shownTarget).absolutePath();
    if (!QDir().mkpath(folder) || !QFileInfo(folder).isDir()) {
        *error = QStringLiteral("不能建立备份文件夹 %1").arg(folder);
        return false;
    }
    sqlite3* src = idleShared(error);
    if (!src)
        return false;
    AtomicFile file(shownTarget, AtomicFile::Existing::Replace);
    // The copy gets the permissions of Tobrin.dat, whatever the file it replaces had.
    if (struct stat st; ::stat(QFile::encodeName(absoluteDbPath()).constData(), &st) == 0)
        file.setMode(st.st_mode);
    if (!openFor(file, error))
        return false;
    // Keyed as Tobrin.dat is now: with the login password when the file is.
    const QByteArray key = databaseKey();
    // The copy must be one restore accepts before it takes the dated name.
    return copyOpenInto(src, file.tempPath(), file.target(), key, error, progress) &&
           checkDatabase(file.tempPath(), error, key) && commitReplace(file, error);
}

Result restoreFrom(const QString& source, const Progress& progress, const QByteArray& givenKey) {
    Result r;
    removeStaleTemporaries();
    const QByteArray key = givenKey.isNull() ? databaseKey() : givenKey;
    if (!checkDatabase(source, &r.error, key))
        return r;
    // A damaged Tobrin.dat that does not open is no reason to refuse its restore.
    if (Database::isOpen() && !idleShared(&r.error))
        return r;
    AtomicFile file(absoluteDbPath(), AtomicFile::Existing::Replace);
    bool ok = openFor(file, &r.error) && copyBytes(source, file, absoluteDbPath(), &r.error, progress) &&
              checkDatabase(file.tempPath(), &r.error, key) && upgradeCopy(file.tempPath(), key, &r.error);
    if (ok) {
        Database::closeShared();
        ok = replaceKeyed(file, key, &r.error);
    }
    // Only a folder that could not be synced fails after the rename.
    r.replaced = file.isCommitted();
    if (r.replaced)
        DatabaseKey::use(key);
    if (r.replaced && reopenAfterReplace(&r.error))
        r.ok = ok;
    return r;
}

Result rekey(const QByteArray& newKey, const CopyEdit& inCopy, const Progress& progress) {
    Result r;
    removeStaleTemporaries();
    sqlite3* src = idleShared(&r.error);
    if (!src)
        return r;
    QByteArray oldKey = databaseKey();
    // The old key goes with this copy of it, wiped once the new key is in force.
    const auto oldKeyGone = qScopeGuard([&oldKey] { DatabaseKey::wipe(oldKey); });
    QMap<QString, qint64> before;
    if (!tableCounts(src, &before, &r.error))
        return r;
    AtomicFile file(absoluteDbPath(), AtomicFile::Existing::Replace);
    if (!openFor(file, &r.error) ||
        !copyOpenInto(src, file.tempPath(), absoluteDbPath(), oldKey, &r.error, {}))
        return r;
    if (progress)
        progress(1, 4);
    FaultPoint("rekey-copied");
    {
        QString e;
        auto copy = SqlCipher::open(file.tempPath(), oldKey, false, &e);
        bool ok = copy && (!inCopy || inCopy(copy.get(), &e));
        if (ok && sqlite3_rekey(copy.get(), newKey.constData(), int(newKey.size())) != SQLITE_OK) {
            e = engineError(copy.get());
            ok = false;
        }
        if (ok && sqlite3_close(copy.release()) != SQLITE_OK) {
            e = QStringLiteral("不能关闭副本");
            ok = false;
        }
        if (!ok) {
            r.error = QStringLiteral("不能更换数据库的密钥：") + e;
            return r;
        }
    }
    if (progress)
        progress(2, 4);
    FaultPoint("rekey-rekeyed");
    // The copy must open with the new key alone and hold every row of the original.
    {
        QString e;
        QMap<QString, qint64> after;
        auto copy = SqlCipher::openReadOnly(file.tempPath(), newKey, &e);
        if (!copy || !tableCounts(copy.get(), &after, &e) || !checkDatabase(file.tempPath(), &e, newKey)) {
            r.error = QStringLiteral("更换密钥后的副本不能使用：") + e;
            return r;
        }
        if (after != before) {
            r.error = QStringLiteral("更换密钥后的副本与数据库的行数不同，数据库没有改动。");
            return r;
        }
        if (DatabaseKey::opens(file.tempPath(), oldKey) && oldKey != newKey) {
            r.error = QStringLiteral("副本仍能用原来的密钥打开，数据库没有改动。");
            return r;
        }
    }
    if (progress)
        progress(3, 4);
    FaultPoint("rekey-checked");
    Database::closeShared();
    const bool ok = replaceKeyed(file, newKey, &r.error);
    r.replaced = file.isCommitted();
    if (r.replaced)
        DatabaseKey::use(newKey);
    FaultPoint("rekey-in-force");
    if (r.replaced && reopenAfterReplace(&r.error))
        r.ok = ok;
    if (r.ok && progress)
        progress(4, 4);
    return r;
}

Result compact(const Progress& progress) {
    Result r;
    removeStaleTemporaries();
    const QString temp = compactTempPath();
    // Left over from a run that crashed: never part of the database.
    for (const QString& stale : {temp, temp + QStringLiteral("-journal")}) {
        if (QFileInfo(stale).exists() || QFileInfo(stale).isSymLink()) {
            if (!QFile::remove(stale)) {
                r.error = QStringLiteral("不能删除上次留下的临时文件 %1").arg(stale);
                return r;
            }
        }
    }
    sqlite3* db = idleShared(&r.error);
    if (!db)
        return r;
    // ATTACH cannot create files on a connection opened without SQLITE_OPEN_CREATE.
    const int fd = ::open(QFile::encodeName(temp).constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0) {
        r.error = QStringLiteral("不能建立压缩文件 %1：%2").arg(temp, systemError(errno));
        return r;
    }
    ::close(fd);
    if (progress)
        progress(0, 3);

    const QString alias = QStringLiteral("tobrin_compact");
    bool attached = false;
    bool ok = false;
    QString e;
    {
        auto st = SqlCipher::prepare(db, QStringLiteral("ATTACH DATABASE ? AS %1 KEY ?").arg(alias), &e);
        const QByteArray path = QFile::encodeName(temp);
        const QByteArray key = databaseKey();
        if (st) {
            attached =
                sqlite3_bind_text(st.get(), 1, path.constData(), path.size(), SQLITE_TRANSIENT) ==
                    SQLITE_OK &&
                sqlite3_bind_text(st.get(), 2, key.constData(), key.size(), SQLITE_TRANSIENT) == SQLITE_OK &&
                sqlite3_step(st.get()) == SQLITE_DONE;
            if (!attached)
                e = engineError(db);
        }
    }
    if (attached) {
        auto st = SqlCipher::prepare(db, QStringLiteral("SELECT sqlcipher_export('%1')").arg(alias), &e);
        ok = st && sqlite3_step(st.get()) == SQLITE_ROW;
        if (st && !ok)
            e = engineError(db);
        st.reset();
        ok = ok && copyVersion(db, alias, &e) && sameCounts(db, alias, &e);
        QString detachError;
        if (!SqlCipher::exec(db, "DETACH DATABASE tobrin_compact;", &detachError) && ok) {
            e = detachError;
            ok = false;
        }
    }
    if (!ok) {
        r.error = QStringLiteral("不能建立压缩文件 %1：%2").arg(temp, e);
        removeWithJournal(temp);
        return r;
    }
    if (progress)
        progress(1, 3);
    // db.tmp is copied over Tobrin.dat through a temporary beside it (beside the target of a linked
    // Tobrin.dat, which may lie on another disk).
    AtomicFile file(absoluteDbPath(), AtomicFile::Existing::Replace);
    ok = openFor(file, &r.error) && copyBytes(temp, file, absoluteDbPath(), &r.error, {}) &&
         checkDatabase(file.tempPath(), &r.error);
    removeWithJournal(temp);
    if (ok) {
        if (progress)
            progress(2, 3);
        Database::closeShared();
        ok = commitReplace(file, &r.error);
    }
    r.replaced = file.isCommitted();
    if (r.replaced && reopenAfterReplace(&r.error))
        r.ok = ok;
    if (r.ok && progress)
        progress(3, 3);
    return r;
}

Notifier* notifier() {
    static Notifier n;
    return &n;
}

} // namespace Maintenance
