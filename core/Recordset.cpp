/*
 * Holds one query's result as rows in a shared RowStore and writes single-row changes back by
 * rowid. start compiles the statement and steps once, keeping it in m_unread; FetchAll then drains
 * it into the store and the rowid list, whose entries line up with the store's rows. SetValue
 * collects edits in m_pending and m_dirty, and Update or Delete write them inside
 * Database::transaction. After a write they change the held rows through rows(), which first
 * copies a store that a grid still shares. Each write checks that the set is open and that
 * Database::generation() still equals the value taken in start.
 */
#include "core/Recordset.h"

#include "core/Database.h"
#include "core/DateText.h"
#include "core/SqlCipher.h"

namespace {
// Prefix of every m_error, set by fail() and by a failed read-back in Update.
const QString kError = QStringLiteral("查询错误: ");

// Wraps a name in double quotes and doubles any quote inside, so a name with spaces or quotes
// stays one SQL identifier; e.g. a"b becomes "a""b".
QString quoteIdent(const QString& name) {
    QString q = name;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

// Values are stored in the column's own kind: dates as ISO text, booleans as 0/1.
QVariant forColumn(const QVariant& v, const QString& declType) {
    // Null and invalid values both come back as an invalid QVariant.
    if (v.isNull() || !v.isValid())
        return QVariant();
    // Only text is parsed for a DATE column; text that DateText::parse rejects falls through and
    // is stored as given.
    if (declType == QLatin1String("DATE") && v.typeId() == QMetaType::QString) {
        if (const auto d = DateText::parse(v.toString()))
            return QVariant(*d);
    }
    // Any variant is turned to bool here, so e.g. the int 5 or the string "1" is held as true.
    if (declType == QLatin1String("BOOLEAN"))
        return QVariant(v.toBool());
    return v;
}

// The row of `table` with `rowid`, its `fields` in order: the statement on that row, or null
// and `error` set.
SqlCipher::Statement reread(sqlite3* db, const QString& table, const QStringList& fields, qint64 rowid,
                            QString* error) {
    // Selects exactly the held fields in order, with no rowid column, so the caller reads the row
    // from column 0.
    QStringList cols;
    for (const QString& f : fields)
        cols << quoteIdent(f);
    auto st = SqlCipher::prepare(
        db,
        QStringLiteral("SELECT %1 FROM %2 WHERE rowid=?").arg(cols.join(QLatin1Char(',')), quoteIdent(table)),
        error);
    if (!st)
        return nullptr;
    if (sqlite3_bind_int64(st.get(), 1, rowid) != SQLITE_OK) {
        *error = SqlCipher::lastError(db);
        return nullptr;
    }
    // A step that gives no row means no row has this rowid; every such outcome, an engine error
    // included, gets the same fixed message rather than lastError.
    if (sqlite3_step(st.get()) != SQLITE_ROW) {
        *error = QStringLiteral("记录已不存在");
        return nullptr;
    }
    // The statement is returned positioned on the row, so the caller reads its columns directly.
    return st;
}
} // namespace

// Used by m_unread, so a statement that is still unread is finalised when the recordset goes away
// or FetchAll resets it.
void Recordset::Finalizer::operator()(sqlite3_stmt* st) const {
    sqlite3_finalize(st);
}

std::shared_ptr<Recordset> Recordset::open(sqlite3* db, const QString& sql, const QString& table,
                                           bool withRowid, QString* error) {
    // open is start followed by FetchAll; any failure gives null with error set, so a caller never
    // gets a partly read set.
    auto rs = start(db, sql, table, withRowid, error);
    if (!rs || !rs->FetchAll(error))
        return nullptr;
    return rs;
}

std::shared_ptr<Recordset> Recordset::start(sqlite3* db, const QString& sql, const QString& table,
                                            bool withRowid, QString* error) {
    auto st = SqlCipher::prepare(db, sql, error);
    if (!st)
        return nullptr;
    auto rs = std::make_shared<Recordset>();
    rs->m_db = db;
    // Update and Delete refuse to write once Database::generation() differs from the value taken
    // here.
    rs->m_generation = Database::generation();
    // An empty table name marks the set read-only, which is what IsUpdatable tests.
    rs->m_table = withRowid ? table : QString();
    // With a rowid, result column 0 is the rowid and is kept out of m_fields; e.g. SELECT
    // rowid,a,b gives the fields a and b and first = 1.
    const int first = withRowid ? 1 : 0;
    const int n = sqlite3_column_count(st.get());
    for (int i = first; i < n; ++i) {
        rs->m_fields << QString::fromUtf8(sqlite3_column_name(st.get(), i));
        const char* decl = sqlite3_column_decltype(st.get(), i);
        // Declared types are upper-cased so that forColumn can compare them exactly with DATE and
        // BOOLEAN; a column with no declared type gets an empty string.
        rs->m_declTypes << (decl ? QString::fromLatin1(decl).toUpper() : QString());
    }
    QVector<RowStore::Kind> kinds;
    for (const QString& t : rs->m_declTypes)
        kinds << RowStore::kindOf(t);
    rs->m_store = std::make_shared<RowStore>(kinds);
    rs->m_firstColumn = first;
    // One step here brings out errors that show only on execution, before any row is stored; the
    // row it lands on is left for FetchAll.
    const int rc = sqlite3_step(st.get());
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        *error = SqlCipher::lastError(db);
        return nullptr;
    }
    // Records whether that step produced a row, since FetchAll must read that row before stepping
    // again.
    rs->m_unreadRow = rc == SQLITE_ROW;
    rs->m_unread.reset(st.release());
    return rs;
}

