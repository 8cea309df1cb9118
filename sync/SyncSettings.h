#pragma once
// The sync settings: the one row of 同步设置 (server, user, the two collections, the auto-sync
// interval, how the last sync ended), and the password, which lives only in the desktop's secret
// store (QtKeychain: service "Tobrin", key "user@server"), never in the data file.
#include <QDateTime>
#include <QString>

struct sqlite3;

namespace Sync {

struct Settings {
    QString server; // as the user typed it
    QString user;
    QString addressBook; // collection hrefs; empty: not synced
    QString calendar;
    int autoMinutes = 0; // 0: no automatic sync
    QDateTime lastSuccess;
    QString lastResult; // plain words: the last sync's summary or why it failed

    bool operator==(const Settings&) const = default;
};

// The row, or the defaults when there is none yet; false with `error` when it cannot be read.
// On `db`, or on the program's shared connection when null.
bool readSettings(Settings* out, QString* error, sqlite3* db = nullptr);
// Writes every column of the row (made the first time); false with `error`, nothing written.
bool writeSettings(const Settings& settings, QString* error, sqlite3* db = nullptr);
// Only how a sync ended: `success` (when valid) as 上次成功, `result` as 上次结果.
bool writeResult(const QDateTime& success, const QString& result, QString* error, sqlite3* db = nullptr);

// Where passwords are kept. The desktop's secret store unless a test puts another in force.
class Secrets {
public:
    virtual ~Secrets() = default;
    virtual bool write(const QString& key, const QString& secret, QString* error) = 0;
    // False with `error` when the store cannot be asked; true with `found` false when it has none.
    virtual bool read(const QString& key, QString* secret, bool* found, QString* error) = 0;
    // True when the key is gone (or was never there).
    virtual bool remove(const QString& key, QString* error) = 0;
};
// The store in force; `set(nullptr)` goes back to the desktop's.
Secrets& secrets();
void setSecrets(Secrets* store);

// "user@server": the key of an account's password.
QString passwordKey(const QString& server, const QString& user);
bool savePassword(const QString& server, const QString& user, const QString& password, QString* error);
// True with `password` empty when none is kept; false with `error` when the store cannot be asked.
bool readPassword(const QString& server, const QString& user, QString* password, QString* error);
bool deletePassword(const QString& server, const QString& user, QString* error);

} // namespace Sync
