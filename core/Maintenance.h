#pragma once
// Whole-file work on Tobrin.dat: dated backups, restore from a checked copy, compaction. Every
// file that is replaced is written beside its target, synced and renamed over it, so a failure at
// any point leaves the old file as it was. No widgets here; ui/main/MaintenanceCommands.h asks and reports.
#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>

struct sqlite3;

namespace Maintenance {

// Progress of one long step: `done` of `total` units (total 0 = unknown).
using Progress = std::function<void(qint64 done, qint64 total)>;

// The files beside the program.
QString backupFolder();
QString datedBackupPath();   // backup/yyyy-MM-dd.bak for Clock::get().today()
QString restoreSourcePath(); // backup/data.bak
QString compactTempPath();   // db.tmp

// Removes what a run that crashed left behind: temporaries of backup, restore and compaction in
// the program folder, in backup/ and beside the target of a linked Tobrin.dat. Call only while
// this copy holds the program folder; every command below calls it first.
void removeStaleTemporaries();

// Copies the open database with the engine's backup API into `target` (temporary file in the same
// folder, synced, renamed over `target`; a link is followed). The folder is created when missing.
[[nodiscard]] bool writeBackup(const QString& target, QString* error, const Progress& progress = {});

// True when `path` opens with the database key, is no newer than this program (SchemaVersion),
// holds the settings row and the eight tables with their columns in order (other tables may be
// there too), and the engine finds no damage in it. The error of a damaged file is one line: the
// first problem and how many there are.
bool checkDatabase(const QString& path, QString* error);
// The same with the key given (a backup keyed with another password).
bool checkDatabase(const QString& path, QString* error, const QByteArray& key);

// The key that opens the backup at `path`: the one in force, else the fixed one (a backup from
// before the file was keyed with the password). Null when neither does: the user must give the
// backup's password.
QByteArray knownKeyOf(const QString& path);

struct Result {
    bool ok = false;
    // Tobrin.dat was replaced (true also when reopening it afterwards failed).
    bool replaced = false;
    QString error;
};

// Replaces Tobrin.dat with a copy of `source`, which must pass checkDatabase. A copy from an
// older version is backed up as it came and brought up to date before it takes the place of
// Tobrin.dat. A linked Tobrin.dat stays a link and its target gets the copy. The shared
// connection is closed first and reopened after; the settings are read again.
//
// `sourceKey` opens `source` (null: the key in force). The restored file keeps that key, which
// goes in force, and the marker of core/DatabaseKey.h follows it: the backup's settings row holds
// the login password of its time, which is the password it is keyed with.
Result restoreFrom(const QString& source, const Progress& progress = {}, const QByteArray& sourceKey = {});

// Gives Tobrin.dat a new key crash-safely: the open database is copied beside it, `inCopy` runs on
// the copy (null: nothing), the copy is rekeyed, reopened with the new key and its rows counted
// against the original, and only then takes the place of Tobrin.dat. The marker is removed before
// a file keyed with the fixed key takes the place, written after one keyed with a password has.
// Then the new key is in force and the shared connection reopened.
using CopyEdit = std::function<bool(sqlite3* copy, QString* error)>;
Result rekey(const QByteArray& newKey, const CopyEdit& inCopy = {}, const Progress& progress = {});

// Rebuilds Tobrin.dat through db.tmp with the same key, every table and the version, and copies
// that over it through a temporary beside Tobrin.dat (beside its target when it is a link). A
// db.tmp left by an earlier run is removed first.
Result compact(const Progress& progress = {});

// Emits databaseReplaced() after Tobrin.dat was replaced (restore, compaction) and the shared
// connection points at the new file. List windows connect to it and reload their grids.
class Notifier : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void databaseReplaced();
};
Notifier* notifier();

} // namespace Maintenance
