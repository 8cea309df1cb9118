#include "interop/ui/ImportMenu.h"

#include "core/Prompt.h"
#include "interop/ui/frmImport.h"
#include "ui/main/mdiTobrin.h"

#include <QPointer>

void WireImportMenu(mdiTobrin& window) {
    window.wire(QStringLiteral("mnuImport"), [&window] {
        // Guarded: an exit may free the main window, and the dialog with it, while it is open.
        QPointer<frmImport> dialog = new frmImport(&window);
        Prompt::exec(*dialog);
        if (dialog)
            dialog->deleteLater();
    });
}
