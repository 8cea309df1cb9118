/*
 * Checks cRijndael through its block, array and file entry points with Qt Test data-driven slots.
 * Each slot builds a fresh cRijndael, keys it with SetCipherKey or SetCipherKeyString, and then
 * checks three kinds of result: fixed expected ciphertext, a round trip back to the input, or a
 * refusal. Refusals are either a thrown CipherError carrying a number, or a return code together
 * with a notice. Tests that expect notices create a MessagePrompt and check its records and
 * messages() for count and content. File tests run inside a QTemporaryDir and count its files
 * afterwards to show that no extra file was left.
 */
#include "security/cRijndael.h"
#include "tests/support/MessagePrompt.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

namespace {

// Turns a hex literal into raw bytes so test vectors and keys can be written as text.
QByteArray hex(const char* h) {
    return QByteArray::fromHex(h);
}

// Gives deterministic bytes, because a seeded QRandomGenerator always repeats its sequence for the
// same seed. The fixed expected outputs in knownArrays and knownFiles depend on that. Only the low
// 8 bits of each 32-bit draw are kept.
QByteArray pattern(qsizetype n, quint32 seed = 7) {
    QByteArray out(n, Qt::Uninitialized);
    QRandomGenerator gen(seed);
    for (qsizetype i = 0; i < n; ++i)
        out[i] = static_cast<char>(gen.generate() & 0xff);
    return out;
}

// The 128-bit key most tests share; the first standardVectors row ties it to the ciphertext
// 69c4e0d8… that later tests compare against.
QByteArray key128() {
    return hex("000102030405060708090a0b0c0d0e0f");
}

// QVERIFY and QCOMPARE inside a helper return only from the helper, so a failed write records a
// failure but the calling test keeps running.
void writeFile(const QString& path, const QByteArray& data) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(data), data.size());
}

// A file that can't be opened yields the marker "<missing>" rather than an empty array, so a
// missing file is told apart from an empty one.
QByteArray readFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray("<missing>");
    return f.readAll();
}

// The padded plaintext the layouts describe.
QByteArray padded(const QByteArray& data, bool lengthByte) {
    QByteArray out = data;
    // With a length byte the size is always one block more than the whole blocks: 0 → 16, 5 → 16,
    // 16 → 32. Without it the size rounds up to a multiple of 16: 0 → 0, 15 → 16, 17 → 32.
    const qsizetype size = lengthByte ? 16 * (data.size() / 16 + 1) : 16 * ((data.size() + 15) / 16);
    out.append(size - data.size(), '\0');
    if (lengthByte)
        out[size - 1] = static_cast<char>(data.size() % 16);
    return out;
}

// Every notice checked in this file is expected to carry this caption, no icon and only an Ok
// button; only the text differs between callers.
void checkNotice(const MessagePrompt::Record& r, const QString& text) {
    QCOMPARE(r.text, text);
    QCOMPARE(r.caption, QStringLiteral("Tobrin"));
    QCOMPARE(r.icon, Prompt::Icon::None);
    QCOMPARE(r.buttons, Prompt::Buttons::Ok);
}

} // namespace

// Each slot named with _data supplies the rows for the slot of the same name without the suffix.
class tst_cRijndael : public QObject {
    Q_OBJECT

private slots:
    void standardVectors_data();
    void standardVectors();
    void blocksAtOffsetsAndInPlace();
    void offsetOutsideArrayRefused_data();
    void offsetOutsideArrayRefused();
    void illegalKeyBitsKeepsKey();
    void keyStringIsPaddedGbk();
    void arrayLayouts_data();
    void arrayLayouts();
    void arrayDecryptRefusals_data();
    void arrayDecryptRefusals();
    void arrayDecryptWrongLengthByte();
    void fileRoundTrip_data();
    void fileRoundTrip();
    void fileDecryptRefusesSize_data();
    void fileDecryptRefusesSize();
    void fileDecryptWrongLengthByte_data();
    void fileDecryptWrongLengthByte();
    void fileErrorsLeaveTargetAlone();
    void fileOutputReplacesLongerFile();
    void knownArrays_data();
    void knownArrays();
    void knownFiles_data();
    void knownFiles();
    void blockOverlappingItself();
    void noKeyRefused();
    void copiesKeepTheirKey();
};

