/*
 * The login window shown before the main window. Show builds it and runs Load, which relies on the
 * data file's own key when LoginOpensDatabase() holds; otherwise it reads the stored password and
 * asks for a first one when none exists. cmdLogin_Click checks the typed text, either by unlocking
 * the database through DatabaseKey or with PasswordStore::Matches. On success it shows the main
 * window and tray with the startup hooks and closes; the fourth wrong entry ends the program.
 * m_leaving marks a deliberate close, so closeEvent and late clicks do not end the program a
 * second time.
 */
#include "security/ui/frmLogin.h"

#include "core/Clock.h"
#include "core/DatabaseKey.h"
#include "core/Prompt.h"
#include "core/modDBCommand.h"
#include "core/ui/Painting.h"
#include "security/PasswordStore.h"
#include "security/ui/frmJJM.h"
#include "ui/main/mdiTobrin.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// Tracks the live window; Instance returns null once it has deleted itself on close.
QPointer<frmLogin> current;
// Banner divides its text offsets by this: 200/15 and 100/15 give 13 and 6 pixels.
constexpr int Twips = 15;
} // namespace

// Releases the instance lock, calls ExitSystem, then queues an exit for the event loop.
void EndProgramFromLogin() {
    ReleaseInstanceLock();
    ExitSystem();
    // A quit asked before the main loop runs would be lost, and no window keeps the program
    // alive, so ask again once the loop is running.
    QTimer::singleShot(0, QCoreApplication::instance(), [] { QCoreApplication::exit(0); });
}

QImage frmLogin::Banner(const QSize& size) {
    QImage image(size, QImage::Format_RGB32);
    PaintGradient(image, 0, 128, 0, 192, 240, 192);
    QPainter p(&image);
    QFont font = p.font();
    font.setBold(true);
    font.setPointSize(20);
    p.setFont(font);
    p.setPen(Qt::black);
    // The text starts 13 pixels across and 6 down, in bold 20 point.
    p.drawText(QRect(200 / Twips, 100 / Twips, size.width(), size.height()), Qt::AlignLeft | Qt::AlignTop,
               QStringLiteral("用户登陆密码验证"));
    return image;
}

