#pragma once
// The sync's questions asked in the windows: deletions from the server through the prompt service
// ("服务器上删除了 3 位联系人，也在本机删除？"), conflicts in frmSyncConflict. Run on the window's
// thread (the runner brings them there).
#include "sync/SyncEngine.h"

#include <QPointer>
#include <QWidget>

class SyncQuestions : public QObject, public Sync::Questions {
    Q_OBJECT
public:
    explicit SyncQuestions(QWidget* parent) : QObject(parent), m_parent(parent) {}

    Deletions confirmDeletions(const QList<Sync::Deletion>& rows) override;
    void resolveConflicts(QList<Sync::Conflict>& conflicts) override;

    // The question for these rows, as the user reads it.
    static QString deletionQuestion(const QList<Sync::Deletion>& rows);

private:
    QPointer<QWidget> m_parent;
};

class mdiTobrin;
// The program's runner asks through the window, and its status line tells how each sync ended.
void WireSyncQuestions(mdiTobrin& window);
