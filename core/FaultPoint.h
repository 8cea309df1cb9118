#pragma once
// A place where a test may have the process killed: with TOBRIN_FAULT_POINT=<name> in the
// environment the process ends with SIGKILL when it reaches the point of that name. Always built
// in, so the tests kill the very code users run; without the variable it does nothing.
#include <QByteArray>
#include <csignal>

inline void FaultPoint(const char* name) {
    static const QByteArray armed = qgetenv("TOBRIN_FAULT_POINT");
    if (!armed.isEmpty() && armed == name)
        std::raise(SIGKILL);
}
