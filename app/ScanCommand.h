#pragma once
// tobrin scan-card IMAGE [--json]: reads a business card from a photo or a scan and prints the
// contact fields found on it (one 字段：值 a line, the unsure ones marked), or with --json one
// object with the fields, the lines and the turn. Writes nothing and needs no data file.
// Exit status 0 when text was found, 1 when the image has none, 2 on an error (on `err`).
#include <QStringList>
#include <QTextStream>

namespace ScanCommand {
int run(const QStringList& args, QTextStream& out, QTextStream& err);
}
