/*
 * Turns a card image into the bytes kept with a contact, and back. encode makes the image grey or
 * opaque, caps its longer side, and writes it in the format format() picks once, lowering quality
 * and then size until it fits. decode reads the bytes back using the format name stored with them.
 */
#include "scan/ui/CardPicture.h"

#include <QBuffer>
#include <QImageWriter>

namespace CardPicture {
namespace {
// Picked on the first call and kept for the rest of the process.
const QByteArray& format() {
    static const QByteArray f = QImageWriter::supportedImageFormats().contains("webp")
                                    ? QByteArrayLiteral("WEBP")
                                    : QByteArrayLiteral("JPEG");
    return f;
}

// Empty on failure, which encode treats as an image it cannot encode.
QByteArray written(const QImage& image, int quality) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format());
    writer.setQuality(quality);
    if (!writer.write(image))
        return {};
    return bytes;
}
} // namespace

Records::CardImage encode(const QImage& source, const QString& scanned, qsizetype maxBytes) {
    Records::CardImage card;
    if (source.isNull())
        return card;
    // A grey card stays grey (a third of the bytes); anything else loses its alpha only.
    QImage image = source.allGray() ? source.convertToFormat(QImage::Format_Grayscale8)
                                    : source.convertToFormat(QImage::Format_RGB32);
    if (qMax(image.width(), image.height()) > kLongestSide)
        image = image.scaled(kLongestSide, kLongestSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // A noisy photo may still be too big: a lower quality first, then a smaller image.
    int quality = 80;
    for (;;) {
        QByteArray bytes = written(image, quality);
        if (bytes.isEmpty())
            return card;
        if (bytes.size() <= maxBytes) {
            card.data = bytes;
            break;
        }
        // After 80 comes one try at 60. From then on each pass keeps 60 and shrinks both sides to
        // three quarters, for example 1600×1000 to 1200×750.
        if (quality > 60) {
            quality = 60;
            continue;
        }
        // Once the longer side is below 64 pixels it gives up, leaving the card with no data.
        if (qMax(image.width(), image.height()) < 64)
            return card;
        image = image.scaled(image.width() * 3 / 4, image.height() * 3 / 4, Qt::KeepAspectRatio,
                             Qt::SmoothTransformation);
    }
    // Format and size are set only once the bytes fit, and they describe the image actually
    // written.
    card.format = QString::fromLatin1(format());
    card.width = image.width();
    card.height = image.height();
    card.scanned = scanned;
    return card;
}

QImage decode(const Records::CardImage& card) {
    return QImage::fromData(card.data, card.format.toLatin1().constData());
}

} // namespace CardPicture
