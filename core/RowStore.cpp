/*
 * Packs query rows into compact byte records, one per row, carved from growing memory blocks. Each
 * record is first gathered in m_scratch, from either an sqlite3 statement row or a Row of
 * QVariants; write then picks the narrowest offset width and lays out the tags, the cell end
 * offsets and the data. m_rows holds one pointer per row into the blocks, so replacing or removing
 * a row changes only that pointer, and the old bytes stay in their block. value decodes a cell
 * back into a QVariant, using the column's Kind for dates and booleans. reuse lets a new store
 * take the blocks of a store that nothing else holds.
 */
#include "core/RowStore.h"

#include "core/DateText.h"
#include "core/SqlCipher.h"

#include <QDate>
#include <algorithm>
#include <cstring>
#include <limits>

namespace {
// Blocks start small, so a list of a few rows costs a few kilobytes, and grow to a size where
// a large list needs few of them.
constexpr std::size_t kFirstBlock = 4 * 1024;
// Block sizes double from 4 KiB up to this cap (4, 8, 16 … 1024 KiB); a record larger than the cap
// gets a block of its own size.
constexpr std::size_t kLargestBlock = 1024 * 1024;

// Record: the width of its offsets (1, 2 or 4 bytes, as its data needs), the tags two bits a
// cell, the end of each cell's data, then the data.
std::size_t headerSize(int columns, int width) {
    // One width byte, one tag byte per four columns rounded up, then one offset per column; e.g. 5
    // columns at width 2 take 1 + 2 + 10 = 13 bytes.
    return 1 + std::size_t(columns + 3) / 4 + std::size_t(columns) * std::size_t(width);
}

// Gives the end of cell col's data, counted from the start of the data; offsets are read with
// memcpy because a record can begin at any byte, so they may be unaligned.
std::size_t endOf(const char* record, int columns, int col) {
    const char* ends = record + 1 + (columns + 3) / 4;
    // The width byte selects the offset type; any value other than 1 or 2 is read as 4.
    switch (record[0]) {
    case 1:
        return static_cast<unsigned char>(ends[col]);
    case 2: {
        quint16 v;
        std::memcpy(&v, ends + 2 * col, 2);
        return v;
    }
    default: {
        quint32 v;
        std::memcpy(&v, ends + 4 * col, 4);
        return v;
    }
    }
}
} // namespace

RowStore::RowStore(QVector<Kind> kinds)
    : m_kinds(std::move(kinds)), m_nextBlock(kFirstBlock), m_scratch(std::size_t(m_kinds.size())) {}

// The copy re-packs every record into new blocks of its own, so it shares no memory with other and
// drops the spare blocks and the bytes of replaced rows.
RowStore::RowStore(const RowStore& other)
    : m_kinds(other.m_kinds), m_nextBlock(kFirstBlock), m_scratch(std::size_t(m_kinds.size())) {
    m_rows.reserve(other.m_rows.size());
    for (const char* record : other.m_rows) {
        const std::size_t size = other.recordSize(record);
        char* copy = allocate(size);
        std::memcpy(copy, record, size);
        m_rows.push_back(copy);
    }
}

RowStore::~RowStore() = default;

RowStore::Kind RowStore::kindOf(const QString& declType) {
    if (declType.compare(QLatin1String("DATE"), Qt::CaseInsensitive) == 0)
        return Kind::Date;
    if (declType.compare(QLatin1String("BOOLEAN"), Qt::CaseInsensitive) == 0)
        return Kind::Boolean;
    return Kind::Other;
}

char* RowStore::allocate(std::size_t bytes) {
    // A record never spans two blocks: when the current block has too little left, its remainder
    // is abandoned and another block is taken.
    if (m_left < bytes) {
        Block block;
        // Spare blocks are tried from the back; a spare that is too small for this record is
        // popped and freed rather than kept.
        while (!m_spare.empty() && !block.data) {
            if (m_spare.back().size >= bytes)
                block = std::move(m_spare.back());
            m_spare.pop_back();
        }
        if (!block.data) {
            // A new block is at least the record's size, and the next block size doubles whichever
            // size was used.
            block.size = std::max(bytes, m_nextBlock);
            // Not zeroed: pages are touched only as rows are written into them.
            block.data.reset(new char[block.size]);
            m_nextBlock = std::min(m_nextBlock * 2, kLargestBlock);
        }
        m_free = block.data.get();
        m_left = block.size;
        // Blocks are only ever added here, so records stay valid until the store is destroyed or
        // reuse hands its blocks to another store.
        m_blocks.push_back(std::move(block));
    }
    char* p = m_free;
    m_free += bytes;
    m_left -= bytes;
    return p;
}

std::size_t RowStore::recordSize(const char* record) const {
    const int n = columnCount();
    // A record's size is its header plus the last cell's end offset; a record with no columns is
    // just its width byte.
    return headerSize(n, record[0]) + (n > 0 ? endOf(record, n, n - 1) : 0);
}

