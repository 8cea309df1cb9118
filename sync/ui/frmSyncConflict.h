#pragma once
// 同步冲突: rows changed both here and on the server, one after the other, side by side (字段 |
// 本机 | 服务器), the differing fields marked, each with its choice; 全部用本机 / 全部用服务器
// settle the card shown. What is left without a choice stays for the next sync.
#include "sync/SyncEngine.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;

class frmSyncConflict : public QDialog {
    Q_OBJECT
public:
    explicit frmSyncConflict(const QList<Sync::Conflict>& conflicts, QWidget* parent = nullptr);

    // The conflicts with the choices made (a choice per differing field, Open where none).
    const QList<Sync::Conflict>& conflicts() const { return m_conflicts; }
    int current() const { return m_current; }
    void showConflict(int index);

    void accept() override;

private:
    void chooseAll(Sync::Conflict::Choice choice);
    void takeChoices();
    int open() const; // conflicts not yet settled

    QList<Sync::Conflict> m_conflicts;
    int m_current = -1;
    QList<QComboBox*> m_choices; // one per row of the table, null where the field agrees

    QLabel* lblTitle;
    QTableWidget* grdFields;
    QPushButton* cmdAllLocal;
    QPushButton* cmdAllServer;
    QPushButton* cmdPrevious;
    QPushButton* cmdNext;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;
};
