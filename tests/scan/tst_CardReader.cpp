// The card reader on what users will give it: files that are no image, an image without text, a
// very large photo, an English card, cards turned on their side or upside down, and a cancel.
#include "scan/CardReader.h"
#include "tests/support/CardMaker.h"
#include "tests/support/ProcessMemory.h"

#include <QFile>
#include <QGuiApplication>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>
#include <zlib.h>

using CardMaker::digitsOf;
using Scan::CardReader;
using Scan::CardText;

namespace {

QString allText(const CardText& text) {
    QStringList lines;
    for (const Scan::TextLine& line : text.lines)
        lines << line.text;
    return lines.join(u'\n');
}

// Writes a grey PNG of `width` × `height` a row at a time: `card` in the middle, blown up by
// `factor` (nearest pixel), white around it. Never holds more than one row of the big image.
bool writeHugePng(const QString& path, int width, int height, const QImage& card, int factor) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const auto chunk = [&](const char* type, const QByteArray& data) {
        const quint32 size = quint32(data.size());
        const char length[4] = {char(size >> 24), char(size >> 16), char(size >> 8), char(size)};
        file.write(length, 4);
        QByteArray body = QByteArray(type, 4) + data;
        file.write(body);
        const quint32 crc =
            quint32(crc32(0, reinterpret_cast<const Bytef*>(body.constData()), uInt(body.size())));
        const char sum[4] = {char(crc >> 24), char(crc >> 16), char(crc >> 8), char(crc)};
        file.write(sum, 4);
    };
    file.write("\x89PNG\r\n\x1a\n", 8);
    QByteArray header(13, 0);
    for (int i = 0; i < 4; ++i) {
        header[i] = char(width >> (24 - 8 * i));
        header[4 + i] = char(height >> (24 - 8 * i));
    }
    header[8] = 8; // bit depth; colour type 0 (grey), deflate, no filter, no interlace
    chunk("IHDR", header);

    const QImage grey = card.convertToFormat(QImage::Format_Grayscale8);
    const int left = (width - grey.width() * factor) / 2, top = (height - grey.height() * factor) / 2;
    z_stream z{};
    deflateInit(&z, 1);
    QByteArray row(width + 1, char(0xff)), out(1 << 20, 0);
    row[0] = 0;
    for (int y = 0; y <= height; ++y) {
        const bool last = y == height;
        if (!last) {
            std::fill(row.begin() + 1, row.end(), char(0xff));
            const int cy = (y - top) / factor;
            if (y >= top && cy < grey.height()) {
                const uchar* src = grey.constScanLine(cy);
                for (int x = 0; x < grey.width() * factor; ++x)
                    row[1 + left + x] = char(src[x / factor]);
            }
            z.next_in = reinterpret_cast<Bytef*>(row.data());
            z.avail_in = uInt(row.size());
        }
        do {
            z.next_out = reinterpret_cast<Bytef*>(out.data());
            z.avail_out = uInt(out.size());
            deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
            const int produced = out.size() - int(z.avail_out);
            if (produced > 0)
                chunk("IDAT", out.left(produced));
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    chunk("IEND", {});
    return file.error() == QFile::NoError;
}

} // namespace

class tst_CardReader : public QObject {
    Q_OBJECT
    CardReader reader; // one for the whole test, as the program keeps it
    QTemporaryDir dir;

private slots:
    void initTestCase() {
        QString error;
        QVERIFY2(reader.ready(&error), qPrintable(error));
        QVERIFY(error.isEmpty());
        QVERIFY(dir.isValid());
    }

