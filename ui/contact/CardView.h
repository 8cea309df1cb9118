#pragma once
// A business card's image, scaled to fit the panel with its proportions kept, and one rectangle
// of it (in the image's own pixels) outlined: where the field being checked was read.
#include <QImage>
#include <QRect>
#include <QWidget>

class CardView : public QWidget {
    Q_OBJECT
public:
    explicit CardView(QWidget* parent = nullptr);

    void setImage(const QImage& image);
    const QImage& image() const { return m_image; }
    // An empty rectangle outlines nothing.
    void setHighlight(const QRect& box);
    QRect highlight() const { return m_highlight; }
    // Where the image is drawn inside the panel, and where `box` of it lands there.
    QRect imageArea() const;
    QRect onScreen(const QRect& box) const;

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return !m_image.isNull(); }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QImage m_image;
    QRect m_highlight;
};
