/*
 * Holds a text area, a pass phrase, a key size choice and buttons that encrypt or decrypt either
 * the text or a file with cRijndael. The instance lives in a QPointer; Load creates it on first
 * use and reuses it after that, and other forms call Load().Encode to get an encoded password,
 * which also fills the text area. Text commands go through runTextCommand, which passes the
 * cipher, text, phrase, key size and hex tick to a PasswordCodec function and shows the result.
 * File commands choose a source and a target through FileDialog, set the key with setFileKey, then
 * call FileEncrypt or FileDecrypt. The cipher object is made once by cipher(), so its key persists
 * between commands.
 */
#include "security/ui/frmJJM.h"

#include "core/Prompt.h"
#include "export/ui/cFileDialog.h"
#include "security/AppTitle.h"
#include "security/PasswordCodec.h"
#include "security/cRijndael.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The QPointer turns null when the widget is deleted, so the next Load builds a new one.
QPointer<frmJJM> loaded;

void notice(const QString& text) {
    Prompt::message(text, AppTitle(), Prompt::Icon::None, Prompt::Buttons::Ok);
}

// Sets the object name and returns the same pointer, so creating and naming fit in one expression.
template <typename W> W* named(W* w, const char* name) {
    w->setObjectName(QLatin1String(name));
    return w;
}

} // namespace

frmJJM::frmJJM(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmJJM"));
    setWindowTitle(QStringLiteral("JJM"));

    m_frame1 = named(new QGroupBox(QStringLiteral("数据区"), this), "Frame1");
    m_text1 = named(new QPlainTextEdit(m_frame1), "Text1");
    auto* frameLayout = new QVBoxLayout(m_frame1);
    frameLayout->addWidget(m_text1);

    m_label1 = named(new QLabel(QStringLiteral("密钥:"), this), "Label1");
    // This placeholder is replaced by the codec's default pass phrase further down in the
    // constructor.
    m_txtPassword = named(new QLineEdit(QStringLiteral("Password Passphrase"), this), "txtPassword");
    m_label3 = named(new QLabel(QStringLiteral("密钥长度:"), this), "Label3");
    m_cboKeySize = named(new QComboBox(this), "cboKeySize");
    m_label2 = named(new QLabel(QStringLiteral("字区大小:"), this), "Label2");
    m_cboBlockSize = named(new QComboBox(this), "cboBlockSize");
    m_check1 = named(new QCheckBox(QStringLiteral("十六进制"), this), "Check1");
    m_chkTerminal = named(new QCheckBox(QStringLiteral("终端字体"), this), "chkTerminal");
    m_cmdEncrypt = named(new QPushButton(QStringLiteral("加密"), this), "cmdEncrypt");
    m_cmdDecrypt = named(new QPushButton(QStringLiteral("解密"), this), "cmdDecrypt");
    m_cmdFileEncrypt = named(new QPushButton(QStringLiteral("加密文件"), this), "cmdFileEncrypt");
    m_cmdFileDecrypt = named(new QPushButton(QStringLiteral("解密文件"), this), "cmdFileDecrypt");
    m_cmdSizeTest = named(new QPushButton(QStringLiteral("Size Test"), this), "cmdSizeTest");

    auto* settings = new QGridLayout;
    settings->addWidget(m_label1, 0, 0);
    settings->addWidget(m_txtPassword, 0, 1, 1, 3);
    settings->addWidget(m_label3, 1, 0);
    settings->addWidget(m_cboKeySize, 1, 1);
    settings->addWidget(m_label2, 1, 2);
    settings->addWidget(m_cboBlockSize, 1, 3);
    settings->addWidget(m_check1, 2, 0, 1, 2);
    settings->addWidget(m_chkTerminal, 2, 2, 1, 2);
    auto* buttons = new QHBoxLayout;
    for (auto* b : {m_cmdEncrypt, m_cmdDecrypt, m_cmdFileEncrypt, m_cmdFileDecrypt, m_cmdSizeTest})
        buttons->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_frame1, 1);
    layout->addLayout(settings);
    layout->addLayout(buttons);
    // Integer division gives 533 by 400 pixels.
    resize(8000 / 15, 6000 / 15);

    // Creation: the lists, their first items, the fixed block size, the codec's pass phrase.
    for (int bits : {128, 192, 256})
        m_cboKeySize->addItem(QStringLiteral("%1 Bit").arg(bits), bits);
    // The one block size cRijndael supports, so the list has a single item and stays disabled.
    m_cboBlockSize->addItem(QStringLiteral("128 Bit"), 128);
    m_cboKeySize->setCurrentIndex(0);
    m_cboBlockSize->setCurrentIndex(0);
    m_cboBlockSize->setEnabled(false);
    m_txtPassword->setText(QString::fromLatin1(PasswordCodec::DefaultPassPhrase));
    // An empty status leaves the title as AppTitle() alone.
    Status(QString());

    connect(m_cmdEncrypt, &QPushButton::clicked, this, &frmJJM::cmdEncrypt_Click);
    connect(m_cmdDecrypt, &QPushButton::clicked, this, &frmJJM::cmdDecrypt_Click);
    connect(m_cmdFileEncrypt, &QPushButton::clicked, this, &frmJJM::cmdFileEncrypt_Click);
    connect(m_cmdFileDecrypt, &QPushButton::clicked, this, &frmJJM::cmdFileDecrypt_Click);
    connect(m_chkTerminal, &QCheckBox::toggled, this, &frmJJM::chkTerminal_Click);
}

