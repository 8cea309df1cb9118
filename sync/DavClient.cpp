/*
 * Speaks CardDAV and CalDAV over Qt networking: it finds a user's address books and calendars,
 * lists what changed in one, fetches members in batches, and uploads and deletes them. Every
 * public call builds Exchange records and hands them to Impl::run, which drives them through one
 * QNetworkAccessManager inside a local event loop, with bounded parallelism, a no-progress
 * watchdog and a cancel flag. PROPFIND and REPORT answers pass through parseMultiStatus and are
 * read by their property names in Clark notation. Impl keeps state shared across calls: the server
 * URL, the credentials, the manager, and a cache of collection types that listHome and
 * collectionType fill and fetch reads.
 */
#include "sync/DavClient.h"

#include "sync/DavXml.h"

#include <QAuthenticator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHash>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSet>
#include <QSslError>
#include <QThread>
#include <QTimer>

#include <functional>

namespace Sync {

namespace {

// Default watchdog limit; setNoProgressLimit replaces it per client, and run aborts every running
// reply once this much time passes without bytes moving or a reply finishing.
constexpr int kNoProgressMs = 30000;
constexpr int kInFlight = 12; // QNAM opens six connections per host; a few more keep them busy
constexpr int kPortion = 200; // hrefs per multiget
// Redirects that follow accepts for one request; the request after the fifth redirect fails the
// call if it redirects again.
constexpr int kMaxRedirects = 5;

const char* const kDav = "DAV:";
const char* const kCard = "urn:ietf:params:xml:ns:carddav";
const char* const kCal = "urn:ietf:params:xml:ns:caldav";

// Builds the "{namespace}name" key form used to look up parsed properties, e.g. clark(kDav,
// "getetag") gives "{DAV:}getetag".
QString clark(const char* ns, const char* name) {
    return QLatin1Char('{') + QLatin1String(ns) + QLatin1Char('}') + QLatin1String(name);
}

QByteArray xmlHeader() {
    return QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n");
}

// Qt's HTML escaping turns <, >, & and " into entities, so an href or sync token cannot break the
// XML body it is pasted into.
QByteArray escaped(const QString& s) {
    return s.toHtmlEscaped().toUtf8();
}

// XML reading turns the CR LF line ends of vCard and iCalendar text into LF; they get them back.
QByteArray withCrLf(const QString& text) {
    // The extra in.size()/40 bytes guess at one line end per 40 bytes of text.
    QByteArray out;
    const QByteArray in = text.toUtf8();
    out.reserve(in.size() + in.size() / 40);
    for (qsizetype i = 0; i < in.size(); ++i) {
        // Only a bare LF gets a CR before it, so text that already has CR LF is left alone:
        // "A\nB\r\nC" becomes "A\r\nB\r\nC".
        if (in[i] == '\n' && (i == 0 || in[i - 1] != '\r'))
            out += '\r';
        out += in[i];
    }
    return out;
}

// Matches the loopback names in their common spellings, IPv6 with and without brackets;
// insecureWarning stays quiet for these hosts.
bool isLocalHost(const QString& host) {
    return host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 ||
           host == QLatin1String("127.0.0.1") || host == QLatin1String("::1") ||
           host == QLatin1String("[::1]");
}

} // namespace

// One HTTP exchange: what was asked and what came back.
struct Exchange {
    QByteArray method;
    QUrl url;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    // Stays 0 when no HTTP status arrived; run treats 0 with a network error as a connection
    // failure, and put treats 0 as a request that never got an answer.
    int status = 0;
    QByteArray reply;
    QByteArray etag;
    // Already resolved against the reply's own URL, so a relative Location can be requested
    // directly by follow.
    QUrl location;
    QNetworkReply::NetworkError networkError = QNetworkReply::NoError;
    QString errorString;
    // Filled by the sslErrors signal while the request runs; networkFailure reports these rather
    // than the generic error string when any are present.
    QStringList sslErrors;
    bool owns403 = false; // a 403 here may be a precondition the caller reads, not a refusal
};

struct DavClient::Impl {
    QUrl server;
    QString user;
    // The precomputed Basic header, sent up front on every request that mayAuthorize allows.
    QByteArray authorization;
    QString password; // only for a Digest challenge; never shown
    std::atomic<bool> cancelled{false};
    int noProgressMs = kNoProgressMs;
    QNetworkAccessManager* nam = nullptr;
    // Filled by listHome and collectionType; fetch reads it through collectionType to pick the
    // address-book or calendar multiget.
    QHash<QString, Collection::Type> types; // collection href → kind, for the multiget body

