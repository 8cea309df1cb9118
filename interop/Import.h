#pragma once
// Contacts from a file into the database: the file recognised by its content, read into rows,
// planned against what the database holds (companies matched or made, likely duplicates, values
// the forms would cut) and shown before anything is written; then written as one batch.
#include "interop/ColumnMapping.h"
#include "interop/CsvRead.h"
#include "records/CheckedRow.h"
#include "records/CompanyRecord.h"

#include <QByteArray>
#include <QHash>
#include <functional>

struct sqlite3;

namespace Interop {

enum class Format { Unknown, VCard, Csv, Xlsx };
QString formatName(Format format); // vCard, CSV, Excel

// vCard when it starts with BEGIN:VCARD (after a BOM and blank lines), xlsx when it is a zip
// archive with a workbook part, CSV when it is text; Unknown otherwise (a picture, a .doc).
Format detectFormat(const QByteArray& bytes);

// A file opened for import: its table (CSV, a worksheet) or its cards, with what the window and
// the command line must ask about.
struct Source {
    QString path;
    QByteArray bytes;
    Format format = Format::Unknown;
    QString error;             // the file cannot be imported at all; the rest is unset
    EncodingGuess encoding;    // CSV: found from the bytes; ask the user when !sure
    QStringList sheets;        // xlsx: the worksheets
    QString sheet;             // xlsx: the one read
    TextTable table;           // CSV and xlsx
    ReadResult cards;          // vCard, unless left for makePlan (OpenOptions::cardsWhenPlanned)
    bool cardsPending = false; // vCard: the cards are read by makePlan(Source&) one at a time
};

struct OpenOptions {
    Encoding encoding = Encoding::Auto; // CSV: as given instead of detected
    QString sheet;                      // xlsx: empty = 联系人 when the workbook has it, else the first
    // vCard: the cards are left in the file and read one at a time as makePlan(Source&) plans
    // them, so a large file never holds every card at once (the command line, which shows none).
    bool cardsWhenPlanned = false;
};
Source openSource(const QString& path, const OpenOptions& options = {});
// The same for bytes already read (`name` names them in messages).
Source openBytes(const QByteArray& bytes, const QString& name, const OpenOptions& options = {});
// CSV: reads the table again in `encoding`; xlsx: reads `sheet`.
void reread(Source& source, Encoding encoding);
void rereadSheet(Source& source, const QString& sheet);

// The rows of the source: the cards as read, or the table through `mapping`.
ReadResult rowsOf(const Source& source, const ColumnMapping& mapping);

enum class DuplicateChoice { Skip, Import, Update };
QString choiceName(DuplicateChoice choice);                         // 跳过 / 仍然导入 / 更新已有
std::optional<DuplicateChoice> choiceFromName(const QString& name); // skip|import|update or the Chinese

struct PlannedContact {
    int line = 0;
    // The row as it will be written (checked, cut to the forms' lengths, without 企业编号); kept
    // packed, so a plan of many rows stays small.
    Records::ContactRecord contact() const;
    const Records::CheckedRow& row() const { return m_row; }
    // Checks the row as writing it would, and keeps it; the problem when it is refused.
    std::optional<Records::Problem> setContact(Records::ContactRecord& contact);
    QString company;         // 所属企业, empty for none
    bool newCompany = false; // its 所属企业 is made by this import
    qint64 duplicateOf = 0;  // an existing contact with the same 姓名 and 手机号码 or 电子信箱
    int duplicateRow = -1;   // else an earlier row of this plan with the same (index in contacts)
    QString duplicateName;   // for the preview: that contact's 姓名 and phone or mail (or its line)
    bool isDuplicate() const { return duplicateOf != 0 || duplicateRow >= 0; }
    DuplicateChoice choice = DuplicateChoice::Skip; // for a duplicate

private:
    Records::CheckedRow m_row;
};

struct Plan {
    QList<PlannedContact> contacts;     // in file order, the rows that can be written
    QStringList newCompanies;           // made by the import, in first-use order
    QStringList matchedCompanies;       // found by their exact name
    QList<ImportProblem> problems;      // rows left out, with why
    QStringList cuts;                   // values cut to what the forms hold ("第 3 行 职务 …")
    QStringList notes;                  // what the readers reported beside the rows
    QString error;                      // the database could not be read
    QHash<QString, qint64> companyKeys; // the matched companies by name
    int duplicates() const;
    int toWrite() const; // new rows plus duplicates imported or updated
};

// Reads the companies and contacts of `db` (the shared connection when null) and plans `rows`.
Plan makePlan(ReadResult rows, sqlite3* db = nullptr);
// The same for a source that is not needed afterwards (the command line): its cards or table are
// moved out and each row let go of once planned, so a large file is never held twice.
Plan makePlan(Source& source, const ColumnMapping& mapping, sqlite3* db = nullptr);
// The same choice for every duplicate.
void chooseAll(Plan& plan, DuplicateChoice choice);

struct Outcome {
    bool ok = false;
    bool cancelled = false;
    int contacts = 0;  // new contact rows
    int updated = 0;   // existing contacts updated
    int merged = 0;    // rows of the file laid over an earlier row of the same person
    int companies = 0; // new company rows
    int skipped = 0;   // duplicates skipped and rows left out as problems
    QString error;
    QString report() const; // "导入 N 位联系人，M 家企业，跳过 K 条"
};

// Every write of the plan (the companies, the contacts, one row in 导入记录) in one batch.
// `progress(done, total)` runs after each write; false cancels and nothing is written.
Outcome applyPlan(const Plan& plan, const QString& sourceName, Format format,
                  const std::function<bool(int done, int total)>& progress = {}, sqlite3* db = nullptr);

} // namespace Interop