bool Recordset::FetchAll(QString* error) {
    // The statement is null after a full read or a failure, so a second call does nothing and
    // succeeds.
    if (!m_unread)
        return true;
    sqlite3_stmt* st = m_unread.get();
    int rc = m_unreadRow ? SQLITE_ROW : SQLITE_DONE;
    while (rc == SQLITE_ROW) {
        // Each row's cells start after the rowid column; the rowid goes into a parallel list, so
        // store row r has rowid m_rowids[r].
        m_store->appendFrom(st, m_firstColumn);
        if (m_firstColumn > 0)
            m_rowids.append(sqlite3_column_int64(st, 0));
        rc = sqlite3_step(st);
    }
    // On an error part-way through, the statement is finalised and the rows read so far are
    // replaced by an empty store with the same column count, so the set stays usable but empty.
    if (rc != SQLITE_DONE) {
        *error = SqlCipher::lastError(m_db);
        m_unread.reset();
        m_store = std::make_shared<RowStore>(QVector<RowStore::Kind>(m_fields.size()));
        m_rowids.clear();
        return false;
    }
    m_unread.reset();
    m_unreadRow = false;
    // Spare blocks lent by ReuseMemory that the rows did not need are freed once reading is done.
    m_store->releaseSpare();
    return true;
}

void Recordset::ReuseMemory(std::shared_ptr<const RowStore> rows) {
    // Only for a started set with nothing read yet: the rowid list is sized to the old row count,
    // so a reload of similar size does not grow it step by step.
    if (rows && m_unread && RecordCount() == 0)
        m_rowids.reserve(m_firstColumn > 0 ? rows->rowCount() : 0);
    // The store itself decides whether it may take that memory; see RowStore::reuse.
    m_store->reuse(std::move(rows));
}

