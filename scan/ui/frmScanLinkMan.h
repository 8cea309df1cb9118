#pragma once
// The contact add dialog opened from a scanned card: the fields filled from what was read, the
// card beside them with the place the focused field came from outlined, the fields to check
// marked. Saving stores the contact with its card image.
#include "scan/CardText.h"
#include "ui/contact/frmAddLinkMan.h"

#include <QHash>
#include <QImage>

class CardView;
class QLabel;

class frmScanLinkMan : public frmAddLinkMan {
    Q_OBJECT
public:
    // `companies`: the stored 企业 by name, to take the number of the one the card names.
    frmScanLinkMan(QWidget* parent, const QImage& card, const Scan::CardFields& fields,
                   const QHash<QString, qint64>& companies);

    static QString unsureTip();
    // Where on the card the value of `box` was read; empty for a box not filled from the card.
    QRect sourceOf(const QWidget* box) const { return m_sources.value(box); }
    CardView* cardView() const { return m_view; }

protected:
    bool save() override;
    // What was read counts as typed: closing asks first.
    void showEvent(QShowEvent* e) override {
        frmAddLinkMan::showEvent(e);
        markDirty();
    }

private:
    void fill(const Scan::CardFields& fields, const QHash<QString, qint64>& companies);
    void mark(QWidget* box, const QString& tip, const QString& colour);
    void focusMoved(QWidget* now);

    QImage m_card;
    CardView* m_view;
    QHash<const QWidget*, QRect> m_sources;
    QLabel* m_hint;
};
