/*
 * Reads vCard files into import rows, and writes a contact record back out as a vCard 4.0 card.
 * Reading strips any BOM, walks the lines and collects the raw lines between BEGIN:VCARD and
 * END:VCARD. Each card goes to a fresh CardReader, which unfolds the lines and parses them into
 * properties that are views into the file. It then decodes each value, routes it into columns by
 * position, and adds notes for what it leaves out. Writing emits one folded property per filled
 * column, private X- properties for columns no standard property holds, and an X-TOBRIN-EMPTY list
 * so that empty columns inside ADR and ORG read back as empty rather than Null.
 */
#include "interop/VCard.h"

#include "core/DateText.h"

#include <QByteArrayView>
#include <QHash>
#include <QSet>
#include <QUtf8StringView>
#include <QVarLengthArray>

#include <unicode/ucnv.h>

#include <memory>

namespace Interop {

namespace {

using Records::ContactRecord;
using Records::Text;

// Columns by position in 联系人 (records/ContactRecord.h).
enum Column {
    // m_values and c.value() are indexed by these positions, so they must match
    // ContactRecord::definition(). Position 17 has no enumerator, so this file neither reads nor
    // writes that column.
    Name = 0,
    Initials = 1,
    Sex = 2,
    HomeAddress = 3,
    PostCode = 4,
    HomePhone = 5,
    Mobile = 6,
    Email = 7,
    City = 8,
    Country = 9,
    Birthday = 10,
    BirthdayRemind = 11,
    Im = 12,
    Hobby = 13,
    Strength = 14,
    Kind = 15,
    Area = 16,
    CompanyName = 18,
    Department = 19,
    Duty = 20,
    OfficePhone = 21,
    CompanyFax = 22,
    Note = 23,
};

// The columns no vCard property holds, as our own properties.
struct Extra {
    const char* property;
    Column column;
};
// Each entry is written as its own property and read back by case-insensitive name. If a card
// repeats one, the last value wins.
constexpr Extra kExtras[] = {
    {"X-TOBRIN-INITIALS", Initials}, {"X-TOBRIN-BIRTHDAY-REMIND", BirthdayRemind},
    {"X-TOBRIN-HOBBY", Hobby},       {"X-TOBRIN-STRENGTH", Strength},
    {"X-TOBRIN-AREA", Area},
};
// Names the columns that are empty rather than missing where a structured property (ADR, ORG)
// cannot tell the two apart.
constexpr char kEmptyProperty[] = "X-TOBRIN-EMPTY";

// ---- reading -----------------------------------------------------------------------------------

using View = QByteArrayView;

// Sizes are compared first, then the bytes case-insensitively, so "tel" equals "TEL".
bool same(View a, View b) {
    return a.size() == b.size() && qstrnicmp(a.data(), a.size(), b.data(), b.size()) == 0;
}
// A name written in the code: its length is known, and most names differ in it.
template <std::size_t N> bool is(View a, const char (&b)[N]) {
    // N - 1 drops the literal's terminating NUL.
    return same(a, View(b, qsizetype(N - 1)));
}

// A line of the file, a view into its bytes.
struct RawLine {
    // Views into the BOM-stripped buffer that readVCard holds for the whole read.
    View text;
    int number = 0;
};

// A content line once folds are joined: a view into the file, or into `joined` when it was folded.
struct Logical {
    View text;
    int number = 0;
    // owned is set once text has been copied into joined, after which text points at joined. A
    // line that was never folded keeps owned false and costs no copy.
    QByteArray joined;
    bool owned = false;
};

// One property, every part a view into its line.
struct Property {
    int line = 0;
    View group;
    View name;
    // For example, "TEL;CELL;ENCODING=QUOTED-PRINTABLE" gives (TYPE, CELL) and (ENCODING,
    // QUOTED-PRINTABLE).
    QVarLengthArray<std::pair<View, View>, 6> params; // 2.1's bare parameters as TYPE or ENCODING
    View value;

