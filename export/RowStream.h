#pragma once
// The rows of a query read one at a time from the program's shared connection, never all held
// at once. Each row's cells are typed as a recordset types them: Null empty, integers and reals
// as numbers, yes/no columns as booleans, dates in date columns as dates, other text as stored.
#include "core/SqlCipher.h"
#include "export/XlsxWriter.h"

#include <QString>
#include <QVector>

class RowStream {
public:
    RowStream() = default;
    ~RowStream();
    RowStream(const RowStream&) = delete;
    RowStream& operator=(const RowStream&) = delete;

    // Prepares `statement` (the windows' dialect) and counts its rows. False with "查询错误: …"
    // in `error` when the database or the statement fails.
    bool open(const QString& statement, QString* error);

    // The rows counted when it opened.
    int total() const { return m_total; }
    int columns() const { return int(m_kinds.size()); }

    // Moves to the next row and takes its cells; false at the end, or when the read failed
    // (failed() and error() then say so).
    bool next();
    // The current row's cells; their text stays valid until the next call of next().
    const QVector<XlsxCell>& cells() const { return m_cells; }

    bool failed() const { return m_failed; }
    int errorCode() const { return m_errorCode; }
    const QString& error() const { return m_error; }

private:
    enum class Kind { Other, Date, Boolean };

    void restoreCache();

    SqlCipher::Statement m_st;
    sqlite3* m_db = nullptr;
    quint64 m_generation = 0;
    QByteArray m_cacheSize; // the connection's own page cache setting, while a smaller one holds
    QVector<Kind> m_kinds;
    QVector<XlsxCell> m_cells;
    int m_total = 0;
    bool m_failed = false;
    int m_errorCode = 0;
    QString m_error;
};
