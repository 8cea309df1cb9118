#include "scan/CardReader.h"

#include "scan/CardWords.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QRegularExpression>
#include <QTransform>
#include <array>
#include <atomic>

#include <csetjmp>
#include <cstdio>
#include <leptonica/allheaders.h>
#include <omp.h>
#include <png.h>
#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>
#include <tesseract/osdetect.h>

namespace Scan {
namespace {

// A photo is read at most this large: enough for a card that fills a third of the frame, and
// a few tens of megabytes whatever size the file has.
constexpr int LoadSide = 4000;
// Below this the orientation detector is guessing; the rotations are then compared by how
// sure the recogniser is of their text.
constexpr float SureOrientation = 1.5f;
// A mean line confidence from which the upright guess is kept without trying the others.
constexpr float GoodConfidence = 72.0f;
// A word read less surely than this is read again on its own.
constexpr float SureWord = 88.0f;
// A short part read less surely than this is a mark on the card, not text.
constexpr float Speck = 40.0f;
// Grey levels: text on a card stands out from the paper by far more than this.
constexpr int PlainContrast = 60;

struct PixDeleter {
    void operator()(Pix* p) const { pixDestroy(&p); }
};
using PixPtr = std::unique_ptr<Pix, PixDeleter>;

PixPtr toPix(const QImage& grey) {
    PixPtr pix(pixCreate(grey.width(), grey.height(), 8));
    l_uint32* data = pixGetData(pix.get());
    const int wpl = pixGetWpl(pix.get());
    for (int y = 0; y < grey.height(); ++y) {
        const uchar* src = grey.constScanLine(y);
        l_uint32* line = data + y * wpl;
        for (int x = 0; x < grey.width(); ++x)
            SET_DATA_BYTE(line, x, src[x]);
    }
    return pix;
}

QImage toImage(Pix* pix) {
    const int w = pixGetWidth(pix), h = pixGetHeight(pix);
    QImage image(w, h, QImage::Format_Grayscale8);
    const l_uint32* data = pixGetData(pix);
    const int wpl = pixGetWpl(pix);
    for (int y = 0; y < h; ++y) {
        uchar* dst = image.scanLine(y);
        const l_uint32* line = data + y * wpl;
        for (int x = 0; x < w; ++x)
            dst[x] = GET_DATA_BYTE(line, x);
    }
    return image;
}

// Han characters with a space between them were one word on the card: the recogniser splits
// Chinese into single characters.
QString joinHan(QString text) {
    static const QRegularExpression gap(QStringLiteral("(?<=\\p{Han}) (?=\\p{Han})"));
    text.replace(gap, QString());
    return text.trimmed();
}

// The spread of grey levels between the darkest and lightest half percent of the image.
int contrast(const QImage& grey) {
    std::array<qint64, 256> counts{};
    for (int y = 0; y < grey.height(); ++y) {
        const uchar* line = grey.constScanLine(y);
        for (int x = 0; x < grey.width(); ++x)
            ++counts[line[x]];
    }
    const qint64 tail = qint64(grey.width()) * grey.height() / 200;
    int low = 0, high = 255;
    for (qint64 seen = 0; low < 255 && (seen += counts[size_t(low)]) <= tail;)
        ++low;
    for (qint64 seen = 0; high > 0 && (seen += counts[size_t(high)]) <= tail;)
        --high;
    return high - low;
}

// A piece of a recognised line: its words up to a wide gap (a name with its title beside it).
struct Part {
    QString text;
    QRect box;
    float confidence = 0;
    int em = 0;
};

// Where part `i` of a line is read again on its own: a margin around it, but not into the parts
// beside it.
QRect pieceArea(const QList<Part>& parts, qsizetype i, const QSize& page) {
    const QRect& box = parts[i].box;
    const int pad = box.height() / 4;
    const int leftRoom = i > 0 ? (box.left() - parts[i - 1].box.right()) / 2 : pad;
    const int rightRoom = i + 1 < parts.size() ? (parts[i + 1].box.left() - box.right()) / 2 : pad;
    return box.adjusted(-std::min(pad, leftRoom), -pad, std::min(pad, rightRoom), pad)
        .intersected(QRect(QPoint(), page));
}

// The runs of type of different sizes in `area` of the page (a name with its title in smaller type
// beside it), each with the box of its ink; one box when the type is all of one size. The
// recogniser reads a line at the height of its largest type, and the smaller beside it as marks.
QList<QRect> splitBySize(Pix* pix, const QRect& area) {
    const int w = area.width(), h = area.height();
    if (w < 8 || h < 8)
        return {area};
    const l_uint32* data = pixGetData(pix);
    const int wpl = pixGetWpl(pix);
    const auto grey = [&](int x, int y) {
        return int(GET_DATA_BYTE(data + (area.top() + y) * wpl, area.left() + x));
    };
    int darkest = 255, lightest = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            darkest = std::min(darkest, grey(x, y));
            lightest = std::max(lightest, grey(x, y));
        }
    if (lightest - darkest < PlainContrast)
        return {area};
    const int ink = (darkest + lightest) / 2;
    // Columns with ink, gathered into runs; a gap of a quarter of the height or more parts them
    // (characters of one word stand closer).
    struct Run {
        int left, right, top, bottom;
    };
    QList<Run> runs;
    int gap = h;
    for (int x = 0; x < w; ++x) {
        int top = h, bottom = -1;
        for (int y = 0; y < h; ++y)
            if (grey(x, y) < ink) {
                top = std::min(top, y);
                bottom = y;
            }
        if (bottom < 0) {
            ++gap;
            continue;
        }
        if (runs.isEmpty() || gap >= h / 4)
            runs.append({x, x, top, bottom});
        Run& r = runs.last();
        r.right = x;
        r.top = std::min(r.top, top);
        r.bottom = std::max(r.bottom, bottom);
        gap = 0;
    }
    // Neighbouring runs of about the same height of ink are one piece; a mark much narrower than
    // it is high (a colon, a bar) goes with the piece before it.
    QList<Run> pieces;
    for (const Run& r : runs) {
        const int height = r.bottom - r.top + 1;
        if (!pieces.isEmpty()) {
            Run& p = pieces.last();
            const int had = p.bottom - p.top + 1;
            const bool mark = (r.right - r.left + 1) * 2 < height;
            if (mark || (height * 10 >= had * 7 && had * 10 >= height * 7)) {
                p.right = r.right;
                p.top = std::min(p.top, r.top);
                p.bottom = std::max(p.bottom, r.bottom);
                continue;
            }
        }
        pieces.append(r);
    }
    QList<QRect> out;
    for (const Run& p : pieces)
        out << QRect(area.left() + p.left, area.top() + p.top, p.right - p.left + 1, p.bottom - p.top + 1);
    return out.size() > 1 ? out : QList<QRect>{area};
}

// The commonest grey of a piece: its paper.
l_uint32 paperOf(Pix* pix) {
    std::array<int, 256> counts{};
    const int w = int(pixGetWidth(pix)), h = int(pixGetHeight(pix)), wpl = pixGetWpl(pix);
    const l_uint32* data = pixGetData(pix);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            ++counts[GET_DATA_BYTE(data + y * wpl, x)];
    return l_uint32(std::max_element(counts.begin(), counts.end()) - counts.begin());
}

// The grey of the margin a piece is read with: its paper where that is light (white around a grey
// card would make the recogniser's threshold take the paper for ink), else white, so that a logo's
// light type on a dark ground stays a mark.
l_uint32 marginOf(Pix* pix) {
    const l_uint32 paper = paperOf(pix);
    return paper >= 128 ? paper : 255;
}

// Part `i` of a line cut from the page with the margin pieceArea() gives it; null when it cannot be.
PixPtr pieceOf(Pix* page, const QList<Part>& parts, qsizetype i) {
    const QRect area = pieceArea(parts, i, QSize(int(pixGetWidth(page)), int(pixGetHeight(page))));
    Box* clip = boxCreate(area.left(), area.top(), area.width(), area.height());
    PixPtr piece(pixClipRectangle(page, clip, nullptr));
    boxDestroy(&clip);
    return piece;
}

// A piece with a margin of its paper around it, a third of its height unless `margin` is given,
// to keep the strokes off the edge; null for a null piece.
PixPtr framed(Pix* piece, int margin = -1) {
    if (!piece)
        return nullptr;
    if (margin < 0)
        margin = int(pixGetHeight(piece)) / 3 + 4;
    return PixPtr(pixAddBorder(piece, margin, marginOf(piece)));
}

// The letter runs of the card's Latin text: its mail and web domains and an English line spell
// the company's and the person's names in pinyin.
QStringList latinWords(const QList<QList<Part>>& lines) {
    QStringList texts;
    for (const auto& parts : lines)
        for (const Part& part : parts)
            texts << part.text;
    return CardWords::latinWords(texts);
}

QString cancelledMessage() {
    return QStringLiteral("已取消识别");
}

// A PNG larger than asked for, read a row at a time and averaged down by a whole factor as it
// comes: Qt's PNG reader would hold the full image first (1.2 GB for 20000 × 15000 pixels).
// Null when libpng cannot read it.
QImage readPngScaled(const QString& path, int maxSide) {
    FILE* file = std::fopen(QFile::encodeName(path).constData(), "rb");
    if (!file)
        return {};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    QImage out;
    std::vector<png_byte> row;
    std::vector<quint32> sum;
    if (png && info && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        png_read_info(png, info);
        const int width = int(png_get_image_width(png, info));
        const int height = int(png_get_image_height(png, info));
        const int type = png_get_color_type(png, info);
        if (png_get_interlace_type(png, info) == PNG_INTERLACE_NONE && width > 0 && height > 0) {
            // Everything as 8-bit grey: the card is read in grey anyway.
            png_set_strip_16(png);
            png_set_strip_alpha(png);
            if (type == PNG_COLOR_TYPE_PALETTE)
                png_set_palette_to_rgb(png);
            if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA)
                png_set_expand_gray_1_2_4_to_8(png);
            if (type & PNG_COLOR_MASK_COLOR)
                png_set_rgb_to_gray_fixed(png, 1, -1, -1);
            png_read_update_info(png, info);
            const int factor = (std::max(width, height) + maxSide - 1) / maxSide;
            const int w = width / factor, h = height / factor;
            if (w > 0 && h > 0 && png_get_rowbytes(png, info) == png_size_t(width)) {
                out = QImage(w, h, QImage::Format_Grayscale8);
                row.resize(size_t(width));
                sum.assign(size_t(w), 0);
                for (int y = 0; y < h * factor; ++y) {
                    png_read_row(png, row.data(), nullptr);
                    for (int x = 0; x < w * factor; ++x)
                        sum[size_t(x / factor)] += row[size_t(x)];
                    if (y % factor == factor - 1) {
                        uchar* line = out.scanLine(y / factor);
                        for (int x = 0; x < w; ++x)
                            line[x] = uchar(sum[size_t(x)] / quint32(factor * factor));
                        std::fill(sum.begin(), sum.end(), 0);
                    }
                }
            }
        }
    } else {
        out = QImage();
    }
    png_destroy_read_struct(png ? &png : nullptr, info ? &info : nullptr, nullptr);
    std::fclose(file);
    return out;
}

} // namespace

