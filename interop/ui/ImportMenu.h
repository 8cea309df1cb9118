#pragma once
class mdiTobrin;

// Connects "导入联系人…" (mnuImport) to the import window.
void WireImportMenu(mdiTobrin& window);
