/*
 * Wraps the libxlsxwriter C library to write a workbook into a temporary file in constant-memory
 * mode, committed to the target only when finish() succeeds. A caller runs begin(), then for each
 * sheet addSheet(), writeRow() or writeCells() with rising row numbers and fitColumns(), then
 * finish(); discard() or the destructor drops an unfinished file. The first failure is kept and
 * every later step returns false. Text is escaped so control characters and "_xHHHH_" sequences
 * read back unchanged, and each column's widest display width is tracked to size it.
 */
#include "export/XlsxWriter.h"

#include <QDate>
#include <QFile>

#include <xlsxwriter.h>

#include <cmath>

namespace {

// Rows and columns are counted from 0 in the writer and shown from 1 in messages, so (0, 2) reads
// as row 1, column 3.
QString cellName(int row, int col) {
    return QStringLiteral("第 %1 行第 %2 列").arg(row + 1).arg(col + 1);
}

// "_xHHHH_" at i: the form in which OOXML text carries a character.
bool escapeAt(const QString& text, qsizetype i) {
    // Index i + 6 must lie inside the text: "_x0041_" at 0 in a 7-character text passes since 6 <
    // 7.
    if (i + 6 >= text.size() || text[i] != u'_' || text[i + 1] != u'x' || text[i + 6] != u'_')
        return false;
    for (qsizetype k = i + 2; k < i + 6; ++k) {
        const char16_t c = text[k].unicode();
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F')))
            return false;
    }
    return true;
}

bool unstorable(char16_t c) {
    // Tab and LF are the only control characters kept as written; U+FFFE and U+FFFF are not XML
    // characters at all.
    return (c < 0x20 && c != u'\t' && c != u'\n') || c == 0xFFFE || c == 0xFFFF;
}

// The text as the sheet stores it: characters XML cannot carry (NUL and the other control
// characters, CR included since XML would turn it into LF) become "_xHHHH_", and an underscore
// that would start such a sequence is itself escaped as "_x005F_", so that a reader decoding the
// sequences gets back exactly this text.
QString escapeText(const QString& text) {
    qsizetype i = 0;
    // A first scan finds the first character that needs changing, so text with none is returned as
    // it is, without building a copy.
    while (i < text.size() && !unstorable(text[i].unicode()) && !escapeAt(text, i))
        ++i;
    if (i == text.size())
        return text;
    QString out = text.left(i);
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (unstorable(c))
            out += QStringLiteral("_x%1_").arg(QString::number(c, 16).toUpper().rightJustified(4, u'0'));
        else if (escapeAt(text, i))
            out += QStringLiteral("_x005F_");
        else
            out += QChar(c);
    }
    return out;
}

QString tooLong(int row, int col, qsizetype length, qsizetype stored) {
    // Either the text itself is over the limit, or only its escaped form, whose length is
    // `stored`.
    if (length > XlsxWriter::MaxStringLength)
        return QStringLiteral("%1的文字有 %2 个字符，超过了 Excel 单元格最多 %3 个字符的限制，无法写入。")
            .arg(cellName(row, col))
            .arg(length)
            .arg(XlsxWriter::MaxStringLength);
    return QStringLiteral("%1的文字有 %2 个字符，其中的控制字符和“_x”开头的序列要写成转义形式，"
                          "写入后有 %3 个字符，超过了 Excel 单元格最多 %4 个字符的限制，无法写入。")
        .arg(cellName(row, col))
        .arg(length)
        .arg(stored)
        .arg(XlsxWriter::MaxStringLength);
}