struct CardReader::Private {
    tesseract::TessBaseAPI api;
    tesseract::TessBaseAPI osd;
    bool tried = false;
    bool apiReady = false;
    bool osdReady = false;
    QString setupError;
    std::atomic<bool> cancel{false};
    bool cancelled = false;
    std::function<void(int)> progress;
    tesseract::PageSegMode pageMode = tesseract::PSM_AUTO;
    // The model of all simplified Han type, where it is installed: a second opinion on a
    // character the language model misreads. Loaded when first needed.
    tesseract::TessBaseAPI script;
    bool scriptTried = false;
    bool scriptReady = false;

    static bool cancelFunc(void* self, int) { return static_cast<Private*>(self)->cancel.load(); }
    static bool progressFunc(tesseract::ETEXT_DESC* monitor, int, int, int, int) {
        auto* self = static_cast<Private*>(monitor->cancel_this);
        if (self->progress)
            self->progress(monitor->progress);
        return true;
    }

    void setUp();
    // The orientation as the detector sees it: the clockwise turn that makes `pix` upright.
    int detectTurn(Pix* pix, float* confidence);
    // Recognises `pix`; false when cancelled.
    // Recognises `pix`; false when cancelled. `again`: unsure and large parts are read again on
    // their own (slower, better).
    // `parts`, when given, gets the parts each line is made of.
    bool recognise(Pix* pix, QList<TextLine>* lines, bool again, QList<QList<Part>>* parts = nullptr);
    // Han parts the card's Latin words bear out only in part (鼎盛 read as 易盛 beside
    // "dingsheng.com") read again at other sizes and with the script model; characters a reading
    // spells as the Latin does replace those read before. False when cancelled.
    bool checkSpelling(Pix* pix, QList<QList<Part>>* lines, tesseract::ETEXT_DESC* monitor);
    // Lines in type much larger than the rest (a name) that the reading of the whole card left
    // out, put in among `lines` by where they stand.
    bool addLargeLines(Pix* pix, QList<TextLine>* lines);
    // The other ways a piece is read to check its spelling: model and scale, likeliest first.
    QList<std::pair<tesseract::TessBaseAPI*, float>> otherReadings();
    // The text of one line piece, read by `model` at `scale` with a margin of its paper.
    static QString readPiece(tesseract::TessBaseAPI& model, const QImage& piece, float scale,
                             tesseract::ETEXT_DESC* monitor);
    // The text of one framed line and the recogniser's mean confidence in it. `lostType`: the
    // line is known to hold text, worth a second threshold when the first finds none.
    static QString readLine(tesseract::TessBaseAPI& model, Pix* line, tesseract::ETEXT_DESC* monitor,
                            float* confidence, bool lostType);
    // A line from its parts: their texts with a wide gap between, their box and mean confidence.
    static TextLine lineOf(const QList<Part>& parts);
    static float meanConfidence(const QList<TextLine>& lines);
};