    // The first matching key wins. An absent key yields an empty view, which every is() test then
    // treats as no match.
    View param(View key) const {
        for (const auto& p : params)
            if (same(p.first, key))
                return p.second;
        return {};
    }
    // Whether a TYPE parameter lists `type`, in any case.
    bool hasType(View type) const {
        // Each TYPE value is split on commas and each piece trimmed, so TYPE=work,fax and two
        // separate TYPE parameters both match "fax". i runs up to size inclusive so that the last
        // piece is tested too.
        for (const auto& p : params) {
            if (!is(p.first, "TYPE"))
                continue;
            qsizetype start = 0;
            for (qsizetype i = 0; i <= p.second.size(); ++i)
                if (i == p.second.size() || p.second[i] == ',') {
                    if (same(p.second.sliced(start, i - start).trimmed(), type))
                        return true;
                    start = i + 1;
                }
        }
        return false;
    }
};

// Decides whether text without a CHARSET can be taken as UTF-8 or needs the GB18030 fallback.
bool isUtf8(View bytes) {
    return QUtf8StringView(bytes.data(), bytes.size()).isValidUtf8();
}

// Text in a named character set through ICU; nothing when ICU does not know the name.
std::optional<QString> decodeCharset(View bytes, View charset) {
    // The name is trimmed and upper-cased. An empty name or either UTF-8 spelling bypasses ICU.
    const QByteArray cs = charset.trimmed().toByteArray().toUpper();
    if (cs.isEmpty() || cs == "UTF-8" || cs == "UTF8")
        return QString::fromUtf8(bytes);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UConverter, void (*)(UConverter*)> conv(ucnv_open(cs.constData(), &status), ucnv_close);
    if (U_FAILURE(status) || !conv)
        return std::nullopt;
    // The buffer allows two UTF-16 units per input byte plus two, and is then truncated to the
    // count ICU reports.
    QString out(bytes.size() * 2 + 2, Qt::Uninitialized);
    status = U_ZERO_ERROR;
    const int32_t n = ucnv_toUChars(conv.get(), reinterpret_cast<UChar*>(out.data()), int32_t(out.size()),
                                    bytes.constData(), int32_t(bytes.size()), &status);
    if (U_FAILURE(status))
        return std::nullopt;
    out.truncate(n);
    return out;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Soft line breaks are already joined; an '=' not followed by two hex digits stays as written.
QByteArray decodeQuotedPrintable(View in) {
    QByteArray out;
    out.reserve(in.size());
    for (qsizetype i = 0; i < in.size(); ++i) {
        // i + 2 < size guarantees that both digits exist, so a trailing "=" or "=A" is copied as
        // written, as is "=zz".
        if (in[i] == '=' && i + 2 < in.size()) {
            const int hi = hexDigit(in[i + 1]), lo = hexDigit(in[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out += char(hi * 16 + lo);
                i += 2;
                continue;
            }
        }
        out += in[i];
    }
    return out;
}

// Splits at the separator where it is not escaped with a backslash; the parts keep their escapes
// and look into `s`.
using Parts = QVarLengthArray<QStringView, 8>;
// A backslash skips the next character, so "a\;b;c" splits into "a\;b" and "c". The result always
// has at least one part; an empty input gives one empty part.
Parts splitUnescaped(QStringView s, QChar sep) {
    Parts parts;
    qsizetype start = 0;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (c == u'\\' && i + 1 < s.size()) {
            ++i;
        } else if (c == sep) {
            parts.append(s.sliced(start, i - start));
            start = i + 1;
        }
    }
    parts.append(s.sliced(start));
    return parts;
}
// A missing component reads as an empty view, so short values such as "ORG:Acme" need no size
// checks.
QStringView partAt(const Parts& parts, qsizetype i) {
    return i < parts.size() ? parts[i] : QStringView();
}

// "\n" or "\N" becomes a newline, and "\,", "\;", "\\" and "\:" lose the backslash. Any other
// pair, and a lone trailing backslash, are copied unchanged.
QString unescapeAll(QStringView s) {
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (c != u'\\' || i + 1 >= s.size()) {
            out += c;
            continue;
        }
        const QChar n = s.at(++i);
        if (n == u'n' || n == u'N')
            out += u'\n';
        else if (n == u',' || n == u';' || n == u'\\' || n == u':')
            out += n;
        else {
            out += c; // not an escape: a Windows path, say
            out += n;
        }
    }
    return out;
}
// Both overloads return the input untouched when it holds no backslash; the QString one also skips
// the copy.
QString unescape(const QString& s) {
    return s.contains(u'\\') ? unescapeAll(s) : s;
}
QString unescape(QStringView s) {
    return s.contains(u'\\') ? unescapeAll(s) : s.toString();
}

// The first colon outside double quotes ends the head, so a quoted parameter value may hold a
// colon. A line with no such colon, or one starting with a colon, yields nothing, and read() then
// refuses the whole card.
std::optional<Property> parseLine(const Logical& l) {
    const View s = l.text;
    qsizetype colon = -1;
    bool quoted = false;
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] == '"')
            quoted = !quoted;
        else if (s[i] == ':' && !quoted) {
            colon = i;
            break;
        }
    }
    if (colon <= 0)
        return std::nullopt;
    Property p;
    p.line = l.number;
    p.value = s.sliced(colon + 1);
    const View head = s.first(colon);
    // The name, then the parameters, split at semicolons outside quotes.
    qsizetype start = 0;
    int index = 0;
    quoted = false;
    // i runs to head.size() so that the last part is handled at the end without a trailing
    // semicolon.
    for (qsizetype i = 0; i <= head.size(); ++i) {
        if (i < head.size() && head[i] == '"')
            quoted = !quoted;
        if (i < head.size() && (head[i] != ';' || quoted))
            continue;
        const View part = head.sliced(start, i - start).trimmed();
        start = i + 1;
        // The first part is the name, with an optional group before a dot: "item1.TEL" gives group
        // item1 and name TEL.
        if (index++ == 0) {
            View name = part;
            const qsizetype dot = name.indexOf('.');
            if (dot >= 0) {
                p.group = name.first(dot);
                name = name.sliced(dot + 1);
            }
            if (name.isEmpty())
                return std::nullopt;
            p.name = name;
            continue;
        }
        if (part.isEmpty())
            continue;
        const qsizetype eq = part.indexOf('=');
        // A bare 2.1 parameter: encoding words become ENCODING, anything else TYPE.
        if (eq < 0) {
            const bool encoding =
                is(part, "QUOTED-PRINTABLE") || is(part, "BASE64") || is(part, "8BIT") || is(part, "7BIT");
            p.params.append({View(encoding ? "ENCODING" : "TYPE"), part});
            continue;
        }
        View v = part.sliced(eq + 1).trimmed();
        // Quotes are removed only when they stand at both ends.
        if (v.size() >= 2 && v.startsWith('"') && v.endsWith('"'))
            v = v.sliced(1, v.size() - 2);
        p.params.append({part.first(eq).trimmed(), v});
    }
    return p;
}

