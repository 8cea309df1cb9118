/*
 * Turns Chinese text into upper-case pinyin initials using a table loaded once from a resource.
 * Single characters map to one initial and multi-character phrases to their own initials. At each
 * position the longest phrase wins, then the character's table entry, then ICU transliteration.
 * Person names first pass through a surname list with special readings, so a leading surname is
 * read from that list and not from the phrases. Syllables come from ICU alone, one character at a
 * time, without the table.
 */
#include "core/Pinyin.h"

#include <QFile>
#include <QHash>
#include <QStringView>
#include <QtDebug>
#include <algorithm>
#include <memory>
#include <unicode/translit.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <vector>

namespace {

// Made at build time from fcitx5's dictionary (scripts/pinyin-initials-table.py): every character
// with the initial of its most common reading, and the phrases that read otherwise.
const QString kTablePath = QStringLiteral(":/pinyin/pinyin-initials.txt");

// One entry of the surname list: the surname's UTF-16 text and its space-separated lower-case
// reading, one syllable per character.
struct Surname {
    const char16_t* text;
    const char* reading;
};

// Surnames whose reading is not the character's usual one. Two-character surnames come first so
// that 万俟 is not read as the surname 万.
constexpr Surname kSurnames[] = {
    // Compound surnames.
    {u"欧阳", "ou yang"},
    {u"司马", "si ma"},
    {u"诸葛", "zhu ge"},
    {u"上官", "shang guan"},
    {u"尉迟", "yu chi"},
    {u"万俟", "mo qi"},
    {u"长孙", "zhang sun"},
    {u"慕容", "mu rong"},
    {u"皇甫", "huang fu"},
    {u"令狐", "ling hu"},
    {u"澹台", "tan tai"},
    {u"夏侯", "xia hou"},
    {u"东方", "dong fang"},
    {u"公孙", "gong sun"},
    {u"司徒", "si tu"},
    {u"司空", "si kong"},
    {u"宇文", "yu wen"},
    {u"端木", "duan mu"},
    {u"南宫", "nan gong"},
    {u"西门", "xi men"},
    {u"呼延", "hu yan"},
    {u"轩辕", "xuan yuan"},
    {u"拓跋", "tuo ba"},
    {u"百里", "bai li"},
    {u"钟离", "zhong li"},
    {u"闻人", "wen ren"},
    {u"赫连", "he lian"},
    {u"太史", "tai shi"},
    {u"申屠", "shen tu"},
    {u"公冶", "gong ye"},
    {u"宗政", "zong zheng"},
    {u"濮阳", "pu yang"},
    {u"淳于", "chun yu"},
    {u"鲜于", "xian yu"},
    {u"闾丘", "lv qiu"},
    {u"亓官", "qi guan"},
    {u"子车", "zi ju"},
    {u"左丘", "zuo qiu"},
    {u"乐正", "yue zheng"},
    {u"夹谷", "jia gu"},
    // Single surnames.
    {u"曾", "zeng"},
    {u"单", "shan"},
    {u"查", "zha"},
    {u"仇", "qiu"},
    {u"区", "ou"},
    {u"解", "xie"},
    {u"朴", "piao"},
    {u"乐", "yue"},
    {u"覃", "qin"},
    {u"翟", "zhai"},
    {u"尉", "wei"},
    {u"长", "chang"},
    {u"盖", "ge"},
    {u"缪", "miao"},
    {u"种", "chong"},
    {u"重", "chong"},
    {u"秘", "bi"},
    {u"柏", "bai"},
    {u"员", "yun"},
    {u"贲", "ben"},
    {u"繁", "po"},
    {u"祭", "zhai"},
    {u"隗", "wei"},
    {u"句", "gou"},
    {u"能", "nai"},
    {u"宓", "fu"},
    {u"蕃", "pi"},
    {u"召", "shao"},
    {u"折", "she"},
    {u"莘", "shen"},
    {u"粘", "nian"},
    {u"郇", "huan"},
    {u"都", "du"},
    {u"藏", "zang"},
    {u"朝", "chao"},
    {u"厍", "she"},
    {u"角", "jue"},
    {u"洗", "xian"},
    {u"黑", "he"},
    {u"薄", "bo"},
    {u"贾", "jia"},
    {u"任", "ren"},
    {u"纪", "ji"},
    {u"褚", "chu"},
    {u"沈", "shen"},
    {u"华", "hua"},
};

// Takes the first letter of each space-separated syllable, upper-cased. For "mo qi", start is true
// so m gives M, then the space sets start again and q gives Q, so the result is "MQ".
QString surnameInitials(const char* reading) {
    QString out;
    bool start = true;
    for (const char* p = reading; *p; ++p) {
        if (start)
            out += QChar(QLatin1Char(*p)).toUpper();
        start = *p == ' ';
    }
    return out;
}

// Returns null when ICU cannot build the chain, and every caller then gives nothing for the
// character. The chain writes Han as Latin and then folds accented letters to plain ASCII.
icu::Transliterator* transliterator() {
    // Creating it parses ICU's rule tables; do it once.
    static std::unique_ptr<icu::Transliterator> t = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Transliterator> p(icu::Transliterator::createInstance(
            icu::UnicodeString::fromUTF8("Han-Latin; Latin-ASCII"), UTRANS_FORWARD, status));
        if (U_FAILURE(status))
            p.reset();
        return p;
    }();
    return t.get();
}

