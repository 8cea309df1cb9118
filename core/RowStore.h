#pragma once
// The rows of a query held compactly. Each row is one record in large shared blocks: its cells'
// storage classes packed two bits each (so Null stays apart from ""), the end of each cell as a
// small offset, then the cells themselves (integers and reals as 8 bytes, text as the engine's
// UTF-8). A value becomes a QVariant only when it is asked for, so a list costs its text plus a
// few bytes a cell instead of a QVariant and a QString per cell. Rows are addressed by their
// stored index; a view can order them by a permutation of those indexes.
#include <QVariant>
#include <QVector>
#include <cstddef>
#include <memory>
#include <vector>

struct sqlite3_stmt;

class RowStore {
public:
    // What a column's declared type makes of a value: DATE text that reads as a date becomes a
    // QDate, a BOOLEAN integer a bool.
    enum class Kind : unsigned char { Other, Date, Boolean };
    using Row = QVector<QVariant>;

    explicit RowStore(QVector<Kind> kinds);
    // A deep copy, holding only the live rows.
    RowStore(const RowStore& other);
    RowStore& operator=(const RowStore&) = delete;
    ~RowStore();

    static Kind kindOf(const QString& declType);

    int rowCount() const { return int(m_rows.size()); }
    int columnCount() const { return m_kinds.size(); }
    Kind kind(int col) const { return m_kinds[col]; }

    // The current row of `st`, its result columns from `first` on.
    void appendFrom(sqlite3_stmt* st, int first);
    void replaceFrom(int row, sqlite3_stmt* st, int first);
    // Values kept as the engine would store them when they are bound (bool → 0/1, QDate → ISO
    // text), so they read back as a row read from the file would.
    void append(const Row& values);
    void replace(int row, const Row& values);
    void remove(int row);

    // Takes the memory of `old` (when nothing else holds it) for the rows appended next, so a
    // reload writes into pages already in use instead of fresh ones; `old` is let go of either
    // way. releaseSpare() gives back what the new rows did not need.
    void reuse(std::shared_ptr<const RowStore> old);
    void releaseSpare();

    // Null → an invalid QVariant; integers → qlonglong (bool for BOOLEAN); reals → double;
    // text → QString (QDate for DATE text that reads as a date).
    QVariant value(int row, int col) const;
    bool isNull(int row, int col) const;
    // A text cell's UTF-8 bytes as stored, without making a value (for code that reads every
    // row of a column, as a sort does); false for a cell that holds no text.
    bool textAt(int row, int col, const char** data, std::size_t* size) const;
    Row row(int row) const;

private:
    enum Tag : unsigned char { Null = 0, Integer = 1, Real = 2, Text = 3 };
    struct Cell {
        const void* data;
        std::size_t size;
        Tag tag;
        unsigned char number[8];
    };
    struct CellView {
        Tag tag;
        const char* data;
        std::size_t size;
    };

    const char* cellsFrom(sqlite3_stmt* st, int first);
    const char* cellsFrom(const Row& values);
    const char* write(std::size_t dataSize);
    template <typename End> static void writeCells(char* record, int columns, const Cell* cells);
    char* allocate(std::size_t bytes);
    CellView cell(int row, int col) const;
    std::size_t recordSize(const char* record) const;

    QVector<Kind> m_kinds;
    struct Block {
        std::unique_ptr<char[]> data;
        std::size_t size = 0;
    };
    std::vector<const char*> m_rows;
    std::vector<Block> m_blocks;
    std::vector<Block> m_spare;
    char* m_free = nullptr;
    std::size_t m_left = 0;
    std::size_t m_nextBlock;
    std::vector<Cell> m_scratch;
};
