#pragma once
// The built program (TOBRIN_BIN) run as a command: no display, no TOBRIN_HOME from outside, no
// terminal to ask a password on. Status -1 when it did not end normally within two minutes.
#include <QProcess>
#include <QStringList>

struct TobrinRun {
    int status = -1;
    QString out, err;
};

inline TobrinRun runTobrin(const QStringList& args) {
    QProcess p;
    p.setProgram(qEnvironmentVariable("TOBRIN_BIN"));
    p.setArguments(args);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY")); // no window may be needed
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.remove(QStringLiteral("TOBRIN_HOME"));
    p.setProcessEnvironment(env);
    p.start();
    p.closeWriteChannel();
    TobrinRun r;
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit)
        return r;
    r.status = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}