// One row each for 128-, 192- and 256-bit keys on the same plaintext, plus a second 128-bit row;
// each pairs one block with its expected ciphertext.
void tst_cRijndael::standardVectors_data() {
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("plain");
    QTest::addColumn<QByteArray>("cipher");
    const QByteArray p = hex("00112233445566778899aabbccddeeff");
    QTest::newRow("C.1 AES-128") << key128() << p << hex("69c4e0d86a7b0430d8cdb78070b4c55a");
    QTest::newRow("C.2 AES-192") << hex("000102030405060708090a0b0c0d0e0f1011121314151617") << p
                                 << hex("dda97ca4864cdfe06eaf70a0ec0d7191");
    QTest::newRow("C.3 AES-256") << hex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f")
                                 << p << hex("8ea2b7ca516745bfeafc49904b496089");
    QTest::newRow("B example") << hex("2b7e151628aed2a6abf7158809cf4f3c")
                               << hex("3243f6a8885a308d313198a2e0370734")
                               << hex("3925841d02dc09fbdc118597196a0b32");
}

void tst_cRijndael::standardVectors() {
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, plain);
    QFETCH(QByteArray, cipher);
    cRijndael r;
    // A return of 0 means the key was accepted; the bit count comes from the key's own length,
    // e.g. 24 bytes give 192.
    QCOMPARE(r.SetCipherKey(key, int(key.size() * 8)), 0);
    // Rounds are key bytes / 4 + 6: 16 bytes give 10, 24 give 12, 32 give 14.
    QCOMPARE(r.rounds(), int(key.size() / 4 + 6));
    QByteArray out(16, '\0');
    // BlockEncrypt takes source, target, source offset, target offset.
    r.BlockEncrypt(plain, out, 0, 0);
    QCOMPARE(out.toHex(), cipher.toHex());
    QByteArray back(16, '\0');
    // BlockDecrypt puts the target first: back receives the plaintext, out is the source, and the
    // offsets follow the same order.
    r.BlockDecrypt(back, out, 0, 0);
    QCOMPARE(back.toHex(), plain.toHex());
}

void tst_cRijndael::blocksAtOffsetsAndInPlace() {
    cRijndael r;
    r.SetCipherKey(key128(), 128);
    const QByteArray plain = hex("00112233445566778899aabbccddeeff");
    const QByteArray expected = hex("69c4e0d86a7b0430d8cdb78070b4c55a");

    // In place, at a non-zero offset, other bytes untouched.
    QByteArray buf = QByteArray(3, 'x') + plain + QByteArray(2, 'y');
    // The same array is source and target at offset 3, so bytes 3 to 18 are replaced; the 3
    // leading x's and 2 trailing y's must stay.
    r.BlockEncrypt(buf, buf, 3, 3);
    QCOMPARE(buf, QByteArray(3, 'x') + expected + QByteArray(2, 'y'));
    r.BlockDecrypt(buf, buf, 3, 3);
    QCOMPARE(buf, QByteArray(3, 'x') + plain + QByteArray(2, 'y'));

    // Different offsets in two arrays.
    QByteArray src = QByteArray(5, 'a') + plain;
    QByteArray dst(20, 'z');
    // Source offset 5 and target offset 1 put the ciphertext in dst[1..16]; the remaining 1
    // leading and 3 trailing z's of the 20 must be untouched.
    r.BlockEncrypt(src, dst, 5, 1);
    QCOMPARE(dst.mid(1, 16), expected);
    QCOMPARE(dst.left(1) + dst.mid(17), QByteArray(4, 'z'));
}

void tst_cRijndael::offsetOutsideArrayRefused_data() {
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("offset");
    // 15 bytes can't hold a block at 0; offset 17 in 32 leaves only 15 bytes; a negative offset is
    // refused as well.
    QTest::newRow("short array") << 15 << 0;
    QTest::newRow("past end") << 32 << 17;
    QTest::newRow("negative") << 32 << -1;
}

void tst_cRijndael::offsetOutsideArrayRefused() {
    QFETCH(int, size);
    QFETCH(int, offset);
    cRijndael r;
    r.SetCipherKey(key128(), 128);
    const QByteArray good(32, 'g');
    QByteArray bad(size, 'b');
    const QByteArray before = bad;
    // The short array sits on the target side for encrypt and on the first, target, side for
    // decrypt, so both calls must throw number 9.
    try {
        r.BlockEncrypt(good, bad, 0, offset);
        QFAIL("encrypt accepted the offset");
    } catch (const CipherError& e) {
        QCOMPARE(e.number(), 9);
    }
    try {
        r.BlockDecrypt(bad, good, offset, 0);
        QFAIL("decrypt accepted the offset");
    } catch (const CipherError& e) {
        QCOMPARE(e.number(), 9);
    }
    // Neither refused call wrote any byte of bad.
    QCOMPARE(bad, before);
}

