/*
 * Connects the two advanced-query menu items so that each one opens its query window, or brings an
 * open one to the front.
 */
#include "ui/queries/QueryMenu.h"

#include "ui/main/mdiTobrin.h"
#include "ui/queries/QueryWindow.h"

void WireQueryMenu(mdiTobrin& window) {
    window.wire(QStringLiteral("mnuCompanyQuery"), [&window] { window.showChild<mdiCompanyQuery>(); });
    window.wire(QStringLiteral("mnuLinkmanQuery"), [&window] { window.showChild<mdiLinkmanQuery>(); });
}
