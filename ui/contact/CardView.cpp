/*
 * A widget showing a card image scaled to fit, centred and with its aspect ratio kept, plus an
 * optional highlight box given in image pixels and drawn as a translucent fill with an outline.
 * setImage drops the highlight and asks for new geometry; sizeHint and heightForWidth follow the
 * image's proportions, or 3:5 without an image. imageArea and onScreen share one scale, so the
 * highlight lands on the same spot of the card at any size.
 */
#include "ui/contact/CardView.h"

#include <QPainter>

CardView::CardView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("picCard"));
    setMinimumSize(240, 144);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void CardView::setImage(const QImage& image) {
    m_image = image;
    // A highlight belongs to the old image, so a new image starts without one.
    m_highlight = {};
    updateGeometry();
    update();
}

void CardView::setHighlight(const QRect& box) {
    // An unchanged box skips the repaint.
    if (box == m_highlight)
        return;
    m_highlight = box;
    update();
}

QSize CardView::sizeHint() const {
    // A card is 90 × 54 mm: about 400 px wide leaves the form its room within 1280.
    if (m_image.isNull())
        return {400, 240};
    return {400, heightForWidth(400)};
}

int CardView::heightForWidth(int width) const {
    if (m_image.isNull() || m_image.width() == 0)
        return width * 3 / 5;
    // A 1000 × 600 image at width 400 gives 240; the 64-bit product avoids overflow, and the
    // result is at least 1.
    return qMax(1, int(qint64(width) * m_image.height() / m_image.width()));
}

QRect CardView::imageArea() const {
    if (m_image.isNull())
        return {};
    QSize s = m_image.size();
    // A 1000 × 600 image in a 500 × 240 widget scales to 400 × 240, placed 50 px from the left.
    s.scale(size(), Qt::KeepAspectRatio);
    return QRect(QPoint((width() - s.width()) / 2, (height() - s.height()) / 2), s);
}

QRect CardView::onScreen(const QRect& box) const {
    const QRect area = imageArea();
    if (area.isEmpty() || box.isEmpty())
        return {};
    // One factor serves both axes because the aspect ratio is kept.
    const double k = double(area.width()) / m_image.width();
    // Sizes are at least 1 px, so a tiny box still shows.
    return QRect(area.x() + int(box.x() * k), area.y() + int(box.y() * k), qMax(1, int(box.width() * k)),
                 qMax(1, int(box.height() * k)));
}

void CardView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    const QRect area = imageArea();
    if (area.isEmpty())
        return;
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(area, m_image);
    const QRect box = onScreen(m_highlight);
    if (box.isEmpty())
        return;
    // A translucent fill keeps the text under it readable.
    p.fillRect(box.adjusted(-3, -3, 3, 3), QColor(255, 200, 0, 60));
    p.setPen(QPen(QColor(230, 80, 0), 2));
    p.drawRect(box.adjusted(-3, -3, 3, 3));
}