void tst_cRijndael::illegalKeyBitsKeepsKey() {
    cRijndael r;
    r.SetCipherKey(key128(), 128);
    const QByteArray plain = hex("00112233445566778899aabbccddeeff");
    // Each bit count here is refused with number 1 and a fixed description.
    for (int bits : {100, 0, 64, 512}) {
        try {
            r.SetCipherKey(QByteArray(32, '\x55'), bits);
            QFAIL("illegal KeyBits accepted");
        } catch (const CipherError& e) {
            QCOMPARE(e.number(), 1);
            QCOMPARE(e.description(), QStringLiteral("cRijndael.SetCipherKey - Illegal KeyBits Value"));
        }
    }
    // After the four refusals the earlier 128-bit key still gives the known ciphertext and 10
    // rounds, so a refused SetCipherKey leaves the key in place.
    QByteArray out(16, '\0');
    r.BlockEncrypt(plain, out, 0, 0);
    QCOMPARE(out, hex("69c4e0d86a7b0430d8cdb78070b4c55a"));
    QCOMPARE(r.rounds(), 10);
}

void tst_cRijndael::keyStringIsPaddedGbk() {
    // "中" is D6 D0 in GBK; the rest of the 32 bytes are zero.
    cRijndael byString, byBytes;
    // The key bytes here are 2 for "ab" plus 2 for the Chinese character; with 28 zeros that makes
    // the 32 bytes a 256-bit key needs.
    byString.SetCipherKeyString(QStringLiteral("ab中"), 256);
    QByteArray key("ab\xD6\xD0");
    key.append(28, '\0');
    byBytes.SetCipherKey(key, 256);
    const QByteArray plain = pattern(16);
    QByteArray a(16, '\0'), b(16, '\0');
    byString.BlockEncrypt(plain, a, 0, 0);
    byBytes.BlockEncrypt(plain, b, 0, 0);
    QCOMPARE(a, b);

    // A phrase longer than 32 bytes is cut.
    byString.SetCipherKeyString(QString(40, QLatin1Char('k')), 256);
    // The string side was given 40 'k's; equal output with this 32-byte key shows that only the
    // first 32 were used.
    byBytes.SetCipherKey(QByteArray(32, 'k'), 256);
    byString.BlockEncrypt(plain, a, 0, 0);
    byBytes.BlockEncrypt(plain, b, 0, 0);
    QCOMPARE(a, b);
}

void tst_cRijndael::arrayLayouts_data() {
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("appendsize");
    QTest::addColumn<int>("cipherSize");
    for (auto [n, plainSize, withLength] :
         {std::tuple{0, 0, 16}, {5, 16, 16}, {15, 16, 16}, {16, 16, 32}, {17, 32, 32}}) {
        // Each tuple gives the input size, the ciphertext size without a length byte and the size
        // with one. Every size gets both rows. For example, 16 bytes give 16 without and 32 with,
        // since a full last block forces an extra block for the length byte.
        QTest::addRow("%d bytes, no length byte", n) << n << 0 << plainSize;
        QTest::addRow("%d bytes, length byte", n) << n << 1 << withLength;
    }
}

void tst_cRijndael::arrayLayouts() {
    QFETCH(int, size);
    QFETCH(int, appendsize);
    QFETCH(int, cipherSize);
    MessagePrompt prompt;
    cRijndael r;
    r.SetCipherKeyString(QStringLiteral("pqlzt"), 128);
    const QByteArray data = pattern(size);

    // Starting non-empty shows that ArrayEncrypt replaces its output rather than appending to it.
    QByteArray cipher("stale");
    QCOMPARE(r.ArrayEncrypt(data, cipher, appendsize), 0);
    QCOMPARE(cipher.size(), cipherSize);

    // Every block is the padded plaintext enciphered on its own.
    const QByteArray layout = padded(data, appendsize != 0);
    QCOMPARE(layout.size(), cipherSize);
    // Each 16-byte slice of the ciphertext is deciphered from source offset i into a fresh block
    // and compared with the matching slice of the expected layout.
    for (int i = 0; i < cipherSize; i += 16) {
        QByteArray block(16, '\0');
        r.BlockDecrypt(block, cipher, 0, i);
        QCOMPARE(block.toHex(), layout.mid(i, 16).toHex());
    }

    QVERIFY(prompt.records.isEmpty());
    if (cipherSize == 0)
        return; // an empty ciphertext is refused (arrayDecryptRefusals)
    QByteArray back("stale");
    QCOMPARE(r.ArrayDecrypt(back, cipher, appendsize), 0);
    // With a length byte the padding is cut back to the original size. Without one the zero-padded
    // layout comes back, e.g. 5 bytes return as 16.
    QCOMPARE(back, appendsize ? data : layout);
    QVERIFY(prompt.records.isEmpty());
}

