#pragma once
// 同步设置: the server, the account (the password masked, kept in the desktop's secret store),
// 查找 to list the server's address books and calendars (off the window's thread, stoppable),
// the two collections to sync, 每 N 分钟自动同步, 立即同步 and how the last sync ended.
#include "sync/DavClient.h"
#include "sync/SyncSettings.h"

#include <QDialog>

#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QThread;

namespace Sync {
class Runner;
struct Report;
} // namespace Sync

class frmSync : public QDialog {
    Q_OBJECT
public:
    // `runner` does 立即同步 (none: the button is off); it belongs to the caller.
    explicit frmSync(QWidget* parent = nullptr, Sync::Runner* runner = nullptr);
    ~frmSync() override;

    // Saves the fields (the password into the secret store); false after telling the user why.
    bool save();
    // True while 查找 waits for the server.
    bool finding() const { return m_thread != nullptr; }

    void done(int result) override;

private:
    struct Found;
    void load();
    void find();
    void showFound(const Found& found);
    void syncNow();
    void syncFinished();
    void showStatus();
    void updateWarning();
    void fillCombo(QComboBox* combo, Sync::Collection::Type type, const QList<Sync::Collection>& found,
                   const QString& keep);
    void stopFinding();
    QUrl serverUrl() const;

    Sync::Runner* m_runner;
    Sync::Settings m_saved;
    QThread* m_thread = nullptr;
    std::shared_ptr<Sync::DavClient> m_client;

    QLineEdit* txtServer;
    QLabel* lblWarning;
    QLineEdit* txtUser;
    QLineEdit* txtPassword;
    QLabel* lblPasswordNote;
    QPushButton* cmdFind;
    QLabel* lblFound;
    QComboBox* cboAddressBook;
    QComboBox* cboCalendar;
    QCheckBox* chkAuto;
    QSpinBox* spnMinutes;
    QPushButton* cmdSyncNow;
    QLabel* lblStatus;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;
};
