#pragma once
// Rows of one query held in memory, with the cursor operations the windows use. A recordset
// over one table is updatable: AddNew/SetValue/Update and Delete write at once, each in its
// own transaction, by rowid; a failed write changes neither the file nor the rows held here.
// The rows sit in a RowStore that a grid may share; a write to rows a grid shows copies them first.
#include "core/RowStore.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <memory>

struct sqlite3;
struct sqlite3_stmt;

class Recordset {
public:
    using Row = RowStore::Row;

    // Runs `sql` (already in the engine's dialect) on `db`. `table` is the one table it selects
    // from when it is updatable (rowid is then the first result column and is held apart).
    static std::shared_ptr<Recordset> open(sqlite3* db, const QString& sql, const QString& table,
                                           bool withRowid, QString* error);
    // The first half of open: compiles `sql` and steps to its first row, so a statement the
    // engine refuses or a file it cannot read fails here, before any row is held. FetchAll
    // reads the rows.
    static std::shared_ptr<Recordset> start(sqlite3* db, const QString& sql, const QString& table,
                                            bool withRowid, QString* error);
    // Reads the rows of a started recordset (nothing when they are read already). On failure
    // `error` says why and the rows read so far are dropped.
    [[nodiscard]] bool FetchAll(QString* error);
    // Before FetchAll: rows let go of (a grid's, on a reload) lend their memory to the rows read
    // next, when nothing else holds them.
    void ReuseMemory(std::shared_ptr<const RowStore> rows);

    int RecordCount() const { return m_store->rowCount(); }
    bool Eof() const { return m_pos >= RecordCount() || RecordCount() == 0; }
    bool Bof() const { return m_pos < 0 || RecordCount() == 0; }
    void MoveFirst() { m_pos = 0; }
    void MoveNext() {
        if (m_pos < RecordCount())
            ++m_pos;
    }
    void MovePrevious() {
        if (m_pos >= 0)
            --m_pos;
    }
    void MoveLast() { m_pos = RecordCount() == 0 ? 0 : RecordCount() - 1; }
    int AbsolutePosition() const { return m_pos; }

    int FieldCount() const { return m_fields.size(); }
    QString FieldName(int i) const { return m_fields.value(i); }
    const QStringList& FieldNames() const { return m_fields; }
    int FieldIndex(const QString& name) const;

    // Value of the current row (the pending one while adding); invalid QVariant when there is none.
    QVariant Value(int i) const;
    QVariant Value(const QString& name) const { return Value(FieldIndex(name)); }
    // Value of any row (0-based), apart from the cursor and a pending change.
    QVariant ValueAt(int row, int i) const;
    // Text of a value as a grid cell shows it (Null → "").
    static QString Text(const QVariant& v);

    // Sets a field of the current or new row; written by Update. False for an unknown field.
    [[nodiscard]] bool SetValue(const QString& name, const QVariant& v);
    [[nodiscard]] bool SetValue(int i, const QVariant& v);
    void AddNew();
    [[nodiscard]] bool Update();
    [[nodiscard]] bool Delete();
    void CancelUpdate();
    void Close();
    bool IsOpen() const { return m_open; }
    bool IsUpdatable() const { return !m_table.isEmpty(); }

    // "查询错误: …" of the last failed write.
    QString LastError() const { return m_error; }
    // The last Update was written, but its row could not be read back: the row held here is
    // the values written, and a list showing it may differ from the file until it is reloaded.
    bool Stale() const { return m_stale; }
    qint64 CurrentRowid() const;

    // Every row as values: a copy, for tests and tools that want them all at once.
    QVector<Row> Rows() const;
    // The rows as they are held, for a grid to share (a later write here copies them first).
    std::shared_ptr<const RowStore> Store() const { return m_store; }

private:
    bool fail(const QString& what);
    RowStore& rows();

    sqlite3* m_db = nullptr;
    quint64 m_generation = 0;
    QString m_table;
    QStringList m_fields;
    QStringList m_declTypes;
    std::shared_ptr<RowStore> m_store = std::make_shared<RowStore>(QVector<RowStore::Kind>());
    QVector<qint64> m_rowids;
    struct Finalizer {
        void operator()(sqlite3_stmt* st) const;
    };
    std::unique_ptr<sqlite3_stmt, Finalizer> m_unread; // started, on its first unread row
    bool m_unreadRow = false;
    int m_firstColumn = 0;
    int m_pos = 0;
    bool m_adding = false;
    Row m_pending;
    QVector<bool> m_dirty;
    bool m_open = true;
    bool m_stale = false;
    QString m_error;
};

using RecordsetPtr = std::shared_ptr<Recordset>;