void tst_cRijndael::arrayDecryptRefusals_data() {
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("appendsize");
    // Zero bytes and sizes that are not multiples of 16 (20, 15) are all refused, with and without
    // a length byte.
    QTest::newRow("empty, length byte") << 0 << 1;
    QTest::newRow("empty, no length byte") << 0 << 0;
    QTest::newRow("20 bytes") << 20 << 1;
    QTest::newRow("15 bytes") << 15 << 0;
}

void tst_cRijndael::arrayDecryptRefusals() {
    QFETCH(int, size);
    QFETCH(int, appendsize);
    MessagePrompt prompt;
    cRijndael r;
    r.SetCipherKey(key128(), 128);
    QByteArray plain("untouched");
    // The refusal returns -1, leaves the output array as it was and shows exactly one notice.
    QCOMPARE(r.ArrayDecrypt(plain, pattern(size), appendsize), -1);
    QCOMPARE(plain, QByteArray("untouched"));
    QCOMPARE(prompt.messages().size(), 1);
    checkNotice(prompt.messages().first(), QStringLiteral("ciphertext size not a multiple of block size"));
}

void tst_cRijndael::arrayDecryptWrongLengthByte() {
    MessagePrompt prompt;
    cRijndael r;
    r.SetCipherKey(key128(), 128);
    // A last deciphered byte of 16 and of 0xAA: both out of range.
    for (char last : {'\x10', '\xAA'}) {
        // Clearing the records lets each pass count its own single notice.
        prompt.clear();
        QByteArray data = pattern(32);
        data[31] = last;
        QByteArray cipher;
        // Encrypting without a length byte stores the chosen last byte as it is. Decrypting with
        // one then reads 16 or 0xAA as the length, and both are above 15.
        r.ArrayEncrypt(data, cipher, 0);
        QByteArray plain;
        // An out-of-range length returns 1 and keeps all 32 bytes, the bad last byte included,
        // rather than cutting anything.
        QCOMPARE(r.ArrayDecrypt(plain, cipher, 1), 1);
        QCOMPARE(plain, data);
        QCOMPARE(prompt.messages().size(), 1);
        checkNotice(prompt.messages().first(), QStringLiteral("warning - incorrect length field"));
    }
}

void tst_cRijndael::fileRoundTrip_data() {
    QTest::addColumn<qint64>("size");
    // Small sizes around one block, plus sizes around 4000000, where the knownFiles row names put
    // piece boundaries, and two whole pieces.
    for (qint64 n : {0, 1, 15, 16, 17, 3999984, 3999999, 4000000, 4000001, 8000000})
        QTest::addRow("%lld bytes", n) << n;
}

void tst_cRijndael::fileRoundTrip() {
    QFETCH(qint64, size);
    MessagePrompt prompt;
    QTemporaryDir dir;
    const QString plainPath = dir.filePath("data.bin");
    const QString cipherPath = dir.filePath("data.bin.aes");
    const QString backPath = dir.filePath("back.bin");
    // Seed 11 matches knownFiles, so both slots encrypt the same data for a given size.
    const QByteArray data = pattern(size, 11);
    writeFile(plainPath, data);

    cRijndael r;
    // A non-ASCII pass phrase with a 192-bit key takes the GBK-encoded key through the file path.
    r.SetCipherKeyString(QStringLiteral("密钥 key"), 192);
    QCOMPARE(r.FileEncrypt(plainPath, cipherPath), 0);
    const QByteArray cipher = readFile(cipherPath);
    // A file always gets a length byte: 0 bytes give 16, 16 give 32, 4000000 give 4000016.
    QCOMPARE(cipher.size(), 16 * (size / 16 + 1));
    // The file layout is the array layout with a length byte, whatever the pieces.
    QByteArray expected;
    r.ArrayEncrypt(data, expected, 1);
    QVERIFY(cipher == expected);

    // FileDecrypt takes the target path first and the ciphertext path second.
    QCOMPARE(r.FileDecrypt(backPath, cipherPath), 0);
    const QByteArray back = readFile(backPath);
    QCOMPARE(back.size(), size);
    QVERIFY(back == data);
    QVERIFY(prompt.records.isEmpty());
    // Nothing but the three files: no temporary left behind.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 3);
}

