/*
 * Decides which folder holds the program's data, finds the folder of shared files, and keeps the
 * chosen folder for the process. The order is a --home option, then TOBRIN_HOME, then the
 * executable's folder when it holds a writable Tobrin.dat, then the per-user data folder.
 * ProgramFolder() returns an empty string until SetProgramFolder is called.
 */
#include "core/ProgramFolder.h"

#include <QDir>
#include <QFileInfo>

#include <unistd.h>

namespace {
// The chosen folder for the whole process, set by SetProgramFolder.
QString folder;

const char kDataFile[] = "Tobrin.dat";
const char kShared[] = "tobrin";

// A folder counts as the shared data folder when it has wave/Notify.wav.
bool holdsWaves(const QString& dir) {
    return QFileInfo(QDir(dir).filePath(QStringLiteral("wave/Notify.wav"))).isFile();
}
} // namespace

ProgramFolderChoice ChooseProgramFolder(const QStringList& arguments, const QString& executableFolder) {
    using Source = ProgramFolderChoice::Source;
    // Scans from index 1, past the program name, and the first --home form found wins; relative
    // paths resolve against the current directory. A --home with nothing after it is ignored and
    // the scan goes on.
    for (int i = 1; i < arguments.size(); ++i) {
        if (arguments[i] == QLatin1String("--home") && i + 1 < arguments.size())
            return {QDir(arguments[i + 1]).absolutePath(), Source::Option};
        if (arguments[i].startsWith(QLatin1String("--home=")))
            return {QDir(arguments[i].mid(7)).absolutePath(), Source::Option};
    }
    // An empty TOBRIN_HOME counts as unset.
    const QString env = qEnvironmentVariable("TOBRIN_HOME");
    if (!env.isEmpty())
        return {QDir(env).absolutePath(), Source::Environment};
    if (IsPortableFolder(executableFolder))
        return {executableFolder, Source::Portable};
    return {UserDataFolder(), Source::UserData};
}

QString ResolveProgramFolder(const QStringList& arguments, const QString& executableFolder) {
    return ChooseProgramFolder(arguments, executableFolder).path;
}

bool IsPortableFolder(const QString& executableFolder) {
    // Needs Tobrin.dat as a regular file in the folder; then write and search permission on the
    // folder, as access() reports it for the real user, decide.
    if (executableFolder.isEmpty() || !QFileInfo(QDir(executableFolder).filePath(kDataFile)).isFile())
        return false;
    // A copy in a folder the user cannot write (installed system-wide) is never used in place:
    // backups, the lock and compaction all write beside the file.
    return ::access(QFile::encodeName(executableFolder).constData(), W_OK | X_OK) == 0;
}

QString DefaultProgramFolder(const QString& executableFolder) {
    return IsPortableFolder(executableFolder) ? executableFolder : UserDataFolder();
}

QString UserDataFolder() {
    QString data = qEnvironmentVariable("XDG_DATA_HOME");
    // XDG Base Directory: a relative value is to be ignored.
    if (data.isEmpty() || QDir::isRelativePath(data))
        data = QDir::home().filePath(QStringLiteral(".local/share"));
    // With XDG_DATA_HOME unset this gives ~/.local/share/tobrin in the home folder, with doubled
    // slashes and dot segments cleaned away.
    return QDir::cleanPath(QDir(data).filePath(QString::fromLatin1(kShared)));
}

// Looks first at share/tobrin under the executable folder's parent, then in each absolute entry of
// XDG_DATA_DIRS in order. Returns the first folder holding the wave file, else an empty string.
QString SharedDataFolder(const QString& executableFolder) {
    QStringList candidates;
    if (!executableFolder.isEmpty())
        candidates << QDir::cleanPath(executableFolder + QStringLiteral("/../share/") +
                                      QString::fromLatin1(kShared));
    QString dirs = qEnvironmentVariable("XDG_DATA_DIRS");
    if (dirs.isEmpty())
        dirs = QStringLiteral("/usr/local/share:/usr/share");
    for (const QString& d : dirs.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        if (!QDir::isRelativePath(d))
            candidates << QDir::cleanPath(QDir(d).filePath(QString::fromLatin1(kShared)));
    }
    for (const QString& c : candidates) {
        if (holdsWaves(c))
            return c;
    }
    return QString();
}

QString ProgramFolder() {
    return folder;
}
void SetProgramFolder(const QString& f) {
    folder = f;
}
