// The CardDAV/CalDAV client against a real Radicale, and its reading of hrefs and multistatus
// replies other servers write.
#include "sync/DavClient.h"
#include "sync/DavXml.h"
#include "tests/support/Radicale.h"

#include <QHash>
#include <QMap>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <thread>

using namespace Sync;

namespace {

QByteArray card(const QString& uid, const QString& name) {
    return QStringLiteral("BEGIN:VCARD\r\nVERSION:3.0\r\nUID:%1\r\nFN:%2\r\nN:%2;;;;\r\nTEL:13800000000\r\n"
                          "END:VCARD\r\n")
        .arg(uid, name)
        .toUtf8();
}

QByteArray vevent(const QString& uid, const QString& summary) {
    return QStringLiteral("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//EN\r\nBEGIN:VEVENT\r\nUID:%1\r\n"
                          "DTSTAMP:20260101T000000Z\r\nDTSTART:20260110T090000Z\r\nDTEND:20260110T100000Z\r\n"
                          "SUMMARY:%2\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n")
        .arg(uid, summary)
        .toUtf8();
}

QString etagOf(const QList<Resource>& list, const QString& href) {
    for (const Resource& r : list)
        if (r.href == href)
            return r.etag;
    return QString();
}

QStringList hrefsOf(const QList<Resource>& list) {
    QStringList out;
    for (const Resource& r : list)
        out << r.href;
    // Sorted, so the comparisons do not depend on the order the server lists resources in.
    out.sort();
    return out;
}

// A server of canned answers on this thread (the client's own event loop serves it): each
// method gets its status and body; every request is noted.
class CannedServer : public QObject {
public:
    // Keyed by HTTP method; a method with no entry gets 405 with an empty body.
    QMap<QByteArray, QPair<int, QByteArray>> answers;
    QList<QByteArray> requests; // "METHOD path"

    CannedServer() {
        // Port 0 lets the system pick a free port; url() reads it back.
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = m_server.nextPendingConnection())
                connect(s, &QTcpSocket::readyRead, this, [this, s] { serve(s); });
        });
    }
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(m_server.serverPort())); }

private:
    void serve(QTcpSocket* s) {
        // A buffer per socket holds partial input between readyRead calls.
        QByteArray& buffer = m_buffers[s];
        buffer += s->readAll();
        // Loops because one read can carry more than one whole request.
        for (;;) {
            const qsizetype end = buffer.indexOf("\r\n\r\n");
            if (end < 0)
                return;
            const QByteArray head = buffer.left(end);
            // A request without Content-Length is taken to have no body.
            qsizetype length = 0;
            for (const QByteArray& line : head.split('\n'))
                if (line.toLower().startsWith("content-length:"))
                    length = line.mid(15).trimmed().toLongLong();
            // Waits for the whole body: with the header block ending at 100 and a length of 50,
            // 154 bytes are needed.
            if (buffer.size() < end + 4 + length)
                return;
            buffer.remove(0, end + 4 + length);
            // The request line reads "METHOD path HTTP/1.1"; its first two words are logged.
            const QList<QByteArray> first = head.left(head.indexOf('\r')).split(' ');
            requests << first.value(0) + ' ' + first.value(1);
            const auto answer = answers.value(first.value(0), {405, QByteArray()});
            // Every reply states its length, so the client can read it on a connection that stays
            // open.
            s->write("HTTP/1.1 " + QByteArray::number(answer.first) +
                     " X\r\nContent-Type: application/xml; charset=utf-8\r\nContent-Length: " +
                     QByteArray::number(answer.second.size()) + "\r\n\r\n" + answer.second);
        }
    }
    QTcpServer m_server;
    QHash<QTcpSocket*, QByteArray> m_buffers;
};

// A server on a local port that takes every connection and never answers.
struct SilentServer {
    QTcpServer server;
    // Accepted sockets are kept open and never written to; tests check this list to know a request
    // reached the server.
    QList<QTcpSocket*> held;
    bool listen() {
        // Connected before listen(), so the first connection cannot be missed.
        QObject::connect(&server, &QTcpServer::newConnection, &server, [this]() {
            while (server.hasPendingConnections())
                held << server.nextPendingConnection();
        });
        return server.listen(QHostAddress::LocalHost, 0);
    }
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(server.serverPort())); }
};

} // namespace

class tst_DavClient : public QObject {
    Q_OBJECT