namespace {
// Most cells are a few bytes: two overlapping fixed-size copies cost less than a call to
// memcpy, and read nothing outside the source.
inline void copyCell(char* dst, const char* src, std::size_t n) {
    // e.g. n = 11 copies bytes 0–7 and then 3–10, so the overlap rewrites 3–7 with the same
    // values; below 4 bytes, three single-byte writes cover lengths 1, 2 and 3.
    if (n > 16) {
        std::memcpy(dst, src, n);
    } else if (n >= 8) {
        std::memcpy(dst, src, 8);
        std::memcpy(dst + n - 8, src + n - 8, 8);
    } else if (n >= 4) {
        std::memcpy(dst, src, 4);
        std::memcpy(dst + n - 4, src + n - 4, 4);
    } else if (n > 0) {
        dst[0] = src[0];
        dst[n / 2] = src[n / 2];
        dst[n - 1] = src[n - 1];
    }
}
} // namespace

template <typename End> void RowStore::writeCells(char* record, int columns, const Cell* cells) {
    // The first byte holds sizeof(End), which endOf and headerSize later read as the width.
    record[0] = char(sizeof(End));
    char* tags = record + 1;
    char* ends = tags + (columns + 3) / 4;
    char* data = ends + sizeof(End) * std::size_t(columns);
    std::size_t end = 0;
    unsigned packed = 0;
    for (int c = 0; c < columns; ++c) {
        const Cell& cell = cells[c];
        // Tags are packed four to a byte, low bits first, with column c at bits 2*(c%4); a full
        // byte is stored at every fourth column, and a partial last byte after the loop.
        packed |= unsigned(cell.tag) << (2 * (c & 3));
        if ((c & 3) == 3) {
            tags[c >> 2] = char(packed);
            packed = 0;
        }
        copyCell(data + end, static_cast<const char*>(cell.data), cell.size);
        end += cell.size;
        // Offsets are running ends, so a cell starts where the previous column ends; write chooses
        // End wide enough for the total data size.
        const End e = End(end);
        std::memcpy(ends + sizeof(End) * std::size_t(c), &e, sizeof(End));
    }
    if (columns & 3)
        tags[columns >> 2] = char(packed);
}

// Writes m_scratch as one record.
const char* RowStore::write(std::size_t dataSize) {
    const int n = columnCount();
    // e.g. 300 data bytes exceed 255, so the width is 2; 70000 bytes need width 4.
    const int width = dataSize <= std::numeric_limits<quint8>::max()    ? 1
                      : dataSize <= std::numeric_limits<quint16>::max() ? 2
                                                                        : 4;
    char* record = allocate(headerSize(n, width) + dataSize);
    if (width == 1)
        writeCells<quint8>(record, n, m_scratch.data());
    else if (width == 2)
        writeCells<quint16>(record, n, m_scratch.data());
    else
        writeCells<quint32>(record, n, m_scratch.data());
    return record;
}

// Integers and reals are copied into the cell's own 8-byte buffer, but text points into the
// statement's memory, so the record is written before the statement moves on.
const char* RowStore::cellsFrom(sqlite3_stmt* st, int first) {
    std::size_t total = 0;
    for (int c = 0; c < columnCount(); ++c) {
        Cell& cell = m_scratch[std::size_t(c)];
        const int i = first + c;
        switch (sqlite3_column_type(st, i)) {
        case SQLITE_NULL:
            cell.tag = Null;
            cell.size = 0;
            break;
        case SQLITE_INTEGER: {
            const qint64 v = sqlite3_column_int64(st, i);
            std::memcpy(cell.number, &v, 8);
            cell.tag = Integer;
            cell.data = cell.number;
            cell.size = 8;
            break;
        }
        case SQLITE_FLOAT: {
            const double v = sqlite3_column_double(st, i);
            std::memcpy(cell.number, &v, 8);
            cell.tag = Real;
            cell.data = cell.number;
            cell.size = 8;
            break;
        }
        default: // text, and a blob read as its bytes
            cell.tag = Text;
            cell.data = sqlite3_column_text(st, i);
            // The size is read after sqlite3_column_text, so it is the byte length of the text
            // that call returned.
            cell.size = std::size_t(sqlite3_column_bytes(st, i));
            break;
        }
        total += cell.size;
    }
    return write(total);
}

