/*
 * Puts the sync engine's questions to the user and reports sync progress in the main window's
 * status bar. Deletions become a yes/no/cancel prompt built by deletionQuestion. Conflicts open
 * frmSyncConflict, whose edited list replaces the input only when accepted. WireSyncQuestions
 * needs the runner from SyncRunner, so it does nothing unless WireSyncMenu has run before it.
 */
#include "sync/ui/SyncQuestions.h"

#include "core/Prompt.h"
#include "sync/SyncRunner.h"
#include "sync/ui/SyncMenu.h"
#include "sync/ui/frmSyncConflict.h"
#include "ui/main/mdiTobrin.h"

#include <QStatusBar>

QString SyncQuestions::deletionQuestion(const QList<Sync::Deletion>& rows) {
    // The wording follows the first row's kind: contacts if it is a contact, visit records
    // otherwise, including for an empty list.
    const bool contacts = !rows.isEmpty() && rows.first().kind == Sync::RowKind::Contact;
    QString text = contacts ? QStringLiteral("服务器上删除了 %1 位联系人，也在本机删除？").arg(rows.size())
                            : QStringLiteral("服务器上删除了 %1 条拜访记录，也在本机删除？").arg(rows.size());
    text += u'\n';
    // At most 15 titles are listed. With 20 rows the first 15 appear, followed by a line giving
    // the total of 20.
    constexpr int kListed = 15;
    for (int i = 0; i < rows.size() && i < kListed; ++i)
        text += u'\n' + rows[i].title;
    if (rows.size() > kListed)
        text += QStringLiteral("\n……等 %1 条").arg(rows.size());
    text += QStringLiteral(
        "\n\n“是”在本机也删除；“否”保留在本机并重新上传到服务器；“取消”这次不处理，下次同步再问。");
    return text;
}

Sync::Questions::Deletions SyncQuestions::confirmDeletions(const QList<Sync::Deletion>& rows) {
    switch (Prompt::message(deletionQuestion(rows), QStringLiteral("同步"), Prompt::Icon::Question,
                            Prompt::Buttons::YesNoCancel)) {
    case Prompt::Answer::Yes:
        return Deletions::Delete;
    case Prompt::Answer::No:
        return Deletions::Keep;
    // Cancel, or any other answer such as closing the prompt, leaves the deletions for the next
    // sync.
    default:
        return Deletions::Later;
    }
}

void SyncQuestions::resolveConflicts(QList<Sync::Conflict>& conflicts) {
    frmSyncConflict dialog(conflicts, m_parent);
    // Rejecting leaves `conflicts` as it was passed in.
    if (Prompt::exec(dialog) == QDialog::Accepted)
        conflicts = dialog.conflicts();
}

void WireSyncQuestions(mdiTobrin& window) {
    Sync::Runner* runner = SyncRunner();
    if (!runner)
        return;
    runner->setQuestions(new SyncQuestions(&window));
    // A total of 0 or less means the step has no count, so only its name is shown.
    QObject::connect(runner, &Sync::Runner::progress, &window,
                     [&window](const QString& step, int done, int total) {
                         window.statusBar()->showMessage(
                             total > 0 ? QStringLiteral("同步：%1 %2/%3").arg(step).arg(done).arg(total)
                                       : QStringLiteral("同步：%1").arg(step));
                     });
    QObject::connect(runner, &Sync::Runner::finished, &window, [&window](const Sync::Report& report) {
        window.statusBar()->showMessage(report.summary());
    });
}
