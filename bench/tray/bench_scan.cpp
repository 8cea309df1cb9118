// The reminder scan over 100 000 contacts (10 % wanting a birthday reminder) and 10 000 visits,
// against fetching the same input rows alone, in the same run.
#include "bench/support/BenchData.h"
#include "core/Clock.h"
#include "core/modDBCommand.h"
#include "tray/ReminderScan.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

namespace {
constexpr int kContacts = 100000;
constexpr int kVisits = 10000;
constexpr int kRuns = 5;

double scan(int* items) {
    QElapsedTimer t;
    t.start();
    ReminderScan s;
    const QString text = s.run();
    *items = s.items().size();
    return text.isEmpty() ? -1 : t.nsecsElapsed() / 1e6;
}

// The rows the scan reads: the two selects and the festivals.
double fetch() {
    QElapsedTimer t;
    t.start();
    QString m;
    for (const char* sql : {"select * from [联系人] where [生日提醒]='提醒'",
                            "select * from [拜访] where [需要提醒]='需要提醒'", "select * from [节日]"}) {
        auto rs = ExecuteSql(QString::fromUtf8(sql), m);
        if (!rs)
            return -1;
    }
    return t.nsecsElapsed() / 1e6;
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    if (!BenchData::makeContacts(dir.path(), kContacts, 10) ||
        !BenchData::addVisits(kVisits, Clock::get().today()))
        return 1;
    fetch(); // opens the shared connection once for both
    double best = 1e18, bestFetch = 1e18;
    int items = 0;
    for (int i = 0; i < kRuns; ++i) {
        const double a = scan(&items);
        const double b = fetch();
        if (a < 0 || b < 0) {
            std::fprintf(stderr, "scan or fetch failed\n");
            return 1;
        }
        best = std::min(best, a);
        bestFetch = std::min(bestFetch, b);
    }
    std::printf(
        "contacts: %d (10%% remind), visits: %d, items found: %d\nreminder scan: %.1f ms (best of %d)\n"
        "fetching its rows: %.1f ms (best of %d)\nratio: %.2fx (goal <= 2x)\n",
        kContacts, kVisits, items, best, kRuns, bestFetch, kRuns, best / bestFetch);
    return 0;
}
