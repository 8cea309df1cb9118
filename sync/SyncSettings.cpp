/*
 * Keeps the sync settings as the single row of a records table and the account password in the
 * desktop's secret store. readSettings, writeSettings and writeResult each open a store on the
 * given connection and read the existing row with readRow. They then either copy its columns into
 * Settings, or build a SettingsRecord and hand it to store(), which updates the found row by its
 * key or inserts the first one. Passwords go through secrets(), which returns the override from
 * setSecrets or a DesktopSecrets that runs each QtKeychain job to completion in a nested event
 * loop. passwordKey turns a server and user into the key those jobs use.
 */
#include "sync/SyncSettings.h"

#include "records/Store.h"

#include <QEventLoop>
#include <QUrl>
#include <qt6keychain/keychain.h>

namespace Sync {

namespace {

using Records::Kind;
using Records::Problem;
using Records::Table;

// Column indexes into definition()'s column list; their order must match the names and kinds
// listed there.
enum Col { Server = 0, User, AddressBook, Calendar, AutoMinutes, LastSuccess, LastResult };

// The one row of 同步设置 (its key is always 1).
class SettingsRecord : public Records::Record {
public:
    SettingsRecord() : Record(definition()) {}
    static const Table& definition() {
        static const Table t{
            QStringLiteral("同步设置"),
            QStringLiteral("编号"),
            {QStringLiteral("服务器"), QStringLiteral("用户名"), QStringLiteral("通讯录"),
             QStringLiteral("日历"), QStringLiteral("自动同步分钟"), QStringLiteral("上次成功"),
             QStringLiteral("上次结果")},
            {Kind::Text, Kind::Text, Kind::Text, Kind::Text, Kind::Long, Kind::Text, Kind::Text}};
        return t;
    }
    // The store calls this before a write. It runs normalize first. A non-blank server must then
    // parse strictly as an http or https URL with a host, and the interval must lie in
    // 0..kMaxMinutes. A missing interval is stored as 0, so later reads always get a number.
    static std::optional<Problem> check(Records::Record& r) {
        const QStringList& cols = r.table().columns;
        if (auto p = Records::detail::normalize(r))
            return p;
        if (const Records::Text server = r.value(Server); !Records::detail::isBlank(server)) {
            const QUrl url(*server, QUrl::StrictMode);
            const QString scheme = url.scheme().toLower();
            if (!url.isValid() || url.host().isEmpty() ||
                (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
                return Problem{cols[Server],
                               QStringLiteral("服务器地址应是以 https:// 或 http:// 开头的网址。")};
        }
        // A Null interval reads as 0; text that is not a number also becomes 0 through toInt.
        const int minutes = r.value(AutoMinutes).value_or(QStringLiteral("0")).toInt();
        if (minutes < 0 || minutes > kMaxMinutes)
            return Problem{cols[AutoMinutes],
                           QStringLiteral("自动同步的间隔应在 1 到 %1 分钟之间。").arg(kMaxMinutes)};
        if (!r.value(AutoMinutes))
            r.setValue(AutoMinutes, QStringLiteral("0"));
        return std::nullopt;
    }
    // The key is ignored because there is only the one settings row to lose.
    static QString goneMessage(qint64) { return QStringLiteral("同步设置已被删除，请重新保存。"); }
    static QString deleteGoneMessage(qint64 key) { return goneMessage(key); }

    // 1440 minutes, one day, the same top as the dialog's spin box range.
    static constexpr int kMaxMinutes = 24 * 60;
};

using SettingsStore = Records::Store<SettingsRecord>;

// ISO 8601 text, the format readSettings parses back with Qt::ISODate.
QString timeText(const QDateTime& t) {
    return t.toString(Qt::ISODate);
}

// Lists every row with an empty filter and keeps the first. An empty table resets `row`, which
// callers treat as "no row yet". A list error is prefixed and reported as false, with `row` left
// untouched.
bool readRow(SettingsStore& store, std::optional<SettingsRecord>* row, QString* error) {
    QString e;
    const QVector<SettingsRecord> rows = store.list({}, &e);
    if (!e.isEmpty()) {
        *error = QStringLiteral("无法读取同步设置：") + e;
        return false;
    }
    if (rows.isEmpty())
        row->reset();
    else
        *row = rows.first();
    return true;
}

// With an existing row the record takes that row's key, so update replaces it; without one the
// record is inserted. On failure the WriteResult's message becomes `error`.
bool store(SettingsStore& store, std::optional<SettingsRecord>& row, SettingsRecord& record, QString* error) {
    Records::WriteResult w;
    if (row) {
        record.setKey(row->key());
        w = store.update(record);
    } else {
        w = store.insert(record);
    }
    if (!w.ok)
        *error = w.message;
    return w.ok;
}

// The desktop's secret store through QtKeychain: one job at a time, waited for here.
class DesktopSecrets : public Secrets {
public:
    // Runs through finish, so any keychain error, including a missing backend, returns false with
    // a message.
    bool write(const QString& key, const QString& secret, QString* error) override {
        QKeychain::WritePasswordJob job(service());
        job.setKey(key);
        job.setTextData(secret);
        return finish(job, error);
    }
    bool read(const QString& key, QString* secret, bool* found, QString* error) override {
        QKeychain::ReadPasswordJob job(service());
        job.setKey(key);
        // A missing entry is not an error here: it returns true with `found` false and `secret`
        // cleared, and readPassword passes that on as an empty password.
        run(job);
        *found = job.error() == QKeychain::NoError;
        if (job.error() == QKeychain::EntryNotFound || *found) {
            *secret = *found ? job.textData() : QString();
            return true;
        }
        *error = message(job);
        return false;
    }
    bool remove(const QString& key, QString* error) override {
        QKeychain::DeletePasswordJob job(service());
        job.setKey(key);
        run(job);
        // Deleting a key that was never stored still counts as success, so callers can remove
        // without checking first.
        if (job.error() == QKeychain::NoError || job.error() == QKeychain::EntryNotFound)
            return true;
        *error = message(job);
        return false;
    }

private:
    static QString service() { return QStringLiteral("Tobrin"); }
    // Blocks the caller until the job's finished signal by spinning a local event loop. The
    // connection is made before start so the signal cannot be missed. Auto-delete is off because
    // the job lives on the caller's stack.
    static void run(QKeychain::Job& job) {
        job.setAutoDelete(false);
        job.setInsecureFallback(false); // never a plain file
        QEventLoop loop;
        QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
        job.start();
        loop.exec();
    }
    static bool finish(QKeychain::Job& job, QString* error) {
        run(job);
        if (job.error() == QKeychain::NoError)
            return true;
        *error = message(job);
        return false;
    }
    // Maps keychain error kinds to user text. No backend and not implemented share one message,
    // and both denial kinds share another. Anything else carries the library's own error string.
    static QString message(const QKeychain::Job& job) {
        switch (job.error()) {
        case QKeychain::NoBackendAvailable:
        case QKeychain::NotImplemented:
            return QStringLiteral("没有可用的密码保管处（桌面的密钥环），密码无法保存在本机");
        case QKeychain::AccessDenied:
        case QKeychain::AccessDeniedByUser:
            return QStringLiteral("密钥环拒绝了访问，密码无法读取或保存");
        default:
            return QStringLiteral("密钥环出错：%1").arg(job.errorString());
        }
    }
};

// Override set by setSecrets; null means secrets() falls back to the desktop store.
Secrets* g_secrets = nullptr;

} // namespace

// Resets `out` to defaults before mapping, so a missing row gives an all-default Settings and
// true. Null columns become empty strings and an interval of 0. An empty or unparsable 上次成功
// becomes an invalid QDateTime.
bool readSettings(Settings* out, QString* error, sqlite3* db) {
    SettingsStore settings(db);
    std::optional<SettingsRecord> row;
    if (!readRow(settings, &row, error))
        return false;
    *out = Settings();
    if (!row)
        return true;
    out->server = row->value(Server).value_or(QString());
    out->user = row->value(User).value_or(QString());
    out->addressBook = row->value(AddressBook).value_or(QString());
    out->calendar = row->value(Calendar).value_or(QString());
    out->autoMinutes = row->value(AutoMinutes).value_or(QString()).toInt();
    out->lastSuccess = QDateTime::fromString(row->value(LastSuccess).value_or(QString()), Qt::ISODate);
    out->lastResult = row->value(LastResult).value_or(QString());
    return true;
}

// The row is reread only to learn whether to update or insert. Every column is then rewritten from
// `s`: empty strings become Null through textOrNull, and an invalid lastSuccess is stored as Null.
bool writeSettings(const Settings& s, QString* error, sqlite3* db) {
    SettingsStore settings(db);
    std::optional<SettingsRecord> row;
    if (!readRow(settings, &row, error))
        return false;
    SettingsRecord r;
    r.setValue(Server, Records::textOrNull(s.server));
    r.setValue(User, Records::textOrNull(s.user));
    r.setValue(AddressBook, Records::textOrNull(s.addressBook));
    r.setValue(Calendar, Records::textOrNull(s.calendar));
    r.setValue(AutoMinutes, QString::number(s.autoMinutes));
    r.setValue(LastSuccess, s.lastSuccess.isValid() ? Records::Text(timeText(s.lastSuccess)) : std::nullopt);
    r.setValue(LastResult, Records::textOrNull(s.lastResult));
    return store(settings, row, r, error);
}

// Starts from the stored row, or a fresh record, so only 上次成功 and 上次结果 change. An invalid
// `success` leaves the previous success time in place, so a failed sync keeps the time of the last
// good one.
bool writeResult(const QDateTime& success, const QString& result, QString* error, sqlite3* db) {
    SettingsStore settings(db);
    std::optional<SettingsRecord> row;
    if (!readRow(settings, &row, error))
        return false;
    SettingsRecord r = row.value_or(SettingsRecord());
    if (success.isValid())
        r.setValue(LastSuccess, timeText(success));
    r.setValue(LastResult, Records::textOrNull(result));
    return store(settings, row, r, error);
}

Secrets& secrets() {
    static DesktopSecrets desktop;
    // The desktop store is a function-local static, built on first use and returned whenever no
    // override is set.
    return g_secrets ? *g_secrets : desktop;
}

void setSecrets(Secrets* store) {
    g_secrets = store;
}

QString passwordKey(const QString& server, const QString& user) {
    // "https://host/" and "https://host" are one account.
    QUrl url = QUrl(server.trimmed()).adjusted(QUrl::RemoveUserInfo | QUrl::StripTrailingSlash);
    // A path of only "/" is cleared so the key has no path at all, matching a server typed without
    // the slash.
    if (url.path() == QLatin1String("/"))
        url.setPath(QString());
    return user + QLatin1Char('@') + url.toString();
}

bool savePassword(const QString& server, const QString& user, const QString& password, QString* error) {
    return secrets().write(passwordKey(server, user), password, error);
}

bool readPassword(const QString& server, const QString& user, QString* password, QString* error) {
    bool found = false;
    // Cleared first so the caller never sees a stale password when the read fails.
    password->clear();
    // `found` is not passed on: a missing entry reaches the caller only as true with an empty
    // password.
    return secrets().read(passwordKey(server, user), password, &found, error);
}

bool deletePassword(const QString& server, const QString& user, QString* error) {
    return secrets().remove(passwordKey(server, user), error);
}

} // namespace Sync