    std::unique_ptr<Radicale> server;
    // Collection hrefs created by serverReady() and shared by every test that needs the server.
    QString book, calendar;

    // One server for the whole test class. It is started on the first call; later calls only check
    // that it still runs, as failures() stops and restarts it.
    bool serverReady() {
        if (!server) {
            server = std::make_unique<Radicale>();
            if (!server->skipReason().isEmpty())
                return false;
            if (!server->start())
                return false;
            book = server->makeAddressBook(QStringLiteral("contacts"), QStringLiteral("客户通讯录"));
            calendar = server->makeCalendar(QStringLiteral("visits"), QStringLiteral("拜访日历"));
        }
        return server->running();
    }

// Skips when the server cannot be used here (skipReason) and fails when it should run but did not
// start.
#define NEED_SERVER()                                                                                        \
    do {                                                                                                     \
        if (!serverReady()) {                                                                                \
            if (!server->skipReason().isEmpty())                                                             \
                QSKIP(qPrintable(server->skipReason()));                                                     \
            QFAIL(qPrintable(server->error()));                                                              \
        }                                                                                                    \
        QVERIFY(!book.isEmpty() && !calendar.isEmpty());                                                     \
    } while (false)

private slots:
    void discovery_data() {
        QTest::addColumn<QString>("path");
        // An empty path keeps the server's root URL, so discovery must go through .well-known.
        QTest::newRow("root: through .well-known") << QString();
        QTest::newRow("the principal") << QStringLiteral("/alice/");
        QTest::newRow("an address book") << QStringLiteral("/alice/contacts/");
    }
    void discovery() {
        NEED_SERVER();
        QFETCH(QString, path);
        QUrl url = server->url();
        if (!path.isEmpty())
            url.setPath(path);
        DavClient client(url, server->user(), server->password());
        QList<Collection> found;
        DavError error;
        QVERIFY2(client.discover(&found, &error), qPrintable(error.message));
        // Exactly two collections are expected, the two made in serverReady(); the last check
        // makes sure one of each kind was found.
        QCOMPARE(found.size(), 2);
        for (const Collection& c : found) {
            QVERIFY(c.syncCollection);
            if (c.type == Collection::AddressBook) {
                QCOMPARE(c.href, book);
                QCOMPARE(c.displayName, QStringLiteral("客户通讯录"));
            } else {
                QCOMPARE(c.href, calendar);
                QCOMPARE(c.displayName, QStringLiteral("拜访日历"));
            }
        }
        QVERIFY(found[0].type != found[1].type);
    }

