#pragma once
// Which column of a table goes into which column of 联系人: guessed from the header names
// (Chinese and English, the headers Google Contacts, Outlook and the program's own spreadsheet
// export write), changed by the user, kept as JSON for the next file of the same kind.
#include "interop/ImportRow.h"
#include "interop/TextTable.h"

#include <QByteArray>
#include <functional>

namespace Interop {

// The choice for a column that is left out.
QString skipTarget(); // 不导入
// Given and family name: joined into 姓名 where the file has no full name.
QString givenNameTarget();  // 名
QString familyNameTarget(); // 姓

// What a column can go into, in the order the choosers list them: 不导入, the 联系人 columns a
// file can fill (not the key, not 企业编号: the company is found by its name), 姓, 名.
QStringList mappingTargets();

struct ColumnMapping {
    QStringList targets; // one per header column: an entry of mappingTargets()
};

// The best guess for a header: each 联系人 column goes to at most one column, the one whose name
// fits best; the rest are not imported.
ColumnMapping guessMapping(const QStringList& header);

// {"columns": {"header name": "target", ...}} for the header of a table.
QByteArray mappingToJson(const QStringList& header, const ColumnMapping& mapping);
// The saved mapping laid over the guess for `header`; columns it does not name keep the guess.
// nullopt with `error` set when the JSON is not a mapping or names a target that does not exist.
std::optional<ColumnMapping> mappingFromJson(const QByteArray& json, const QStringList& header,
                                             QString* error);

// The rows of the table as contacts. Several columns into one target are joined with a space;
// an empty cell is no value. A row without any value is left out silently. A table moved in is
// let go of row by row.
ReadResult applyMapping(TextTable table, const ColumnMapping& mapping);
// The same one row at a time: `took` gets each contact as it is made.
void applyMapping(TextTable table, const ColumnMapping& mapping,
                  const std::function<void(ImportRow&&)>& took);

} // namespace Interop
