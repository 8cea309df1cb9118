// 10 000 new vCards PUT into an empty address book of a local Radicale by the DAV client (several
// requests in flight, keep-alive), against curl sending the same cards with the same headers over
// one kept-alive connection (one curl process reading its list of uploads). Each run gets a new
// address book on the same server; the first (cold) run of each beside the median of the others.
//
//   bench_dav_put [N] [--runs K]      (N cards, 10 000 by default; K runs of each, 3 by default)
#include "bench/support/BenchData.h"
#include "bench/support/Result.h"
#include "bench/sync/CurlUpload.h"
#include "sync/DavClient.h"
#include "tests/support/Radicale.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

namespace {

QByteArray card(int i) {
    const QByteArray n = QByteArray::number(i);
    return "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:bench-" + n + "\r\nN:王;伟" + n + ";;;\r\nFN:王伟" + n +
           "\r\nTEL;TYPE=CELL:138" + QByteArray::number(10000000 + i) + "\r\nEMAIL:user" + n +
           "@example.com\r\nORG:第" + QByteArray::number(i % 500) + "贸易有限公司\r\nTITLE:经理\r\nNOTE:第" +
           n + "位客户\r\nEND:VCARD\r\n";
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int count = 10000, runs = 3;
    readBenchArguments(app.arguments(), &count, &runs);
    Radicale server;
    if (!startBenchServer(server, "bench_dav_put"))
        return 2;
    QTemporaryDir files;
    QList<QByteArray> cards;
    QStringList cardFiles;
    for (int i = 0; i < count; ++i) {
        cards << card(i);
        cardFiles << files.filePath(QStringLiteral("%1.vcf").arg(i));
        QFile f(cardFiles.last());
        if (!f.open(QIODevice::WriteOnly) || f.write(cards.last()) != cards.last().size())
            return 2;
    }

    QVector<double> client, curl;
    for (int run = 0; run < runs; ++run) {
        // The client.
        const QString book =
            server.makeAddressBook(QStringLiteral("client%1").arg(run), QStringLiteral("bench"));
        QList<Sync::Upload> uploads;
        for (int i = 0; i < count; ++i)
            uploads.append({book + QStringLiteral("%1.vcf").arg(i), cards[i], QString()});
        Sync::DavClient dav(server.url(), server.user(), server.password());
        QList<Sync::Uploaded> results;
        Sync::DavError error;
        QElapsedTimer t;
        t.start();
        const bool ok = dav.put(uploads, &results, &error);
        client.append(t.nsecsElapsed() / 1e6);
        int failed = 0;
        for (const Sync::Uploaded& r : results)
            failed += r.error.kind != Sync::DavError::None;
        if (!ok || failed) {
            std::fprintf(stderr, "bench_dav_put: the client failed (%d): %s\n", failed,
                         qPrintable(error.message));
            return 1;
        }

        // curl: one process, one connection, the same headers.
        const double curlMs = curlRun(server, run, cardFiles, files, "bench_dav_put");
        if (curlMs < 0)
            return 2;
        curl.append(curlMs);
        std::printf("run %d: client %.0f ms, curl %.0f ms\n", run + 1, client.back(), curl.back());
        std::fflush(stdout);
    }
    const double cm = warmMedian(client), bm = warmMedian(curl);
    std::printf("%d PUTs: client %.0f ms (%.0f/s), curl %.0f ms (%.0f/s)\n", count, cm, count / cm * 1000, bm,
                count / bm * 1000);
    BenchResult::timed("dav_put", "put_" + std::to_string(count), cm, bm, client[0] / curl[0], cm / bm, 1.5)
        .print();
    return 0;
}