void CardReader::Private::setUp() {
    tried = true;
    // Leptonica's notes on images go to stderr; only its errors are worth seeing.
    setMsgSeverity(L_SEVERITY_ERROR);
    // Warnings about the image go nowhere: the caller shows what matters in its own words.
    if (api.Init(nullptr, "chi_sim+eng", tesseract::OEM_LSTM_ONLY) != 0) {
        setupError = QStringLiteral("缺少文字识别数据（tesseract-ocr-chi-sim），请安装后再试");
        return;
    }
    std::vector<std::string> loaded;
    api.GetLoadedLanguagesAsVector(&loaded);
    const auto has = [&](const char* lang) {
        return std::find(loaded.begin(), loaded.end(), lang) != loaded.end();
    };
    if (!has("chi_sim")) {
        setupError = QStringLiteral("缺少文字识别数据（tesseract-ocr-chi-sim），请安装后再试");
        return;
    }
    if (!has("eng")) {
        setupError = QStringLiteral("缺少文字识别数据（tesseract-ocr-eng），请安装后再试");
        return;
    }
    api.SetVariable("debug_file", "/dev/null");
    // Chinese words are not split by spaces; the gaps a card has between its parts are kept.
    api.SetVariable("preserve_interword_spaces", "1");
    // A card on its side is turned before it is read; read sideways, its lines would get boxes on
    // the sideways image and would not tell the turns apart.
    api.SetVariable("textord_tabfind_vertical_text", "0");
    // One block read line by line does better on cards than the page layout analysis, which
    // takes the labels (手机：, 电话：) for a column of their own.
    pageMode = tesseract::PSM_SINGLE_BLOCK;
    apiReady = true;
    // Without the orientation data a card is tried in its four turns when it reads badly.
    if (osd.Init(nullptr, "osd", tesseract::OEM_TESSERACT_ONLY) == 0) {
        osd.SetVariable("debug_file", "/dev/null");
        osd.SetPageSegMode(tesseract::PSM_OSD_ONLY);
        osdReady = true;
    }
}

