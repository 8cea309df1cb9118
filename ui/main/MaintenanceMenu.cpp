/*
 * Connects the three maintenance actions to MaintenanceCommands, with the main window as the
 * parent of their dialogs; the lambdas hold a raw pointer to that window.
 */
#include "ui/main/MaintenanceMenu.h"

#include "ui/main/MaintenanceCommands.h"
#include "ui/main/mdiTobrin.h"

void WireMaintenanceMenu(mdiTobrin& window) {
    mdiTobrin* w = &window;
    window.wire(QStringLiteral("mnuBackup"), [w] { MaintenanceCommands::RunBackup(w); });
    window.wire(QStringLiteral("mnuRestore"), [w] { MaintenanceCommands::RunRestore(w); });
    window.wire(QStringLiteral("mnuCompDB"), [w] { MaintenanceCommands::RunCompact(w); });
}