    // Uploads, what another client changed, the conflicts of a stale ETag, multiget.
    void roundTrip() {
        NEED_SERVER();
        DavClient client(server->url(), server->user(), server->password());
        DavError error;
        // An href with a character the server may send back encoded or not.
        const QString odd = book + QStringLiteral("wang%40shop.vcf");
        QList<Upload> uploads;
        // 30 new cards plus the odd one make 31 uploads; an empty ETag means create.
        for (int i = 0; i < 30; ++i)
            uploads.append({book + QStringLiteral("c%1.vcf").arg(i),
                            card(QStringLiteral("c%1").arg(i), QStringLiteral("联系人%1").arg(i)),
                            QString()});
        uploads.append({odd, card(QStringLiteral("wang"), QStringLiteral("王五")), QString()});
        QList<Uploaded> results;
        QVERIFY2(client.put(uploads, &results, &error), qPrintable(error.message));
        QCOMPARE(results.size(), uploads.size());
        for (const Uploaded& r : results) {
            QCOMPARE(r.error.kind, DavError::None);
            QVERIFY(!r.etag.isEmpty());
        }
        QCOMPARE(results.last().href, client.normalHref(odd));

        Changes all;
        // An empty token asks for a full listing, so the result is complete and every upload is in
        // it.
        QVERIFY2(client.changes(book, QString(), &all, &error), qPrintable(error.message));
        QVERIFY(all.complete);
        QVERIFY(!all.token.isEmpty());
        QCOMPARE(all.changed.size(), uploads.size());
        for (const Uploaded& r : results)
            QCOMPARE(etagOf(all.changed, r.href), r.etag);

        // Another client: one added, one changed, one removed.
        QByteArray newEtag;
        // Changes made through the server directly stand for another client: one card added, c1
        // rewritten, results[2] deleted.
        QCOMPARE(server->put(book + QStringLiteral("other.vcf"),
                             card(QStringLiteral("other"), QStringLiteral("赵六")), &newEtag),
                 201);
        QCOMPARE(server->put(results[1].href, card(QStringLiteral("c1"), QStringLiteral("改过的名字"))), 201);
        QCOMPARE(server->remove(results[2].href), 200);

        Changes since;
        QVERIFY2(client.changes(book, all.token, &since, &error), qPrintable(error.message));
        // A known token gives a delta, so complete is false and only the changed and removed hrefs
        // appear.
        QVERIFY(!since.complete);
        QCOMPARE(hrefsOf(since.changed),
                 QStringList({book + QStringLiteral("c1.vcf"), book + QStringLiteral("other.vcf")}));
        QCOMPARE(since.removed, QStringList{results[2].href});
        QCOMPARE(etagOf(since.changed, book + QStringLiteral("other.vcf")), QString::fromUtf8(newEtag));
        QVERIFY(since.token != all.token);

        // A token the server does not know: everything again.
        Changes again;
        // A token of the right form that the server never issued.
        QVERIFY2(client.changes(book, QStringLiteral("http://radicale.org/ns/sync/0000"), &again, &error),
                 qPrintable(error.message));
        QVERIFY(again.complete);
        QCOMPARE(again.changed.size(), uploads.size()); // one added, one removed
        QVERIFY(!again.token.isEmpty());

        // Stale ETag and a name already taken: conflicts for those only.
        QList<Upload> second{
            {results[1].href, card(QStringLiteral("c1"), QStringLiteral("本机的名字")), results[1].etag},
            {results[3].href, card(QStringLiteral("c3"), QStringLiteral("本机改的")), results[3].etag},
            {book + QStringLiteral("other.vcf"), card(QStringLiteral("other"), QStringLiteral("重名")),
             QString()},
        };
        QList<Uploaded> secondResults;
        QVERIFY2(client.put(second, &secondResults, &error), qPrintable(error.message));
        QCOMPARE(secondResults.size(), 3);
        QCOMPARE(secondResults[0].error.kind, DavError::Conflict);
        QCOMPARE(secondResults[1].error.kind, DavError::None);
        // A successful overwrite gives c3 a new ETag, which the delete below must use.
        QVERIFY(secondResults[1].etag != results[3].etag);
        QCOMPARE(secondResults[2].error.kind, DavError::Conflict);
        QByteArray data;
        QCOMPARE(server->get(results[1].href, &data), 200);
        QVERIFY(QString::fromUtf8(data).contains(QStringLiteral("改过的名字"))); // not overwritten

        // Multiget: the gone one is left out.
        QList<Fetched> fetched;
        // results[2] was deleted by the other client, so it is asked for but cannot be returned.
        QStringList want{results[0].href, results[2].href, results[3].href, results.last().href};
        QVERIFY2(client.fetch(book, want, &fetched, &error), qPrintable(error.message));
        QCOMPARE(fetched.size(), 3);
        for (const Fetched& f : fetched) {
            QVERIFY(!f.etag.isEmpty());
            if (f.href == results[3].href)
                QVERIFY(QString::fromUtf8(f.data).contains(QStringLiteral("本机改的")));
            else if (f.href == results.last().href)
                QVERIFY(QString::fromUtf8(f.data).contains(QStringLiteral("王五")));
            else
                QCOMPARE(f.href, results[0].href);
        }

        // Delete: only with the ETag it still has.
        QVERIFY(!client.remove(results[3].href, results[3].etag, &error));
        // results[3].etag predates the second put, so the delete is refused as a conflict.
        QCOMPARE(error.kind, DavError::Conflict);
        QVERIFY2(client.remove(results[3].href, secondResults[1].etag, &error), qPrintable(error.message));
        QCOMPARE(server->get(results[3].href, &data), 404);
        // Once deleted, an unconditional delete reports NotFound, not success.
        QVERIFY(!client.remove(results[3].href, QString(), &error));
        QCOMPARE(error.kind, DavError::NotFound);
    }

