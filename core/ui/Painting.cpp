/*
 * Paints a top-to-bottom colour blend one pixel row at a time, and shapes a window from a picture
 * so that pixels equal to a key byte fall outside the window's mask.
 */
#include "core/ui/Painting.h"

#include <QBitmap>
#include <QPainter>
#include <QRegion>
#include <QWidget>
#include <cmath>

void PaintGradient(QPaintDevice& surface, int r1, int g1, int b1, int r2, int g2, int b2) {
    const int n = surface.height();
    const int w = surface.width();
    if (n <= 0 || w <= 0)
        return;
    QPainter p(&surface);
    // The step divides by the height, not the height minus one, so the last row stops one step
    // short of the second colour: with 4 rows from red 0 to 255 the step is 63.75 and the rows get
    // 0, 64, 128 (127.5 rounds to even) and 191.
    const double dr = double(r2 - r1) / n, dg = double(g2 - g1) / n, db = double(b2 - b1) / n;
    for (int i = 0; i < n; ++i) {
        // nearbyint rounds halves to even in the default rounding mode.
        p.setPen(QColor(int(std::nearbyint(r1 + dr * i)), int(std::nearbyint(g1 + dg * i)),
                        int(std::nearbyint(b1 + db * i))));
        p.drawLine(0, i, w - 1, i);
    }
}

void ShapeFromPicture(QWidget& window, const QImage& picture, unsigned char& key) {
    const QImage img =
        picture.format() == QImage::Format_Indexed8 || picture.format() == QImage::Format_Grayscale8
            ? picture
            : picture.convertToFormat(QImage::Format_Grayscale8);
    const int w = img.width(), h = img.height();
    if (w == 0 || h == 0) {
        window.clearMask();
        return;
    }
    // Key 1 asks for the top-left pixel's value as the key, and the caller's variable gets that
    // value back.
    if (key == 1)
        key = img.constScanLine(0)[0];
    QRegion region;
    for (int y = 0; y < h; ++y) {
        const uchar* line = img.constScanLine(y);
        int x = 0;
        while (x < w) {
            while (x < w && line[x] == key)
                ++x;
            const int start = x;
            while (x < w && line[x] != key)
                ++x;
            if (x > start)
                region += QRect(start, y, x - start, 1);
        }
    }
    if (region.isEmpty())
        window.clearMask();
    else
        window.setMask(region);
    window.update();
}
