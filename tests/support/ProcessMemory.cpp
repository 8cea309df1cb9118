/*
 * Reads this process's memory figures from the Linux /proc files.
 */
#include "tests/support/ProcessMemory.h"

#include <QFile>

namespace ProcessMemory {
namespace {
qint64 statusBytes(const char* field) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLongLong() * 1024;
    return -1;
}
} // namespace

qint64 residentBytes() {
    return statusBytes("VmRSS");
}

qint64 peakResidentBytes() {
    return statusBytes("VmHWM");
}

bool resetPeak() {
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    // Writing 5 to clear_refs asks the kernel to reset VmHWM to the current resident size.
    return f.open(QIODevice::WriteOnly) && f.write("5") == 1 && f.flush();
}
} // namespace ProcessMemory