    void calendarMultiget() {
        NEED_SERVER();
        DavClient client(server->url(), server->user(), server->password());
        DavError error;
        QList<Uploaded> results;
        QVERIFY2(client.put({{calendar + QStringLiteral("v1.ics"),
                              vevent(QStringLiteral("v1"), QStringLiteral("拜访张三")), QString()}},
                            &results, &error),
                 qPrintable(error.message));
        QCOMPARE(results[0].error.kind, DavError::None);
        // A fresh client does not know the collection's kind yet.
        DavClient fresh(server->url(), server->user(), server->password());
        QList<Fetched> fetched;
        QVERIFY2(fresh.fetch(calendar, {results[0].href}, &fetched, &error), qPrintable(error.message));
        QCOMPARE(fetched.size(), 1);
        QCOMPARE(fetched[0].etag, results[0].etag);
        QVERIFY(fetched[0].data.startsWith("BEGIN:VCALENDAR\r\n"));
        // Line ends come back as plain CR LF: no doubled CR, and every LF is preceded by CR.
        QVERIFY(!fetched[0].data.contains("\r\r"));
        QCOMPARE(fetched[0].data.count("\n"), fetched[0].data.count("\r\n"));
        QVERIFY(QString::fromUtf8(fetched[0].data).contains(QStringLiteral("SUMMARY:拜访张三")));
    }

    // What the user reads when the server refuses or is gone; the password never shows.
    void failures() {
        NEED_SERVER();
        // A distinctive wrong password, so a leak into a message would be easy to find.
        const QString wrong = QStringLiteral("wrong-Secret-42");
        DavClient refused(server->url(), server->user(), wrong);
        QList<Collection> found;
        DavError error;
        QVERIFY(!refused.discover(&found, &error));
        QCOMPARE(error.kind, DavError::Auth);
        QCOMPARE(error.message, QStringLiteral("服务器拒绝了用户名或密码"));
        Changes changes;
        // The refusal holds for a sync report as well as for discovery.
        QVERIFY(!refused.changes(book, QString(), &changes, &error));
        QCOMPARE(error.kind, DavError::Auth);

        // A whole upload fails on a refused password, every result saying so.
        QList<Uploaded> results;
        QVERIFY(!refused.put(
            {{book + QStringLiteral("x.vcf"), card(QStringLiteral("x"), QStringLiteral("X")), QString()}},
            &results, &error));
        QCOMPARE(error.kind, DavError::Auth);
        QCOMPARE(results.size(), 1);
        QCOMPARE(results[0].error.kind, DavError::Auth);

        DavClient client(server->url(), server->user(), server->password());
        QVERIFY2(client.changes(book, QString(), &changes, &error), qPrintable(error.message));
        // Stopping the server after a good call turns the next call into a connection failure, not
        // an auth one.
        server->stop();
        QVERIFY(!client.changes(book, changes.token, &changes, &error));
        QCOMPARE(error.kind, DavError::Connect);
        // The message must begin with the fixed text that names the host, with the cause after it.
        QVERIFY2(error.message.startsWith(QStringLiteral("无法连接到 127.0.0.1（")),
                 qPrintable(error.message));
        QVERIFY(!error.message.contains(server->password()));
        // Same port and storage: the client goes on where it was.
        QVERIFY2(server->start(), qPrintable(server->error()));
        QVERIFY2(client.changes(book, changes.token, &changes, &error), qPrintable(error.message));
        QVERIFY(!changes.changed.isEmpty());
    }

    // A server that takes the request and never answers fails the call once nothing moves.
    void silentServer() {
        SilentServer silent;
        QVERIFY(silent.listen());
        DavClient client(silent.url(), QStringLiteral("u"), QStringLiteral("p"));
        // The limit set here is much shorter than the default, so the call fails quickly; the
        // exact message below depends on it.
        client.setNoProgressLimit(300);
        Changes changes;
        DavError error;
        QVERIFY(!client.changes(QStringLiteral("/book/"), QString(), &changes, &error));
        QCOMPARE(error.kind, DavError::Connect);
        QCOMPARE(error.message, QStringLiteral("服务器 127.0.0.1 超过 1 秒没有回应"));
        // Shows the request reached the socket, so the failure came from the silence and not from
        // a refused connection.
        QVERIFY(!silent.held.isEmpty());
    }

    // A certificate no authority signed is refused, never passed over.
    void untrustedCertificate() {
        Radicale tls;
        if (!tls.skipReason().isEmpty())
            QSKIP(qPrintable(tls.skipReason()));
        // TLS is switched on before start(); the server's certificate is not signed by any
        // authority the client accepts.
        tls.useTls();
        QVERIFY2(tls.start(), qPrintable(tls.error()));
        DavClient client(tls.url(), tls.user(), tls.password());
        QList<Collection> found;
        DavError error;
        QVERIFY(!client.discover(&found, &error));
        QCOMPARE(error.kind, DavError::Tls);
        QVERIFY2(error.message.startsWith(QStringLiteral("服务器的证书无法验证（")),
                 qPrintable(error.message));
        // As with the other failures, the password must not appear in the message.
        QVERIFY(!error.message.contains(tls.password()));
    }