bool isWide(char32_t c) {
    // Code points in these ranges count two columns wide, every other character one.
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
           (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
}

bool isHex(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Measures UTF-8 text in one pass as displayWidth() and QString::size() would. False when the
// text is not plain: malformed UTF-8, or anything escapeText() would change.
bool measurePlain(const char* utf8, qsizetype n, int* width, qsizetype* units) {
    const auto* s = reinterpret_cast<const unsigned char*>(utf8);
    int best = 0, line = 0;
    qsizetype u = 0;
    for (qsizetype i = 0; i < n;) {
        const unsigned char b = s[i];
        // ASCII: LF ends a line and keeps the widest one so far; other control characters except
        // tab, and the start of an "_xHHHH_" sequence, make the text not plain so putText escapes
        // it instead.
        if (b < 0x80) {
            if (b == '\n') {
                best = std::max(best, line);
                line = 0;
            } else if (b < 0x20 && b != '\t') {
                return false;
            } else if (b == '_' && i + 6 < n && s[i + 1] == 'x' && isHex(s[i + 2]) && isHex(s[i + 3]) &&
                       isHex(s[i + 4]) && isHex(s[i + 5]) && s[i + 6] == '_') {
                return false;
            } else {
                ++line;
            }
            ++u;
            ++i;
            continue;
        }
        int len;
        char32_t c;
        // Lead bytes C2–DF, E0–EF and F0–F4 start 2-, 3- and 4-byte sequences; C0, C1, F5–FF and
        // stray continuation bytes are rejected, which also rules out overlong 2-byte forms.
        if (b >= 0xC2 && b <= 0xDF) {
            len = 2;
            c = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            len = 3;
            c = b & 0x0F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            len = 4;
            c = b & 0x07;
        } else {
            return false;
        }
        // A sequence cut off by the end of the buffer is malformed.
        if (i + len > n)
            return false;
        for (int k = 1; k < len; ++k) {
            if ((s[i + k] & 0xC0) != 0x80)
                return false;
            c = (c << 6) | (s[i + k] & 0x3F);
        }
        // Overlong 3- and 4-byte forms, UTF-16 surrogates, the two non-characters escapeText would
        // change and code points past U+10FFFF all make the text not plain.
        if ((len == 3 && (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF) || c == 0xFFFE || c == 0xFFFF)) ||
            (len == 4 && (c < 0x10000 || c > 0x10FFFF)))
            return false;
        line += isWide(c) ? 2 : 1;
        // A character above U+FFFF takes two UTF-16 units, as in QString::size(): U+20000 is 4
        // bytes, 2 units and width 2.
        u += c >= 0x10000 ? 2 : 1;
        i += len;
    }
    *width = std::max(best, line);
    *units = u;
    return true;
}

int digits(qint64 n) {
    // Negating in unsigned arithmetic keeps the lowest qint64 from overflowing; -123 counts 4: the
    // sign, then 123 → 12 → 1.
    int d = n < 0 ? 2 : 1; // a minus sign counts
    for (quint64 v = n < 0 ? 0 - quint64(n) : quint64(n); v >= 10; v /= 10)
        ++d;
    return d;
}

} // namespace

XlsxWriter::XlsxWriter(const QString& target, Existing existing) : m_file(target, existing) {}

XlsxWriter::~XlsxWriter() {
    // An unfinished writer closes its workbook and discards its temporary file.
    if (!m_done)
        discard();
}

int XlsxWriter::displayWidth(const QString& text) {
    int best = 0, line = 0;
    // Each line's width is summed and the widest line wins, as in measurePlain: "a\n中文" gives 4.
    for (char32_t c : text.toUcs4()) {
        if (c == U'\n') {
            best = std::max(best, line);
            line = 0;
        } else {
            line += isWide(c) ? 2 : 1;
        }
    }
    return std::max(best, line);
}

bool XlsxWriter::fail(int number, const QString& description) {
    // Only the first failure is kept, so the reported error is the cause rather than a later step
    // that refused to run.
    if (!m_failed) {
        m_failed = true;
        m_error = {number, description};
    }
    return false;
}

bool XlsxWriter::check(int lxwError, int row, int col) {
    if (lxwError == LXW_NO_ERROR)
        return true;
    // The message names the cell and adds the library's own text; the library's error number
    // becomes the error number.
    return fail(lxwError, QStringLiteral("写入%1时出错：%2")
                              .arg(cellName(row, col), QString::fromUtf8(lxw_strerror(lxw_error(lxwError)))));
}

bool XlsxWriter::begin() {
    if (!m_file.open())
        return fail(m_file.errorNumber(), m_file.errorString());
    // Constant memory: rows go to a temporary file as they are written, text as inline strings.
    // Readers that follow the format decode "_xHHHH_" in those as in shared strings.
    const QByteArray path = QFile::encodeName(m_file.tempPath());
    // Value-initialised options leave every other setting at the library's default.
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    m_book = workbook_new_opt(path.constData(), &options);
    if (!m_book) {
        m_file.discard();
        return fail(LXW_ERROR_MEMORY_MALLOC_FAILED, QStringLiteral("无法创建 Excel 工作簿。"));
    }
    m_dateFormat = workbook_add_format(m_book);
    // The workbook stays open after this failure; the destructor's discard() closes and frees it.
    if (!m_dateFormat)
        return fail(LXW_ERROR_MEMORY_MALLOC_FAILED, QStringLiteral("无法创建 Excel 日期格式。"));
    format_set_num_format(m_dateFormat, "yyyy-mm-dd");
    return true;
}

