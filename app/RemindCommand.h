#pragma once
// tobrin remind [--days N] [--json] [--today yyyy-MM-dd]: the reminders of the popup (the scan's
// own items and order) for today and the coming N days (7 unless told), without a window. The
// database is already open on the shared connection; the arguments are those after "remind".
// Exit status 0 with items, 1 with none, 2 on an error (the message on `err`).
#include <QStringList>
#include <QTextStream>

namespace RemindCommand {
int run(const QStringList& args, QTextStream& out, QTextStream& err);
}
