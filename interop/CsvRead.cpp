/*
 * Turns a file's bytes into a TextTable in two stages. First, decodeText picks UTF-8 or GB18030:
 * detectEncoding checks for a BOM, then weighs strict UTF-8 validity against strict GB18030
 * decoding through ICU, and asks ICU's charset detector when only GBK fits. Then parseCsv runs the
 * one tokenizer, walk, over the decoded text. detectSeparator also runs walk, once per candidate
 * separator, to score the splits. parseCsv runs it once more to take the header and rows. Both
 * callers receive records through a callback and can stop walk by returning false. Each row keeps
 * the physical line where its record began, counting line breaks inside quoted fields.
 */
#include "interop/CsvRead.h"

#include <QStringDecoder>
#include <unicode/ucnv.h>
#include <unicode/ucsdet.h>

#include <memory>

namespace Interop {
namespace {

bool hasUtf8Bom(const QByteArray& b) {
    return b.startsWith("\xEF\xBB\xBF");
}

// Strict UTF-8: the number of multi-byte sequences, or -1 at the first invalid one.
int utf8Sequences(const QByteArray& b) {
    // Only multi-byte sequences are counted, so pure ASCII gives 0 and a lone "é" (C3 A9) gives 1.
    // Lead bytes C0, C1 and anything above F4 are rejected at once, because they can only begin
    // overlong or out-of-range forms.
    int sequences = 0;
    const auto* p = reinterpret_cast<const unsigned char*>(b.constData());
    const qsizetype n = b.size();
    for (qsizetype i = 0; i < n;) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int len = 0;
        char32_t cp = 0;
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            cp = c & 0x07;
        } else {
            return -1;
        }
        // A sequence cut short by the end of the data counts as invalid.
        if (i + len > n)
            return -1;
        for (int k = 1; k < len; ++k) {
            if ((p[i + k] & 0xC0) != 0x80)
                return -1;
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        // Rejects overlong 3- and 4-byte forms, surrogates, and values past U+10FFFF. Overlong
        // 2-byte forms are already excluded by the C2 lower bound. Example: E0 80 80 decodes to 0,
        // which is below 0x800, so the result is -1.
        if ((len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
            (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)))
            return -1;
        ++sequences;
        i += len;
    }
    return sequences;
}

struct ConverterCloser {
    void operator()(UConverter* c) const { ucnv_close(c); }
};

// GB18030 (a superset of GBK) through ICU; nullopt when `strict` and a byte sequence is invalid.
std::optional<QString> fromGb18030(const QByteArray& b, bool strict) {
    UErrorCode status = U_ZERO_ERROR;
    // The unique_ptr closes the converter on every return path.
    std::unique_ptr<UConverter, ConverterCloser> cnv(ucnv_open("GB18030", &status));
    if (U_FAILURE(status))
        return std::nullopt;
    // With the STOP callback, the first invalid byte sequence leaves a failure status instead of a
    // substitute character, so strict mode yields nullopt. The non-strict mode used by decodeText
    // substitutes and carries on.
    if (strict)
        ucnv_setToUCallBack(cnv.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    // GB18030 gives at most one UTF-16 unit per input byte (a 4-byte sequence gives at most two).
    // Size plus one is therefore always enough room, including ICU's terminating NUL.
    QString out(b.size() + 1, Qt::Uninitialized);
    // ucnv_toUChars does nothing when handed a status that is already a failure, so the status is
    // reset here.
    status = U_ZERO_ERROR;
    const int32_t len = ucnv_toUChars(cnv.get(), reinterpret_cast<UChar*>(out.data()), int32_t(out.size()),
                                      b.constData(), int32_t(b.size()), &status);
    if (U_FAILURE(status))
        return std::nullopt;
    out.truncate(len);
    return out;
}

// Whether ICU's detector ranks GB18030 first among the encodings that fit the bytes: bytes of a
// Western code page (José in Windows-1252) are often valid GBK too, but read as nonsense.
bool detectorSaysChinese(const QByteArray& b) {
    UErrorCode status = U_ZERO_ERROR;
    UCharsetDetector* det = ucsdet_open(&status);
    if (U_FAILURE(status))
        return true;
    // The detector sees at most the first 1 << 20 = 1,048,576 bytes.
    ucsdet_setText(det, b.constData(), int32_t(qMin<qsizetype>(b.size(), 1 << 20)), &status);
    const UCharsetMatch* best = U_SUCCESS(status) ? ucsdet_detect(det, &status) : nullptr;
    const char* name = best && U_SUCCESS(status) ? ucsdet_getName(best, &status) : nullptr;
    // Any ICU failure counts as Chinese, so the GBK guess stays sure. Big5 and UTF-8 answers are
    // accepted as Chinese too.
    const bool chinese = !name || U_FAILURE(status) || qstrcmp(name, "GB18030") == 0 ||
                         qstrcmp(name, "Big5") == 0 || qstrcmp(name, "UTF-8") == 0;
    ucsdet_close(det);
    return chinese;
}

bool isAscii(const QByteArray& b) {
    for (char c : b)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

} // namespace

// Pure ASCII is valid in both encodings and is returned as sure UTF-8. A non-ASCII byte either
// starts a valid sequence or makes utf8Sequences return -1, so past that check the count is never
// 0.
EncodingGuess detectEncoding(const QByteArray& bytes) {
    EncodingGuess g;
    if (hasUtf8Bom(bytes)) {
        g.bom = true;
        return g;
    }
    if (isAscii(bytes))
        return g;
    const int sequences = utf8Sequences(bytes);
    const bool gbValid = fromGb18030(bytes, true).has_value();
    // Chinese in GBK is almost never valid UTF-8 for more than a few characters; a few
    // characters valid in both could be either.
    if (sequences > 3 || (sequences > 0 && !gbValid))
        return g;
    // The bytes are not UTF-8 but decode as GB18030: GBK, kept sure unless the detector prefers a
    // non-Chinese encoding.
    if (sequences < 0 && gbValid) {
        g.encoding = Encoding::Gbk;
        if (detectorSaysChinese(bytes))
            return g;
        g.sure = false;
        g.why = QStringLiteral("文件不是 UTF-8 文本；按 GBK 读出的文字不像中文，可能是其他语言的编码。");
        return g;
    }
    // Two cases reach here. Either the bytes are valid in neither encoding (reported as Gbk), or
    // they hold 1 to 3 multi-byte sequences valid in both (reported as Utf8). Both are marked
    // unsure.
    g.sure = false;
    if (sequences < 0) {
        g.encoding = Encoding::Gbk;
        g.why = QStringLiteral(
            "文件既不是有效的 UTF-8 文本，也不是有效的 GBK 文本，可能已损坏或使用了其他编码。");
    } else {
        g.why = QStringLiteral("文件中的中文太少，无法确定它是 UTF-8 还是 GBK 编码。");
    }
    return g;
}

QString decodeText(const QByteArray& bytes, Encoding encoding) {
    // Auto takes the detected encoding even when the guess is unsure.
    if (encoding == Encoding::Auto)
        encoding = detectEncoding(bytes).encoding;
    if (encoding == Encoding::Gbk)
        return fromGb18030(bytes, false).value_or(QString());
    const QByteArray body = hasUtf8Bom(bytes) ? bytes.mid(3) : bytes;
    return QString::fromUtf8(body);
}

QString encodingName(Encoding encoding) {
    switch (encoding) {
    case Encoding::Gbk:
        return QStringLiteral("gbk");
    case Encoding::Utf8:
        return QStringLiteral("utf-8");
    case Encoding::Auto:
        break;
    }
    // Auto falls through the switch to this return.
    return QStringLiteral("auto");
}

std::optional<Encoding> encodingFromName(const QString& name) {
    // Case and surrounding spaces are ignored. gb2312 and gb18030 both map to Gbk because decoding
    // always goes through GB18030. Any other name gives nullopt.
    const QString n = name.trimmed().toLower();
    if (n == u"utf-8" || n == u"utf8")
        return Encoding::Utf8;
    if (n == u"gbk" || n == u"gb18030" || n == u"gb2312")
        return Encoding::Gbk;
    return std::nullopt;
}

namespace {

// Walks records; `took(fields, startLine)` for each; returns false with the line of an open quote.
template <typename F> bool walk(const QString& text, QChar sep, F&& took, int* openLine) {
    // quoted marks that the current field began with a quote; inQuotes marks being inside it. any
    // marks that the record has seen something, so a record holding only "" is still delivered.
    // line counts physical lines; start is the line the current record began on.
    QList<Cell> fields;
    QString field;
    bool quoted = false, inQuotes = false, any = false;
    int line = 1, start = 1;
    const qsizetype n = text.size();
    auto endField = [&] {
        fields.append(field);
        field.clear();
        quoted = false;
    };
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (inQuotes) {
            if (c == u'"') {
                // Inside quotes a doubled quote becomes one literal quote, and a single quote
                // closes the quoting.
                if (i + 1 < n && text[i + 1] == u'"') {
                    field += u'"';
                    ++i;
                } else {
                    inQuotes = false;
                }
            } else {
                // A line break inside quotes still advances the line count. CRLF is counted once,
                // at its LF; a bare CR counts on its own.
                if (c == u'\n' || (c == u'\r' && !(i + 1 < n && text[i + 1] == u'\n')))
                    ++line;
                field += c;
            }
            continue;
        }
        // A quote opens quoting only at the start of an empty field, and only once per field.
        // Elsewhere it is literal: a"b stays a"b, and "ab"c gives abc.
        if (c == u'"' && field.isEmpty() && !quoted) {
            inQuotes = quoted = any = true;
        } else if (c == sep) {
            endField();
            any = true;
        } else if (c == u'\r' || c == u'\n') {
            if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
                ++i;
            endField();
            // A blank line (one empty field, nothing seen) is skipped. A line of separators only
            // still gives a record of empty fields.
            if (any || fields.size() > 1 || !fields.first()->isEmpty())
                if (!took(fields, start))
                    return true;
            fields.clear();
            any = false;
            start = ++line;
        } else {
            field += c;
            any = true;
        }
    }
    // An open quote at the end reports the line where its record began, not the last line.
    if (inQuotes) {
        *openLine = start;
        return false;
    }
    // Delivers a last record that has no trailing line break. A trailing line break leaves any
    // false and the field empty, so no empty record is added. took's answer is not needed here.
    if (any || !field.isEmpty()) {
        endField();
        took(fields, start);
    }
    return true;
}

} // namespace

QChar detectSeparator(const QString& text) {
    QChar best = u',';
    int bestScore = -1;
    // Each candidate is scored as (records with the header's field count) × 1000 + header field
    // count, over at most 20 records. Example: ';' splits all 20 records into 5 fields, scoring
    // 20005. ',' splits the header into 2 but only 3 records match, scoring 3002. ';' wins. Ties
    // keep the earlier candidate. A header of fewer than 2 fields disqualifies the candidate, and
    // if none qualifies the result is a comma.
    for (QChar sep : {QChar(u','), QChar(u';'), QChar(u'\t')}) {
        QList<int> counts;
        int open = 0;
        walk(
            text, sep,
            [&](const QList<Cell>& f, int) {
                counts << int(f.size());
                // Returning false once 20 counts are taken makes walk stop.
                return counts.size() < 20;
            },
            &open);
        if (counts.isEmpty() || counts.first() < 2)
            continue;
        // Records with as many fields as the header count; wider splits break ties.
        int same = 0;
        for (int c : counts)
            same += c == counts.first();
        const int score = same * 1000 + counts.first();
        if (score > bestScore) {
            bestScore = score;
            best = sep;
        }
    }
    return best;
}

TextTable parseCsv(const QString& text, QChar separator) {
    if (separator.isNull())
        separator = detectSeparator(text);
    TextTable t;
    bool haveHeader = false;
    int open = 0;
    // The first record delivered becomes the header, with its cells trimmed. Later records are
    // kept as they are, each with its start line. Blank lines never reach the callback, so the
    // header is the first non-blank record.
    const bool closed = walk(
        text, separator,
        [&](const QList<Cell>& f, int line) {
            if (!haveHeader) {
                for (const Cell& c : f)
                    t.header << c->trimmed();
                haveHeader = true;
            } else {
                t.rows.append(f);
                t.lines.append(line);
            }
            return true;
        },
        &open);
    // An unclosed quote takes precedence over the empty-file error. The rows read before it stay
    // in the table.
    if (!closed)
        t.error = QStringLiteral("第 %1 行开始的引号没有结束，文件可能不完整。").arg(open);
    else if (!haveHeader)
        t.error = QStringLiteral("文件是空的，没有可以导入的内容。");
    return t;
}

TextTable readCsv(const QByteArray& bytes, Encoding encoding) {
    return parseCsv(decodeText(bytes, encoding));
}

} // namespace Interop
