#pragma once
// 系统管理 → 重新生成拼音首拼: recomputes 名称首拼 and 姓名首拼 from the names after asking, in one
// transaction; open lists reload through Records::notifier().
void RebuildInitials();