    ~Impl() { dropNam(); }

    // A manager made on another thread cannot be deleted from here directly, so it is handed to
    // that thread's event loop with deleteLater.
    void dropNam() {
        if (!nam)
            return;
        if (nam->thread() == QThread::currentThread())
            delete nam;
        else
            nam->deleteLater();
        nam = nullptr;
    }

    // QNetworkAccessManager must be used from the thread it lives on; when a call comes from
    // another thread, the old manager is dropped and a new one is made here.
    QNetworkAccessManager* manager() {
        if (nam && nam->thread() != QThread::currentThread())
            dropNam();
        if (!nam) {
            nam = new QNetworkAccessManager;
            // Redirects are not followed by Qt; follow handles them, so each hop gets its own
            // mayAuthorize check before the Authorization header is added.
            nam->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
            // A server that asks for Digest gets it once per request; Basic goes up front.
            QObject::connect(nam, &QNetworkAccessManager::authenticationRequired, nam,
                             [this](QNetworkReply* reply, QAuthenticator* auth) {
                                 // The property marks a reply that has already been offered
                                 // credentials, so a second challenge on the same reply gets none
                                 // and the request ends with the server's 401.
                                 if (reply->property("tobrinAuthTried").toBool())
                                     return;
                                 reply->setProperty("tobrinAuthTried", true);
                                 auth->setUser(user);
                                 auth->setPassword(password);
                             });
        }
        return nam;
    }

    // Whether the password may go to `url`: the server's own host, or any host over TLS.
    bool mayAuthorize(const QUrl& url) const {
        // Over https the Basic header is always sent; over http only to the server's own host and
        // port, where a missing port counts as 80 on both sides.
        if (url.scheme() == QLatin1String("https"))
            return true;
        return url.host().compare(server.host(), Qt::CaseInsensitive) == 0 && url.port(80) == server.port(80);
    }

    QUrl resolve(const QString& href) const {
        // Tolerant parsing accepts hrefs from server replies that are not fully percent-encoded;
        // relative hrefs resolve against the server URL.
        return server.resolved(QUrl::fromEncoded(href.toUtf8(), QUrl::TolerantMode));
    }

    QString hrefOf(const QUrl& url) const {
        return Sync::normalHref(url.toString(QUrl::FullyEncoded), server);
    }

    // Runs `exchanges` with up to `parallel` in flight; `done` sees each as it finishes. Stops
    // early (false) on cancel, on a transfer without progress for 30 s, or when `done` says so.
    bool run(QList<Exchange>& exchanges, int parallel, DavError* error,
             const std::function<bool(Exchange&, DavError*)>& done = {}) {
        // A cancel before the call starts fails it at once without sending anything.
        if (cancelled) {
            *error = cancelledError();
            return false;
        }
        QNetworkAccessManager* m = manager();
        QEventLoop loop;
        QHash<QNetworkReply*, int> running;
        // The call's last sign of life: bytes moving or a reply done. Requests queued behind
        // others on the same connections wait without failing while the server keeps answering.
        qint64 lastProgress = 0;
        QElapsedTimer clock;
        clock.start();
        int next = 0;
        bool failed = false;
        DavError failure;

        // Declared before finish because the two call each other: finish starts queued exchanges
        // when a slot frees, and startMore wires finish to each reply.
        std::function<void()> startMore;
        auto finish = [&](QNetworkReply* reply) {
            // The reply's index in exchanges is taken out of running, so running always holds only
            // unfinished replies.
            const int i = running.take(reply);
            lastProgress = clock.elapsed();
            Exchange& x = exchanges[i];
            x.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            // readAll only runs on an open reply; an aborted reply may already be closed, leaving
            // x.reply empty.
            if (reply->isOpen())
                x.reply = reply->readAll();
            x.etag = reply->rawHeader("ETag");
            if (reply->hasRawHeader("Location"))
                x.location = reply->url().resolved(QUrl::fromEncoded(reply->rawHeader("Location")));
            x.networkError = reply->error();
            x.errorString = reply->errorString();
            reply->deleteLater();
            // Only the first failure is recorded; replies aborted after it still come through here
            // but leave failure as it is.
            if (!failed) {
                DavError e;
                if (x.status == 0 && x.networkError != QNetworkReply::NoError) {
                    failure = networkFailure(x);
                    failed = true;
                } else if (x.status == 401 || (x.status == 403 && !x.owns403)) {
                    failure = authError(x.status);
                    failed = true;
                } else if (done && !done(x, &e)) {
                    failure = e;
                    failed = true;
                }
            }
            // After a failure every other running reply is aborted, and the loop quits when the
            // last one has come back through finish.
            if (failed) {
                for (QNetworkReply* r : running.keys())
                    r->abort();
                if (running.isEmpty())
                    loop.quit();
                return;
            }
            startMore();
            // Success ends the loop only when nothing is running and nothing is left to start.
            if (running.isEmpty() && next >= exchanges.size())
                loop.quit();
        };
        startMore = [&]() {
            // Keeps at most `parallel` replies open; e.g. 30 uploads with 12 in flight start 12
            // now and one more each time a reply finishes.
            while (!failed && running.size() < parallel && next < exchanges.size()) {
                Exchange& x = exchanges[next];
                QNetworkRequest request(x.url);
                // AlwaysNetwork bypasses Qt's cache so every PROPFIND and REPORT sees the server's
                // current state.
                request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                                     QNetworkRequest::AlwaysNetwork);
                if (mayAuthorize(x.url))
                    request.setRawHeader("Authorization", authorization);
                // Per-exchange headers go after Authorization, so an exchange could replace it
                // with its own header of that name.
                for (const auto& h : x.headers)
                    request.setRawHeader(h.first, h.second);
                QNetworkReply* reply = m->sendCustomRequest(request, x.method, x.body);
                running.insert(reply, next);
                const int index = next;
                QObject::connect(reply, &QNetworkReply::sslErrors, reply,
                                 [&exchanges, index](const QList<QSslError>& errors) {
                                     for (const QSslError& e : errors)
                                         exchanges[index].sslErrors << e.errorString();
                                 });
                // Any upload or download progress on any reply resets the watchdog for the whole
                // call, so requests queued behind others wait without timing out while the server
                // keeps answering.
                auto progressed = [&]() { lastProgress = clock.elapsed(); };
                QObject::connect(reply, &QNetworkReply::downloadProgress, &loop, progressed);
                QObject::connect(reply, &QNetworkReply::uploadProgress, &loop, progressed);
                QObject::connect(reply, &QNetworkReply::finished, &loop, [&, reply]() { finish(reply); });
                ++next;
            }
        };

