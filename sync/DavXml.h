#pragma once
// Reading a WebDAV multistatus (RFC 4918 §13) and the one form of an href the sync code compares.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace Sync {

// One property of a response. Names are in Clark notation: "{DAV:}getetag".
struct DavProp {
    QString text;               // its own text (address-data, displayname, getetag)
    QStringList hrefs;          // the DAV:href elements inside it, normalised (home sets, principal)
    QStringList children;       // the names of every element inside it (resourcetype, report sets)
    QStringList componentNames; // the name attributes of CalDAV comp elements inside it
};

struct DavResponse {
    QString href;
    int status = 0;                // the response's own status (sync-collection: 404 = removed)
    QHash<QString, DavProp> props; // those the server found (a 2xx propstat)
};

struct MultiStatus {
    QList<DavResponse> responses;
    QString syncToken;
};

// False with `why` when `xml` is not a multistatus.
bool parseMultiStatus(const QByteArray& xml, const QUrl& server, MultiStatus* out, QString* why);

// An href as the server's path, each segment percent-encoded the one way ("%40" and "@" alike);
// an absolute URL on the server becomes its path, one on another host stays a URL.
QString normalHref(const QString& href, const QUrl& server);

} // namespace Sync