int CardReader::Private::detectTurn(Pix* pix, float* confidence) {
    *confidence = 0;
    if (!osdReady)
        return 0;
    osd.SetImage(pix);
    osd.SetSourceResolution(300);
    int degrees = 0;
    const char* script = nullptr;
    float scriptConfidence = 0;
    if (!osd.DetectOrientationScript(&degrees, confidence, &script, &scriptConfidence))
        return 0;
    // The detector gives how far the page is turned clockwise; turning it back is the rest.
    return (360 - degrees) % 360;
}

bool CardReader::Private::recognise(Pix* pix, QList<TextLine>* lines, bool again,
                                    QList<QList<Part>>* partsOut) {
    lines->clear();
    if (partsOut)
        partsOut->clear();
    api.SetPageSegMode(pageMode);
    api.SetImage(pix);
    api.SetSourceResolution(300);
    tesseract::ETEXT_DESC monitor;
    monitor.cancel = &Private::cancelFunc;
    monitor.cancel_this = this;
    monitor.progress_callback2 = &Private::progressFunc;
    if (api.Recognize(&monitor) != 0 || cancel.load())
        return false;

    // The words of each line, in parts where the line has a wide gap (a name with its title
    // beside it): large or unsure parts are read again on their own below.
    QList<QList<Part>> found;
    std::unique_ptr<tesseract::ResultIterator> it(api.GetIterator());
    if (!it)
        return true;
    do {
        int left = 0, top = 0, right = 0, bottom = 0;
        QList<Part> parts;
        do {
            std::unique_ptr<char[]> utf8(it->GetUTF8Text(tesseract::RIL_WORD));
            if (!utf8 || !it->BoundingBox(tesseract::RIL_WORD, &left, &top, &right, &bottom))
                continue;
            const QRect box(QPoint(left, top), QPoint(right - 1, bottom - 1));
            const QString word = QString::fromUtf8(utf8.get()).trimmed();
            const float confidence = it->Confidence(tesseract::RIL_WORD);
            if (word.isEmpty())
                continue;
            // The size of the type: a Han character is as wide as the type is high, whatever its
            // strokes; a Latin word is about half as wide a letter.
            const int em = std::max(box.height(), int(box.width() / std::max<qsizetype>(1, word.size())));
            if (!parts.isEmpty()) {
                Part& part = parts.last();
                const int small = std::min(em, part.em);
                const int gap = box.left() - part.box.right();
                // After a wide gap comes another part of the line. (The recogniser's word boxes
                // are too rough to tell type sizes apart.)
                if (gap <= small * 4 / 5) {
                    const int before = part.text.size();
                    if (gap > small / 4)
                        part.text += u' ';
                    part.text += word;
                    part.box = part.box.united(box);
                    part.confidence =
                        (part.confidence * before + confidence * word.size()) / (before + word.size());
                    continue;
                }
            }
            parts.append({word, box, confidence, em});
        } while (!it->IsAtFinalElement(tesseract::RIL_TEXTLINE, tesseract::RIL_WORD) &&
                 it->Next(tesseract::RIL_WORD));
        if (!parts.isEmpty())
            found.append(parts);
    } while (it->Next(tesseract::RIL_TEXTLINE));
    it.reset();

    QList<int> heights;
    for (const auto& parts : found)
        for (const Part& part : parts)
            heights.append(part.box.height());
    std::sort(heights.begin(), heights.end());
    const int usual = heights.isEmpty() ? 0 : heights[heights.size() / 2];

    api.SetPageSegMode(tesseract::PSM_SINGLE_LINE);
    const int width = int(pixGetWidth(pix)), height = int(pixGetHeight(pix));
    for (auto& parts : found) {
        if (!again)
            break;
        for (qsizetype i = 0; i < parts.size(); ++i) {
            if (usual > 0 && parts[i].box.height() > usual * 3 / 2) {
                // Large type with smaller beside it: each size is read on its own.
                const QRect area = pieceArea(parts, i, QSize(width, height));
                const QList<QRect> pieces = splitBySize(
                    pix, QRect(area.left(), parts[i].box.top(), area.width(), parts[i].box.height()));
                if (pieces.size() > 1) {
                    parts.removeAt(i);
                    for (qsizetype k = 0; k < pieces.size(); ++k)
                        parts.insert(i + k, Part{QString(), pieces[k], 0.f, pieces[k].height()});
                }
            }
            Part& part = parts[i];
            if (part.confidence >= SureWord && part.box.height() < usual * 3 / 2)
                continue;
            if (cancel.load())
                return false;
            const PixPtr piece = pieceOf(pix, parts, i);
            if (!piece)
                continue;
            // Large type (a name) is tried at its own size and at the size of the rest of the
            // card; the recogniser's surer reading wins. A margin of paper keeps the strokes off
            // the edge.
            QList<float> scales{1.0f};
            if (usual > 0 && part.box.height() > usual * 3 / 2)
                scales << float(usual) * 1.3f / float(part.box.height());
            for (float scale : scales) {
                PixPtr sized(scale < 1.0f ? pixScale(piece.get(), scale, scale) : pixClone(piece.get()));
                const PixPtr strip = framed(sized.get());
                if (!strip)
                    continue;
                float confidence = 0;
                // A piece read as a letter or two is as likely a logo's stroke as lost type.
                const QString again = readLine(api, strip.get(), &monitor, &confidence, part.text.size() > 2);
                if (!again.isEmpty() && confidence > part.confidence) {
                    part.text = again;
                    part.confidence = confidence;
                }
            }
        }
    }
    if (again && !checkSpelling(pix, &found, &monitor))
        return false;
    api.SetPageSegMode(pageMode);

    for (const auto& parts : found) {
        QList<Part> kept;
        for (const Part& part : parts) {
            // Specks and a logo's strokes read as a letter or two nobody is sure of.
            if (part.confidence < Speck && part.text.size() <= 3)
                continue;
            kept << part;
        }
        const TextLine line = lineOf(kept);
        if (line.text.isEmpty())
            continue;
        lines->append(line);
        if (partsOut)
            partsOut->append(kept);
    }
    return !cancel.load();
}