frmLogin::frmLogin(const StartupHooks& after, QWidget* parent)
    : QWidget(parent), m_after(after), m_pic1(new QLabel(this)),
      m_frame1(new QGroupBox(QStringLiteral("请输入登陆密码"), this)),
      m_txtPassword(new QLineEdit(m_frame1)) {
    setObjectName(QStringLiteral("frmLogin"));
    setWindowTitle(QStringLiteral("Orvane商务名片管理系统"));
    // close() deletes the window later, which is why Show holds it in a QPointer.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint | Qt::WindowTitleHint);
    // The copy later passed to ShowMainAndTray has showLogin cleared.
    m_after.showLogin = nullptr;

    m_pic1->setObjectName(QStringLiteral("pic1"));
    m_pic1->setFixedSize(360, 56);
    m_pic1->setPixmap(QPixmap::fromImage(Banner(m_pic1->size())));
    m_frame1->setObjectName(QStringLiteral("Frame1"));
    m_txtPassword->setObjectName(QStringLiteral("txtPassword"));
    m_txtPassword->setEchoMode(QLineEdit::Password);
    m_txtPassword->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
    auto* frameLayout = new QVBoxLayout(m_frame1);
    frameLayout->addWidget(m_txtPassword);

    const char* captions[2] = {"登陆系统", "退出系统"};
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (int i = 0; i < 2; ++i) {
        m_cmdLogin[i] = new QPushButton(QString::fromUtf8(captions[i]), this);
        m_cmdLogin[i]->setObjectName(QStringLiteral("cmdLogin_%1").arg(i));
        m_cmdLogin[i]->setAutoDefault(false);
        // i is captured by value: index 0 logs in, index 1 ends the program.
        connect(m_cmdLogin[i], &QPushButton::clicked, this, [this, i] { cmdLogin_Click(i); });
        buttons->addWidget(m_cmdLogin[i]);
    }
    // Return in the password box acts as the login button.
    connect(m_txtPassword, &QLineEdit::returnPressed, this, [this] { cmdLogin_Click(0); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);
    layout->addWidget(m_pic1);
    auto* body = new QVBoxLayout;
    body->setContentsMargins(8, 0, 8, 0);
    body->addWidget(m_frame1);
    body->addLayout(buttons);
    layout->addLayout(body);
    // Fixed at the size its layout asks for, so the window cannot be resized.
    setFixedSize(sizeHint());
    current = this;
}

frmLogin::~frmLogin() = default;

frmLogin* frmLogin::Instance() {
    return current.data();
}

// Returns false after it has already ended the program; Show then returns nullptr.
bool frmLogin::Load() {
    // A file keyed with the login password holds the stored password too: the typed one is
    // proved by opening the file.
    if (LoginOpensDatabase()) {
        m_txtPassword->setFocus();
        return true;
    }
    const PasswordStore::Stored stored = PasswordStore::Read();
    if (!stored.ok()) {
        Prompt::error(stored.error);
        EndProgram();
        return false;
    }
    // No stored password means first use: anything other than a set password ends the program.
    if (!stored.password) {
        const auto encode = [](const QString& p) { return frmJJM::Load().Encode(p); };
        if (PasswordStore::AskFirstPassword(encode) != PasswordStore::FirstUse::Set) {
            EndProgram();
            return false;
        }
    }
    m_txtPassword->setFocus();
    return true;
}

frmLogin* frmLogin::Show(const StartupHooks& after) {
    QPointer<frmLogin> login = new frmLogin(after);
    if (!login->Load())
        return nullptr;
    login->show();
    Pause(100);
    // A click during the wait may already have closed it.
    if (login && !login->m_leaving) {
        login->activateWindow();
        login->m_txtPassword->setFocus();
    }
    return login;
}

void frmLogin::cmdLogin_Click(int index) {
    // Once leaving has been decided, further clicks do nothing.
    if (m_leaving)
        return;
    if (index != 0) {
        EndProgram();
        return;
    }
    QString typed = m_txtPassword->text();
    // An empty entry is ignored and does not count as a wrong try.
    if (typed.isEmpty()) {
        m_txtPassword->setFocus();
        return;
    }
    bool right = false;
    if (LoginOpensDatabase()) {
        // No copy of the password stays in the box (setText also drops its undo history).
        m_txtPassword->setText(QString());
        QString why;
        // Failed ends the program with the reason; Opened goes on to the settings; any other
        // result counts as a wrong password.
        const DatabaseKey::Unlock u = DatabaseKey::unlock(DbPath, typed, &why);
        DatabaseKey::wipe(typed);
        if (u == DatabaseKey::Unlock::Failed) {
            Prompt::error(QStringLiteral("查询错误: ") + why);
            EndProgram();
            return;
        }
        if (u == DatabaseKey::Unlock::Opened && !OpenSettings()) {
            EndProgram();
            return;
        }
        right = u == DatabaseKey::Unlock::Opened;
    } else {
        // On this path the box is cleared only for a right password; a wrong one stays in the box
        // for editing.
        right = PasswordStore::Matches(typed);
        if (right)
            m_txtPassword->setText(QString());
        DatabaseKey::wipe(typed);
    }
    if (right) {
        // Set before close() so that closeEvent does not end the program.
        m_leaving = true;
        ShowMainAndTray(m_after, true);
        close();
        return;
    }
    Prompt::message(QStringLiteral("密码验证错误！"), QStringLiteral("错误"), Prompt::Icon::Warning);
    ++m_wrong;
    // After the third wrong entry m_wrong is 3 and the user may retry; the fourth makes it 4 and
    // the program ends.
    if (m_wrong > 3) {
        Prompt::message(QStringLiteral("你已经连续输入错误密码超过3次！\n为了系统安全现在退出！"),
                        QStringLiteral("信息"), Prompt::Icon::Warning);
        EndProgram();
        return;
    }
    m_txtPassword->setFocus();
}

void frmLogin::EndProgram() {
    // Set before close() so closeEvent returns early, and EndProgramFromLogin runs only once,
    // here.
    m_leaving = true;
    close();
    EndProgramFromLogin();
}

void frmLogin::closeEvent(QCloseEvent* e) {
    // The close is always accepted; the close box means "退出系统" unless leaving was already decided.
    e->accept();
    if (m_leaving)
        return;
    // The close box is "退出系统".
    m_leaving = true;
    EndProgramFromLogin();
}
