// The switch of the key run in a process of its own, so that a test can have it killed at a fault
// point (TOBRIN_FAULT_POINT) and look at what is left.
//   KeySwitchChild HOME on PASSWORD | change OLD NEW | off PASSWORD
// Exit 0 done, 3 refused or failed (the reason on stderr), 2 bad arguments.
#include "core/DatabaseKey.h"
#include "core/ProgramFolder.h"
#include "core/modDBCommand.h"
#include "security/KeyMode.h"
#include "security/PasswordCodec.h"

#include <QCoreApplication>
#include <QDir>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() < 4)
        return 2;
    SetProgramFolder(a[1]);
    DbPath = QDir(a[1]).filePath(QStringLiteral("Tobrin.dat"));
    const QString action = a[2];
    if (action != u"on") {
        QString error;
        if (DatabaseKey::passwordNeeded(DbPath) &&
            DatabaseKey::unlock(DbPath, a[3], &error) != DatabaseKey::Unlock::Opened) {
            std::fprintf(stderr, "cannot open: %s\n", qPrintable(error));
            return 3;
        }
    }
    KeyMode::Result r;
    if (action == u"on")
        r = KeyMode::turnOn(a[3]);
    else if (action == u"change" && a.size() == 5)
        r = KeyMode::changePassword(a[3], a[4], a[4], PasswordCodec::EncodePassword);
    else if (action == u"off")
        r = KeyMode::turnOff(a[3]);
    else
        return 2;
    if (!r.ok)
        std::fprintf(stderr, "%s\n", qPrintable(r.error));
    return r.ok ? 0 : 3;
}
