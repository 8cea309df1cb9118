/*
 * Parses a WebDAV multistatus body with a streaming XML reader into a list of responses and, when
 * present, the sync token. parseMultiStatus walks the top level and hands each response to
 * readResponse, which hands each propstat to readPropStat, which reads each property through
 * readProp. Every href met on the way goes through normalHref against the server URL, so hrefs
 * from any reply compare as plain strings. normalHref resolves a relative href against the server
 * and re-encodes each path segment one way through segmentForm.
 */
#include "sync/DavXml.h"

#include <QXmlStreamReader>

namespace Sync {

namespace {

const QLatin1String kDav("DAV:");
const QLatin1String kCal("urn:ietf:params:xml:ns:caldav");

// Gives the Clark name "{namespace}local", e.g. "{DAV:}getetag", which is the key props are stored
// under.
QString clarkOf(const QXmlStreamReader& xml) {
    return QLatin1Char('{') + xml.namespaceUri().toString() + QLatin1Char('}') + xml.name().toString();
}

bool is(const QXmlStreamReader& xml, QLatin1String ns, const char* name) {
    return xml.namespaceUri() == ns && xml.name() == QLatin1String(name);
}

// Takes the second space-separated word, so "HTTP/1.1 404 Not Found" gives 404; a line with fewer
// than two words, or a second word that is not a number, gives 0.
int statusOf(const QString& line) {
    // "HTTP/1.1 404 Not Found"
    const QStringList parts = line.trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return parts.size() >= 2 ? parts.at(1).toInt() : 0;
}

// The current element's text; any child elements are read past.
QString textOf(QXmlStreamReader& xml) {
    return xml.readElementText(QXmlStreamReader::IncludeChildElements);
}

// Starts just after the property's start tag. depth counts the child elements opened other than
// href, so only text at the property's own level is collected, and an end tag met at depth 0 is
// the property's own end.
DavProp readProp(QXmlStreamReader& xml, const QUrl& server) {
    DavProp p;
    int depth = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            p.children << clarkOf(xml);
            if (is(xml, kCal, "comp"))
                p.componentNames << xml.attributes().value(QLatin1String("name")).toString();
            if (is(xml, kDav, "href")) {
                // readElementText has already consumed the href's end tag, so depth must not be
                // raised for it.
                p.hrefs << normalHref(textOf(xml), server);
                continue; // readElementText stopped on its end
            }
            ++depth;
        } else if (xml.isEndElement()) {
            if (depth == 0)
                return p;
            --depth;
        } else if (xml.isCharacters() && depth == 0) {
            p.text += xml.text();
        }
    }
    return p;
}

// Props are gathered first and kept only when the propstat's status is 2xx; e.g. a 404 propstat
// listing properties the server lacks adds nothing, whether its status comes before or after its
// prop element.
void readPropStat(QXmlStreamReader& xml, const QUrl& server, DavResponse* r) {
    QHash<QString, DavProp> props;
    int status = 0;
    while (xml.readNextStartElement()) {
        if (is(xml, kDav, "prop")) {
            while (xml.readNextStartElement()) {
                const QString name = clarkOf(xml);
                props.insert(name, readProp(xml, server));
            }
        } else if (is(xml, kDav, "status")) {
            status = statusOf(textOf(xml));
        } else {
            xml.skipCurrentElement();
        }
    }
    if (status >= 200 && status < 300)
        r->props.insert(props);
}

DavResponse readResponse(QXmlStreamReader& xml, const QUrl& server) {
    DavResponse r;
    while (xml.readNextStartElement()) {
        if (is(xml, kDav, "href")) {
            const QString h = normalHref(textOf(xml), server);
            // Only the first href of a response becomes its href.
            if (r.href.isEmpty())
                r.href = h;
        } else if (is(xml, kDav, "status")) {
            r.status = statusOf(textOf(xml));
        } else if (is(xml, kDav, "propstat")) {
            readPropStat(xml, server, &r);
        } else {
            xml.skipCurrentElement();
        }
    }
    return r;
}

QString segmentForm(const QString& encodedPath) {
    const QStringList segments = encodedPath.split(QLatin1Char('/'));
    QStringList out;
    out.reserve(segments.size());
    for (const QString& s : segments) {
        const QByteArray raw = QByteArray::fromPercentEncoding(s.toUtf8());
        out << QString::fromLatin1(raw.toPercentEncoding("!$&'()*+,;=:@"));
    }
    return out.join(QLatin1Char('/'));
}

} // namespace

bool parseMultiStatus(const QByteArray& data, const QUrl& server, MultiStatus* out, QString* why) {
    *out = MultiStatus();
    QXmlStreamReader xml(data);
    if (!xml.readNextStartElement() || !is(xml, kDav, "multistatus")) {
        *why = xml.hasError() ? xml.errorString() : QStringLiteral("不是 WebDAV 的 multistatus");
        return false;
    }
    while (xml.readNextStartElement()) {
        if (is(xml, kDav, "response"))
            out->responses.append(readResponse(xml, server));
        else if (is(xml, kDav, "sync-token"))
            out->syncToken = textOf(xml).trimmed();
        else
            xml.skipCurrentElement();
    }
    if (xml.hasError()) {
        *why = QStringLiteral("第 %1 行：%2").arg(xml.lineNumber()).arg(xml.errorString());
        return false;
    }
    return true;
}

QString normalHref(const QString& href, const QUrl& server) {
    // TolerantMode accepts hrefs with characters the server left unencoded; a relative href takes
    // the server's scheme, host and port.
    const QUrl url = server.resolved(QUrl(href.trimmed(), QUrl::TolerantMode));
    const QString path = segmentForm(url.path(QUrl::FullyEncoded));
    const bool here = url.scheme().compare(server.scheme(), Qt::CaseInsensitive) == 0 &&
                      url.host().compare(server.host(), Qt::CaseInsensitive) == 0 &&
                      url.port() == server.port();
    if (here)
        return path;
    // On another host the href stays a full URL with the same normalised path, without query or
    // fragment.
    QUrl other = url;
    other.setPath(path, QUrl::StrictMode);
    other.setQuery(QString());
    other.setFragment(QString());
    return other.toString(QUrl::FullyEncoded);
}

} // namespace Sync
