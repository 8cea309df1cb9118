// The first sync of N contacts (10 000 by default) into an empty address book of a local Radicale
// (reading the rows, writing the vCards, the state rows before and after the uploads, the PUTs
// with If-None-Match: *), against curl PUTting the very same cards with the same headers: one curl
// process reading its list of uploads from a config file, one kept-alive connection. Each run gets
// new address books on the same server and a sync state emptied before it; the first (cold) run
// of each beside the median of the others.
//
//   bench_sync [N] [--runs K]      (N contacts, 10 000 by default; K runs of each, 2 by default)
//
// Radicale looks through the whole collection for every new card's UID, so both sides slow down
// as the address book fills; the ratio is what counts.
#include "bench/support/BenchData.h"
#include "bench/support/Result.h"
#include "bench/sync/CurlUpload.h"
#include "core/Database.h"
#include "core/SqlCipher.h"
#include "core/modDBCommand.h"
#include "records/ContactRecord.h"
#include "sync/SyncEngine.h"
#include "sync/SyncMapping.h"
#include "tests/support/Radicale.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QUuid>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int count = 10000, runs = 2;
    readBenchArguments(app.arguments(), &count, &runs);
    Radicale server;
    if (!startBenchServer(server, "bench_sync"))
        return 2;
    QTemporaryDir home, files;
    if (!BenchData::makeContacts(home.path(), count, 7))
        return 2;
    QString error;
    sqlite3* db = Database::shared(ConnectionString(), &error);
    if (!db) {
        std::fprintf(stderr, "bench_sync: %s\n", qPrintable(error));
        return 2;
    }
    // The cards the sync sends, written out for curl.
    const QVector<Records::ContactRecord> rows = Records::ContactStore().list();
    QStringList cardFiles;
    for (const Records::ContactRecord& r : rows) {
        const QString uid = QUuid::createUuid().toString(QUuid::WithoutBraces);
        const QByteArray card = Sync::contactCard(r, uid);
        cardFiles << files.filePath(uid + QStringLiteral(".vcf"));
        QFile f(cardFiles.last());
        if (!f.open(QIODevice::WriteOnly) || f.write(card) != card.size())
            return 2;
    }

    QVector<double> sync, curl;
    for (int run = 0; run < runs; ++run) {
        char* e = nullptr;
        sqlite3_exec(db, "DELETE FROM [同步资源]; DELETE FROM [同步集合];", nullptr, nullptr, &e);
        sqlite3_free(e);
        const QString book =
            server.makeAddressBook(QStringLiteral("sync%1").arg(run), QStringLiteral("bench"));
        Sync::DavClient client(server.url(), server.user(), server.password());
        Sync::Engine engine(client, db);
        QElapsedTimer t;
        t.start();
        const Sync::Report report = engine.run(book, QString());
        sync << t.nsecsElapsed() / 1e6;
        if (!report.ok || report.uploaded != count) {
            std::fprintf(stderr, "bench_sync: the sync failed: %s\n", qPrintable(report.summary()));
            return 1;
        }

        const double curlMs = curlRun(server, run, cardFiles, files, "bench_sync");
        if (curlMs < 0)
            return 2;
        curl << curlMs;
        std::printf("run %d: first sync %.0f ms, curl %.0f ms\n", run + 1, sync.last(), curl.last());
        std::fflush(stdout);
    }
    const double sm = warmMedian(sync), cm = warmMedian(curl);
    std::printf("%d contacts: first sync %.0f ms (%.0f/s), curl %.0f ms (%.0f/s)\n", count, sm,
                count / sm * 1000, cm, count / cm * 1000);
    BenchResult::timed("sync", "first_sync_" + std::to_string(count), sm, cm, sync[0] / curl[0], sm / cm, 1.5)
        .print();
    return 0;
}
