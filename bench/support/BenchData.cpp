/*
 * Helpers that the benchmarks share. makeContacts runs an external init tool in a folder, then
 * fills the new database with bulk rows and sets DbPath. addVisits, addCompanies and CClient all
 * read DbPath, so makeContacts has to run before them. CClient opens its own keyed SQLite
 * connection, sets its cache size before any timing, and times plain prepare/step selects, folding
 * each column value into a sink. The remaining functions parse a row count, take medians and read
 * per-thread CPU time. Every failure is printed on stderr.
 */
#include "bench/support/BenchData.h"
#include "tests/support/BulkRows.h"

#include "core/Database.h"
#include "core/SqlCipher.h"
#include "core/modDBCommand.h"

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QVariantList>
#include <algorithm>
#include <cstdio>
#include <ctime>

namespace BenchData {

// BulkRows reports its failure through `error`; this wrapper prints it and passes the result on,
// and addCompanies below does the same.
bool addVisits(int visits, const QDate& around) {
    QString error;
    const bool ok = BulkRows::addVisits(DbPath, visits, around, &error);
    if (!ok)
        std::fprintf(stderr, "visits failed: %s\n", qPrintable(error));
    return ok;
}

bool addCompanies(int companies) {
    QString error;
    const bool ok = BulkRows::addCompanies(DbPath, companies, &error);
    if (!ok)
        std::fprintf(stderr, "companies failed: %s\n", qPrintable(error));
    return ok;
}

// Only argv[1] is read, and it is lowercased, so "1M" works too. A zero, negative or non-numeric
// value falls back: "250" gives 250, while "-5" or "abc" gives `fallback`.
int rowsFromArgs(int argc, char** argv, int fallback) {
    if (argc < 2)
        return fallback;
    const QString a = QString::fromLocal8Bit(argv[1]).toLower();
    if (a == QLatin1String("1m") || a == QLatin1String("--million"))
        return 1000000;
    bool ok = false;
    const int n = a.toInt(&ok);
    return ok && n > 0 ? n : fallback;
}

// The vector is taken by value so that sorting leaves the caller's copy alone, and an empty one
// gives -1. For {3, 1, 2, 4} the sorted values are {1, 2, 3, 4}; n is 4, which is even, so the
// result is (2 + 3) / 2 = 2.5.
double median(QVector<double> values) {
    if (values.isEmpty())
        return -1;
    std::sort(values.begin(), values.end());
    const int n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double threadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    // Seconds and nanoseconds are both turned into milliseconds: 1 s and 500 000 000 ns give 1500.
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

CClient::CClient(const QString& cacheSize) {
    QString error;
    // Only the key comes from the parsed connection string; the path is DbPath.
    const auto target = Database::parseConnectionString(ConnectionString());
    auto h = SqlCipher::openOneThread(DbPath, target.key, &error);
    if (h && !SqlCipher::exec(h.get(),
                              QStringLiteral("PRAGMA cache_size = %1;").arg(cacheSize).toUtf8().constData(),
                              &error))
        h.reset();
    if (!h)
        std::fprintf(stderr, "C client: %s\n", qPrintable(error));
    m_db = h.release();
}

CClient::~CClient() {
    sqlite3_close_v2(m_db);
    if (m_sink == 42) // keeps the reads from being optimised away
        std::fprintf(stderr, " ");
}

double CClient::select(const QString& sql, int* rows, double* cpu) {
    const double cpuStart = threadCpuMs();
    QElapsedTimer t;
    t.start();
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt* st = nullptr;
    // When prepare fails, -1 comes back without `rows` or `cpu` being written.
    if (sqlite3_prepare_v2(m_db, text.constData(), text.size(), &st, nullptr) != SQLITE_OK) {
        sqlite3_finalize(st);
        return -1;
    }
    int n = 0, rc;
    const int cols = sqlite3_column_count(st);
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        ++n;
        // Every column of every row is read, so the cost of fetching the values is part of the
        // time, and the sink gives each read a use.
        for (int c = 0; c < cols; ++c) {
            switch (sqlite3_column_type(st, c)) {
            case SQLITE_NULL:
                break;
            case SQLITE_INTEGER:
                m_sink += quint64(sqlite3_column_int64(st, c));
                break;
            case SQLITE_FLOAT:
                m_sink += quint64(sqlite3_column_double(st, c));
                break;
            default: {
                const unsigned char* p = sqlite3_column_text(st, c);
                const int bytes = sqlite3_column_bytes(st, c);
                // Text and blobs add their byte count plus their last byte, which makes SQLite
                // produce the value itself; an empty value adds 0.
                m_sink += quint64(bytes) + (bytes ? p[bytes - 1] : 0);
            }
            }
        }
    }
    sqlite3_finalize(st);
    const double ms = t.nsecsElapsed() / 1e6;
    if (cpu)
        *cpu = threadCpuMs() - cpuStart;
    *rows = n;
    // `rows` and `cpu` are filled in even when the step loop stopped on an error; only the return
    // value tells that apart, being -1 unless stepping ended with SQLITE_DONE.
    return rc == SQLITE_DONE ? ms : -1;
}

QString sharedCacheSize() {
    QString m;
    auto rs = ExecuteSql(QStringLiteral("PRAGMA cache_size"), m);
    // Exactly one row is expected; anything else gives an empty string.
    return rs && rs->RecordCount() == 1 ? Recordset::Text(rs->Value(0)) : QString();
}

qint64 cacheUsed(sqlite3* db) {
    int current = 0, high = 0;
    // Only the current figure is returned and the high-water mark is ignored; -1 comes back when
    // the status call fails.
    return sqlite3_db_status(db, SQLITE_DBSTATUS_CACHE_USED, &current, &high, 0) == SQLITE_OK ? current : -1;
}

bool makeContacts(const QString& home, int contacts, int remindEvery) {
    QProcess init;
    init.start(QStringLiteral(TOBRIN_INITDB_PATH), {home});
    // A tool that fails to start, does not finish within the wait, or exits non-zero all count as
    // failure. DbPath is changed only after the init succeeded.
    if (!init.waitForFinished() || init.exitCode() != 0) {
        std::fprintf(stderr, "init failed\n");
        return false;
    }
    DbPath = QDir(home).filePath(QStringLiteral("Tobrin.dat"));
    QString error;
    if (!BulkRows::addContacts(DbPath, contacts, remindEvery, &error)) {
        std::fprintf(stderr, "fill failed: %s\n", qPrintable(error));
        return false;
    }
    return true;
}

} // namespace BenchData
