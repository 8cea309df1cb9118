#pragma once
// Looks into any database file on a connection of its own: its version, its tables, its rows,
// and the hash of its bytes, for checks that a file changed only as it should.
#include "core/Database.h"
#include "core/Schema.h"
#include "core/SqlCipher.h"
#include "core/modDBCommand.h"

#include <QCryptographicHash>
#include <QFile>
#include <QStringList>

namespace SchemaPeek {

inline QByteArray key() {
    return Database::parseConnectionString(ConnectionString()).key;
}

inline QByteArray digest(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256)
                                       : QByteArray();
}

// Column `index` of every row of `sql`, as text; "<error: …>" when the file or query fails.
inline QStringList column(const QString& path, const QString& sql, int index = 0) {
    QString e;
    auto db = SqlCipher::open(path, key(), false, &e);
    auto st = db ? SqlCipher::prepare(db.get(), sql, &e) : nullptr;
    if (!st)
        return {QStringLiteral("<error: %1>").arg(e)};
    QStringList out;
    while (sqlite3_step(st.get()) == SQLITE_ROW)
        out << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st.get(), index)));
    return out;
}

inline int version(const QString& path) {
    const QStringList v = column(path, QStringLiteral("PRAGMA user_version"));
    return v.size() == 1 ? v.first().toInt() : -1;
}

inline QStringList tables(const QString& path) {
    return column(path, QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE "
                                       "'sqlite_%' ORDER BY name"));
}

inline QStringList columns(const QString& path, const QString& table) {
    return column(path, QStringLiteral("PRAGMA table_info([%1])").arg(table), 1);
}

// Runs statements on the file with the engine directly.
inline bool exec(const QString& path, const QString& sql) {
    QString e;
    auto db = SqlCipher::open(path, key(), false, &e);
    if (!db || !SqlCipher::exec(db.get(), sql.toUtf8().constData(), &e)) {
        qWarning("SchemaPeek::exec: %s", qPrintable(e));
        return false;
    }
    return true;
}

// Turns a file into one of version 0: the eight tables only, as tobrin-initdb made it before the
// first migration.
inline bool makeVersion0(const QString& path) {
    QString sql;
    for (const QString& name : tables(path))
        if (!Schema::table(name))
            sql += QStringLiteral("DROP TABLE [%1];").arg(name);
    return exec(path, sql + QStringLiteral("PRAGMA user_version = 0;"));
}

} // namespace SchemaPeek