frmJJM::~frmJJM() = default;

frmJJM& frmJJM::Load() {
    // Created without a parent and not shown here; callers such as Encode only need the object.
    if (!loaded)
        loaded = new frmJJM;
    return *loaded;
}

frmJJM* frmJJM::Instance() {
    return loaded.data();
}

void frmJJM::Unload() {
    // Deleting a null pointer does nothing, and the QPointer clears itself afterwards.
    delete loaded.data();
}

QString frmJJM::Text1() const {
    return m_text1->toPlainText();
}

void frmJJM::setText1(const QString& text) {
    m_text1->setPlainText(text);
}

cRijndael& frmJJM::cipher() {
    // Made lazily and kept, so a key set for one file command stays in force until the next
    // SetCipherKey.
    if (!m_cipher)
        m_cipher = std::make_unique<cRijndael>();
    return *m_cipher;
}

int frmJJM::keySize() const {
    // Each item carries its bit count as data, so "192 Bit" gives 192, which goes to the codec and
    // to SetCipherKey.
    return m_cboKeySize->currentData().toInt();
}

void frmJJM::Status(const QString& TheStatus) {
    setWindowTitle(TheStatus.isEmpty() ? AppTitle() : AppTitle() + QStringLiteral(" - ") + TheStatus);
    // Repaints at once because the work runs right after on the same thread, and the new title
    // would not appear until it finished.
    repaint();
}

bool frmJJM::ShowText(const QString& text) {
    // Text longer than TextLimit is refused with a notice, leaving the text area unchanged and
    // returning false.
    if (text.size() > TextLimit) {
        Prompt::message(QStringLiteral("Can not assign a String larger than 64k \n"
                                       "to the Text property of a TextBox control.\n"
                                       "If you need to support Strings longer than 64k,\n"
                                       "you can use a RichTextBox control instead."),
                        AppTitle(), Prompt::Icon::Information, Prompt::Buttons::Ok);
        return false;
    }
    setText1(text);
    return true;
}

bool frmJJM::pEncode() {
    return runTextCommand(QStringLiteral("Encrypting Data"), PasswordCodec::EncryptText);
}

bool frmJJM::pDecode() {
    return runTextCommand(QStringLiteral("Decrypting Data"), PasswordCodec::DecryptText);
}

// Steps: set the status, run the command, turn a CipherError into an error box, then show either
// the codec's message or the result text. Each path resets the title.
bool frmJJM::runTextCommand(const QString& status, TextCommand command) {
    Status(status);
    PasswordCodec::Result r;
    try {
        r = command(cipher(), Text1(), m_txtPassword->text(), keySize(), m_check1->isChecked());
    } catch (const CipherError& e) {
        Status(QString());
        Prompt::error(e.description());
        return false;
    }
    if (!r.ok()) {
        Status(QString());
        // Only statuses with a non-empty message give a notice; the others fail silently with
        // false.
        if (!PasswordCodec::message(r.status).isEmpty())
            notice(PasswordCodec::message(r.status));
        return false;
    }
    Status(QStringLiteral("Converting Text"));
    // ShowText may refuse the result; the title is reset either way and its answer is returned.
    const bool shown = ShowText(r.text);
    Status(QString());
    return shown;
}

// Uses neither the cipher nor the pass phrase box; the result also lands in the text area when it
// succeeds, and is returned in every case.
PasswordCodec::Result frmJJM::Encode(const QString& password) {
    const PasswordCodec::Result r = PasswordCodec::EncodePassword(password);
    if (r.ok())
        setText1(r.text);
    return r;
}

void frmJJM::cmdEncrypt_Click() {
    pEncode();
}

void frmJJM::cmdDecrypt_Click() {
    pDecode();
}

