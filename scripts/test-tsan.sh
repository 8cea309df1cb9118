#!/usr/bin/env bash
# Builds the tests of the reminder scan off the UI thread (the scanner, the tray window that
# starts it and shows its popup, leaving the program while it runs) with ThreadSanitizer in
# build-tsan/ and runs them: the worker and the UI thread must share nothing unsynchronised.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cmake -S "$root" -B "$root/build-tsan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOBRIN_TSAN=ON
tests=(tray_ReminderScanner ui_tray_frmSystray ui_tray_TrayExit)
cmake --build "$root/build-tsan" -j2 --target tobrin-initdb "${tests[@]}"
export QT_QPA_PLATFORM=offscreen
# The fixtures start the init tool (a fork) once workers have run; only races count here.
export TSAN_OPTIONS=halt_on_error=1:die_after_fork=0:second_deadlock_stack=1
regex=$(IFS='|'; echo "^(${tests[*]})$")
ctest --test-dir "$root/build-tsan" -R "$regex" --output-on-failure -j2
