#pragma once
class mdiTobrin;

// Connects "导出vCard…" (mnuExportVCard) and "导出iCalendar…" (mnuExportICal): a save dialog,
// the export with a progress dialog that can be cancelled, and what was written. Started while the
// contact list is the active window, the vCard export offers the contacts selected in it.
void WireFileExportMenu(mdiTobrin& window);
