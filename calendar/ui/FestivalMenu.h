#pragma once
class mdiTobrin;
// "节日纪念日设置" (系统管理) opens the festival editor, modal.
void WireFestivalMenu(mdiTobrin& window);