void tst_cRijndael::fileDecryptRefusesSize_data() {
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("targetExists");
    // 20, 0 and 4000001 are not multiples of 16; rows with and without an existing target check
    // what happens to it.
    QTest::newRow("20 bytes, new target") << 20 << false;
    QTest::newRow("20 bytes, existing target") << 20 << true;
    QTest::newRow("empty, new target") << 0 << false;
    QTest::newRow("4000001 bytes") << 4000001 << true;
}

void tst_cRijndael::fileDecryptRefusesSize() {
    QFETCH(int, size);
    QFETCH(bool, targetExists);
    MessagePrompt prompt;
    QTemporaryDir dir;
    const QString cipherPath = dir.filePath("in.aes");
    const QString target = dir.filePath("out.txt");
    writeFile(cipherPath, pattern(size));
    if (targetExists)
        writeFile(target, "keep me");
    cRijndael r;
    r.SetCipherKey(key128(), 128);
    // A size refusal returns 1, unlike ArrayDecrypt's -1. The target is neither created nor
    // changed.
    QCOMPARE(r.FileDecrypt(target, cipherPath), 1);
    QCOMPARE(prompt.messages().size(), 1);
    checkNotice(prompt.messages().first(),
                QStringLiteral("File Size Error - ciphertext file not a multiple of block size"));
    QCOMPARE(QFile::exists(target), targetExists);
    if (targetExists)
        QCOMPARE(readFile(target), QByteArray("keep me"));
}

void tst_cRijndael::fileDecryptWrongLengthByte_data() {
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("targetExists");
    // 4000016 bytes give a ciphertext beyond one piece, so the bad length byte sits past the first
    // piece.
    QTest::newRow("one block, new target") << 16 << false;
    QTest::newRow("two pieces, new target") << 4000016 << false;
    QTest::newRow("one block, existing target") << 16 << true;
    QTest::newRow("two pieces, existing target") << 4000016 << true;
}

