/*
 * Runs a Radicale server as a child process and talks to it over HTTP. The constructor chooses how
 * to launch it, or sets a skip reason. The first start() writes the htpasswd file, the config and,
 * with useTls, a certificate, then launches the server and polls its port; stop() ends the process
 * but keeps the port and files. request() sends one synchronous, authenticated request, and the
 * collection and item helpers wrap it with the right method, body and headers.
 */
#include "tests/support/Radicale.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

namespace {

// Binding port 0 lets the system choose a free port, which is read back; the probe closes on
// return and leaves the port for the server. A result of 0 means no port could be had.
int freePort() {
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

bool writeFile(const QString& path, const QByteArray& data) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(data) == data.size();
}

} // namespace

Radicale::Radicale(const QString& user, const QString& password) : m_user(user), m_password(password) {
    // The packaged launcher is preferred; otherwise a python3 that can import the radicale module
    // is run with -m. With neither, m_command stays empty.
    if (QFileInfo::exists(QStringLiteral("/usr/bin/radicale"))) {
        m_command = {QStringLiteral("/usr/bin/radicale")};
    } else {
        QProcess probe;
        probe.start(QStringLiteral("/usr/bin/python3"),
                    {QStringLiteral("-c"), QStringLiteral("import radicale")});
        if (probe.waitForFinished(10000) && probe.exitStatus() == QProcess::NormalExit &&
            probe.exitCode() == 0)
            m_command = {QStringLiteral("/usr/bin/python3"), QStringLiteral("-m"),
                         QStringLiteral("radicale")};
    }
    // start() needs openssl for the password hash and the certificate, so without it the server is
    // skipped as well.
    if (m_command.isEmpty())
        m_skip = QStringLiteral(
            "radicale is not installed (Debian package radicale; scripts/setup.sh installs it)");
    else if (QStandardPaths::findExecutable(QStringLiteral("openssl")).isEmpty())
        m_skip = QStringLiteral("openssl is not installed: the server's password file cannot be made");
}

Radicale::~Radicale() {
    stop();
}

QString Radicale::storage() const {
    return QDir(m_dir.path()).filePath(QStringLiteral("collections"));
}

QUrl Radicale::url() const {
    return QUrl(QStringLiteral("%1://127.0.0.1:%2/")
                    .arg(m_tls ? QStringLiteral("https") : QStringLiteral("http"))
                    .arg(m_port));
}

bool Radicale::running() const {
    return m_process && m_process->state() == QProcess::Running;
}

bool Radicale::start() {
    m_error.clear();
    if (!m_skip.isEmpty()) {
        m_error = m_skip;
        return false;
    }
    if (running())
        return true;
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return false;
    }
    const QString users = QDir(m_dir.path()).filePath(QStringLiteral("users"));
    const QString config = QDir(m_dir.path()).filePath(QStringLiteral("config"));
    // Preparation runs only while no port has been chosen. A start after stop() therefore reuses
    // the same port, password file, config, certificate and stored collections.
    if (m_port == 0) {
        m_port = freePort();
        // An Apache MD5 hash, which Radicale reads without extra modules.
        QProcess openssl;
        // With -stdin, openssl reads the password from standard input and prints one hash line,
        // which becomes the entry "user:hash".
        openssl.start(QStringLiteral("openssl"),
                      {QStringLiteral("passwd"), QStringLiteral("-apr1"), QStringLiteral("-stdin")});
        openssl.write(m_password.toUtf8() + '\n');
        openssl.closeWriteChannel();
        if (!openssl.waitForFinished(10000) || openssl.exitCode() != 0) {
            m_error =
                QStringLiteral("openssl passwd failed: ") + QString::fromUtf8(openssl.readAllStandardError());
            return false;
        }
        const QByteArray hash = openssl.readAllStandardOutput().trimmed();
        QByteArray tls;
        if (m_tls) {
            // A certificate no authority signed: what a client must refuse.
            const QString cert = QDir(m_dir.path()).filePath(QStringLiteral("cert.pem"));
            const QString key = QDir(m_dir.path()).filePath(QStringLiteral("key.pem"));
            QProcess req;
            req.start(QStringLiteral("openssl"),
                      {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                       QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-days"),
                       QStringLiteral("1"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                       QStringLiteral("-keyout"), key, QStringLiteral("-out"), cert});
            if (!req.waitForFinished(30000) || req.exitCode() != 0) {
                m_error =
                    QStringLiteral("openssl req failed: ") + QString::fromUtf8(req.readAllStandardError());
                return false;
            }
            tls = "ssl = True\ncertificate = " + cert.toUtf8() + "\nkey = " + key.toUtf8() + "\n";
        }
        // The config listens only on loopback, checks passwords against the htpasswd file, limits
        // each user to their own collections and turns off the web interface.
        const QByteArray conf = "[server]\nhosts = 127.0.0.1:" + QByteArray::number(m_port) + "\n" + tls +
                                "[auth]\ntype = htpasswd\nhtpasswd_filename = " + users.toUtf8() +
                                "\nhtpasswd_encryption = md5\ndelay = 0.1\n"
                                "[rights]\ntype = owner_only\n"
                                "[storage]\nfilesystem_folder = " +
                                storage().toUtf8() +
                                "\n[web]\ntype = none\n"
                                "[logging]\nlevel = error\nmask_passwords = True\n";
        // m_port is tested here too, so a failed freePort() ends the start before a config with
        // port 0 is used.
        if (m_port == 0 || !writeFile(users, m_user.toUtf8() + ':' + hash + '\n') ||
            !writeFile(config, conf)) {
            m_error = QStringLiteral("cannot prepare the server's folder");
            return false;
        }
    }
    m_process = std::make_unique<QProcess>();
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    QStringList args = m_command.mid(1);
    args << QStringLiteral("--config") << config;
    m_process->start(m_command.first(), args);
    if (!m_process->waitForStarted(10000)) {
        m_error = QStringLiteral("radicale did not start: ") + m_process->errorString();
        m_process.reset();
        return false;
    }
    // Ready when it takes a connection; its port may still be held for a moment after a stop.
    const QDeadlineTimer deadline(10000);
    // Each round checks that the process still runs, tries to connect for up to 200 ms, then waits
    // 50 ms for output. An early exit is thus reported with the server's own output, not as a
    // timeout.
    while (!deadline.hasExpired()) {
        if (m_process->state() != QProcess::Running) {
            m_error = QStringLiteral("radicale stopped: ") + QString::fromUtf8(m_process->readAll());
            m_process.reset();
            return false;
        }
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, m_port);
        if (socket.waitForConnected(200))
            return true;
        m_process->waitForReadyRead(50);
    }
    m_error = QStringLiteral("radicale did not answer on port %1: ").arg(m_port) +
              QString::fromUtf8(m_process->readAll());
    stop();
    return false;
}

