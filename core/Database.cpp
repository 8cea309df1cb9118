#include "core/Database.h"

#include "core/DatabaseKey.h"

namespace Database {
namespace {
SqlCipher::DbHandle handle;
QString openedFor;
quint64 gen = 1;

QString valueOf(const QString& connection, const QString& name) {
    for (const QString& part : connection.split(QLatin1Char(';'))) {
        const int eq = part.indexOf(QLatin1Char('='));
        if (eq > 0 && part.left(eq).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return part.mid(eq + 1);
    }
    return {};
}
} // namespace

QByteArray writtenKey(const QString& connection) {
    return valueOf(connection, QStringLiteral("Jet OLEDB:Database Password")).toUtf8();
}

Target parseConnectionString(const QString& connection) {
    QByteArray key = writtenKey(connection);
    if (DatabaseKey::passwordInForce() && DatabaseKey::isFixed(key))
        key = DatabaseKey::current();
    return {valueOf(connection, QStringLiteral("Data Source")), key};
}

sqlite3* shared(const QString& connection, QString* error) {
    if (handle && openedFor == connection)
        return handle.get();
    closeShared();
    const Target t = parseConnectionString(connection);
    handle = SqlCipher::openOneThread(t.path, t.key, error);
    // Every page read is decrypted and checked; SQLite's default cache (2 MB) holds a few
    // percent of a large file, so each search through a big table decrypted all of it again.
    // 64 MB holds the whole of a file with 100 000 contacts and as many companies, and pages
    // are only taken as they are read, so a small file costs no more than before.
    if (handle && !SqlCipher::exec(handle.get(), "PRAGMA cache_size = -65536;", error))
        handle.reset();
    if (handle)
        openedFor = connection;
    return handle.get();
}

void closeShared() {
    if (handle)
        ++gen;
    handle.reset();
    openedFor.clear();
}

bool isOpen() {
    return static_cast<bool>(handle);
}
quint64 generation() {
    return gen;
}

} // namespace Database