        QTimer watch;
        watch.setInterval(100);
        // Polled every 100 ms, so a cancel or a stalled transfer is noticed within about a tenth
        // of a second after it happens.
        QObject::connect(&watch, &QTimer::timeout, &loop, [&]() {
            if (failed)
                return;
            if (cancelled) {
                failure = cancelledError();
                failed = true;
            } else {
                // E.g. with the 30000 ms default, a call whose last sign of life was at 12 s fails
                // at the first tick after 42 s; the message shows the limit in whole seconds, at
                // least 1.
                if (!running.isEmpty() && clock.elapsed() - lastProgress > noProgressMs) {
                    failure = {DavError::Connect, 0,
                               QStringLiteral("服务器 %1 超过 %2 秒没有回应")
                                   .arg(server.host())
                                   .arg(qMax(1, noProgressMs / 1000))};
                    failed = true;
                }
            }
            if (failed) {
                for (QNetworkReply* r : running.keys())
                    r->abort();
                if (running.isEmpty())
                    loop.quit();
            }
        });
        watch.start();
        startMore();
        // With no exchanges there is nothing to wait for, and the loop is never entered.
        if (!running.isEmpty())
            loop.exec();
        if (failed) {
            *error = failure;
            return false;
        }
        return true;
    }

    bool one(Exchange& x, DavError* error) {
        // Runs a single exchange with no done callback and copies the filled-in copy back into x.
        QList<Exchange> list{x};
        const bool ok = run(list, 1, error);
        x = list.first();
        return ok;
    }

    // One request, following redirects (the .well-known names answer with one).
    bool follow(Exchange& x, DavError* error) {
        for (int hop = 0;; ++hop) {
            if (!one(x, error))
                return false;
            // Success here means a final answer of any status, including errors; only a 3xx other
            // than 304 that carries a Location is followed.
            if (x.status < 300 || x.status >= 400 || x.status == 304 || x.location.isEmpty())
                return true;
            if (hop == kMaxRedirects) {
                *error = {DavError::Server, x.status, QStringLiteral("服务器的转向太多，找不到同步的地址")};
                return false;
            }
            // The same method, headers and body go to the new URL; location is cleared so a next
            // answer without Location is not mistaken for another redirect.
            x.url = x.location;
            x.location.clear();
        }
    }

    DavError cancelledError() const { return {DavError::Cancelled, 0, QStringLiteral("同步已取消")}; }

