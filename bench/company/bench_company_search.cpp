// A keyword search on 企业名称 over 100 000 companies through the company list window, against
// the same statement through the sqlcipher command-line tool on the same file, in the same run.
#include "bench/support/BenchData.h"
#include "core/JetSql.h"
#include "core/modDBCommand.h"
#include "core/ui/Grid.h"
#include "tests/support/FakePrompt.h"
#include "ui/company/mdiCompany.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

namespace {
constexpr int kCompanies = 100000;
constexpr int kRuns = 5;
const QString kKeyword = QStringLiteral("上海");

double throughWindow(mdiCompany& w) {
    auto* item = w.findChild<QComboBox*>(QStringLiteral("cboQueryItem"));
    item->setCurrentIndex(item->findText(QStringLiteral("企业名称")));
    w.findChild<QLineEdit*>(QStringLiteral("txtKeyword"))->setText(kKeyword);
    QElapsedTimer t;
    t.start();
    w.findChild<QPushButton*>(QStringLiteral("cmdQuery"))->click();
    QCoreApplication::processEvents();
    return t.nsecsElapsed() / 1e6;
}

double throughTool(const QString& db) {
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer t;
    t.start();
    p.start(QStringLiteral("sqlcipher"), {db});
    p.write(("PRAGMA key='qmvtrpelhwz';\nselect * from [企业] where [企业名称]" + SqlQuote::like(kKeyword) +
             ";\n")
                .toUtf8());
    p.closeWriteChannel();
    if (!p.waitForFinished(120000) || p.exitCode() != 0)
        return -1;
    return t.nsecsElapsed() / 1e6;
}
} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QTemporaryDir dir;
    if (!BenchData::makeContacts(dir.path(), 0) || !BenchData::addCompanies(kCompanies))
        return 1;
    FakePrompt prompt; // a search that finds nothing would ask; none should
    mdiCompany window;
    window.resize(1000, 700);
    window.show();
    double best = 1e18, bestTool = 1e18;
    for (int i = 0; i < kRuns; ++i) {
        best = std::min(best, throughWindow(window));
        const double r = throughTool(DbPath);
        if (r < 0) {
            std::fprintf(stderr, "sqlcipher tool failed\n");
            return 1;
        }
        bestTool = std::min(bestTool, r);
    }
    std::printf(
        "companies: %d, found: %d\nsearch through mdiCompany: %.1f ms (best of %d)\n"
        "same statement through the sqlcipher tool: %.1f ms (best of %d)\nratio: %.2fx (goal <= 1.2x)\n",
        kCompanies, window.grid()->Rows() - 1, best, kRuns, bestTool, kRuns, best / bestTool);
    return 0;
}
