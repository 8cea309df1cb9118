#pragma once
// tobrin export --vcard|--ical|--xlsx FILE [--ids 1,2,3] [--years N] [--replace]: the contacts,
// the calendar or the three tables into a file, without a window. The database is already open on
// the shared connection; the arguments are those after "export" (--home and the password are read
// before). Exit status 0 when the file was written, 2 on an error, with the message on `err`.
#include <QStringList>
#include <QTextStream>

namespace ExportCommand {
int run(const QStringList& args, QTextStream& out, QTextStream& err);
}
