#include "ui/contact/frmEditLinkMan.h"

#include "core/AppSettings.h"

#include <QLineEdit>

frmEditLinkMan::frmEditLinkMan(QWidget* parent) : LinkManForm(parent, true) {
    setObjectName(QStringLiteral("frmEditLinkMan"));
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
