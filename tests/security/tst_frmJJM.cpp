/*
 * Tests the frmJJM encryption window through its widgets and public methods, with a FakePrompt
 * recording every message box, input box and file dialog instead of showing it. Tool pairs a shown
 * form with its fake prompt and finds children by object name. Each test sets fields, clicks
 * buttons, then checks Text1, the recorded prompts and the window title. Text results are checked
 * with PasswordCodec's hex helpers, and file results against cRijndael output under the default
 * phrase and a 128-bit key. Handlers and answers are queued on the prompt before the click that
 * opens their dialogs.
 */
#include "security/PasswordCodec.h"
#include "security/cRijndael.h"
#include "security/ui/frmJJM.h"
#include "tests/support/gui/FakePrompt.h"
#include "tests/support/gui/Gui.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

// QVERIFY returns only from this helper, so a failed open is recorded but the calling test goes on
// without the file.
void writeFile(const QString& path, const QByteArray& data) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(data);
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    // An unreadable file gives a marker, so a comparison with expected bytes fails visibly instead
    // of matching an empty read.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// prompt is declared before form, so it is built before the form and destroyed after it; get finds
// a child of the form by object name.
struct Tool {
    FakePrompt prompt;
    frmJJM form;
    Tool() { form.show(); }
    template <typename T> T* get(const char* name) { return gui::need<T>(form, name); }
    void click(const char* name) { gui::click(form, name); }
    // On the indicator: a check box reacts only on its box and label, not its whole width.
    void tick(const char* name) {
        auto* box = get<QCheckBox>(name);
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
    }
    // Text1 is read and written straight through the QPlainTextEdit, not through the form's own
    // setText1/Text1 accessors.
    QString text() { return get<QPlainTextEdit>("Text1")->toPlainText(); }
    void setText(const QString& t) { get<QPlainTextEdit>("Text1")->setPlainText(t); }
};

} // namespace

// Each private slot is one Qt Test case; a slot ending in _data supplies the rows for the slot of
// the same name.
class tst_frmJJM : public QObject {
    Q_OBJECT

private slots:
    void controlsAtCreation();
    void loadedOnceAndHidden();
    void pEncodeIsTheCodec_data();
    void pEncodeIsTheCodec();
    void encodeIgnoresToolFields();
    void textCommandsRoundTrip_data();
    void textCommandsRoundTrip();
    void textCommandRefusals_data();
    void textCommandRefusals();
    void longResultRefused();
    void statusCaption();
    void terminalFont();
    void fileCommandsRoundTrip();
    void fileCommandsStopEarly();
    void wrongKeyKeepsExistingFile();
    void fileErrorShown();
    void proposedNameTooLong();
};

// Checks captions and defaults as built: the default phrase, an unticked hex box, three key sizes
// and one fixed block size.
void tst_frmJJM::controlsAtCreation() {
    Tool t;
    const QList<std::pair<const char*, QString>> buttons = {{"cmdEncrypt", "加密"},
                                                            {"cmdDecrypt", "解密"},
                                                            {"cmdFileEncrypt", "加密文件"},
                                                            {"cmdFileDecrypt", "解密文件"},
                                                            {"cmdSizeTest", "Size Test"}};
    for (const auto& [name, caption] : buttons)
        QCOMPARE(t.get<QPushButton>(name)->text(), caption);
    const QList<std::pair<const char*, QString>> labels = {
        {"Label1", "密钥:"}, {"Label2", "字区大小:"}, {"Label3", "密钥长度:"}};
    for (const auto& [name, caption] : labels)
        QCOMPARE(t.get<QLabel>(name)->text(), caption);
    QCOMPARE(t.get<QGroupBox>("Frame1")->title(), QStringLiteral("数据区"));
    QVERIFY(t.get<QGroupBox>("Frame1")->isAncestorOf(t.get<QPlainTextEdit>("Text1")));
    QCOMPARE(t.get<QCheckBox>("Check1")->text(), QStringLiteral("十六进制"));
    QVERIFY(!t.get<QCheckBox>("Check1")->isChecked());
    QCOMPARE(t.get<QCheckBox>("chkTerminal")->text(), QStringLiteral("终端字体"));
    QCOMPARE(t.get<QLineEdit>("txtPassword")->text(), QStringLiteral("pqlzt"));

    auto* keySize = t.get<QComboBox>("cboKeySize");
    QCOMPARE(keySize->count(), 3);
    for (int i = 0; i < 3; ++i) {
        // For i = 0, 1, 2 the items read "128 Bit", "192 Bit" and "256 Bit", and each item's data
        // is the same bit count as an int.
        QCOMPARE(keySize->itemText(i), QStringLiteral("%1 Bit").arg(128 + 64 * i));
        QCOMPARE(keySize->itemData(i).toInt(), 128 + 64 * i);
    }
    QCOMPARE(keySize->currentIndex(), 0);
    QVERIFY(!keySize->isEditable());
    auto* blockSize = t.get<QComboBox>("cboBlockSize");
    QCOMPARE(blockSize->count(), 1);
    QCOMPARE(blockSize->currentText(), QStringLiteral("128 Bit"));
    QCOMPARE(blockSize->currentData().toInt(), 128);
    // The block size has a single 128-bit entry, and the combo is disabled so it cannot be
    // changed.
    QVERIFY(!blockSize->isEnabled());
    QCOMPARE(t.form.windowTitle(), QStringLiteral("Tobrin"));
}

