/*
 * Runs ask, then delete: any answer but Ok returns nothing before remove is called. Otherwise the
 * result's status picks the sound or an error prompt, and that status is returned.
 */
#include "records/ConfirmDelete.h"

#include "core/Prompt.h"
#include "core/Sound.h"

namespace Records {

std::optional<DeleteStatus> confirmAndDelete(const QString& question,
                                             const std::function<DeleteResult()>& remove, GoneReport gone) {
    if (Prompt::message(question, QStringLiteral("提示"), Prompt::Icon::Information,
                        Prompt::Buttons::OkCancel) != Prompt::Answer::Ok)
        return std::nullopt;
    const DeleteResult r = remove();
    switch (r.status) {
    case DeleteStatus::Deleted:
        // The delete sound is the third wave file; with fewer files loaded the delete stays
        // silent.
        if (WaveFiles.size() > 2)
            PlayWave(WaveFiles[2]);
        break;
    case DeleteStatus::AlreadyGone:
        if (gone == GoneReport::Show)
            Prompt::error(r.message);
        break;
    case DeleteStatus::Failed:
        Prompt::error(r.message);
        break;
    }
    return r.status;
}

} // namespace Records
