#pragma once
// This process's resident memory, for the scale test and the benches.
#include <QtGlobal>

namespace ProcessMemory {
// The resident size and its peak since start or the last resetPeak(), in bytes
// (/proc/self/status VmRSS, VmHWM); -1 when it cannot be read.
qint64 residentBytes();
qint64 peakResidentBytes();
// Starts a new peak from the current resident size; false when the kernel refuses.
bool resetPeak();
} // namespace ProcessMemory