    static DavError authError(int status) {
        return {DavError::Auth, status, QStringLiteral("服务器拒绝了用户名或密码")};
    }

    // A cancel that aborted replies also shows up as network errors, so it is reported as a cancel
    // rather than a connection failure.
    DavError networkFailure(const Exchange& x) const {
        if (cancelled)
            return cancelledError();
        // Falls back to the server's host when the failed URL has none, so the message always
        // names a host.
        const QString host = x.url.host().isEmpty() ? server.host() : x.url.host();
        if (x.networkError == QNetworkReply::SslHandshakeFailedError || !x.sslErrors.isEmpty()) {
            const QString why =
                x.sslErrors.isEmpty() ? x.errorString : x.sslErrors.join(QStringLiteral("；"));
            return {DavError::Tls, 0, QStringLiteral("服务器的证书无法验证（%1）").arg(why)};
        }
        return {DavError::Connect, 0, QStringLiteral("无法连接到 %1（%2）").arg(host, x.errorString)};
    }

    // Maps a final HTTP status to an error kind: 401/403 to Auth, 404/410 to NotFound, 412 to
    // Conflict, anything else to Server; `what` names the object in the message.
    static DavError statusError(const Exchange& x, const QString& what) {
        DavError e;
        e.status = x.status;
        if (x.status == 401 || x.status == 403)
            return authError(x.status);
        if (x.status == 404 || x.status == 410) {
            e.kind = DavError::NotFound;
            e.message = QStringLiteral("服务器上没有%1（HTTP %2）").arg(what).arg(x.status);
        } else if (x.status == 412) {
            e.kind = DavError::Conflict;
            e.message = QStringLiteral("服务器上的%1已被别处修改").arg(what);
        } else {
            e.kind = DavError::Server;
            e.message = QStringLiteral("服务器无法处理%1的请求（HTTP %2）").arg(what).arg(x.status);
        }
        return e;
    }

    static Exchange request(const QByteArray& method, const QUrl& url, int depth, const QByteArray& body) {
        Exchange x;
        x.method = method;
        x.url = url;
        // A negative depth leaves out the Depth header, as remove does with -1.
        if (depth >= 0)
            x.headers.append({QByteArray("Depth"), QByteArray(QByteArray::number(depth))});
        // Content-Type is set only when there is a body, so a DELETE carries none.
        if (!body.isEmpty())
            x.headers.append({QByteArray("Content-Type"), QByteArray("application/xml; charset=utf-8")});
        x.body = body;
        return x;
    }

    // A PROPFIND or REPORT that answers with a multistatus.
    bool multistatus(Exchange& x, MultiStatus* out, DavError* error, const QString& what) {
        if (!follow(x, error))
            return false;
        // Anything but 207 Multi-Status, including a 2xx, is turned into an error by statusError.
        if (x.status != 207) {
            *error = statusError(x, what);
            return false;
        }
        QString why;
        if (!parseMultiStatus(x.reply, server, out, &why)) {
            *error = {DavError::Server, x.status, QStringLiteral("服务器的回答无法读取（%1）").arg(why)};
            return false;
        }
        return true;
    }

    // The current-user-principal as seen from `url`; empty when it names none.
    bool principalAt(const QUrl& url, QString* principal, DavError* error) {
        QByteArray body = xmlHeader() + "<d:propfind xmlns:d=\"DAV:\"><d:prop><d:current-user-principal/>"
                                        "<d:resourcetype/></d:prop></d:propfind>";
        Exchange x = request("PROPFIND", url, 0, body);
        MultiStatus ms;
        DavError e;
        // Errors go to a local DavError first, so an ignored NotFound or Server answer does not
        // leave a message behind in *error.
        if (!multistatus(x, &ms, &e, QStringLiteral("这个地址"))) {
            // A missing or refusing path is not the end: another way may find the principal.
            if (e.kind == DavError::NotFound || e.kind == DavError::Server) {
                principal->clear();
                return true;
            }
            *error = e;
            return false;
        }
        // The first response that names a principal wins; later responses are not read.
        for (const DavResponse& r : std::as_const(ms.responses)) {
            const DavProp p = r.props.value(clark(kDav, "current-user-principal"));
            if (!p.hrefs.isEmpty()) {
                *principal = p.hrefs.first();
                return true;
            }
        }
        principal->clear();
        return true;
    }

