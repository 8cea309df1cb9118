#include "ui/contact/frmEditLinkMan.h"

#include "core/AppSettings.h"
#include "core/Prompt.h"
#include "records/CardImage.h"
#include "ui/contact/CardView.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

frmEditLinkMan::frmEditLinkMan(QWidget* parent) : LinkManForm(parent, true) {
    setObjectName(QStringLiteral("frmEditLinkMan"));
    m_cardButton = new QPushButton(QStringLiteral("名片图像"), this);
    m_cardButton->setObjectName(QStringLiteral("cmdCardImage"));
    m_cardButton->setToolTip(QStringLiteral("查看扫描时保存的名片图像"));
    m_cardButton->setAutoDefault(false);
    m_cardButton->hide();
    addButton(m_cardButton);
    connect(m_cardButton, &QPushButton::clicked, this, &frmEditLinkMan::showCard);
}

void frmEditLinkMan::showCard() {
    QString error;
    const auto card = Records::CardImageStore().find(SelectedId, &error);
    if (!card) {
        Prompt::error(error.isEmpty() ? QStringLiteral("这个联系人没有保存名片图像。") : error);
        return;
    }
    const QImage image = QImage::fromData(card->data, card->format.toLatin1().constData());
    if (image.isNull()) {
        Prompt::error(QStringLiteral("保存的名片图像已损坏，无法显示。"));
        return;
    }
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("frmCardImage"));
    dialog.setWindowTitle(QStringLiteral("名片图像 - ") + fieldText(1));
    auto* view = new CardView(&dialog);
    view->setImage(image);
    view->setMinimumSize(360, 216);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, &dialog);
    buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("关闭"));
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(view, 1);
    layout->addWidget(buttons);
    // As large as fits within 1280 × 720 whatever the card's shape; the view keeps its proportions.
    dialog.resize(image.size().scaled(760, 480, Qt::KeepAspectRatio).expandedTo(QSize(360, 216)) +
                  QSize(24, 70));
    Prompt::exec(dialog);
}

void frmEditLinkMan::FillFromRow(const QStringList& cells) {
    // The name first: it fills the initials, which the stored ones then replace.
    for (int col = 1; col <= 24; ++col) {
        if (col == 12)
            setRemind(cells.value(col) == QStringLiteral("提醒"));
        else
            setFieldText(col, cells.value(col));
    }
    // The lunar birthday is not among the list's cells.
    if (const auto stored = Records::ContactStore().find(SelectedId))
        setLunarBirthday(stored->lunarBirthday());
    m_cardButton->setVisible(Records::CardImageStore().has(SelectedId));
}

void frmEditLinkMan::firstShown() {
    if (m_companyId->text().isEmpty() || m_companyName->text().isEmpty()) {
        m_companyId->clear();
        m_companyName->clear();
    }
}

bool frmEditLinkMan::save() {
    // An empty box stores the empty text, never Null; the birthday is Null when there is none.
    Records::ContactRecord r = record(Blank::Empty);
    r.setKey(SelectedId);
    if (r.nameInitials()->isEmpty())
        r.setNameInitials(std::nullopt);
    // Without a company both its columns say so: number 0, no name.
    if (!r.companyId() || m_companyName->text().isEmpty()) {
        r.setCompanyId(QStringLiteral("0"));
        r.setCompanyName(QStringLiteral(""));
    }
    Records::ContactRecord probe = r;
    if (const auto problem = Records::ContactRecord::check(probe))
        return report({false, 0, problem->field, problem->message});
    // Initials left empty keep the stored ones.
    Records::ContactStore store;
    QString error;
    const auto stored = store.find(SelectedId, &error);
    if (!stored)
        return report(
            {false, 0, {}, error.isEmpty() ? Records::ContactRecord::goneMessage(SelectedId) : error});
    if (!r.nameInitials())
        r.setNameInitials(stored->nameInitials());
    return report(store.update(r));
}
