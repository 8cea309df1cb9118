/*
 * Runs one SQL text on the shared connection and reports the outcome as a message string, next to
 * the globals DbPath, SqlText and SqlMessage that windows share. StartSql tells commands from
 * queries by their first word. A command runs inside a transaction and returns no recordset; a
 * query is compiled into a Recordset, which is writable when JetSql::updatable names a table.
 * FinishSql reads the remaining rows and writes the count message, and ExecuteSql calls the two in
 * that order.
 */
#include "core/modDBCommand.h"

#include "core/Database.h"
#include "core/JetSql.h"

#include <QRegularExpression>

QString DbPath;
QString SqlText;
QString SqlMessage;

// DbPath is placed inside fixed text, and the whole string is what Database::shared receives
// below.
QString ConnectionString() {
    return QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + DbPath +
           QStringLiteral(";Jet OLEDB:Database Password=qmvtrpelhwz");
}

namespace {
bool isCommand(const QString& firstWord) {
    const QString w = firstWord.toUpper();
    // The comparison is made after upper-casing, so "delete" and "Delete" count as commands too;
    // SELECT and any other word are treated as queries.
    return w == QLatin1String("INSERT") || w == QLatin1String("DELETE") || w == QLatin1String("UPDATE") ||
           w == QLatin1String("EXECUTE");
}
} // namespace

RecordsetPtr ExecuteSql(const QString& statement, QString& message) {
    RecordsetPtr rs = StartSql(statement, message);
    // A command yields a null rs with its message already set, so it skips FinishSql and is
    // returned as it is.
    if (rs && !FinishSql(*rs, message))
        return nullptr;
    return rs;
}

RecordsetPtr StartSql(const QString& statement, QString& message) {
    const QString trimmed = statement.trimmed();
    // Takes the text up to the first white-space character: "update\tT set …" gives "update",
    // which also begins the success message in the caller's own casing.
    const QString firstWord = trimmed.section(QRegularExpression(QStringLiteral("\\s")), 0, 0);
    QString error;
    sqlite3* db = Database::shared(ConnectionString(), &error);
    if (!db) {
        message = QStringLiteral("查询错误: ") + error;
        return nullptr;
    }
    // The first word is taken from the caller's text before translation, so the command test does
    // not depend on what JetSql::translate produces.
    const QString sql = JetSql::translate(trimmed);
    if (isCommand(firstWord)) {
        const bool ok = Database::transaction(db, &error, [&] {
            auto st = SqlCipher::prepare(db, sql, &error);
            if (!st)
                return false;
            const int rc = sqlite3_step(st.get());
            // The statement is stepped only once, and a result row counts as success too.
            if (rc == SQLITE_DONE || rc == SQLITE_ROW)
                return true;
            error = SqlCipher::lastError(db);
            return false;
        });
        message = ok ? firstWord + QStringLiteral(" query successful") : QStringLiteral("查询错误: ") + error;
        return nullptr;
    }
    const auto up = JetSql::updatable(sql);
    // When updatable names a table, the query runs in its rowid-carrying text, with that table and
    // the flag set to true.
    RecordsetPtr rs = up.table.isEmpty() ? Recordset::start(db, sql, QString(), false, &error)
                                         : Recordset::start(db, up.sqlWithRowid, up.table, true, &error);
    if (!rs) {
        message = QStringLiteral("查询错误: ") + error;
        return nullptr;
    }
    // Cleared so that IsSqlError sees no failure while the rows are still unread.
    message.clear();
    return rs;
}

bool FinishSql(Recordset& rs, QString& message) {
    QString error;
    if (!rs.FetchAll(&error)) {
        message = QStringLiteral("查询错误: ") + error;
        return false;
    }
    message = QStringLiteral("查询到") + QString::number(rs.RecordCount()) + QStringLiteral(" 条记录 ");
    return true;
}