    bool listHome(const QString& home, QList<Collection>* out, DavError* error) {
        QByteArray body = xmlHeader() + "<d:propfind xmlns:d=\"DAV:\" xmlns:c=\"" + kCal +
                          "\"><d:prop><d:resourcetype/><d:displayname/><d:supported-report-set/>"
                          "<c:supported-calendar-component-set/></d:prop></d:propfind>";
        // Depth 1 lists the home and its direct children; the home itself is kept only if it is an
        // address book or calendar.
        Exchange x = request("PROPFIND", resolve(home), 1, body);
        MultiStatus ms;
        if (!multistatus(x, &ms, error, QStringLiteral("通讯录或日历的目录")))
            return false;
        for (const DavResponse& r : std::as_const(ms.responses)) {
            const DavProp type = r.props.value(clark(kDav, "resourcetype"));
            Collection c;
            if (type.children.contains(clark(kCard, "addressbook"))) {
                c.type = Collection::AddressBook;
            } else if (type.children.contains(clark(kCal, "calendar"))) {
                // A list of tasks only holds no visits.
                const DavProp comps = r.props.value(clark(kCal, "supported-calendar-component-set"));
                // A calendar that lists no component set is kept; one whose set lacks VEVENT is
                // skipped.
                if (!comps.componentNames.isEmpty() &&
                    !comps.componentNames.contains(QLatin1String("VEVENT"), Qt::CaseInsensitive))
                    continue;
                c.type = Collection::Calendar;
            } else {
                continue;
            }
            c.href = r.href;
            c.displayName = r.props.value(clark(kDav, "displayname")).text.trimmed();
            // Records whether the collection lists the sync-collection report among its supported
            // reports.
            c.syncCollection = r.props.value(clark(kDav, "supported-report-set"))
                                   .children.contains(clark(kDav, "sync-collection"));
            // The type is cached even for a duplicate href, so collectionType can answer without
            // asking the server.
            types.insert(c.href, c.type);
            bool seen = false;
            // Several homes may list the same collection; only the first copy goes into out.
            for (const Collection& o : std::as_const(*out))
                seen = seen || o.href == c.href;
            if (!seen)
                out->append(c);
        }
        return true;
    }

    bool collectionType(const QString& collection, Collection::Type* type, DavError* error) {
        // A cache hit avoids a request; hrefs must match exactly as stored.
        const auto it = types.constFind(collection);
        if (it != types.constEnd()) {
            *type = *it;
            return true;
        }
        QByteArray body =
            xmlHeader() + "<d:propfind xmlns:d=\"DAV:\"><d:prop><d:resourcetype/></d:prop></d:propfind>";
        Exchange x = request("PROPFIND", resolve(collection), 0, body);
        MultiStatus ms;
        // A Depth 0 PROPFIND on the collection; the first response that says address book or
        // calendar decides the type.
        if (!multistatus(x, &ms, error, QStringLiteral("这个通讯录或日历")))
            return false;
        for (const DavResponse& r : std::as_const(ms.responses)) {
            const DavProp p = r.props.value(clark(kDav, "resourcetype"));
            if (p.children.contains(clark(kCard, "addressbook"))) {
                *type = Collection::AddressBook;
            } else if (p.children.contains(clark(kCal, "calendar"))) {
                *type = Collection::Calendar;
            } else {
                continue;
            }
            types.insert(collection, *type);
            return true;
        }
        *error = {DavError::NotFound, 207,
                  QStringLiteral("服务器上的 %1 不是通讯录也不是日历").arg(collection)};
        return false;
    }

    // Compares hrefs ignoring any number of trailing slashes, so "/dav/a/" equals "/dav/a"; case
    // and everything else must match.
    static bool sameHref(const QString& a, const QString& b) {
        auto trim = [](QString s) {
            while (s.endsWith(QLatin1Char('/')))
                s.chop(1);
            return s;
        };
        return trim(a) == trim(b);
    }

    // Every member of the collection with its ETag (a Depth 1 PROPFIND).
    bool listAll(const QString& collection, Changes* out, DavError* error) {
        QByteArray body = xmlHeader() + "<d:propfind xmlns:d=\"DAV:\"><d:prop><d:getetag/><d:resourcetype/>"
                                        "</d:prop></d:propfind>";
        Exchange x = request("PROPFIND", resolve(collection), 1, body);
        MultiStatus ms;
        if (!multistatus(x, &ms, error, QStringLiteral("这个通讯录或日历")))
            return false;
        *out = Changes();
        // A full listing always replaces what the caller knew, so it is marked complete and has no
        // removed entries.
        out->complete = true;
        const QString self = Sync::normalHref(collection, server);
        for (const DavResponse& r : std::as_const(ms.responses)) {
            // Skips the collection's own entry and any subcollection, leaving only member
            // resources.
            if (sameHref(r.href, self) ||
                r.props.value(clark(kDav, "resourcetype")).children.contains(clark(kDav, "collection")))
                continue;
            // Members without a getetag property are left out of the result.
            if (r.props.contains(clark(kDav, "getetag")))
                out->changed.append({r.href, r.props.value(clark(kDav, "getetag")).text.trimmed()});
        }
        return true;
    }

