#include "app/Wiring.h"

#include "calendar/ui/CalendarMenu.h"
#include "calendar/ui/FestivalMenu.h"
#include "core/ProgramFolder.h"
#include "export/ui/ExportMenu.h"
#include "interop/ui/ExportFiles.h"
#include "interop/ui/ImportMenu.h"
#include "records/Migrations.h"
#include "records/NewFile.h"
#include "scan/ui/ScanCard.h"
#include "security/ui/SecurityMenu.h"
#include "sync/ui/SyncMenu.h"
#include "sync/ui/SyncQuestions.h"
#include "tray/ui/TrayMenu.h"
#include "ui/company/CompanyMenu.h"
#include "ui/contact/ContactMenu.h"
#include "ui/lists/ListsMenu.h"
#include "ui/main/MaintenanceMenu.h"
#include "ui/main/mdiTobrin.h"
#include "ui/queries/QueryMenu.h"
#include "ui/visit/VisitMenu.h"

#include <QCoreApplication>

// Each window library offers one function that connects its menu items (and its links to other
// windows).
void WireMainMenu(mdiTobrin& window) {
    WireCompanyMenu(window);
    WireContactMenu(window);
    WireScanMenu(window);
    WireVisitMenu(window);
    WireListsMenu(window);
    WireQueryMenu(window);
    WireMaintenanceMenu(window);
    WireCalendarMenu(window);
    WireFestivalMenu(window);
    WireSecurityMenu(window);
    WireExportMenu(window);
    WireFileExportMenu(window);
    WireImportMenu(window);
    WireSyncMenu(window);
    WireSyncQuestions(window); // after the runner: its questions and the status line
    WireTrayMenu(window);
}

StartupHooks ProgramHooks() {
    // Start-up and restore bring an older Tobrin.dat up to date and refuse a newer one.
    Migrations::install();
    StartupHooks hooks;
    hooks.createDataFile = [](const QString& dbPath, QString* error) {
        return NewFile::createForFirstStart(dbPath, SharedDataFolder(QCoreApplication::applicationDirPath()),
                                            error);
    };
    AddTrayHooks(hooks);
    AddSyncHooks(hooks); // after the tray: the automatic sync starts once the file is open
    // Last: the login keeps a copy of the hooks it completes after a correct password.
    AddSecurityHooks(hooks);
    return hooks;
}
