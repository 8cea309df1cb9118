#pragma once
// A program folder with a fresh Tobrin.dat holding many contacts, for the benchmarks.
#include "tests/support/ProcessMemory.h"

#include <QDate>
#include <QString>
#include <QVector>

struct sqlite3;

namespace BenchData {
// Runs the init tool in `home`, adds `contacts` contacts and sets DbPath. False with a message
// on stderr when anything failed. The rows are those of BulkRows (tests/support): every
// `remindEvery`-th contact wants a birthday reminder.
bool makeContacts(const QString& home, int contacts, int remindEvery = 1);
// Adds companies named "<city>第<n>贸易有限公司" over ten cities to DbPath.
bool addCompanies(int companies);
// Adds visits around a date to DbPath, every second one with a reminder period.
bool addVisits(int visits, const QDate& around);

// The row count of a run: `fallback`, or the number given as the first argument ("1m" for a
// million, "--million" too).
int rowsFromArgs(int argc, char** argv, int fallback);

// The process's resident memory, its peak and a new peak (tests/support).
using ProcessMemory::peakResidentBytes;
using ProcessMemory::resetPeak;
using ProcessMemory::residentBytes;

double median(QVector<double> values);
// CPU time of the calling thread, in milliseconds: beside the wall clock, it shows how much of a
// difference is waiting on a loaded machine.
double threadCpuMs();

// The baseline the database layer is measured against: a plain C client on its own connection
// to DbPath, opened as the shared one is (no per-call locking) and keyed, with `cacheSize` set,
// all before any timing; it does prepare/step and reads every column of every row.
class CClient {
public:
    explicit CClient(const QString& cacheSize);
    ~CClient();
    bool ok() const { return m_db != nullptr; }
    // Milliseconds for `sql`, -1 on failure; `rows` gets the row count, `cpu` the thread's CPU
    // time for it.
    double select(const QString& sql, int* rows, double* cpu = nullptr);
    sqlite3* handle() const { return m_db; }

private:
    sqlite3* m_db = nullptr;
    quint64 m_sink = 0;
};

// The cache_size the shared connection runs with ("PRAGMA cache_size"), empty on failure.
QString sharedCacheSize();
// Bytes the page cache of a connection holds now.
qint64 cacheUsed(sqlite3* db);
} // namespace BenchData
