// Painting the calendar window's month grid with QWidget::grab on the offscreen platform: the 1 200
// months of 1900 ... 1999, 42 cells each, with the lunar texts (festival, solar term or lunar day)
// against the same grid painted the same way with the Gregorian days alone. Prints the first
// (cold) run and the median of five for each, and their ratios (goal: at most 3x). Timed in the
// GUI thread's CPU time, so that a busy machine's waits for a core do not count.
#include "bench/support/Result.h"
#include "calendar/ui/LunarMonthView.h"

#include <QApplication>
#include <QPixmap>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

qint64 threadCpuNs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

constexpr int FirstYear = 1900, Months = 1200;

// Every month once, each page grabbed as the screen would get it; the pixels are read so the
// painting cannot be skipped.
qint64 paintAll(LunarMonthView& view, qint64* checksum) {
    const qint64 started = threadCpuNs();
    qint64 sum = 0;
    for (int i = 0; i < Months; ++i) {
        view.setCurrentPage(FirstYear + i / 12, i % 12 + 1);
        const QImage image = view.grab().toImage();
        sum += image.pixel(image.width() / 2, image.height() / 2) & 0xFF;
    }
    *checksum = sum;
    return threadCpuNs() - started;
}

double median(std::vector<qint64> v) {
    std::sort(v.begin(), v.end());
    return double(v[v.size() / 2]);
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    LunarMonthView lunar, plain;
    plain.setLunarShown(false);
    for (LunarMonthView* v : {&lunar, &plain}) {
        v->resize(740, 360); // the grid at the window's default size
        v->setSelectedDate(QDate(FirstYear, 1, 15));
        v->show();
    }
    QApplication::processEvents();

    std::vector<qint64> lunarRuns, plainRuns;
    qint64 sumLunar = 0, sumPlain = 0;
    for (int run = 0; run < 5; ++run) {
        plainRuns.push_back(paintAll(plain, &sumPlain));
        lunarRuns.push_back(paintAll(lunar, &sumLunar));
    }
    const double coldRatio = double(lunarRuns[0]) / double(plainRuns[0]);
    const double medianLunar = median(lunarRuns), medianPlain = median(plainRuns);

    std::printf("months               %d (1900-01 ... 1999-12), 42 cells each, %dx%d\n", Months,
                lunar.width(), lunar.height());
    std::printf("Gregorian days only  %.1f ms median, %.1f ms first run (%.3f ms a month)\n",
                medianPlain / 1e6, plainRuns[0] / 1e6, medianPlain / 1e6 / Months);
    std::printf("with lunar texts     %.1f ms median, %.1f ms first run (%.3f ms a month)\n",
                medianLunar / 1e6, lunarRuns[0] / 1e6, medianLunar / 1e6 / Months);
    std::printf(
        "ratio                %.2fx (median of 5), %.2fx (first run: the terms of each year worked out)\n",
        medianLunar / medianPlain, coldRatio);
    std::printf("checksums            %lld %lld\n", static_cast<long long>(sumPlain),
                static_cast<long long>(sumLunar));
    BenchResult::timed("calendar_view", "paint-1200-months", medianLunar / 1e6, medianPlain / 1e6, coldRatio,
                       medianLunar / medianPlain, 3.0)
        .print();
    return 0;
}
