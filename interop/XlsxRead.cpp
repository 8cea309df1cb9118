/*
 * Reads one worksheet of an .xlsx workbook into a TextTable with a header row and data rows.
 * Archive keeps the zip open over the caller's bytes and hands out parts. readBook resolves sheet
 * names to part paths through the workbook relationships, and readStyles and readShared build the
 * lookups that readXlsx needs for each cell. readXlsx then walks the sheet XML once, turning each
 * cell's raw value into text according to its type and style.
 */
#include "interop/XlsxRead.h"

#include "core/DateText.h"

#include <QDate>
#include <QHash>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <cmath>
#include <zip.h>

namespace Interop {
namespace {

// A part larger than this is refused rather than unpacked (a damaged or hostile archive).
constexpr zip_uint64_t kMaxPart = 1024ull * 1024 * 1024;

// Owns an open libzip handle over an in-memory copy of the archive; ok() must be checked before
// the other members mean anything.
class Archive {
public:
    // m_bytes is set before the body runs, and the source reads from it without copying (freep 0),
    // so the member has to outlive m_zip.
    explicit Archive(const QByteArray& bytes) : m_bytes(bytes) {
        zip_error_t err;
        zip_error_init(&err);
        zip_source_t* src =
            zip_source_buffer_create(m_bytes.constData(), zip_uint64_t(m_bytes.size()), 0, &err);
        if (src) {
            m_zip = zip_open_from_source(src, ZIP_RDONLY, &err);
            // On success the zip handle owns the source; only a failed open leaves it to be freed
            // here.
            if (!m_zip)
                zip_source_free(src);
        }
        zip_error_fini(&err);
    }
    ~Archive() {
        // zip_discard closes the read-only archive without writing anything and frees the source
        // with it.
        if (m_zip)
            zip_discard(m_zip);
    }
    // Copies are refused because two objects would discard the same handle.
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

    bool ok() const { return m_zip != nullptr; }
    bool has(const QString& name) const {
        return m_zip && zip_name_locate(m_zip, name.toUtf8().constData(), 0) >= 0;
    }
    // The part's bytes; nullopt when it is missing or cannot be unpacked.
    std::optional<QByteArray> part(const QString& name) const {
        if (!m_zip)
            return std::nullopt;
        const QByteArray n = name.toUtf8();
        zip_stat_t st;
        zip_stat_init(&st);
        // The size must be known and at most kMaxPart before a buffer of that size is allocated.
        if (zip_stat(m_zip, n.constData(), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE) || st.size > kMaxPart)
            return std::nullopt;
        zip_file_t* f = zip_fopen(m_zip, n.constData(), 0);
        if (!f)
            return std::nullopt;
        QByteArray out(qsizetype(st.size), Qt::Uninitialized);
        const zip_int64_t got = zip_fread(f, out.data(), st.size);
        zip_fclose(f);
        // A short read counts as failure, so a truncated part is never returned half-filled.
        if (got < 0 || zip_uint64_t(got) != st.size)
            return std::nullopt;
        return out;
    }

private:
    QByteArray m_bytes; // the archive reads from this buffer
    zip_t* m_zip = nullptr;
};

QString attr(const QXmlStreamReader& x, const char* name) {
    return x.attributes().value(QLatin1String(name)).toString();
}

// "_xHHHH_" → the character; "_x005F_" → "_".
QString unescape(const QString& s) {
    // Fast path: text without "_x" cannot hold an escape and is returned as is.
    if (!s.contains(QLatin1String("_x")))
        return s;
    static const QRegularExpression re(QStringLiteral("_x([0-9A-Fa-f]{4})_"));
    QString out;
    qsizetype last = 0;
    auto it = re.globalMatch(s);
    while (it.hasNext()) {
        const auto m = it.next();
        out += QStringView(s).mid(last, m.capturedStart() - last);
        // Each match is replaced by the UTF-16 unit its four hex digits give, e.g. "_x000D_"
        // becomes a carriage return.
        out += QChar(char16_t(m.captured(1).toUShort(nullptr, 16)));
        last = m.capturedEnd();
    }
    out += QStringView(s).mid(last);
    return out;
}

// The text of an <si> or <is>: its <t> and the <t> of its runs, phonetic hints left out.
QString readRich(QXmlStreamReader& x) {
    // Called with the reader on the opening <si> or <is>; it returns once the matching end tag is
    // reached, leaving the reader there.
    const QString end = x.name().toString();
    QString text;
    int phonetic = 0;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement()) {
            // A counter rather than a flag, so <t> elements anywhere inside a phonetic run are
            // skipped until its end tag.
            if (x.name() == u"rPh")
                ++phonetic;
            else if (x.name() == u"t" && !phonetic)
                text += x.readElementText();
        } else if (x.isEndElement()) {
            if (x.name() == u"rPh")
                --phonetic;
            else if (x.name() == end)
                break;
        }
    }
    return unescape(text);
}