bool XlsxWriter::addSheet(const QString& name) {
    if (m_failed || !m_book)
        return false;
    const QByteArray utf8 = name.toUtf8();
    // An empty name passes null, so the library picks its default sheet name.
    m_sheet = workbook_add_worksheet(m_book, name.isEmpty() ? nullptr : utf8.constData());
    if (!m_sheet)
        return fail(LXW_ERROR_PARAMETER_VALIDATION,
                    name.isEmpty() ? QStringLiteral("无法添加第 %1 个工作表。").arg(m_sheetCount + 1)
                                   : QStringLiteral("无法添加工作表“%1”。").arg(name));
    ++m_sheetCount;
    // Widths and row order start over for each sheet, so fitColumns() sizes only the current
    // sheet's columns.
    m_widths.clear();
    m_nextRow = 0;
    return true;
}

bool XlsxWriter::startRow(int row, qsizetype columns) {
    if (m_failed || !m_sheet)
        return false;
    if (row >= MaxRows)
        return fail(LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE,
                    QStringLiteral("第 %1 行超出了 Excel 工作表最多 %2 行的限制，无法写入。")
                        .arg(row + 1)
                        .arg(MaxRows));
    if (columns > MaxColumns)
        return fail(LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE,
                    QStringLiteral("%1 列超出了 Excel 工作表最多 %2 列的限制，无法写入。")
                        .arg(columns)
                        .arg(MaxColumns));
    // Rows must rise, since in constant-memory mode the library only takes rows in order.
    if (row < m_nextRow)
        return fail(LXW_ERROR_PARAMETER_VALIDATION,
                    QStringLiteral("第 %1 行已经写过，不能再写。").arg(row + 1));
    m_nextRow = row + 1;
    // m_widths grows to the widest row seen and never shrinks within a sheet.
    if (m_widths.size() < columns)
        m_widths.resize(columns);
    return true;
}

bool XlsxWriter::putNumber(int row, int col, double value, int width) {
    // Infinity and NaN have no number form in the sheet, so they go in as their text.
    if (!std::isfinite(value))
        return putText(row, col, QVariant(value).toString());
    if (!check(worksheet_write_number(m_sheet, lxw_row_t(row), lxw_col_t(col), value, nullptr), row, col))
        return false;
    widen(col, width);
    return true;
}

bool XlsxWriter::putBoolean(int row, int col, bool value) {
    if (!check(worksheet_write_boolean(m_sheet, lxw_row_t(row), lxw_col_t(col), value, nullptr), row, col))
        return false;
    widen(col, value ? 4 : 5);
    return true;
}

bool XlsxWriter::putDate(int row, int col, const QDate& date) {
    // Excel's dates start in 1900; an earlier one stays text.
    if (date.year() < 1900 || date.year() > 9999)
        return putText(row, col, date.toString(QStringLiteral("yyyy-MM-dd")));
    // The time is zero, so the cell holds a whole day shown with the yyyy-mm-dd format; its ten
    // characters give width 10.
    lxw_datetime dt{date.year(), date.month(), date.day(), 0, 0, 0};
    if (!check(worksheet_write_datetime(m_sheet, lxw_row_t(row), lxw_col_t(col), &dt, m_dateFormat), row,
               col))
        return false;
    widen(col, 10);
    return true;
}

// Text is always a string cell, never a formula: "=1+2" stays as typed.
bool XlsxWriter::putText(int row, int col, const QString& text) {
    // Empty text writes no cell, leaving it blank as a Null does.
    if (text.isEmpty())
        return true;
    const QString stored = escapeText(text);
    // The limit applies to the escaped form, since that is what the sheet holds.
    if (stored.size() > MaxStringLength)
        return fail(LXW_ERROR_MAX_STRING_LENGTH_EXCEEDED, tooLong(row, col, text.size(), stored.size()));
    const QByteArray utf8 = stored.toUtf8();
    if (!check(worksheet_write_string(m_sheet, lxw_row_t(row), lxw_col_t(col), utf8.constData(), nullptr),
               row, col))
        return false;
    // Width is measured on the unescaped text, as a reader that decodes the sequences shows it.
    widen(col, displayWidth(text));
    return true;
}

bool XlsxWriter::putUtf8(int row, int col, const char* utf8, qsizetype bytes) {
    int width = 0;
    qsizetype units = 0;
    if (!measurePlain(utf8, bytes, &width, &units))
        return putText(row, col, QString::fromUtf8(utf8, bytes)); // escapes, or repairs bad UTF-8
    // Zero units means empty text: no cell, as in putText.
    if (units == 0)
        return true;
    if (units > MaxStringLength)
        return fail(LXW_ERROR_MAX_STRING_LENGTH_EXCEEDED, tooLong(row, col, units, units));
    // Plain UTF-8 goes to the library as it is, without a round trip through QString.
    if (!check(worksheet_write_string(m_sheet, lxw_row_t(row), lxw_col_t(col), utf8, nullptr), row, col))
        return false;
    widen(col, width);
    return true;
}

