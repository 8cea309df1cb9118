/*
 * Implements the sync settings dialog. It holds the server, user and password fields, a background
 * search for the server's address books and calendars, the automatic interval, and a button that
 * starts or stops a sync on the shared runner. load fills the fields from readSettings and the
 * keychain, and save validates, writes the settings, then stores or removes the password. find
 * runs DavClient::discover on a QThread that shares a Found result with its finished handler, and
 * stopFinding cancels and waits for it before the window goes. syncNow saves first and starts the
 * runner with what was saved.
 */
#include "sync/ui/frmSync.h"

#include "core/Prompt.h"
#include "core/ui/WindowHelpers.h"
#include "sync/SyncRunner.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QThread>
#include <QVBoxLayout>

namespace {
const QString kCaption = QStringLiteral("同步设置");
// The interval offered when automatic sync is off; a saved 0 is never shown in the spin box.
constexpr int kDefaultMinutes = 30;

QString findText() {
    return QStringLiteral("查找");
}
QString stopFindText() {
    return QStringLiteral("停止查找");
}
QString syncText() {
    return QStringLiteral("立即同步");
}
QString stopSyncText() {
    return QStringLiteral("停止同步");
}
} // namespace

// The search thread and the finished handler share this through a shared_ptr, so it outlives
// whichever of them ends last.
struct frmSync::Found {
    bool ok = false;
    QList<Sync::Collection> collections;
    Sync::DavError error;
};

