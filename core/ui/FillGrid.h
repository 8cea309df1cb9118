#pragma once
#include <QString>

class Grid;

// Loads "select * from" + table + condition into the grid (does nothing while GridFillEnabled
// is false). A filtered load that finds nothing says "没有找到任何数据！"; a failed query shows
// the "错误" box and leaves the grid as it was. The old rows are let go of once the query has
// compiled and its first row is read; a read failing after that (a damaged file) leaves the grid
// empty, with the "错误" box. A reload of a list after a change passes Quiet: an empty result is
// then shown without the notice.
enum class NoDataNotice { Show, Quiet };
void FillGrid(Grid& grid, const QString& table, const QString& condition,
              NoDataNotice notice = NoDataNotice::Show);
