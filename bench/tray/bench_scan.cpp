// The reminder scan as the tray runs it (its own thread and read-only connection, the outcome
// handed back to this thread) against a C client running the same selects on a connection opened
// beforehand, in the same run. A timer on this thread records its largest delay while the scan
// runs: that is how long the window could not answer. Last, writes on the shared connection
// during a scan: each waits for the range the scan is reading, not for the whole table.
//
// bench_scan [contacts | 1m]: 100 000 contacts by default (10 % want a birthday reminder) and a
// tenth as many visits; "1m" for a million contacts.
#include "bench/support/BenchData.h"
#include "bench/support/Result.h"
#include "core/Database.h"
#include "core/SqlCipher.h"
#include "core/modDBCommand.h"
#include "tests/support/BulkRows.h"
#include "tray/ReminderScanner.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <limits>

namespace {
constexpr int kRemindEvery = 10;
constexpr int kRuns = 5;
constexpr int kProbeMs = 5;

int count(const ReminderOutcome& o, ReminderItem::Kind kind) {
    return int(std::count_if(o.items.begin(), o.items.end(),
                             [kind](const ReminderItem& i) { return i.kind == kind; }));
}

// CPU time of the whole process: the scan's worker and the idle UI thread.
double processCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

struct ScanRun {
    double ms = -1;
    double cpuMs = 0;
    double uiDelayMs = 0; // the probe's largest lateness while the scan ran
    ReminderOutcome outcome;
};

// `now` is fixed for the whole run, so a run across midnight still checks the data made for it.
ScanRun scanOnce(ReminderScanner& scanner, const Database::Target& target, const QDateTime& now) {
    ScanRun r;
    QEventLoop loop;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(kProbeMs);
    QElapsedTimer sinceTick;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        r.uiDelayMs = std::max(r.uiDelayMs, sinceTick.nsecsElapsed() / 1e6 - kProbeMs);
        sinceTick.restart();
    });
    const auto done =
        QObject::connect(&scanner, &ReminderScanner::finished, &loop, [&](const ReminderOutcome& o) {
            r.outcome = o;
            loop.quit();
        });
    const double cpuStart = processCpuMs();
    QElapsedTimer t;
    t.start();
    sinceTick.start();
    probe.start();
    scanner.start(target, now, false);
    loop.exec();
    r.ms = t.nsecsElapsed() / 1e6;
    r.cpuMs = processCpuMs() - cpuStart;
    // The last stretch up to the outcome counts too.
    r.uiDelayMs = std::max(r.uiDelayMs, sinceTick.nsecsElapsed() / 1e6 - kProbeMs);
    QObject::disconnect(done);
    return r;
}

// The scan's statements through the plain C API: for each range its first rowid, then the range.
double cOnce(BenchData::CClient& c, const QDate& today, double* cpu) {
    const double cpuStart = BenchData::threadCpuMs();
    QElapsedTimer t;
    t.start();
    int rows = 0;
    const auto ranges = [&](const QString& table, auto&& sql) {
        for (qint64 from = std::numeric_limits<qint64>::min();;) {
            const QByteArray next = ReminderSql::firstRowid(table, from).toUtf8();
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v2(c.handle(), next.constData(), next.size(), &st, nullptr);
            const bool found = sqlite3_step(st) == SQLITE_ROW && sqlite3_column_type(st, 0) != SQLITE_NULL;
            const qint64 first = found ? sqlite3_column_int64(st, 0) : 0;
            sqlite3_finalize(st);
            if (!found)
                return true;
            const qint64 last = first + ReminderSql::kRangeRows - 1;
            if (c.select(sql(first, last), &rows) < 0)
                return false;
            from = last + 1;
        }
    };
    const bool ok = ranges(QStringLiteral("联系人"),
                           [&](qint64 a, qint64 b) { return ReminderSql::birthdays(today, a, b); }) &&
                    ranges(QStringLiteral("拜访"),
                           [&](qint64 a, qint64 b) { return ReminderSql::appointments(today, a, b); }) &&
                    c.select(ReminderSql::festivals(), &rows) >= 0;
    *cpu = BenchData::threadCpuMs() - cpuStart;
    return ok ? t.nsecsElapsed() / 1e6 : -1;
}

// The same probe with no scan running, for as long as all the scans took: the delay a busy
// machine alone gives this thread, the control for the figure above.
double idleDelay(double totalMs) {
    double delay = 0;
    QEventLoop loop;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(kProbeMs);
    QElapsedTimer sinceTick;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        delay = std::max(delay, sinceTick.nsecsElapsed() / 1e6 - kProbeMs);
        sinceTick.restart();
    });
    QTimer::singleShot(int(totalMs), &loop, &QEventLoop::quit);
    sinceTick.start();
    probe.start();
    loop.exec();
    return delay;
}

