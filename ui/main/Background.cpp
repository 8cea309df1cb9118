/*
 * Draws the main window's background and a small logo image with QPainter. paint() fills a blue
 * gradient in 256 bands and centres logo() on it, after turning every kLogoKey pixel transparent.
 * It then writes two title lines at the bottom left and dateLine() at the top right. titleFont
 * lists several CJK font families in order, so the Chinese text renders wherever one of them is
 * installed.
 */
#include "ui/main/Background.h"

#include <QFont>
#include <QFontMetrics>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>

namespace Background {
namespace {
QFont titleFont(int points) {
    QFont f;
    f.setFamilies({QStringLiteral("微软雅黑"), QStringLiteral("Microsoft YaHei"),
                   QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Sans CJK")});
    f.setPointSize(points);
    return f;
}
} // namespace

QImage logo() {
    // A business card with a stylised "名" seal, on the transparent colour.
    QImage img(220, 140, QImage::Format_RGB32);
    img.fill(kLogoKey);
    QPainter p(&img);
    // Antialiasing is off so every edge pixel is either the key colour or a drawn colour; blended
    // fringes would escape the mask in paint().
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(QColor(30, 60, 120), 3));
    p.setBrush(QColor(250, 250, 245));
    p.drawRoundedRect(QRect(10, 10, 200, 120), 12, 12);
    p.setBrush(QColor(200, 40, 40));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRect(24, 30, 70, 70));
    p.setPen(QColor(255, 255, 255));
    p.setFont(titleFont(26));
    p.drawText(QRect(24, 30, 70, 70), Qt::AlignCenter, QStringLiteral("名"));
    p.setPen(QColor(30, 60, 120));
    for (int i = 0; i < 4; ++i)
        p.fillRect(QRect(110, 40 + i * 16, 80 - i * 12, 6), QColor(30, 60, 120));
    return img;
}

QString dateLine(const QDate& today) {
    return QStringLiteral("今天是  ") +
           QStringLiteral("%1年%2月%3日").arg(today.year()).arg(today.month()).arg(today.day()) +
           QStringLiteral("  ") + QLocale(QLocale::Chinese, QLocale::China).dayName(today.dayOfWeek());
}

QImage paint(const QSize& size, const QDate& today) {
    QImage canvas(size, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    QPainter p(&canvas);
    // Rounds up so the 256 bands always reach the bottom: a 700-pixel canvas gives 700/256+1 = 3,
    // covering 768 rows.
    const int step = size.height() / 256 + 1;
    for (int i = 0; i < 256; ++i)
        p.fillRect(QRect(0, i * step, size.width(), step), QColor(100, 200, 255 - i));

    QImage mark = logo();
    // With MaskOutColor, pixels equal to kLogoKey become transparent in the mask, so only the card
    // stays opaque once the mask is the alpha channel.
    const QImage mask = mark.createMaskFromColor(kLogoKey, Qt::MaskOutColor);
    mark.setAlphaChannel(mask);
    p.drawImage((size.width() - mark.width()) / 2, (size.height() - mark.height()) / 2, mark);

    p.setPen(Qt::black);
    p.setFont(titleFont(24));
    const QFontMetrics big(p.font());
    const int h = big.height();
    // drawText takes a baseline, hence the added ascent; the two lines stack upwards from a
    // 10-pixel bottom margin.
    p.drawText(10, size.height() - 2 * h - 20 + big.ascent(), QStringLiteral("Orvane软件出品"));
    p.drawText(10, size.height() - h - 10 + big.ascent(), QStringLiteral("商务名片管理系统"));

    p.setFont(titleFont(12));
    const QFontMetrics small(p.font());
    const QString line = dateLine(today);
    // Right-aligned by subtracting the measured advance, leaving a 10-pixel margin at the top and
    // right.
    p.drawText(size.width() - 10 - small.horizontalAdvance(line), 10 + small.ascent(), line);
    return canvas;
}

} // namespace Background
