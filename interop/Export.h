#pragma once
// Contacts to a vCard file and visits, birthdays and festivals to an iCalendar file, read through
// the records layer and saved through AtomicFile: the target holds the old file or the whole new
// one. Whether an existing file may be replaced is the caller's question to the user.
#include "core/AtomicFile.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

struct sqlite3;

namespace Interop {

// Called as the rows are written; returning false cancels (nothing is saved).
using ExportProgress = std::function<bool(qint64 done, qint64 total)>;

struct ExportResult {
    bool ok = false;
    bool cancelled = false;
    int contacts = 0;  // cards written
    int events = 0;    // calendar events written
    QStringList notes; // rows left out and why
    QString error;     // for the user, when !ok and not cancelled
};

// The contacts with `keys` in that order (a key no longer there is noted and skipped), or every
// contact when `keys` is empty. On `db`, or on the shared connection when null.
ExportResult exportVCard(const QString& path, const QVector<qint64>& keys, AtomicFile::Existing existing,
                         const ExportProgress& progress = {}, sqlite3* db = nullptr);

// Every visit, every birthday with 生日提醒, every festival, lunar ones dated for `years` years
// from today (the installed clock's).
ExportResult exportICal(const QString& path, int years, AtomicFile::Existing existing,
                        const ExportProgress& progress = {}, sqlite3* db = nullptr);

} // namespace Interop