// Looks only at the head before the first colon, upper-cased, so both "ENCODING=QUOTED-PRINTABLE"
// and the bare 2.1 form count.
bool isQuotedPrintable(View logical) {
    const qsizetype colon = logical.indexOf(':');
    return colon > 0 && logical.first(colon).toByteArray().toUpper().contains("QUOTED-PRINTABLE");
}

// Folded lines joined. 2.1 folds at white space it keeps; 3.0 and 4.0 insert one character that
// unfolding removes. A quoted-printable value ending in '=' goes on in the next line.
void unfold(const QList<RawLine>& raw, bool keepFoldSpace, QList<Logical>& out) {
    // The list is cleared first because the thread_local list still holds the previous card's
    // lines.
    out.clear();
    // On the first join the line's bytes are copied into joined. Later joins append to it, and
    // text is repointed at joined each time.
    const auto join = [](Logical& last, View more) {
        if (!last.owned) {
            last.joined = last.text.toByteArray();
            last.owned = true;
        }
        last.joined += more;
        last.text = last.joined;
    };
    for (const RawLine& r : raw) {
        if (!out.isEmpty()) {
            Logical& last = out.last();
            // A quoted-printable soft break: the '=' is dropped and the next raw line is appended
            // whole, whether or not it starts with white space. This test runs before the fold
            // test.
            if (last.text.endsWith('=') && isQuotedPrintable(last.text)) {
                last.text.chop(1);
                if (last.owned)
                    last.joined.chop(1);
                join(last, r.text);
                continue;
            }
            if (!r.text.isEmpty() && (r.text[0] == ' ' || r.text[0] == '\t')) {
                // For 2.1 the leading space or tab stays in the value. Otherwise exactly one
                // character is removed, so "FN:Jo" followed by " hn" gives "FN:John".
                join(last, keepFoldSpace ? r.text : r.text.sliced(1));
                continue;
            }
        }
        // Blank lines that do not continue a line are skipped, never passed to parseLine.
        if (r.text.trimmed().isEmpty())
            continue;
        out.append({r.text, r.number, {}, false});
    }
}

// A reader reads one card. read() fills m_values by column, finish() moves them into m_row, and
// takeRow() hands the row over. readVCard makes a new reader per card, so notes, flags and
// m_orgTaken start fresh for each card.
class CardReader {
public:
    explicit CardReader(int beginLine) : m_values(ContactRecord::definition().columns.size()) {
        m_row.line = beginLine;
    }

