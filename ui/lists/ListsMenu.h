#pragma once
class mdiTobrin;

// Connects the classification editors and 重新生成拼音首拼 to the administration menu.
void WireListsMenu(mdiTobrin& window);
