#pragma once
// 系统管理 → 同步设置 (mnuSync) and the program's one sync runner: 立即同步 and the automatic
// sync of 每 N 分钟自动同步, each noting how it ended in the sync settings.
struct StartupHooks;
class mdiTobrin;
namespace Sync {
class Runner;
}

void WireSyncMenu(mdiTobrin& window);
// After the data file is open: the automatic sync starts as the settings say.
void AddSyncHooks(StartupHooks& hooks);
// The runner of the program (made with the window's wiring); null before.
Sync::Runner* SyncRunner();
// Sets the automatic sync from the settings now in the data file.
void ApplyAutoSync();
