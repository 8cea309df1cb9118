#pragma once
// Comma-separated text as a table. The encoding (UTF-8 with or without BOM, GBK/GB18030) and the
// separator (comma, semicolon or tab) are found from the bytes; where the bytes fit both
// encodings equally well the reader says it is unsure rather than pick one.
#include "interop/TextTable.h"

#include <QByteArray>

namespace Interop {

enum class Encoding { Auto, Utf8, Gbk };

struct EncodingGuess {
    Encoding encoding = Encoding::Utf8; // Utf8 or Gbk
    bool sure = true;
    bool bom = false;
    QString why; // when unsure, in words for the user
};

// What the bytes look like; never Auto.
EncodingGuess detectEncoding(const QByteArray& bytes);
// Bytes → text in `encoding` (Auto: as detected, whether sure or not). A BOM is dropped.
QString decodeText(const QByteArray& bytes, Encoding encoding);
// The encoding's name as the command line and the window spell it.
QString encodingName(Encoding encoding);
std::optional<Encoding> encodingFromName(const QString& name);

// Comma, semicolon or tab: whichever splits the first lines into the same number of fields most
// consistently (quotes respected).
QChar detectSeparator(const QString& text);

// Parses decoded text (RFC 4180 quoting: fields in double quotes may hold separators, newlines
// and doubled quotes). The first non-empty record is the header; blank records are skipped.
// A quote left open at the end is an error naming its line.
TextTable parseCsv(const QString& text, QChar separator = QChar());

// Both steps for a file's bytes.
TextTable readCsv(const QByteArray& bytes, Encoding encoding);

} // namespace Interop