void tst_cRijndael::fileDecryptWrongLengthByte() {
    QFETCH(int, size);
    QFETCH(bool, targetExists);
    MessagePrompt prompt;
    QTemporaryDir dir;
    const QString cipherPath = dir.filePath("in.aes");
    const QString target = dir.filePath("out.txt");
    cRijndael r;
    r.SetCipherKey(key128(), 128);
    // What a wrong key typically yields: a last deciphered byte of 16 or more.
    QByteArray data = pattern(size, 5);
    // 0x42 is above 15, so it can't be a valid length.
    data[size - 1] = '\x42';
    QByteArray cipher;
    // Enciphering without a length byte makes that byte the last deciphered byte of the file.
    r.ArrayEncrypt(data, cipher, 0);
    writeFile(cipherPath, cipher);
    if (targetExists)
        writeFile(target, "precious");

    // An invalid length byte still returns 0 with one warning. An existing target keeps its old
    // content; a new one receives all size bytes, last block whole.
    QCOMPARE(r.FileDecrypt(target, cipherPath), 0);
    QCOMPARE(prompt.messages().size(), 1);
    checkNotice(prompt.messages().first(),
                QStringLiteral("warning - incorrect length field in decrypted file.\nWrong key or keysize?"));
    if (targetExists) {
        QCOMPARE(readFile(target), QByteArray("precious"));
    } else {
        const QByteArray out = readFile(target);
        QCOMPARE(out.size(), size); // the whole last block is kept
        QVERIFY(out == data);
    }
    // Only the ciphertext and the target are left, whether the target was new or kept.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

void tst_cRijndael::fileErrorsLeaveTargetAlone() {
    MessagePrompt prompt;
    QTemporaryDir dir;
    const QString target = dir.filePath("target");
    writeFile(target, "old content");
    cRijndael r;
    r.SetCipherKey(key128(), 128);

    // Missing source: raised, target kept.
    for (bool encrypt : {true, false}) {
        try {
            // The missing path is the source in both calls, FileDecrypt's first argument being its
            // target. Number 53 is expected, with the path in the description.
            encrypt ? r.FileEncrypt(dir.filePath("missing"), target)
                    : r.FileDecrypt(target, dir.filePath("missing"));
            QFAIL("missing source accepted");
        } catch (const CipherError& e) {
            QCOMPARE(e.number(), 53);
            QVERIFY(e.description().contains(QStringLiteral("missing")));
        }
        QCOMPARE(readFile(target), QByteArray("old content"));
    }

    // Target in a folder that does not exist: raised, nothing created.
    writeFile(dir.filePath("src"), "hello");
    // The parent folders don't exist, so the output can't be opened; number 75 is thrown and no
    // file appears.
    const QString nowhere = dir.filePath("no/such/folder/out.aes");
    try {
        r.FileEncrypt(dir.filePath("src"), nowhere);
        QFAIL("unwritable target accepted");
    } catch (const CipherError& e) {
        QCOMPARE(e.number(), 75);
    }
    QVERIFY(!QFile::exists(nowhere));
    // File errors are thrown, never shown as notices.
    QVERIFY(prompt.records.isEmpty());
}

void tst_cRijndael::fileOutputReplacesLongerFile() {
    QTemporaryDir dir;
    const QString src = dir.filePath("src");
    const QString target = dir.filePath("target");
    writeFile(src, "short");
    // The old target is 1000 bytes, far longer than the 16-byte ciphertext that replaces it.
    writeFile(target, QByteArray(1000, 'L'));
    cRijndael r;
    r.SetCipherKey(key128(), 128);
    r.FileEncrypt(src, target);
    QCOMPARE(readFile(target).size(), 16); // no stale tail of the old file
    r.FileDecrypt(target, target);         // in place: the source is read before it is replaced
    QCOMPARE(readFile(target), QByteArray("short"));
}

// Whole outputs of the table-driven implementation this one replaced; the zero-padded rows of
// SP 800-38A are its published ECB answers.
void tst_cRijndael::knownArrays_data() {
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<int>("bits");
    QTest::addColumn<QByteArray>("plain");
    QTest::addColumn<int>("appendsize");
    QTest::addColumn<QByteArray>("cipher");
    // sp is four blocks. The 128- and 192-bit rows use zero padding and give four cipher blocks;
    // the 256-bit row adds a fifth for the length byte.
    const QByteArray sp = hex("6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
                              "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710");
    const QByteArray k128 = hex("2b7e151628aed2a6abf7158809cf4f3c");
    const QByteArray k192 = hex("8e73b0f7da0e6452c810f32b809079e562f8ead2522c6b7b");
    const QByteArray k256 = hex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");
    QTest::newRow("SP 800-38A AES-128")
        << k128 << 128 << sp << 0
        << hex("3ad77bb40d7a3660a89ecaf32466ef97f5d3d58503b9699de785895a96fdbaaf"
               "43b1cd7f598ece23881b00e3ed0306887b0c785e27e8ad3f8223207104725dd4");
    QTest::newRow("SP 800-38A AES-192")
        << k192 << 192 << sp << 0
        << hex("bd334f1d6e45f25ff712a214571fa5cc974104846d0ad3ad7734ecb3ecee4eef"
               "ef7afd2270e2e60adce0ba2face6444e9a4b41ba738d6c72fb16691603c18e0e");
    QTest::newRow("SP 800-38A AES-256, length block")
        << k256 << 256 << sp << 1
        << hex("f3eed1bdb5d2a03c064b5a7e3db181f8591ccb10d410ed26dc5ba74a31362870"
               "b6ed21b99ca6f4f9f153e7b1beafed1d23304b7a39f9f3ff067d8d8f9e24ecc7"
               "e568f68194cf76d6174d4cc04310a854");
    // Empty input gives one block with a length byte and nothing at all with zero padding.
    QTest::newRow("empty, length block")
        << k128 << 128 << QByteArray() << 1 << hex("7df76b0c1ab899b33e42f047b91b546f");
    QTest::newRow("empty, zero padding") << k128 << 128 << QByteArray() << 0 << QByteArray();

    // 37 bytes: two whole blocks and a tail of 5.
    QByteArray phrase("pqlzt");
    // The same 32-byte phrase key is used at all three key sizes. The zero-padding and length-byte
    // rows of one size share their first two cipher blocks and differ only in the third.
    phrase.append(27, '\0');
    const QByteArray p37 = pattern(37);
    QTest::newRow("37 bytes, AES-128, length byte")
        << phrase << 128 << p37 << 1
        << hex("681082f86dcf2b9fe96bc93877177ba85d94260748ac8c83e8369016efb110a8"
               "6bcdd31b3fcd69246e74c527f2c89795");
    QTest::newRow("37 bytes, AES-192, zero padding")
        << phrase << 192 << p37 << 0
        << hex("ca813ae0073fa037be340203f3d3baf2b597a3db562ed895ec3041a66b7d0ade"
               "7e57e45e849c2f5d1b2374bbc91819dd");
    QTest::newRow("37 bytes, AES-192, length byte")
        << phrase << 192 << p37 << 1
        << hex("ca813ae0073fa037be340203f3d3baf2b597a3db562ed895ec3041a66b7d0ade"
               "52a3323d7ec15b34939f3a2477e84637");
    QTest::newRow("37 bytes, AES-256, zero padding")
        << phrase << 256 << p37 << 0
        << hex("c301229b4626e5c93bf898e196c00c68a81161f1b074adc4d1161ae81b1b3310"
               "49b76dde6ecf1739a0bade82cda4a96e");
    QTest::newRow("37 bytes, AES-256, length byte")
        << phrase << 256 << p37 << 1
        << hex("c301229b4626e5c93bf898e196c00c68a81161f1b074adc4d1161ae81b1b3310"
               "ed373c2881a5308ea316eee35f513f05");
}

void tst_cRijndael::knownArrays() {
    QFETCH(QByteArray, key);
    QFETCH(int, bits);
    QFETCH(QByteArray, plain);
    QFETCH(int, appendsize);
    QFETCH(QByteArray, cipher);
    MessagePrompt prompt;
    cRijndael r;
    r.SetCipherKey(key, bits);

    QByteArray out("stale");
    QCOMPARE(r.ArrayEncrypt(plain, out, appendsize), 0);
    QCOMPARE(out.toHex(), cipher.toHex());

    // One array for both sides, in each direction.
    QByteArray buf = plain;
    // Passing buf as both input and output checks that ArrayEncrypt copes with aliasing.
    QCOMPARE(r.ArrayEncrypt(buf, buf, appendsize), 0);
    QCOMPARE(buf.toHex(), cipher.toHex());
    if (cipher.isEmpty())
        return; // an empty ciphertext is refused (arrayDecryptRefusals)
    QCOMPARE(r.ArrayDecrypt(buf, buf, appendsize), 0);
    // Without a length byte the round trip keeps the zero padding, so the expected value is
    // padded.
    QCOMPARE(buf.toHex(), (appendsize ? plain : padded(plain, false)).toHex());
    QVERIFY(prompt.records.isEmpty());
}

// SHA-256 of whole ciphertext files written by the implementation this one replaced: piece
// boundaries, a last piece that is only the length block, a length byte ending a full piece.
void tst_cRijndael::knownFiles_data() {
    QTest::addColumn<qint64>("size");
    QTest::addColumn<int>("bits");
    QTest::addColumn<QByteArray>("sha256");
    QTest::newRow("empty, AES-128")
        << qint64(0) << 128 << hex("48966212ea5558ad6fc8732ee75e010ad711ee7e29afa51db0cf7f2ad1d9187c");
    QTest::newRow("one piece exactly, AES-256")
        << qint64(3999999) << 256 << hex("863b8175960d5e7fdca7e4b86def7482a884cb7ce7112346083521f8efdf7fe2");
    QTest::newRow("one byte past a piece, AES-128")
        << qint64(4000001) << 128 << hex("7d1e6d262492731e0679c35c4db2b921902aaa24db9b215c0db21a37963bdc9a");
    QTest::newRow("15 bytes past a piece, AES-256")
        << qint64(4000015) << 256 << hex("d45ad4b6620f18f036182b35238497097095d95bc7b991fbc52b9d787b8a26e7");
    QTest::newRow("two pieces and the length block, AES-192")
        << qint64(8000000) << 192 << hex("0be9a66cd664d6728d5334d4ff050af91e9182b3ddde11ce8795aa44cb233583");
}

void tst_cRijndael::knownFiles() {
    QFETCH(qint64, size);
    QFETCH(int, bits);
    QFETCH(QByteArray, sha256);
    MessagePrompt prompt;
    QTemporaryDir dir;
    const QString plainPath = dir.filePath("data.bin");
    const QString cipherPath = dir.filePath("data.bin.aes");
    const QByteArray data = pattern(size, 11);
    writeFile(plainPath, data);

    cRijndael r;
    r.SetCipherKeyString(QStringLiteral("密钥 key"), bits);
    QCOMPARE(r.FileEncrypt(plainPath, cipherPath), 0);
    const QByteArray cipher = readFile(cipherPath);
    QCOMPARE(cipher.size(), 16 * (size / 16 + 1));
    // Comparing SHA-256 digests keeps the multi-megabyte expected ciphertexts short.
    QCOMPARE(QCryptographicHash::hash(cipher, QCryptographicHash::Sha256).toHex(), sha256.toHex());

    // Decrypts over the plaintext file itself, which must then hold the original data again.
    QCOMPARE(r.FileDecrypt(plainPath, cipherPath), 0);
    QVERIFY(readFile(plainPath) == data);
    QVERIFY(prompt.records.isEmpty());
}

void tst_cRijndael::blockOverlappingItself() {
    cRijndael r;
    r.SetCipherKey(key128(), 128);
    const QByteArray plain = hex("00112233445566778899aabbccddeeff");
    const QByteArray expected = hex("69c4e0d86a7b0430d8cdb78070b4c55a");
    // Source and target share half a block.
    QByteArray buf = plain + QByteArray(8, 'z');
    // Target offset 8 overlaps the second half of the source. The result must still equal the
    // stand-alone ciphertext, so the whole source block has to be read before output is written.
    r.BlockEncrypt(buf, buf, 0, 8);
    QCOMPARE(buf.toHex(), (plain.left(8) + expected).toHex());
    // Decrypting from offset 8 back to 0 overlaps the other way. Only the first 16 bytes are
    // compared, since bytes 16 to 23 still hold the ciphertext's tail.
    r.BlockDecrypt(buf, buf, 0, 8);
    QCOMPARE(buf.left(16).toHex(), plain.toHex());
}

void tst_cRijndael::noKeyRefused() {
    MessagePrompt prompt;
    QTemporaryDir dir;
    const QString src = dir.filePath("src");
    const QString target = dir.filePath("target");
    writeFile(src, QByteArray(32, 's'));
    writeFile(target, "old content");
    // Keyless and declared const, so every entry point here must be callable on a const object and
    // throw number 5.
    const cRijndael r;
    QByteArray block(16, 'b');
    QByteArray out("untouched");
    const std::pair<const char*, std::function<void()>> calls[] = {
        {"BlockEncrypt", [&] { r.BlockEncrypt(block, block, 0, 0); }},
        {"BlockDecrypt", [&] { r.BlockDecrypt(block, block, 0, 0); }},
        {"ArrayEncrypt", [&] { r.ArrayEncrypt(block, out, 1); }},
        {"ArrayDecrypt", [&] { r.ArrayDecrypt(out, block, 1); }},
        {"FileEncrypt", [&] { r.FileEncrypt(src, target); }},
        {"FileDecrypt", [&] { r.FileDecrypt(target, src); }},
    };
    for (const auto& [name, call] : calls) {
        try {
            call();
            // QFAIL gets the entry's name, so a failure says which call went through without a
            // key.
            QFAIL(name);
        } catch (const CipherError& e) {
            QCOMPARE(e.number(), 5);
        }
    }
    QCOMPARE(block, QByteArray(16, 'b'));
    QCOMPARE(out, QByteArray("untouched"));
    QCOMPARE(readFile(target), QByteArray("old content"));
    // Only src and target exist; the keyless FileEncrypt and FileDecrypt created nothing.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
    QVERIFY(prompt.records.isEmpty());
}

void tst_cRijndael::copiesKeepTheirKey() {
    const QByteArray plain = hex("00112233445566778899aabbccddeeff");
    const QByteArray c128 = hex("69c4e0d86a7b0430d8cdb78070b4c55a");
    auto encrypted = [&](const cRijndael& r) {
        QByteArray out;
        r.ArrayEncrypt(plain, out, 0);
        return out.toHex();
    };
    auto original = std::make_unique<cRijndael>();
    original->SetCipherKey(key128(), 128);
    // One copy by construction and one by assignment, both taken while the original holds the
    // 128-bit key.
    cRijndael copy(*original);
    cRijndael assigned;
    assigned = *original;
    // A new key or the end of the original leaves the copies as they were.
    original->SetCipherKey(hex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f"), 256);
    QCOMPARE(encrypted(*original), QByteArray("8ea2b7ca516745bfeafc49904b496089"));
    original.reset();
    QCOMPARE(encrypted(copy), c128.toHex());
    QCOMPARE(encrypted(assigned), c128.toHex());
    QCOMPARE(copy.rounds(), 10);
    QByteArray back;
    QCOMPARE(assigned.ArrayDecrypt(back, c128, 0), 0);
    QCOMPARE(back.toHex(), plain.toHex());

    // Assigning a cipher without a key takes the key away.
    assigned = cRijndael();
    // The keyless state is carried by assignment: encrypting then throws, while copy still gives
    // the 128-bit result.
    QVERIFY_THROWS_EXCEPTION(CipherError, encrypted(assigned));
    QCOMPARE(encrypted(copy), c128.toHex());
}

QTEST_GUILESS_MAIN(tst_cRijndael)
#include "tst_cRijndael.moc"
