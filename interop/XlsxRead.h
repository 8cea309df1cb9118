#pragma once
// A worksheet of an .xlsx workbook as a table: shared and inline strings (with their _xHHHH_
// escapes), numbers as they read (whole numbers with all their digits, never 1.38E+10, zero
// padding of a "000000" format kept), dates of date formats as yyyy-MM-dd.
#include "interop/TextTable.h"

#include <QByteArray>

namespace Interop {

// Whether the bytes are a zip archive holding a workbook part.
bool looksLikeXlsx(const QByteArray& bytes);

// The names of the worksheets in workbook order; empty with `error` set when the file is no
// readable workbook.
QStringList xlsxSheetNames(const QByteArray& bytes, QString* error);

// The sheet named `sheet` (empty: the first) as a table, its first row the header.
TextTable readXlsx(const QByteArray& bytes, const QString& sheet = QString());

} // namespace Interop
