/*
 * Owns the program's single sync runner and connects it to the main window and start-up.
 * WireSyncMenu creates the runner once, parented to the window, and records every finished sync
 * through writeResult. The menu item opens frmSync and reapplies the automatic sync after a save.
 * ApplyAutoSync reads the saved interval and hands the runner savedTarget, which builds a target
 * from the settings and stored password. AddSyncHooks chains ApplyAutoSync after any existing
 * tray-loading hook.
 */
#include "sync/ui/SyncMenu.h"

#include "core/Prompt.h"
#include "sync/SyncRunner.h"
#include "sync/SyncSettings.h"
#include "sync/ui/frmSync.h"
#include "ui/main/Startup.h"
#include "ui/main/mdiTobrin.h"

#include <QPointer>

namespace {
// A QPointer, so it reads null once the window that owns the runner is destroyed.
QPointer<Sync::Runner> g_runner;

// What the automatic sync runs with: nothing when the settings or the password are missing.
std::optional<Sync::Target> savedTarget() {
    Sync::Settings s;
    QString error;
    // A read failure, a missing server or user, or no collection chosen means no target, and
    // nothing is noted in the settings.
    if (!Sync::readSettings(&s, &error) || s.server.isEmpty() || s.user.isEmpty() ||
        (s.addressBook.isEmpty() && s.calendar.isEmpty()))
        return std::nullopt;
    Sync::Target t;
    t.server = QUrl(s.server);
    t.user = s.user;
    // Only a missing password, or a keychain that cannot be asked, is recorded as the last result.
    // It passes an invalid time so the last success time stays.
    if (!Sync::readPassword(s.server, s.user, &t.password, &error) || t.password.isEmpty()) {
        Sync::writeResult(
            QDateTime(),
            QStringLiteral("自动同步未进行：本机没有保存密码，请在同步设置中输入密码后立即同步。"), &error);
        return std::nullopt;
    }
    t.addressBook = s.addressBook;
    t.calendar = s.calendar;
    return t;
}
} // namespace

Sync::Runner* SyncRunner() {
    return g_runner;
}

void ApplyAutoSync() {
    // Before WireSyncMenu has made the runner there is nothing to set.
    if (!g_runner)
        return;
    Sync::Settings s;
    QString error;
    if (!Sync::readSettings(&s, &error))
        return;
    // savedTarget is passed as a function, not as a target built now.
    g_runner->setAutoSync(s.autoMinutes, savedTarget);
}

void WireSyncMenu(mdiTobrin& window) {
    if (!g_runner) {
        g_runner = new Sync::Runner(&window);
        // First of its listeners: the window showing the end reads it from the settings.
        QObject::connect(g_runner, &Sync::Runner::finished, g_runner, [](const Sync::Report& report) {
            QString error;
            // A failed sync passes an invalid time, so 上次成功 keeps its previous value and only 上次结果
            // changes.
            Sync::writeResult(report.ok ? QDateTime::currentDateTime() : QDateTime(), report.summary(),
                              &error);
        });
    }
    // The dialog is modal and local; only an accepted, saved dialog pushes the settings to the
    // runner again.
    window.wire(QStringLiteral("mnuSync"), [&window] {
        frmSync settings(&window, g_runner);
        if (Prompt::exec(settings) == QDialog::Accepted)
            ApplyAutoSync();
    });
}

void AddSyncHooks(StartupHooks& hooks) {
    auto before = hooks.loadTray;
    // Wraps the previous hook rather than replacing it, so earlier start-up work runs first and
    // the automatic sync starts after it.
    hooks.loadTray = [before] {
        if (before)
            before();
        ApplyAutoSync();
    };
}
