/*
 * Opens encrypted connections, prepares single statements, binds values and runs plain SQL,
 * turning each engine failure into text in `error`. The three open functions differ only in their
 * flags and share openWith. openWith checks the file, opens it, applies the key, sets a busy
 * timeout and reads the schema, so a wrong key fails at open time rather than at the first query.
 * Handles and statements come back as unique_ptrs whose deleters close or finalize them, so every
 * early return releases them.
 */
#include "core/SqlCipher.h"

#include "core/DateText.h"

#include <QDate>
#include <QFileInfo>

namespace SqlCipher {

QString lastError(sqlite3* db) {
    // A null handle means sqlite3_open_v2 could not even allocate a connection, so there is no
    // message to ask for.
    return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory");
}

namespace {
DbHandle openWith(const QString& path, const QByteArray& key, int flags, QString* error) {
    // Without the create flag, a missing file is reported with its path before the engine can give
    // its own less specific error.
    if (!(flags & SQLITE_OPEN_CREATE) && !QFileInfo(path).isFile()) {
        *error = QStringLiteral("数据库文件不存在: %1").arg(path);
        return nullptr;
    }
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &raw, flags, nullptr);
    DbHandle db(raw); // closed even when the open failed
    if (rc != SQLITE_OK) {
        *error = lastError(raw);
        return nullptr;
    }
    // The key has to be set before anything reads a page of the file.
    if (sqlite3_key(db.get(), key.constData(), key.size()) != SQLITE_OK) {
        *error = lastError(db.get());
        return nullptr;
    }
    // Waits up to 3000 ms for another connection's lock instead of failing at once with
    // SQLITE_BUSY.
    sqlite3_busy_timeout(db.get(), 3000);
    // The key is only checked when the first page is read.
    if (!exec(db.get(), "SELECT count(*) FROM sqlite_master;", error))
        return nullptr;
    return db;
}
} // namespace

DbHandle open(const QString& path, const QByteArray& key, bool create, QString* error) {
    return openWith(path, key, SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0), error);
}

DbHandle openReadOnly(const QString& path, const QByteArray& key, QString* error) {
    return openWith(path, key, SQLITE_OPEN_READONLY, error);
}

DbHandle openOneThread(const QString& path, const QByteArray& key, QString* error) {
    return openWith(path, key, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, error);
}

Statement prepare(sqlite3* db, const QString& sql, QString* error) {
    const QByteArray utf8 = sql.toUtf8();
    sqlite3_stmt* raw = nullptr;
    const char* tail = nullptr;
    // The full byte length is passed, so the text needs no terminator.
    if (sqlite3_prepare_v2(db, utf8.constData(), utf8.size(), &raw, &tail) != SQLITE_OK) {
        *error = lastError(db);
        // raw may be null here, and sqlite3_finalize does nothing with a null statement.
        sqlite3_finalize(raw);
        return nullptr;
    }
    Statement st(raw);
    // A null statement with SQLITE_OK means the text held no SQL, for example only white space or
    // a comment.
    if (!st) {
        *error = QStringLiteral("语句为空");
        return nullptr;
    }
    // The tail may hold only blanks and semicolons. "SELECT 1;;\n" passes, but "SELECT 1; SELECT
    // 2" or a trailing -- comment is refused, so a second statement is never silently skipped.
    for (const char* p = tail; p && *p; ++p) {
        if (*p != ' ' && *p != '\t' && *p != '\r' && *p != '\n' && *p != ';') {
            *error = QStringLiteral("一次只能执行一条语句");
            return nullptr;
        }
    }
    return st;
}

bool bind(sqlite3_stmt* st, int index, const QVariant& value) {
    if (value.isNull() || !value.isValid())
        return sqlite3_bind_null(st, index) == SQLITE_OK;
    switch (value.typeId()) {
    case QMetaType::Bool:
        // The engine has no boolean class, so true and false go in as 1 and 0.
        return sqlite3_bind_int(st, index, value.toBool() ? 1 : 0) == SQLITE_OK;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
        return sqlite3_bind_int64(st, index, value.toLongLong()) == SQLITE_OK;
    case QMetaType::Double:
    case QMetaType::Float:
        return sqlite3_bind_double(st, index, value.toDouble()) == SQLITE_OK;
    case QMetaType::QDate: {
        const QByteArray t = DateText::format(value.toDate()).toUtf8();
        // SQLITE_TRANSIENT makes the engine copy the bytes, which is needed because t is destroyed
        // when this returns.
        return sqlite3_bind_text(st, index, t.constData(), t.size(), SQLITE_TRANSIENT) == SQLITE_OK;
    }
    case QMetaType::QDateTime: {
        // Only the date part is bound; the time of day is dropped.
        const QByteArray t = DateText::format(value.toDateTime().date()).toUtf8();
        return sqlite3_bind_text(st, index, t.constData(), t.size(), SQLITE_TRANSIENT) == SQLITE_OK;
    }
    default: {
        const QByteArray t = value.toString().toUtf8();
        return sqlite3_bind_text(st, index, t.constData(), t.size(), SQLITE_TRANSIENT) == SQLITE_OK;
    }
    }
}

bool exec(sqlite3* db, const char* sql, QString* error) {
    char* msg = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &msg) != SQLITE_OK) {
        *error = msg ? QString::fromUtf8(msg) : lastError(db);
        // msg comes from the engine's allocator and must be returned through sqlite3_free; a null
        // msg is also accepted.
        sqlite3_free(msg);
        return false;
    }
    return true;
}

} // namespace SqlCipher
