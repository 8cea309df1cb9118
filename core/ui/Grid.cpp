/*
 * Shows the rows of a RowStore in a read-only table view and sorts them without changing the
 * store. GridModel holds the rows through a shared pointer, along with m_order (view row to stored
 * row, empty when unsorted) and cached SortKeys for one column. makeKeys turns each cell into
 * bytes whose memcmp order is the value order, class first, and orderOf sorts row indexes by those
 * bytes. applySort runs both after a sort or reset, and sort() also moves the persistent indexes.
 * Grid adds one-based rows, the clicked column and widths in twips on top of the model.
 */
#include "core/ui/Grid.h"

#include <QDate>
#include <QHeaderView>
#include <algorithm>
#include <cstring>
#include <unicode/ucol.h>
#include <unicode/ustring.h>

namespace {
// The Chinese collation orders Han characters by their pinyin (阿 < 王 < 张 < 周), before Latin
// letters; digits inside a text compare as numbers ("2号" < "10号").
UCollator* chineseCollator() {
    // Opened on the first call and never closed. It stays null when ICU cannot open the "zh"
    // collator, and every text key then uses code units instead.
    static UCollator* const c = [] {
        UErrorCode e = U_ZERO_ERROR;
        UCollator* made = ucol_open("zh", &e);
        if (U_FAILURE(e))
            return static_cast<UCollator*>(nullptr);
        ucol_setAttribute(made, UCOL_NUMERIC_COLLATION, UCOL_ON, &e);
        return made;
    }();
    return c;
}

// A cell's sort key: its class first (so empty cells, numbers, dates and text each keep
// together), then bytes that compare as the values do.
enum KeyClass : unsigned char { Empty = 0, Number = 1, Date = 2, Text = 3 };

// Writes the most significant byte first, so memcmp on the bytes orders them as the unsigned
// integers would be ordered.
void putBigEndian(std::vector<unsigned char>& out, quint64 v) {
    for (int shift = 56; shift >= 0; shift -= 8)
        out.push_back(static_cast<unsigned char>(v >> shift));
}

void putNumber(std::vector<unsigned char>& out, double d) {
    quint64 bits;
    std::memcpy(&bits, &d, sizeof bits);
    // Negative numbers reversed, positive ones above them: the bytes compare as the values.
    bits = (bits >> 63) ? ~bits : bits ^ (quint64(1) << 63);
    out.push_back(Number);
    putBigEndian(out, bits);
}

// Scratch space for making text keys, reused from row to row.
struct TextKeys {
    // These are starting sizes only; both buffers grow when a text needs more and stay grown for
    // later rows.
    std::vector<UChar> wide = std::vector<UChar>(64);
    std::vector<uint8_t> key = std::vector<uint8_t>(256);

    void put(std::vector<unsigned char>& out, const UChar* text, int32_t length) {
        out.push_back(Text);
        UCollator* c = chineseCollator();
        if (!c) { // no collator: code unit order still gives a stable order
            const auto* bytes = reinterpret_cast<const unsigned char*>(text);
            out.insert(out.end(), bytes, bytes + 2 * std::size_t(length));
            return;
        }
        // ucol_getSortKey returns the length it needs even when the buffer is too short, so the
        // buffer is grown once and the key made again.
        int32_t n = ucol_getSortKey(c, text, length, key.data(), int32_t(key.size()));
        if (std::size_t(n) > key.size()) {
            key.resize(std::size_t(n));
            n = ucol_getSortKey(c, text, length, key.data(), int32_t(key.size()));
        }
        out.insert(out.end(), key.data(), key.data() + n);
    }
    void put(std::vector<unsigned char>& out, const QString& s) {
        // Passes QString's UTF-16 code units straight through as UChar, since both are 16-bit
        // units.
        put(out, reinterpret_cast<const UChar*>(s.utf16()), int32_t(s.size()));
    }
    // Straight from the stored UTF-8: no value is made.
    void put(std::vector<unsigned char>& out, const char* data, std::size_t size) {
        UErrorCode e = U_ZERO_ERROR;
        int32_t length = 0;
        // Invalid UTF-8 becomes U+FFFD instead of making the conversion fail.
        u_strFromUTF8WithSub(wide.data(), int32_t(wide.size()), &length, data, int32_t(size), 0xFFFD, nullptr,
                             &e);
        // A text that exactly fills the buffer leaves no room for the terminator and comes back as
        // a warning. In either case length holds the units needed, so the buffer grows to length +
        // 1 and the conversion runs again.
        if (e == U_BUFFER_OVERFLOW_ERROR || e == U_STRING_NOT_TERMINATED_WARNING) {
            wide.resize(std::size_t(length) + 1);
            e = U_ZERO_ERROR;
            u_strFromUTF8WithSub(wide.data(), int32_t(wide.size()), &length, data, int32_t(size), 0xFFFD,
                                 nullptr, &e);
        }
        // Any other failure goes through QString's decoder instead, so every cell still gets a
        // key.
        if (U_FAILURE(e)) {
            put(out, QString::fromUtf8(data, qsizetype(size)));
            return;
        }
        put(out, wide.data(), length);
    }
};

struct Keyed {
    quint64 prefix; // the key's first eight bytes: most comparisons end here
    // Where the key starts in SortKeys::bytes, and how many bytes it has.
    quint32 offset;
    quint32 size;
    // The stored row index; it also breaks ties between equal keys.
    int row;
};
} // namespace

