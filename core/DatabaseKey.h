#pragma once
// Which key opens Tobrin.dat: the fixed key every copy of the program carries (the default), or
// the login password run through SQLCipher's own key derivation (the passphrase form of
// PRAGMA key). The choice is noted in a small clear side file beside the database,
// Tobrin.key-mode, which holds no secret; without it start-up tries the fixed key and asks for the
// password when that does not open the file, so losing it loses nothing.
//
// Order kept by every switch: the marker is written only after the file keyed with a password is
// in place, and removed before a file keyed with the fixed key takes its place. So a marker always
// means a password-keyed file.
#include <QByteArray>
#include <QString>

namespace DatabaseKey {

// The fixed key of ConnectionString().
QByteArray fixedKey();
bool isFixed(const QByteArray& key);

// The key of a typed password (its UTF-8 bytes; SQLCipher derives the real key from them).
QByteArray fromPassword(const QString& password);

// The key the program opens Tobrin.dat with now: the fixed one until a password is put in force.
QByteArray current();
bool passwordInForce();
// Puts `key` in force and closes the shared connection, which was opened with the old one. The
// previous key is wiped when nothing else holds it.
void use(const QByteArray& key);
void useFixedKey();

// The side file beside `dbPath` (Tobrin.key-mode beside Tobrin.dat).
QString markerPath(const QString& dbPath);
bool markerPresent(const QString& dbPath);
// Written through AtomicFile; removed with the folder synced. Errors in the user's words.
[[nodiscard]] bool writeMarker(const QString& dbPath, QString* error);
[[nodiscard]] bool removeMarker(const QString& dbPath, QString* error);

// What start-up needs before it can read the file: the marker, or a file the fixed key does not
// open (the marker was lost), asks for the password. A missing or otherwise unreadable file is left
// to the usual error of the first read.
bool passwordNeeded(const QString& dbPath);

enum class Unlock { Opened, WrongPassword, Failed };
// Tries `password` on the file at `dbPath` (which is DbPath: the shared connection is opened with
// it, so the key derivation is paid once). When it opens, it is in force and a lost marker is
// written again; otherwise the fixed key is back in force. `error` says why for Failed (no file,
// a damaged one).
Unlock unlock(const QString& dbPath, const QString& password, QString* error);

// Whether `key` opens the file at `path` (reads its schema); false also when it is missing.
bool opens(const QString& path, const QByteArray& key, QString* error = nullptr);

// Overwrites the bytes of a secret and empties it. A buffer still shared with another holder is
// only let go of, not wiped, since the other holder still uses it.
void wipe(QByteArray& secret);
void wipe(QString& secret);

} // namespace DatabaseKey
