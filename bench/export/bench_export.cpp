// The export of the contacts (100 000, or the count given: "1m" for a million) through the real
// window, frmToExcel on the offscreen platform with its counter and its pending events after
// every record, against a plain C loop: prepare/step on the same open connection straight into
// libxlsxwriter in constant-memory mode, the same cells. Both run in this process and this run,
// each from an empty page cache (the connection is reopened, untimed, before every run).
// Reports the first (cold) run of each beside the median of five more, and the peak resident
// memory (VmHWM) of each measured alone in a child process of its own.
//
//   bench_export [N | 1m] [--runs K]
#include "bench/support/BenchData.h"
#include "bench/support/Result.h"
#include "core/Database.h"
#include "core/SqlCipher.h"
#include "core/modDBCommand.h"
#include "export/ExportTables.h"
#include "export/ui/frmToExcel.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <xlsxwriter.h>

namespace {

const QString kSelect = QStringLiteral("select * from [联系人]");
const QString kDone = QStringLiteral("目标 Excel 文件已经输出完毕。");

qint64 peakKiB() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

double median(QVector<double> v) {
    std::sort(v.begin(), v.end());
    const qsizetype n = v.size();
    return n == 0 ? -1 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The thread's CPU time of the last run, beside its clock time.
double lastCpuMs = 0;

// A fresh connection, opened before the clock starts: each run decrypts every page it reads.
bool reopen() {
    Database::closeShared();
    QString error;
    if (!Database::shared(ConnectionString(), &error)) {
        std::fprintf(stderr, "open failed: %s\n", qPrintable(error));
        return false;
    }
    return true;
}

// The window as the user drives it: contacts ticked, a file named, 开始导出 pressed.
double window(const QString& target) {
    QFile::remove(target);
    frmToExcel dialog;
    dialog.show();
    QCoreApplication::processEvents();
    dialog.findChild<QCheckBox*>(QStringLiteral("Check2"))->setChecked(true);
    dialog.findChild<QLineEdit*>(QStringLiteral("txtFile"))->setText(target);
    const double cpuStart = BenchData::threadCpuMs();
    QElapsedTimer t;
    t.start();
    dialog.findChild<QPushButton*>(QStringLiteral("cmdOutput"))->click();
    const double ms = t.nsecsElapsed() / 1e6;
    lastCpuMs = BenchData::threadCpuMs() - cpuStart;
    const QString said = dialog.findChild<QLabel*>(QStringLiteral("Label5"))->text();
    if (said != kDone) {
        std::fprintf(stderr, "window export failed: %s\n", qPrintable(said));
        return -1;
    }
    return ms;
}

bool isoDate(const unsigned char* p, int n, lxw_datetime* dt) {
    if (n != 10 || p[4] != '-' || p[7] != '-')
        return false;
    int v[3] = {0, 0, 0};
    const int from[3] = {0, 5, 8}, to[3] = {4, 7, 10};
    for (int k = 0; k < 3; ++k)
        for (int i = from[k]; i < to[k]; ++i) {
            if (p[i] < '0' || p[i] > '9')
                return false;
            v[k] = v[k] * 10 + (p[i] - '0');
        }
    *dt = {v[0], v[1], v[2], 0, 0, 0};
    return true;
}

// The plain C loop: the same titles and cells, straight from the statement.
double plain(const QString& target, const QStringList& titles) {
    QFile::remove(target);
    sqlite3* db = Database::shared(ConnectionString(), nullptr);
    // SQLite's default page cache, whatever the program's connection is set to: a plain loop
    // reading each page once needs no more (the window's export keeps its cache as small).
    if (sqlite3_exec(db, "PRAGMA cache_size = -2000;", nullptr, nullptr, nullptr) != SQLITE_OK)
        return -1;
    const double cpuStart = BenchData::threadCpuMs();
    QElapsedTimer t;
    t.start();
    lxw_workbook_options options = {};
    options.constant_memory = LXW_TRUE;
    const QByteArray path = QFile::encodeName(target);
    lxw_workbook* book = workbook_new_opt(path.constData(), &options);
    lxw_worksheet* sheet = workbook_add_worksheet(book, "联系人");
    lxw_format* date = workbook_add_format(book);
    format_set_num_format(date, "yyyy-mm-dd");
    for (int c = 0; c < titles.size(); ++c)
        worksheet_write_string(sheet, 0, lxw_col_t(c), titles[c].toUtf8().constData(), nullptr);
    sqlite3_stmt* st = nullptr;
    const QByteArray sql = kSelect.toUtf8();
    if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &st, nullptr) != SQLITE_OK)
        return -1;
    const int cols = sqlite3_column_count(st);
    std::vector<bool> isDate(cols);
    for (int c = 0; c < cols; ++c) {
        const char* decl = sqlite3_column_decltype(st, c);
        isDate[c] = decl && std::strcmp(decl, "DATE") == 0;
    }
    lxw_row_t r = 1;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        for (int c = 0; c < cols; ++c) {
            switch (sqlite3_column_type(st, c)) {
            case SQLITE_NULL:
                break;
            case SQLITE_INTEGER:
                worksheet_write_number(sheet, r, lxw_col_t(c), double(sqlite3_column_int64(st, c)), nullptr);
                break;
            case SQLITE_FLOAT:
                worksheet_write_number(sheet, r, lxw_col_t(c), sqlite3_column_double(st, c), nullptr);
                break;
            default: {
                const unsigned char* p = sqlite3_column_text(st, c);
                const int n = sqlite3_column_bytes(st, c);
                lxw_datetime dt;
                if (isDate[c] && isoDate(p, n, &dt))
                    worksheet_write_datetime(sheet, r, lxw_col_t(c), &dt, date);
                else if (n > 0)
                    worksheet_write_string(sheet, r, lxw_col_t(c), reinterpret_cast<const char*>(p), nullptr);
            }
            }
        }
        ++r;
    }
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE || workbook_close(book) != LXW_NO_ERROR)
        return -1;
    lastCpuMs = BenchData::threadCpuMs() - cpuStart;
    return t.nsecsElapsed() / 1e6;
}

