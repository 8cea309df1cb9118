/*
 * Implements the row values shared by the record types: lookups by column name, the Table
 * description read from Schema, and the checks that bring typed text into stored form. fromSchema
 * decides each column's Kind. normalize then uses those kinds, with isStoredDate and
 * isStoredNumber, to trim, convert or refuse each value in place before a store writes it.
 */
#include "records/Record.h"

#include "core/DateText.h"
#include "core/NumberText.h"
#include "core/Schema.h"

namespace Records {

Text textOrNull(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    return t;
}

// An unknown column name reads as Null, the same as a column holding no value.
Text Record::value(const QString& column) const {
    const int i = m_table->column(column);
    return i < 0 ? Text() : m_values.at(i);
}

// An unknown column name changes nothing and returns false.
bool Record::setValue(const QString& column, const Text& v) {
    const int i = m_table->column(column);
    if (i < 0)
        return false;
    m_values[i] = v;
    return true;
}

namespace detail {

Table fromSchema(const QString& name) {
    Table t;
    t.name = name;
    for (const Schema::Column& c : Schema::table(name)->columns) {
        // The KEY column becomes Table::key and is left out of columns and kinds, so both lists
        // index the non-key values alike.
        if (c.type == QLatin1String("KEY")) {
            t.key = c.name;
            continue;
        }
        t.columns << c.name;
        // DATE and LONG map to their kinds. Any other type is treated as Text.
        t.kinds << (c.type == QLatin1String("DATE")   ? Kind::Date
                    : c.type == QLatin1String("LONG") ? Kind::Long
                                                      : Kind::Text);
    }
    return t;
}

bool isBlank(const Text& t) {
    return !t || t->trimmed().isEmpty();
}

namespace {
// Rejects a high surrogate at the end or not followed by a low one, and a low surrogate with no
// high one before it. A valid pair is skipped as a unit.
bool wellFormed(const QString& s) {
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (c.isHighSurrogate()) {
            if (i + 1 >= s.size() || !s.at(i + 1).isLowSurrogate())
                return false;
            ++i;
        } else if (c.isLowSurrogate()) {
            return false;
        }
    }
    return true;
}
} // namespace

bool isStoredNumber(const QString& text) {
    // Nine digits at most always fit the stored 32-bit number.
    const qsizetype n = text.size();
    // "0" passes, while "007", "" and ten-digit texts fail and go through NumberText::toLong
    // instead. Nine digits top out at 999999999.
    if (n == 0 || n > 9 || (n > 1 && text[0] == u'0'))
        return false;
    for (QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

bool isStoredDate(const QString& text) {
    if (text.size() != 10 || text[4] != u'-' || text[7] != u'-')
        return false;
    for (int i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (text[i] < u'0' || text[i] > u'9')
            return false;
    // The shape check only rules out other layouts. Whatever DateText::parse refuses is refused
    // here too.
    return DateText::parse(text).has_value();
}

// Columns are handled in order, and values are rewritten in `r` as they go. When a later column
// fails, earlier columns already hold their normalized text. Only the first problem is returned.
std::optional<Problem> normalize(Record& r) {
    const Table& t = r.table();
    for (int i = 0; i < t.columns.size(); ++i) {
        const Text& v = r.value(i);
        if (!v)
            continue;
        if (!wellFormed(*v))
            return Problem{t.columns[i],
                           QStringLiteral("“%1”中有无法保存的字符，请删除后再保存。").arg(t.columns[i])};
        // A text with nothing to trim stays as it is, without a copy.
        const bool trimmed = v->isEmpty() || (!v->front().isSpace() && !v->back().isSpace());
        // A Text column keeps a blank text as the empty string, not Null, unlike dates and
        // numbers.
        if (t.kinds[i] == Kind::Text) {
            if (!trimmed)
                r.setValue(i, v->trimmed());
            continue;
        }
        const QString text = trimmed ? *v : v->trimmed();
        if (t.kinds[i] == Kind::Date) {
            // Most dates arrive as stored already (the rows of a checked import are checked again).
            if (text.isEmpty()) {
                r.setValue(i, std::nullopt);
            } else if (isStoredDate(text)) {
                if (!trimmed)
                    r.setValue(i, text);
            } else if (const auto d = DateText::parse(text)) {
                r.setValue(i, DateText::format(*d));
            } else {
                return Problem{t.columns[i],
                               QStringLiteral("“%1”不是有效的日期，请按 yyyy-MM-dd 填写。").arg(text)};
            }
        } else {
            if (text.isEmpty()) {
                r.setValue(i, std::nullopt);
            } else if (isStoredNumber(text)) {
                if (!trimmed)
                    r.setValue(i, text);
            } else if (const auto n = NumberText::toLong(text)) {
                r.setValue(i, QString::number(*n));
            } else {
                return Problem{t.columns[i], QStringLiteral("“%1”不是数字。").arg(text)};
            }
        }
    }
    return std::nullopt;
}

} // namespace detail
} // namespace Records