    enum class Report { Done, NoReport, TokenGone, Failed };

    Report syncReport(const QString& collection, const QString& token, Changes* out, DavError* error) {
        *out = Changes();
        // An empty token asks for everything, so only that case yields a complete list; a token
        // yields just the differences since it.
        out->complete = token.isEmpty();
        const QString self = Sync::normalHref(collection, server);
        QString current = token;
        // A server may answer in parts (507 on the collection): ask again from the token it gave.
        for (int round = 0; round < 1000; ++round) {
            QByteArray body = xmlHeader() + "<d:sync-collection xmlns:d=\"DAV:\"><d:sync-token>" +
                              escaped(current) +
                              "</d:sync-token><d:sync-level>1</d:sync-level><d:prop><d:getetag/></d:prop>"
                              "</d:sync-collection>";
            Exchange x = request("REPORT", resolve(collection), 0, body);
            x.owns403 = true; // RFC 6578 refuses a stale token with 403 valid-sync-token
            if (!follow(x, error))
                return Report::Failed;
            if (x.status != 207) {
                // The error body is checked for the RFC 6578 precondition names before the status,
                // since a 403 or 409 may carry either.
                if (x.reply.contains("valid-sync-token"))
                    return Report::TokenGone;
                if (x.reply.contains("supported-report"))
                    return Report::NoReport;
                // These statuses are read as a server that does not offer the report, so changes
                // falls back to a full PROPFIND listing.
                if (x.status == 400 || x.status == 405 || x.status == 415 || x.status == 501 ||
                    x.status == 409)
                    return Report::NoReport;
                *error = statusError(x, QStringLiteral("这个通讯录或日历"));
                return Report::Failed;
            }
            MultiStatus ms;
            QString why;
            if (!parseMultiStatus(x.reply, server, &ms, &why)) {
                *error = {DavError::Server, x.status, QStringLiteral("服务器的回答无法读取（%1）").arg(why)};
                return Report::Failed;
            }
            bool more = false;
            for (const DavResponse& r : std::as_const(ms.responses)) {
                // The collection's own entry carries no member data; a 507 on it means the server
                // truncated this answer.
                if (sameHref(r.href, self)) {
                    more = more || r.status == 507;
                    continue;
                }
                // Members reported with 404 or 410 were deleted since the token.
                if (r.status == 404 || r.status == 410) {
                    out->removed.append(r.href);
                    continue;
                }
                if (r.props.contains(clark(kDav, "getetag")))
                    out->changed.append({r.href, r.props.value(clark(kDav, "getetag")).text.trimmed()});
            }
            // out->token is always the latest token the server gave, even when the loop stops.
            out->token = ms.syncToken;
            // Stops when nothing more is pending, or when the server gives no new token, which
            // would otherwise ask the same question again.
            if (!more || ms.syncToken.isEmpty() || ms.syncToken == current)
                return Report::Done;
            current = ms.syncToken;
        }
        return Report::Done;
    }
};

// The password is kept twice: inside the Basic header for every allowed request, and plain for a
// Digest challenge.
DavClient::DavClient(const QUrl& server, const QString& user, const QString& password) : d(new Impl) {
    d->server = server;
    d->server.setUserInfo(QString()); // a password typed into the URL never travels in it
    if (d->server.path().isEmpty())
        d->server.setPath(QStringLiteral("/"));
    d->user = user;
    d->password = password;
    // E.g. user "a" with password "b" encodes "a:b" and gives "Basic YTpi".
    d->authorization = "Basic " + (user + QLatin1Char(':') + password).toUtf8().toBase64();
}

DavClient::~DavClient() = default;

void DavClient::cancel() {
    // The flag is atomic; a running call sees it at the next 100 ms watchdog tick, aborts its
    // replies and reports a cancel.
    d->cancelled = true;
}

void DavClient::setNoProgressLimit(int milliseconds) {
    // Values below 1 ms are raised to 1.
    d->noProgressMs = qMax(1, milliseconds);
}

