#pragma once
// tobrin sync [--url URL --user NAME --password-file FILE] [--addressbook HREF] [--calendar HREF]
// [--yes]: one two-way sync with the contacts server, without a window. The database is already
// open on the shared connection; the arguments are those after "sync". Exit status 0 when done,
// 1 when conflicts or deletions are left for the user (listed on `out`, never decided here), 2 on
// an error (the message on `err`).
#include <QStringList>
#include <QTextStream>

namespace SyncCommand {

// `tobrin sync --help`: answered before any database is opened.
bool wantsHelp(const QStringList& args);
void printHelp(QTextStream& out);

int run(const QStringList& args, QTextStream& out, QTextStream& err);

} // namespace SyncCommand