struct GridModel::SortKeys {
    // Stays -1 until keys are made, so an empty cache never matches a real column.
    int col = -1;
    std::vector<unsigned char> bytes;
    std::vector<Keyed> keyed;
};

namespace {
std::shared_ptr<GridModel::SortKeys> makeKeys(const RowStore& rows, int col) {
    auto keys = std::make_shared<GridModel::SortKeys>();
    keys->col = col;
    std::vector<unsigned char>& bytes = keys->bytes;
    std::vector<Keyed>& keyed = keys->keyed;
    const int n = rows.rowCount();
    // Reserves an estimate of 32 bytes per row, to avoid most regrowth.
    bytes.reserve(std::size_t(n) * 32);
    keyed.resize(static_cast<std::size_t>(n));
    TextKeys text;
    // A DATE column skips the UTF-8 path, because its text must go through value() to become a
    // QDate that sorts by day.
    const bool dates = rows.kind(col) == RowStore::Kind::Date;
    for (int r = 0; r < n; ++r) {
        const std::size_t at = bytes.size();
        const char* utf8 = nullptr;
        std::size_t size = 0;
        if (!dates && rows.textAt(r, col, &utf8, &size)) {
            // Empty text gets the same one-byte key as Null, so the two sort together.
            if (size == 0)
                bytes.push_back(Empty);
            else
                text.put(bytes, utf8, size);
            Keyed& k = keyed[std::size_t(r)];
            k.offset = quint32(at);
            k.size = quint32(bytes.size() - at);
            k.row = r;
            continue;
        }
        const QVariant v = rows.value(r, col);
        switch (v.typeId()) {
        case QMetaType::LongLong:
            putNumber(bytes, double(v.toLongLong()));
            break;
        case QMetaType::Double:
            putNumber(bytes, v.toDouble());
            break;
        case QMetaType::Bool:
            // A bool sorts as the number 0 or 1, among the other numbers.
            putNumber(bytes, v.toBool() ? 1 : 0);
            break;
        case QMetaType::QDate:
            bytes.push_back(Date);
            // Uses the Julian day with its sign bit flipped, so negative days still come first in
            // byte order.
            putBigEndian(bytes, quint64(v.toDate().toJulianDay()) ^ (quint64(1) << 63));
            break;
        case QMetaType::QString: {
            const QString s = v.toString();
            if (s.isEmpty())
                bytes.push_back(Empty);
            else
                text.put(bytes, s);
            break;
        }
        default: // Null, or a blob
            // A null cell's key is the single Empty byte. Any other value gets a bare Text byte,
            // which sorts before every text with content.
            bytes.push_back(v.isValid() ? Text : Empty);
            break;
        }
        Keyed& k = keyed[std::size_t(r)];
        k.offset = quint32(at);
        k.size = quint32(bytes.size() - at);
        k.row = r;
    }
    // The first eight bytes, zero-padded when the key is shorter, are packed big-endian. Comparing
    // two prefixes as integers then gives what memcmp on those bytes gives; a one-byte Empty key
    // has prefix 0.
    for (Keyed& k : keyed) {
        unsigned char head[8] = {};
        std::memcpy(head, bytes.data() + k.offset, std::min<std::size_t>(8, k.size));
        quint64 p = 0;
        for (unsigned char b : head)
            p = (p << 8) | b;
        k.prefix = p;
    }
    return keys;
}

// The stored rows in key order; the keys themselves stay as they were made.
std::vector<int> orderOf(const GridModel::SortKeys& keys, Qt::SortOrder order) {
    // Sorts a copy, so the cached keys keep stored-row order for the next sort of the same column.
    std::vector<Keyed> keyed = keys.keyed;
    const int n = int(keyed.size());
    const unsigned char* base = keys.bytes.data();
    // <0, 0, >0 as key a sorts before, with or after key b.
    auto compare = [base](const Keyed& a, const Keyed& b) {
        if (a.prefix != b.prefix)
            return a.prefix < b.prefix ? -1 : 1;
        // When the prefixes are equal, the bytes decide, compared over the shorter key's length.
        const int m = std::memcmp(base + a.offset, base + b.offset, std::min(a.size, b.size));
        if (m != 0)
            return m;
        // When one key is the start of the other, the shorter key sorts first.
        return a.size == b.size ? 0 : (a.size < b.size ? -1 : 1);
    };
    // Equal keys keep the stored order in either direction.
    if (order == Qt::AscendingOrder)
        std::sort(keyed.begin(), keyed.end(), [&](const Keyed& a, const Keyed& b) {
            const int c = compare(a, b);
            return c != 0 ? c < 0 : a.row < b.row;
        });
    else
        std::sort(keyed.begin(), keyed.end(), [&](const Keyed& a, const Keyed& b) {
            // Only the key comparison is reversed; ties stay in ascending stored order. Rows 3 and
            // 7 with equal keys come out 3 then 7 in both directions, so descending is not the
            // ascending list reversed.
            const int c = compare(a, b);
            return c != 0 ? c > 0 : a.row < b.row;
        });
    std::vector<int> out(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        out[std::size_t(i)] = keyed[std::size_t(i)].row;
    return out;
}
} // namespace

std::vector<int> GridModel::sortedOrder(const RowStore& rows, int col, Qt::SortOrder order) {
    // Makes fresh keys on every call; nothing is cached here.
    return orderOf(*makeKeys(rows, col), order);
}

QVariant GridModel::data(const QModelIndex& index, int role) const {
    // Only display text is given; every other role gets an empty value.
    if (role != Qt::DisplayRole || !index.isValid())
        return {};
    return cell(index.row(), index.column());
}

QVariant GridModel::headerData(int section, Qt::Orientation o, int role) const {
    if (role == Qt::DisplayRole && o == Qt::Horizontal)
        return m_header.value(section);
    // A first click on a header sorts ascending.
    if (role == Qt::InitialSortOrderRole && o == Qt::Horizontal)
        return int(Qt::AscendingOrder);
    return QAbstractTableModel::headerData(section, o, role);
}

void GridModel::applySort() {
    m_order.clear();
    const int col = sortColumn();
    // No sort column, an out-of-range column or fewer than two rows leaves m_order empty, so the
    // rows stay in stored order.
    if (col >= 0 && m_rows && col < m_rows->columnCount() && m_rows->rowCount() > 1) {
        // Keys are remade only for a new column; reversing the order reuses them.
        if (!m_keys || m_keys->col != col)
            m_keys = makeKeys(*m_rows, col);
        m_order = orderOf(*m_keys, m_sortOrder);
    }
}

void GridModel::sort(int column, Qt::SortOrder order) {
    // A negative column clears the sort name, while a column past the header is ignored.
    if (column >= m_header.size())
        return;
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // The current row and the selection stay on their rows, wherever those go.
    const QModelIndexList before = persistentIndexList();
    // Records the stored row behind each persistent index, read through the order still in place.
    QVector<int> storedBefore;
    for (const QModelIndex& i : before)
        storedBefore << stored(i.row());
    m_sortName = column < 0 ? QString() : m_header.value(column);
    m_sortOrder = order;
    applySort();
    // place inverts the new order: m_order {2,0,1} gives place {1,2,0}, so an index on stored row
    // 0 moves to view row 1. With no order, view rows and stored rows match.
    std::vector<int> place(m_order.size());
    for (std::size_t i = 0; i < m_order.size(); ++i)
        place[std::size_t(m_order[i])] = int(i);
    QModelIndexList after;
    for (int k = 0; k < before.size(); ++k)
        after << index(m_order.empty() ? storedBefore[k] : place[std::size_t(storedBefore[k])],
                       before[k].column());
    changePersistentIndexList(before, after);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void GridModel::reset(const QStringList& header, std::shared_ptr<const RowStore> rows) {
    beginResetModel();
    m_header = header;
    m_rows = std::move(rows);
    m_keys.reset(); // new rows (perhaps in the old rows' memory)
    // Applies the sort already chosen to the new rows.
    applySort();
    endResetModel();
}

// Hands the rows back and empties the model inside a reset, so views drop their indexes before the
// caller reuses that memory.
std::shared_ptr<const RowStore> GridModel::take() {
    beginResetModel();
    m_header.clear();
    m_order.clear();
    m_keys.reset();
    auto rows = std::move(m_rows); // leaves m_rows empty
    endResetModel();
    return rows;
}

QString GridModel::cell(int r, int c) const {
    // The store may have fewer columns than the header. Such cells, and any out-of-range cell,
    // come back empty.
    if (r < 0 || r >= rowCount() || c < 0 || c >= m_header.size() || c >= m_rows->columnCount())
        return {};
    return Recordset::Text(m_rows->value(stored(r), c));
}

Grid::Grid(QWidget* parent) : QTableView(parent), m_model(this) {
    setModel(&m_model);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    verticalHeader()->hide();
    // Fixed row heights keep large lists fast.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setHighlightSections(false);
    // Unsorted until the user clicks a header: the query's own order comes first.
    horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    setSortingEnabled(true);
    // m_col is set before Click or DblClick is emitted, so handlers see the clicked column.
    connect(this, &QTableView::clicked, this, [this](const QModelIndex& i) {
        m_col = i.column();
        Q_EMIT Click();
    });
    connect(this, &QTableView::doubleClicked, this, [this](const QModelIndex& i) {
        m_col = i.column();
        Q_EMIT DblClick();
    });
}

void Grid::showSortIndicator() {
    // The model sorted the rows already; the header only shows it.
    QHeaderView* h = horizontalHeader();
    // Signals are blocked so the header's change does not start a second sort through the view;
    // the earlier blocked state is then restored.
    const bool blocked = h->blockSignals(true);
    h->setSortIndicator(m_model.sortColumn(), m_model.sortOrder());
    h->blockSignals(blocked);
}

void Grid::Clear() {
    // Null rows and no header leave the model empty.
    m_model.reset({}, nullptr);
}

void Grid::Bind(const Recordset& rs) {
    m_model.reset(rs.FieldNames(), rs.Store());
    showSortIndicator();
    // Rows are one-based here, with 1 as the first data row.
    if (m_model.rowCount() > 0)
        SetRow(1);
}

void Grid::SortBy(int col, Qt::SortOrder order) {
    // setSortIndicator emits nothing when the section and order are unchanged, so that case sorts
    // the model directly.
    QHeaderView* h = horizontalHeader();
    // A changed indicator sorts through the view, as a click does (sortByColumn would sort twice).
    if (h->sortIndicatorSection() != col || h->sortIndicatorOrder() != order)
        h->setSortIndicator(col, order);
    else
        m_model.sort(col, order);
}

int Grid::Row() const {
    const QModelIndex i = currentIndex();
    // One-based; 0 when there is no current row.
    return i.isValid() ? i.row() + 1 : 0;
}

void Grid::SetRow(int row) {
    // An out-of-range row clears the current index. m_col is clamped into the columns: with 5
    // columns, an m_col of 9 gives column 4.
    if (row < 1 || row > m_model.rowCount()) {
        setCurrentIndex({});
        return;
    }
    setCurrentIndex(m_model.index(row - 1, qBound(0, m_col, qMax(0, m_model.columnCount() - 1))));
}

QString Grid::TextMatrix(int row, int col) const {
    // Row 0 is the header and data rows start at 1.
    if (row == 0)
        return m_model.header().value(col);
    return m_model.cell(row - 1, col);
}

int Grid::FindRow(int col, const QString& text) const {
    // Returns the first row whose displayed text matches, one-based, or 0 when none does.
    for (int r = 0; r < m_model.rowCount(); ++r)
        if (m_model.cell(r, col) == text)
            return r + 1;
    return 0;
}

void Grid::SelectKept(qint64 key, int place) {
    // A positive key is searched for as text in column 0. Without a match, a positive place is
    // used, capped at Rows() - 1: place 5 with Rows() 4 gives row 3.
    int row = key > 0 ? FindRow(0, QString::number(key)) : 0;
    if (row == 0 && place > 0)
        row = std::min(place, Rows() - 1);
    if (row > 0)
        SetRow(row);
}

void Grid::SetColWidth(int col, int twips) {
    // Uses 15 twips per pixel, truncated: 1500 twips gives 100 pixels and 20 gives 1.
    setColumnWidth(col, twips / 15);
}
