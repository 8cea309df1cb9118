#pragma once
// A client of a CardDAV (RFC 6352) / CalDAV (RFC 4791) server, over WebDAV (RFC 4918) with the
// sync-collection report (RFC 6578). Every call blocks its thread (it runs its own event loop), so
// it belongs on a worker thread; `cancel()` from any thread ends the call in progress.
//
// Hrefs are the server's paths ("/user/contacts/abc.vcf"), as it sends them, percent-encoded.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <atomic>
#include <memory>

namespace Sync {

struct DavError {
    enum Kind {
        None,
        Auth,      // 401 / 403: "服务器拒绝了用户名或密码"
        Connect,   // no answer, refused, DNS: "无法连接到 <host>"
        Tls,       // the certificate was not accepted
        NotFound,  // 404 / 410
        Conflict,  // 412 Precondition Failed: the resource changed (or exists) on the server
        TokenGone, // the sync token is no longer valid: list everything again
        Server,    // any other status, or a reply that cannot be read
        Cancelled,
    };
    Kind kind = None;
    int status = 0;  // HTTP status when there was one
    QString message; // plain words for the user, Chinese
};

struct Collection {
    enum Type { AddressBook, Calendar };
    Type type = AddressBook;
    QString href;
    QString displayName;
    bool syncCollection = false; // the server offers the sync-collection report on it
};

struct Resource {
    QString href;
    QString etag; // as the server gives it, quotes included
};

struct Fetched {
    QString href;
    QString etag;
    QByteArray data; // the vCard or iCalendar text
};

struct Changes {
    QString token;           // the new sync token; empty when the server has none
    bool complete = false;   // `changed` lists every resource (a full listing), not just changes
    QList<Resource> changed; // added or changed since the token (everything when complete)
    QStringList removed;     // hrefs gone since the token (empty when complete)
};

struct Upload {
    QString href;
    QByteArray data;
    QString ifMatch; // the ETag the server had; empty: a new resource, sent with If-None-Match: *
};
struct Uploaded {
    QString href;
    QString etag; // from the reply's ETag header; empty when the server sent none
    DavError error;
};

class DavClient {
public:
    // `server` is what the user typed: the server's root or any URL on it.
    DavClient(const QUrl& server, const QString& user, const QString& password);
    ~DavClient();
    DavClient(const DavClient&) = delete;
    DavClient& operator=(const DavClient&) = delete;

    // Ends the call in progress (and every later one) with DavError::Cancelled.
    void cancel();
    // A call fails when nothing moves for this long (30 s unless set).
    void setNoProgressLimit(int milliseconds);

    // The principal (current-user-principal), its addressbook-home-set and calendar-home-set, and
    // the address books and calendars found under them.
    bool discover(QList<Collection>* out, DavError* error);
    // What changed in `collection` since `token` (a sync-collection report); with an empty token,
    // a token the server no longer knows, or where the server has no such report, every resource
    // with its ETag (complete = true).
    bool changes(const QString& collection, const QString& token, Changes* out, DavError* error);
    // The texts of `hrefs` (addressbook-multiget / calendar-multiget, in portions); an href the
    // server no longer has is left out.
    bool fetch(const QString& collection, const QStringList& hrefs, QList<Fetched>* out, DavError* error);
    // Sends every upload, several at a time; one result per upload in order (its href in
    // normalHref's form). A 412 is a Conflict for that upload only. Returns false only when the
    // whole call failed (connection, auth, cancel), `error` saying why; the uploads that got an
    // answer before still have their results, the others carry that error.
    bool put(const QList<Upload>& uploads, QList<Uploaded>* results, DavError* error);
    // Deletes `href`, only if it still has `ifMatch` (when given).
    bool remove(const QString& href, const QString& ifMatch, DavError* error);

    // A warning for the user when the URL sends the password in clear (http:// to another host
    // than localhost); empty otherwise.
    static QString insecureWarning(const QUrl& server);
    // `href` in the one form this client gives hrefs: the server's path, each segment
    // percent-encoded the same way ("a%40b.vcf" and "a@b.vcf" alike), so they compare as strings.
    QString normalHref(const QString& href) const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace Sync
