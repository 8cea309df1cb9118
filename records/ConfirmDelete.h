#pragma once
// The one delete flow of the list windows: ask, delete by key, tell what went wrong, sound the
// delete wave when a row went. The caller reloads its list as it sees fit.
#include "records/Store.h"

#include <functional>

namespace Records {

enum class GoneReport { Show, Silent };

// Nothing when the user said no (nothing was done); what the delete gave otherwise.
[[nodiscard]] std::optional<DeleteStatus> confirmAndDelete(const QString& question,
                                                           const std::function<DeleteResult()>& remove,
                                                           GoneReport gone = GoneReport::Show);

} // namespace Records