const char* RowStore::cellsFrom(const Row& values) {
    // texts keeps each converted string alive until write has copied it; a column past the end of
    // a short row reads as an invalid value and is stored as null.
    QVector<QByteArray> texts(columnCount());
    std::size_t total = 0;
    for (int c = 0; c < columnCount(); ++c) {
        Cell& cell = m_scratch[std::size_t(c)];
        const QVariant v = values.value(c);
        cell.size = 8;
        cell.data = cell.number;
        if (v.isNull() || !v.isValid()) {
            cell.tag = Null;
            cell.size = 0;
        } else if (v.typeId() == QMetaType::Bool || v.typeId() == QMetaType::Int ||
                   v.typeId() == QMetaType::UInt || v.typeId() == QMetaType::Long ||
                   v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Short) {
            // Booleans and integer types all become Integer cells, so true is stored as 1, and
            // value returns it as a bool only for a Boolean column.
            const qint64 n = v.toLongLong();
            std::memcpy(cell.number, &n, 8);
            cell.tag = Integer;
        } else if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float) {
            const double d = v.toDouble();
            std::memcpy(cell.number, &d, 8);
            cell.tag = Real;
        } else {
            // Dates and date-times are stored as DateText text, a date-time losing its time of
            // day; any other type is stored as its string form.
            if (v.typeId() == QMetaType::QDate)
                texts[c] = DateText::format(v.toDate()).toUtf8();
            else if (v.typeId() == QMetaType::QDateTime)
                texts[c] = DateText::format(v.toDateTime().date()).toUtf8();
            else
                texts[c] = v.toString().toUtf8();
            cell.tag = Text;
            cell.data = texts[c].constData();
            cell.size = std::size_t(texts[c].size());
        }
        total += cell.size;
    }
    return write(total);
}

void RowStore::appendFrom(sqlite3_stmt* st, int first) {
    m_rows.push_back(cellsFrom(st, first));
}

void RowStore::replaceFrom(int row, sqlite3_stmt* st, int first) {
    m_rows[std::size_t(row)] = cellsFrom(st, first);
}

void RowStore::append(const Row& values) {
    m_rows.push_back(cellsFrom(values));
}

void RowStore::replace(int row, const Row& values) {
    m_rows[std::size_t(row)] = cellsFrom(values);
}

void RowStore::remove(int row) {
    // Erasing shifts the later row pointers down; the record's bytes stay in their block.
    m_rows.erase(m_rows.begin() + row);
}

void RowStore::reuse(std::shared_ptr<const RowStore> old) {
    // Takes the memory only when the given pointer is its sole owner and the old store is not this
    // one.
    if (!old || old.use_count() != 1 || old.get() == this)
        return;
    // Held by nothing else, and every RowStore is made non-const (make_shared), so its memory
    // may be taken.
    auto& from = const_cast<RowStore&>(*old);
    for (Block& b : from.m_blocks)
        m_spare.push_back(std::move(b));
    from.m_blocks.clear();
    // When nothing is held yet, the old pointer vector is taken for its capacity and then emptied,
    // since its pointers refer into blocks that are now spares.
    if (m_rows.empty()) {
        m_rows.swap(from.m_rows);
        m_rows.clear();
    }
}

void RowStore::releaseSpare() {
    // The pointer vector is trimmed only when its capacity exceeds twice its size plus 1024, e.g.
    // 100 rows in a capacity of 2048, since 2048 > 1224.
    m_spare.clear();
    if (m_rows.capacity() > 2 * m_rows.size() + 1024)
        m_rows.shrink_to_fit();
}

RowStore::CellView RowStore::cell(int row, int col) const {
    const char* record = m_rows[std::size_t(row)];
    const int n = columnCount();
    // Column col's tag is in byte 1 + col/4 at bit 2*(col%4); e.g. column 5 is bits 2–3 of the
    // second tag byte.
    const auto tag = Tag((static_cast<unsigned char>(record[1 + col / 4]) >> (2 * (col % 4))) & 3);
    // A cell's bounds are two consecutive end offsets, with column 0 starting at 0.
    const std::size_t begin = col > 0 ? endOf(record, n, col - 1) : 0;
    const std::size_t end = endOf(record, n, col);
    return {tag, record + headerSize(n, record[0]) + begin, end - begin};
}

bool RowStore::isNull(int row, int col) const {
    return cell(row, col).tag == Null;
}

bool RowStore::textAt(int row, int col, const char** data, std::size_t* size) const {
    const CellView c = cell(row, col);
    if (c.tag != Text)
        return false;
    *data = c.data;
    *size = c.size;
    return true;
}

QVariant RowStore::value(int row, int col) const {
    const CellView c = cell(row, col);
    switch (c.tag) {
    case Null:
        return QVariant();
    case Integer: {
        qint64 v;
        std::memcpy(&v, c.data, 8);
        // An integer in a Boolean column reads as true when it is non-zero; a real is never turned
        // into a bool.
        if (m_kinds[col] == Kind::Boolean)
            return QVariant(v != 0);
        return QVariant(qlonglong(v));
    }
    case Real: {
        double v;
        std::memcpy(&v, c.data, 8);
        return QVariant(v);
    }
    case Text:
        break;
    }
    const QString text = QString::fromUtf8(c.data, qsizetype(c.size));
    // Text in a Date column becomes a QDate when DateText::parse accepts it, and otherwise stays
    // text.
    if (m_kinds[col] == Kind::Date) {
        if (const auto d = DateText::parse(text))
            return QVariant(*d);
    }
    return QVariant(text);
}

RowStore::Row RowStore::row(int r) const {
    Row out(columnCount());
    for (int c = 0; c < columnCount(); ++c)
        out[c] = value(r, c);
    return out;
}