    // cancel() from another thread ends a call that waits for a server that never answers.
    void cancelFromAnotherThread() {
        SilentServer silent;
        QVERIFY(silent.listen());
        DavClient client(silent.url(), QStringLiteral("u"), QStringLiteral("p"));
        DavError error;
        // done is atomic because the main thread polls it while the worker sets it; ok and error
        // are read only after join().
        std::atomic<bool> done{false};
        bool ok = true;
        std::thread worker([&]() {
            QList<Collection> found;
            ok = client.discover(&found, &error);
            done = true;
        });
        // Waits until the connection is held, so the call is surely blocked waiting for an answer.
        QTRY_VERIFY_WITH_TIMEOUT(!silent.held.isEmpty(), 10000);
        // The call must still be waiting before cancel(); otherwise the test would prove nothing.
        QVERIFY(!done);
        client.cancel();
        QTRY_VERIFY_WITH_TIMEOUT(done, 10000);
        worker.join();
        QVERIFY(!ok);
        QCOMPARE(error.kind, DavError::Cancelled);
        // Later calls end at once too.
        Changes changes;
        // A new call on a cancelled client fails with Cancelled without contacting the server.
        QVERIFY(!client.changes(QStringLiteral("/x/"), QString(), &changes, &error));
        QCOMPARE(error.kind, DavError::Cancelled);
    }

    // A server without the sync-collection report: the changes are a full ETag listing, without
    // the collection itself or anything below it that is a collection.
    void changesWithoutSyncReport() {
        CannedServer server;
        // 501 for REPORT makes the client fall back to a PROPFIND of the collection.
        server.answers["REPORT"] = {501, QByteArray()};
        // The listing has the collection itself, an absolute href with %40, a subcollection, and a
        // plain path; only the two non-collections may come back.
        server.answers["PROPFIND"] = {
            207, "<?xml version=\"1.0\"?><d:multistatus xmlns:d=\"DAV:\">"
                 "<d:response><d:href>/book/</d:href><d:propstat><d:prop><d:resourcetype><d:collection/>"
                 "</d:resourcetype><d:getetag>\"b\"</d:getetag></d:prop><d:status>HTTP/1.1 200 OK</d:status>"
                 "</d:propstat></d:response>"
                 "<d:response><d:href>http://127.0.0.1/book/a%40x.vcf</d:href><d:propstat><d:prop>"
                 "<d:getetag>\"1\"</d:getetag></d:prop><d:status>HTTP/1.1 200 OK</d:status></d:propstat>"
                 "</d:response>"
                 "<d:response><d:href>/book/sub/</d:href><d:propstat><d:prop><d:resourcetype><d:collection/>"
                 "</d:resourcetype></d:prop><d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response>"
                 "<d:response><d:href>/book/b.vcf</d:href><d:propstat><d:prop><d:getetag>\"2\"</d:getetag>"
                 "</d:prop><d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response>"
                 "</d:multistatus>"};
        DavClient client(server.url(), QStringLiteral("u"), QStringLiteral("p"));
        Changes changes;
        DavError error;
        // An old token is passed, but with no sync report there is no delta, so a full listing is
        // returned.
        QVERIFY2(client.changes(QStringLiteral("/book"), QStringLiteral("old-token"), &changes, &error),
                 qPrintable(error.message));
        QVERIFY(changes.complete);
        // A PROPFIND listing carries no sync token, and a complete listing leaves removals to the
        // caller.
        QVERIFY(changes.token.isEmpty());
        QVERIFY(changes.removed.isEmpty());
        // Both requests go to the path as given, without an added slash.
        QCOMPARE(server.requests, QList<QByteArray>({"REPORT /book", "PROPFIND /book"}));
        QCOMPARE(changes.changed.size(), 2);
        // The absolute href names another port: it stays a URL; the plain one is a path.
        QCOMPARE(changes.changed[1].href, QStringLiteral("/book/b.vcf"));
        QCOMPARE(changes.changed[1].etag, QStringLiteral("\"2\""));
        // The %40 is decoded to @ even though the href stays an absolute URL.
        QCOMPARE(changes.changed[0].href, QStringLiteral("http://127.0.0.1/book/a@x.vcf"));
        QCOMPARE(changes.changed[0].etag, QStringLiteral("\"1\""));
    }