bool DavClient::discover(QList<Collection>* out, DavError* error) {
    out->clear();
    *error = DavError();
    // RFC 6764: a bare host name is found through its .well-known names; a URL with a path is
    // tried as given first.
    QList<QUrl> tries;
    QUrl cardKnown = d->server.resolved(QUrl(QStringLiteral("/.well-known/carddav")));
    QUrl calKnown = d->server.resolved(QUrl(QStringLiteral("/.well-known/caldav")));
    if (d->server.path() == QLatin1String("/"))
        tries = {cardKnown, calKnown, d->server};
    else
        tries = {d->server, cardKnown, calKnown};

    QString principal;
    for (const QUrl& url : std::as_const(tries)) {
        // principalAt fails only on errors that end discovery; a missing principal moves on to the
        // next URL.
        if (!d->principalAt(url, &principal, error))
            return false;
        if (!principal.isEmpty())
            break;
    }

    QStringList homes;
    if (!principal.isEmpty()) {
        QByteArray body = xmlHeader() + "<d:propfind xmlns:d=\"DAV:\" xmlns:card=\"" + kCard +
                          "\" xmlns:cal=\"" + kCal +
                          "\"><d:prop><card:addressbook-home-set/><cal:calendar-home-set/></d:prop>"
                          "</d:propfind>";
        Exchange x = Impl::request("PROPFIND", d->resolve(principal), 0, body);
        MultiStatus ms;
        if (!d->multistatus(x, &ms, error, QStringLiteral("用户的目录")))
            return false;
        for (const DavResponse& r : std::as_const(ms.responses)) {
            // Both home sets are read from every response, and each home href is listed once even
            // if it appears under both.
            for (const char* name : {"addressbook-home-set", "calendar-home-set"}) {
                // Picks the CardDAV namespace for the address-book home set and the CalDAV
                // namespace for the calendar one.
                const char* ns = QByteArray(name).startsWith("address") ? kCard : kCal;
                for (const QString& h : r.props.value(clark(ns, name)).hrefs)
                    if (!homes.contains(h))
                        homes << h;
            }
        }
    }
    // No principal or no homes: the URL itself may be the home or a collection.
    if (homes.isEmpty())
        homes << d->hrefOf(d->server);
    // Each home adds its collections to out; the first failing home ends discovery and the
    // collections found so far stay in out.
    for (const QString& home : std::as_const(homes))
        if (!d->listHome(home, out, error))
            return false;
    return true;
}

bool DavClient::changes(const QString& collection, const QString& token, Changes* out, DavError* error) {
    *error = DavError();
    Impl::Report r = d->syncReport(collection, token, out, error);
    // A stale token is retried once with an empty token, which gives a complete list; a stale
    // empty token falls through to the full PROPFIND listing.
    if (r == Impl::Report::TokenGone && !token.isEmpty())
        r = d->syncReport(collection, QString(), out, error);
    if (r == Impl::Report::Done)
        return true;
    if (r == Impl::Report::Failed)
        return false;
    return d->listAll(collection, out, error);
}

bool DavClient::fetch(const QString& collection, const QStringList& hrefs, QList<Fetched>* out,
                      DavError* error) {
    out->clear();
    *error = DavError();
    // No hrefs means no requests and no type lookup.
    if (hrefs.isEmpty())
        return true;
    Collection::Type type;
    // The type decides the report name and the property that holds the data.
    if (!d->collectionType(collection, &type, error))
        return false;
    const bool card = type == Collection::AddressBook;
    const QByteArray ns = card ? kCard : kCal;
    const QByteArray report = card ? "addressbook-multiget" : "calendar-multiget";
    const QByteArray data = card ? "address-data" : "calendar-data";
    const QString dataKey = clark(card ? kCard : kCal, card ? "address-data" : "calendar-data");

    QList<Exchange> portions;
    // Hrefs go in portions of kPortion; e.g. 450 hrefs make three REPORTs of 200, 200 and 50.
    for (qsizetype at = 0; at < hrefs.size(); at += kPortion) {
        QByteArray body = xmlHeader() + "<x:" + report + " xmlns:d=\"DAV:\" xmlns:x=\"" + ns +
                          "\"><d:prop><d:getetag/><x:" + data + "/></d:prop>";
        for (const QString& h : hrefs.mid(at, kPortion))
            body += "<d:href>" + escaped(h) + "</d:href>";
        body += "</x:" + report + ">";
        portions.append(Impl::request("REPORT", d->resolve(collection), 1, body));
    }
    // Any non-207 portion or unreadable answer stops the other portions; fetched items from
    // portions already read stay in out.
    auto read = [&](Exchange& x, DavError* e) {
        if (x.status != 207) {
            *e = Impl::statusError(x, QStringLiteral("这个通讯录或日历"));
            return false;
        }
        MultiStatus ms;
        QString why;
        if (!parseMultiStatus(x.reply, d->server, &ms, &why)) {
            *e = {DavError::Server, x.status, QStringLiteral("服务器的回答无法读取（%1）").arg(why)};
            return false;
        }
        for (const DavResponse& r : std::as_const(ms.responses)) {
            if (!r.props.contains(dataKey))
                continue; // gone from the server
            // Items are appended in the order portions finish, not in the order of hrefs.
            out->append({r.href, r.props.value(clark(kDav, "getetag")).text.trimmed(),
                         withCrLf(r.props.value(dataKey).text)});
        }
        return true;
    };
    // Two portions run at a time.
    return d->run(portions, 2, error, read);
}

