#pragma once
// A contact as a file gives it, before it is matched against the database: what every reader
// (vCard, CSV, spreadsheet) hands to the import.
#include "records/ContactRecord.h"

#include <QList>
#include <QStringList>

namespace Interop {

struct ImportRow {
    int line = 0; // where the card or record starts in the file (1-based line, or sheet row)
    // The columns read; Null where the file has nothing. 所属企业 holds the organisation's name
    // as written, 企业编号 stays Null until the import matches or makes the company.
    Records::ContactRecord contact;
    QStringList notes; // values left out but worth reporting ("生日 --0315 没有年份，未导入")
};

// A card or record left out, and why.
struct ImportProblem {
    int line = 0;
    QString reason;
};

struct ReadResult {
    QList<ImportRow> rows;
    QList<ImportProblem> problems;
    QString error; // set when the file could not be read as this format at all
};

} // namespace Interop
