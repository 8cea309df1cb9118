#pragma once
// Telephone numbers, e-mail and web addresses inside one recognised line of a card, each with its
// place in the line, read through the usual misreadings (O for 0, l for 1, a comma for a dot).
#include <QList>
#include <QString>

namespace Scan::CardNumbers {

struct Found {
    QString value;
    qsizetype from = 0; // [from, to) in the line
    qsizetype to = 0;
    bool repaired = false; // the value differs from what was printed beyond spacing
    bool mobile = false;   // phones: a mobile number (11 digits), else a landline
};

// `s` with O/o read as 0 and l/I/| as 1 where they stand among digits; `repaired[i]` tells which.
QString repairDigits(const QString& s, QList<bool>* repaired);

// Numbers in `s` (already repaired; characters masked with '\x01' are skipped). Mobiles come as 11
// digits, landlines as "010-12345678" with "转801" for an extension, 400/800 numbers as
// "400-800-8888". `local` also takes numbers without an area code (7 or 8 digits).
QList<Found> phones(const QString& s, const QList<bool>& repaired, bool local);

// Six digits standing alone: the postcodes a line may hold.
QList<Found> postCodes(const QString& s, const QList<bool>& repaired);

// E-mail addresses; a '©' or '®' for '@', spaces around '@' and dots, a comma for a dot before the
// top-level domain and "corn" for "com" are put right (and marked repaired). `labelled` (after 邮箱
// or E-mail, where nothing else stands) also takes a space for a dot in the name and a domain
// that lost its last dot.
QList<Found> emails(const QString& s, bool labelled);

// Web addresses: with www. or http(s)://, or a bare domain standing alone; `labelled` (after 网址 or
// Web) takes any domain.
QList<Found> webs(const QString& s, bool labelled);

} // namespace Scan::CardNumbers
