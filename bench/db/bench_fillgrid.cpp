// The contact list of 100 000 contacts (or the count given: "1m" for a million) filled through
// FillGrid from the list's own source (the contacts with their lunar birthdays' text) on the
// shared connection, against a C client doing prepare/step over the same select
// on a connection of its own with the same settings and page cache, in this process and this
// run. Both connections are open before any timing (the program opens its own at start-up).
// Reports the first fill on a cold page cache and the median of five reloads, each until the
// grid holds the rows and until it is painted; the memory the list takes per row; and the peak
// of a reload against the steady size.
#include "bench/support/BenchData.h"
#include "bench/support/Result.h"
#include "core/Database.h"
#include "core/SqlCipher.h"
#include "core/modDBCommand.h"
#include "core/ui/FillGrid.h"
#include "core/ui/Grid.h"
#include "ui/contact/mdiLinkMan.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

namespace {
constexpr int kRuns = 5;
constexpr double kMiB = 1024.0 * 1024.0;

struct Timing {
    double filled = 0;                    // FillGrid returned: the grid holds the rows
    double painted = 0;                   // and the events after it ran: the grid on screen
    double cpuFilled = 0, cpuPainted = 0; // the thread's CPU time for each
};

Timing fill(Grid& grid, const QString& condition = QString()) {
    const double cpuStart = BenchData::threadCpuMs();
    QElapsedTimer t;
    t.start();
    FillGrid(grid, mdiLinkMan::ListSource(), condition);
    Timing r;
    r.filled = t.nsecsElapsed() / 1e6;
    r.cpuFilled = BenchData::threadCpuMs() - cpuStart;
    QCoreApplication::processEvents();
    r.painted = t.nsecsElapsed() / 1e6;
    r.cpuPainted = BenchData::threadCpuMs() - cpuStart;
    return r;
}
} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QString kSelect = QStringLiteral("select * from") + mdiLinkMan::ListSource();
    const int contacts = BenchData::rowsFromArgs(argc, argv, 100000);
    QTemporaryDir dir;
    if (!BenchData::makeContacts(dir.path(), contacts))
        return 1;
    Grid grid;
    grid.resize(800, 600);
    grid.show();
    QCoreApplication::processEvents();

    QString error;
    QElapsedTimer opening;
    opening.start();
    sqlite3* shared = Database::shared(ConnectionString(), &error);
    const double openMs = opening.nsecsElapsed() / 1e6;
    const QString cacheSize = BenchData::sharedCacheSize();
    BenchData::CClient c(cacheSize);
    if (!shared || cacheSize.isEmpty() || !c.ok()) {
        std::fprintf(stderr, "open failed: %s\n", qPrintable(error));
        return 1;
    }

    // A few rows first, on both sides: the program's code for a fill and a paint is then in
    // memory, as it is once any list has been shown, and not counted as the list's.
    const QString few = QStringLiteral(" where [联系人编号] <= 50");
    int rows = 0;
    fill(grid, few);
    c.select(kSelect + few, &rows);

    // First fill on a cold page cache, both sides.
    const qint64 before = BenchData::residentBytes();
    const qint64 cacheBefore = BenchData::cacheUsed(shared);
    const Timing cold = fill(grid);
    const qint64 filled = BenchData::residentBytes();
    const qint64 cache = BenchData::cacheUsed(shared) - cacheBefore;
    double coldRefCpu = 0;
    const double coldRef = c.select(kSelect, &rows, &coldRefCpu);
    // The same page cache filled by the same select, as resident memory: what the C client grew.
    const qint64 cacheResident = BenchData::residentBytes() - filled;
    if (coldRef < 0 || rows != contacts || grid.Rows() != contacts + 1) {
        std::fprintf(stderr, "wrong rows: grid %d, C client %d (%s)\n", grid.Rows() - 1, rows,
                     qPrintable(SqlMessage));
        return 1;
    }

    // The first reload's peak against the steady size with the list shown (a later one would
    // find the memory of earlier peaks still held by the allocator, and show nothing).
    const qint64 steady = BenchData::residentBytes();
    if (!BenchData::resetPeak()) {
        std::fprintf(stderr, "cannot reset the peak (/proc/self/clear_refs)\n");
        return 1;
    }
    QVector<double> filledMs, paintedMs, ref, cpuFilled, cpuPainted, cpuRef;
    qint64 peak = -1;
    for (int i = 0; i < kRuns; ++i) {
        const Timing t = fill(grid);
        filledMs << t.filled;
        paintedMs << t.painted;
        cpuFilled << t.cpuFilled;
        cpuPainted << t.cpuPainted;
        if (i == 0)
            peak = BenchData::peakResidentBytes();
        double cpu = 0;
        ref << c.select(kSelect, &rows, &cpu);
        cpuRef << cpu;
    }
    if (grid.Rows() != contacts + 1 || peak < 0)
        return 1;

    const double list = double(filled - before - cache);
    const double medRef = BenchData::median(ref);
    // The C client's own page cache is the baseline's, not the program's.
    const qint64 refCache = BenchData::cacheUsed(c.handle());
    std::printf(
        "contacts: %d (connection opened with its key in %.1f ms before timing; cache_size %s)\n"
        "first fill, cold cache: grid filled %.1f ms (painted %.1f ms), C client %.1f ms: %.2fx "
        "(painted %.2fx) (goal <= 1.3x)\n"
        "reloads, median of %d: grid filled %.1f ms (painted %.1f ms), C client %.1f ms: %.2fx "
        "(painted %.2fx)\n"
        "  thread CPU time of the same: %.1f ms (painted %.1f ms), C client %.1f ms: %.2fx (painted %.2fx)\n"
        "memory: first fill +%.1f MB (page cache %.1f MB, list %.1f MB): %.0f B per row (goal <= 400 B); "
        "the C client's first select grew %.1f MB\n"
        "first reload's peak: %.1f MB against steady %.1f MB: %.2fx the process, %.2fx the list "
        "(goal <= 1.2x)\n"
        "process resident: %.1f MB; without the C client's page cache (%.1f MB) %.1f MB, peak %.1f MB "
        "(goal at 1 M contacts <= 600 MB)\n",
        contacts, openMs, qPrintable(cacheSize), cold.filled, cold.painted, coldRef, cold.filled / coldRef,
        cold.painted / coldRef, kRuns, BenchData::median(filledMs), BenchData::median(paintedMs), medRef,
        BenchData::median(filledMs) / medRef, BenchData::median(paintedMs) / medRef,
        BenchData::median(cpuFilled), BenchData::median(cpuPainted), BenchData::median(cpuRef),
        BenchData::median(cpuFilled) / BenchData::median(cpuRef),
        BenchData::median(cpuPainted) / BenchData::median(cpuRef), (filled - before) / kMiB, cache / kMiB,
        list / kMiB, list / contacts, cacheResident / kMiB, peak / kMiB, steady / kMiB,
        double(peak) / double(steady), (list + double(peak - steady)) / list,
        BenchData::residentBytes() / kMiB, refCache / kMiB, (BenchData::residentBytes() - refCache) / kMiB,
        (peak - refCache) / kMiB);

    using namespace BenchResult;
    const double medFilled = BenchData::median(filledMs), medPainted = BenchData::median(paintedMs);
    timed("fillgrid", "list-open", medFilled, medRef, cold.filled / coldRef, medFilled / medRef, 1.3).print();
    timed("fillgrid", "list-open-painted", medPainted, medRef, cold.painted / coldRef, medPainted / medRef,
          1.3)
        .print();
    // The same in the thread's CPU time: less at the mercy of a busy machine than the clock.
    const double medCpu = BenchData::median(cpuFilled), medCpuRef = BenchData::median(cpuRef);
    Line cpu = timed("fillgrid", "list-open-cpu-time", medCpu, medCpuRef, cold.cpuFilled / coldRefCpu,
                     medCpu / medCpuRef, 1.3);
    cpu.print();
    Line perRow{"fillgrid", "list-memory-per-row"};
    perRow.program = num("%.0fB/row", list / contacts);
    perRow.memory = mb(list);
    perRow.goal = "<=400B/row";
    perRow.met = list / contacts <= 400 ? "yes" : "no";
    perRow.print();
    Line reload{"fillgrid", "reload-peak"};
    const double reloadRatio = double(peak) / double(steady);
    reload.program = mb(double(peak));
    reload.baseline = mb(double(steady)) + "(steady)";
    reload.ratioMedian = ratio(reloadRatio);
    reload.memory = mb(double(peak));
    reload.goal = "<=1.2x";
    reload.met = reloadRatio <= 1.2 ? "yes" : "no";
    reload.print();
    // The bound is for a million contacts; smaller runs report the figure only.
    Line resident{"fillgrid", "process-resident"};
    const double own = double(peak - refCache);
    resident.memory = mb(own);
    if (contacts >= 1000000) {
        resident.goal = "<=600MB";
        resident.met = own <= 600.0 * kMiB ? "yes" : "no";
    }
    resident.print();
    return 0;
}