// Decides whether a custom number format shows a date. Quoted literals and [..] sections are
// dropped, and the character after \, _ or * is skipped. Any y or d then means a date; m alone
// counts only when no h or s appears, because m then reads as minutes. Example: "yyyy/mm/dd" is a
// date, "mm:ss" and "0.00" are not.
bool isDateCode(const QString& code) {
    QString bare;
    bool quoted = false, bracket = false;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        if (quoted) {
            quoted = c != u'"';
        } else if (bracket) {
            bracket = c != u']';
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u'[') {
            bracket = true;
        } else if (c == u'\\' || c == u'_' || c == u'*') {
            ++i;
        } else {
            bare += c.toLower();
        }
    }
    return bare.contains(u'y') || bare.contains(u'd') ||
           (bare.contains(u'm') && !bare.contains(u'h') && !bare.contains(u's'));
}

struct Styles {
    QHash<int, QString> codes; // custom number formats
    // Filled in document order, so a cell's s attribute indexes it directly.
    QList<int> xfFormats;      // cellXfs index → numFmtId
    bool isDate(int style) const {
        if (style < 0 || style >= xfFormats.size())
            return false;
        const int id = xfFormats[style];
        // These built-in format ids are treated as dates without looking at any code; any other id
        // needs a custom code that isDateCode accepts.
        if ((id >= 14 && id <= 17) || id == 22 || (id >= 27 && id <= 31) || (id >= 34 && id <= 36) ||
            (id >= 50 && id <= 58))
            return true;
        return codes.contains(id) && isDateCode(codes[id]);
    }
    // The width a format of zeros alone ("000000") pads whole numbers to; 0 for any other.
    int zeroPad(int style) const {
        if (style < 0 || style >= xfFormats.size())
            return 0;
        const QString code = codes.value(xfFormats[style]);
        // Example: "000000" gives 6, "0.00" gives 0, and a missing code gives 0.
        return !code.isEmpty() && code.count(u'0') == code.size() ? int(code.size()) : 0;
    }
};

Styles readStyles(const QByteArray& xml) {
    Styles s;
    QXmlStreamReader x(xml);
    // The flag keeps xf elements of other lists such as cellStyleXfs out of xfFormats, which must
    // hold only cellXfs entries.
    bool inXfs = false;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement()) {
            if (x.name() == u"numFmt")
                s.codes.insert(attr(x, "numFmtId").toInt(), attr(x, "formatCode"));
            else if (x.name() == u"cellXfs")
                inXfs = true;
            else if (inXfs && x.name() == u"xf")
                s.xfFormats << attr(x, "numFmtId").toInt();
        } else if (x.isEndElement() && x.name() == u"cellXfs") {
            inXfs = false;
        }
    }
    return s;
}

// The position of each <si> in the returned list is the index that cells of type "s" refer to.
QStringList readShared(const QByteArray& xml) {
    QStringList out;
    QXmlStreamReader x(xml);
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement() && x.name() == u"si")
            out << readRich(x);
    }
    return out;
}

// Non-numeric text is returned unchanged. Whole values below 1e15 are printed as integers, so
// "1.38E+10" becomes "13800000000". Other values get 15 significant digits. A positive result is
// left-padded with zeros to `pad`, so "42" with pad 6 gives "000042"; negatives are never padded.
QString numberText(const QString& raw, int pad) {
    bool ok = false;
    const double v = raw.toDouble(&ok);
    if (!ok)
        return raw;
    QString text;
    if (std::isfinite(v) && std::floor(v) == v && std::fabs(v) < 1e15)
        text = QString::number(qint64(v));
    else
        text = QString::number(v, 'g', 15);
    if (pad > 0 && !text.startsWith(u'-'))
        text = text.rightJustified(pad, u'0');
    return text;
}