    // The card, or the reason it cannot be read.
    std::optional<QString> read(const QList<RawLine>& raw) {
        // Only a VERSION value of exactly 2.1 keeps the fold white space. If several VERSION lines
        // appear, the last one decides.
        bool v21 = false;
        for (const RawLine& r : raw)
            if (r.text.size() >= 8 && is(r.text.first(8), "VERSION:"))
                v21 = r.text.sliced(8).trimmed() == View("2.1");
        // Kept from card to card: a file of many cards then allocates them once.
        thread_local QList<Logical> lines;
        // m_adr points into props, so it is reset at the end of read() before the next card clears
        // this list.
        thread_local QList<Property> props;
        unfold(raw, v21, lines);
        props.clear();
        for (const Logical& l : lines) {
            auto p = parseLine(l);
            if (!p)
                return QStringLiteral("第 %1 行不是“名称:值”形式的名片内容").arg(l.number);
            props.append(*p);
        }
        // Groups are upper-cased and labels lower-cased, so properties sharing a group find their
        // label regardless of case. With no labels at all, the lambda returns empty at once.
        QHash<QByteArray, QByteArray> labels; // Apple's item1.X-ABLabel, by group
        for (const Property& p : props)
            if (is(p.name, "X-ABLABEL") && !p.group.isEmpty())
                labels.insert(p.group.toByteArray().toUpper(), p.value.toByteArray().toLower());
        const auto label = [&](const Property& p) {
            return labels.isEmpty() || p.group.isEmpty() ? QByteArray()
                                                         : labels.value(p.group.toByteArray().toUpper());
        };
        // The home address, or failing one the first without a kind; others are reported.
        for (const Property& p : props)
            if (is(p.name, "ADR") && !m_adr && isHome(p, label(p)))
                m_adr = &p;
        // This pass runs only when no home address was found, and takes the first ADR that is not
        // a work address. If every address is a work address, none is chosen and adr() reports
        // each one.
        for (const Property& p : props)
            if (is(p.name, "ADR") && !m_adr && !isWork(p, label(p)))
                m_adr = &p;
        // Properties are taken in file order. A decode failure abandons the whole card.
        for (const Property& p : props) {
            if (is(p.name, "BEGIN") || is(p.name, "END") || is(p.name, "VERSION"))
                continue;
            QString value;
            if (auto problem = decode(p, &value))
                return problem;
            take(p, value, label(p));
        }
        m_adr = nullptr;
        finish();
        // Checked after finish(), so N can still supply the name when FN is missing.
        if (Records::detail::isBlank(m_row.contact.name()))
            return QStringLiteral("名片没有姓名（FN 或 N）");
        return std::nullopt;
    }
    ImportRow takeRow() { return std::move(m_row); }

private:
    std::optional<QString> decode(const Property& p, QString* out) {
        View bytes = p.value;
        QByteArray decoded;
        // ENCODING is applied before CHARSET, because quoted-printable yields the bytes that the
        // charset then describes.
        const View encoding = p.param("ENCODING");
        if (is(encoding, "B") || is(encoding, "BASE64")) {
            // take() still runs, with an empty value.
            out->clear(); // a photo or a key: not a column
            return std::nullopt;
        }
        if (is(encoding, "QUOTED-PRINTABLE")) {
            decoded = decodeQuotedPrintable(bytes);
            bytes = decoded;
        }
        const View charset = p.param("CHARSET");
        // An unknown CHARSET name refuses the card. Without a CHARSET, valid UTF-8 is used as is;
        // otherwise GB18030 is tried, and Latin-1 is used if even that fails.
        if (!charset.isEmpty()) {
            const auto text = decodeCharset(bytes, charset);
            if (!text)
                return QStringLiteral("第 %1 行的字符集“%2”无法识别")
                    .arg(p.line)
                    .arg(QString::fromLatin1(charset.toByteArray()));
            *out = *text;
        } else if (isUtf8(bytes)) {
            *out = QString::fromUtf8(bytes);
        } else {
            // Older Chinese phones wrote GBK without saying so.
            *out = decodeCharset(bytes, "GB18030").value_or(QString::fromLatin1(bytes.toByteArray()));
            if (!m_gbNoted) {
                m_row.notes << QStringLiteral("名片中有不是 UTF-8 的文字，已按 GB18030（GBK）读取");
                m_gbNoted = true;
            }
        }
        // CR LF pairs left in a decoded value become single newlines; a lone CR is kept.
        if (out->contains(u'\r'))
            out->replace(QLatin1String("\r\n"), QLatin1String("\n"));
        return std::nullopt;
    }

    Text& at(Column c) { return m_values[c]; }
    // The first value, or more of them joined.
    void add(Column c, const QString& v, const QString& joiner) {
        Text& t = at(c);
        if (!t || t->isEmpty())
            t = v;
        else if (!v.isEmpty())
            t = *t + joiner + v;
    }
    // A component of a structured property: empty reads as missing.
    void addPart(Column c, const QString& v) {
        if (!v.isEmpty())
            add(c, v, QStringLiteral(" "));
    }

