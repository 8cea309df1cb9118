#pragma once
// Reading and writing the rows of one table by key, every value a bound parameter. Each write
// is checked first and happens completely or not at all; a batch is one transaction.
#include "core/SqlCipher.h"
#include "records/CheckedRow.h"
#include "records/Record.h"

#include <QVector>
#include <functional>
#include <map>
#include <optional>

namespace Records {

// Whether a write happened: the new or changed key, or the column to correct and why not.
struct [[nodiscard]] WriteResult {
    bool ok = false;
    qint64 key = 0;
    QString field;     // set when a check refused the row
    QString message;   // for the user
    bool gone = false; // an update found no row with its key
};

enum class DeleteStatus { Deleted, AlreadyGone, Failed };
struct [[nodiscard]] DeleteResult {
    DeleteStatus status = DeleteStatus::Failed;
    QString message; // for AlreadyGone and Failed
};

struct [[nodiscard]] BatchResult {
    bool ok = false;
    int failedRecord = 0; // 1-based number of the write that failed
    QString field;
    QString message;
    QVector<qint64> keys; // one per write, when ok
};

struct Condition {
    enum Op {
        Equals,   // Null matches Null
        Contains, // the text anywhere, % and _ meaning themselves
        Member,   // one whole name of a "/"-joined list
    };
    QString column;
    Op op = Equals;
    Text value;
};
struct Filter {
    QVector<Condition> conditions;
    bool any = false; // true: a row matching one condition is enough
    QString orderBy;  // a column; the key when empty
};

// One column of some rows of a table, by key.
struct ColumnValues {
    const Table* table = nullptr;
    int column = 0;
    QVector<std::pair<qint64, Text>> rows;
};

// The key and the texts of `columns` of every row of `table`, in key order; false and `error` set
// when the read failed. On `db`, or on the program's shared connection when null.
bool readColumns(const Table& table, const QVector<int>& columns,
                 const std::function<void(qint64 key, const QVector<Text>& values)>& took, QString* error,
                 sqlite3* db = nullptr);
// Sets one column of the listed rows, for every table in one transaction: all of them, or none
// and the first write that failed is named (a row that is gone fails too). No check runs: the
// values come from the caller's own rules, and the rest of each row stays as it is.
BatchResult writeColumns(const QVector<ColumnValues>& writes, sqlite3* db = nullptr);

class Batch;

namespace detail {

// `db`, or the program's shared connection when null; null with `error` set when it cannot open.
sqlite3* sharedOr(sqlite3* db, QString* error);

class StoreBase {
public:
    enum class Op { Insert, Update, Remove };
    struct Pending {
        Op op;
        Record* record;
    };

protected:
    StoreBase(const Table& table, sqlite3* db) : m_table(table), m_db(db) {}
    const Table& table() const { return m_table; }

    bool findValues(qint64 key, Record& out, QString* error);
    bool listValues(const Filter& filter, Record& scratch, const std::function<void()>& took, QString* error);
    WriteResult writeOne(Op op, Record& r, const std::function<std::optional<Problem>(Record&)>& check);
    DeleteResult removeOne(qint64 key);
    BatchResult writeAll(const QVector<Pending>& writes,
                         const std::function<std::optional<Problem>(Record&)>& check);

    // One write inside the batch's transaction; false when its check or the write failed.
    bool writeInBatch(Op op, Record& r, const std::function<std::optional<Problem>(Record&)>& check,
                      Batch& batch);
    // A row checked before, added inside the batch; `numberColumn` (when >= 0) takes `number`
    // instead of the row's value.
    bool insertChecked(const CheckedRow& row, Batch& batch, int numberColumn, qint64 number, qint64* key);

    virtual QString goneMessage(qint64 key) const = 0;
    virtual QString deleteGoneMessage(qint64 key) const = 0;
    // Inside the transaction of a write, after the row itself: the rows of other tables that
    // belong to it. False with `message` set fails the whole write.
    virtual bool writeAlongside(sqlite3* db, Op op, Record& r, QString* message);

public:
    virtual ~StoreBase() = default;

private:
    sqlite3* connection(QString* error);
    // Inside a transaction: one write, or false with `message` (and `gone`) set. With `cached`
    // the statement is kept there for the next write of the same kind.
    bool apply(sqlite3* db, Op op, Record& r, QString* message, bool* gone,
               SqlCipher::Statement* cached = nullptr);
    QString statementFor(Op op) const;
    // The statement of `op`, kept in `st`: reset for new parameters, or prepared the first time.
    bool ready(sqlite3* db, Op op, SqlCipher::Statement& st, QString* message) const;