    void badFile_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("error");
        QTest::newRow("text") << QByteArray("姓名,手机\n张伟,13812345678\n")
                              << u"这个文件不是图像，无法识别"_qs;
        QTest::newRow("empty") << QByteArray() << u"这个文件是空的，无法识别"_qs;
        QTest::newRow("png header, no image")
            << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16) << u"这个文件不是图像，无法识别"_qs;
        QImage picture(200, 120, QImage::Format_RGB32);
        picture.fill(Qt::white);
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "JPG");
        QTest::newRow("jpeg cut short") << jpeg.left(40) << u"这个文件不是图像，无法识别"_qs;
    }
    void badFile() {
        QFETCH(QByteArray, content);
        QFETCH(QString, error);
        const QString path = dir.filePath(QStringLiteral("card-%1.png").arg(QTest::currentDataTag()));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
        f.close();
        const CardText text = reader.readFile(path);
        QCOMPARE(text.error, error);
        QVERIFY(text.lines.isEmpty());
        QVERIFY(text.image.isNull());
    }

    void missingFile() {
        const CardText text = reader.readFile(dir.filePath(QStringLiteral("nowhere.jpg")));
        QVERIFY2(text.error.startsWith(u"找不到文件"), qPrintable(text.error));
    }

    // A photo of a blank wall: nothing to read, and that is no error (the caller says so).
    void noText() {
        QImage blank(1600, 1000, QImage::Format_RGB32);
        blank.fill(QColor(236, 232, 224));
        QRandomGenerator rng(7);
        for (int y = 0; y < blank.height(); ++y) {
            auto* px = reinterpret_cast<QRgb*>(blank.scanLine(y));
            for (int x = 0; x < blank.width(); ++x) {
                const int n = int(rng.bounded(17)) - 8;
                px[x] = qRgb(236 + n, 232 + n, 224 + n);
            }
        }
        const QString path = dir.filePath(QStringLiteral("wall.png"));
        QVERIFY(blank.save(path));
        const CardText text = reader.readFile(path);
        QVERIFY2(text.error.isEmpty(), qPrintable(text.error));
        QVERIFY2(text.lines.isEmpty(), qPrintable(allText(text)));
        QVERIFY(!text.image.isNull());
    }

    // 20000 × 15000 pixels would be 1.2 GB as a colour image: it is scaled while it is read.
    void hugeImage() {
        CardMaker::Options o;
        o.layout = CardMaker::Layout::Left;
        o.seed = 4242;
        const CardMaker::Card card = CardMaker::make(o);
        const QString path = dir.filePath(QStringLiteral("huge.png"));
        QVERIFY(writeHugePng(path, 20000, 15000, card.image, 18));

        const bool peakKnown = ProcessMemory::resetPeak();
        const qint64 before = ProcessMemory::residentBytes();
        const CardText text = reader.readFile(path);
        const qint64 peak = ProcessMemory::peakResidentBytes();
        QVERIFY2(text.error.isEmpty(), qPrintable(text.error));
        QVERIFY2(digitsOf(allText(text)).contains(digitsOf(card.mobile).right(11)),
                 qPrintable(allText(text)));
        QVERIFY(std::max(text.image.width(), text.image.height()) <= 2 * CardReader::CardSide);
        qInfo("huge image: resident %lld MB before, peak %lld MB while reading", before >> 20, peak >> 20);
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("the sanitizer's own memory hides what the reading takes");
#endif
        if (!peakKnown)
            QSKIP("the kernel does not reset the peak resident size here");
        QVERIFY2(peak - before < 200ll << 20, qPrintable(QStringLiteral("%1 MB").arg((peak - before) >> 20)));
    }

    // A name in large type with the title in small type beside it on one row: read as one line,
    // the title came out at the name's height as a mark or two ("朱红梅 it", "Xiaoyan Wu cro").
    // Cards of the second drawn set that lost their title so.
    void smallTitleBesideName_data() {
        QTest::addColumn<int>("index"); // in the set drawn from seed 3000
        QTest::newRow("主任 beside the name, photo") << 10;
        QTest::newRow("技术总监 beside the name, skewed") << 0;
        QTest::newRow("CTO beside a Latin name, on its side") << 9;
        QTest::newRow("总经理 on a bilingual photo on its side") << 13;
    }
    void smallTitleBesideName() {
        QFETCH(int, index);
        const CardMaker::Card card = CardMaker::make(CardMaker::standardSet(3000).at(index));
        const CardText text = reader.read(card.image);
        QVERIFY2(text.error.isEmpty(), qPrintable(text.error));
        const Scan::CardFields fields = Scan::extractFields(text.lines);
        QVERIFY2(fields.value(Scan::Field::Title) == card.title,
                 qPrintable(card.describe() + u'\n' + allText(text)));
    }

    void englishCard() {
        CardMaker::Options o;
        o.layout = CardMaker::Layout::English;
        o.seed = 77;
        const CardMaker::Card card = CardMaker::make(o);
        const CardText text = reader.read(card.image);
        QVERIFY(text.error.isEmpty());
        const QString all = allText(text);
        QVERIFY2(all.contains(card.email, Qt::CaseInsensitive), qPrintable(all));
        QVERIFY2(all.contains(card.name, Qt::CaseInsensitive), qPrintable(all));
        QVERIFY2(all.contains(card.company), qPrintable(all));
    }

    void rotation_data() {
        QTest::addColumn<int>("turn");
        QTest::addColumn<int>("width");
        QTest::newRow("upright") << 0 << 1050;
        QTest::newRow("90") << 90 << 1050;
        QTest::newRow("180") << 180 << 3000;
        QTest::newRow("270") << 270 << 1050;
        QTest::newRow("270 small") << 270 << 600;
    }
    void rotation() {
        QFETCH(int, turn);
        QFETCH(int, width);
        CardMaker::Options o;
        o.layout = CardMaker::Layout::Centred;
        o.width = width;
        o.rotation = turn;
        o.skew = 1.5;
        o.seed = 300 + quint32(turn);
        const CardMaker::Card card = CardMaker::make(o);
        const CardText text = reader.read(card.image);
        QVERIFY(text.error.isEmpty());
        QCOMPARE(text.rotation, (360 - turn) % 360);
        QVERIFY(text.image.width() > text.image.height()); // a landscape card, upright again
        const QString all = allText(text);
        QVERIFY2(digitsOf(all).contains(digitsOf(card.mobile).right(11)), qPrintable(all));
        QVERIFY2(all.contains(card.company), qPrintable(all));
        // The boxes are on the upright image: the mobile line is wide, not tall.
        for (const Scan::TextLine& line : text.lines) {
            QVERIFY(text.image.rect().contains(line.box));
            if (digitsOf(line.text).contains(digitsOf(card.mobile).right(11)))
                QVERIFY(line.box.width() > 3 * line.box.height());
        }
    }

    void cancel() {
        CardMaker::Options o;
        o.seed = 5;
        const QImage image = CardMaker::make(o).image;
        // Cancelled once the recogniser has started: the read stops with the cancel's message.
        int calls = 0;
        reader.setProgress([&](int) {
            if (++calls == 1)
                reader.cancel();
        });
        CardText text = reader.read(image);
        QCOMPARE(text.error, u"已取消识别"_qs);
        QVERIFY(text.lines.isEmpty());
        QVERIFY(reader.wasCancelled());
        QVERIFY(calls >= 1);
        // The next read is not cancelled any more.
        reader.setProgress({});
        text = reader.read(image);
        QVERIFY(text.error.isEmpty());
        QVERIFY(!text.lines.isEmpty());
        QVERIFY(!reader.wasCancelled());
    }

    // Without the Chinese language data the reader says which package to install.
    void missingLanguageData() {
        QTemporaryDir empty;
        const QByteArray saved = qgetenv("TESSDATA_PREFIX");
        qputenv("TESSDATA_PREFIX", QFile::encodeName(empty.path() + u'/'));
        CardReader bare;
        QString error;
        const bool ready = bare.ready(&error);
        const CardText text = bare.read(QImage(400, 300, QImage::Format_RGB32));
        if (saved.isNull())
            qunsetenv("TESSDATA_PREFIX");
        else
            qputenv("TESSDATA_PREFIX", saved);
        QVERIFY(!ready);
        QCOMPARE(error, u"缺少文字识别数据（tesseract-ocr-chi-sim），请安装后再试"_qs);
        QCOMPARE(text.error, error);
    }
};

CARD_TEST_MAIN(tst_CardReader)

#include "tst_CardReader.moc"
