/*
 * Gives the single process-wide Notifier, built on first call.
 */
#include "records/Notifier.h"

namespace Records {

Notifier* notifier() {
    static Notifier n;
    return &n;
}

} // namespace Records