    // Many hrefs go in portions: one multiget per 200.
    void fetchInPortions() {
        CannedServer server;
        // The PROPFIND answer marks /book/ as an address book, so the client asks with an
        // address-book multiget.
        server.answers["PROPFIND"] = {
            207, "<d:multistatus xmlns:d=\"DAV:\" xmlns:c=\"urn:ietf:params:xml:ns:carddav\"><d:response>"
                 "<d:href>/book/</d:href><d:propstat><d:prop><d:resourcetype><d:collection/><c:addressbook/>"
                 "</d:resourcetype></d:prop><d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response>"
                 "</d:multistatus>"};
        // The same answer comes back for every portion: one card found and one 404.
        server.answers["REPORT"] = {
            207,
            "<d:multistatus xmlns:d=\"DAV:\" xmlns:c=\"urn:ietf:params:xml:ns:carddav\"><d:response>"
            "<d:href>/book/1.vcf</d:href><d:propstat><d:prop><d:getetag>\"e\"</d:getetag><c:address-data>"
            "BEGIN:VCARD&#13;\nFN:A&#13;\nEND:VCARD&#13;\n</c:address-data></d:prop>"
            "<d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response>"
            "<d:response><d:href>/book/gone.vcf</d:href><d:status>HTTP/1.1 404 Not Found</d:status>"
            "</d:response></d:multistatus>"};
        DavClient client(server.url(), QStringLiteral("u"), QStringLiteral("p"));
        QStringList hrefs;
        // 450 hrefs split into portions of 200, 200 and 50, hence three REPORTs after the
        // PROPFIND.
        for (int i = 0; i < 450; ++i)
            hrefs << QStringLiteral("/book/%1.vcf").arg(i);
        QList<Fetched> fetched;
        DavError error;
        QVERIFY2(client.fetch(QStringLiteral("/book/"), hrefs, &fetched, &error), qPrintable(error.message));
        QCOMPARE(server.requests,
                 QList<QByteArray>({"PROPFIND /book/", "REPORT /book/", "REPORT /book/", "REPORT /book/"}));
        // Three REPORTs each return one found card.
        QCOMPARE(fetched.size(), 3); // one card per answer, the gone one left out
        QCOMPARE(fetched[0].data,
                 QByteArray("BEGIN:VCARD\r\nFN:A\r\nEND:VCARD\r\n")); // CR LF kept, not doubled
    }

