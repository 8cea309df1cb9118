#pragma once
// What the three row types share: one optional text per column in the table's order, so Null
// (nullopt) stays apart from the empty text. Dates travel as yyyy-MM-dd, numbers as digits; the
// check of each table reads what a caller typed into that form before anything is written.
#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

namespace Records {

using Text = std::optional<QString>;

// What is wrong with a row: the column to correct and the message for the user.
struct Problem {
    QString field;
    QString message;
};

// Nothing for a text that is empty once trimmed, the text otherwise (as a form reads a box
// whose emptiness means "no value").
Text textOrNull(const QString& text);

enum class Kind { Text, Date, Long };

// One table: its name, key column and the other columns in stored order.
struct Table {
    QString name;
    QString key;
    QStringList columns; // without the key
    QVector<Kind> kinds;
    int column(const QString& name) const { return columns.indexOf(name); }
};

class Record {
public:
    qint64 key() const { return m_key; }
    void setKey(qint64 key) { m_key = key; }
    // By position among the non-key columns (0-based) or by column name.
    const Text& value(int i) const { return m_values.at(i); }
    void setValue(int i, const Text& v) { m_values[i] = v; }
    Text value(const QString& column) const;
    bool setValue(const QString& column, const Text& v);
    const QVector<Text>& values() const { return m_values; }
    const Table& table() const { return *m_table; }

    bool operator==(const Record& o) const { return m_key == o.m_key && m_values == o.m_values; }

protected:
    explicit Record(const Table& table) : m_table(&table), m_values(table.columns.size()) {}

private:
    const Table* m_table;
    qint64 m_key = 0;
    QVector<Text> m_values;
};

namespace detail {
// The table as the database file has it.
Table fromSchema(const QString& name);
// Trims every text, reads dates and numbers into their stored form. Empty dates and numbers
// become Null. A text that cannot be stored as it is (a lone surrogate) is refused.
std::optional<Problem> normalize(Record& r);
bool isBlank(const Text& t);
// Already in the stored form: digits without a leading zero that fit the stored number; a valid
// yyyy-MM-dd date.
bool isStoredNumber(const QString& text);
bool isStoredDate(const QString& text);
} // namespace detail

} // namespace Records

// Named accessors for one column.
#define TOBRIN_COLUMN(getter, setter, index)                                                                 \
    const ::Records::Text& getter() const {                                                                  \
        return value(index);                                                                                 \
    }                                                                                                        \
    void setter(const ::Records::Text& v) {                                                                  \
        setValue(index, v);                                                                                  \
    }
