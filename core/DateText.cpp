/*
 * Turns dates into yyyy-MM-dd text and back. format builds the ten characters by hand for years 1
 * to 9999. parse first tries the exact stored form, then falls back to a looser pattern that also
 * takes slashes, dots, one-digit parts and surrounding spaces.
 */
#include "core/DateText.h"

#include <QRegularExpression>

namespace DateText {

QString format(const QDate& d) {
    if (!d.isValid())
        return QString();
    int y = 0, m = 0, day = 0;
    d.getDate(&y, &m, &day);
    // Years that do not fit four digits go through QDate's own formatting.
    if (y < 1 || y > 9999)
        return d.toString(QStringLiteral("yyyy-MM-dd"));
    // Digits by hand: the locale's date formatting costs more than the rest of an import row.
    char16_t t[10] = {char16_t(u'0' + y / 1000),
                      char16_t(u'0' + y / 100 % 10),
                      char16_t(u'0' + y / 10 % 10),
                      char16_t(u'0' + y % 10),
                      u'-',
                      char16_t(u'0' + m / 10),
                      char16_t(u'0' + m % 10),
                      u'-',
                      char16_t(u'0' + day / 10),
                      char16_t(u'0' + day % 10)};
    return QString::fromUtf16(t, 10);
}

namespace {
// yyyy-MM-dd exactly, without the regular expression: the form every stored date has.
std::optional<QDate> parseIso(const QString& t) {
    if (t.size() != 10 || t[4] != QLatin1Char('-') || t[7] != QLatin1Char('-'))
        return std::nullopt;
    int v[3] = {0, 0, 0};
    const int starts[3] = {0, 5, 8}, lens[3] = {4, 2, 2};
    for (int p = 0; p < 3; ++p) {
        for (int i = starts[p]; i < starts[p] + lens[p]; ++i) {
            const char16_t c = t[i].unicode();
            if (c < u'0' || c > u'9')
                return std::nullopt;
            // Digits accumulate left to right: "2024" becomes 2, 20, 202, then 2024.
            v[p] = v[p] * 10 + (c - u'0');
        }
    }
    // QDate rejects impossible days, so 2023-02-30 yields nullopt rather than a rolled-over date.
    const QDate d(v[0], v[1], v[2]);
    if (!d.isValid())
        return std::nullopt;
    return d;
}
} // namespace

std::optional<QDate> parse(const QString& text) {
    if (auto d = parseIso(text))
        return d;
    // Example: " 2024/3/7 " parses to 2024-03-07.
    static const QRegularExpression re(QStringLiteral("^\\s*(\\d{4})[-/.](\\d{1,2})[-/.](\\d{1,2})\\s*$"));
    const auto m = re.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!d.isValid())
        return std::nullopt;
    return d;
}

} // namespace DateText
