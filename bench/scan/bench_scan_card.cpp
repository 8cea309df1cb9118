// Time per business card: the drawn card set (tests/support CardMaker) written as PNG files, each
// read through the card reader and the field rules, against `tesseract IMAGE - -l chi_sim+eng`
// run on the same file, a process per image. Cold is the first card (the reader's set-up
// included), median is over the set. Goal: at most 1.3 × the tesseract program.
//
//   bench_scan_card [CARDS]   the first CARDS cards of the set (all 32 unless told)
#include "bench/support/Result.h"
#include "scan/CardReader.h"
#include "scan/CardText.h"
#include "tests/support/CardMaker.h"
#include "tests/support/ProcessMemory.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double median(std::vector<double> v) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString tesseract = QStandardPaths::findExecutable(QStringLiteral("tesseract"));
    if (tesseract.isEmpty()) {
        std::fprintf(stderr, "bench_scan_card: the tesseract program is missing (package tesseract-ocr)\n");
        return 2;
    }
    QList<CardMaker::Options> set = CardMaker::standardSet();
    if (argc > 1)
        set = set.mid(0, std::clamp(std::atoi(argv[1]), 1, int(set.size())));

    QTemporaryDir dir;
    QStringList files;
    for (const CardMaker::Options& o : set) {
        const QString path = dir.filePath(QStringLiteral("card-%1.png").arg(o.seed));
        if (!CardMaker::make(o).image.save(path)) {
            std::fprintf(stderr, "bench_scan_card: cannot write %s\n", qPrintable(path));
            return 2;
        }
        files << path;
    }
    std::printf("%lld cards as PNG; OMP_THREAD_LIMIT=%s\n", qlonglong(files.size()),
                qEnvironmentVariableIsSet("OMP_THREAD_LIMIT") ? qgetenv("OMP_THREAD_LIMIT").constData()
                                                              : "(unset)");

    // The program: one reader for the whole set, as the window and the command keep it.
    ProcessMemory::resetPeak();
    std::vector<double> program;
    int withFields = 0;
    {
        Scan::CardReader reader;
        for (const QString& path : files) {
            QElapsedTimer t;
            t.start();
            if (program.empty() && !reader.ready()) {
                std::fprintf(stderr, "bench_scan_card: the card reader is not ready\n");
                return 2;
            }
            const Scan::CardText text = reader.readFile(path);
            const Scan::CardFields fields = Scan::extractFields(text.lines);
            program.push_back(double(t.nsecsElapsed()) / 1e6);
            withFields += !fields.fields.isEmpty();
        }
    }
    const double peak = double(ProcessMemory::peakResidentBytes());

    std::vector<double> baseline;
    for (const QString& path : files) {
        QElapsedTimer t;
        t.start();
        QProcess p;
        p.start(tesseract, {path, QStringLiteral("-"), QStringLiteral("-l"), QStringLiteral("chi_sim+eng")});
        if (!p.waitForFinished(120000) || p.exitCode() != 0) {
            std::fprintf(stderr, "bench_scan_card: tesseract failed on %s\n", qPrintable(path));
            return 2;
        }
        p.readAllStandardOutput();
        baseline.push_back(double(t.nsecsElapsed()) / 1e6);
    }

    double programSum = 0, baselineSum = 0;
    for (size_t i = 0; i < program.size(); ++i) {
        programSum += program[i];
        baselineSum += baseline[i];
        std::printf("  %-40s reader+fields %7.1f ms   tesseract %7.1f ms\n",
                    qPrintable(CardMaker::make(set[qsizetype(i)]).describe()), program[i], baseline[i]);
    }
    const double pm = median(program), bm = median(baseline);
    std::printf("per card: reader+fields median %.1f ms (mean %.1f), tesseract median %.1f ms (mean %.1f); "
                "fields found on %d of %zu\n",
                pm, programSum / double(program.size()), bm, baselineSum / double(baseline.size()),
                withFields, program.size());
    BenchResult::Line line = BenchResult::timed("scan_card", "card_" + std::to_string(program.size()), pm, bm,
                                                program[0] / baseline[0], pm / bm, 1.3);
    line.memory = BenchResult::mb(peak);
    line.print();
    return 0;
}
