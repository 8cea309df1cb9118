// The field rules: which recognised line (or which part of one) is the name, the company, a
// number … Labels say most; the rest is told by the words a line ends in, its size and place.
#include "core/Pinyin.h"
#include "scan/CardNumbers.h"
#include "scan/CardText.h"
#include "scan/CardWords.h"

#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <optional>

namespace Scan {

QString CardFields::value(Field f) const {
    const FoundField* found = find(f);
    return found ? found->value : QString();
}

const FoundField* CardFields::find(Field f) const {
    for (const FoundField& field : fields)
        if (field.field == f)
            return &field;
    return nullptr;
}

QStringList CardFields::values(Field f) const {
    QStringList out;
    for (const FoundField& field : fields)
        if (field.field == f)
            out << field.value;
    return out;
}

namespace {

using CardNumbers::Found;
using namespace CardWords;

constexpr QChar kMask = QChar(1);
constexpr float kSureConfidence = 60;
constexpr float kNameConfidence = 30; // below it a "name" is mostly a logo or specks

// Full-width ASCII and the ideographic space to their plain forms, dashes to '-'; one character for
// one, so positions in the line stay valid.
QString halfWidth(const QString& s) {
    QString out = s;
    for (QChar& c : out) {
        const char16_t u = c.unicode();
        if (u >= 0xFF01 && u <= 0xFF5E)
            c = QChar(u - 0xFEE0);
        else if (u == 0x3000 || u == 0x00A0 || u == u'\t')
            c = u' ';
        else if (u == 0x2010 || u == 0x2011 || u == 0x2012 || u == 0x2013 || u == 0x2014 || u == 0x2212)
            c = u'-';
    }
    return out;
}

// ---- Labels ------------------------------------------------------------------------------------

enum LabelKind : unsigned {
    LMobile = 1,
    LPhone = 2,
    LFax = 4,
    LEmail = 8,
    LWeb = 16,
    LAddress = 32,
    LPost = 64,
    LQq = 128,
    LWeChat = 256,
};
constexpr unsigned kNumberLabels = LMobile | LPhone | LFax;

struct LabelWord {
    const char16_t* text;
    unsigned kind;
};

// Longer words first where one starts another.
constexpr LabelWord kLabels[] = {
    {u"手机号码", LMobile},
    {u"手机号", LMobile},
    {u"手机", LMobile},
    {u"移动电话", LMobile},
    {u"办公电话", LPhone},
    {u"联系电话", LPhone},
    {u"固定电话", LPhone},
    {u"电话号码", LPhone},
    {u"电话", LPhone},
    {u"座机", LPhone},
    {u"总机", LPhone},
    {u"直线", LPhone},
    {u"传真号码", LFax},
    {u"传真", LFax},
    {u"电子邮箱", LEmail},
    {u"电子邮件", LEmail},
    {u"邮箱", LEmail},
    {u"电邮", LEmail},
    {u"网址", LWeb},
    {u"网站", LWeb},
    {u"主页", LWeb},
    {u"公司地址", LAddress},
    {u"办公地址", LAddress},
    {u"通讯地址", LAddress},
    {u"地址", LAddress},
    {u"邮政编码", LPost},
    {u"邮编", LPost},
    {u"QQ号码", LQq},
    {u"QQ号", LQq},
    {u"QQ", LQq},
    {u"微信号", LWeChat},
    {u"微信", LWeChat},
    {u"Mobile Phone", LMobile},
    {u"Mobile", LMobile},
    {u"Mob", LMobile},
    {u"Cellphone", LMobile},
    {u"Cell", LMobile},
    {u"Telephone", LPhone},
    {u"Tel", LPhone},
    {u"Te1", LPhone},
    {u"TeI", LPhone},
    {u"Phone", LPhone},
    {u"Fax", LFax},
    {u"E-mail", LEmail},
    {u"E-mai1", LEmail},
    {u"Email", LEmail},
    {u"Emai1", LEmail},
    {u"Mail", LEmail},
    {u"Website", LWeb},
    {u"Web", LWeb},
    {u"URL", LWeb},
    {u"Address", LAddress},
    {u"Addr", LAddress},
    {u"Add", LAddress},
    {u"Postcode", LPost},
    {u"Post Code", LPost},
    {u"Zip Code", LPost},
    {u"Zip", LPost},
    {u"P.C.", LPost},
    {u"P.C", LPost},
    {u"WeChat", LWeChat},
    {u"M", LMobile},
    {u"T", LPhone},
    {u"F", LFax},
    {u"E", LEmail},
    {u"W", LWeb},
    {u"A", LAddress},
};

bool isLatinLetter(QChar c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool hasHanIn(QStringView s) {
    return std::any_of(s.begin(), s.end(), isHan);
}

bool isLatinWordChar(QChar c) {
    return isLatinLetter(c) || (c >= u'0' && c <= u'9');
}

qsizetype skipSpaces(const QString& s, qsizetype i) {
    while (i < s.size() && s[i] == u' ')
        ++i;
    return i;
}

// Where the label `w` printed at `i` ends (its colon and spaces included), or -1.
qsizetype labelEnd(const QString& s, qsizetype i, const LabelWord& w) {
    const QStringView text(w.text);
    const bool latin = isLatinLetter(text.front());
    qsizetype k = i;
    for (qsizetype t = 0; t < text.size(); ++t) {
        if (!latin && t > 0)
            k = skipSpaces(s, k); // OCR spaces inside Chinese words
        if (k >= s.size() || s[k].toCaseFolded() != text[t].toCaseFolded())
            return -1;
        ++k;
    }
    if (latin) {
        if (i > 0 && (isLatinWordChar(s[i - 1]) || QStringView(u"@._-").contains(s[i - 1])))
            return -1;
        if (k < s.size() && (isLatinLetter(s[k]) || QStringView(u"@_").contains(s[k])))
            return -1;
        if (k + 1 < s.size() && s[k] == u'.' && isLatinWordChar(s[k + 1]))
            return -1; // a domain: mail.example.com
        const qsizetype after = skipSpaces(s, k);
        const QChar next = after < s.size() ? s[after] : QChar();
        if (text.size() == 1) {
            // A lone letter is a label only before a colon, or before a number for M/T/F.
            const bool colon = next == u':' || (next == u'.' && after + 1 < s.size() && s[after + 1] == u' ');
            const bool number = (w.kind & kNumberLabels) && (next.isDigit() || next == u'+' || next == u'(');
            if (!colon && !number)
                return -1;
        } else if (k < s.size() && s[k].isDigit() && !(w.kind & (kNumberLabels | LQq))) {
            return -1;
        }
    } else if (w.kind != LAddress) {
        // 手机 in 手机配件有限公司 is no label: a number, mail or ID follows a label.
        qsizetype after = skipSpaces(s, k);
        if (after < s.size() && s[after] == u':')
            after = skipSpaces(s, after + 1);
        if (after < s.size() && isHan(s[after]))
            return -1;
    }
    k = skipSpaces(s, k);
    if (k < s.size() && (s[k] == u':' || (latin && s[k] == u'.')))
        k = skipSpaces(s, k + 1);
    if (k < s.size() && (s[k] == u')' || s[k] == u']'))
        k = skipSpaces(s, k + 1);
    if (k < s.size() && s[k] == u':')
        k = skipSpaces(s, k + 1);
    return k;
}

struct Segment {
    qsizetype labelFrom = 0; // the label's first character (= from without a label)
    qsizetype from = 0;      // the value
    qsizetype to = 0;
    unsigned kinds = 0;
};

bool onlySeparators(QStringView s) {
    for (QChar c : s)
        if (!QStringView(u" /|()[]、,;&").contains(c))
            return false;
    return true;
}

QList<Segment> segmentsOf(const QString& s) {
    QList<Segment> out;
    qsizetype start = 0;
    Segment current;
    bool labelled = false;
    qsizetype i = 0;
    while (i < s.size()) {
        qsizetype end = -1;
        unsigned kind = 0;
        for (const LabelWord& w : kLabels) {
            end = labelEnd(s, i, w);
            if (end >= 0) {
                kind = w.kind;
                break;
            }
        }
        if (end < 0) {
            ++i;
            continue;
        }
        // The text before this label closes the current segment.
        current.to = i;
        if (labelled || !QStringView(s).sliced(start, i - start).trimmed().isEmpty())
            out.append(current);
        // A label with nothing after it but a slash gives its kind to the next: 电话/传真：…
        unsigned carried = 0;
        if (labelled && onlySeparators(QStringView(s).sliced(current.from, i - current.from))) {
            carried = out.last().kinds;
            out.removeLast();
        }
        current = Segment{i, end, s.size(), kind | carried};
        labelled = true;
        start = end;
        i = std::max(end, i + 1);
    }
    current.to = s.size();
    if (labelled || !s.trimmed().isEmpty())
        out.append(current);
    return out;
}

// ---- Text runs -----------------------------------------------------------------------------------

// Characters of one line with where each stands in it.
struct Run {
    QString s;
    QList<qsizetype> at;

    bool isEmpty() const { return s.isEmpty(); }
    qsizetype from() const { return at.first(); }
    qsizetype to() const { return at.last() + 1; }
    Run mid(qsizetype a, qsizetype n = -1) const {
        if (n < 0)
            n = s.size() - a;
        return {s.mid(a, n), at.mid(a, n)};
    }
    void append(const Run& r) {
        s += r.s;
        at += r.at;
    }
};

Run trimmed(const Run& r) {
    // Marks the recogniser reads at a line's ends from specks and edges.
    static const QString lead = QStringLiteral(" :;,.|/\\-_·•、。*~\"'“”‘’<>=[]{}^`»«，；!?");
    static const QString trail = QStringLiteral(" :;,|/\\-_·•、。*~\"'“”‘’<>=[]{}^`»«，；!?");
    qsizetype a = 0;
    qsizetype b = r.s.size();
    while (a < b && lead.contains(r.s[a]))
        ++a;
    while (b > a && trail.contains(r.s[b - 1]))
        --b;
    return r.mid(a, b - a);
}

// Spaces beside a Chinese character are the recogniser's, not the card's: 北 京 → 北京.
Run compacted(const Run& r) {
    Run out;
    for (qsizetype i = 0; i < r.s.size(); ++i) {
        if (r.s[i] == u' ') {
            qsizetype j = i;
            while (j < r.s.size() && r.s[j] == u' ')
                ++j;
            const QChar before = out.s.isEmpty() ? QChar() : out.s.back();
            const QChar after = j < r.s.size() ? r.s[j] : QChar();
            const bool drop = (isHan(before) && (isHan(after) || after.isDigit())) ||
                              (before.isDigit() && isHan(after)) || before.isNull() || after.isNull();
            if (!drop) {
                out.s += u' ';
                out.at += r.at[i];
            }
            // A character read twice across a gap: 南 南山区, 有 有限公司.
            i = drop && isHan(before) && before == after ? j : j - 1;
            continue;
        }
        out.s += r.s[i];
        out.at += r.at[i];
    }
    return out;
}

QList<Run> wordsOf(const Run& r) {
    QList<Run> out;
    qsizetype i = 0;
    while (i < r.s.size()) {
        if (r.s[i] == u' ') {
            ++i;
            continue;
        }
        qsizetype j = i;
        while (j < r.s.size() && r.s[j] != u' ')
            ++j;
        out << r.mid(i, j - i);
        i = j;
    }
    return out;
}

// `r` without the words at either end that `junk` tells, whole words only.
template <typename Junk> Run dropEnds(const Run& r, Junk junk) {
    const QList<Run> words = wordsOf(r);
    qsizetype first = 0;
    qsizetype last = words.size();
    while (first < last && junk(words[first].s, first == 0))
        ++first;
    while (last > first && junk(words[last - 1].s, false))
        --last;
    if (first == last)
        return {};
    const auto index = [&](qsizetype pos) {
        return std::lower_bound(r.at.begin(), r.at.end(), pos) - r.at.begin();
    };
    const qsizetype a = index(words[first].from());
    const qsizetype b = index(words[last - 1].to() - 1) + 1;
    return r.mid(a, b - a);
}

// A speck read as a letter, digit or mark beside the text: "a 杭州…集团", "…Ltd. 7", "一 主任".
bool isSpeck(const QString& w, bool atStart) {
    return (w.size() == 1 && !isHan(w[0])) || (atStart && w == u"一");
}

// Quotes inside a title or name are specks too: 国华 ”财务总监.
Run withoutQuotes(const Run& r) {
    Run out;
    for (qsizetype i = 0; i < r.s.size(); ++i) {
        if (!QStringView(u"\"'“”‘’`").contains(r.s[i])) {
            out.s += r.s[i];
            out.at += r.at[i];
        }
    }
    return out;
}

bool hasNoHan(const QString& w, bool) {
    return !hasHanIn(w);
}

// An address without the marks the recogniser strays into it (1510 = 室, 创业园 ] 314).
Run cleanAddress(const Run& r) {
    const bool han = hasHanIn(r.s);
    Run out;
    for (qsizetype i = 0; i < r.s.size(); ++i) {
        const QChar c = r.s[i];
        const bool keep = isHan(c) || c.isLetterOrNumber() || QStringView(u"-#()").contains(c) ||
                          (!han && QStringView(u",.'/").contains(c)) || c == u' ';
        if (keep) {
            out.s += c;
            out.at += r.at[i];
        }
    }
    out = trimmed(compacted(out));
    if (han) // 702室 Ae: the recogniser's reading of a mark
        out = trimmed(dropEnds(out, [](const QString& w, bool) {
            return !hasHanIn(w) && std::none_of(w.begin(), w.end(), [](QChar c) { return c.isDigit(); });
        }));
    return out;
}

bool hasHan(QStringView s) {
    return std::any_of(s.begin(), s.end(), isHan);
}

bool hasLatin(QStringView s) {
    return std::any_of(s.begin(), s.end(), isLatinLetter);
}

// ---- Pieces --------------------------------------------------------------------------------------

enum class Kind {
    Mobile,
    Phone,
    Fax,
    Email,
    Web,
    PostCode,
    Address,
    Company,
    Department,
    Title,
    Name,
    LatinName,
    Im,
    Other,
};

struct Piece {
    Kind kind = Kind::Other;
    QString value;
    int line = 0;
    qsizetype from = 0;
    qsizetype to = 0;
    QRect box; // set for pieces over several lines
    bool unsure = false;
    bool labelled = false;
    bool latin = false;
    int strength = 0; // company: 3 a stored name, 2 a firm's ending, 1 中心; Other: 1 an address word
    int lastLine = -1;
};

struct StoredName {
    QString name;
    QString key; // as compared: half-width, no spaces, folded case
};

QString keyOf(const QString& s) {
    QString k;
    k.reserve(s.size());
    for (QChar c : s) {
        const char16_t u = c.unicode();
        if (u >= 0xFF01 && u <= 0xFF5E)
            c = QChar(u - 0xFEE0);
        else if (u == 0x3000 || u == 0x00A0 || u == u'\t' || u == u' ')
            continue; // the spaces halfWidth() makes
        k += c.unicode() < 128 ? QChar(c.toLatin1() | ((c >= u'A' && c <= u'Z') ? 0x20 : 0)) : c;
    }
    return k;
}

// The stored company `text` holds, allowing a misread character or two.
struct StoredMatch {
    int index = -1;
    qsizetype from = 0; // in text
    qsizetype to = 0;
    int distance = 0;
};

std::optional<StoredMatch> matchStored(const QString& text, const QList<StoredName>& names) {
    const QString t = keyOf(text);
    if (t.size() < 2)
        return std::nullopt;
    const QSet<QChar> inText(t.begin(), t.end());
    std::optional<StoredMatch> best;
    QList<int> prev;
    QList<int> cur;
    QList<int> prevStart;
    QList<int> curStart;
    for (int n = 0; n < names.size(); ++n) {
        const QString& p = names[n].key;
        const int m = int(p.size());
        if (m < 2)
            continue;
        const int allowed = m < 4 ? 0 : (m < 10 ? 1 : 2);
        if (m < 4) {
            if (t == p && (!best || best->distance > 0))
                best = StoredMatch{n, 0, text.size(), 0};
            continue;
        }
        if (t.size() + allowed < m)
            continue;
        // Each character of the name missing from the text costs an edit: most names stop here.
        int missing = 0;
        for (QChar ch : p)
            missing += !inText.contains(ch);
        if (missing > allowed)
            continue;
        // Edit distance of the name to the best part of the text (the text's ends are free).
        const int w = int(t.size());
        prev.fill(0, w + 1);
        prevStart.resize(w + 1);
        for (int j = 0; j <= w; ++j)
            prevStart[j] = j;
        cur.resize(w + 1);
        curStart.resize(w + 1);
        for (int i = 1; i <= m; ++i) {
            cur[0] = i;
            curStart[0] = 0;
            int rowMin = cur[0];
            for (int j = 1; j <= w; ++j) {
                int v = prev[j - 1] + (p[i - 1] == t[j - 1] ? 0 : 1);
                int s = prevStart[j - 1];
                if (prev[j] + 1 < v) {
                    v = prev[j] + 1;
                    s = prevStart[j];
                }
                if (cur[j - 1] + 1 < v) {
                    v = cur[j - 1] + 1;
                    s = curStart[j - 1];
                }
                cur[j] = v;
                curStart[j] = s;
                rowMin = std::min(rowMin, v);
            }
            std::swap(prev, cur);
            std::swap(prevStart, curStart);
            if (rowMin > allowed)
                break;
        }
        for (int j = 0; j <= w; ++j) {
            const int d = prev[j];
            if (d > allowed)
                continue;
            const bool better =
                !best || d < best->distance || (d == best->distance && m > names[best->index].key.size());
            if (better)
                best = StoredMatch{n, prevStart[j], j, d};
        }
    }
    if (!best)
        return std::nullopt;
    // Positions in the key are positions in the text without its spaces.
    QList<qsizetype> map;
    const QString h = halfWidth(text);
    for (qsizetype i = 0; i < h.size(); ++i)
        if (h[i] != u' ')
            map << i;
    if (best->to <= best->from || best->to > map.size())
        return std::nullopt;
    best->from = map[best->from];
    best->to = map[best->to - 1] + 1;
    return best;
}

struct Card {
    struct Line {
        QString text;   // half-width
        QString digits; // O/l read as digits among digits
        QList<bool> repaired;
        QRect box;
        float confidence = 0;
    };
    QList<Line> lines;
    QList<StoredName> stored;
    QList<Piece> pieces;
    struct PostCandidate {
        Found found;
        int line;
    };
    QList<PostCandidate> postCodes;

    void add(Piece p) {
        p.value = p.value.trimmed();
        if (!p.value.isEmpty())
            pieces << p;
    }
    Piece piece(Kind kind, const QString& value, int line, qsizetype from, qsizetype to) const {
        Piece p;
        p.kind = kind;
        p.value = value;
        p.line = line;
        p.from = from;
        p.to = to;
        return p;
    }
    Piece piece(Kind kind, const Run& r, int line) const {
        Piece p = piece(kind, r.s, line, r.from(), r.to());
        p.latin = !hasHan(r.s);
        return p;
    }

    QList<unsigned> inherited; // a label printed in a column of its own, left of this line
    QList<bool> labelOnly;
    void pairLabels();
    void readLine(int index);
    void readSegment(int line, const Segment& seg);
    void readLabelled(int line, const Segment& seg, QString& mask);
    void readPlain(int line, QString& mask);
    void readText(int line, const Run& r);
    void readHan(int line, const Run& r);
    bool readCompany(int line, const Run& c);
    void readWords(int line, const Run& c);
    void readWord(int line, const Run& w);
    void readLatin(int line, const Run& r);

    static void maskOut(QString& mask, qsizetype from, qsizetype to) {
        for (qsizetype i = from; i < to && i < mask.size(); ++i)
            mask[i] = kMask;
    }
    QString masked(int line, const QString& mask) const {
        QString s = lines[line].text;
        for (qsizetype i = 0; i < s.size(); ++i)
            if (mask[i] == kMask)
                s[i] = kMask;
        return s;
    }
    QString maskedDigits(int line, const QString& mask) const {
        QString s = lines[line].digits;
        for (qsizetype i = 0; i < s.size(); ++i)
            if (mask[i] == kMask)
                s[i] = kMask;
        return s;
    }

    QRect boxOf(int line, qsizetype from, qsizetype to) const;
    QRect boxOf(const Piece& p) const;

    CardFields fields();
};

// Where characters [from, to) of a line stand, by their share of its width (a Chinese character
// is about twice as wide as a Latin one).
QRect Card::boxOf(int line, qsizetype from, qsizetype to) const {
    const Line& l = lines[line];
    const QString& s = l.text;
    if (l.box.isNull() || (from <= 0 && to >= s.size()))
        return l.box;
    const auto width = [](QChar c) { return isHan(c) || c.unicode() >= 0x3000 ? 2.0 : 1.0; };
    double total = 0;
    double before = 0;
    double upTo = 0;
    for (qsizetype i = 0; i < s.size(); ++i) {
        total += width(s[i]);
        if (i < from)
            before = total;
        if (i < to)
            upTo = total;
    }
    const int x0 = l.box.left() + int(l.box.width() * before / total);
    const int x1 = l.box.left() + int(l.box.width() * upTo / total + 0.5);
    return QRect(QPoint(x0, l.box.top()), QPoint(std::max(x0, x1 - 1), l.box.bottom()));
}

QRect Card::boxOf(const Piece& p) const {
    return p.box.isValid() ? p.box : boxOf(p.line, p.from, p.to);
}

// Labels printed as a column beside their values come as lines of their own ("手机:" then, later,
// "13812345678"): each gives its kind to the line that stands to its right on the same row.
void Card::pairLabels() {
    inherited.fill(0, lines.size());
    labelOnly.fill(false, lines.size());
    for (int i = 0; i < lines.size(); ++i) {
        const QRect& a = lines[i].box;
        const QList<Segment> segs = segmentsOf(lines[i].text);
        if (a.isNull() || segs.isEmpty() || !segs.last().kinds)
            continue;
        const Segment& last = segs.last();
        if (!onlySeparators(QStringView(lines[i].text).sliced(last.from, last.to - last.from)))
            continue;
        int best = -1;
        for (int j = 0; j < lines.size(); ++j) {
            const QRect& b = lines[j].box;
            if (j == i || b.isNull() || b.left() < a.right() - a.height())
                continue;
            if (std::abs(a.center().y() - b.center().y()) * 2 > std::max(a.height(), b.height()))
                continue;
            const QList<Segment> valueSegs = segmentsOf(lines[j].text);
            if (valueSegs.isEmpty() || valueSegs.first().kinds)
                continue;
            if (best < 0 || b.left() < lines[best].box.left())
                best = j;
        }
        if (best < 0)
            continue;
        inherited[best] |= last.kinds;
        labelOnly[i] = segs.size() == 1 && last.labelFrom <= 2;
    }
}

void Card::readLine(int index) {
    if (labelOnly[index])
        return;
    QList<Segment> segs = segmentsOf(lines[index].text);
    if (inherited[index] && !segs.isEmpty() && !segs.first().kinds)
        segs.first().kinds = inherited[index];
    for (const Segment& seg : segs)
        readSegment(index, seg);
}

void Card::readSegment(int line, const Segment& seg) {
    // Only this segment's characters are open.
    QString mask(lines[line].text.size(), kMask);
    if (!seg.kinds) {
        for (qsizetype i = seg.from; i < seg.to; ++i)
            mask[i] = u' ';
        readPlain(line, mask);
        return;
    }
    for (qsizetype i = seg.from; i < seg.to; ++i)
        mask[i] = u' ';
    const qsizetype before = pieces.size();
    readLabelled(line, seg, mask);
    if (pieces.size() == before && !(seg.kinds & LAddress)) {
        // The label gave nothing it promised: read it all as plain text (T3航站楼 is no phone).
        QString all(lines[line].text.size(), kMask);
        for (qsizetype i = seg.labelFrom; i < seg.to; ++i)
            all[i] = u' ';
        readPlain(line, all);
        return;
    }
    readPlain(line, mask);
}

void Card::readLabelled(int line, const Segment& seg, QString& mask) {
    const unsigned k = seg.kinds;
    if (k & LEmail) {
        for (const Found& f : CardNumbers::emails(masked(line, mask), true)) {
            Piece p = piece(Kind::Email, f.value, line, f.from, f.to);
            p.unsure = f.repaired;
            p.labelled = true;
            add(p);
            maskOut(mask, f.from, f.to);
        }
    }
    if (k & (LWeb | LEmail)) {
        for (const Found& f : CardNumbers::webs(masked(line, mask), k & LWeb)) {
            Piece p = piece(Kind::Web, f.value, line, f.from, f.to);
            p.unsure = f.repaired;
            p.labelled = true;
            add(p);
            maskOut(mask, f.from, f.to);
        }
    }
    if (k & kNumberLabels) {
        const QString digits = maskedDigits(line, mask);
        const QList<Found> numbers = CardNumbers::phones(digits, lines[line].repaired, true);
        // Digits the number rules could not place (a number from abroad: (650) 723-1234) keep the
        // number as printed.
        int all = 0;
        int placed = 0;
        for (qsizetype i = seg.from; i < seg.to; ++i) {
            if (!digits[i].isDigit())
                continue;
            ++all;
            placed += std::any_of(numbers.begin(), numbers.end(),
                                  [i](const Found& f) { return f.from <= i && i < f.to; });
        }
        if (all >= 5 && all - placed >= 3) {
            Run r;
            for (qsizetype i = seg.from; i < seg.to; ++i) {
                if (mask[i] != kMask) {
                    r.s += lines[line].text[i];
                    r.at += i;
                }
            }
            r = trimmed(r);
            if (!r.isEmpty()) {
                Piece p = piece(k == LMobile ? Kind::Mobile : (k == LFax ? Kind::Fax : Kind::Phone), r, line);
                p.value = r.s.simplified();
                p.unsure = true;
                p.labelled = true;
                add(p);
                maskOut(mask, seg.from, seg.to);
            }
        }
        for (const Found& f : (all >= 5 && all - placed >= 3) ? QList<Found>() : numbers) {
            QList<Kind> kinds;
            if (f.mobile && (k & (LMobile | LPhone)))
                kinds << Kind::Mobile;
            else if (f.mobile || (k & LFax)) {
                kinds << Kind::Fax;
                if (k & LPhone)
                    kinds << Kind::Phone;
            } else {
                kinds << Kind::Phone;
            }
            for (Kind kind : kinds) {
                Piece p = piece(kind, f.value, line, f.from, f.to);
                p.unsure = f.repaired;
                p.labelled = true;
                add(p);
            }
            maskOut(mask, f.from, f.to);
        }
    }
    if (k & LPost) {
        for (const Found& f : CardNumbers::postCodes(maskedDigits(line, mask), lines[line].repaired)) {
            Piece p = piece(Kind::PostCode, f.value, line, f.from, f.to);
            p.unsure = f.repaired;
            p.labelled = true;
            add(p);
            maskOut(mask, f.from, f.to);
            break;
        }
    }
    if (k & LQq) {
        static const QRegularExpression qq(QStringLiteral("(?<![0-9])[0-9]{5,11}(?![0-9])"));
        const auto m = qq.match(maskedDigits(line, mask));
        if (m.hasMatch()) {
            Piece p = piece(Kind::Im, QStringLiteral("QQ:") + m.captured(), line, m.capturedStart(),
                            m.capturedEnd());
            for (qsizetype i = p.from; i < p.to; ++i)
                p.unsure = p.unsure || lines[line].repaired.value(i);
            p.labelled = true;
            add(p);
            maskOut(mask, p.from, p.to);
        }
    }
    if (k & LWeChat) {
        static const QRegularExpression id(
            QStringLiteral("(?<![A-Za-z0-9_\\-])[A-Za-z0-9][A-Za-z0-9_\\-]{2,}"));
        const auto m = id.match(masked(line, mask));
        if (m.hasMatch()) {
            Piece p = piece(Kind::Im, QStringLiteral("微信:") + m.captured(), line, m.capturedStart(),
                            m.capturedEnd());
            p.labelled = true;
            add(p);
            maskOut(mask, p.from, p.to);
        }
    }
    if (k & LAddress) {
        // A postcode printed at its end is not part of the address.
        for (const Found& f : CardNumbers::postCodes(maskedDigits(line, mask), lines[line].repaired)) {
            postCodes.append({f, line});
            maskOut(mask, f.from, f.to);
        }
        Run r;
        const QString& s = lines[line].text;
        for (qsizetype i = seg.from; i < seg.to; ++i) {
            if (mask[i] != kMask) {
                r.s += s[i];
                r.at += i;
            }
        }
        r = cleanAddress(trimmed(compacted(r)));
        if (!r.isEmpty()) {
            Piece p = piece(Kind::Address, r, line);
            p.value = r.s.simplified();
            p.labelled = true;
            add(p);
            maskOut(mask, seg.from, seg.to);
        }
    }
}

void Card::readPlain(int line, QString& mask) {
    for (const Found& f : CardNumbers::emails(masked(line, mask), false)) {
        Piece p = piece(Kind::Email, f.value, line, f.from, f.to);
        p.unsure = f.repaired;
        add(p);
        maskOut(mask, f.from, f.to);
    }
    for (const Found& f : CardNumbers::webs(masked(line, mask), false)) {
        Piece p = piece(Kind::Web, f.value, line, f.from, f.to);
        p.unsure = f.repaired;
        add(p);
        maskOut(mask, f.from, f.to);
    }
    for (const Found& f : CardNumbers::phones(maskedDigits(line, mask), lines[line].repaired, false)) {
        Piece p = piece(f.mobile ? Kind::Mobile : Kind::Phone, f.value, line, f.from, f.to);
        p.unsure = f.repaired;
        add(p);
        maskOut(mask, f.from, f.to);
    }
    for (const Found& f : CardNumbers::postCodes(maskedDigits(line, mask), lines[line].repaired)) {
        postCodes.append({f, line});
        maskOut(mask, f.from, f.to);
    }
    // What is left, run by run.
    const QString& s = lines[line].text;
    qsizetype i = 0;
    while (i < s.size()) {
        if (mask[i] == kMask) {
            ++i;
            continue;
        }
        Run r;
        while (i < s.size() && mask[i] != kMask) {
            r.s += s[i];
            r.at += i;
            ++i;
        }
        r = trimmed(r);
        if (!r.isEmpty())
            readText(line, r);
    }
}

enum class Script { Han, Latin, Other };

Script scriptOf(QStringView w) {
    if (hasHan(w))
        return Script::Han;
    if (std::count_if(w.begin(), w.end(), isLatinLetter) >= 1)
        return Script::Latin;
    return Script::Other;
}

// A run of text: Chinese and English halves of one line are read apart (张伟 Zhang Wei).
void Card::readText(int line, const Run& r) {
    const QList<Run> words = wordsOf(r);
    QList<Script> scripts;
    for (const Run& w : words)
        scripts << scriptOf(w.s);
    // Where the script changes once between Chinese and Latin words (digits go with either).
    int change = -1;
    int changes = 0;
    Script last = Script::Other;
    for (int i = 0; i < words.size(); ++i) {
        if (scripts[i] == Script::Other)
            continue;
        if (last != Script::Other && scripts[i] != last) {
            ++changes;
            change = i;
        }
        last = scripts[i];
    }
    if (changes == 1) {
        Script firstScript = Script::Other;
        for (Script sc : scripts)
            if (firstScript == Script::Other)
                firstScript = sc;
        Run han;
        Run latin;
        for (int i = 0; i < words.size(); ++i) {
            Run& into = (i < change) == (firstScript == Script::Han) ? han : latin;
            if (!into.isEmpty())
                into.append(Run{QStringLiteral(" "), {words[i].from() - 1}});
            into.append(words[i]);
        }
        int latinWords = 0;
        for (const Run& w : wordsOf(latin))
            latinWords += hasLatin(w.s) && w.s.size() >= 2;
        const bool keyword =
            isEnglishTitle(latin.s) || isEnglishDepartment(latin.s) || isEnglishCompany(latin.s);
        // A lone Latin word inside Chinese (SOHO现代城, ABC科技) stays with it.
        if (latinWords >= 2 || keyword) {
            readHan(line, trimmed(han));
            readLatin(line, trimmed(latin));
            return;
        }
    }
    if (hasHan(r.s))
        readHan(line, r);
    else if (hasLatin(r.s))
        readLatin(line, r);
}

// A lone character standing apart before the rest of the line is a logo's (恒  欧阳雪, 新  刘洋): no
// name or word is written with its first character that far from the others. (A name spaced out
// character by character, 张  伟, has no two characters together after the gap.)
Run withoutLoneLead(const Run& r) {
    const QString& s = r.s;
    qsizetype i = 0;
    while (i < s.size() && s[i] == u' ')
        ++i;
    if (i >= s.size() || !isHan(s[i]))
        return r;
    qsizetype k = i + 1;
    while (k < s.size() && s[k] == u' ')
        ++k;
    if (k - i - 1 < 2 || k + 1 >= s.size() || !isHan(s[k]) || !isHan(s[k + 1]))
        return r;
    return r.mid(k);
}

void Card::readHan(int line, const Run& input) {
    const Run text = withoutLoneLead(input);
    const Run spaced = trimmed(dropEnds(text, isSpeck));
    if (spaced.isEmpty())
        return;
    Run c = trimmed(compacted(spaced));
    if (c.isEmpty())
        return;
    if (readCompany(line, c))
        return;
    // An address keeps a number at its start (8 号楼 1201 室); its own cleaning takes the specks.
    const Run whole = trimmed(compacted(text));
    const int score = addressScore(whole.s);
    if (score >= 2) {
        add(piece(Kind::Address, cleanAddress(whole), line));
        return;
    }
    // A title, department or name is all Chinese: Latin or digits beside it are misread specks
    // ("jut 主任", "朱红梅 zee").
    c = trimmed(compacted(withoutQuotes(trimmed(dropEnds(spaced, hasNoHan)))));
    // A small letter or two stuck to its start is a speck as well (i国华 市场主管; IT部 stays).
    qsizetype lead = 0;
    while (lead < c.s.size() && lead < 3 && c.s[lead] >= u'a' && c.s[lead] <= u'z')
        ++lead;
    if (lead > 0 && lead <= 2 && lead < c.s.size() && isHan(c.s[lead]))
        c = c.mid(lead);
    if (c.isEmpty())
        return;
    if (c.s.size() >= 4 && c.s.endsWith(QStringLiteral("中心")) && !containsTitle(c.s)) {
        Piece p = piece(Kind::Company, c, line);
        p.strength = 1;
        add(p);
        return;
    }
    if (score == 1 && !containsTitle(c.s) && !isDepartment(c.s)) {
        Piece p = piece(Kind::Other, c, line);
        p.strength = 1;
        add(p);
        return;
    }
    readWords(line, c);
}

// A company by a stored name or by its ending; the rest of the line (销售部 经理) read after it.
bool Card::readCompany(int line, const Run& c) {
    if (auto m = matchStored(c.s, stored)) {
        Piece p = piece(Kind::Company, stored[m->index].name, line, c.at[m->from], c.at[m->to - 1] + 1);
        p.strength = 3;
        p.unsure = m->distance > 0;
        p.latin = !hasHan(p.value);
        add(p);
        // Around the name only a department or title is worth keeping.
        for (const Run& rest : {c.mid(0, m->from), c.mid(m->to)}) {
            const Run t = trimmed(rest);
            if (!t.isEmpty() && (containsTitle(t.s) || isDepartment(t.s)))
                readWord(line, t);
        }
        return true;
    }
    if (!hasHan(c.s))
        return false;
    const qsizetype end = companyEnd(c.s);
    if (end <= 0)
        return false;
    const Run rest = trimmed(c.mid(end));
    if (!rest.isEmpty() && addressScore(c.s) >= 2 && !containsTitle(rest.s) && !isDepartment(rest.s))
        return false; // 中国银行大厦18层: an address
    Piece p = piece(Kind::Company, c.mid(0, end), line);
    p.strength = 2;
    add(p);
    if (!rest.isEmpty())
        readWord(line, rest);
    return true;
}

// A name before the title on one line: 徐国华 财务总监, 张伟销售部经理. The recogniser's spaces fall
// anywhere, so the split is where a name with a common surname leaves a whole title.
void Card::readWords(int line, const Run& c) {
    // 高级工程师 is a title alone; 欧阳雪销售部经理 reads as a department too, so a name is looked for.
    const bool plainTitle = isTitlePhrase(c.s) && titleSplit(c.s) == 0;
    if (containsTitle(c.s) && !plainTitle) {
        for (qsizetype k = 2; k <= 4 && k < c.s.size(); ++k) {
            const QString left = c.s.left(k);
            if (startsWithSurname(left) && wordKind(left) == WordKind::Name && isTitlePhrase(c.s.mid(k))) {
                add(piece(Kind::Name, c.mid(0, k), line));
                readWord(line, c.mid(k));
                return;
            }
        }
    }
    readWord(line, c);
}

void Card::readWord(int line, const Run& w) {
    const Run c = trimmed(compacted(w));
    if (c.isEmpty())
        return;
    if (const qsizetype split = titleSplit(c.s); split > 0) {
        add(piece(Kind::Department, c.mid(0, split), line));
        add(piece(Kind::Title, c.mid(split), line));
        return;
    }
    switch (wordKind(c.s)) {
    case WordKind::Title:
        add(piece(Kind::Title, c, line));
        return;
    case WordKind::Department:
        add(piece(Kind::Department, c, line));
        return;
    case WordKind::Name:
        add(piece(Kind::Name, c, line));
        return;
    case WordKind::Other:
        add(piece(Kind::Other, c, line));
        return;
    }
}

void Card::readLatin(int line, const Run& r) {
    if (r.isEmpty() || !hasLatin(r.s))
        return;
    const Run& c = r;
    if (readCompany(line, c))
        return;
    Piece p = piece(Kind::Other, c, line);
    p.value = c.s.simplified();
    p.latin = true;
    const Run firm = trimmed(dropEnds(c, isSpeck)); // "… Co., Ltd.  7"
    if (!firm.isEmpty() && isEnglishCompany(firm.s)) {
        p = piece(Kind::Company, firm, line);
        p.value = firm.s.simplified();
        p.latin = true;
        p.strength = 2;
    } else if (isEnglishAddress(c.s)) {
        p.kind = Kind::Address;
        p.value = cleanAddress(c).s.simplified();
    } else if (const qsizetype split = latinNameEnd(c.s); split > 0) {
        // "Wei Zhang  Project Manager": the name, then the rest read alone.
        Piece name = piece(Kind::LatinName, trimmed(c.mid(0, split)), line);
        name.value = withoutHonorific(name.value.simplified());
        add(name);
        readLatin(line, trimmed(c.mid(split)));
        return;
    } else if (isEnglishTitle(c.s)) {
        p.kind = Kind::Title;
    } else if (isEnglishDepartment(c.s)) {
        p.kind = Kind::Department;
    } else if (isLatinName(c.s)) {
        p.kind = Kind::LatinName;
        p.value = withoutHonorific(p.value);
    }
    add(p);
}

// ---- Choosing among the pieces ------------------------------------------------------------------

const char16_t* notePrefix(Kind k) {
    switch (k) {
    case Kind::Mobile:
        return u"手机: ";
    case Kind::Phone:
        return u"电话: ";
    case Kind::Fax:
        return u"传真: ";
    case Kind::Email:
        return u"邮箱: ";
    case Kind::Web:
        return u"网址: ";
    case Kind::Company:
        return u"企业: ";
    case Kind::Title:
        return u"职务: ";
    case Kind::Department:
        return u"部门: ";
    case Kind::Address:
        return u"地址: ";
    default:
        return u"";
    }
}

Field fieldOf(Kind k) {
    switch (k) {
    case Kind::Mobile:
        return Field::Mobile;
    case Kind::Phone:
        return Field::Phone;
    case Kind::Fax:
        return Field::Fax;
    case Kind::Email:
        return Field::Email;
    case Kind::Web:
        return Field::Web;
    case Kind::PostCode:
        return Field::PostCode;
    case Kind::Address:
        return Field::Address;
    case Kind::Company:
        return Field::Company;
    case Kind::Department:
        return Field::Department;
    case Kind::Title:
        return Field::Title;
    case Kind::Name:
        return Field::Name;
    case Kind::Im:
        return Field::Im;
    default:
        return Field::Note;
    }
}

CardFields Card::fields() {
    std::stable_sort(pieces.begin(), pieces.end(), [](const Piece& a, const Piece& b) {
        return a.line != b.line ? a.line < b.line : a.from < b.from;
    });
    const auto lineHeight = [&](int line) { return lines[line].box.height(); };
    const auto near = [&](int a, int b) {
        // The next line, and close below when the boxes tell.
        const QRect& x = lines[a].box;
        const QRect& y = lines[b].box;
        if (x.isNull() || y.isNull())
            return true;
        return y.top() - x.bottom() < 2 * std::max(x.height(), 1);
    };
    const auto firstOnLine = [&](int line) -> Piece* {
        for (Piece& p : pieces)
            if (p.line == line)
                return &p;
        return nullptr;
    };

    // An address goes on over the next lines that carry on with it.
    for (Piece& a : pieces) {
        if (a.kind != Kind::Address || a.lastLine == -2)
            continue;
        a.lastLine = a.line;
        QRect box = boxOf(a);
        for (int next = a.line + 1; next < lines.size() && near(a.lastLine, next); ++next) {
            Piece* b = firstOnLine(next);
            if (!b || b->labelled || b->latin != a.latin)
                break;
            const bool carries = b->kind == Kind::Address || (b->kind == Kind::Other && b->strength == 1);
            if (!carries)
                break;
            a.value += (a.latin ? QStringLiteral(" ") : QString()) + b->value;
            box = box.united(boxOf(*b));
            b->lastLine = -2;
            b->kind = Kind::Other;
            b->strength = 0;
            a.lastLine = next;
        }
        a.box = a.lastLine > a.line ? box : QRect();
    }
    // Postcodes: on an address line, or alone on the line next to one.
    const auto addressOn = [&](int line) {
        for (const Piece& p : pieces)
            if (p.kind == Kind::Address && p.line <= line && line <= std::max(p.line, p.lastLine))
                return true;
        return false;
    };
    const auto lineHasText = [&](int line) {
        for (const Piece& p : pieces)
            if (p.line == line && (p.kind != Kind::Other || p.lastLine != -2))
                return true;
        return false;
    };
    bool havePost =
        std::any_of(pieces.begin(), pieces.end(), [](const Piece& p) { return p.kind == Kind::PostCode; });
    for (const PostCandidate& c : postCodes) {
        if (havePost)
            break;
        const bool onAddress = addressOn(c.line);
        const bool beside = !lineHasText(c.line) && ((c.line > 0 && addressOn(c.line - 1)) ||
                                                     (c.line + 1 < lines.size() && addressOn(c.line + 1)));
        if (onAddress || beside) {
            Piece p = piece(Kind::PostCode, c.found.value, c.line, c.found.from, c.found.to);
            p.unsure = c.found.repaired;
            pieces << p;
            havePost = true;
        }
    }

    // The company: a stored name first, then a firm's ending, the Chinese line before the English.
    Piece* company = nullptr;
    for (Piece& p : pieces) {
        if (p.kind != Kind::Company)
            continue;
        if (!company || p.strength > company->strength ||
            (p.strength == company->strength && company->latin && !p.latin))
            company = &p;
    }
    bool haveDepartment = false;
    for (const Piece& p : pieces)
        haveDepartment = haveDepartment || (p.kind == Kind::Department && !p.latin);
    for (Piece& p : pieces) {
        if (p.kind != Kind::Company || &p == company)
            continue;
        if (p.strength == 1 && !p.latin && !haveDepartment) {
            p.kind = Kind::Department; // 研发中心 under a company
            haveDepartment = true;
        } else if (p.latin && company && !company->latin) {
            p.kind = Kind::Other; // the English line of the same company
        }
    }

    // The name: the tallest candidate, or the one beside the title; a common surname helps.
    QList<int> heights;
    for (const Line& l : lines)
        if (!l.box.isNull())
            heights << l.box.height();
    std::sort(heights.begin(), heights.end());
    const int median = heights.isEmpty() ? 0 : heights[(heights.size() - 1) / 2];
    const auto besideTitle = [&](const Piece& n) {
        for (const Piece& t : pieces) {
            if (t.kind != Kind::Title)
                continue;
            if (t.line == n.line)
                return true;
            const QRect& a = lines[t.line].box;
            const QRect& b = lines[n.line].box;
            if (a.isNull() || b.isNull()) {
                if (t.line == n.line + 1 || t.line + 1 == n.line)
                    return true;
                continue;
            }
            // On the row below or above, wherever the recogniser put it in reading order; or
            // beside it on the same row.
            const int gap = std::max(a.top(), b.top()) - std::min(a.bottom(), b.bottom());
            const bool columns =
                std::max(a.left(), b.left()) <= std::min(a.right(), b.right()) ||
                std::abs(a.center().y() - b.center().y()) * 2 < std::max(a.height(), b.height());
            if (gap < std::max(a.height(), b.height()) && columns)
                return true;
        }
        return false;
    };
    const auto chooseName = [&](Kind kind) -> Piece* {
        int tallest = 0;
        for (const Piece& p : pieces)
            if (p.kind == kind)
                tallest = std::max(tallest, lineHeight(p.line));
        Piece* best = nullptr;
        int bestScore = -1;
        for (Piece& p : pieces) {
            if (p.kind != kind || lines[p.line].confidence < kNameConfidence)
                continue;
            const bool bySize = median > 0 && lineHeight(p.line) == tallest && tallest * 5 >= median * 6;
            const bool byTitle = besideTitle(p);
            const bool surname = kind == Kind::LatinName || startsWithSurname(p.value);
            if (!bySize && !byTitle && !surname)
                continue;
            const int score = 4 * bySize + 3 * byTitle + 2 * surname + (p.value.size() <= 3);
            if (score > bestScore) {
                best = &p;
                bestScore = score;
                p.unsure = p.unsure || (!bySize && !byTitle);
            }
        }
        return best;
    };
    // A Latin name is the name only on a card mostly in Latin letters; on a Chinese card it is the
    // name's spelling (or a misreading) and goes to 备注.
    qsizetype han = 0;
    qsizetype latin = 0;
    for (const Line& l : lines) {
        han += std::count_if(l.text.begin(), l.text.end(), isHan);
        latin += std::count_if(l.text.begin(), l.text.end(), isLatinLetter);
    }
    Piece* name = chooseName(Kind::Name);
    Piece* latinName = name || 4 * han >= latin ? nullptr : chooseName(Kind::LatinName);
    for (Piece& p : pieces) {
        if (p.kind == Kind::Name && &p != name)
            p.kind = Kind::Other;
        if (p.kind == Kind::LatinName && &p == latinName)
            p.kind = Kind::Name;
    }
    // A Chinese department, title or address before an English one.
    for (Kind k : {Kind::Department, Kind::Title, Kind::Address}) {
        const bool han = std::any_of(pieces.begin(), pieces.end(),
                                     [k](const Piece& p) { return p.kind == k && !p.latin; });
        if (han)
            for (Piece& p : pieces)
                if (p.kind == k && p.latin)
                    p.kind = Kind::Other;
    }

    // In reading order again (postcodes were added last), so the first of a kind is the first read.
    std::stable_sort(pieces.begin(), pieces.end(), [](const Piece& a, const Piece& b) {
        return a.line != b.line ? a.line < b.line : a.from < b.from;
    });
    CardFields out;
    QSet<QString> seen;
    QSet<Field> taken;
    qsizetype im = -1;
    for (const Piece& p : pieces) {
        if (p.kind == Kind::Other)
            continue;
        FoundField f;
        f.field = fieldOf(p.kind);
        f.value = p.value;
        f.box = boxOf(p);
        f.unsure = p.unsure || lines[p.line].confidence < kSureConfidence;
        const QString key = QString::number(int(p.kind)) + u'|' + p.value;
        if (seen.contains(key))
            continue; // the same number under two labels
        seen.insert(key);
        if (f.field == Field::Im) {
            if (im >= 0) {
                FoundField& first = out.fields[im];
                first.value += QStringLiteral("; ") + f.value;
                first.box = first.box.united(f.box);
                first.unsure = first.unsure || f.unsure;
                continue;
            }
        } else if (f.field != Field::Note && taken.contains(f.field)) {
            f.field = Field::Note;
            f.value = QString::fromUtf16(notePrefix(p.kind)) + f.value;
        }
        taken.insert(f.field);
        out.fields << f;
        if (f.field == Field::Im)
            im = out.fields.size() - 1;
    }
    return out;
}

} // namespace

namespace {

int editDistance(QStringView a, QStringView b) {
    QList<int> row(b.size() + 1);
    for (qsizetype j = 0; j <= b.size(); ++j)
        row[j] = int(j);
    for (qsizetype i = 1; i <= a.size(); ++i) {
        int diagonal = row[0];
        row[0] = int(i);
        for (qsizetype j = 1; j <= b.size(); ++j) {
            const int above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// The ways a mail name is made from a person's name: xu.guohua, guohua.xu, guohuax, xugh …
QStringList mailNamesOf(const QString& name) {
    const QStringList syllables = PinyinSyllables(name);
    QStringList out;
    if (syllables.size() < 2 || syllables.size() > 4)
        return out;
    // A compound surname (欧阳) takes two syllables; either split is tried.
    for (qsizetype split = 1; split <= std::min<qsizetype>(2, syllables.size() - 1); ++split) {
        const QString s = syllables.mid(0, split).join(QString());
        const QString g = syllables.mid(split).join(QString());
        QString gi;
        for (const QString& y : syllables.mid(split))
            gi += y.front();
        for (const QString& sep : {QString(), QStringLiteral("."), QStringLiteral("_")})
            out << s + sep + g << g + sep + s;
        out << g + s.front() << s + gi << gi + s << s.front() + g;
    }
    return out;
}

// A mail address checked against the card's other fields: a domain a letter or two away from the
// web address's is that domain, a mail name a letter or two away from the person's name spelt out
// is that spelling. Either repair leaves the field marked to check.
void crossCheck(CardFields& card) {
    FoundField* mail = nullptr;
    for (FoundField& f : card.fields)
        if (f.field == Field::Email && !mail)
            mail = &f;
    if (!mail)
        return;
    const qsizetype at = mail->value.indexOf(u'@');
    if (at <= 0)
        return;
    QString local = mail->value.left(at);
    QString domain = mail->value.mid(at + 1);
    bool repaired = false;
    if (const FoundField* web = card.find(Field::Web)) {
        static const QRegularExpression scheme(QStringLiteral("^(https?://)?(www\\.)?"),
                                               QRegularExpression::CaseInsensitiveOption);
        QString host = web->value.toLower().remove(scheme);
        host = host.left(host.indexOf(u'/') < 0 ? host.size() : host.indexOf(u'/'));
        if (host.size() >= 6 && host != domain && editDistance(host, domain) <= 2) {
            domain = host;
            repaired = true;
        }
    }
    // Only a name that starts with a common surname: one read with a logo's character before it
    // would spoil a mail name read right.
    if (const FoundField* name = card.find(Field::Name); name && CardWords::startsWithSurname(name->value)) {
        const QStringList names = mailNamesOf(name->value);
        if (!names.isEmpty() && !names.contains(local)) {
            const int allowed = local.size() >= 8 ? 2 : 1;
            QString best;
            int bestDistance = allowed + 1;
            bool alone = true;
            for (const QString& n : names) {
                const int d = editDistance(n, local);
                if (d < bestDistance) {
                    best = n;
                    bestDistance = d;
                    alone = true;
                } else if (d == bestDistance && n != best) {
                    alone = false;
                }
            }
            if (bestDistance <= allowed && alone) {
                local = best;
                repaired = true;
            }
        }
    }
    if (repaired) {
        mail->value = local + u'@' + domain;
        mail->unsure = true;
    }
}

} // namespace

CardFields extractFields(const QList<TextLine>& lines, const QStringList& companies) {
    Card card;
    for (const TextLine& l : lines) {
        Card::Line line;
        line.text = halfWidth(l.text);
        line.digits = CardNumbers::repairDigits(line.text, &line.repaired);
        line.box = l.box;
        line.confidence = l.confidence;
        card.lines << line;
    }
    QSet<QString> keys;
    for (const QString& name : companies) {
        const QString key = keyOf(name);
        if (key.size() >= 2 && !keys.contains(key)) {
            keys.insert(key);
            card.stored << StoredName{name, key};
        }
    }
    card.pairLabels();
    for (int i = 0; i < card.lines.size(); ++i)
        card.readLine(i);
    CardFields out = card.fields();
    crossCheck(out);
    return out;
}

} // namespace Scan
