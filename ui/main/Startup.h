#pragma once
// Start-up: one instance, settings, splash, then the main window and tray or the login dialog.
#include <QStringList>
#include <functional>

struct StartupHooks {
    // Loads the hidden cipher window.
    std::function<void()> loadCipherWindow;
    // Puts the icon into the notification area, runs the reminder scan and starts the clock.
    std::function<void()> loadTray;
    // The login gate; when empty the main window and the tray come up directly.
    std::function<void()> showLogin;
    // Makes a new, empty Tobrin.dat at the path with the program's wave files beside it, on the
    // first start in the user's data folder. False with the reason when there is no file; true with
    // a note in `error` when only the wave files could not be put.
    std::function<bool(const QString& dbPath, QString* error)> createDataFile;
};

enum class StartupResult {
    Running,        // windows are up; run the event loop
    AlreadyRunning, // another copy holds the lock: end silently
    DatabaseError,  // the "错误" box was shown: end
    FolderError,    // the program folder cannot be used; the "错误" box was shown: end
};

// `executableFolder` is where the program lies; --home or $TOBRIN_HOME override it (see
// core/ProgramFolder.h for the rest of the choice).
StartupResult Startup(const QStringList& arguments, const QString& executableFolder,
                      const StartupHooks& hooks);

// True while start-up waits for the login to open a file keyed with the login password: the
// login then opens it with the typed password and calls OpenSettings before the main window.
bool LoginOpensDatabase();
// Reads the settings row and brings the tables up to date; false after the "错误" box was shown.
bool OpenSettings();

// The part of start-up after a successful login (or a direct start).
void ShowMainAndTray(const StartupHooks& hooks, bool showMain = true);

// Lets the next start take the single-instance lock (called on exit).
void ReleaseInstanceLock();