    // Names are matched case-insensitively. A name that matches nothing here and is not in kExtras
    // is dropped without a note.
    void take(const Property& p, const QString& value, const QByteArray& label) {
        const View n = p.name;
        if (is(n, "FN")) {
            // The first non-empty FN wins.
            if (!at(Name) || at(Name)->isEmpty())
                at(Name) = unescape(value);
        } else if (is(n, "N")) {
            const Parts c = splitUnescaped(value, u';');
            // N is kept aside and used only when no FN fills the name; a later N replaces an
            // earlier one.
            const QString family = unescape(partAt(c, 0)).trimmed(), given = unescape(partAt(c, 1)).trimmed();
            m_nameFromN = nameFrom(family, given);
        } else if (is(n, "TEL")) {
            tel(p, unescape(value), label);
        } else if (is(n, "EMAIL")) {
            add(Email, unescape(value), QStringLiteral("; "));
        } else if (is(n, "ADR")) {
            adr(p, value, label);
        } else if (is(n, "BDAY")) {
            bday(p, unescape(value).trimmed());
        } else if (is(n, "ORG")) {
            const Parts c = splitUnescaped(value, u';');
            // Only the first ORG fills columns. "ORG:Acme;Sales;East" gives CompanyName Acme and
            // Department "Sales East", while an empty first component leaves CompanyName Null. Any
            // later ORG becomes a note.
            if (!m_orgTaken) {
                m_orgTaken = true;
                at(CompanyName) = partAt(c, 0).isEmpty() ? Text() : Text(unescape(partAt(c, 0)));
                for (qsizetype i = 1; i < c.size(); ++i)
                    addPart(Department, unescape(c[i]));
            } else {
                m_row.notes
                    << QStringLiteral("第二个单位“%1”未导入").arg(unescape(value).replace(u';', u' '));
            }
        } else if (is(n, "TITLE")) {
            add(Duty, unescape(value), QStringLiteral("; "));
        } else if (is(n, "NOTE")) {
            add(Note, unescape(value), QStringLiteral("\n"));
        } else if (is(n, "IMPP")) {
            add(Im, unescape(value), QStringLiteral("; "));
        } else if (is(n, "X-QQ") || is(n, "X-WECHAT") || is(n, "X-SKYPE") || is(n, "X-JABBER") ||
                   is(n, "X-MSN") || is(n, "X-AIM") || is(n, "X-ICQ")) {
            // The name without its "X-" is lower-cased as a prefix, so "X-QQ:12345" becomes
            // "qq:12345".
            add(Im, QString::fromLatin1(n.sliced(2).toByteArray()).toLower() + u':' + unescape(value),
                QStringLiteral("; "));
        } else if (is(n, "CATEGORIES")) {
            QStringList kinds;
            // "CATEGORIES:a,b" gives "a/b". A later CATEGORIES is appended after another '/'.
            for (QStringView k : splitUnescaped(value, u','))
                kinds << unescape(k);
            add(Kind, kinds.join(u'/'), QStringLiteral("/"));
        } else if (is(n, "GENDER")) {
            gender(value);
        } else if (is(n, "URL")) {
            m_row.notes << QStringLiteral("网址“%1”未导入").arg(unescape(value));
        } else if (is(n, kEmptyProperty)) {
            for (QStringView c : splitUnescaped(value, u','))
                m_empty.insert(unescape(c));
        } else {
            // Plain assignment, so a repeated extra keeps its last value.
            for (const Extra& e : kExtras)
                if (same(n, e.property))
                    at(e.column) = unescape(value);
        }
    }

    // If either part is empty, the other is used alone. Any character at or above U+2E80 in either
    // part joins them surname first without a space ("张", "三" gives "张三"); otherwise "Smith",
    // "John" gives "John Smith".
    static QString nameFrom(const QString& family, const QString& given) {
        if (family.isEmpty() || given.isEmpty())
            return family + given;
        // Chinese names run surname first without a space; Western ones given name first.
        const auto han = [](const QString& s) {
            for (QChar c : s)
                if (c.unicode() >= 0x2E80)
                    return true;
            return false;
        };
        if (han(family) || han(given))
            return family + given;
        return given + u' ' + family;
    }

    void tel(const Property& p, const QString& value, const QByteArray& label) {
        // TYPE flags come first, and then the label may add one flag, tested for mobile, fax, home
        // and work in that order. The column is then picked with fax above cell above home above
        // work, so TYPE=work,fax lands in CompanyFax.
        bool fax = p.hasType("fax"), cell = p.hasType("cell") || p.hasType("mobile");
        bool home = p.hasType("home"), work = p.hasType("work");
        if (label.contains("mobile") || label.contains("iphone") || label.contains("cell") ||
            label.contains("手机"))
            cell = true;
        else if (label.contains("fax"))
            fax = true;
        else if (label.contains("home"))
            home = true;
        else if (label.contains("work"))
            work = true;
        const QString sep = QStringLiteral("; ");
        QString v = value;
        // A "tel:" prefix in any case is dropped.
        if (v.startsWith(QLatin1String("tel:"), Qt::CaseInsensitive)) // 4.0's number as a URI
            v = v.mid(4);
        if (fax)
            add(CompanyFax, v, sep);
        else if (cell)
            add(Mobile, v, sep);
        else if (home)
            add(HomePhone, v, sep);
        else if (work)
            add(OfficePhone, v, sep);
        else {
            // No kind given: the first free of the three, else beside the mobile number.
            for (Column c : {Mobile, OfficePhone, HomePhone})
                if (!at(c) || at(c)->isEmpty()) {
                    at(c) = v;
                    return;
                }
            add(Mobile, v, sep);
        }
    }

    static bool isHome(const Property& p, const QByteArray& label) {
        return p.hasType("home") || label.contains("home") || label.contains("家");
    }
    static bool isWork(const Property& p, const QByteArray& label) {
        return p.hasType("work") || label.contains("work") || label.contains("单位") ||
               label.contains("公司");
    }

    void adr(const Property& p, const QString& value, const QByteArray& label) {
        const Parts c = splitUnescaped(value, u';');
        const auto part = [&](int i) { return unescape(partAt(c, i)); };
        // Any ADR other than the chosen one only yields a note listing its non-empty components,
        // marked 单位 when it is a work address and not also a home one.
        if (&p != m_adr) {
            const bool work = isWork(p, label) && !isHome(p, label);
            QStringList all;
            for (int i = 0; i < 7; ++i)
                if (!part(i).trimmed().isEmpty())
                    all << part(i).trimmed();
            if (!all.isEmpty())
                m_row.notes << QStringLiteral("%1地址“%2”未导入")
                                   .arg(work ? QStringLiteral("单位") : QString(), all.join(u' '));
            return;
        }
        // Components follow the vCard order: PO box, extended, street, locality, region, postal
        // code, country. The street comes first in HomeAddress, then the extended address, then
        // the PO box, joined with spaces.
        for (int i : {2, 1, 0}) // street, extended address, post office box
            addPart(HomeAddress, part(i));
        addPart(City, part(3));
        // The region reaches Area only in finish(), and only if no X-TOBRIN-AREA set it.
        if (!part(4).isEmpty())
            m_region = part(4);
        addPart(PostCode, part(5));
        addPart(Country, part(6));
    }

