#pragma once
// The message popup: a frameless window cut to its balloon picture, holding the reminder text.
// Dragging its body moves it; a double click or Escape closes it, a right click closes it and asks
// for the same text again later (snoozed).
#include <QDialog>
#include <QImage>
#include <QPoint>

class QPlainTextEdit;

class frmMSG : public QDialog {
    Q_OBJECT
public:
    explicit frmMSG(QWidget* parent = nullptr);

    // 358 × 240 pixels, 256 colours; the top-left colour marks the transparent part.
    static QImage picture();

    void setText(const QString& text);
    QString text() const;
    // The text as it was given (CR LF line breaks kept).
    QString givenText() const { return m_given; }
    // Cuts the window to the picture (key 1: the top-left colour); an empty shape leaves it whole.
    void shape();
    // For tests: a picture with nothing but the key colour.
    void setPicture(const QImage& picture);

Q_SIGNALS:
    // A right click closed the popup: its text is wanted again later.
    void snoozed();

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void snooze();

    QPlainTextEdit* m_text;
    QImage m_picture;
    QString m_given;
    QPoint m_dragOffset;
    bool m_dragging = false;
};
