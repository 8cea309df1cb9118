// Creates a new Tobrin.dat: the eight tables and those of the migrations at the current version,
// the settings row, classification lists and festivals; with --demo also sample companies,
// contacts and visits.
#include "core/AtomicFile.h"
#include "core/Database.h"
#include "core/Schema.h"
#include "core/SqlCipher.h"
#include "core/modDBCommand.h"
#include "records/Migrations.h"
#include "tools/DemoData.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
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

// Puts the program's wave files and readme beside the database, keeping any the user has.
bool putCompanionFiles(const QString& home, QString* error) {
    const QDir dir(home);
    if (!dir.mkpath(QStringLiteral("wave"))) {
        *error = QStringLiteral("cannot create folder %1").arg(dir.filePath(QStringLiteral("wave")));
        return false;
    }
    const QStringList files = {QStringLiteral("wave/Cuckoo.wav"), QStringLiteral("wave/Notify.wav"),
                               QStringLiteral("wave/Del.wav"), QStringLiteral("readme.txt")};
    for (const QString& name : files) {
        const QString target = dir.filePath(name);
        if (QFileInfo::exists(target))
            continue;
        QFile source(QStringLiteral(":/") + name);
        AtomicFile out(target, AtomicFile::Existing::Keep);
        if (!source.open(QIODevice::ReadOnly) || !out.open() ||
            out.write(source.readAll()) != source.size() || !out.commit()) {
            *error = QStringLiteral("cannot write %1: %2").arg(target, out.reason());
            return false;
        }
    }
    return true;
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

    // Built beside the target and renamed into place, so a failed run leaves no half file.
    AtomicFile file(DbPath, force ? AtomicFile::Existing::Replace : AtomicFile::Existing::Keep);
    if (!file.open())
        return fail(QStringLiteral("cannot create %1: %2").arg(DbPath, file.reason()));
    QString error;
    {
        const auto target = Database::parseConnectionString(ConnectionString());
        auto db = SqlCipher::open(file.tempPath(), target.key, true, &error);
        if (!db)
            return fail(error);
        const bool ok = Database::transaction(db.get(), &error, [&] {
            for (const Schema::Table& t : Schema::tables()) {
                if (!SqlCipher::exec(db.get(), Schema::createStatement(t).toUtf8().constData(), &error))
                    return false;
            }
            // A new file starts at the current version: no backup, nothing to migrate later.
            return Migrations::applySteps(db.get(), 0, &error) && InitDb::fillBase(db.get(), &error) &&
                   (!demo || InitDb::fillDemo(db.get(), QDate::currentDate(), &error));
        });
        if (!ok)
            return fail(error); // the connection closes first, then the temporary goes
    }
    if (!file.commit())
        return fail(file.errorNumber() == EEXIST
                        ? QStringLiteral("%1 exists; use --force to replace it").arg(DbPath)
                        : QStringLiteral("cannot save %1: %2").arg(DbPath, file.reason()));
    if (!putCompanionFiles(home, &error))
        return fail(error);
    std::printf("created %s%s\n", DbPath.toLocal8Bit().constData(), demo ? " with demo records" : "");
    return 0;
}