// A character the dictionary does not know: ASCII as it is, others through ICU.
QChar otherInitial(char32_t cp) {
    // ASCII keeps only letters and digits, upper-cased; punctuation and spaces give a null QChar,
    // which callers drop.
    if (cp < 128) {
        const QChar c(static_cast<char16_t>(cp));
        return c.isLetterOrNumber() ? c.toUpper() : QChar();
    }
    if (!u_isalpha(static_cast<UChar32>(cp)) && !u_isdigit(static_cast<UChar32>(cp)))
        return QChar();
    icu::Transliterator* t = transliterator();
    if (!t)
        return QChar();
    icu::UnicodeString s(static_cast<UChar32>(cp));
    t->transliterate(s);
    // The transliteration may start with characters that are not letters, so the first ASCII
    // letter or digit is taken; none gives null.
    for (int i = 0; i < s.length(); ++i) {
        const QChar c(static_cast<char16_t>(s.charAt(i)));
        if (c.unicode() < 128 && c.isLetterOrNumber())
            return c.toUpper();
    }
    return QChar();
}

// The dictionary in memory: a flat array for BMP code points, a hash for the rest, a sorted phrase
// list indexed by first UTF-16 unit, and the surname list. Built once by table() and only read
// afterwards.
class Table {
public:
    // With the resource missing, the early return also skips loading the surname list, so every
    // lookup gives zero and names get no special surname reading.
    Table() : m_bmp(0x10000, '\0') {
        QFile f(kTablePath);
        if (!f.open(QIODevice::ReadOnly)) {
            qWarning("pinyin: %s is missing; initials come from ICU alone", qPrintable(kTablePath));
            return;
        }
        const QString all = QString::fromUtf8(f.readAll());
        for (QStringView line : QStringView(all).split(u'\n', Qt::SkipEmptyParts)) {
            const qsizetype tab = line.indexOf(u'\t');
            // Lines without a tab, or with nothing before it, are skipped.
            if (tab <= 0)
                continue;
            const QStringView text = line.left(tab);
            const QByteArray initials = line.mid(tab + 1).toLatin1();
            // One code point, in one unit or a surrogate pair, is stored as the first letter of
            // its initials; anything longer becomes a phrase.
            if (text.size() == 1 || (text.size() == 2 && text.front().isHighSurrogate())) {
                const char32_t cp = text.toUcs4().front();
                if (cp < 0x10000)
                    m_bmp[cp] = initials.front();
                else
                    m_astral.insert(cp, initials.front());
            } else {
                m_phrases.push_back({text.toString(), initials});
            }
        }
        // Sorting by UTF-16 text puts all phrases that share a first unit next to each other,
        // which the index built below relies on.
        std::sort(m_phrases.begin(), m_phrases.end(),
                  [](const Phrase& a, const Phrase& b) { return a.text < b.text; });
        // Builds a [first, end) range per first unit; second == 0 marks a unit not yet seen, since
        // no range can end at 0. For example, phrases at 3, 4 and 5 with the same first unit give
        // (3, 6).
        for (int i = 0; i < int(m_phrases.size()); ++i) {
            auto& range = m_starts[m_phrases[i].text.front().unicode()];
            if (range.second == 0)
                range.first = i;
            range.second = i + 1;
        }
        // Kept in list order so compound surnames come before single ones in surname()'s scan;
        // m_surnameStart flags each surname's first unit as a quick filter.
        for (const Surname& s : kSurnames) {
            m_surnames.push_back({QString::fromUtf16(s.text), surnameInitials(s.reading)});
            m_surnameStart[s.text[0]] = true;
        }
    }

    // Appends the initials of `text` to `out`.
    void read(QStringView text, QString& out) const {
        // Works greedily from left to right. At each position the longest phrase wins and its
        // whole text is consumed. Otherwise one code point is read from the table, then through
        // ICU, and skipped if both give nothing.
        qsizetype i = 0;
        while (i < text.size()) {
            if (const Phrase* p = longestPhrase(text.mid(i))) {
                out += QLatin1StringView(p->initials);
                i += p->text.size();
                continue;
            }
            // A high surrogate followed by another unit forms one code point of width 2; a lone
            // one at the very end is read as that single unit.
            const qsizetype width = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
            const char32_t cp = width == 2 ? QChar::surrogateToUcs4(text[i], text[i + 1]) : text[i].unicode();
            if (const char c = initialOf(cp))
                out += QLatin1Char(c);
            else if (const QChar other = otherInitial(cp); !other.isNull())
                out += other;
            i += width;
        }
    }