void Radicale::stop() {
    if (!m_process)
        return;
    // terminate() asks the server to end; if it has not exited after 5 s, kill() forces it.
    if (m_process->state() != QProcess::NotRunning) {
        m_process->terminate();
        if (!m_process->waitForFinished(5000)) {
            m_process->kill();
            m_process->waitForFinished(5000);
        }
    }
    m_process.reset();
}

int Radicale::request(const QByteArray& method, const QString& href, const QByteArray& body,
                      const QList<QByteArray>& headers, QByteArray* reply, QByteArray* etag) {
    QNetworkAccessManager nam;
    // href is an absolute path such as "/alice/contacts/card.vcf", resolved against url() so it
    // takes the scheme and port.
    QNetworkRequest request(url().resolved(QUrl::fromEncoded(href.toUtf8())));
    // Basic credentials are sent with every request up front, not after a challenge.
    request.setRawHeader("Authorization",
                         "Basic " + (m_user + QLatin1Char(':') + m_password).toUtf8().toBase64());
    for (const QByteArray& h : headers) {
        // Each header splits at its first colon; a line without one gives indexOf -1, so left(-1)
        // and mid(0) both return the whole line as name and as value.
        const int colon = h.indexOf(':');
        request.setRawHeader(h.left(colon).trimmed(), h.mid(colon + 1).trimmed());
    }
    QNetworkReply* r = nam.sendCustomRequest(request, method, body);
    // A local event loop makes the call synchronous; it is skipped when the reply has already
    // finished, because its finished signal has then passed.
    QEventLoop loop;
    QObject::connect(r, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!r->isFinished())
        loop.exec();
    // Without an HTTP answer the status attribute is invalid, and toInt() gives 0.
    const int status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply)
        *reply = r->readAll();
    if (etag)
        *etag = r->rawHeader("ETag");
    delete r;
    return status;
}

QString Radicale::makeAddressBook(const QString& name, const QString& displayName) {
    // For user alice, the name "contacts" gives "/alice/contacts/".
    const QString href = QStringLiteral("/%1/%2/").arg(m_user, name);
    // An extended MKCOL body marks the new collection as an address book; the display name is
    // HTML-escaped so that characters such as & or < keep the XML valid.
    const QByteArray body =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
        "<d:mkcol xmlns:d=\"DAV:\" xmlns:card=\"urn:ietf:params:xml:ns:carddav\">"
        "<d:set><d:prop><d:resourcetype><d:collection/><card:addressbook/></d:resourcetype>"
        "<d:displayname>" +
        displayName.toHtmlEscaped().toUtf8() + "</d:displayname></d:prop></d:set></d:mkcol>";
    const int status = request("MKCOL", href, body, {"Content-Type: application/xml; charset=utf-8"});
    // Only 201 Created counts as success; any other status gives an empty href.
    return status == 201 ? href : QString();
}

QString Radicale::makeCalendar(const QString& name, const QString& displayName) {
    const QString href = QStringLiteral("/%1/%2/").arg(m_user, name);
    // The new calendar accepts only VEVENT components.
    const QByteArray body = "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                            "<c:mkcalendar xmlns:d=\"DAV:\" xmlns:c=\"urn:ietf:params:xml:ns:caldav\">"
                            "<d:set><d:prop><d:displayname>" +
                            displayName.toHtmlEscaped().toUtf8() +
                            "</d:displayname><c:supported-calendar-component-set><c:comp name=\"VEVENT\"/>"
                            "</c:supported-calendar-component-set></d:prop></d:set></c:mkcalendar>";
    const int status = request("MKCALENDAR", href, body, {"Content-Type: application/xml; charset=utf-8"});
    return status == 201 ? href : QString();
}

int Radicale::put(const QString& href, const QByteArray& data, QByteArray* etag, const QByteArray& ifMatch) {
    // The content type follows the data: a body starting with BEGIN:VCALENDAR is sent as a
    // calendar, anything else as a vCard.
    QList<QByteArray> headers{data.startsWith("BEGIN:VCALENDAR")
                                  ? "Content-Type: text/calendar; charset=utf-8"
                                  : "Content-Type: text/vcard; charset=utf-8"};
    // With ifMatch set, the server applies the PUT only while the stored ETag still matches, so an
    // edit made against a stale copy fails.
    if (!ifMatch.isEmpty())
        headers << "If-Match: " + ifMatch;
    return request("PUT", href, data, headers, nullptr, etag);
}

int Radicale::get(const QString& href, QByteArray* data, QByteArray* etag) {
    return request("GET", href, QByteArray(), {}, data, etag);
}

int Radicale::remove(const QString& href) {
    return request("DELETE", href, QByteArray(), {});
}
