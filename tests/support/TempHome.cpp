/*
 * Builds a throwaway program home for one test. The constructor closes any shared database
 * connection and has the external init tool create Tobrin.dat in a temporary directory. It then
 * points the program folder, the wave folder and DbPath at that directory. The destructor closes
 * the shared connection again, so no open handle outlives the directory. ok() reports whether the
 * init step worked; raw() and makeWaveFiles() work on the same directory afterwards.
 */
#include "tests/support/TempHome.h"

#include "core/Database.h"
#include "core/ProgramFolder.h"
#include "core/Sound.h"
#include "core/SqlCipher.h"
#include "core/modDBCommand.h"

#include <QDir>
#include <QFile>
#include <QProcess>

TempHome::TempHome(Content content) {
    // Closed first, so no connection opened by an earlier test stays open on another home's file.
    Database::closeShared();
    QString error;
    m_ok = m_dir.isValid() && initDb(m_dir.path(), content == Demo, &error);
    if (!m_ok)
        qWarning("TempHome: %s", qPrintable(error));
    // These are set even when init failed, so the test works against this directory and not one
    // left by an earlier test.
    SetProgramFolder(m_dir.path());
    SetWaveFiles(m_dir.path());
    DbPath = db();
}

TempHome::~TempHome() {
    Database::closeShared();
}

QString TempHome::db() const {
    return file(QStringLiteral("Tobrin.dat"));
}
QString TempHome::file(const QString& name) const {
    return QDir(m_dir.path()).filePath(name);
}

bool TempHome::initDb(const QString& home, bool demo, QString* error) {
    const QString tool = qEnvironmentVariable("TOBRIN_INITDB");
    if (tool.isEmpty()) {
        *error = QStringLiteral("TOBRIN_INITDB is not set");
        return false;
    }
    QProcess p;
    QStringList args;
    if (demo)
        args << QStringLiteral("--demo");
    args << home;
    p.start(tool, args);
    // Fails if the tool runs longer than 60 seconds, crashes, or exits nonzero; the error then
    // joins the tool's stderr with QProcess's own message.
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        *error = QString::fromLocal8Bit(p.readAllStandardError()) + p.errorString();
        return false;
    }
    return true;
}

bool TempHome::raw(const QString& sql, QString* error) const {
    QString e;
    const auto target = Database::parseConnectionString(ConnectionString());
    // Opens the file with the key from the parsed connection string, bypassing the shared Database
    // connection.
    auto handle = SqlCipher::open(db(), target.key, false, &e);
    const bool ok = handle && SqlCipher::exec(handle.get(), sql.toUtf8().constData(), &e);
    if (error)
        *error = e;
    return ok;
}

bool TempHome::makeWaveFiles() const {
    // The init tool places them too; a test that listens for a sound does not rely on that.
    if (!QDir(path()).mkpath(QStringLiteral("wave")))
        return false;
    for (const char* name : {"Cuckoo.wav", "Notify.wav", "Del.wav"}) {
        QFile f(file(QStringLiteral("wave/") + QLatin1String(name)));
        // Each file holds only the four bytes RIFF; a failed open or a short write ends with
        // false.
        if (!f.open(QIODevice::WriteOnly) || f.write("RIFF") != 4)
            return false;
    }
    return true;
}
