#pragma once
// Thin RAII wrapper over SQLCipher's C API. Every engine error becomes a message text; nothing
// escapes as an exception.
#define SQLITE_HAS_CODEC 1
#include <sqlcipher/sqlite3.h>

#include <QString>
#include <QVariant>
#include <memory>

namespace SqlCipher {

struct Closer {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct Finalizer {
    void operator()(sqlite3_stmt* st) const { sqlite3_finalize(st); }
};
using DbHandle = std::unique_ptr<sqlite3, Closer>;
using Statement = std::unique_ptr<sqlite3_stmt, Finalizer>;

// Opens an existing file with the key and proves the key by reading the schema. With `create`
// the file may be new (only the init tool does that). On failure the handle is null and
// `error` says why.
DbHandle open(const QString& path, const QByteArray& key, bool create, QString* error);
// As open() of an existing file, read-only: a connection of its own for work off the UI thread.
DbHandle openReadOnly(const QString& path, const QByteArray& key, QString* error);
// As open() of an existing file, for a connection only one thread uses at a time (the shared
// one): SQLite then takes no lock of its own in each call, and reading a row makes dozens.
DbHandle openOneThread(const QString& path, const QByteArray& key, QString* error);

// Prepares exactly one statement; trailing text other than white space or ';' is refused.
Statement prepare(sqlite3* db, const QString& sql, QString* error);

// Binds a value: null → NULL, bool → 0/1, QDate → ISO text, integers, doubles, anything else as text.
[[nodiscard]] bool bind(sqlite3_stmt* st, int index, const QVariant& value);

// Runs statements with no result rows (several allowed), e.g. BEGIN/COMMIT.
[[nodiscard]] bool exec(sqlite3* db, const char* sql, QString* error);

QString lastError(sqlite3* db);

} // namespace SqlCipher