// Values that are not numbers or fall outside 0..2958465 stay as raw text. The day part counts
// from the base of the workbook's date system, and floor drops the time of day, so 45000.75 gives
// the same date as 45000.
QString dateText(const QString& raw, bool date1904) {
    bool ok = false;
    const double v = raw.toDouble(&ok);
    if (!ok || v < 0 || v > 2958465)
        return raw;
    const QDate base = date1904 ? QDate(1904, 1, 1) : QDate(1899, 12, 30);
    return DateText::format(base.addDays(qint64(std::floor(v))));
}

// Reads the leading capital letters of a reference as base 26 and returns a zero-based column.
// Example: "AB12" gives A=1, then 1*26+2=28, and returns 27. A reference without leading capitals
// returns -1.
int columnOf(const QString& ref) {
    int col = 0;
    for (QChar c : ref) {
        if (c < u'A' || c > u'Z')
            break;
        col = col * 26 + (c.unicode() - 'A' + 1);
    }
    return col - 1;
}

// names and paths are parallel lists in workbook order; date1904 picks the date base; a non-empty
// error means the rest is unusable.
struct Book {
    QStringList names;
    QStringList paths;
    bool date1904 = false;
    QString error;
};

Book readBook(const Archive& zip) {
    Book b;
    const auto wb = zip.part(QStringLiteral("xl/workbook.xml"));
    const auto rels = zip.part(QStringLiteral("xl/_rels/workbook.xml.rels"));
    if (!wb || !rels) {
        b.error = QStringLiteral("文件不是有效的 Excel 工作簿（.xlsx），或者已经损坏。");
        return b;
    }
    QHash<QString, QString> targets;
    QXmlStreamReader r(*rels);
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement() && r.name() == u"Relationship") {
            QString t = attr(r, "Target");
            // Targets are relative to xl/ unless they start with "/", which makes them relative to
            // the archive root.
            t = t.startsWith(u'/') ? t.mid(1) : QStringLiteral("xl/") + t;
            targets.insert(attr(r, "Id"), t);
        }
    }
    QXmlStreamReader x(*wb);
    while (!x.atEnd()) {
        x.readNext();
        if (!x.isStartElement())
            continue;
        if (x.name() == u"workbookPr") {
            const QString v = attr(x, "date1904");
            b.date1904 = v == u"1" || v == u"true";
        } else if (x.name() == u"sheet") {
            QString id;
            // The relationship id is matched by local name, whatever namespace prefix the file
            // uses for it.
            for (const auto& a : x.attributes())
                if (a.name() == u"id")
                    id = a.value().toString();
            b.names << attr(x, "name");
            // A sheet whose id has no relationship gets an empty path, which fails later when the
            // part is requested.
            b.paths << targets.value(id);
        }
    }
    if (x.hasError() || b.names.isEmpty())
        b.error = QStringLiteral("工作簿中没有工作表，或者文件已经损坏。");
    return b;
}

} // namespace

bool looksLikeXlsx(const QByteArray& bytes) {
    // The zip signature is checked first, so other files are rejected without opening an archive.
    if (!bytes.startsWith("PK\x03\x04"))
        return false;
    Archive zip(bytes);
    return zip.ok() && zip.has(QStringLiteral("xl/workbook.xml"));
}

// `error` must not be null: it is written on every path, and is empty on success.
QStringList xlsxSheetNames(const QByteArray& bytes, QString* error) {
    Archive zip(bytes);
    if (!zip.ok()) {
        *error = QStringLiteral("文件不是有效的 Excel 工作簿（.xlsx），或者已经损坏。");
        return {};
    }
    const Book b = readBook(zip);
    *error = b.error;
    return b.error.isEmpty() ? b.names : QStringList();
}

