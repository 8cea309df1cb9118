#pragma once
#include <QString>
#include <QStringList>

// The folder that holds Tobrin.dat, wave/, backup/ and readme.txt: `--home DIR` on the command
// line, else $TOBRIN_HOME, else the executable's folder when it is a portable copy (writable and
// holding Tobrin.dat), else the user's data folder ($XDG_DATA_HOME/tobrin).
struct ProgramFolderChoice {
    enum class Source { Option, Environment, Portable, UserData };
    QString path;
    Source source = Source::Option;
};
ProgramFolderChoice ChooseProgramFolder(const QStringList& arguments, const QString& executableFolder);
QString ResolveProgramFolder(const QStringList& arguments, const QString& executableFolder);

// Where the program finds its folder when nothing names one.
QString DefaultProgramFolder(const QString& executableFolder);
bool IsPortableFolder(const QString& executableFolder);
// $XDG_DATA_HOME/tobrin, by default ~/.local/share/tobrin.
QString UserDataFolder();
// The installed wave files and readme: share/tobrin beside the executable's bin folder, else in
// $XDG_DATA_DIRS; empty when neither has them (the copies built into the program serve then).
QString SharedDataFolder(const QString& executableFolder);

QString ProgramFolder();
void SetProgramFolder(const QString& folder);
