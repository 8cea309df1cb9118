#pragma once
// What the sync benches share. The baseline: curl PUTting files into a collection of the test server, one
// process reading its list of uploads, one kept-alive connection, the headers the client sends.
#include "bench/support/BenchData.h"
#include "tests/support/Radicale.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QVector>

#include <cstdio>

// `N` and `--runs K` of a sync bench's command line, over the defaults given.
inline void readBenchArguments(const QStringList& args, int* count, int* runs) {
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--runs") && i + 1 < args.size())
            *runs = qMax(1, args[++i].toInt());
        else
            *count = qMax(1, args[i].toInt());
    }
}

// Starts the bench's server; false, with the reason on stderr, when it cannot.
inline bool startBenchServer(Radicale& server, const char* bench) {
    const QString problem = !server.skipReason().isEmpty() ? server.skipReason()
                            : !server.start()              ? server.error()
                                                           : QString();
    if (!problem.isEmpty())
        std::fprintf(stderr, "%s: %s\n", bench, qPrintable(problem));
    return problem.isEmpty();
}

// Milliseconds for every upload, each file to <collection><its name>; -1 with `error` set when curl
// or its list failed. The list is written to `configFile` first (not timed).
inline double curlUpload(const Radicale& server, const QString& collection, const QStringList& files,
                         const QString& configFile, QByteArray* error) {
    QByteArray config = "silent\nshow-error\nfail\nuser = \"" + server.user().toUtf8() + ":" +
                        server.password().toUtf8() +
                        "\"\nheader = \"Content-Type: text/vcard; charset=utf-8\"\n"
                        "header = \"If-None-Match: *\"\n"
                        // No wait for a 100 Continue the server never sends.
                        "header = \"Expect:\"\n";
    for (const QString& file : files)
        config += "upload-file = \"" + file.toUtf8() + "\"\nurl = \"" +
                  server.url().resolved(QUrl(collection + QFileInfo(file).fileName())).toEncoded() +
                  "\"\noutput = \"/dev/null\"\n";
    QFile c(configFile);
    if (!c.open(QIODevice::WriteOnly) || c.write(config) != config.size()) {
        *error = "cannot write " + configFile.toUtf8();
        return -1;
    }
    c.close();
    QProcess p;
    QElapsedTimer t;
    t.start();
    p.start(QStringLiteral("curl"), {QStringLiteral("-K"), configFile});
    if (!p.waitForFinished(-1) || p.exitCode() != 0) {
        *error = "curl failed: " + p.readAllStandardError();
        return -1;
    }
    return t.nsecsElapsed() / 1e6;
}

// One run of the baseline: the cards into a new address book of the server; milliseconds, or -1
// with the reason on stderr.
inline double curlRun(Radicale& server, int run, const QStringList& cards, const QTemporaryDir& files,
                      const char* bench) {
    const QString book = server.makeAddressBook(QStringLiteral("curl%1").arg(run), QStringLiteral("bench"));
    QByteArray error;
    const double ms =
        curlUpload(server, book, cards, files.filePath(QStringLiteral("curl-%1.conf").arg(run)), &error);
    if (ms < 0)
        std::fprintf(stderr, "%s: %s\n", bench, error.constData());
    return ms;
}

// The median of the runs after the first, cold one (that one alone when there is no other).
inline double warmMedian(const QVector<double>& runs) {
    return BenchData::median(runs.size() > 1 ? runs.mid(1) : runs);
}
