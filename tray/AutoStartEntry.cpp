/*
 * Maintains the per-user XDG autostart entry. path() finds where it lives, execLine() turns the
 * program and its folder into the Exec value, and write() renders the whole entry around that
 * value and swaps it in through AtomicFile. The registered flag is written twice: inverted as
 * Hidden and as is as X-GNOME-Autostart-enabled, so registering and unregistering both rewrite the
 * same file.
 */
#include "tray/AutoStartEntry.h"

#include "core/AtomicFile.h"
#include "core/ProgramFolder.h"

#include <QDir>
#include <QFileInfo>

namespace AutoStartEntry {
namespace {
// One argument of Exec: always quoted, with ", `, $ and \ escaped inside the quotes; then the
// string escape of the file (\ doubled) and %% for a literal %.
QString quoted(const QString& arg) {
    QString q;
    for (const QChar c : arg) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            q += QLatin1Char('\\');
        q += c;
    }
    // Quoting comes before the file-level escape, so every backslash the loop added is doubled
    // too: the argument a"b becomes a\"b, then "a\"b", then "a\\"b" in the file, and a % becomes
    // %%.
    q = QLatin1Char('"') + q + QLatin1Char('"');
    q.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    q.replace(QLatin1Char('%'), QStringLiteral("%%"));
    return q;
}

bool sameFolder(const QString& a, const QString& b) {
    const QString ca = QFileInfo(a).canonicalFilePath(), cb = QFileInfo(b).canonicalFilePath();
    // canonicalFilePath is empty for a path that does not exist, so such paths are compared as
    // cleaned text; otherwise symlinks and .. steps resolve to the same folder.
    return ca.isEmpty() || cb.isEmpty() ? QDir::cleanPath(a) == QDir::cleanPath(b) : ca == cb;
}
} // namespace

QString path() {
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is ignored, as the XDG base directory rules require.
    if (config.isEmpty() || QDir::isRelativePath(config))
        config = QDir::home().filePath(QStringLiteral(".config"));
    return QDir(config).filePath(QStringLiteral("autostart/tobrin.desktop"));
}

QString execLine(const QString& program, const QString& programFolder) {
    QString line = quoted(program);
    // No --home where the program finds the folder by itself: its own folder (a portable copy) or,
    // installed, the user's data folder.
    const QString own = QFileInfo(program).absolutePath();
    const bool found = sameFolder(programFolder, own) ||
                       (sameFolder(programFolder, UserDataFolder()) && !IsPortableFolder(own));
    if (!programFolder.isEmpty() && !found)
        line += QStringLiteral(" --home ") + quoted(programFolder);
    return line;
}

bool write(bool registered, const QString& program, const QString& programFolder) {
    const QString file = path();
    if (!QDir().mkpath(QFileInfo(file).absolutePath()))
        return false;
    const QString text = QStringLiteral("[Desktop Entry]\n"
                                        "Type=Application\n"
                                        "Name=Orvane商务名片管理系统\n"
                                        "Exec=%1\n"
                                        "Terminal=false\n"
                                        "Hidden=%2\n"
                                        "X-GNOME-Autostart-enabled=%3\n")
                             .arg(execLine(program, programFolder),
                                  registered ? QStringLiteral("false") : QStringLiteral("true"),
                                  registered ? QStringLiteral("true") : QStringLiteral("false"));
    AtomicFile out(file, AtomicFile::Existing::Replace);
    if (!out.open())
        return false;
    const QByteArray bytes = text.toUtf8();
    return out.write(bytes) == bytes.size() && out.commit();
}

} // namespace AutoStartEntry