// Load builds one shared form on first use and returns it again later; Instance is null before
// Load and after Unload, so no earlier test may leave one registered.
void tst_frmJJM::loadedOnceAndHidden() {
    QVERIFY(!frmJJM::Instance());
    frmJJM& a = frmJJM::Load();
    QCOMPARE(&frmJJM::Load(), &a);
    QCOMPARE(frmJJM::Instance(), &a);
    QVERIFY(!a.isVisible());
    // Encode works on the hidden form, writes its result into Text1 and never shows the window.
    QCOMPARE(a.Encode(QStringLiteral("abc")).text, QStringLiteral("BF3A2A4473A92028AFE50A565A873AB7"));
    QCOMPARE(a.Text1(), QStringLiteral("BF3A2A4473A92028AFE50A565A873AB7"));
    QVERIFY(!a.isVisible());
    frmJJM::Unload();
    QVERIFY(!frmJJM::Instance());
}

// The rows straddle the 16-byte block: 16 bytes give one 32-digit group, and 17 give two groups
// joined by two spaces.
void tst_frmJJM::pEncodeIsTheCodec_data() {
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("stored");
    QTest::newRow("1 byte") << "a"
                            << "BE238FB7FA38E55CFBA9FF55CEE26D1E";
    QTest::newRow("16 bytes") << "0123456789abcdef"
                              << "0CB71436B57A83AC52C2ADAFC03CFEA3";
    QTest::newRow("17 bytes") << "0123456789abcdefg"
                              << "0CB71436B57A83AC52C2ADAFC03CFEA3  42264B5A3B002216DD772935E4A43F72";
    // Eight characters at two GBK bytes each fill exactly one 16-byte block, so one group is
    // stored.
    QTest::newRow("Chinese") << "中文密码中文密码"
                             << "13EC54E27191FFC040385DFC8F08A1B0";
}

void tst_frmJJM::pEncodeIsTheCodec() {
    QFETCH(QString, password);
    QFETCH(QString, stored);
    FakePrompt prompt;
    frmJJM form; // hidden, as at start-up
    form.setText1(password);
    // pEncode replaces Text1 with the codec's stored form, which CheckPassword then accepts for
    // the same plaintext.
    QVERIFY(form.pEncode());
    QCOMPARE(form.Text1(), stored);
    QVERIFY(PasswordCodec::CheckPassword(password, form.Text1()));
    QVERIFY(prompt.records.isEmpty());
}

