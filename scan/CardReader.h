#pragma once
// Reads the text of a business card from a photo or a scan: loads the image within a memory
// bound, makes it grey, upright and about 300 dpi, and gives the recognised lines.
#include "scan/CardText.h"

#include <QImage>
#include <QString>
#include <functional>
#include <memory>

namespace Scan {

class CardReader {
public:
    CardReader();
    ~CardReader();
    CardReader(const CardReader&) = delete;
    CardReader& operator=(const CardReader&) = delete;

    // Whether the recogniser and its language data are there; `error` gets plain words when not.
    // The recogniser is set up on the first call and kept for the next card.
    bool ready(QString* error = nullptr);

    // The card in the file or in the image. On a file that is no image, or when the recogniser
    // is missing or cancelled, `error` says why; an image without text gives no lines and no error.
    CardText readFile(const QString& path);
    CardText read(const QImage& image);

    // From any thread: the read under way stops soon and returns with `error` set. A cancel that
    // comes while no read runs stops the next one; the flag is cleared when a read returns.
    void cancel();
    // Whether the last read ended because it was cancelled.
    bool wasCancelled() const;
    // Called from the reading thread with 0 … 100 while the recogniser works.
    void setProgress(std::function<void(int percent)> progress);

    // The image in the file, scaled while it is read so that its longer side is at most
    // `maxSide` pixels; a null image and `error` set when the file is no image.
    static QImage loadImage(const QString& path, int maxSide, QString* error);
    // The longer side the card is scaled to before it is read (about 300 dpi on a 90 mm card).
    static constexpr int CardSide = 1200;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace Scan
