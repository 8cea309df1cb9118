/*
 * Reads and writes Record rows of one Table with SQL statements built from the table's column
 * list. StoreBase's single writes, writeOne, removeOne and writeAll, each open their own
 * transaction and go through apply. apply prepares or reuses a statement, binds the values in
 * column order, steps it, demands exactly one changed row, then calls the writeAlongside hook.
 * writeBatch opens one transaction for a caller's body, in which writeInBatch and insertChecked
 * reuse one statement per table and operation, held in the Batch. The Notifier signals only after
 * a transaction succeeds. readColumns and writeColumns work on bare tables and use the given
 * connection or the shared one.
 */
#include "records/Store.h"

#include "core/Database.h"
#include "core/SqlCipher.h"
#include "core/modDBCommand.h"
#include "records/Notifier.h"

#include <QStringEncoder>
#include <cstring>

namespace Records::detail {
namespace {
// Prefix put before every database error message this file produces.
const QString kError = QStringLiteral("查询错误: ");

// Double quotes the identifier and doubles any quote inside it, so a"b becomes "a""b".
QString ident(const QString& name) {
    QString q = name;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

// The backslash is escaped first so the escapes added for % and _ are not doubled. For example,
// 5%_x becomes 5\%\_x, which matches the ESCAPE '\' clauses below.
QString likeEscaped(const QString& value) {
    QString v = value;
    v.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    v.replace(QLatin1Char('%'), QStringLiteral("\\%"));
    v.replace(QLatin1Char('_'), QStringLiteral("\\_"));
    return v;
}

// Null binds NULL. For a Long column, text that toLongLong parses binds as an integer, so "12" is
// stored as 12, while "abc" falls through and is stored as text.
bool bindText(sqlite3_stmt* st, int index, const Text& v, Kind kind) {
    if (!v)
        return sqlite3_bind_null(st, index) == SQLITE_OK;
    if (kind == Kind::Long) {
        bool ok = false;
        const qlonglong n = v->toLongLong(&ok);
        if (ok)
            return sqlite3_bind_int64(st, index, n) == SQLITE_OK;
    }
    // Straight to UTF-8 in a buffer kept between calls: a batch binds every column of every row.
    thread_local QByteArray utf8;
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the buffer can be reused at once. It grows
    // to the largest text seen and never shrinks, and the length comes from the encoder's end
    // pointer, not the buffer size.
    static thread_local QStringEncoder encoder(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
    const qsizetype need = encoder.requiredSpace(v->size());
    if (utf8.size() < need)
        utf8.resize(need);
    char* end = encoder.appendToBuffer(utf8.data(), *v);
    return sqlite3_bind_text(st, index, utf8.constData(), int(end - utf8.constData()), SQLITE_TRANSIENT) ==
           SQLITE_OK;
}

// Turns any stored value back into text: integers as decimal digits, floats through
// QString::number, and everything else as UTF-8 text.
Text columnText(sqlite3_stmt* st, int i) {
    switch (sqlite3_column_type(st, i)) {
    case SQLITE_NULL:
        return std::nullopt;
    case SQLITE_INTEGER:
        return QString::number(sqlite3_column_int64(st, i));
    case SQLITE_FLOAT:
        return QString::number(sqlite3_column_double(st, i));
    default: {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
        // Never a null QString for a stored text, even an empty one.
        QString t = QString::fromUtf8(p, sqlite3_column_bytes(st, i));
        return t.isNull() ? QStringLiteral("") : t;
    }
    }
}

// The key comes first, which readRow relies on when it reads column 0 as the key and column i + 1
// as value i.
QString selectList(const Table& t) {
    QStringList cols{ident(t.key)};
    for (const QString& c : t.columns)
        cols << ident(c);
    return cols.join(QLatin1Char(','));
}

void readRow(sqlite3_stmt* st, Record& r) {
    r.setKey(sqlite3_column_int64(st, 0));
    for (int i = 0; i < r.table().columns.size(); ++i)
        r.setValue(i, columnText(st, i + 1));
}
} // namespace

// A connection set on the store is used as given. Otherwise the shared connection for
// ConnectionString() is used, and `error` is written only on failure.
sqlite3* StoreBase::connection(QString* error) {
    if (m_db)
        return m_db;
    QString e;
    sqlite3* db = Database::shared(ConnectionString(), &e);
    if (!db)
        *error = kError + e;
    return db;
}

// Returns false both when no row has the key and on failure. `error` is cleared first, so callers
// can tell the two apart by whether it is empty.
bool StoreBase::findValues(qint64 key, Record& out, QString* error) {
    error->clear();
    sqlite3* db = connection(error);
    if (!db)
        return false;
    QString e;
    auto st = SqlCipher::prepare(db,
                                 QStringLiteral("SELECT %1 FROM %2 WHERE %3=?")
                                     .arg(selectList(m_table), ident(m_table.name), ident(m_table.key)),
                                 &e);
    // Prepare errors come back in `e`. Bind errors are read from the connection.
    if (!st || sqlite3_bind_int64(st.get(), 1, key) != SQLITE_OK) {
        *error = kError + (st ? SqlCipher::lastError(db) : e);
        return false;
    }
    const int rc = sqlite3_step(st.get());
    if (rc == SQLITE_ROW) {
        readRow(st.get(), out);
        return true;
    }
    if (rc != SQLITE_DONE)
        *error = kError + SqlCipher::lastError(db);
    return false;
}

// Calls `took` once per matching row, after readRow has filled `scratch`. The next row overwrites
// `scratch`, so `took` must copy anything it keeps.
bool StoreBase::listValues(const Filter& filter, Record& scratch, const std::function<void()>& took,
                           QString* error) {
    error->clear();
    sqlite3* db = connection(error);
    if (!db)
        return false;
    QStringList where;
    QVector<std::pair<Text, Kind>> params;
    for (const Condition& c : filter.conditions) {
        const int i = m_table.column(c.column);
        const bool isKey = c.column == m_table.key;
        // The key column is not among `columns`, so it is accepted separately and compared as a
        // Long.
        if (i < 0 && !isKey) {
            *error = kError + QStringLiteral("没有这一列: ") + c.column;
            return false;
        }
        const Kind kind = isKey ? Kind::Long : m_table.kinds[i];
        const QString col = ident(c.column);
        switch (c.op) {
        case Condition::Equals:
            // "= NULL" never matches in SQL, so a Null value becomes IS NULL and adds no
            // parameter. This keeps `params` in step with the `?` marks.
            if (!c.value) {
                where << col + QStringLiteral(" IS NULL");
                continue;
            }
            where << col + QStringLiteral("=?");
            params.append({c.value, kind});
            break;
        // A Null value yields "%%", which matches every non-Null text. A Null column never
        // matches.
        case Condition::Contains:
            where << col + QStringLiteral(" LIKE ? ESCAPE '\\'");
            params.append(
                {QLatin1Char('%') + likeEscaped(c.value.value_or(QString())) + QLatin1Char('%'), Kind::Text});
            break;
        // The column holds slash-separated items. Wrapping it in slashes matches only whole items:
        // "a/b/c" with "b" gives "/a/b/c/" LIKE "%/b/%", while "ab" does not match "b".
        case Condition::Member:
            where << QStringLiteral("('/' || %1 || '/') LIKE ? ESCAPE '\\'").arg(col);
            params.append(
                {QStringLiteral("%/") + likeEscaped(c.value.value_or(QString())) + QStringLiteral("/%"),
                 Kind::Text});
            break;
        }
    }
    QString sql = QStringLiteral("SELECT %1 FROM %2").arg(selectList(m_table), ident(m_table.name));
    // `any` joins every condition with OR, otherwise with AND. There is no mixing of the two.
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") +
               where.join(filter.any ? QStringLiteral(" OR ") : QStringLiteral(" AND "));
    // Without orderBy the rows come in key order.
    sql += QStringLiteral(" ORDER BY ") + ident(filter.orderBy.isEmpty() ? m_table.key : filter.orderBy);
    QString e;
    auto st = SqlCipher::prepare(db, sql, &e);
    if (!st) {
        *error = kError + e;
        return false;
    }
    for (int n = 0; n < params.size(); ++n) {
        if (!bindText(st.get(), n + 1, params[n].first, params[n].second)) {
            *error = kError + SqlCipher::lastError(db);
            return false;
        }
    }
    int rc;
    while ((rc = sqlite3_step(st.get())) == SQLITE_ROW) {
        readRow(st.get(), scratch);
        took();
    }
    // A step error after some rows still returns false, though `took` has already seen the earlier
    // rows.
    if (rc != SQLITE_DONE) {
        *error = kError + SqlCipher::lastError(db);
        return false;
    }
    return true;
}

// A cached statement is reset and reused, and its old bindings stay until the caller binds every
// parameter again. Otherwise the statement is prepared from statementFor into `st`, where the
// caller's cache keeps it.
bool StoreBase::ready(sqlite3* db, Op op, SqlCipher::Statement& st, QString* message) const {
    if (st) {
        sqlite3_reset(st.get()); // every parameter is bound again after this
        return true;
    }
    QString e;
    st = SqlCipher::prepare(db, statementFor(op), &e);
    if (!st)
        *message = kError + e;
    return bool(st);
}

// Parameters follow statementFor: Insert binds columns 1..n, Update binds columns 1..n and the key
// at n + 1, and Remove binds only the key at 1. For three columns, an Update's key is parameter 4.
// Without `cached`, the statement lives only for this call.
bool StoreBase::apply(sqlite3* db, Op op, Record& r, QString* message, bool* gone,
                      SqlCipher::Statement* cached) {
    SqlCipher::Statement own;
    SqlCipher::Statement& st = cached ? *cached : own;
    if (!ready(db, op, st, message))
        return false;
    const QStringList& cols = m_table.columns;
    int n = 1;
    if (op != Op::Remove) {
        for (int i = 0; i < cols.size(); ++i) {
            if (!bindText(st.get(), n++, r.value(i), m_table.kinds[i])) {
                *message = kError + SqlCipher::lastError(db);
                return false;
            }
        }
    }
    if (op != Op::Insert && sqlite3_bind_int64(st.get(), n, r.key()) != SQLITE_OK) {
        *message = kError + SqlCipher::lastError(db);
        return false;
    }
    if (sqlite3_step(st.get()) != SQLITE_DONE) {
        *message = kError + SqlCipher::lastError(db);
        return false;
    }
    // An Update or Remove whose key no longer exists changes zero rows. That marks the row as gone
    // with a message for the case, and the write fails.
    if (sqlite3_changes(db) != 1) {
        *gone = true;
        *message = op == Op::Remove ? deleteGoneMessage(r.key()) : goneMessage(r.key());
        return false;
    }
    // The new row's rowid becomes the record's key before the hook runs, so writeAlongside sees
    // it.
    if (op == Op::Insert)
        r.setKey(sqlite3_last_insert_rowid(db));
    return writeAlongside(db, op, r, message);
}

// Default hook for writes that go with a row in the same transaction. A false return makes apply
// fail like any other step.
bool StoreBase::writeAlongside(sqlite3*, Op, Record&, QString*) {
    return true;
}

// Column order here matches the bind order in apply.
QString StoreBase::statementFor(Op op) const {
    QString sql;
    const QStringList& cols = m_table.columns;
    if (op == Op::Insert) {
        QStringList names;
        for (const QString& c : cols)
            names << ident(c);
        sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                  .arg(ident(m_table.name), names.join(QLatin1Char(',')),
                       QStringList(cols.size(), QStringLiteral("?")).join(QLatin1Char(',')));
    } else if (op == Op::Update) {
        QStringList sets;
        for (const QString& c : cols)
            sets << ident(c) + QStringLiteral("=?");
        sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3=?")
                  .arg(ident(m_table.name), sets.join(QLatin1Char(',')), ident(m_table.key));
    } else {
        sql = QStringLiteral("DELETE FROM %1 WHERE %2=?").arg(ident(m_table.name), ident(m_table.key));
    }
    return sql;
}

// `check` runs before any connection is taken, so a refused row touches nothing and sets `field`.
WriteResult StoreBase::writeOne(Op op, Record& r,
                                const std::function<std::optional<Problem>(Record&)>& check) {
    WriteResult res;
    if (const auto problem = check(r)) {
        res.field = problem->field;
        res.message = problem->message;
        return res;
    }
    sqlite3* db = connection(&res.message);
    if (!db)
        return res;
    QString txError;
    const qint64 before = r.key();
    res.ok = Database::transaction(db, &txError, [&] { return apply(db, op, r, &res.message, &res.gone); });
    if (!res.ok) {
        // An insert already set a key, so the key is put back on failure. Otherwise the record
        // would carry the key of a row the rolled-back transaction never kept.
        r.setKey(before);
        // apply's own message wins. The transaction's message is used only when apply left none.
        if (res.message.isEmpty())
            res.message = kError + txError;
        return res;
    }
    res.message.clear();
    res.key = r.key();
    Q_EMIT notifier()->rowsWritten(m_table.name, res.key);
    return res;
}

DeleteResult StoreBase::removeOne(qint64 key) {
    // Record's constructor is protected, so a local subclass builds a blank record that carries
    // only the key a Remove binds.
    struct Keyed : Record {
        explicit Keyed(const Table& t) : Record(t) {}
    } r(m_table);
    r.setKey(key);
    DeleteResult res;
    sqlite3* db = connection(&res.message);
    if (!db)
        return res;
    bool gone = false;
    QString txError;
    if (Database::transaction(db, &txError, [&] { return apply(db, Op::Remove, r, &res.message, &gone); })) {
        res.status = DeleteStatus::Deleted;
        res.message.clear();
        Q_EMIT notifier()->rowsWritten(m_table.name, key);
    } else if (gone) {
        res.status = DeleteStatus::AlreadyGone;
    } else if (res.message.isEmpty()) {
        res.message = kError + txError;
    }
    return res;
}

BatchResult StoreBase::writeAll(const QVector<Pending>& writes,
                                const std::function<std::optional<Problem>(Record&)>& check) {
    BatchResult res;
    // Every row is checked before the file is touched.
    for (int i = 0; i < writes.size(); ++i) {
        // Removes carry no values to check.
        if (writes[i].op == Op::Remove)
            continue;
        if (const auto problem = check(*writes[i].record)) {
            // failedRecord counts from 1 in the order of `writes`.
            res.failedRecord = i + 1;
            res.field = problem->field;
            res.message = problem->message;
            return res;
        }
    }
    sqlite3* db = connection(&res.message);
    if (!db)
        return res;
    // Keys are saved so inserts that ran before a failure can be undone on the records.
    QVector<qint64> before;
    for (const Pending& p : writes)
        before << p.record->key();
    QString txError;
    res.ok = Database::transaction(db, &txError, [&] {
        for (int i = 0; i < writes.size(); ++i) {
            bool gone = false;
            // No statement cache here, so each row prepares its own statement.
            if (!apply(db, writes[i].op, *writes[i].record, &res.message, &gone)) {
                res.failedRecord = i + 1;
                return false;
            }
            res.keys << writes[i].record->key();
        }
        return true;
    });
    if (!res.ok) {
        res.keys.clear();
        for (int i = 0; i < writes.size(); ++i)
            writes[i].record->setKey(before[i]);
        if (res.message.isEmpty())
            res.message = kError + txError;
    } else if (!writes.isEmpty()) {
        // One written row is named by its key, and more rows by 0. An empty list commits nothing
        // and emits nothing.
        Q_EMIT notifier()->rowsWritten(m_table.name, res.keys.size() == 1 ? res.keys.first() : 0);
    }
    return res;
}

// m_count counts every call in the batch, across tables and including Removes, so failedRecord is
// the 1-based position of the call. The cache key (table, op) gives one reused statement per table
// and operation.
bool StoreBase::writeInBatch(Op op, Record& r, const std::function<std::optional<Problem>(Record&)>& check,
                             Batch& batch) {
    BatchResult& res = *batch.m_result;
    ++batch.m_count;
    if (op != Op::Remove) {
        if (const auto problem = check(r)) {
            res.failedRecord = batch.m_count;
            res.field = problem->field;
            res.message = problem->message;
            return false;
        }
    }
    if (!batch.m_tables.contains(m_table.name))
        batch.m_tables << m_table.name;
    bool gone = false;
    // m_statements[...] creates an empty slot on first use, which ready then fills by preparing.
    if (!apply(batch.m_db, op, r, &res.message, &gone, &batch.m_statements[{&m_table, int(op)}])) {
        res.failedRecord = batch.m_count;
        return false;
    }
    return true;
}

// Skips `check` and reads row.m_bytes column by column: a 32-bit size, then that many bytes, where
// a size of -1 means Null. The column at numberColumn ignores its bytes and binds `number`. A
// column with size 3 and bytes "abc" binds text "abc".
bool StoreBase::insertChecked(const CheckedRow& row, Batch& batch, int numberColumn, qint64 number,
                              qint64* key) {
    BatchResult& res = *batch.m_result;
    ++batch.m_count;
    if (!batch.m_tables.contains(m_table.name))
        batch.m_tables << m_table.name;
    const auto fail = [&] {
        res.failedRecord = batch.m_count;
        res.message = kError + SqlCipher::lastError(batch.m_db);
        return false;
    };
    SqlCipher::Statement& st = batch.m_statements[{&m_table, int(Op::Insert)}];
    if (!ready(batch.m_db, Op::Insert, st, &res.message)) {
        res.failedRecord = batch.m_count;
        return false;
    }
    const char* p = row.m_bytes.constData();
    const char* end = p + row.m_bytes.size();
    for (int i = 0; i < m_table.columns.size(); ++i) {
        qint32 size = -1;
        // When fewer than four bytes remain, `size` stays -1, so this column and every later one
        // bind Null. memcpy reads the size even when `p` is unaligned.
        if (p + sizeof size <= end) {
            std::memcpy(&size, p, sizeof size);
            p += sizeof size;
        }
        const char* data = p;
        p += qMax(size, 0);
        int rc;
        if (i == numberColumn) {
            rc = sqlite3_bind_int64(st.get(), i + 1, number);
        } else if (size < 0) {
            rc = sqlite3_bind_null(st.get(), i + 1);
        } else {
            bool isNumber = false;
            // A Long column whose bytes parse as an integer binds as one. Any other bytes stay
            // text.
            const qlonglong n = m_table.kinds[i] == Kind::Long
                                    ? QByteArray::fromRawData(data, size).toLongLong(&isNumber)
                                    : 0;
            // The row outlives the step, and every parameter is bound again before the next.
            rc = isNumber ? sqlite3_bind_int64(st.get(), i + 1, n)
                          : sqlite3_bind_text(st.get(), i + 1, data, size, SQLITE_STATIC);
        }
        if (rc != SQLITE_OK)
            return fail();
    }
    if (sqlite3_step(st.get()) != SQLITE_DONE)
        return fail();
    // The rowid is handed back only when the caller asks for it.
    if (key)
        *key = sqlite3_last_insert_rowid(batch.m_db);
    return true;
}

} // namespace Records::detail

namespace Records {
namespace detail {
// Returns `db` when given, else the shared connection for ConnectionString(), writing `error` only
// on failure.
sqlite3* sharedOr(sqlite3* db, QString* error) {
    if (db)
        return db;
    QString e;
    db = Database::shared(ConnectionString(), &e);
    if (!db)
        *error = kError + e;
    return db;
}
} // namespace detail
using detail::sharedOr;

// `columns` holds indexes into table.columns. The key is read from result column 0 and value i
// from column i + 1. `values` is reused for every row, so `took` must copy what it keeps.
bool readColumns(const Table& table, const QVector<int>& columns,
                 const std::function<void(qint64, const QVector<Text>&)>& took, QString* error, sqlite3* db) {
    error->clear();
    db = sharedOr(db, error);
    if (!db)
        return false;
    QStringList names{detail::ident(table.key)};
    for (int c : columns)
        names << detail::ident(table.columns.at(c));
    QString e;
    auto st = SqlCipher::prepare(
        db,
        QStringLiteral("SELECT %1 FROM %2 ORDER BY %3")
            .arg(names.join(QLatin1Char(',')), detail::ident(table.name), detail::ident(table.key)),
        &e);
    if (!st) {
        *error = detail::kError + e;
        return false;
    }
    QVector<Text> values(columns.size());
    int rc;
    while ((rc = sqlite3_step(st.get())) == SQLITE_ROW) {
        for (int i = 0; i < columns.size(); ++i)
            values[i] = detail::columnText(st.get(), i + 1);
        took(sqlite3_column_int64(st.get(), 0), values);
    }
    if (rc != SQLITE_DONE) {
        *error = detail::kError + SqlCipher::lastError(db);
        return false;
    }
    return true;
}

// The whole body runs in one transaction, and m_result lets writeInBatch and insertChecked report
// into `res`. Statements are cleared right after the transaction, so none stays prepared past it.
// After a commit, each table written gets one rowsWritten with key 0.
BatchResult writeBatch(const std::function<bool(Batch&)>& body, sqlite3* db) {
    BatchResult res;
    db = sharedOr(db, &res.message);
    if (!db)
        return res;
    Batch batch(db);
    batch.m_result = &res;
    QString txError;
    // A body that ignores a failed write still rolls back, because that failure left a message in
    // `res`.
    res.ok = Database::transaction(db, &txError, [&] { return body(batch) && res.message.isEmpty(); });
    batch.m_statements.clear();
    if (res.ok)
        for (const QString& table : batch.m_tables)
            Q_EMIT notifier()->rowsWritten(table, 0);
    // The transaction's own message is used only when the body left none.
    if (!res.ok && res.message.isEmpty() && !txError.isEmpty())
        res.message = detail::kError + txError;
    return res;
}

// Each entry sets one column of one table for many keys, with one statement per entry. `done`
// counts rows across all entries: with entries of 3 and 2 rows, a failure on the second row of the
// second entry gives failedRecord 5.
BatchResult writeColumns(const QVector<ColumnValues>& writes, sqlite3* db) {
    BatchResult res;
    db = sharedOr(db, &res.message);
    if (!db)
        return res;
    int done = 0;
    QString txError;
    res.ok = Database::transaction(db, &txError, [&] {
        for (const ColumnValues& w : writes) {
            const Table& t = *w.table;
            QString e;
            auto st = SqlCipher::prepare(
                db,
                QStringLiteral("UPDATE %1 SET %2=? WHERE %3=?")
                    .arg(detail::ident(t.name), detail::ident(t.columns.at(w.column)), detail::ident(t.key)),
                &e);
            if (!st) {
                res.failedRecord = done + 1;
                res.message = detail::kError + e;
                return false;
            }
            for (const auto& [key, value] : w.rows) {
                ++done;
                // The same statement serves every row of the entry, so it is reset before each
                // row's values are bound.
                sqlite3_reset(st.get());
                if (!detail::bindText(st.get(), 1, value, t.kinds[w.column]) ||
                    sqlite3_bind_int64(st.get(), 2, key) != SQLITE_OK ||
                    sqlite3_step(st.get()) != SQLITE_DONE) {
                    res.failedRecord = done;
                    res.message = detail::kError + SqlCipher::lastError(db);
                    return false;
                }
                // A key that matches no row fails the whole transaction, not just that row.
                if (sqlite3_changes(db) != 1) {
                    res.failedRecord = done;
                    res.message =
                        detail::kError + QStringLiteral("%1中编号为%2的记录已不存在").arg(t.name).arg(key);
                    return false;
                }
                res.keys << key;
            }
        }
        return true;
    });
    if (!res.ok) {
        // No key is reported after a rollback, because none of the updates were kept.
        res.keys.clear();
        if (res.message.isEmpty())
            res.message = detail::kError + txError;
    }
    return res;
}

} // namespace Records