// Writes on the shared connection every 20 ms while a scan runs; the longest one in ms.
double longestWriteDuringScan(ReminderScanner& scanner, const Database::Target& target,
                              const QDateTime& now) {
    const QString sql = QStringLiteral("UPDATE [联系人] SET [备注]='写' WHERE [联系人编号]=1");
    QString m;
    ExecuteSql(sql, m); // opens the shared connection first
    double longest = 0;
    QTimer writer;
    writer.setInterval(20);
    QObject::connect(&writer, &QTimer::timeout, [&] {
        QElapsedTimer t;
        t.start();
        ExecuteSql(sql, m);
        if (IsSqlError(m))
            std::fprintf(stderr, "write failed: %s\n", qPrintable(m));
        longest = std::max(longest, t.nsecsElapsed() / 1e6);
    });
    writer.start();
    scanOnce(scanner, target, now);
    return longest;
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int contacts = BenchData::rowsFromArgs(argc, argv, 100000);
    const int visits = contacts / 10;
    const QDate today = QDate::currentDate();
    const QDateTime now(today, QTime(12, 0));
    QTemporaryDir dir;
    std::printf("building %d contacts and %d visits ...\n", contacts, visits);
    std::fflush(stdout);
    if (!BenchData::makeContacts(dir.path(), contacts, kRemindEvery) || !BenchData::addVisits(visits, today))
        return 1;
    const Database::Target target = Database::parseConnectionString(ConnectionString());
    BenchData::CClient c(QStringLiteral("-2000")); // the engine's default, as the scan's connection
    if (!c.ok())
        return 1;

    // What the scan's first run pays for its own connection (the key derivation), which the C
    // client paid before the timing: shown beside the cold figures.
    QElapsedTimer opening;
    opening.start();
    QString openError;
    const bool opened = SqlCipher::openReadOnly(target.path, target.key, &openError) != nullptr;
    const double openMs = opening.nsecsElapsed() / 1e6;
    if (!opened) {
        std::fprintf(stderr, "open failed: %s\n", qPrintable(openError));
        return 1;
    }

    ReminderScanner scanner;
    double cColdCpu = 0, cCpu = 0;
    const double cCold = cOnce(c, today, &cColdCpu);
    const ScanRun cold = scanOnce(scanner, target, now);
    QVector<double> scanMs, cMs, scanCpu, cCpus;
    double uiDelay = cold.uiDelayMs;
    for (int i = 0; i < kRuns; ++i) {
        const double cRun = cOnce(c, today, &cCpu);
        const ScanRun run = scanOnce(scanner, target, now);
        if (cRun < 0 || run.ms < 0 || !run.outcome.errors.isEmpty()) {
            std::fprintf(stderr, "a run failed: %s\n", qPrintable(run.outcome.errors.join(QLatin1Char(' '))));
            return 1;
        }
        cMs << cRun;
        scanMs << run.ms;
        cCpus << cCpu;
        scanCpu << run.cpuMs;
        uiDelay = std::max(uiDelay, run.uiDelayMs);
    }
    if (cCold < 0 || !cold.outcome.errors.isEmpty())
        return 1;
    double scansMs = cold.ms;
    for (double m : scanMs)
        scansMs += m;
    const double idle = idleDelay(scansMs);
    const double write = longestWriteDuringScan(scanner, target, now);
    // What a write could have waited for had the contacts been read in one select.
    int rows = 0;
    const double wholeTable = c.select(
        ReminderSql::birthdays(today, std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max()),
        &rows);

    const int birthdays = count(cold.outcome, ReminderItem::Birthday);
    const int appointments = count(cold.outcome, ReminderItem::Appointment);
    const int wantBirthdays = BulkRows::expectedBirthdays(contacts, kRemindEvery, today);
    const int wantAppointments = BulkRows::expectedAppointments(visits, today);
    const double ratio = BenchData::median(scanMs) / BenchData::median(cMs);
    std::printf(
        "contacts: %d (%d%% remind), visits: %d, today %s\n"
        "items: %d birthdays (expected %d), %d appointments (expected %d), %d in all\n"
        "reminder scan:   cold %.1f ms (of which opening its connection about %.1f ms), median of %d %.1f "
        "ms\n"
        "C client:        cold %.1f ms, median of %d %.1f ms (same selects, connection already open)\n"
        "ratio (medians): %.2fx (goal <= 1.5x)\n"
        "CPU time: scan (whole process) cold %.1f ms, median %.1f ms; C client cold %.1f ms, median %.1f ms: "
        "%.2fx\n"
        "UI thread's largest delay during the scans: %.1f ms (goal < 100 ms); with no scan, as long: %.1f "
        "ms\n"
        "longest write on the shared connection during a scan: %.1f ms (the contacts in one select: %.1f "
        "ms)\n",
        contacts, 100 / kRemindEvery, visits, qPrintable(today.toString(Qt::ISODate)), birthdays,
        wantBirthdays, appointments, wantAppointments, int(cold.outcome.items.size()), cold.ms, openMs, kRuns,
        BenchData::median(scanMs), cCold, kRuns, BenchData::median(cMs), ratio, cold.cpuMs,
        BenchData::median(scanCpu), cColdCpu, BenchData::median(cCpus),
        BenchData::median(scanCpu) / BenchData::median(cCpus), uiDelay, idle, write, wholeTable);
    using namespace BenchResult;
    timed("scan", "reminder-scan", BenchData::median(scanMs), BenchData::median(cMs), cold.ms / cCold, ratio,
          1.5)
        .print();
    // The same in CPU time (the scan's: the whole process's): less at the mercy of a busy machine.
    const double medCpu = BenchData::median(scanCpu), medCCpu = BenchData::median(cCpus);
    timed("scan", "reminder-scan-cpu-time", medCpu, medCCpu, cold.cpuMs / cColdCpu, medCpu / medCCpu, 1.5)
        .print();
    Line delay{"scan", "ui-delay-during-scan"};
    delay.program = ms(uiDelay);
    delay.baseline = ms(idle) + "(idle)";
    delay.goal = "<100ms";
    delay.met = uiDelay < 100 ? "yes" : "no";
    delay.print();
    if (birthdays != wantBirthdays || appointments != wantAppointments || wantBirthdays == 0) {
        std::fprintf(stderr, "the scan did not find the expected items\n");
        return 1;
    }
    return 0;
}