double run(const QString& variant, const QString& target) {
    if (!reopen())
        return -1;
    return variant == QLatin1String("window") ? window(target) : plain(target, ExportTables().at(1).titles);
}

// One variant once in a process of its own: its time and peak memory, unmasked by the other.
bool measureAlone(const QString& variant, const QString& home, double* ms, qint64* kib) {
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), variant, home});
    if (!child.waitForFinished(-1) || child.exitCode() != 0)
        return false;
    const QList<QByteArray> out = child.readAllStandardOutput().trimmed().split(' ');
    *ms = out.value(0).toDouble();
    *kib = out.value(1).toLongLong();
    return *kib > 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--child") == 0) {
        // The C loop's process has no windows, as a plain C program would not.
        const bool plainLoop = std::strcmp(argv[2], "plain") == 0;
        std::unique_ptr<QCoreApplication> app;
        if (plainLoop) {
            app = std::make_unique<QCoreApplication>(argc, argv);
        } else {
            if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
                qputenv("QT_QPA_PLATFORM", "offscreen");
            app = std::make_unique<QApplication>(argc, argv);
        }
        const QString variant = QString::fromLatin1(argv[2]), home = QString::fromLocal8Bit(argv[3]);
        DbPath = QDir(home).filePath(QStringLiteral("Tobrin.dat"));
        const double ms = run(variant, QDir(home).filePath(variant + QStringLiteral(".xlsx")));
        std::printf("%.1f %lld\n", ms, peakKiB());
        return ms < 0 ? 1 : 0;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);

    int contacts = 100000, runs = 5;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--runs"))
            runs = std::max(1, args.value(++i).toInt());
        else if (args[i].toLower() == QLatin1String("1m") || args[i] == QLatin1String("--million"))
            contacts = 1000000;
        else if (args[i].toInt() > 0)
            contacts = args[i].toInt();
    }
    QTemporaryDir dir;
    std::printf("making %d contacts ...\n", contacts);
    std::fflush(stdout);
    if (!BenchData::makeContacts(dir.path(), contacts))
        return 1;
    const QString ours = QDir(dir.path()).filePath(QStringLiteral("window.xlsx"));
    const QString theirs = QDir(dir.path()).filePath(QStringLiteral("plain.xlsx"));

    // Cold: the first run of each in this process. Then the two take turns, so both see the
    // same noise.
    const double coldPlain = run(QStringLiteral("plain"), theirs);
    const double coldPlainCpu = lastCpuMs;
    const double coldWindow = run(QStringLiteral("window"), ours);
    const double coldWindowCpu = lastCpuMs;
    if (coldPlain < 0 || coldWindow < 0)
        return 1;
    QVector<double> plainMs, windowMs, plainCpu, windowCpu;
    for (int i = 0; i < runs; ++i) {
        const double b = run(QStringLiteral("plain"), theirs);
        plainCpu << lastCpuMs;
        const double a = run(QStringLiteral("window"), ours);
        windowCpu << lastCpuMs;
        if (a < 0 || b < 0)
            return 1;
        plainMs << b;
        windowMs << a;
    }
    const double mPlain = median(plainMs), mWindow = median(windowMs);
    const double mPlainCpu = median(plainCpu), mWindowCpu = median(windowCpu);
    Database::closeShared();

    double alonePlainMs = 0, aloneWindowMs = 0;
    qint64 plainKiB = 0, windowKiB = 0;
    if (!measureAlone(QStringLiteral("plain"), dir.path(), &alonePlainMs, &plainKiB) ||
        !measureAlone(QStringLiteral("window"), dir.path(), &aloneWindowMs, &windowKiB)) {
        std::fprintf(stderr, "a child run failed\n");
        return 1;
    }

    std::printf("contacts: %d x %d columns, workbook %.1f MB\n", contacts,
                int(ExportTables().at(1).titles.size()), QFileInfo(ours).size() / 1e6);
    std::printf("%-34s %10s %14s %12s\n", "", "cold ms", "median ms", "peak RSS MB");
    std::printf("%-34s %10.1f %14.1f %12.1f\n", "C loop (prepare/step, const mem)", coldPlain, mPlain,
                plainKiB / 1024.0);
    std::printf("%-34s %10.1f %14.1f %12.1f\n", "export window (frmToExcel)", coldWindow, mWindow,
                windowKiB / 1024.0);
    std::printf("median of %d; ratio window / C loop: %.2fx cold, %.2fx median (goal <= 1.5x)\n", runs,
                coldWindow / coldPlain, mWindow / mPlain);
    std::printf(
        "  thread CPU time: C loop cold %.1f ms, median %.1f ms; window cold %.1f ms, median %.1f ms: "
        "%.2fx cold, %.2fx median\n",
        coldPlainCpu, mPlainCpu, coldWindowCpu, mWindowCpu, coldWindowCpu / coldPlainCpu,
        mWindowCpu / mPlainCpu);
    std::printf(
        "alone in a child: C loop %.1f ms, window %.1f ms; window peak RSS %.1f MB (goal at 1 M <= 100 MB)\n",
        alonePlainMs, aloneWindowMs, windowKiB / 1024.0);

    using namespace BenchResult;
    Line w = timed("export", "export-window", mWindow, mPlain, coldWindow / coldPlain, mWindow / mPlain, 1.5);
    w.memory = mb(windowKiB * 1024.0) + "(C:" + mb(plainKiB * 1024.0) + ")";
    w.print();
    // The same in the thread's CPU time: less at the mercy of a busy machine than the clock.
    timed("export", "export-window-cpu-time", mWindowCpu, mPlainCpu, coldWindowCpu / coldPlainCpu,
          mWindowCpu / mPlainCpu, 1.5)
        .print();
    // The memory bound is for a million contacts; smaller runs report the figure only.
    Line m{"export", "export-window-peak-rss"};
    m.program = mb(windowKiB * 1024.0);
    m.baseline = mb(plainKiB * 1024.0);
    m.memory = m.program;
    if (contacts >= 1000000) {
        m.goal = "<=100MB";
        m.met = windowKiB <= 100 * 1024 ? "yes" : "no";
    }
    m.print();
    return 0;
}