int Recordset::FieldIndex(const QString& name) const {
    // Case-insensitive and first match wins; -1 when absent, which Value and SetValue then reject
    // in their range checks.
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant Recordset::Value(int i) const {
    if (i < 0 || i >= m_fields.size())
        return QVariant();
    // While adding, or after a SetValue, reads come from the pending row, so a caller sees its own
    // edits before Update.
    if (m_adding || !m_dirty.isEmpty())
        return m_pending.value(i);
    if (Eof() || Bof())
        return QVariant();
    return m_store->value(m_pos, i);
}

QVariant Recordset::ValueAt(int row, int i) const {
    if (row < 0 || row >= RecordCount() || i < 0 || i >= m_fields.size())
        return QVariant();
    return m_store->value(row, i);
}

QVector<Recordset::Row> Recordset::Rows() const {
    QVector<Row> out;
    out.reserve(RecordCount());
    for (int r = 0; r < RecordCount(); ++r)
        out.append(m_store->row(r));
    return out;
}

RowStore& Recordset::rows() {
    // Copy-on-write: when a grid holds the store through Store(), the rows are copied into a new
    // store before any change, so the grid's rows stay as they were.
    if (m_store.use_count() > 1)
        m_store = std::make_shared<RowStore>(*m_store);
    return *m_store;
}

// Dates are formatted by DateText, and booleans as the capitalised words True and False instead of
// QVariant's own text.
QString Recordset::Text(const QVariant& v) {
    if (v.isNull() || !v.isValid())
        return QString();
    if (v.typeId() == QMetaType::QDate)
        return DateText::format(v.toDate());
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    return v.toString();
}

qint64 Recordset::CurrentRowid() const {
    // -1 for a read-only set, whose rowid list stays empty, or when the cursor is off the rows.
    if (m_rowids.isEmpty() || Eof() || Bof())
        return -1;
    return m_rowids[m_pos];
}

bool Recordset::SetValue(const QString& name, const QVariant& v) {
    return SetValue(FieldIndex(name), v);
}

bool Recordset::SetValue(int i, const QVariant& v) {
    if (i < 0 || i >= m_fields.size())
        return fail(QStringLiteral("字段不存在"));
    // While adding, the pending row was made by AddNew; otherwise the first SetValue on a row
    // copies the current row into m_pending and clears the dirty flags, and later calls add to it.
    if (!m_adding) {
        if (Eof() || Bof())
            return fail(QStringLiteral("没有当前记录"));
        if (m_dirty.isEmpty()) {
            m_pending = m_store->row(m_pos);
            m_dirty.fill(false, m_fields.size());
        }
    }
    // The value is converted to the column's stored kind, so Value returns e.g. a QDate for a DATE
    // column set from ISO text.
    m_pending[i] = forColumn(v, m_declTypes[i]);
    m_dirty[i] = true;
    return true;
}

void Recordset::AddNew() {
    // The new row starts as all invalid values; only the fields set afterwards are named in the
    // INSERT, so the others take the table's defaults.
    m_adding = true;
    m_pending = Row(m_fields.size());
    m_dirty.fill(false, m_fields.size());
}

void Recordset::CancelUpdate() {
    // Emptying m_dirty ends an edit, and Value then reads the stored row again.
    m_adding = false;
    m_pending.clear();
    m_dirty.clear();
}

bool Recordset::fail(const QString& what) {
    m_error = kError + what;
    return false;
}

bool Recordset::Update() {
    // With nothing pending there is nothing to write, and this counts as success.
    if (!m_adding && m_dirty.isEmpty())
        return true;
    // Reset clears the pending edit on every return from here, on success or failure, so Value
    // shows the held row afterwards.
    struct Reset {
        Recordset* rs;
        ~Reset() { rs->CancelUpdate(); }
    } reset{this};
    if (!IsUpdatable())
        return fail(QStringLiteral("记录集不可更新"));
    // A closed set, or one whose connection generation has moved on, refuses to write.
    if (!m_open || m_generation != Database::generation())
        return fail(QStringLiteral("数据库连接已关闭"));

    QStringList cols;
    QVector<QVariant> values;
    // Only dirty fields are written; their quoted names and values go into parallel lists that are
    // bound in the same order.
    for (int i = 0; i < m_fields.size(); ++i) {
        if (m_dirty[i]) {
            cols << quoteIdent(m_fields[i]);
            values << m_pending[i];
        }
    }
    QString err;
    qint64 rowid = -1;
    const bool ok = Database::transaction(m_db, &err, [&] {
        QString sql;
        if (m_adding) {
            // An AddNew with no SetValue inserts a row of defaults; e.g. the dirty fields a and b
            // give INSERT INTO "t" ("a","b") VALUES (?,?).
            sql = cols.isEmpty()
                      ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quoteIdent(m_table))
                      : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                            .arg(quoteIdent(m_table), cols.join(QLatin1Char(',')),
                                 QStringList(cols.size(), QStringLiteral("?")).join(QLatin1Char(',')));
        } else {
            QStringList sets;
            for (const QString& c : cols)
                sets << c + QStringLiteral("=?");
            sql = QStringLiteral("UPDATE %1 SET %2 WHERE rowid=?")
                      .arg(quoteIdent(m_table), sets.join(QLatin1Char(',')));
        }
        auto st = SqlCipher::prepare(m_db, sql, &err);
        if (!st)
            return false;
        // Parameters are numbered from 1 in the order of cols; for UPDATE the rowid takes the last
        // number, e.g. 3 when two fields are set.
        int n = 1;
        for (const QVariant& v : values) {
            if (!SqlCipher::bind(st.get(), n++, v)) {
                err = SqlCipher::lastError(m_db);
                return false;
            }
        }
        if (!m_adding && sqlite3_bind_int64(st.get(), n, m_rowids[m_pos]) != SQLITE_OK) {
            err = SqlCipher::lastError(m_db);
            return false;
        }
        if (sqlite3_step(st.get()) != SQLITE_DONE) {
            err = SqlCipher::lastError(m_db);
            return false;
        }
        // The write must touch exactly one row; zero changes means the row is gone, and returning
        // false makes the transaction fail as a whole.
        if (sqlite3_changes(m_db) != 1) {
            err = QStringLiteral("记录已不存在");
            return false;
        }
        // The new rowid is read inside the transaction, right after the insert it belongs to.
        rowid = m_adding ? sqlite3_last_insert_rowid(m_db) : m_rowids[m_pos];
        return true;
    });
    if (!ok)
        return fail(err);
    // The write is committed from here on: it is reported as done whatever the re-read gives.
    // Without a re-read the row held here is the one written, and Stale() says so.
    RowStore& store = rows();
    // The row is read back so that the held row matches what the table now stores, including any
    // columns the write did not name.
    const auto st = reread(m_db, m_table, m_fields, rowid, &err);
    m_stale = !st;
    if (st && m_adding) {
        store.appendFrom(st.get(), 0);
    } else if (st) {
        store.replaceFrom(m_pos, st.get(), 0);
    } else {
        // A failed read-back is recorded, but Update still returns true; the held row is built
        // from the old row, or an empty row when adding, with the dirty values laid over it.
        m_error = kError + err;
        Row row = m_adding ? Row(m_fields.size()) : store.row(m_pos);
        for (int i = 0; i < m_fields.size(); ++i)
            if (m_dirty[i])
                row[i] = m_pending[i];
        if (m_adding)
            store.append(row);
        else
            store.replace(m_pos, row);
    }
    // A new row goes last, with its rowid appended so both lists stay aligned, and the cursor
    // moves onto it.
    if (m_adding) {
        m_rowids.append(rowid);
        m_pos = RecordCount() - 1;
    }
    return true;
}

