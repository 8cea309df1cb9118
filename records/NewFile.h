#pragma once
// A new Tobrin.dat: the eight tables and those of the migrations at the current version, the
// settings row, the classification lists and the festivals. Made by the init tool and by the
// first start in the user's data folder.
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>

struct sqlite3;

namespace NewFile {

// Classification lists, festivals and the settings row: what every new file holds.
bool fillBase(sqlite3* db, QString* error);
// One row by column names, for the fills.
bool insertRow(sqlite3* db, const QString& table, const QStringList& columns, const QVariantList& values,
               QString* error);

// Rows written in the same transaction as the base ones (the init tool's demo records).
using Fill = std::function<bool(sqlite3*, QString*)>;

enum class Result { Created, Exists, Failed };
// Builds the file beside `path` and renames it into place, so a failure leaves no half file and an
// existing file is replaced only with `replace`. `error` says why on Failed.
Result create(const QString& path, bool replace, const Fill& extra, QString* error);

// Puts the wave files and readme.txt into `home`, keeping any already there: from `sourceFolder`
// when it holds them, else the copies built into the program. `error` names the file that failed.
bool putCompanionFiles(const QString& home, const QString& sourceFolder, QString* error);

// The first start in the user's data folder: an empty file (a file that appeared meanwhile is as
// good), then the wave files from `sourceFolder`. False with the reason when there is no file;
// true with a note in `error` when only the wave files could not be put.
bool createForFirstStart(const QString& path, const QString& sourceFolder, QString* error);

} // namespace NewFile