QString frmJJM::FileDialog(bool save, const QString& title, const QString& filter, const QString& proposed,
                           const QString& defaultExt, const QString& initDir) {
    // A proposed name over FileNameLimit gives a warning and an empty result, which callers treat
    // as a cancel.
    if (proposed.size() > FileNameLimit) {
        Prompt::message(QStringLiteral("Filename Length Overflow"),
                        AppTitle() + QStringLiteral(" - FileDialog Function"), Prompt::Icon::Warning,
                        Prompt::Buttons::Ok);
        return QString();
    }
    cFileDialog dialog;
    dialog.setDialogTitle(title);
    dialog.setFilter(filter);
    dialog.setFileName(proposed);
    dialog.setDefaultExt(defaultExt);
    dialog.setInitDir(initDir);
    // A source to read must exist; a target is confirmed before it is replaced.
    dialog.setFlags(cFileDialog::HideReadOnly |
                    (save ? cFileDialog::OverwritePrompt : cFileDialog::FileMustExist));
    try {
        const bool chosen = save ? dialog.ShowSave() : dialog.ShowOpen();
        return chosen ? dialog.FileName() : QString();
    } catch (const FileDialogError&) {
        return QString();
    }
}

bool frmJJM::setFileKey() {
    // Builds the key from the phrase, the hex tick and the key size; an empty result is reported
    // with the codec's PhraseNotGbk message.
    const auto key = PasswordCodec::KeyBytes(m_txtPassword->text(), m_check1->isChecked(), keySize());
    if (!key) {
        notice(PasswordCodec::message(PasswordCodec::Status::PhraseNotGbk));
        return false;
    }
    // Called inside the handlers' try blocks, so a CipherError from SetCipherKey becomes an error
    // box there.
    cipher().SetCipherKey(*key, keySize());
    return true;
}

// The target is not deleted first: the cipher replaces it only with complete, sound output.
void frmJJM::cmdFileEncrypt_Click() {
    // Checked before any dialog opens, so an empty phrase costs no file choice.
    if (m_txtPassword->text().isEmpty()) {
        notice(QStringLiteral("No Password"));
        return;
    }
    const QString source =
        FileDialog(false, QStringLiteral("File to Encrypt"), QStringLiteral("*.*|*.*"), QString());
    if (source.isEmpty())
        return;
    const QString target = FileDialog(true, QStringLiteral("Save Encrypted Data As ..."),
                                      QStringLiteral("*.aes|*.aes|*.*|*.*"), source + QStringLiteral(".aes"));
    if (target.isEmpty())
        return;
    try {
        // The key is set only once both names are chosen, from the box contents at that moment.
        if (!setFileKey())
            return;
        Status(QStringLiteral("Encrypting File"));
        cipher().FileEncrypt(source, target);
    } catch (const CipherError& e) {
        Prompt::error(e.description());
    }
    Status(QString());
}

void frmJJM::cmdFileDecrypt_Click() {
    if (m_txtPassword->text().isEmpty()) {
        notice(QStringLiteral("No Password"));
        return;
    }
    const QString source = FileDialog(false, QStringLiteral("File to Decrypt"),
                                      QStringLiteral("*.aes|*.aes|*.*|*.*"), QString());
    if (source.isEmpty())
        return;
    // For example, "a.txt.aes" proposes "a.txt"; without the ".aes" ending no name is proposed.
    const QString proposed = source.endsWith(QLatin1String(".aes")) ? source.chopped(4) : QString();
    const QString target =
        FileDialog(true, QStringLiteral("Save Decrypted Data As ..."), QStringLiteral("*.*|*.*"), proposed);
    if (target.isEmpty())
        return;
    try {
        if (!setFileKey())
            return;
        Status(QStringLiteral("Decrypting File"));
        // Argument order follows cRijndael: the plaintext target first, the ciphertext source
        // second.
        cipher().FileDecrypt(target, source);
    } catch (const CipherError& e) {
        Prompt::error(e.description());
    }
    Status(QString());
}

void frmJJM::chkTerminal_Click(bool checked) {
    QFont font = m_text1->font();
    if (checked) {
        // Saves family, bold and the rounded point size so unticking can restore them.
        m_savedFontName = font.family();
        m_savedFontBold = font.bold();
        m_savedFontSize = qRound(font.pointSizeF());
        font.setFamily(QStringLiteral("Terminal"));
    } else {
        font.setFamily(m_savedFontName);
        font.setBold(m_savedFontBold);
        // pointSizeF is -1 for a pixel-sized font, which rounds to -1, so such a font keeps its
        // current size on restore.
        if (m_savedFontSize > 0)
            font.setPointSize(m_savedFontSize);
    }
    m_text1->setFont(font);
}