bool Recordset::Delete() {
    // Any pending edit is dropped first, even when the delete then fails.
    CancelUpdate();
    if (!IsUpdatable())
        return fail(QStringLiteral("记录集不可更新"));
    if (Eof() || Bof())
        return fail(QStringLiteral("没有当前记录"));
    if (!m_open || m_generation != Database::generation())
        return fail(QStringLiteral("数据库连接已关闭"));
    QString err;
    const qint64 rowid = m_rowids[m_pos];
    const bool ok = Database::transaction(m_db, &err, [&] {
        auto st = SqlCipher::prepare(
            m_db, QStringLiteral("DELETE FROM %1 WHERE rowid=?").arg(quoteIdent(m_table)), &err);
        if (!st)
            return false;
        if (sqlite3_bind_int64(st.get(), 1, rowid) != SQLITE_OK) {
            err = SqlCipher::lastError(m_db);
            return false;
        }
        if (sqlite3_step(st.get()) != SQLITE_DONE) {
            err = SqlCipher::lastError(m_db);
            return false;
        }
        if (sqlite3_changes(m_db) != 1) {
            err = QStringLiteral("记录已不存在");
            return false;
        }
        return true;
    });
    if (!ok)
        return fail(err);
    // The row and its rowid are removed together so their indexes keep matching; the cursor keeps
    // its position, which is now the next row, or Eof when the last row was deleted.
    m_stale = false;
    rows().remove(m_pos);
    m_rowids.remove(m_pos);
    return true;
}

void Recordset::Close() {
    // Close only marks the set closed; its rows stay readable, but Update and Delete refuse to
    // write.
    CancelUpdate();
    m_open = false;
}
