#pragma once
// A file read as a table (CSV, a worksheet): the first row as the header, every further row with
// the line or sheet row it starts on, each cell as text (Null where the file has no cell at all).
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace Interop {

using Cell = std::optional<QString>;

struct TextTable {
    QStringList header;
    QList<QList<Cell>> rows;
    QList<int> lines; // one per row: where it starts (1-based)
    QString error;    // set when the file could not be read at all
};

} // namespace Interop