TextLine CardReader::Private::lineOf(const QList<Part>& parts) {
    QStringList texts;
    QRect box;
    double sum = 0, weight = 0;
    for (const Part& part : parts) {
        texts << joinHan(part.text);
        box = box.united(part.box);
        sum += part.confidence * part.text.size();
        weight += part.text.size();
    }
    return {texts.join(QStringLiteral("  ")).trimmed(), box, weight > 0 ? float(sum / weight) : 0.f};
}

bool CardReader::Private::checkSpelling(Pix* pix, QList<QList<Part>>* lines, tesseract::ETEXT_DESC* monitor) {
    const QStringList words = latinWords(*lines);
    if (words.isEmpty())
        return true;
    for (auto& parts : *lines) {
        for (qsizetype i = 0; i < parts.size(); ++i) {
            Part& part = parts[i];
            if (part.confidence >= SureWord)
                continue;
            const QList<bool> before = CardWords::speltInLatin(part.text, words);
            const auto count = [](const QList<bool>& marks) {
                return int(std::count(marks.begin(), marks.end(), true));
            };
            const int han = int(before.size());
            // Worth the time only where some of it is spelt already: a misread character beside
            // ones the Latin bears out.
            if (han < 2 || count(before) == han || !CardWords::sharesSyllable(part.text, words))
                continue;
            const PixPtr piece = pieceOf(pix, parts, i);
            if (!piece)
                continue;
            const QImage image = toImage(piece.get());
            QString best;
            QList<bool> bestMarks;
            for (const auto& [model, scale] : otherReadings()) {
                if (cancel.load())
                    return false;
                const QString text = readPiece(*model, image, scale, monitor);
                QString hanText;
                for (QChar c : text)
                    if (CardWords::isHan(c))
                        hanText += c;
                // The same number of characters: a reading that drops or adds one is no better.
                if (hanText.size() != han)
                    continue;
                const QList<bool> marks = CardWords::speltInLatin(hanText, words);
                // The first reading that spells more is taken: the others cost time and would
                // only be another guess.
                if (count(marks) > count(before)) {
                    best = hanText;
                    bestMarks = marks;
                    break;
                }
            }
            if (best.isEmpty())
                continue;
            // Only what the Latin bears out is changed.
            qsizetype k = 0;
            for (QChar& c : part.text) {
                if (!CardWords::isHan(c))
                    continue;
                if (bestMarks[k] && !before[k])
                    c = best[k];
                ++k;
            }
        }
    }
    return true;
}

