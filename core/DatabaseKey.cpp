/*
 * Tracks which key opens the database: the fixed key from the connection text, or a password key
 * kept in inForce. tryKey probes a file read-only and tells a wrong key apart from other failures,
 * while unlock tries the password on the shared connection itself. Every change of key goes
 * through use(), which closes the shared connection first.
 */
#include "core/DatabaseKey.h"

#include "core/AtomicFile.h"
#include "core/Database.h"
#include "core/SqlCipher.h"
#include "core/modDBCommand.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string.h>
#include <unistd.h>

namespace DatabaseKey {
namespace {

// Null while the fixed key is in force.
QByteArray inForce;
const char kMarkerText[] = "password\n"
                           "# Tobrin.dat is keyed with the login password. No secret is kept here.\n";

enum class Try { Opened, WrongKey, Failed };

Try tryKey(const QString& path, const QByteArray& key, QString* error) {
    if (!QFileInfo(path).isFile()) {
        *error = QStringLiteral("数据库文件不存在: %1").arg(path);
        return Try::Failed;
    }
    sqlite3* raw = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &raw, SQLITE_OPEN_READONLY, nullptr);
    // sqlite3_open_v2 usually hands back a handle even when it fails; DbHandle takes it either
    // way, so it gets closed and lastError can read why.
    SqlCipher::DbHandle db(raw);
    if (rc == SQLITE_OK)
        rc = sqlite3_key(db.get(), key.constData(), int(key.size()));
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(db.get(), "SELECT count(*) FROM sqlite_master;", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK)
        return Try::Opened;
    *error = SqlCipher::lastError(db.get());
    // A wrong key reads as a page that is no database at all.
    return (rc & 0xff) == SQLITE_NOTADB ? Try::WrongKey : Try::Failed;
}

} // namespace

QByteArray fixedKey() {
    return Database::writtenKey(ConnectionString());
}

bool isFixed(const QByteArray& key) {
    return key == fixedKey();
}

QByteArray fromPassword(const QString& password) {
    return password.toUtf8();
}

QByteArray current() {
    return inForce.isNull() ? fixedKey() : inForce;
}

bool passwordInForce() {
    return !inForce.isNull();
}

void use(const QByteArray& key) {
    Database::closeShared();
    wipe(inForce);
    // The key's bytes are copied, so a caller that wipes its own buffer afterwards, as unlock
    // does, leaves inForce intact; the fixed key is kept as null, so current() falls back to it.
    inForce = isFixed(key) ? QByteArray() : QByteArray(key.constData(), key.size());
}

void useFixedKey() {
    use(fixedKey());
}

QString markerPath(const QString& dbPath) {
    return QFileInfo(dbPath).absoluteDir().filePath(QStringLiteral("Tobrin.key-mode"));
}

bool markerPresent(const QString& dbPath) {
    return QFileInfo::exists(markerPath(dbPath));
}

bool writeMarker(const QString& dbPath, QString* error) {
    AtomicFile file(markerPath(dbPath), AtomicFile::Existing::Replace);
    const QByteArray text(kMarkerText);
    if (file.open() && file.write(text) == text.size() && file.commit())
        return true;
    *error = QStringLiteral("不能写入 %1：%2").arg(markerPath(dbPath), file.reason());
    return false;
}

bool removeMarker(const QString& dbPath, QString* error) {
    const QString path = markerPath(dbPath);
    // ENOENT counts as success: a marker that is already gone is the state wanted.
    if (::unlink(QFile::encodeName(path).constData()) != 0 && errno != ENOENT) {
        *error = QStringLiteral("不能删除 %1：%2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    // The removal must reach the disk before the file keyed with the fixed key replaces this one.
    const int dir =
        ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

bool passwordNeeded(const QString& dbPath) {
    if (markerPresent(dbPath))
        return true;
    QString ignored;
    return tryKey(dbPath, fixedKey(), &ignored) == Try::WrongKey;
}

Unlock unlock(const QString& dbPath, const QString& password, QString* error) {
    if (!QFileInfo(dbPath).isFile()) {
        *error = QStringLiteral("数据库文件不存在: %1").arg(dbPath);
        return Unlock::Failed;
    }
    // Tried on the shared connection itself: the key derivation is paid once, not again for it.
    QByteArray key = fromPassword(password);
    // The shared connection is now closed, so the shared call below reopens it with the password.
    use(key);
    wipe(key);
    if (!Database::shared(ConnectionString(), error)) {
        // A wrong password is recognised by the error text being exactly the engine's NOTADB
        // message; either way the fixed key is back in force.
        useFixedKey();
        return *error == QString::fromUtf8(sqlite3_errstr(SQLITE_NOTADB)) ? Unlock::WrongPassword
                                                                          : Unlock::Failed;
    }
    // The file says what the marker would have said: note it again for the next start.
    if (!markerPresent(dbPath)) {
        QString ignored;
        (void)writeMarker(dbPath, &ignored);
    }
    return Unlock::Opened;
}

bool opens(const QString& path, const QByteArray& key, QString* error) {
    QString e;
    const bool ok = tryKey(path, key, &e) == Try::Opened;
    if (error)
        *error = e;
    return ok;
}

void wipe(QByteArray& secret) {
    // isDetached keeps bytes that another copy still reads from being cleared; explicit_bzero
    // keeps the clearing from being dropped as a dead store.
    if (!secret.isEmpty() && secret.isDetached())
        explicit_bzero(secret.data(), size_t(secret.size()));
    secret = QByteArray();
}

void wipe(QString& secret) {
    if (!secret.isEmpty() && secret.isDetached())
        explicit_bzero(secret.data(), size_t(secret.size()) * sizeof(QChar));
    secret = QString();
}

} // namespace DatabaseKey