bool XlsxWriter::writeRow(int row, const QVector<QVariant>& values) {
    if (!startRow(row, values.size()))
        return false;
    for (int c = 0; c < values.size(); ++c) {
        const QVariant& v = values[c];
        if (!v.isValid() || v.isNull())
            continue; // an empty cell, unlike a written 0
        bool ok;
        switch (v.typeId()) {
        case QMetaType::Bool:
            ok = putBoolean(row, c, v.toBool());
            break;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort: {
            const qlonglong n = v.toLongLong();
            // An integer's width is its decimal length, minus sign included, as digits() gives in
            // writeCells.
            ok = putNumber(row, c, double(n), int(QString::number(n).size()));
            break;
        }
        case QMetaType::Double:
        case QMetaType::Float:
            // Reals are measured as printed with 15 significant digits: 0.1 gives "0.1", width 3.
            ok = putNumber(row, c, v.toDouble(), int(QString::number(v.toDouble(), 'g', 15).size()));
            break;
        case QMetaType::QDate:
            // An invalid date goes through its text form instead of a date cell.
            ok = v.toDate().isValid() ? putDate(row, c, v.toDate()) : putText(row, c, v.toString());
            break;
        default:
            ok = putText(row, c, v.toString());
        }
        if (!ok)
            return false;
    }
    return true;
}

bool XlsxWriter::writeCells(int row, const XlsxCell* cells, int count) {
    if (!startRow(row, count))
        return false;
    for (int c = 0; c < count; ++c) {
        const XlsxCell& cell = cells[c];
        bool ok = true;
        switch (cell.kind) {
        case XlsxCell::Empty:
            break;
        case XlsxCell::Integer:
            ok = putNumber(row, c, double(cell.integer), digits(cell.integer));
            break;
        case XlsxCell::Real:
            ok = putNumber(row, c, cell.real, int(QString::number(cell.real, 'g', 15).size()));
            break;
        case XlsxCell::Boolean:
            ok = putBoolean(row, c, cell.integer != 0);
            break;
        case XlsxCell::Date:
            // An invalid date writes nothing here, unlike writeRow, which falls back to text.
            ok = cell.date.isValid() ? putDate(row, c, cell.date) : true;
            break;
        case XlsxCell::Utf8:
            ok = putUtf8(row, c, cell.utf8, cell.bytes);
            break;
        }
        if (!ok)
            return false;
    }
    return true;
}

bool XlsxWriter::fitColumns() {
    if (m_failed || !m_sheet)
        return false;
    for (int c = 0; c < m_widths.size(); ++c) {
        // Columns where nothing was written keep the library's default width.
        if (m_widths[c] == 0)
            continue;
        // One column of padding, capped at MaxColumnWidth: a widest cell of 10 gives width 11.
        const double width = std::min(MaxColumnWidth, m_widths[c] + 1.0);
        if (!check(worksheet_set_column(m_sheet, lxw_col_t(c), lxw_col_t(c), width, nullptr), 0, c))
            return false;
    }
    return true;
}

bool XlsxWriter::finish() {
    if (m_failed || !m_book)
        return false;
    // The pointers are cleared before closing, so a failed close is never followed by a second
    // close in discard().
    lxw_workbook* book = m_book;
    m_book = nullptr;
    m_sheet = nullptr;
    const lxw_error e = workbook_close(book); // frees the workbook whatever happens
    if (e != LXW_NO_ERROR) {
        m_file.discard();
        return fail(e, QStringLiteral("保存 Excel 文件失败（磁盘已满或文件夹无法写入？）：%1")
                           .arg(QString::fromUtf8(lxw_strerror(e))));
    }
    // The target is committed only after the workbook closed without error.
    if (!m_file.commit())
        return fail(m_file.errorNumber(), m_file.errorString());
    m_done = true;
    return true;
}

void XlsxWriter::discard() {
    if (m_book) {
        // Closing is the only way to free the workbook; it writes the temporary file, removed next.
        workbook_close(m_book);
        m_book = nullptr;
        m_sheet = nullptr;
    }
    m_file.discard();
    // Marked done so the destructor does not discard a second time.
    m_done = true;
}
