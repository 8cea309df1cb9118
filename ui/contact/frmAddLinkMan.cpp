#include "ui/contact/frmAddLinkMan.h"

frmAddLinkMan::frmAddLinkMan(QWidget* parent) : LinkManForm(parent, false) {
    setObjectName(QStringLiteral("frmAddLinkMan"));
}

bool frmAddLinkMan::save() {
    // A box left empty is not written: its column stays Null.
    return report(Records::ContactStore().insert(record(Blank::Null)));
}