    void insecureWarning_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("warns");
        // Plain http to any host other than the local machine warns; the scheme is matched without
        // regard to case.
        QTest::newRow("http elsewhere") << "http://example.com/dav/" << true;
        QTest::newRow("http LAN address") << "http://192.168.1.5:5232/" << true;
        QTest::newRow("HTTP upper case") << "HTTP://example.com/" << true;
        QTest::newRow("https") << "https://example.com/dav/" << false;
        // Loopback addresses, by name, IPv4 or IPv6, do not warn even over http.
        QTest::newRow("localhost") << "http://localhost:5232/" << false;
        QTest::newRow("127.0.0.1") << "http://127.0.0.1:5232/" << false;
        QTest::newRow("::1") << "http://[::1]:5232/" << false;
    }
    void insecureWarning() {
        QFETCH(QString, url);
        QFETCH(bool, warns);
        QCOMPARE(!DavClient::insecureWarning(QUrl(url)).isEmpty(), warns);
    }

    void hrefForms_data() {
        QTest::addColumn<QString>("href");
        QTest::addColumn<QString>("normal");
        QTest::newRow("plain path") << "/alice/contacts/a.vcf"
                                    << "/alice/contacts/a.vcf";
        QTest::newRow("encoded at sign") << "/alice/contacts/a%40b.vcf"
                                         << "/alice/contacts/a@b.vcf";
        QTest::newRow("lower-case escapes") << "/alice/%e5%bc%a0.vcf"
                                            << "/alice/%E5%BC%A0.vcf";
        // A raw non-ASCII character becomes upper-case percent escapes, the same result as the
        // lower-case escaped row above.
        QTest::newRow("raw Chinese") << "/alice/张.vcf"
                                     << "/alice/%E5%BC%A0.vcf";
        QTest::newRow("space") << "/alice/a b.vcf"
                               << "/alice/a%20b.vcf";
        QTest::newRow("encoded slash stays in its segment") << "/alice/a%2Fb.vcf"
                                                            << "/alice/a%2Fb.vcf";
        // A URL on the base server's host and port is reduced to its path; one on another host
        // stays whole.
        QTest::newRow("absolute URL on the server") << "http://dav.example.com:8080/alice/a.vcf"
                                                    << "/alice/a.vcf";
        QTest::newRow("another host") << "https://other.example.com/alice/a.vcf"
                                      << "https://other.example.com/alice/a.vcf";
    }
    void hrefForms() {
        QFETCH(QString, href);
        QFETCH(QString, normal);
        // The base URL against which hrefs are judged same-server or foreign.
        QCOMPARE(Sync::normalHref(href, QUrl(QStringLiteral("http://dav.example.com:8080/"))), normal);
    }

    // Prefixes are the server's choice; only the namespaces count.
    void multistatusNamespaces() {
        // DAV: is the default namespace here, X names CardDAV and D another namespace, so an
        // element is known by its namespace, not its prefix.
        const QByteArray xml =
            "<?xml version=\"1.0\"?>\n"
            "<multistatus xmlns=\"DAV:\" xmlns:X=\"urn:ietf:params:xml:ns:carddav\" xmlns:D=\"urn:other\">"
            "<response><href>/a/b%40c.vcf</href><propstat><prop><getetag>\"e1\"</getetag>"
            "<X:address-data><![CDATA[BEGIN:VCARD\r\nFN:A&B\r\nEND:VCARD\r\n]]></X:address-data></prop>"
            "<status>HTTP/1.1 200 OK</status></propstat>"
            "<propstat><prop><displayname/></prop><status>HTTP/1.1 404 Not "
            "Found</status></propstat></response>"
            "<response><href>/a/gone.vcf</href><status>HTTP/1.1 404 Not Found</status></response>"
            "<response><href>/a/</href><propstat><prop><resourcetype><collection/><X:addressbook/></"
            "resourcetype>"
            "<D:getetag>not DAV</D:getetag></prop><status>HTTP/1.1 200 OK</status></propstat></response>"
            "<sync-token>tok-9</sync-token></multistatus>";
        MultiStatus ms;
        QString why;
        QVERIFY2(parseMultiStatus(xml, QUrl(QStringLiteral("http://h/")), &ms, &why), qPrintable(why));
        QCOMPARE(ms.syncToken, QStringLiteral("tok-9"));
        QCOMPARE(ms.responses.size(), 3);
        // Properties are keyed as {namespace}name.
        const DavResponse& a = ms.responses[0];
        QCOMPARE(a.href, QStringLiteral("/a/b@c.vcf"));
        QCOMPARE(a.props.value(QStringLiteral("{DAV:}getetag")).text, QStringLiteral("\"e1\""));
        QCOMPARE(a.props.value(QStringLiteral("{urn:ietf:params:xml:ns:carddav}address-data")).text,
                 QStringLiteral("BEGIN:VCARD\nFN:A&B\nEND:VCARD\n"));    // XML's own line ends
        QVERIFY(!a.props.contains(QStringLiteral("{DAV:}displayname"))); // only found properties
        // A response with only a status and no propstat still counts, carrying that status.
        QCOMPARE(ms.responses[1].status, 404);
        const DavResponse& c = ms.responses[2];
        QVERIFY(c.props.value(QStringLiteral("{DAV:}resourcetype"))
                    .children.contains(QStringLiteral("{urn:ietf:params:xml:ns:carddav}addressbook")));
        // D:getetag is in urn:other, not DAV:, so it is not stored under the DAV key.
        QVERIFY(!c.props.contains(QStringLiteral("{DAV:}getetag")));

        // HTML, such as a login page, is not a multistatus and is rejected.
        QVERIFY(!parseMultiStatus("<html><body>Login</body></html>", QUrl(QStringLiteral("http://h/")), &ms,
                                  &why));
        // A document cut off mid-response is rejected too.
        QVERIFY(!parseMultiStatus("<d:multistatus xmlns:d=\"DAV:\"><d:response>",
                                  QUrl(QStringLiteral("http://h/")), &ms, &why));
    }
};

// A console application is enough: CannedServer runs on the client's own event loop in this
// thread.
QTEST_GUILESS_MAIN(tst_DavClient)
#include "tst_DavClient.moc"