// Phrase, key size and hex box are all changed, yet Encode still equals
// PasswordCodec::EncodePassword on its argument.
void tst_frmJJM::encodeIgnoresToolFields() {
    Tool t;
    t.get<QLineEdit>("txtPassword")->setText(QStringLiteral("changed"));
    t.get<QComboBox>("cboKeySize")->setCurrentIndex(2);
    t.get<QCheckBox>("Check1")->setChecked(true);
    // The carriage return is what the text box does not keep, which makes the argument and Text1
    // differ.
    const QString raw = QStringLiteral("a\rb");
    t.form.setText1(raw);
    QCOMPARE(t.form.Text1(), QStringLiteral("a\nb")); // why Encode does not read the text box
    const auto r = t.form.Encode(raw);
    QVERIFY(r.ok());
    QCOMPARE(r.text, PasswordCodec::EncodePassword(raw).text);
    QVERIFY(r.text != PasswordCodec::EncodePassword(QStringLiteral("a\nb")).text);
    QCOMPARE(t.form.Text1(), r.text);
    // Refused: the result says why, Text1 is kept, nothing is shown.
    t.form.setText1(QStringLiteral("kept"));
    // Refusals come back only as a status: NotGbk for text GBK cannot hold, and NoPlaintext for an
    // empty string.
    QCOMPARE(t.form.Encode(QStringLiteral("비밀")).status, PasswordCodec::Status::NotGbk);
    QCOMPARE(t.form.Encode(QString()).status, PasswordCodec::Status::NoPlaintext);
    QCOMPARE(t.form.Text1(), QStringLiteral("kept"));
    QVERIFY(t.prompt.records.isEmpty());
}

// In text mode, decryption gives back the plaintext padded with NUL characters to the block size.
void tst_frmJJM::textCommandsRoundTrip_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("keyIndex");
    QTest::addColumn<QString>("phrase");
    QTest::addColumn<bool>("hex");
    QTest::addColumn<QString>("back");
    // "名片 card" is 2+2+1+4 = 9 GBK bytes, so 7 NULs pad it to 16.
    QTest::newRow("text, 128") << "名片 card" << 0 << "pqlzt" << false << "名片 card" + QString(7, QChar(0));
    // Forty bytes pad to 48, which leaves 8 NULs.
    QTest::newRow("text, 256, long") << QString(40, 'z') << 2 << "another phrase" << false
                                     << QString(40, 'z') + QString(8, QChar(0));
    // Forty-eight hex digits make a 24-byte key, matching the 192-bit entry at index 1; in hex
    // mode 16 bytes need no padding and the digits come back uppercase.
    QTest::newRow("hex, 192 hex key")
        << "00112233445566778899aabbccddeeff" << 1 << "000102030405060708090a0b0c0d0e0f1011121314151617"
        << true << "00112233445566778899AABBCCDDEEFF";
}

void tst_frmJJM::textCommandsRoundTrip() {
    QFETCH(QString, text);
    QFETCH(int, keyIndex);
    QFETCH(QString, phrase);
    QFETCH(bool, hex);
    QFETCH(QString, back);
    Tool t;
    t.get<QComboBox>("cboKeySize")->setCurrentIndex(keyIndex);
    t.get<QLineEdit>("txtPassword")->setText(phrase);
    t.get<QCheckBox>("Check1")->setChecked(hex);
    t.setText(text);
    t.click("cmdEncrypt");
    const QString cipher = t.text();
    QVERIFY(cipher != text);
    // The cipher is shown as hex text that FromHexText parses into non-empty bytes.
    QVERIFY(!PasswordCodec::FromHexText(cipher).isEmpty());
    t.click("cmdDecrypt");
    QCOMPARE(t.text(), back);
    QVERIFY(t.prompt.records.isEmpty());
    if (hex && keyIndex == 1) // FIPS-197 C.2 through the window
        QCOMPARE(cipher, QStringLiteral("DDA97CA4864CDFE06EAF70A0EC0D7191"));
}

