#pragma once
// The list grid: a table view over our own model with the operations the windows use.
// Row 0 is the header row, data rows are 1…n, so "current row < 1" means nothing selected.
// A click on a column header sorts by it (ascending, then descending); rows keep the query's
// order until then, and a reload keeps the chosen column and direction.
#include "core/Recordset.h"

#include <QAbstractTableModel>
#include <QTableView>
#include <vector>

class GridModel final : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() || !m_rows ? 0 : m_rows->rowCount();
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : m_header.size();
    }
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    // Column -1 goes back to the query's order.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // Shows `rows` (null: none); the rows held before are let go of first. A chosen sort column
    // that the new header still has orders the new rows too.
    void reset(const QStringList& header, std::shared_ptr<const RowStore> rows);
    // Empties the model and hands over the rows it showed.
    std::shared_ptr<const RowStore> take();
    QString cell(int dataRow, int col) const;
    const QStringList& header() const { return m_header; }
    // The sort column (-1: the query's order) and direction.
    int sortColumn() const { return m_sortName.isEmpty() ? -1 : int(m_header.indexOf(m_sortName)); }
    Qt::SortOrder sortOrder() const { return m_sortOrder; }

    // The stored row indexes of `rows` in the order of column `col`: empty cells (Null or "")
    // first, then numbers by value, dates by day, text by the Chinese (pinyin) collation; equal
    // cells keep their stored order. Each cell's key is made once, not per comparison.
    static std::vector<int> sortedOrder(const RowStore& rows, int col, Qt::SortOrder order);

    // The keys of one column's cells, made once and kept while the rows stay: clicking the same
    // header again (the other direction) only sorts.
    struct SortKeys;

private:
    int stored(int r) const { return m_order.empty() ? r : m_order[std::size_t(r)]; }
    void applySort();

    QStringList m_header;
    // Shared with the recordset, not copied. Model row i is stored row m_order[i] (stored row
    // i while unsorted).
    std::shared_ptr<const RowStore> m_rows;
    std::vector<int> m_order;
    std::shared_ptr<SortKeys> m_keys; // of the rows shown, for column m_keys->col
    QString m_sortName;               // kept by name: a reload may bring other columns
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};

class Grid : public QTableView {
    Q_OBJECT
public:
    explicit Grid(QWidget* parent = nullptr);

    void Clear();
    // Empties the grid and hands over its rows (a reload lends their memory to the new ones).
    std::shared_ptr<const RowStore> TakeRows() { return m_model.take(); }
    // Shows the recordset's rows and field names (a later write to the recordset does not show);
    // the first data row becomes current.
    void Bind(const Recordset& rs);
    void Refresh() { viewport()->update(); }

    int Rows() const { return m_model.rowCount() + 1; }
    int Cols() const { return m_model.columnCount(); }
    int Row() const;
    void SetRow(int row);
    int Col() const { return m_col; }
    void SetCol(int col) { m_col = col; }
    QString Text() const { return TextMatrix(Row(), m_col); }
    QString TextMatrix(int row, int col) const;
    void SetColWidth(int col, int twips);
    QStringList Header() const { return m_model.header(); }
    // The first data row whose column `col` reads `text`; 0 when none.
    int FindRow(int col, const QString& text) const;
    // After a reload: makes current the row whose key (column 0) is `key`, else the row at `place`
    // (the last row when fewer are left); nothing when neither is given.
    void SelectKept(qint64 key, int place);
    // Sorts as a click on the header does (column -1: the query's order).
    void SortBy(int col, Qt::SortOrder order);
    int SortColumn() const { return m_model.sortColumn(); }
    Qt::SortOrder SortOrder() const { return m_model.sortOrder(); }

Q_SIGNALS:
    void Click();
    void DblClick();

private:
    void showSortIndicator();

    GridModel m_model;
    int m_col = 0;
};