bool CardReader::Private::addLargeLines(Pix* pix, QList<TextLine>* lines) {
    if (lines->isEmpty())
        return true;
    QList<int> heights;
    for (const TextLine& line : *lines)
        heights.append(line.box.height());
    std::sort(heights.begin(), heights.end());
    const int usual = heights[heights.size() / 2];
    // The recogniser reads type two or three times the size of the rest badly, or takes it for
    // marks. With the sure lines of usual size painted over, the rest of the card is read at half its
    // size, where the large type is of the usual size.
    PixPtr rest(pixCopy(nullptr, pix));
    if (!rest)
        return true;
    for (const TextLine& line : *lines) {
        // Pieces of large type read as marks are left for the second reading.
        if (line.box.height() > usual * 4 / 3 || line.confidence < GoodConfidence || line.text.size() < 4)
            continue;
        Box* box = boxCreate(line.box.left(), line.box.top(), line.box.width(), line.box.height());
        pixSetInRect(rest.get(), box);
        boxDestroy(&box);
    }
    PixPtr half(pixScale(rest.get(), 0.5f, 0.5f));
    QList<TextLine> found;
    QList<QList<Part>> foundParts;
    if (!half || !recognise(half.get(), &found, false, &foundParts))
        return !cancel.load();
    for (qsizetype n = 0; n < found.size(); ++n) {
        TextLine line = found[n];
        line.box = QRect(line.box.topLeft() * 2, line.box.size() * 2);
        if (line.confidence < GoodConfidence || line.text.size() < 2 || line.box.height() < usual * 4 / 3)
            continue;
        // It takes the place of what the full-size reading made of the same place.
        bool surer = true;
        QList<qsizetype> replaced;
        for (qsizetype i = 0; i < lines->size(); ++i) {
            const QRect& had = (*lines)[i].box;
            const QRect both = had.intersected(line.box);
            if (both.width() * both.height() * 2 > had.width() * had.height()) {
                replaced << i;
                surer = surer && (*lines)[i].confidence <= line.confidence + 10;
            }
        }
        if (!surer)
            continue;
        // Smaller type beside the large (a title) is a mark or two at half size: it is read
        // again at full size on its own.
        QList<Part>& parts = foundParts[n];
        int tallest = 0;
        for (Part& part : parts) {
            part.box = QRect(part.box.topLeft() * 2, part.box.size() * 2);
            tallest = std::max(tallest, part.box.height());
        }
        bool changed = false;
        for (qsizetype i = 0; i < parts.size(); ++i) {
            if (tallest <= usual * 3 / 2 || parts[i].box.height() * 10 >= tallest * 6)
                continue;
            if (cancel.load())
                return false;
            const PixPtr piece = pieceOf(pix, parts, i);
            const PixPtr strip = framed(piece.get());
            if (!strip)
                continue;
            api.SetPageSegMode(tesseract::PSM_SINGLE_LINE);
            float confidence = 0;
            const QString text = readLine(api, strip.get(), nullptr, &confidence, true);
            api.SetPageSegMode(pageMode);
            if (!text.isEmpty() && confidence >= Speck) {
                parts[i].text = text;
                parts[i].confidence = confidence;
                changed = true;
            }
        }
        if (changed)
            line = lineOf(parts);
        for (qsizetype k = replaced.size() - 1; k >= 0; --k)
            lines->removeAt(replaced[k]);
        qsizetype at = 0;
        while (at < lines->size() && (*lines)[at].box.center().y() < line.box.center().y())
            ++at;
        lines->insert(at, line);
    }
    return true;
}

