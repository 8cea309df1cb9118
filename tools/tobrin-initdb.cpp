// Creates a new Tobrin.dat: the eight tables and those of the migrations at the current version,
// the settings row, classification lists and festivals; with --demo also sample companies,
// contacts and visits.
#include "core/DatabaseKey.h"
#include "core/ProgramFolder.h"
#include "core/modDBCommand.h"
#include "records/NewFile.h"
#include "tools/DemoData.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <cstdio>

namespace {
int usage() {
    std::fprintf(
        stderr, "usage: tobrin-initdb [--demo] [--force] HOME\n"
                "  creates HOME/Tobrin.dat; --demo adds sample records; --force replaces an existing file\n");
    return 2;
}

int fail(const QString& what) {
    std::fprintf(stderr, "tobrin-initdb: %s\n", what.toLocal8Bit().constData());
    return 1;
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    bool demo = false, force = false;
    QString home;
    for (const QString& a : app.arguments().mid(1)) {
        if (a == QLatin1String("--demo"))
            demo = true;
        else if (a == QLatin1String("--force"))
            force = true;
        else if (a.startsWith(QLatin1String("-")) || !home.isEmpty())
            return usage();
        else
            home = a;
    }
    if (home.isEmpty())
        return usage();
    if (!QDir().mkpath(home))
        return fail(QStringLiteral("cannot create folder %1").arg(home));
    DbPath = QDir(home).absoluteFilePath(QStringLiteral("Tobrin.dat"));
    if (QFileInfo::exists(DbPath) && !force)
        return fail(QStringLiteral("%1 exists; use --force to replace it").arg(DbPath));

    QString error;
    // The new file has the fixed key: the marker of a file keyed with a password goes first (the
    // old file, should it stay, is then found out by the fixed key failing).
    if (force && !DatabaseKey::removeMarker(DbPath, &error))
        return fail(error);
    const NewFile::Fill demoRows = [](sqlite3* db, QString* e) {
        return InitDb::fillDemo(db, QDate::currentDate(), e);
    };
    switch (NewFile::create(DbPath, force, demo ? demoRows : NewFile::Fill(), &error)) {
    case NewFile::Result::Created:
        break;
    case NewFile::Result::Exists:
        return fail(QStringLiteral("%1 exists; use --force to replace it").arg(DbPath));
    case NewFile::Result::Failed:
        return fail(QStringLiteral("cannot create %1: %2").arg(DbPath, error));
    }
    // Installed, the program's wave files lie in share/tobrin; from the build folder the built-in
    // copies serve.
    if (!NewFile::putCompanionFiles(home, SharedDataFolder(QCoreApplication::applicationDirPath()), &error))
        return fail(QStringLiteral("cannot write %1").arg(error));
    std::printf("created %s%s\n", DbPath.toLocal8Bit().constData(), demo ? " with demo records" : "");
    return 0;
}