TextTable readXlsx(const QByteArray& bytes, const QString& sheet) {
    TextTable t;
    Archive zip(bytes);
    if (!zip.ok()) {
        t.error = QStringLiteral("文件不是有效的 Excel 工作簿（.xlsx），或者已经损坏。");
        return t;
    }
    const Book book = readBook(zip);
    if (!book.error.isEmpty()) {
        t.error = book.error;
        return t;
    }
    // An empty name takes the first sheet; readBook has already ensured there is at least one.
    const qsizetype index = sheet.isEmpty() ? 0 : book.names.indexOf(sheet);
    if (index < 0) {
        t.error = QStringLiteral("工作簿中没有名为“%1”的工作表。").arg(sheet);
        return t;
    }
    const auto xml = zip.part(book.paths[index]);
    if (!xml) {
        t.error = QStringLiteral("无法读取工作表“%1”，文件可能已经损坏。").arg(book.names[index]);
        return t;
    }
    // Missing styles or shared strings give empty lookups: then no cell counts as a date and any
    // shared index reads as an empty string.
    const Styles styles = readStyles(zip.part(QStringLiteral("xl/styles.xml")).value_or(QByteArray()));
    const QStringList shared =
        readShared(zip.part(QStringLiteral("xl/sharedStrings.xml")).value_or(QByteArray()));

    QXmlStreamReader x(*xml);
    bool haveHeader = false;
    int rowNumber = 0;
    QList<Cell> row;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement() && x.name() == u"row") {
            const QString r = attr(x, "r");
            // Rows without an r attribute are numbered one past the previous row.
            rowNumber = r.isEmpty() ? rowNumber + 1 : r.toInt();
            row.clear();
        } else if (x.isStartElement() && x.name() == u"c") {
            const QString ref = attr(x, "r");
            // A cell without a reference takes the next position in the row.
            const int col = ref.isEmpty() ? int(row.size()) : columnOf(ref);
            const QString type = attr(x, "t");
            const int style = x.attributes().hasAttribute(QLatin1String("s")) ? attr(x, "s").toInt() : -1;
            Cell value;
            // Reads the cell's children up to its end tag; a cell with no <v> or <is> keeps an
            // unset value.
            while (!x.atEnd()) {
                x.readNext();
                if (x.isEndElement() && x.name() == u"c")
                    break;
                if (!x.isStartElement())
                    continue;
                if (x.name() == u"is") {
                    value = readRich(x);
                } else if (x.name() == u"v") {
                    const QString raw = x.readElementText();
                    if (type == u"s") {
                        const int i = raw.toInt();
                        value = i >= 0 && i < shared.size() ? shared[i] : QString();
                    } else if (type == u"str" || type == u"e" || type == u"inlineStr") {
                        value = unescape(raw);
                    } else if (type == u"b") {
                        value = raw == u"1" ? QStringLiteral("是") : QStringLiteral("否");
                    } else if (type == u"d") {
                        // Type "d" holds an ISO date text; its first ten characters are the
                        // yyyy-MM-dd part.
                        value = raw.left(10);
                    } else if (styles.isDate(style)) {
                        value = dateText(raw, book.date1904);
                    } else {
                        value = numberText(raw, styles.zeroPad(style));
                    }
                }
            }
            // Columns outside 0..16383 are dropped. Gaps before a column are filled with unset
            // cells, so each value lands at its own column index.
            if (col >= 0 && col < 16384) {
                while (row.size() <= col)
                    row.append(std::nullopt);
                row[col] = value;
            }
        } else if (x.isEndElement() && x.name() == u"row") {
            // A row counts as empty when every cell is unset or empty; such rows are neither
            // header nor data.
            bool empty = true;
            for (const Cell& c : row)
                empty = empty && (!c || c->isEmpty());
            if (empty)
                continue;
            // The first non-empty row becomes the header, trimmed; each later one is stored with
            // its sheet row number in lines.
            if (!haveHeader) {
                for (const Cell& c : row)
                    t.header << (c ? c->trimmed() : QString());
                haveHeader = true;
            } else {
                t.rows.append(row);
                t.lines.append(rowNumber);
            }
        }
    }
    // Rows read before an XML error stay in the table along with the error.
    if (x.hasError())
        t.error = QStringLiteral("工作表“%1”无法读取（%2），文件可能已经损坏。")
                      .arg(book.names[index], x.errorString());
    else if (!haveHeader)
        t.error = QStringLiteral("工作表“%1”是空的，没有可以导入的内容。").arg(book.names[index]);
    return t;
}

} // namespace Interop
