#pragma once
// The version of Tobrin.dat's tables, kept in PRAGMA user_version: the eight tables alone are
// version 0. Tables added later come from the records layer's migrations, which register here
// because core knows no table beyond the eight. With nothing registered, versions are neither
// checked nor raised.
#include "core/SqlCipher.h"

#include <QString>
#include <functional>

namespace SchemaVersion {

struct Upgrade {
    int version = 0; // the newest version the program knows
    // Runs the steps after version `from` and sets user_version, all in one transaction.
    std::function<bool(sqlite3* db, int from, QString* error)> apply;
};
// Registers the upgrade; an empty one takes it away again.
void install(Upgrade upgrade);
bool installed();
// The newest version the program knows (0 when nothing is registered).
int current();

bool read(sqlite3* db, int* version, QString* error);

// Why a file of `fileVersion` cannot be opened by this program; empty when it can. `what`
// names the file in the text.
QString refusal(int fileVersion, const QString& what = QStringLiteral("数据文件"));

// backup/before-vN-yyyy-MM-dd.bak for the current version and Clock::get().today().
QString backupPath();

// Brings the file of `db` to current(): a newer file is refused, an older one gets `backup`
// first and then every pending step in one transaction. On failure the file is as it was and
// `error` says why.
bool bringUpToDate(sqlite3* db, const std::function<bool(QString* error)>& backup, QString* error);

// The same for the shared connection at start-up; the backup is written from the open file.
bool upgradeShared(QString* error);

} // namespace SchemaVersion
