#pragma once
// The one shared connection to Tobrin.dat. Key derivation is slow, so the connection is opened
// once and kept; maintenance closes it before it replaces the file.
#include "core/SqlCipher.h"

#include <QString>

namespace Database {

// Connection text → file path and password ("Data Source=" and "Database Password=").
struct Target {
    QString path;
    QByteArray key;
};
// The key is the one in force (core/DatabaseKey.h): the login password's in place of the fixed key
// when the file is keyed with it.
Target parseConnectionString(const QString& connection);
// The password as the connection text writes it.
QByteArray writtenKey(const QString& connection);

// The shared handle for the connection text, opened on first use; null and `error` set on failure.
sqlite3* shared(const QString& connection, QString* error);
// Closes the shared handle (no transaction can be open: every write commits at once).
void closeShared();
bool isOpen();
// Changes each time the shared handle is closed, so older recordsets know their handle is gone.
quint64 generation();

// Runs `body` inside BEGIN IMMEDIATE … COMMIT; rolls back when it returns false. A rollback that
// fails leaves the transaction open (later writes fail too), so its reason joins `error`.
template <typename F> [[nodiscard]] bool transaction(sqlite3* db, QString* error, F&& body) {
    if (!SqlCipher::exec(db, "BEGIN IMMEDIATE;", error))
        return false;
    if (body() && SqlCipher::exec(db, "COMMIT;", error))
        return true;
    // The engine may have rolled back on its own already (a full disk, for one).
    QString why;
    if (!sqlite3_get_autocommit(db) && !SqlCipher::exec(db, "ROLLBACK;", &why))
        *error += QStringLiteral("\n") + why;
    return false;
}

} // namespace Database
