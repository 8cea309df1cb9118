/*
 * Binds the mnuFestival entry to building a frmFestival and running it through Prompt::exec.
 */
#include "calendar/ui/FestivalMenu.h"

#include "calendar/ui/frmFestival.h"
#include "core/Prompt.h"
#include "ui/main/mdiTobrin.h"

void WireFestivalMenu(mdiTobrin& window) {
    window.wire(QStringLiteral("mnuFestival"), [&window] {
        frmFestival festivals(&window);
        Prompt::exec(festivals);
    });
}