QList<std::pair<tesseract::TessBaseAPI*, float>> CardReader::Private::otherReadings() {
    if (!scriptTried) {
        scriptTried = true;
        // Tesseract reports a missing file on stderr; it is optional, so look first.
        const QString file = QString::fromUtf8(api.GetDatapath()) + QStringLiteral("/HanS.traineddata");
        if (QFileInfo::exists(file) &&
            script.Init(api.GetDatapath(), "HanS", tesseract::OEM_LSTM_ONLY) == 0) {
            script.SetVariable("debug_file", "/dev/null");
            script.SetVariable("preserve_interword_spaces", "1");
            scriptReady = true;
        }
    }
    // Tesseract reads some dense characters at one size and not at another, differently in each
    // model; these are the sizes that found them on drawn and photographed cards.
    QList<std::pair<tesseract::TessBaseAPI*, float>> out;
    if (scriptReady)
        out << std::pair{&script, 1.0f};
    out << std::pair{&api, 0.7f};
    if (scriptReady)
        out << std::pair{&script, 0.6f};
    out << std::pair{&api, 0.5f};
    if (scriptReady)
        out << std::pair{&script, 0.8f};
    return out;
}

QString CardReader::Private::readPiece(tesseract::TessBaseAPI& model, const QImage& piece, float scale,
                                       tesseract::ETEXT_DESC* monitor) {
    const QImage sized = scale == 1.0f ? piece
                                       : piece.scaled(piece.size() * qreal(scale), Qt::IgnoreAspectRatio,
                                                      Qt::SmoothTransformation);
    if (sized.width() < 4 || sized.height() < 4)
        return {};
    PixPtr pix = toPix(sized);
    const PixPtr strip = framed(pix.get(), 20);
    if (!strip)
        return {};
    model.SetPageSegMode(tesseract::PSM_SINGLE_LINE);
    float confidence = 0;
    return readLine(model, strip.get(), monitor, &confidence, true);
}

QString CardReader::Private::readLine(tesseract::TessBaseAPI& model, Pix* line,
                                      tesseract::ETEXT_DESC* monitor, float* confidence, bool lostType) {
    const auto once = [&] {
        model.SetImage(line);
        model.SetSourceResolution(300);
        if (model.Recognize(monitor) != 0)
            return QString();
        std::unique_ptr<char[]> utf8(model.GetUTF8Text());
        *confidence = float(model.MeanTextConf());
        return utf8 ? QString::fromUtf8(utf8.get()).trimmed() : QString();
    };
    QString text = once();
    // Light type on a dark ground is a logo's more often than lost.
    if (!lostType || (!text.isEmpty() && *confidence >= Speck) || paperOf(line) < 128)
        return text;
    // The global threshold that suits a whole card sometimes loses a small piece's type
    // altogether; Leptonica's tiled threshold finds it there (and does worse on whole cards).
    model.SetVariable("thresholding_method", "1");
    float tiled = 0;
    std::swap(tiled, *confidence);
    const QString again = once();
    model.SetVariable("thresholding_method", "0");
    if (!again.isEmpty() && *confidence > tiled)
        return again;
    *confidence = tiled;
    return text;
}

float CardReader::Private::meanConfidence(const QList<TextLine>& lines) {
    // Weighted by length, so that a stray mark read as one sure letter does not win.
    double sum = 0, weight = 0;
    for (const TextLine& line : lines) {
        sum += line.confidence * line.text.size();
        weight += line.text.size();
    }
    return weight > 0 ? float(sum / weight) : 0.f;
}

CardReader::CardReader() : d(std::make_unique<Private>()) {}

CardReader::~CardReader() = default;

bool CardReader::ready(QString* error) {
    if (!d->tried)
        d->setUp();
    if (error)
        *error = d->setupError;
    return d->apiReady;
}

void CardReader::cancel() {
    d->cancel.store(true);
}

bool CardReader::wasCancelled() const {
    return d->cancelled;
}

void CardReader::setProgress(std::function<void(int)> progress) {
    d->progress = std::move(progress);
}