    // The initials of the surname `name` starts with (its length in `length`), or nothing.
    QString surname(QStringView name, qsizetype* length) const {
        *length = 0;
        // Most names start with none of the listed surnames' characters.
        if (name.isEmpty() || !m_surnameStart[name.front().unicode()])
            return {};
        // Compound entries precede single ones, so a name starting with 长孙 returns "ZS" with
        // length 2, not 长 alone.
        for (const auto& [text, initials] : m_surnames)
            if (name.startsWith(text)) {
                *length = text.size();
                return initials;
            }
        *length = 0;
        return {};
    }

    // Zero means the table has no entry; code points above the BMP are looked up in the hash.
    char initialOf(char32_t cp) const { return cp < 0x10000 ? m_bmp[cp] : m_astral.value(cp, '\0'); }

private:
    struct Phrase {
        QString text;
        QByteArray initials;
    };

    // Scans only the phrases that share the first unit; a unit with no range gives (0, 0) and no
    // match. Ties keep the earlier phrase in sort order because the length test is strict.
    const Phrase* longestPhrase(QStringView text) const {
        const auto range = m_starts.value(text.front().unicode());
        const Phrase* best = nullptr;
        for (int i = range.first; i < range.second; ++i) {
            const Phrase& p = m_phrases[i];
            if ((!best || p.text.size() > best->text.size()) && text.startsWith(p.text))
                best = &p;
        }
        return best;
    }

    std::vector<char> m_bmp; // initial by BMP code point, '\0' when unknown
    // Initials of code points above U+FFFF.
    QHash<char32_t, char> m_astral;
    std::vector<Phrase> m_phrases;                 // sorted
    QHash<char16_t, std::pair<int, int>> m_starts; // first UTF-16 unit → range in m_phrases
    // Surname text and its upper-case initials, in kSurnames order.
    std::vector<std::pair<QString, QString>> m_surnames;
    // Flags, by first UTF-16 unit, the units that begin some listed surname.
    std::vector<bool> m_surnameStart = std::vector<bool>(0x10000);
};

// Built on first use; a function-local static is initialised exactly once, even when several
// threads call.
const Table& table() {
    static const Table t;
    return t;
}

} // namespace

// Reads only code points from U+3400 up that ICU calls alphabetic, each on its own, so a character
// gets ICU's usual reading whatever its neighbours. Only ASCII letters of the result are kept,
// lower-cased. With no transliterator the list is empty.
QStringList PinyinSyllables(const QString& text) {
    QStringList out;
    icu::Transliterator* t = transliterator();
    for (char32_t cp : text.toUcs4()) {
        if (!t || cp < 0x3400 || !u_isalpha(static_cast<UChar32>(cp)))
            continue;
        icu::UnicodeString s(static_cast<UChar32>(cp));
        t->transliterate(s);
        QString syllable;
        for (int i = 0; i < s.length(); ++i) {
            const QChar c(static_cast<char16_t>(s.charAt(i)));
            if (c.unicode() < 128 && c.isLetter())
                syllable += c.toLower();
        }
        if (!syllable.isEmpty())
            out << syllable;
    }
    return out;
}

// Reads the whole text with the phrase table; no surname handling.
QString PinyinInitials(const QString& text) {
    QString out;
    table().read(text, out);
    return out;
}

QString PersonNameInitials(const QString& name) {
    const Table& t = table();
    QStringView rest(name);
    // Spaces or marks before the name give nothing; the surname is its first character.
    while (!rest.isEmpty() && !rest.front().isLetterOrNumber())
        rest = rest.mid(1);
    qsizetype length = 0;
    QString out = t.surname(rest, &length);
    // When no listed surname matches, the first code point alone takes its table initial, so no
    // phrase can span surname and given name. If the table has no entry, length stays 0 and read()
    // handles it, phrases included.
    if (length == 0 && !rest.isEmpty()) {
        // Any other surname alone, in its usual reading, so no phrase reaches into the given name.
        const qsizetype width = rest.front().isHighSurrogate() && rest.size() > 1 ? 2 : 1;
        if (const char c = t.initialOf(rest.left(width).toUcs4().front())) {
            out += QLatin1Char(c);
            length = width;
        }
    }
    // The given name is read from just after the surname; with nothing taken as surname this is
    // the whole name after the skipped leading marks.
    t.read(rest.mid(length), out);
    return out;
}