// Each row pairs a button and inputs with the one message that must refuse the command.
void tst_frmJJM::textCommandRefusals_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("phrase");
    QTest::addColumn<bool>("hex");
    QTest::addColumn<QString>("message");
    QTest::newRow("encrypt, no text") << "cmdEncrypt"
                                      << ""
                                      << "pqlzt" << false << "No Plaintext";
    QTest::newRow("encrypt, no phrase") << "cmdEncrypt"
                                        << "x"
                                        << "" << false << "No Password";
    QTest::newRow("encrypt, hex without digits") << "cmdEncrypt"
                                                 << "xyz"
                                                 << "pqlzt" << true << "Text not Hex data";
    QTest::newRow("encrypt, not GBK") << "cmdEncrypt"
                                      << "비밀"
                                      << "pqlzt" << false << "Text has characters that GBK cannot encode";
    QTest::newRow("decrypt, no text") << "cmdDecrypt"
                                      << ""
                                      << "pqlzt" << false << "No Ciphertext";
    QTest::newRow("decrypt, no phrase") << "cmdDecrypt"
                                        << "00"
                                        << "" << false << "No Password";
    QTest::newRow("decrypt, not hex") << "cmdDecrypt"
                                      << "ghij"
                                      << "pqlzt" << false << "Text not Hex data";
    // Four bytes are not a multiple of the 16-byte block.
    QTest::newRow("decrypt, partial block")
        << "cmdDecrypt"
        << "00112233"
        << "pqlzt" << false << "ciphertext size not a multiple of block size";
}

// A refusal shows exactly one message, captioned "Tobrin" and with no icon; Text1 and the title
// are left unchanged.
void tst_frmJJM::textCommandRefusals() {
    QFETCH(QString, button);
    QFETCH(QString, text);
    QFETCH(QString, phrase);
    QFETCH(bool, hex);
    QFETCH(QString, message);
    Tool t;
    t.get<QLineEdit>("txtPassword")->setText(phrase);
    t.get<QCheckBox>("Check1")->setChecked(hex);
    t.setText(text);
    t.click(button.toLatin1().constData());
    QCOMPARE(t.prompt.texts(), QStringList{message});
    QCOMPARE(t.prompt.messages().first().caption, QStringLiteral("Tobrin"));
    QCOMPARE(t.prompt.messages().first().icon, Prompt::Icon::None);
    QCOMPARE(t.text(), text);
    QCOMPARE(t.form.windowTitle(), QStringLiteral("Tobrin"));
}

// Checks the limit on the length of the hex result; the text is refused whole and Text1 is kept.
void tst_frmJJM::longResultRefused() {
    Tool t;
    // 32 000 bytes give 64 000 digits and 3 998 spaces: over the 65 535 a text box holds.
    const QString text(32000, 'a');
    t.setText(text);
    t.click("cmdEncrypt");
    QCOMPARE(t.prompt.messages().size(), 1);
    const auto m = t.prompt.messages().first();
    QCOMPARE(m.text,
             QStringLiteral("Can not assign a String larger than 64k \nto the Text property of a TextBox "
                            "control.\nIf you need to support Strings longer than 64k,\nyou can use a "
                            "RichTextBox control instead."));
    // This message uses the Information icon, unlike the text-command refusals, which have none.
    QCOMPARE(m.icon, Prompt::Icon::Information);
    QCOMPARE(t.text(), text);
    // Just under the limit is shown.
    t.prompt.clear();
    t.setText(QString(30000, 'a'));
    t.click("cmdEncrypt");
    QVERIFY(t.prompt.records.isEmpty());
    // 30 000 bytes make 1 875 groups: 60 000 digits plus 1 874 two-space gaps, which is 63 748
    // characters and under the limit.
    QCOMPARE(t.text().size(), 60000 + 1874 * 2);
}

// Status appends " - " and its text to "Tobrin"; an empty status brings back the bare caption.
void tst_frmJJM::statusCaption() {
    Tool t;
    t.form.Status(QStringLiteral("Encrypting File"));
    QCOMPARE(t.form.windowTitle(), QStringLiteral("Tobrin - Encrypting File"));
    t.form.Status(QString());
    QCOMPARE(t.form.windowTitle(), QStringLiteral("Tobrin"));
}