QImage CardReader::loadImage(const QString& path, int maxSide, QString* error) {
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile()) {
        *error = QStringLiteral("找不到文件：%1").arg(path);
        return {};
    }
    if (info.size() == 0) {
        *error = QStringLiteral("这个文件是空的，无法识别");
        return {};
    }
    QImageReader reader(path);
    // Phone photos carry their turn in the EXIF data.
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (!reader.canRead() || !size.isValid()) {
        *error = QStringLiteral("这个文件不是图像，无法识别");
        return {};
    }
    const bool large = size.width() > maxSide || size.height() > maxSide;
    if (large && reader.format() == "png") {
        QImage image = readPngScaled(path, maxSide);
        if (image.isNull())
            *error = QStringLiteral("这个图像太大或已损坏，无法识别");
        return image;
    }
    // Other formats are scaled by their reader (JPEG while it decodes); one that would need more
    // than the allocation limit to do it is refused with a message.
    if (large)
        reader.setScaledSize(size.scaled(maxSide, maxSide, Qt::KeepAspectRatio));
    QImage image = reader.read();
    if (image.isNull()) {
        *error = reader.error() == QImageReader::InvalidDataError ||
                         reader.error() == QImageReader::UnsupportedFormatError
                     ? QStringLiteral("这个文件不是图像，无法识别")
                     : QStringLiteral("这个图像太大或已损坏，无法识别");
        return {};
    }
    return image;
}

CardText CardReader::readFile(const QString& path) {
    CardText out;
    QImage image = loadImage(path, LoadSide, &out.error);
    if (image.isNull()) {
        d->cancel.store(false);
        d->cancelled = false;
        return out;
    }
    return read(image);
}

CardText CardReader::read(const QImage& input) {
    CardText out;
    d->cancelled = false;
    const auto finish = [&](CardText& result) {
        if (d->cancel.exchange(false)) {
            d->cancelled = true;
            result = CardText();
            result.error = cancelledMessage();
        }
        return result;
    };
    if (!ready(&out.error))
        return finish(out);
    // The recogniser asks OpenMP for a fixed number of threads per line; on a busy machine they
    // only wait for each other. Let the runtime give it no more than the cores that are idle.
    omp_set_dynamic(1);
    if (input.isNull() || input.width() < 8 || input.height() < 8) {
        out.error = QStringLiteral("这个文件不是图像，无法识别");
        return finish(out);
    }

    // Grey, and the card's longer side at about 300 dpi.
    QImage grey = input.convertToFormat(QImage::Format_Grayscale8);
    const int side = std::max(grey.width(), grey.height());
    if (side != CardSide)
        grey = grey.scaled(grey.size().scaled(CardSide, CardSide, Qt::KeepAspectRatio), Qt::IgnoreAspectRatio,
                           Qt::SmoothTransformation);
    // An image without any dark marks on it (a wall, a blank page) has no text: the recogniser
    // would read its grain as letters.
    if (contrast(grey) < PlainContrast) {
        out.image = grey;
        return finish(out);
    }
    PixPtr pix = toPix(grey);
    grey = QImage();

    float sureness = 0;
    const int turn = d->detectTurn(pix.get(), &sureness);
    if (d->cancel.load())
        return finish(out);

    const auto upright = [&](int degrees) {
        PixPtr turned(degrees ? pixRotateOrth(pix.get(), degrees / 90) : pixClone(pix.get()));
        // Deskew finds lines a few degrees off; it gives a copy even when it leaves it as is.
        PixPtr straight(pixDeskew(turned.get(), 0));
        return straight ? std::move(straight) : std::move(turned);
    };

    // The detector's turn is read in full straight away when it is sure. Else the four turns are
    // compared on a quick first reading, and the best is then read in full.
    PixPtr best = upright(turn);
    out.rotation = turn;
    const bool sure = sureness >= SureOrientation;
    if (!d->recognise(best.get(), &out.lines, sure))
        return finish(out);
    float bestConfidence = Private::meanConfidence(out.lines);
    if (!sure && bestConfidence < GoodConfidence) {
        for (int degrees : {0, 180, 90, 270}) {
            if (degrees == turn)
                continue;
            PixPtr candidate = upright(degrees);
            QList<TextLine> lines;
            if (!d->recognise(candidate.get(), &lines, false))
                return finish(out);
            const float confidence = Private::meanConfidence(lines);
            if (confidence > bestConfidence) {
                bestConfidence = confidence;
                best = std::move(candidate);
                out.rotation = degrees;
            }
        }
    }
    if (!sure && !d->recognise(best.get(), &out.lines, true))
        return finish(out);
    if (!d->addLargeLines(best.get(), &out.lines))
        return finish(out);
    out.image = toImage(best.get());
    return finish(out);
}

} // namespace Scan
