// A keyword search on 企业名称 over 100 000 companies (or the count given: "1m" for a million)
// through the company list window, against a C client doing prepare/step over the statement the
// window ran, on a connection of its own with the same page cache, in this process and this run.
// Both connections are freshly opened before any timing, so the first search of each starts from
// a cold page cache; then the median of five. Each search is timed until the grid holds the rows
// and until the window is painted.
#include "bench/support/BenchData.h"
#include "bench/support/Result.h"
#include "core/Database.h"
#include "core/JetSql.h"
#include "core/modDBCommand.h"
#include "core/ui/Grid.h"
#include "tests/support/gui/FakePrompt.h"
#include "ui/company/mdiCompany.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <cstdio>

namespace {
constexpr int kRuns = 5;
const QString kKeyword = QStringLiteral("上海");

struct Timing {
    double found = 0;                     // the click returned: the grid holds the rows
    double painted = 0;                   // and the events after it ran: the window on screen
    double cpuFilled = 0, cpuPainted = 0; // the thread's CPU time for each
};

Timing throughWindow(mdiCompany& w) {
    auto* item = w.findChild<QComboBox*>(QStringLiteral("cboQueryItem"));
    item->setCurrentIndex(item->findText(QStringLiteral("企业名称")));
    w.findChild<QLineEdit*>(QStringLiteral("txtKeyword"))->setText(kKeyword);
    const double cpuStart = BenchData::threadCpuMs();
    QElapsedTimer t;
    t.start();
    w.findChild<QPushButton*>(QStringLiteral("cmdQuery"))->click();
    Timing r;
    r.found = t.nsecsElapsed() / 1e6;
    r.cpuFilled = BenchData::threadCpuMs() - cpuStart;
    QCoreApplication::processEvents();
    r.painted = t.nsecsElapsed() / 1e6;
    r.cpuPainted = BenchData::threadCpuMs() - cpuStart;
    return r;
}
} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int companies = BenchData::rowsFromArgs(argc, argv, 100000);
    QTemporaryDir dir;
    if (!BenchData::makeContacts(dir.path(), 0) || !BenchData::addCompanies(companies))
        return 1;
    FakePrompt prompt; // a search that finds nothing would ask; none should
    mdiCompany window;
    window.resize(1000, 700);
    window.show();
    QCoreApplication::processEvents();

    // The window's own list filled the cache: start the search from a fresh connection.
    Database::closeShared();
    QString error;
    if (!Database::shared(ConnectionString(), &error)) {
        std::fprintf(stderr, "open failed: %s\n", qPrintable(error));
        return 1;
    }
    const QString cacheSize = BenchData::sharedCacheSize();
    BenchData::CClient c(cacheSize);
    if (cacheSize.isEmpty() || !c.ok())
        return 1;

    const Timing cold = throughWindow(window);
    const int found = window.grid()->Rows() - 1;
    const QString statement = JetSql::translate(SqlText); // what the window ran
    int rows = 0;
    double coldRefCpu = 0;
    const double coldRef = c.select(statement, &rows, &coldRefCpu);
    if (coldRef < 0 || rows != found || found == 0 || !prompt.records.isEmpty()) {
        std::fprintf(stderr, "wrong rows: window %d, C client %d\n", found, rows);
        return 1;
    }
    QVector<double> foundMs, paintedMs, ref, cpuFound, cpuPainted, cpuRef;
    for (int i = 0; i < kRuns; ++i) {
        const Timing t = throughWindow(window);
        foundMs << t.found;
        paintedMs << t.painted;
        cpuFound << t.cpuFilled;
        cpuPainted << t.cpuPainted;
        double cpu = 0;
        ref << c.select(statement, &rows, &cpu);
        cpuRef << cpu;
    }
    const double medRef = BenchData::median(ref);
    std::printf("companies: %d, found: %d, cache_size %s\nstatement: %s\n"
                "first search, cold cache: rows in the grid %.1f ms (painted %.1f ms), C client %.1f ms: "
                "%.2fx (painted %.2fx)\n"
                "median of %d: rows in the grid %.1f ms (painted %.1f ms), C client %.1f ms: %.2fx "
                "(painted %.2fx) (goal <= 1.3x)\n"
                "  thread CPU time of the same: %.1f ms (painted %.1f ms), C client %.1f ms: %.2fx "
                "(painted %.2fx)\n",
                companies, found, qPrintable(cacheSize), qPrintable(statement), cold.found, cold.painted,
                coldRef, cold.found / coldRef, cold.painted / coldRef, kRuns, BenchData::median(foundMs),
                BenchData::median(paintedMs), medRef, BenchData::median(foundMs) / medRef,
                BenchData::median(paintedMs) / medRef, BenchData::median(cpuFound),
                BenchData::median(cpuPainted), BenchData::median(cpuRef),
                BenchData::median(cpuFound) / BenchData::median(cpuRef),
                BenchData::median(cpuPainted) / BenchData::median(cpuRef));
    const double medFound = BenchData::median(foundMs), medPainted = BenchData::median(paintedMs);
    BenchResult::timed("company_search", "keyword-search", medFound, medRef, cold.found / coldRef,
                       medFound / medRef, 1.3)
        .print();
    BenchResult::timed("company_search", "keyword-search-painted", medPainted, medRef, cold.painted / coldRef,
                       medPainted / medRef, 1.3)
        .print();
    // The same in the thread's CPU time: less at the mercy of a busy machine than the clock.
    const double medCpu = BenchData::median(cpuFound), medCpuRef = BenchData::median(cpuRef);
    BenchResult::timed("company_search", "keyword-search-cpu-time", medCpu, medCpuRef,
                       cold.cpuFilled / coldRefCpu, medCpu / medCpuRef, 1.3)
        .print();
    return 0;
}
