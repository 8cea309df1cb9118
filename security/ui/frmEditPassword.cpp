/*
 * Collects the old password, the new password and its confirmation, plus a tick that chooses
 * whether the data file is keyed with the login password. cmdSave_Click picks a path from the
 * current key mode (KeyMode::isOn) and the tick. If only the tick changed and all fields are
 * empty, it calls SwitchKey. If the mode is on and stays on, it calls KeyMode::changePassword. If
 * the mode goes from on to off, it checks the change, then turns the file key off, and only then
 * writes the stored password. From off, it changes the stored password first and then, if the tick
 * asks for it, turns the file key on. Each key operation runs inside a scoped KeyProgress box, and
 * typed passwords are handed to DatabaseKey::wipe once used.
 */
#include "security/ui/frmEditPassword.h"
#include "ui/main/ProgressBox.h"

#include "core/DatabaseKey.h"
#include "core/Maintenance.h"
#include "core/Prompt.h"
#include "core/ui/Painting.h"
#include "security/KeyMode.h"
#include "security/PasswordStore.h"
#include "security/ui/frmJJM.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

frmEditPassword::frmEditPassword(QWidget* parent)
    : QDialog(parent), m_picture1(new QLabel(this)),
      m_fraPassword(new QGroupBox(QStringLiteral("   登陆密码修改设置"), this)),
      m_cmdSave(new QPushButton(QStringLiteral("保存修改"), this)),
      m_cmdCancel(new QPushButton(QStringLiteral("放弃修改"), this)) {
    setObjectName(QStringLiteral("frmEditPassword"));
    setWindowTitle(QStringLiteral("密码修改"));

    m_picture1->setObjectName(QStringLiteral("Picture1"));
    m_picture1->setFixedSize(64, 96);
    QImage picture(m_picture1->size(), QImage::Format_RGB32);
    // The same gradient numbers as frmLogin::Banner, so both windows share the strip's look.
    PaintGradient(picture, 0, 128, 0, 192, 240, 192);
    m_picture1->setPixmap(QPixmap::fromImage(picture));
    m_fraPassword->setObjectName(QStringLiteral("fraPassword"));

    // Index i ties caption, field and grid row together: 0 is the old password, 1 the new one, 2
    // the confirmation. The loops and cmdSave_Click rely on this order.
    const char* captions[3] = {"旧的密码：", "新的密码：", "确认密码："};
    auto* grid = new QGridLayout(m_fraPassword);
    for (int i = 0; i < 3; ++i) {
        m_label1[i] = new QLabel(QString::fromUtf8(captions[i]), m_fraPassword);
        m_label1[i]->setObjectName(QStringLiteral("Label1_%1").arg(i));
        m_txtPassword[i] = new QLineEdit(m_fraPassword);
        m_txtPassword[i]->setObjectName(QStringLiteral("txtPassword_%1").arg(i));
        m_txtPassword[i]->setEchoMode(QLineEdit::Password);
        // 42 is the code point of '*', so masked text shows asterisks as in the login box.
        m_txtPassword[i]->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
        m_label1[i]->setBuddy(m_txtPassword[i]);
        grid->addWidget(m_label1[i], i, 0);
        grid->addWidget(m_txtPassword[i], i, 1);
    }
    // Masked like the login; the tick lets the user see what was typed before saving. Made after
    // the fields so that Tab reaches it after them.
    m_chkShowPassword = new QCheckBox(QStringLiteral("显示密码"), m_fraPassword);
    m_chkShowPassword->setObjectName(QStringLiteral("chkShowPassword"));
    grid->addWidget(m_chkShowPassword, 3, 1);
    // One tick switches all three fields at once, and unticking masks them again.
    connect(m_chkShowPassword, &QCheckBox::toggled, this, [this](bool shown) {
        for (QLineEdit* field : m_txtPassword)
            field->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
    });
    // Opt-in: the file itself keyed with the login password instead of the key every copy of the
    // program carries.
    m_chkEncryptFile = new QCheckBox(QStringLiteral("用登录密码加密数据文件"), m_fraPassword);
    m_chkEncryptFile->setObjectName(QStringLiteral("chkEncryptFile"));
    // Starting from the current mode means cmdSave_Click sees wantOn != isOn only when the user
    // has toggled the tick.
    m_chkEncryptFile->setChecked(KeyMode::isOn());
    m_chkEncryptFile->setToolTip(
        QStringLiteral("加密后，没有登陆密码就不能打开数据文件；忘记密码将无法找回数据。"));
    grid->addWidget(m_chkEncryptFile, 4, 0, 1, 2);
    // The old password is compared as typed, like the login compares it; only the new ones are
    // trimmed when left.
    for (int i = 1; i < 3; ++i) {
        QLineEdit* field = m_txtPassword[i];
        // The field is the context object, so the connection ends with the field. setText runs
        // only when trimming changed something, so an untouched field keeps its undo history.
        connect(field, &QLineEdit::editingFinished, field, [field] {
            const QString trimmed = field->text().trimmed();
            if (trimmed != field->text())
                field->setText(trimmed);
        });
    }

    m_cmdSave->setObjectName(QStringLiteral("cmdSave"));
    m_cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    // With autoDefault off and no default button, Return in a password field presses no button.
    m_cmdSave->setAutoDefault(false);
    m_cmdCancel->setAutoDefault(false);
    connect(m_cmdSave, &QPushButton::clicked, this, &frmEditPassword::cmdSave_Click);
    connect(m_cmdCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* top = new QHBoxLayout;
    top->addWidget(m_picture1, 0, Qt::AlignTop);
    top->addWidget(m_fraPassword, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_cmdSave);
    buttons->addWidget(m_cmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(buttons);
    // The buttons are made first, so without this the dialog would open with 保存修改 focused.
    m_txtPassword[0]->setFocus();
}

namespace {

// Used as the title of every prompt SwitchKey shows, matching the tick's caption.
const QString kCaption = QStringLiteral("用登录密码加密数据文件");

// While the file gets its new key (the box repaints: a large file takes a while).
class KeyProgress : public ProgressBox {
public:
    // Each use is a scoped local whose callback() goes to KeyMode, so the box lives exactly as
    // long as that call.
    explicit KeyProgress(QWidget* parent)
        : ProgressBox(parent, QStringLiteral("正在更换数据文件的密钥……"), QStringLiteral("密码修改"),
                      QStringLiteral("dlgKeyProgress"), true) {}
};

std::optional<QString> askPassword(const QString& text) {
    // SwitchKey treats an empty optional as the user giving up.
    return Prompt::input(text, kCaption, QString(), true);
}

} // namespace

void frmEditPassword::ClearFields() {
    // setText, not clear(): it also drops the undo history that holds what was typed.
    for (QLineEdit* field : m_txtPassword)
        field->setText(QString());
}

// Returns true only when the file's key was switched; cmdSave_Click closes the dialog only then.
bool frmEditPassword::SwitchKey(bool on) {
    // Only turning the key on needs a confirmation; turning it off goes straight to the password
    // prompt.
    if (on &&
        Prompt::message(QStringLiteral("加密后，只有登陆密码才能打开数据文件；忘记密码将无法找回数据。\n"
                                       "加密前会先在 backup 文件夹中做一个备份。确定要加密吗？"),
                        kCaption, Prompt::Icon::Question, Prompt::Buttons::OkCancel) != Prompt::Answer::Ok)
        return false;
    std::optional<QString> typed = askPassword(
        on ? QStringLiteral("请输入登陆密码：") : QStringLiteral("请输入登陆密码，数据文件将改回普通加密："));
    if (!typed)
        return false;
    if (on) {
        std::optional<QString> again = askPassword(QStringLiteral("请再次输入登陆密码："));
        // For example, "abc" then "abd" gives same == false: both entries are wiped and the
        // mismatch is reported. Cancelling the second prompt also wipes the first entry, but shows
        // no message.
        const bool same = again && *again == *typed;
        if (again)
            DatabaseKey::wipe(*again);
        if (!same) {
            DatabaseKey::wipe(*typed);
            if (again)
                Prompt::error(QStringLiteral("两次输入的密码不一致！"));
            return false;
        }
    }
    KeyMode::Result r;
    {
        KeyProgress box(this);
        r = on ? KeyMode::turnOn(*typed, box.callback()) : KeyMode::turnOff(*typed, box.callback());
    }
    // Wiped whether the switch worked or not.
    DatabaseKey::wipe(*typed);
    if (!r.ok) {
        // When r.replaced is false, the message adds that the data file was left as it was.
        Prompt::error(r.error + (r.replaced ? QString() : QStringLiteral("\n数据文件没有改动。")));
        return false;
    }
    Prompt::message(on ? QStringLiteral("数据文件已经用登录密码加密。")
                       : QStringLiteral("数据文件已改回普通加密。"),
                    QStringLiteral("信息"), Prompt::Icon::Information);
    return true;
}

void frmEditPassword::cmdSave_Click() {
    // A click that did not take the focus from the field has not trimmed it yet.
    for (int i = 1; i < 3; ++i)
        m_txtPassword[i]->setText(m_txtPassword[i]->text().trimmed());
    // isOn is the file's present mode; wantOn is the tick. Together they choose one of the paths
    // below.
    const bool isOn = KeyMode::isOn();
    const bool wantOn = m_chkEncryptFile->isChecked();
    // Counted after trimming, so fields holding only spaces count as empty.
    const bool noneTyped = std::all_of(std::begin(m_txtPassword), std::end(m_txtPassword),
                                       [](QLineEdit* f) { return f->text().isEmpty(); });
    // With the tick unchanged, even empty fields fall through, and the checks on the paths below
    // decide.
    if (noneTyped && wantOn != isOn) {
        if (SwitchKey(wantOn))
            accept();
        return;
    }
    // Hands the store a function that encodes through the shared frmJJM instance, creating it on
    // first use.
    const auto encode = [](const QString& p) { return frmJJM::Load().Encode(p); };
    // Not const, because both are passed to DatabaseKey::wipe after a successful save.
    QString oldTyped = m_txtPassword[0]->text();
    QString newPassword = m_txtPassword[1]->text();
    const QString confirm = m_txtPassword[2]->text();
    QString error;
    if (isOn && wantOn) {
        // The file gets the new password's key together with the new stored password.
        KeyProgress box(this);
        const KeyMode::Result r =
            KeyMode::changePassword(oldTyped, newPassword, confirm, encode, box.callback());
        if (!r.ok)
            error = r.error + (r.replaced ? QString() : QStringLiteral("\n数据文件没有改动。"));
    } else if (isOn) {
        // Checked first, so that nothing is switched for a change that would be refused.
        QString encoded;
        // On success CheckChange fills encoded. It is written only after turnOff succeeds, so a
        // failed switch leaves the stored password as it was.
        error = PasswordStore::CheckChange(oldTyped, newPassword, confirm, encode, &encoded);
        if (error.isEmpty()) {
            KeyProgress box(this);
            // The old password, because until this call the file is still keyed with it.
            const KeyMode::Result r = KeyMode::turnOff(oldTyped, box.callback());
            error = r.ok ? PasswordStore::Write(encoded) : r.error;
        }
    } else {
        // The stored password changes first. turnOn then uses the new password, so the file key
        // matches what is now stored, and the message notes that the password change already took
        // effect.
        error = PasswordStore::Change(oldTyped, newPassword, confirm, encode);
        if (error.isEmpty() && wantOn) {
            KeyProgress box(this);
            const KeyMode::Result r = KeyMode::turnOn(newPassword, box.callback());
            if (!r.ok)
                error = QStringLiteral("密码已经修改，但数据文件没有加密：") + r.error;
        }
    }
    // On any error the dialog stays open with the fields as they are, so the user can correct
    // them.
    if (!error.isEmpty()) {
        Prompt::error(error);
        return;
    }
    // Fields are cleared and passwords wiped only on success, right before the dialog closes.
    ClearFields();
    DatabaseKey::wipe(oldTyped);
    DatabaseKey::wipe(newPassword);
    accept();
}