    void bday(const Property& p, const QString& v) {
        // An empty BDAY makes Birthday empty, not Null.
        if (v.isEmpty()) {
            at(Birthday) = QString();
            return;
        }
        QString d = v;
        // Unless VALUE=text, any time after 'T' is cut, a value starting with "--" has no year and
        // is only noted, and eight digits without dashes are reshaped ("19800315" becomes
        // "1980-03-15"). A VALUE=text value goes straight to DateText::parse.
        if (!is(p.param("VALUE"), "text")) {
            const qsizetype t = d.indexOf(u'T');
            if (t > 0)
                d = d.left(t);
            if (d.startsWith(QLatin1String("--"))) {
                m_row.notes << QStringLiteral("生日 %1 没有年份，未导入").arg(v);
                return;
            }
            if (d.size() == 8 && !d.contains(u'-'))
                d = d.left(4) + u'-' + d.mid(4, 2) + u'-' + d.mid(6);
        }
        // An unparsable date is noted, and the column keeps whatever it held.
        if (const auto date = DateText::parse(d))
            at(Birthday) = DateText::format(*date);
        else
            m_row.notes << QStringLiteral("生日“%1”不是日期，未导入").arg(v);
    }

    void gender(const QString& value) {
        // Servers that do not know GENDER as structured (Radicale's vobject) escape its ';'.
        QString plain = value;
        // Only a value with no unescaped ';' has "\;" restored, so "M\;男性" becomes "M;男性": code M,
        // text 男性.
        if (splitUnescaped(value, u';').size() == 1)
            plain.replace(QStringLiteral("\\;"), QStringLiteral(";"));
        const Parts c = splitUnescaped(plain, u';');
        // The code is upper-cased. An unknown code with no text leaves Sex untouched.
        const QString code = partAt(c, 0).trimmed().toString().toUpper();
        const QString text = unescape(partAt(c, 1));
        // The card's own words when it has them ("M;男性"), else the code's.
        if (!text.isEmpty())
            at(Sex) = text;
        else if (code == QLatin1String("M"))
            at(Sex) = QStringLiteral("男");
        else if (code == QLatin1String("F"))
            at(Sex) = QStringLiteral("女");
        else if (code == QLatin1String("O"))
            at(Sex) = QStringLiteral("其他");
        else if (code.isEmpty())
            at(Sex) = QString();
    }

    // Order matters. The name and region fallbacks run before the empty list, so X-TOBRIN-EMPTY
    // turns only still-Null columns into empty. Names missing from the definition are ignored. The
    // values are then moved into the contact, leaving m_values moved-from.
    void finish() {
        if ((!at(Name) || at(Name)->isEmpty()) && !m_nameFromN.isEmpty())
            at(Name) = m_nameFromN;
        if (!at(Area) && !m_region.isEmpty())
            at(Area) = m_region;
        const QStringList& cols = ContactRecord::definition().columns;
        for (const QString& name : std::as_const(m_empty)) {
            const int i = cols.indexOf(name);
            if (i >= 0 && !m_values[i])
                m_values[i] = QString();
        }
        for (int i = 0; i < cols.size(); ++i)
            m_row.contact.setValue(i, std::move(m_values[i]));
    }

    ImportRow m_row;
    QVarLengthArray<Text, 32> m_values; // by column
    QSet<QString> m_empty;
    QString m_nameFromN, m_region;
    // Points into the thread_local props, so it is valid only during read().
    const Property* m_adr = nullptr; // the address read into the columns
    bool m_orgTaken = false, m_gbNoted = false;
};

// The file as UTF-8 bytes (a UTF-16 file, as some Windows programs write, converted) without BOM.
QByteArray withoutBom(const QByteArray& bytes) {
    // A UTF-8 BOM is dropped. After a UTF-16 BOM of either byte order the rest is converted to
    // UTF-8, and a failed conversion yields empty bytes.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return bytes.mid(3);
    if (bytes.startsWith("\xFF\xFE"))
        return decodeCharset(bytes.mid(2), "UTF-16LE").value_or(QString()).toUtf8();
    if (bytes.startsWith("\xFE\xFF"))
        return decodeCharset(bytes.mid(2), "UTF-16BE").value_or(QString()).toUtf8();
    return bytes;
}