// Ticking chkTerminal switches Text1 to the Terminal family; unticking restores the whole previous
// font, bold and point size included, not only the family.
void tst_frmJJM::terminalFont() {
    Tool t;
    auto* text = t.get<QPlainTextEdit>("Text1");
    QFont start = text->font();
    start.setFamily(QStringLiteral("Sans"));
    start.setBold(true);
    start.setPointSize(13);
    text->setFont(start);
    t.tick("chkTerminal");
    QCOMPARE(text->font().family(), QStringLiteral("Terminal"));
    t.tick("chkTerminal");
    QCOMPARE(text->font().family(), QStringLiteral("Sans"));
    QVERIFY(text->font().bold());
    QCOMPARE(text->font().pointSize(), 13);
}

// Dialog handlers are queued in the order the command opens its dialogs; record keeps each
// dialog's title and preselected file.
void tst_frmJJM::fileCommandsRoundTrip() {
    Tool t;
    QTemporaryDir dir;
    const QString source = dir.filePath("名片.txt");
    // 3 000 copies of 15 bytes give 45 000 bytes, which is not a multiple of 16, so the last block
    // is partial.
    const QByteArray data = QByteArray("business cards ").repeated(3000);
    writeFile(source, data);

    QStringList titles, proposals;
    auto record = [&](QDialog& d) {
        auto* fd = qobject_cast<QFileDialog*>(&d);
        titles << fd->windowTitle();
        proposals << fd->selectedFiles().value(0);
    };
    t.prompt.onDialog([&](QDialog& d) {
        record(d);
        QCOMPARE(qobject_cast<QFileDialog*>(&d)->acceptMode(), QFileDialog::AcceptOpen);
        gui::chooseFile(d, source);
    });
    t.prompt.onDialog([&](QDialog& d) {
        record(d);
        QCOMPARE(qobject_cast<QFileDialog*>(&d)->nameFilters(), (QStringList{"*.aes (*.aes)", "*.* (*.*)"}));
        gui::chooseFile(d, QString()); // the proposal
    });
    t.click("cmdFileEncrypt");
    QCOMPARE(titles, (QStringList{"File to Encrypt", "Save Encrypted Data As ..."}));
    QCOMPARE(proposals.value(1), source + ".aes");
    QVERIFY(t.prompt.messages().isEmpty());

    // The file is the cipher's file layout under the tool's key.
    cRijndael r;
    r.SetCipherKeyString(QStringLiteral("pqlzt"), 128);
    QByteArray expected;
    // Encrypting the same data with the same key gives the exact bytes the form must have written.
    r.ArrayEncrypt(data, expected, 1);
    QVERIFY(readFile(source + ".aes") == expected);

    titles.clear();
    proposals.clear();
    const QString back = dir.filePath("back.txt");
    t.prompt.onDialog([&](QDialog& d) {
        record(d);
        gui::chooseFile(d, source + ".aes");
    });
    t.prompt.onDialog([&](QDialog& d) {
        record(d);
        gui::chooseFile(d, back);
    });
    t.click("cmdFileDecrypt");
    QCOMPARE(titles, (QStringList{"File to Decrypt", "Save Decrypted Data As ..."}));
    QCOMPARE(proposals.value(1), source); // the source without ".aes"
    QVERIFY(readFile(back) == data);
    QVERIFY(t.prompt.messages().isEmpty());
    // allUsed confirms that every queued dialog handler was consumed, so no dialog was skipped.
    QVERIFY(t.prompt.allUsed());
    QCOMPARE(t.form.windowTitle(), QStringLiteral("Tobrin"));
}

// A command stops at the first cancelled dialog, or before any dialog when the phrase is empty.
void tst_frmJJM::fileCommandsStopEarly() {
    Tool t;
    QTemporaryDir dir;
    writeFile(dir.filePath("a.txt"), "abc");
    // Cancelled source: no second dialog.
    t.click("cmdFileEncrypt");
    QCOMPARE(t.prompt.records.size(), 1);
    // Cancelled target: nothing written.
    t.prompt.clear();
    t.prompt.onDialog([&](QDialog& d) { gui::chooseFile(d, dir.filePath("a.txt")); });
    t.click("cmdFileEncrypt");
    QCOMPARE(t.prompt.records.size(), 2);
    // Only the source file remains in the folder.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"a.txt"});
    // No pass phrase: no dialog at all.
    for (const char* button : {"cmdFileEncrypt", "cmdFileDecrypt"}) {
        t.prompt.clear();
        // With the phrase cleared, the only record is the refusal message, for both the encrypt
        // and decrypt buttons.
        t.get<QLineEdit>("txtPassword")->clear();
        t.click(button);
        QCOMPARE(t.prompt.texts(), QStringList{"No Password"});
        QCOMPARE(t.prompt.records.size(), 1);
    }
}