frmSync::frmSync(QWidget* parent, Sync::Runner* runner) : QDialog(parent), m_runner(runner) {
    setObjectName(QStringLiteral("frmSync"));
    setWindowTitle(kCaption);

    txtServer = new QLineEdit(this);
    txtServer->setObjectName(QStringLiteral("txtServer"));
    txtServer->setPlaceholderText(QStringLiteral("https://dav.example.com/"));
    lblWarning = new QLabel(this);
    lblWarning->setObjectName(QStringLiteral("lblWarning"));
    lblWarning->setWordWrap(true);
    lblWarning->setStyleSheet(QStringLiteral("color: #b00000;"));
    lblWarning->hide();
    txtUser = new QLineEdit(this);
    txtUser->setObjectName(QStringLiteral("txtUser"));
    txtPassword = new QLineEdit(this);
    txtPassword->setObjectName(QStringLiteral("txtPassword"));
    txtPassword->setEchoMode(QLineEdit::Password);
    lblPasswordNote = new QLabel(this);
    lblPasswordNote->setObjectName(QStringLiteral("lblPasswordNote"));
    lblPasswordNote->setWordWrap(true);
    lblPasswordNote->hide();

    cmdFind = new QPushButton(findText(), this);
    cmdFind->setObjectName(QStringLiteral("cmdFind"));
    cmdFind->setAutoDefault(false);
    lblFound = new QLabel(this);
    lblFound->setObjectName(QStringLiteral("lblFound"));
    lblFound->setWordWrap(true);
    auto* findRow = new QHBoxLayout;
    findRow->addWidget(cmdFind);
    findRow->addWidget(lblFound, 1);

    cboAddressBook = new QComboBox(this);
    cboAddressBook->setObjectName(QStringLiteral("cboAddressBook"));
    cboCalendar = new QComboBox(this);
    cboCalendar->setObjectName(QStringLiteral("cboCalendar"));
    for (QComboBox* c : {cboAddressBook, cboCalendar})
        c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);

    chkAuto = new QCheckBox(QStringLiteral("每"), this);
    chkAuto->setObjectName(QStringLiteral("chkAuto"));
    spnMinutes = new QSpinBox(this);
    spnMinutes->setObjectName(QStringLiteral("spnMinutes"));
    // The same 1..1440 range the settings row accepts for a non-zero interval.
    spnMinutes->setRange(1, 24 * 60);
    spnMinutes->setValue(kDefaultMinutes);
    auto* autoRow = new QHBoxLayout;
    autoRow->addWidget(chkAuto);
    autoRow->addWidget(spnMinutes);
    autoRow->addWidget(new QLabel(QStringLiteral("分钟自动同步"), this));
    autoRow->addStretch();

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("服务器地址："), txtServer);
    form->addRow(QString(), lblWarning);
    form->addRow(QStringLiteral("用户名："), txtUser);
    form->addRow(QStringLiteral("密码："), txtPassword);
    form->addRow(QString(), lblPasswordNote);
    form->addRow(QString(), findRow);
    form->addRow(QStringLiteral("通讯录："), cboAddressBook);
    form->addRow(QStringLiteral("日历："), cboCalendar);
    form->addRow(QString(), autoRow);

    cmdSyncNow = new QPushButton(syncText(), this);
    cmdSyncNow->setObjectName(QStringLiteral("cmdSyncNow"));
    cmdSyncNow->setAutoDefault(false);
    // Without a runner the button stays disabled, and syncNow also returns early in that case.
    cmdSyncNow->setEnabled(m_runner != nullptr);
    lblStatus = new QLabel(this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    lblStatus->setWordWrap(true);
    lblStatus->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* statusRow = new QHBoxLayout;
    statusRow->addWidget(cmdSyncNow, 0, Qt::AlignTop);
    statusRow->addWidget(lblStatus, 1);

    cmdOK = new QPushButton(QStringLiteral("保存"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setAutoDefault(false);
    cmdCancel = new QPushButton(QStringLiteral("取消"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(statusRow);
    layout->addStretch();
    layout->addLayout(buttons);
    resize(560, 420);
    NoDefaultButton(*this);

    connect(txtServer, &QLineEdit::textChanged, this, &frmSync::updateWarning);
    // The spin box is enabled only while the box is checked; load also sets this state directly.
    connect(chkAuto, &QCheckBox::toggled, spnMinutes, &QSpinBox::setEnabled);
    connect(cmdFind, &QPushButton::clicked, this, &frmSync::find);
    connect(cmdSyncNow, &QPushButton::clicked, this, &frmSync::syncNow);
    // Accepts only when save succeeds, so a refused field keeps the dialog open.
    connect(cmdOK, &QPushButton::clicked, this, [this] {
        if (save())
            accept();
    });
    connect(cmdCancel, &QPushButton::clicked, this, &frmSync::reject);
    if (m_runner) {
        connect(m_runner, &Sync::Runner::progress, this, [this](const QString& step, int done, int total) {
            lblStatus->setText(total > 0
                                   ? QStringLiteral("正在同步：%1（%2/%3）").arg(step).arg(done).arg(total)
                                   : QStringLiteral("正在同步：%1").arg(step));
        });
        connect(m_runner, &Sync::Runner::finished, this, &frmSync::syncFinished);
    }
    load();
}

frmSync::~frmSync() {
    // Also reached when the dialog is destroyed without done(), so a running search is stopped
    // before the members it uses are gone.
    stopFinding();
}

void frmSync::load() {
    QString error;
    // On a read error m_saved keeps the value it had, and the fields are filled from it.
    if (!Sync::readSettings(&m_saved, &error))
        Prompt::message(error, kCaption, Prompt::Icon::Warning);
    txtServer->setText(m_saved.server);
    txtUser->setText(m_saved.user);
    chkAuto->setChecked(m_saved.autoMinutes > 0);
    spnMinutes->setValue(m_saved.autoMinutes > 0 ? m_saved.autoMinutes : kDefaultMinutes);
    spnMinutes->setEnabled(chkAuto->isChecked());
    // With no search yet, each list holds only 不同步 and any saved href, which fillCombo adds back.
    fillCombo(cboAddressBook, Sync::Collection::AddressBook, {}, m_saved.addressBook);
    fillCombo(cboCalendar, Sync::Collection::Calendar, {}, m_saved.calendar);
    if (!m_saved.server.isEmpty() && !m_saved.user.isEmpty()) {
        QString password;
        // A missing password fills the field with an empty string; only a keychain that cannot be
        // asked shows the note.
        if (Sync::readPassword(m_saved.server, m_saved.user, &password, &error)) {
            txtPassword->setText(password);
        } else {
            lblPasswordNote->setText(error + QStringLiteral("；每次同步前请输入密码。"));
            lblPasswordNote->show();
        }
    }
    updateWarning();
    showStatus();
    if (m_runner && m_runner->running()) {
        // An automatic sync is under way: it can be stopped from here.
        cmdSyncNow->setText(stopSyncText());
        lblStatus->setText(QStringLiteral("正在同步……"));
    }
    // Where the user types next: the first empty field.
    QLineEdit* first = txtServer->text().isEmpty()     ? txtServer
                       : txtUser->text().isEmpty()     ? txtUser
                       : txtPassword->text().isEmpty() ? txtPassword
                                                       : nullptr;
    if (first)
        first->setFocus();
    else
        cmdFind->setFocus();
}

// Rebuilds a combo: a first item with empty data for "not synced", then each found collection of
// `type`, labelled by name and href. Selection order is `keep` if listed, else `keep` added at the
// end, else the first found collection, else "not synced". Example: no keep and two calendars
// found selects index 1, the first calendar.
void frmSync::fillCombo(QComboBox* combo, Sync::Collection::Type type, const QList<Sync::Collection>& found,
                        const QString& keep) {
    combo->clear();
    combo->addItem(QStringLiteral("（不同步）"), QString());
    for (const Sync::Collection& c : found) {
        if (c.type != type)
            continue;
        const QString name =
            c.displayName.isEmpty() ? c.href : QStringLiteral("%1（%2）").arg(c.displayName, c.href);
        combo->addItem(name, c.href);
    }
    int at = keep.isEmpty() ? -1 : combo->findData(keep);
    if (at < 0 && !keep.isEmpty()) {
        // Saved before and not listed (not looked for yet, or gone from the server): kept as it is.
        combo->addItem(keep, keep);
        at = combo->count() - 1;
    }
    if (at < 0)
        at = combo->count() > 1 ? 1 : 0; // the first one found
    combo->setCurrentIndex(at);
}

// StrictMode, so malformed text gives an invalid URL, which find refuses.
QUrl frmSync::serverUrl() const {
    return QUrl(txtServer->text().trimmed(), QUrl::StrictMode);
}

void frmSync::updateWarning() {
    // Runs on every edit of the server field, so the warning tracks what is typed.
    const QString warning = Sync::DavClient::insecureWarning(serverUrl());
    lblWarning->setText(warning);
    lblWarning->setVisible(!warning.isEmpty());
}

void frmSync::showStatus() {
    if (m_runner && m_runner->running())
        return; // the progress says it
    QString text = m_saved.lastSuccess.isValid()
                       ? QStringLiteral("上次成功同步：%1")
                             .arg(m_saved.lastSuccess.toString(QStringLiteral("yyyy-MM-dd HH:mm")))
                       : QStringLiteral("尚未成功同步过");
    if (!m_saved.lastResult.isEmpty())
        text += QLatin1Char('\n') + m_saved.lastResult;
    lblStatus->setText(text);
}

void frmSync::find() {
    // While a search runs the button reads 停止查找. A click only cancels, and the thread's finished
    // handler restores the button.
    if (m_thread) {
        m_client->cancel();
        lblFound->setText(QStringLiteral("正在停止……"));
        return;
    }
    const QUrl url = serverUrl();
    const QString scheme = url.scheme().toLower();
    // The same checks as the settings row's check, so a server accepted here also passes the
    // write.
    if (!url.isValid() || url.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        Prompt::message(QStringLiteral("请填写服务器地址，例如 https://dav.example.com/"), kCaption,
                        Prompt::Icon::Warning);
        txtServer->setFocus();
        return;
    }
    if (txtUser->text().trimmed().isEmpty()) {
        Prompt::message(QStringLiteral("请填写用户名。"), kCaption, Prompt::Icon::Warning);
        txtUser->setFocus();
        return;
    }
    // The client is shared with the thread's lambda, which touches only `client` and `found`,
    // never the dialog.
    m_client = std::make_shared<Sync::DavClient>(url, txtUser->text().trimmed(), txtPassword->text());
    auto found = std::make_shared<Found>();
    std::shared_ptr<Sync::DavClient> client = m_client;
    m_thread = QThread::create(
        [client, found] { found->ok = client->discover(&found->collections, &found->error); });
    // Runs on the dialog's thread after the thread ends. The thread object is the sender of this
    // signal, so it is freed with deleteLater.
    connect(m_thread, &QThread::finished, this, [this, found] {
        m_thread->deleteLater();
        m_thread = nullptr;
        m_client.reset();
        cmdFind->setText(findText());
        showFound(*found);
    });
    cmdFind->setText(stopFindText());
    lblFound->setText(QStringLiteral("正在查找服务器上的通讯录和日历……"));
    m_thread->start();
}

void frmSync::showFound(const Found& found) {
    if (!found.ok) {
        // A cancelled search shows no prompt, and the combos stay as they were.
        if (found.error.kind == Sync::DavError::Cancelled) {
            lblFound->setText(QStringLiteral("已停止查找。"));
            return;
        }
        lblFound->setText(found.error.message);
        Prompt::message(found.error.message, kCaption, Prompt::Icon::Warning);
        (found.error.kind == Sync::DavError::Auth ? txtPassword : txtServer)->setFocus();
        return;
    }
    int books = 0, calendars = 0;
    for (const Sync::Collection& c : found.collections)
        ++(c.type == Sync::Collection::AddressBook ? books : calendars);
    // The current selection is passed as `keep`, so a choice made before the search survives it.
    fillCombo(cboAddressBook, Sync::Collection::AddressBook, found.collections,
              cboAddressBook->currentData().toString());
    fillCombo(cboCalendar, Sync::Collection::Calendar, found.collections,
              cboCalendar->currentData().toString());
    if (books + calendars == 0)
        lblFound->setText(QStringLiteral("服务器上没有找到通讯录或日历。"));
    else
        lblFound->setText(QStringLiteral("找到 %1 个通讯录、%2 个日历。").arg(books).arg(calendars));
    cboAddressBook->setFocus();
}

void frmSync::stopFinding() {
    if (!m_thread)
        return;
    m_client->cancel();
    // Blocks until discover returns after the cancel, so the thread does not outlive the dialog.
    m_thread->wait();
    // Its finished() would come after this window is gone.
    disconnect(m_thread, nullptr, this, nullptr);
    delete m_thread;
    m_thread = nullptr;
    m_client.reset();
    cmdFind->setText(findText());
}

bool frmSync::save() {
    // Starts from m_saved so lastSuccess and lastResult are written back unchanged.
    Sync::Settings s = m_saved;
    s.server = txtServer->text().trimmed();
    s.user = txtUser->text().trimmed();
    s.addressBook = cboAddressBook->currentData().toString();
    s.calendar = cboCalendar->currentData().toString();
    s.autoMinutes = chkAuto->isChecked() ? spnMinutes->value() : 0;
    // A server with no user is refused; a user with no server is saved as it is.
    if (!s.server.isEmpty() && s.user.isEmpty()) {
        Prompt::message(QStringLiteral("请填写用户名。"), kCaption, Prompt::Icon::Warning);
        txtUser->setFocus();
        return false;
    }
    // The interval is 0 whenever the box is unchecked, so this refuses only a checked automatic
    // sync with an empty server.
    if (s.server.isEmpty() && s.autoMinutes > 0) {
        Prompt::message(QStringLiteral("自动同步需要服务器地址。"), kCaption, Prompt::Icon::Warning);
        txtServer->setFocus();
        return false;
    }
    QString error;
    if (!Sync::writeSettings(s, &error)) {
        Prompt::message(error, kCaption, Prompt::Icon::Warning);
        txtServer->setFocus();
        return false;
    }
    // Another account's password is not left behind.
    if ((s.server != m_saved.server || s.user != m_saved.user) && !m_saved.server.isEmpty() &&
        !m_saved.user.isEmpty())
        Sync::deletePassword(m_saved.server, m_saved.user, &error);
    m_saved = s;
    // With no account there is no password key to store under.
    if (s.server.isEmpty() || s.user.isEmpty())
        return true;
    // An empty password field removes any stored password. A failure there is not shown; only a
    // failed save of a typed password is.
    const bool kept = txtPassword->text().isEmpty()
                          ? Sync::deletePassword(s.server, s.user, &error)
                          : Sync::savePassword(s.server, s.user, txtPassword->text(), &error);
    if (!kept && !txtPassword->text().isEmpty())
        Prompt::message(
            QStringLiteral("设置已保存，但密码无法保存在本机：%1。每次同步前需要再输入密码。").arg(error),
            kCaption, Prompt::Icon::Information);
    return true;
}

void frmSync::syncNow() {
    if (!m_runner)
        return;
    // The same button stops a sync already under way, including an automatic one.
    if (m_runner->running()) {
        m_runner->cancel();
        lblStatus->setText(QStringLiteral("正在停止同步……"));
        return;
    }
    if (txtServer->text().trimmed().isEmpty()) {
        Prompt::message(QStringLiteral("请填写服务器地址。"), kCaption, Prompt::Icon::Warning);
        txtServer->setFocus();
        return;
    }
    if (txtPassword->text().isEmpty()) {
        Prompt::message(QStringLiteral("请输入密码。"), kCaption, Prompt::Icon::Warning);
        txtPassword->setFocus();
        return;
    }
    // Both combos on 不同步 leaves nothing to sync.
    if (cboAddressBook->currentData().toString().isEmpty() &&
        cboCalendar->currentData().toString().isEmpty()) {
        Prompt::message(QStringLiteral("请先点“查找”，再选择要同步的通讯录或日历。"), kCaption,
                        Prompt::Icon::Warning);
        cmdFind->setFocus();
        return;
    }
    // What the window shows is what is synced: saved first.
    if (!save())
        return;
    Sync::Target target;
    // The trimmed field text, the same text save just stored in m_saved.server.
    target.server = serverUrl();
    target.user = m_saved.user;
    target.password = txtPassword->text();
    target.addressBook = m_saved.addressBook;
    target.calendar = m_saved.calendar;
    // A false return from start is shown as another sync already running.
    if (!m_runner->start(target)) {
        lblStatus->setText(QStringLiteral("已有一次同步正在进行。"));
        return;
    }
    cmdSyncNow->setText(stopSyncText());
    lblStatus->setText(QStringLiteral("正在同步……"));
}

void frmSync::syncFinished() {
    cmdSyncNow->setText(syncText());
    // The owner of the runner notes the end in the settings; the window shows it at once.
    const Sync::Report& report = m_runner->lastReport();
    QString error;
    Sync::Settings now;
    // Takes the time written by the finished handler in SyncMenu.cpp, which was connected before
    // this one. If that read fails or finds no time, a successful report falls back to the current
    // time.
    if (Sync::readSettings(&now, &error))
        m_saved.lastSuccess = now.lastSuccess;
    if (report.ok && !m_saved.lastSuccess.isValid())
        m_saved.lastSuccess = QDateTime::currentDateTime();
    m_saved.lastResult = report.summary();
    showStatus();
}

void frmSync::done(int result) {
    // Every way of closing (save, cancel, Escape) comes through done, so a running search is
    // cancelled and waited for before the dialog returns.
    stopFinding();
    QDialog::done(result);
}