// Calls `take` with each line (without its end) and its 1-based number; false from it stops.
template <typename F> void forEachLine(View bytes, F take) {
    // A file with no '\n' is split at '\r'; otherwise a '\r' before '\n' is chopped. A final line
    // end adds no empty line, because the loop stops once pos reaches the size.
    const char sep = bytes.contains('\n') ? '\n' : '\r';
    qsizetype pos = 0;
    int number = 0;
    while (pos < bytes.size()) {
        qsizetype end = bytes.indexOf(sep, pos);
        if (end < 0)
            end = bytes.size();
        View line = bytes.sliced(pos, end - pos);
        if (line.endsWith('\r'))
            line.chop(1);
        pos = end + 1;
        if (!take(line, ++number))
            return;
    }
}

// Trimmed and case-insensitive, so "begin:vcard " matches.
bool isMarker(View line, View marker) {
    return same(line.trimmed(), marker);
}

// ---- writing -----------------------------------------------------------------------------------

QByteArray escaped(const QString& v) {
    // Backslash, comma and semicolon are escaped, and CRLF, a lone CR and a lone LF each become
    // "\n". Colons are left plain.
    QString out;
    out.reserve(v.size() + 8);
    for (qsizetype i = 0; i < v.size(); ++i) {
        const QChar c = v.at(i);
        if (c == u'\\' || c == u',' || c == u';')
            out += u'\\', out += c;
        else if (c == u'\r') {
            out += QLatin1String("\\n");
            if (i + 1 < v.size() && v.at(i + 1) == u'\n')
                ++i;
        } else if (c == u'\n')
            out += QLatin1String("\\n");
        else
            out += c;
    }
    return out.toUtf8();
}

} // namespace

bool looksLikeVCard(const QByteArray& bytes) {
    // Only the first 4096 bytes are examined. The first non-blank line decides, and returning
    // false stops the scan there.
    const QByteArray b = withoutBom(bytes.left(4096));
    bool found = false;
    forEachLine(b, [&](View line, int) {
        if (line.trimmed().isEmpty())
            return true;
        found = isMarker(line, "BEGIN:VCARD");
        return false;
    });
    return found;
}

ReadResult readVCard(const QByteArray& bytes) {
    // Collects every row into one result by passing an appending callback to the streaming
    // overload.
    ReadResult result;
    readVCard(
        bytes, [&](ImportRow&& row) { result.rows.append(std::move(row)); }, result);
    return result;
}

// A state machine over lines. begin is 0 outside a card, where non-blank lines before the next
// BEGIN:VCARD are stray and are reported once, by their first line. Inside a card, raw lines are
// collected until END:VCARD.
void readVCard(const QByteArray& bytes, const std::function<void(ImportRow&&)>& took, ReadResult& result) {
    const QByteArray data = withoutBom(bytes);
    QList<RawLine> card;
    int begin = 0; // line of the open card's BEGIN, 0 outside a card
    int strayFrom = 0;
    int cards = 0;
    const auto flushStray = [&] {
        if (strayFrom)
            result.problems.append(
                {strayFrom, QStringLiteral("这几行不在任何名片（BEGIN:VCARD … END:VCARD）之内，未导入")});
        strayFrom = 0;
    };
    const auto unfinished = [&] {
        result.problems.append({begin, QStringLiteral("名片没有结束行 END:VCARD，未导入")});
    };
    forEachLine(data, [&](View line, int number) {
        if (!begin) {
            if (isMarker(line, "BEGIN:VCARD")) {
                flushStray();
                begin = number;
                card.clear();
            } else if (!line.trimmed().isEmpty() && !strayFrom) {
                strayFrom = number;
            }
            return true;
        }
        // A second BEGIN before END reports the open card as having no end and starts a new card
        // at this line.
        if (isMarker(line, "BEGIN:VCARD")) {
            ++cards;
            unfinished();
            begin = number;
            card.clear();
        } else if (isMarker(line, "END:VCARD")) {
            ++cards;
            CardReader reader(begin);
            // A refused card becomes a problem at its BEGIN line; an accepted one goes to took().
            if (const auto problem = reader.read(card))
                result.problems.append({begin, *problem + QStringLiteral("，未导入")});
            else
                took(reader.takeRow());
            begin = 0;
        } else {
            card.append({line, number});
        }
        return true;
    });
    // A card still open at the end of the file is reported as unfinished.
    if (begin) {
        ++cards;
        unfinished();
    }
    flushStray();
    // The error is set only when no BEGIN:VCARD appeared at all; a file with only stray lines gets
    // both the error and the stray problem.
    if (cards == 0)
        result.error = QStringLiteral("文件中没有 vCard 名片（BEGIN:VCARD … END:VCARD）。");
}

// The first physical line holds 75 bytes and each continuation 74 after its leading space, so
// every line stays within 75 octets before CRLF. cut backs up over UTF-8 continuation bytes so
// that no character is split. A 160-byte ASCII line gives 75, 74 and 11 bytes.
QByteArray foldLine(const QByteArray& line) {
    QByteArray out;
    out.reserve(line.size() + line.size() / 70 * 3 + 2);
    qsizetype pos = 0, limit = 75;
    while (line.size() - pos > limit) {
        qsizetype cut = pos + limit;
        while (cut > pos && (uchar(line[cut]) & 0xC0) == 0x80) // not before a continuation byte
            --cut;
        out += line.mid(pos, cut - pos);
        out += "\r\n ";
        pos = cut;
        limit = 74;
    }
    out += line.mid(pos);
    out += "\r\n";
    return out;
}