// A rejected decryption must not replace an existing target, even after the overwrite question was
// answered yes.
void tst_frmJJM::wrongKeyKeepsExistingFile() {
    Tool t;
    QTemporaryDir dir;
    const QString cipherPath = dir.filePath("data.aes");
    const QString target = dir.filePath("data");
    cRijndael r;
    r.SetCipherKeyString(QStringLiteral("pqlzt"), 128);
    // Under the tool's key the last deciphered byte is 0x99: what a wrong key gives.
    QByteArray plain(48, 'p');
    plain[47] = '\x99';
    QByteArray cipher;
    // Forty-eight bytes are exactly three blocks.
    r.ArrayEncrypt(plain, cipher, 0);
    writeFile(cipherPath, cipher);
    writeFile(target, "the only copy");

    t.prompt.onDialog([&](QDialog& d) { gui::chooseFile(d, cipherPath); });
    t.prompt.onDialog([&](QDialog& d) { gui::chooseFile(d, QString()); }); // proposal: "data", which exists
    t.prompt.answer(Prompt::Answer::Yes);                                  // replace it
    t.click("cmdFileDecrypt");
    // The replace question is asked first, then the length-field warning rejects the result.
    QCOMPARE(t.prompt.texts(),
             (QStringList{"data already exists.\nDo you want to replace it?",
                          "warning - incorrect length field in decrypted file.\nWrong key or keysize?"}));
    QCOMPARE(readFile(target), QByteArray("the only copy"));
    // Only data.aes and data remain, so no temporary file, hidden or not, is left behind.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

// A target in a folder that does not exist gives one warning, captioned "错误" and naming the file;
// nothing is created and the title is restored.
void tst_frmJJM::fileErrorShown() {
    Tool t;
    QTemporaryDir dir;
    writeFile(dir.filePath("a.txt"), "abc");
    const QString nowhere = dir.filePath("no/such/folder/a.aes");
    t.prompt.onDialog([&](QDialog& d) { gui::chooseFile(d, dir.filePath("a.txt")); });
    t.prompt.onDialog([&](QDialog& d) { gui::chooseFile(d, nowhere); });
    t.click("cmdFileEncrypt");
    QCOMPARE(t.prompt.messages().size(), 1);
    const auto m = t.prompt.messages().first();
    QCOMPARE(m.caption, QStringLiteral("错误"));
    QCOMPARE(m.icon, Prompt::Icon::Warning);
    QVERIFY(m.text.contains(QStringLiteral("a.aes")));
    QVERIFY(!QFile::exists(nowhere));
    QCOMPARE(t.form.windowTitle(), QStringLiteral("Tobrin"));
}

void tst_frmJJM::proposedNameTooLong() {
    Tool t;
    // A proposed name of 261 characters returns an empty path before any file dialog opens; the
    // only record is the warning.
    QCOMPARE(t.form.FileDialog(true, "x", "*.*|*.*", QString(261, 'n')), QString());
    QCOMPARE(t.prompt.records.size(), 1);
    const auto m = t.prompt.records.first();
    QCOMPARE(m.text, QStringLiteral("Filename Length Overflow"));
    QCOMPARE(m.caption, QStringLiteral("Tobrin - FileDialog Function"));
    QCOMPARE(m.icon, Prompt::Icon::Warning);
}

// QTEST_MAIN creates the application and runs every slot; the moc include is needed because the
// Q_OBJECT class is defined in this .cpp.
QTEST_MAIN(tst_frmJJM)
#include "tst_frmJJM.moc"