    const Table& m_table;
    sqlite3* m_db;
};

} // namespace detail

template <class R> class Store : public detail::StoreBase {
public:
    struct Write {
        Op op;
        R record; // for Remove only its key counts
    };

    // On `db`, or on the program's shared connection when null.
    explicit Store(sqlite3* db = nullptr) : StoreBase(R::definition(), db) {}

    // The row with `key`; nothing when there is none or the read failed (`error` then says why).
    std::optional<R> find(qint64 key, QString* error = nullptr) {
        R r;
        QString e;
        const bool found = findValues(key, r, &e);
        if (error)
            *error = e;
        return found ? std::optional<R>(r) : std::nullopt;
    }
    // The rows matching `filter`, in key order unless it says otherwise; nothing and `error` set
    // when the read failed.
    QVector<R> list(const Filter& filter = {}, QString* error = nullptr) {
        QVector<R> rows;
        R scratch;
        QString e;
        if (!listValues(
                filter, scratch, [&] { rows.append(scratch); }, &e))
            rows.clear();
        if (error)
            *error = e;
        return rows;
    }
    // Checks the row and adds it; the engine gives the key.
    WriteResult insert(R record) { return writeOne(Op::Insert, record, &R::check); }
    // Checks the row and replaces every column of the row with its key.
    WriteResult update(R record) { return writeOne(Op::Update, record, &R::check); }
    DeleteResult remove(qint64 key) { return removeOne(key); }
    // All the writes in one transaction: all of them happen, or none and the first failing one
    // is named.
    BatchResult write(QVector<Write> writes) {
        QVector<Pending> p;
        for (Write& w : writes)
            p.append({w.op, &w.record});
        return writeAll(p, &R::check);
    }

    // The same inside a batch of writes to several tables.
    bool insert(R& record, Batch& batch) { return writeInBatch(Op::Insert, record, &R::check, batch); }
    bool update(R& record, Batch& batch) { return writeInBatch(Op::Update, record, &R::check, batch); }

    // Checks the row as a write would, and keeps it packed for a later one: the problem, or
    // nothing and `out` set.
    static std::optional<Problem> check(R& record, CheckedRow* out) {
        if (auto problem = R::check(record))
            return problem;
        *out = CheckedRow::pack(record);
        return std::nullopt;
    }
    // Adds a checked row inside a batch; `numberColumn` (a number column, when >= 0) takes
    // `number` instead, for the key of a row the same batch made. The new key goes to `key`.
    bool insert(const CheckedRow& row, Batch& batch, qint64* key = nullptr, int numberColumn = -1,
                qint64 number = 0) {
        return insertChecked(row, batch, numberColumn, number, key);
    }

protected:
    QString goneMessage(qint64 key) const override { return R::goneMessage(key); }
    QString deleteGoneMessage(qint64 key) const override { return R::deleteGoneMessage(key); }
};

// Writes to several tables in one transaction (companies with their contacts): the body makes
// them through the stores' batch forms; all of them happen, or none. A failing check or write,
// or the body returning false (a cancel), rolls everything back.
class Batch {
public:
    sqlite3* db() const { return m_db; }
    // The number of writes made so far.
    int count() const { return m_count; }

private:
    friend class detail::StoreBase;
    friend BatchResult writeBatch(const std::function<bool(Batch&)>& body, sqlite3* db);
    explicit Batch(sqlite3* db) : m_db(db) {}
    sqlite3* m_db;
    int m_count = 0;
    BatchResult* m_result = nullptr;
    std::map<std::pair<const Table*, int>, SqlCipher::Statement> m_statements;
    QStringList m_tables; // written to, for the announcement after the commit
};
// On `db`, or on the program's shared connection when null. `keys` of the result stays empty:
// each record written carries its key.
BatchResult writeBatch(const std::function<bool(Batch&)>& body, sqlite3* db = nullptr);

} // namespace Records