QByteArray writeVCard(const ContactRecord& c) {
    QByteArray out = "BEGIN:VCARD\r\nVERSION:4.0\r\n";
    const auto put = [&](const QByteArray& head, const QByteArray& value) {
        out += foldLine(head + ':' + value);
    };
    const auto v = [&](Column col) -> const Text& { return c.value(col); };
    QStringList empty; // columns empty inside a structured property
    // Records columns that are empty rather than Null. It is used only for ADR and ORG components,
    // where an empty component would read back as Null.
    const auto part = [&](Column col) {
        if (v(col) && v(col)->isEmpty())
            empty << ContactRecord::definition().columns[col];
        return escaped(v(col).value_or(QString()));
    };

    // UID is written only for a stored contact with a positive key. FN is always written, as empty
    // when the name is Null.
    if (c.key() > 0)
        put("UID", "contact-" + QByteArray::number(c.key()) + "@tobrin");
    put("FN", escaped(v(Name).value_or(QString())));
    // The whole name is written as the family name, with the other four N components empty.
    if (v(Name))
        put("N", escaped(*v(Name)) + ";;;;");
    if (v(Sex)) {
        // A code other programs understand, and our words beside it unless the code says it all.
        const QString& s = *v(Sex);
        static const QStringList male{QStringLiteral("男"), QStringLiteral("男性"), QStringLiteral("先生")};
        static const QStringList female{QStringLiteral("女"), QStringLiteral("女性"), QStringLiteral("女士")};
        // "男" gives "GENDER:M", "男性" gives "M;男性", "女士" gives "F;女士", and empty gives a bare
        // "GENDER:", which gender() reads back as empty. Any other word w gives "O;w". The code
        // test trims, but the plain test does not.
        const QByteArray code = male.contains(s.trimmed())     ? "M"
                                : female.contains(s.trimmed()) ? "F"
                                : s.isEmpty()                  ? ""
                                                               : "O";
        const bool plain = (code == "M" && s == male[0]) || (code == "F" && s == female[0]) || s.isEmpty();
        put("GENDER", plain ? code : code + ';' + escaped(s));
    }
    // Each phone goes out with the type that tel() maps back to the same column; work,fax is read
    // as fax because fax ranks first.
    if (v(Mobile))
        put("TEL;TYPE=cell", escaped(*v(Mobile)));
    if (v(HomePhone))
        put("TEL;TYPE=home", escaped(*v(HomePhone)));
    if (v(OfficePhone))
        put("TEL;TYPE=work", escaped(*v(OfficePhone)));
    if (v(CompanyFax))
        put("TEL;TYPE=work,fax", escaped(*v(CompanyFax)));
    if (v(Email))
        put("EMAIL", escaped(*v(Email)));
    // PO box, extended address and region are written empty. Area travels as X-TOBRIN-AREA
    // instead.
    if (v(HomeAddress) || v(City) || v(PostCode) || v(Country))
        put("ADR;TYPE=home",
            ";;" + part(HomeAddress) + ';' + part(City) + ";;" + part(PostCode) + ';' + part(Country));
    if (v(Birthday)) {
        const auto d = DateText::parse(*v(Birthday));
        // A parsable birthday is written as yyyyMMdd, an empty one as a bare BDAY that bday()
        // reads as empty, and anything else as VALUE=text.
        if (d)
            put("BDAY", d->toString(QStringLiteral("yyyyMMdd")).toLatin1());
        else if (v(Birthday)->isEmpty())
            put("BDAY", QByteArray());
        else
            put("BDAY;VALUE=text", escaped(*v(Birthday)));
    }
    // ORG is written when either column is set. A Null company with a department gives
    // ";Department", which reads back with CompanyName Null.
    if (v(CompanyName) || v(Department)) {
        QByteArray org = part(CompanyName);
        if (v(Department))
            org += ';' + part(Department);
        put("ORG", org);
    }
    if (v(Duty))
        put("TITLE", escaped(*v(Duty)));
    if (v(Im))
        put("IMPP", escaped(*v(Im)));
    if (v(Kind)) {
        QByteArrayList kinds;
        // Kind is split at '/' into CATEGORIES, which the reader joins with '/' again.
        for (const QString& k : v(Kind)->split(u'/'))
            kinds << escaped(k);
        put("CATEGORIES", kinds.join(','));
    }
    if (v(Note))
        put("NOTE", escaped(*v(Note)));
    for (const Extra& e : kExtras)
        if (v(e.column))
            put(e.property, escaped(*v(e.column)));
    // Written last, listing the empty ADR and ORG columns that finish() restores as empty on
    // reading.
    if (!empty.isEmpty()) {
        QByteArrayList names;
        for (const QString& n : empty)
            names << escaped(n);
        put(kEmptyProperty, names.join(','));
    }
    out += "END:VCARD\r\n";
    return out;
}

} // namespace Interop
