/*
 * Finds telephone numbers, postcodes, e-mail and web addresses in one recognised card line and
 * returns each as a Found with its span in the line. repairDigits rewrites letters that stand for
 * 0 or 1 among digits and keeps the string's length, so its per-character flags line up with
 * positions in the text the other functions are given. phones flattens the line into ASCII digits,
 * each tagged with the widest separator before it. PhoneReader then tries, at each digit, a
 * mobile, a landline, a 400/800 number and a local number, in that order. emails and webs match
 * with regular expressions, normalise spacing, commas and misread endings, and fall back to a
 * dotless pattern only for a labelled line where nothing else matched.
 */
#include "scan/CardNumbers.h"

#include <QRegularExpression>
#include <algorithm>

namespace Scan::CardNumbers {
namespace {

// Only ASCII letters count, so a Han character beside a run of digits does not stop it being
// repaired or read.
bool isLatinLetter(QChar c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool isDigitLike(QChar c) {
    return c.isDigit() || c == u'O' || c == u'o' || c == u'l' || c == u'I' || c == u'|';
}

// One digit of a number run and what stood between it and the digit before.
struct Digit {
    QChar c;
    qsizetype pos = 0;
    // Separators only raise the gap, so "12 - 34" gives the 3 a gap of 2. A break in the run keeps
    // kNewRun until the next digit.
    int gap = 0; // 0 none, 1 space, 2 dash or dot, 3 bracket, 4 extension word, 9 not the same run
    // Set when a '+' came between this digit and the one before, within the same run; readAt uses
    // it to accept a following "86" as the country code.
    bool plus = false;
};

constexpr int kNewRun = 9;

// The digits of `s` with the separators between them; anything that cannot stand inside a
// telephone number starts a new run.
QList<Digit> digitsOf(const QString& s) {
    QList<Digit> out;
    // Starting at kNewRun makes the first digit of the line begin a run.
    int gap = kNewRun;
    bool plus = false;
    qsizetype i = 0;
    // Compares the text at `i` case-insensitively; mid() clips at the end, so a tail shorter than
    // the word never matches.
    const auto word = [&](QStringView w) { return s.mid(i, w.size()).compare(w, Qt::CaseInsensitive) == 0; };
    while (i < s.size()) {
        const QChar c = s[i];
        // A non-ASCII digit matches none of the separators below either, so it breaks the run.
        if (c.isDigit() && c.unicode() < 128) {
            out.append({c, i, gap, plus});
            gap = 0;
            plus = false;
            ++i;
            continue;
        }
        int g = -1;
        qsizetype len = 1;
        if (c == u' ' || c == u'\t')
            g = 1;
        else if (c == u'-' || c == u'.' || c == u'~')
            g = 2;
        else if (c == u'(' || c == u')' || c == u'[' || c == u']')
            g = 3;
        else if (c == u'+') {
            // A '+' separates like a space but marks the next digit.
            g = 1;
            plus = true;
        } else if (c == u'转' || c == u'#')
            g = 4;
        else if (word(u"分机")) {
            g = 4;
            len = 2;
        } else if (word(u"ext.") && out.size()) {
            g = 4;
            len = 4;
        } else if (word(u"ext") && out.size()) {
            g = 4;
            len = 3;
        } else if ((c == u'x' || c == u'X') && out.size() && i + 1 < s.size() &&
                   (s[i + 1].isDigit() || s[i + 1] == u' ') && (i == 0 || !isLatinLetter(s[i - 1])))
            g = 4;
        if (g < 0) {
            gap = kNewRun;
            plus = false;
            ++i;
            continue;
        }
        // After a break every separator is ignored: in "a 12" the space leaves kNewRun, so the 1
        // starts its own run.
        if (gap != kNewRun)
            gap = std::max(gap, g);
        i += len;
    }
    return out;
}

class PhoneReader {
public:
    PhoneReader(const QList<Digit>& d, const QList<bool>& repaired, bool local)
        : d(d), repaired(repaired), local(local) {}

    QList<Found> read() {
        qsizetype i = 0;
        while (i < d.size()) {
            const qsizetype next = readAt(i);
            // When nothing starts at `i`, reading resumes after its tight group, so a failed
            // number is not tried again from its middle digits.
            i = next > i ? next : groupEnd(i);
        }
        return out;
    }

private:
    // Reference members: the lists must outlive the reader, which phones() keeps within one
    // expression.
    const QList<Digit>& d;
    const QList<bool>& repaired;
    bool local;
    QList<Found> out;

    qsizetype groupEnd(qsizetype i) const {
        // The result is at least i + 1, so read() always moves on.
        qsizetype e = i + 1;
        while (e < d.size() && d[e].gap == 0)
            ++e;
        return e;
    }
    QString digits(qsizetype from, qsizetype to) const {
        QString s;
        for (qsizetype i = from; i < to; ++i)
            s += d[i].c;
        return s;
    }
    // `n` digits from `i` with no more than `maxGap` between them, or an empty string.
    QString take(qsizetype i, qsizetype n, int maxGap) const {
        // Only the gaps between the taken digits are checked; the gap before digit `i` is left to
        // the caller.
        if (i + n > d.size())
            return {};
        for (qsizetype k = i + 1; k < i + n; ++k)
            if (d[k].gap > maxGap)
                return {};
        return digits(i, i + n);
    }
    // The number stops at `e` only if no digit follows it tightly, so the first 11 of 12 joined
    // digits are not taken as a mobile.
    bool endsAt(qsizetype e) const { return e >= d.size() || d[e].gap > 0; }
    bool isMobile(const QString& m) const {
        return m.size() == 11 && m[0] == u'1' && m[1] >= u'3' && m[1] <= u'9';
    }

    void put(qsizetype from, qsizetype to, const QString& value, bool mobile, qsizetype textFrom = -1) {
        Found f;
        f.value = value;
        // `textFrom` lets the span start before the first digit. repaired.value() yields false
        // past the end of the list.
        f.from = textFrom >= 0 ? textFrom : d[from].pos;
        f.to = d[to - 1].pos + 1;
        f.mobile = mobile;
        for (qsizetype k = from; k < to; ++k)
            if (repaired.value(d[k].pos))
                f.repaired = true;
        out.append(f);
    }

    // Reads the number starting at digit `i`; the index after it, or `i` when none starts there.
    qsizetype readAt(qsizetype i) {
        const qsizetype ge = groupEnd(i);
        const QString g = digits(i, ge);
        qsizetype j = i;
        bool country = false;
        // "86" counts as the country code after a '+', when it stands alone before another group
        // (up to a bracket away), or as the head of 13 digits followed by 1. For example,
        // "8613912345678" leaves j at i + 2.
        if (g.startsWith(u"0086")) {
            j = i + 4;
            country = true;
        } else if (g.startsWith(u"86") && (d[i].plus || (g.size() == 2 && ge < d.size() && d[ge].gap <= 3) ||
                                           (g.size() == 13 && g[2] == u'1'))) {
            j = i + 2;
            country = true;
        }
        if (j >= d.size())
            return i;
        // One character before the first digit, to take in a '+' written directly before it.
        const qsizetype textFrom = country && d[i].plus ? d[i].pos - 1 : -1;
        // A mobile: 11 digits, 1[3-9], spaces and dashes allowed inside.
        const QString m = take(j, 11, 2);
        if (isMobile(m)) {
            const qsizetype e = j + 11;
            // A second mobile glued to the first, as in "1391234567813812345678", also ends it;
            // the second is read on the next turn of read().
            if (endsAt(e) || isMobile(take(e, 11, 0))) {
                put(i, e, m, true, textFrom);
                return e;
            }
        }
        if (const qsizetype e = readLandline(i, j, country, textFrom); e > i)
            return e;
        // After a country code only a mobile or a landline is read.
        if (country)
            return i;
        // 400 and 800 service numbers.
        const QString service = take(j, 10, 2);
        if ((service.startsWith(u"400") || service.startsWith(u"800")) && endsAt(j + 10)) {
            // "4008008888" becomes "400-800-8888".
            put(i, j + 10, service.left(3) + u'-' + service.mid(3, 3) + u'-' + service.mid(6), false);
            return j + 10;
        }
        // Only a first digit of 2 or higher, so numbers starting with 0 or 1 are left to the
        // readers above.
        if (local && d[j].c >= u'2') {
            QString number;
            qsizetype q = readLocal(j, &number);
            if (q > j) {
                const QString ext = readExtension(&q);
                put(i, q, ext.isEmpty() ? number : number + QStringLiteral("转") + ext, false);
                return q;
            }
        }
        return i;
    }

    // 7 or 8 digits from `k`: spaces and dashes inside until seven are read.
    qsizetype readLocal(qsizetype k, QString* number) const {
        qsizetype q = k;
        QString n;
        while (q < d.size() && n.size() < 8) {
            if (q > k) {
                const int g = d[q].gap;
                // A bracket always stops the number. A space or dash stops it only after seven
                // digits, so "123 4567" reads as one number, while "1234567 8" stops at seven.
                // Eight tight digits followed by a ninth fail endsAt() and read nothing.
                if (g >= 3 || (g >= 1 && n.size() >= 7))
                    break;
            }
            n += d[q].c;
            ++q;
        }
        if (n.size() < 7 || !endsAt(q))
            return k;
        *number = n;
        return q;
    }

    QString readExtension(qsizetype* q) const {
        if (*q >= d.size())
            return {};
        const int g = d[*q].gap;
        const qsizetype e = groupEnd(*q);
        const qsizetype len = e - *q;
        // Extension words (转, #, ext, x, 分机) allow up to six digits, and a dash or dot up to five.
        // For example, "010-12345678-801" gives "801".
        if ((g == 4 && len <= 6) || (g == 2 && len <= 5)) {
            const QString ext = digits(*q, e);
            *q = e;
            return ext;
        }
        return {};
    }

    qsizetype readLandline(qsizetype i, qsizetype j, bool country, qsizetype textFrom) {
        // The trunk 0 may be missing only after a country code, as in "+86 10 12345678".
        const bool zeroDropped = d[j].c != u'0';
        if (zeroDropped && !country)
            return i;
        qsizetype k = zeroDropped ? j : j + 1;
        if (k >= d.size())
            return i;
        const qsizetype groupLength = groupEnd(j) - j;
        qsizetype want;
        // The first group's length fixes the area code: "010 12345678" has a group of 3, so the
        // area is 2 digits, "10". "0755" gives 3. When the digits run together, the first area
        // digit decides: 1 or 2 gives two digits, anything else three.
        if (!zeroDropped && (groupLength == 3 || groupLength == 4))
            want = groupLength - 1;
        else if (zeroDropped && (groupLength == 2 || groupLength == 3))
            want = groupLength;
        else
            want = d[k].c == u'1' || d[k].c == u'2' ? 2 : 3;
        const QString area = take(k, want, 0);
        // An area code cannot begin with 0, so "00…" is refused.
        if (area.isEmpty() || area[0] == u'0')
            return i;
        k += want;
        if (k >= d.size() || d[k].gap > 3)
            return i;
        QString number;
        qsizetype q = readLocal(k, &number);
        if (q == k)
            return i;
        const QString ext = readExtension(&q);
        // The 0 is written back even when it was dropped, so "+86 10 …" comes out as "010-…".
        QString value = u'0' + area + u'-' + number;
        if (!ext.isEmpty())
            value += QStringLiteral("转") + ext;
        put(i, q, value, false, textFrom);
        return q;
    }
};

// Spliced into the patterns below as an alternation. "corn" and "en" are accepted here so that
// emails() and webs() can rewrite them.
const QString kTlds = QStringLiteral(
    "com|cn|net|org|edu|gov|info|biz|io|co|hk|tw|me|cc|top|xyz|tech|mobi|asia|jp|uk|de|us|sg|corn|en");

} // namespace

QString repairDigits(const QString& s, QList<bool>* repaired) {
    QString out = s;
    repaired->fill(false, s.size());
    qsizetype i = 0;
    while (i < s.size()) {
        if (!isDigitLike(s[i])) {
            ++i;
            continue;
        }
        qsizetype e = i;
        int real = 0;
        while (e < s.size() && isDigitLike(s[e])) {
            real += s[e].isDigit();
            ++e;
        }
        const bool free = (i == 0 || !isLatinLetter(s[i - 1])) && (e == s.size() || !isLatinLetter(s[e]));
        // A run is repaired only when no Latin letter touches it, it holds at least two real
        // digits, and it holds at least one letter. "l38O" becomes "1380". "2O" (one real digit)
        // and "Io" are left as they are.
        if (free && real >= 2 && real < e - i) {
            for (qsizetype k = i; k < e; ++k) {
                if (s[k].isDigit())
                    continue;
                out[k] = s[k] == u'O' || s[k] == u'o' ? u'0' : u'1';
                (*repaired)[k] = true;
            }
        }
        i = e;
    }
    return out;
}

QList<Found> phones(const QString& s, const QList<bool>& repaired, bool local) {
    const QList<Digit> d = digitsOf(s);
    // A '\x01' mask is not a separator in digitsOf(), so it breaks any run it stands in.
    return PhoneReader(d, repaired, local).read();
}

QList<Found> postCodes(const QString& s, const QList<bool>& repaired) {
    // Seven or more ASCII digits in a row give no match. No repair is done here; the flags come
    // from the positions.
    static const QRegularExpression re(QStringLiteral("(?<![0-9])[0-9]{6}(?![0-9])"));
    QList<Found> out;
    for (auto it = re.globalMatch(s); it.hasNext();) {
        const auto m = it.next();
        Found f;
        f.value = m.captured();
        f.from = m.capturedStart();
        f.to = m.capturedEnd();
        for (qsizetype k = f.from; k < f.to; ++k)
            f.repaired = f.repaired || repaired.value(k);
        out.append(f);
    }
    return out;
}

QList<Found> emails(const QString& s, bool labelled) {
    // Group 1 is the name, which may contain one ". " with up to three spaces. Group 2 is the '@'
    // or its misreading, with any spaces around it. Group 3 is the domain, whose labels are joined
    // by dots with spaces, or by a comma or space only before a known ending.
    static const QRegularExpression re(
        QStringLiteral(
            "(?<![A-Za-z0-9._%+\\-])([A-Za-z0-9][A-Za-z0-9._%+\\-]*(?:\\.\\s{1,3}[A-Za-z0-9][A-Za-z0-9._%+\\-"
            "]*)?)"
            "(\\s*[@©®]\\s*)"
            "([A-Za-z0-9][A-Za-z0-9\\-]*(?:(?:\\s*\\.\\s*|\\s*[,，。]\\s*(?=(?:%1)\\b)|\\s+(?=(?:%1)"
            "\\b))[A-Za-z0-9][A-Za-z0-9\\-]*)+)")
            .arg(kTlds));
    static const QRegularExpression separator(QStringLiteral("\\s*[.,，。]\\s*|\\s+"));
    QList<Found> out;
    for (auto it = re.globalMatch(s); it.hasNext();) {
        const auto m = it.next();
        QStringList parts = m.captured(3).split(separator, Qt::SkipEmptyParts);
        QString& tld = parts.last();
        // Anything but a single bare '@' counts as a repair.
        bool repaired = m.captured(2).trimmed() != u"@" || m.captured(2).size() != 1;
        if (tld.compare(u"corn", Qt::CaseInsensitive) == 0) {
            tld = QStringLiteral("com");
            repaired = true;
        } else if (tld.compare(u"en", Qt::CaseInsensitive) == 0 && parts.size() >= 3) {
            tld = QStringLiteral("cn"); // no such ending: .com.en is .com.cn misread
            repaired = true;
        }
        // The ending must be two or more ASCII letters, so "example.c0m" is dropped.
        if (tld.size() < 2 || !std::all_of(tld.begin(), tld.end(), isLatinLetter))
            continue;
        const QString domain = parts.join(u'.');
        // Catches spaces or commas taken out of the domain.
        repaired = repaired || domain != m.captured(3);
        QString local = m.captured(1);
        if (local.contains(u' ')) {
            local.remove(u' '); // hu.  junjie
            repaired = true;
        }
        // A trailing dot belongs to the sentence, not the address.
        while (local.endsWith(u'.'))
            local.chop(1);
        Found f;
        f.from = m.capturedStart();
        if (labelled) {
            // After a label only the address stands there: "lin jiayi@…" had a dot read as a space.
            static const QRegularExpression word(QStringLiteral("(?:^|[\\x01: ])([A-Za-z0-9_\\-]+) $"));
            const auto w = word.match(QStringView(s).left(f.from));
            if (w.hasMatch()) {
                local = w.captured(1) + u'.' + local;
                f.from = w.capturedStart(1);
                repaired = true;
            }
        }
        f.value = local + u'@' + domain;
        f.to = m.capturedEnd();
        f.repaired = repaired;
        out.append(f);
    }
    if (out.isEmpty() && labelled) {
        // After a label, a domain that lost its dot: name@examplecom.
        static const QRegularExpression dotless(QStringLiteral(
            "(?<![A-Za-z0-9._%+\\-])([A-Za-z0-9][A-Za-z0-9._%+\\-]*)\\s*@\\s*([A-Za-z0-9\\-]{2,}?)"
            "(com|net|org|cn)(?![A-Za-z0-9.])"));
        const auto m = dotless.match(s);
        if (m.hasMatch()) {
            Found f;
            f.value = m.captured(1) + u'@' + m.captured(2) + u'.' + m.captured(3);
            f.from = m.capturedStart();
            f.to = m.capturedEnd();
            f.repaired = true;
            out.append(f);
        }
    }
    return out;
}

QList<Found> webs(const QString& s, bool labelled) {
    // The lookbehind rejects a domain right after '@', so an e-mail address is not read again as a
    // web address. An optional country ending may follow the ending after a dot or a space.
    static const QRegularExpression re(
        QStringLiteral("(?<![A-Za-z0-9@.\\-])((?:https?\\s*:\\s*//\\s*)?(?:www\\s*[.,，]\\s*)?"
                       "[A-Za-z0-9][A-Za-z0-9\\-]*(?:\\.[A-Za-z0-9][A-Za-z0-9\\-]*)*\\s*[.,，]\\s*(?:%1)"
                       "(?:(?:\\.|\\s+)(?:cn|hk|tw|uk|jp)(?![A-Za-z0-9]))?(?:/[^\\s]*)?)(?![A-Za-z0-9@\\-])")
            .arg(kTlds),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    static const QRegularExpression comma(QStringLiteral("[,，]"));
    static const QRegularExpression lastDot(QStringLiteral("\\s+(?=(?:cn|hk|tw|uk|jp)$)"));
    static const QRegularExpression bare(
        QStringLiteral("^[a-z0-9\\-]{3,}(\\.[a-z0-9\\-]+)*\\.(com|cn|net|org)(\\.cn)?$"),
        QRegularExpression::CaseInsensitiveOption);
    QList<Found> out;
    for (auto it = re.globalMatch(s); it.hasNext();) {
        const auto m = it.next();
        const QString printed = m.captured(1);
        const bool prefixed = printed.startsWith(u"www", Qt::CaseInsensitive) ||
                              printed.startsWith(u"http", Qt::CaseInsensitive);
        // True when whitespace or the line's ends bound the match on both sides.
        const bool alone = (m.capturedStart() == 0 || s[m.capturedStart() - 1].isSpace()) &&
                           (m.capturedEnd() == s.size() || s[m.capturedEnd()].isSpace());
        if (!prefixed && !labelled && !alone)
            continue;
        // "www. example.com cn": a space where the last dot was.
        QString value = printed.simplified();
        // This runs before the spaces are removed; otherwise "example.com cn" would become
        // "example.comcn" instead of "example.com.cn".
        value.replace(lastDot, QStringLiteral("."));
        value.remove(spaces);
        // Commas are read as dots.
        value.replace(comma, QStringLiteral("."));
        if (value.endsWith(u".corn", Qt::CaseInsensitive) || value.contains(u".corn/", Qt::CaseInsensitive))
            value.replace(QStringLiteral(".corn"), QStringLiteral(".com"), Qt::CaseInsensitive);
        if (value.endsWith(u".com.en", Qt::CaseInsensitive))
            value = value.chopped(2) + QStringLiteral("cn");
        else if (value.endsWith(u".en", Qt::CaseInsensitive))
            continue; // no such ending
        // Without a prefix or a label the domain must look like one: letters before a common ending.
        if (!prefixed && !labelled && !bare.match(value).hasMatch())
            continue;
        Found f;
        f.value = value;
        f.from = m.capturedStart(1);
        f.to = m.capturedEnd(1);
        f.repaired = value != printed;
        out.append(f);
    }
    if (out.isEmpty() && labelled) {
        // After a label, an address that lost its dots: wwwexamplecom cn.
        static const QRegularExpression dotless(
            QStringLiteral(
                "(?<![A-Za-z0-9])www([A-Za-z0-9\\-]{2,}?)(com|net|org)(?:\\s*(cn))?(?![A-Za-z0-9])"),
            QRegularExpression::CaseInsensitiveOption);
        const auto m = dotless.match(s);
        if (m.hasMatch()) {
            Found f;
            f.value = QStringLiteral("www.") + m.captured(1) + u'.' + m.captured(2) +
                      (m.captured(3).isEmpty() ? QString() : QStringLiteral(".cn"));
            f.from = m.capturedStart();
            f.to = m.capturedEnd();
            f.repaired = true;
            out.append(f);
        }
    }
    return out;
}

} // namespace Scan::CardNumbers
