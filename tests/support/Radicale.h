#pragma once
// A real CardDAV/CalDAV server for the sync tests: Radicale on 127.0.0.1, on a free port, with
// its storage and its htpasswd file in a temporary folder and one user the test names. Stopped
// by the destructor; stop() and start() again keep the port and the storage, so a test can take
// the server away in the middle of a sync and bring it back.
//
//     Radicale server;
//     if (!server.skipReason().isEmpty())
//         QSKIP(qPrintable(server.skipReason()));
//     QVERIFY2(server.start(), qPrintable(server.error()));
#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>

class Radicale {
public:
    explicit Radicale(const QString& user = QStringLiteral("alice"),
                      const QString& password = QStringLiteral("秘密-pass 1"));
    ~Radicale();
    Radicale(const Radicale&) = delete;
    Radicale& operator=(const Radicale&) = delete;

    // Serves https with a self-signed certificate (before the first start).
    void useTls() { m_tls = true; }

    // Why the server cannot run here (not installed); empty when it can.
    QString skipReason() const { return m_skip; }
    // Starts the server and waits until it answers (10 s at most); false with error() set.
    bool start();
    void stop();
    bool running() const;
    QString error() const { return m_error; }

    QUrl url() const; // http://127.0.0.1:<port>/ (https with useTls)
    QString user() const { return m_user; }
    QString password() const { return m_password; }
    QString storage() const;

    // New collections of the user, the href they got ("/alice/contacts/"); empty on failure.
    QString makeAddressBook(const QString& name, const QString& displayName);
    QString makeCalendar(const QString& name, const QString& displayName);

    // Direct requests as another client would make them, with the user's password. Each returns
    // the HTTP status (0: no answer); `etag` gets the reply's ETag.
    int put(const QString& href, const QByteArray& data, QByteArray* etag = nullptr,
            const QByteArray& ifMatch = QByteArray());
    int get(const QString& href, QByteArray* data, QByteArray* etag = nullptr);
    int remove(const QString& href);
    // Any request: method, href, body, extra headers as "Name: value".
    int request(const QByteArray& method, const QString& href, const QByteArray& body,
                const QList<QByteArray>& headers, QByteArray* reply = nullptr, QByteArray* etag = nullptr);

private:
    QString m_user, m_password, m_skip, m_error;
    QStringList m_command;
    QTemporaryDir m_dir;
    int m_port = 0;
    bool m_tls = false;
    std::unique_ptr<QProcess> m_process;
};
