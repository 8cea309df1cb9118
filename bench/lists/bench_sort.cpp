// Sorting the contact list of 100 000 contacts (or the count given: "1m" for a million) by 姓名
// in pinyin order with a click's path (Grid::SortBy: a key per row, then the permutation and
// the view's layout change), against std::sort of the same rows on ICU collation keys made
// beforehand with the same collator settings. Reports the first sort (the collator opens) beside
// the median of five, the key making of the baseline apart, and the ratio of the medians.
#include "bench/support/BenchData.h"
#include "bench/support/Result.h"
#include "core/Database.h"
#include "core/modDBCommand.h"
#include "core/ui/FillGrid.h"
#include "core/ui/Grid.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <string>
#include <unicode/ucol.h>
#include <vector>

namespace {
constexpr int kRuns = 5;
constexpr int kName = 1;

double ms(const QElapsedTimer& t) {
    return t.nsecsElapsed() / 1e6;
}

struct Baseline {
    double keys = 0; // making the keys
    double sort = 0; // std::sort on them
    std::vector<int> order;
};

// The baseline: every name's ICU key made first, then std::sort of the row indexes on them.
Baseline baseline(UCollator* c, const QStringList& names) {
    Baseline b;
    QElapsedTimer t;
    t.start();
    std::vector<std::string> keys(std::size_t(names.size()));
    std::vector<uint8_t> buffer(256);
    for (int i = 0; i < names.size(); ++i) {
        const QString& s = names[i];
        int32_t n = ucol_getSortKey(c, reinterpret_cast<const UChar*>(s.utf16()), int32_t(s.size()),
                                    buffer.data(), int32_t(buffer.size()));
        if (std::size_t(n) > buffer.size()) {
            buffer.resize(std::size_t(n));
            n = ucol_getSortKey(c, reinterpret_cast<const UChar*>(s.utf16()), int32_t(s.size()),
                                buffer.data(), int32_t(buffer.size()));
        }
        keys[std::size_t(i)].assign(reinterpret_cast<const char*>(buffer.data()), std::size_t(n));
    }
    b.keys = ms(t);
    b.order.resize(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i)
        b.order[i] = int(i);
    t.restart();
    std::sort(b.order.begin(), b.order.end(), [&keys](int x, int y) {
        const int c = keys[std::size_t(x)].compare(keys[std::size_t(y)]);
        return c != 0 ? c < 0 : x < y;
    });
    b.sort = ms(t);
    return b;
}
} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int contacts = BenchData::rowsFromArgs(argc, argv, 100000);
    QTemporaryDir dir;
    if (!BenchData::makeContacts(dir.path(), contacts))
        return 1;
    Grid grid;
    grid.resize(800, 600);
    grid.show();
    FillGrid(grid, QStringLiteral(" [联系人]"), QString());
    QCoreApplication::processEvents();
    if (grid.Rows() - 1 != contacts) {
        std::fprintf(stderr, "the list holds %d rows, not %d\n", grid.Rows() - 1, contacts);
        return 1;
    }
    QStringList names;
    names.reserve(contacts);
    for (int r = 1; r <= contacts; ++r)
        names << grid.TextMatrix(r, kName);

    // The click's path: the first sort opens the collator.
    QVector<double> real;
    double cold = 0;
    for (int run = 0; run <= kRuns; ++run) {
        grid.SortBy(-1, Qt::AscendingOrder);
        QElapsedTimer t;
        t.start();
        grid.SortBy(kName, Qt::AscendingOrder);
        const double took = ms(t);
        if (run == 0)
            cold = took;
        else
            real << took;
    }
    // The order alone, without the view's layout change.
    QVector<double> orderOnly;
    {
        QString message;
        RecordsetPtr rs = ExecuteSql(QStringLiteral("select * from [联系人]"), message);
        if (!rs || IsSqlError(message)) {
            std::fprintf(stderr, "%s\n", qPrintable(message));
            return 1;
        }
        for (int run = 0; run < kRuns; ++run) {
            QElapsedTimer t;
            t.start();
            const std::vector<int> order = GridModel::sortedOrder(*rs->Store(), kName, Qt::AscendingOrder);
            orderOnly << ms(t);
            if (int(order.size()) != contacts)
                return 1;
        }
    }
    QStringList sorted;
    sorted.reserve(contacts);
    for (int r = 1; r <= contacts; ++r)
        sorted << grid.TextMatrix(r, kName);

    UErrorCode e = U_ZERO_ERROR;
    UCollator* c = ucol_open("zh", &e);
    ucol_setAttribute(c, UCOL_NUMERIC_COLLATION, UCOL_ON, &e);
    if (U_FAILURE(e)) {
        std::fprintf(stderr, "no zh collator: %s\n", u_errorName(e));
        return 1;
    }
    QVector<double> keys, sorts, whole;
    Baseline b;
    for (int run = 0; run < kRuns; ++run) {
        b = baseline(c, names);
        keys << b.keys;
        sorts << b.sort;
        whole << b.keys + b.sort;
    }
    ucol_close(c);
    // Both give the same order of names (ties may differ only among equal names).
    for (int i = 0; i < contacts; ++i)
        if (sorted[i] != names[b.order[std::size_t(i)]]) {
            std::fprintf(stderr, "orders differ at %d: %s / %s\n", i, qPrintable(sorted[i]),
                         qPrintable(names[b.order[std::size_t(i)]]));
            return 1;
        }

    const double realMedian = BenchData::median(real);
    const double sortMedian = BenchData::median(sorts);
    const double wholeMedian = BenchData::median(whole);
    std::printf("contacts: %d, by 姓名 in pinyin order\n", contacts);
    std::printf("header click (Grid::SortBy): cold %.1f ms, median of %d %.1f ms\n", cold, kRuns, realMedian);
    std::printf("of which the order alone (GridModel::sortedOrder): median %.1f ms\n",
                BenchData::median(orderOnly));
    std::printf("baseline: ICU keys made beforehand %.1f ms (median), std::sort on them %.1f ms (median)\n",
                BenchData::median(keys), sortMedian);
    std::printf("ratio to std::sort on ready keys: %.2f (goal <= 1.5)\n", realMedian / sortMedian);
    std::printf("ratio to keys + std::sort: %.2f\n", realMedian / wholeMedian);
    BenchResult::timed("sort", "sort-by-name", realMedian, sortMedian, cold / sorts.front(),
                       realMedian / sortMedian, 1.5)
        .print();
    // The same against the baseline's whole work: its keys are made once per row too.
    BenchResult::timed("sort", "sort-by-name-keys-made", realMedian, wholeMedian, cold / whole.front(),
                       realMedian / wholeMedian, 1.5)
        .print();
    return 0;
}
