#pragma once
// The baseline of the sync benches: curl PUTting files into a collection of the test server, one
// process reading its list of uploads, one kept-alive connection, the headers the client sends.
#include "tests/support/Radicale.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>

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
