#pragma once
// Tables added after the eight, as an ordered list of steps: step i takes a file from version i
// to version i + 1 (PRAGMA user_version). A step only creates new tables and indexes on them; it
// never touches the eight tables. New steps go at the end; a step once shipped never changes.
#include <QString>
#include <QStringList>
#include <QVector>

struct sqlite3;

namespace Migrations {

struct Step {
    QString what;           // what the step adds, for messages
    QStringList statements; // CREATE TABLE / CREATE INDEX on new tables only
};

const QVector<Step>& steps();
// The version of a file with every step applied.
int currentVersion();

// Runs the steps of `list` after version `from` and sets user_version to the list's size, inside
// the caller's transaction.
bool applySteps(sqlite3* db, int from, QString* error, const QVector<Step>& list = steps());
// The same in a transaction of its own: every pending step and the new version, or nothing.
bool apply(sqlite3* db, int from, QString* error, const QVector<Step>& list = steps());

// Registers the steps with core, so start-up and restore bring an older file up to date and
// refuse a newer one.
void install();

} // namespace Migrations