bool DavClient::put(const QList<Upload>& uploads, QList<Uploaded>* results, DavError* error) {
    *error = DavError();
    results->clear();
    QList<Exchange> list;
    list.reserve(uploads.size());
    for (const Upload& u : uploads) {
        Exchange x;
        x.method = "PUT";
        x.url = d->resolve(u.href);
        x.body = u.data;
        // The body decides the media type: text starting BEGIN:VCALENDAR goes as iCalendar,
        // everything else as vCard.
        const bool calendar = u.data.startsWith("BEGIN:VCALENDAR");
        x.headers.append({QByteArray("Content-Type"), QByteArray(calendar ? "text/calendar; charset=utf-8"
                                                                          : "text/vcard; charset=utf-8")});
        // Without an ETag the upload may only create: If-None-Match * makes the server refuse to
        // overwrite an existing resource; with one it may only replace that exact version.
        if (u.ifMatch.isEmpty())
            x.headers.append({QByteArray("If-None-Match"), QByteArray("*")});
        else
            x.headers.append({QByteArray("If-Match"), QByteArray(u.ifMatch.toUtf8())});
        list.append(x);
        // One result per upload in the same order, prefilled so results always lines up with
        // uploads even when the call stops early.
        results->append({normalHref(u.href), QString(), DavError()});
    }
    // Without a done callback, per-item failures such as 412 do not stop the others; only network,
    // auth, cancel or watchdog failures end the whole call.
    const bool ok = d->run(list, kInFlight, error);
    for (qsizetype i = 0; i < list.size(); ++i) {
        const Exchange& x = list.at(i);
        Uploaded& r = (*results)[i];
        if (x.status >= 200 && x.status < 300) {
            // The ETag comes from the reply header and is empty when the server sends none.
            r.etag = QString::fromUtf8(x.etag);
        } else if (x.status == 0) {
            // Never answered: the whole call's failure says why.
            r.error = ok ? DavError{DavError::Server, 0, QStringLiteral("服务器没有回答")} : *error;
        } else {
            // E.g. a 412 on a stale If-Match gives this item a Conflict error while the others
            // keep their own results.
            r.error = Impl::statusError(x, QStringLiteral("这张名片或日程"));
        }
    }
    // true means the call ran to the end; each item's own outcome is in its results entry.
    return ok;
}

bool DavClient::remove(const QString& href, const QString& ifMatch, DavError* error) {
    *error = DavError();
    // Depth -1 leaves out the Depth header; without an ETag the delete is unconditional.
    Exchange x = Impl::request("DELETE", d->resolve(href), -1, QByteArray());
    if (!ifMatch.isEmpty())
        x.headers.append({QByteArray("If-Match"), QByteArray(ifMatch.toUtf8())});
    // Uses one rather than follow, so a redirect answer ends up as a Server error from
    // statusError.
    if (!d->one(x, error))
        return false;
    if (x.status >= 200 && x.status < 300)
        return true;
    *error = Impl::statusError(x, QStringLiteral("这张名片或日程"));
    return false;
}

QString DavClient::normalHref(const QString& href) const {
    // Resolves against the client's server URL, the same base Impl uses for hrefs parsed from
    // replies.
    return Sync::normalHref(href, d->server);
}

QString DavClient::insecureWarning(const QUrl& server) {
    // Returns empty for any scheme other than http, compared case-insensitively, and for loopback
    // hosts; otherwise a user-facing warning.
    if (server.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) != 0 ||
        isLocalHost(server.host()))
        return QString();
    return QStringLiteral("这个地址以 http:// 开头，密码和资料将不加密地在网络上传送；请尽量使用 https://");
}

} // namespace Sync
