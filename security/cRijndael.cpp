/*
 * Wraps OpenSSL's AES in ECB mode without padding, behind a class that holds one encrypt and one
 * decrypt context, both set together by SetCipherKey. m_rounds stays zero until a key is set, and
 * requireKey checks it. Single blocks, byte arrays and files all go through run, which feeds EVP
 * in slices. Arrays may end, and files always end, in a last block whose final byte holds the
 * count of real bytes in that block; decryption reads it to trim the output. Failures are thrown
 * as CipherError, except size and length-byte problems, which show a notice and return a code.
 */
#include "security/cRijndael.h"

#include "core/AtomicFile.h"
#include "core/Prompt.h"
#include "security/AnsiText.h"
#include "security/AppTitle.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstring>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <vector>

namespace {

void notice(const QString& text) {
    Prompt::message(text, AppTitle(), Prompt::Icon::None, Prompt::Buttons::Ok);
}

// Requires 16 bytes from the offset: in a 32-byte array, offsets 0 to 16 pass and 17 throws; in an
// array shorter than 16 bytes, every offset throws.
void checkRange(qsizetype size, qsizetype offset) {
    if (offset < 0 || offset > size - 16)
        throw CipherError(9, QStringLiteral("Subscript out of range"));
}

[[noreturn]] void fileError(int number, const QString& what, const QString& path, const QString& why) {
    throw CipherError(number, QStringLiteral("%1: %2 (%3)").arg(what, QDir::toNativeSeparators(path), why));
}

// OpenSSL refused (out of memory, or no AES in its providers): its first reason, queue emptied.
[[noreturn]] void openSslError(const char* where) {
    // The default text stays when OpenSSL left no error in its queue.
    char reason[256] = "unknown reason";
    if (const unsigned long e = ERR_get_error())
        ERR_error_string_n(e, reason, sizeof reason);
    // Clears the rest of the queue, so a later failure reports its own reason.
    ERR_clear_error();
    throw CipherError(
        51, QStringLiteral("cRijndael.%1 - OpenSSL: %2").arg(QLatin1String(where), QLatin1String(reason)));
}

// After SetCipherKey's check only 128, 192 or 256 arrive here; the default serves 256.
const EVP_CIPHER* ecb(int keyBits) {
    switch (keyBits) {
    case 128:
        return EVP_aes_128_ecb();
    case 192:
        return EVP_aes_192_ecb();
    default:
        return EVP_aes_256_ecb();
    }
}

} // namespace

void cRijndael::FreeContext::operator()(evp_cipher_ctx_st* ctx) const {
    EVP_CIPHER_CTX_free(ctx);
}

cRijndael::cRijndael() = default;
cRijndael::~cRijndael() = default;

// A copy of an unkeyed object stays unkeyed. A keyed one gets its own contexts copied in the same
// state, so the two objects never share a context.
cRijndael::cRijndael(const cRijndael& other) : m_rounds(other.m_rounds) {
    if (!other.m_encrypt)
        return;
    m_encrypt.reset(EVP_CIPHER_CTX_new());
    m_decrypt.reset(EVP_CIPHER_CTX_new());
    if (!m_encrypt || !m_decrypt || EVP_CIPHER_CTX_copy(m_encrypt.get(), other.m_encrypt.get()) != 1 ||
        EVP_CIPHER_CTX_copy(m_decrypt.get(), other.m_decrypt.get()) != 1)
        openSslError("copy");
}

// The copy is made before anything is swapped, so when OpenSSL fails the exception leaves *this
// unchanged.
cRijndael& cRijndael::operator=(const cRijndael& other) {
    if (this != &other) {
        cRijndael copy(other);
        std::swap(m_rounds, copy.m_rounds);
        std::swap(m_encrypt, copy.m_encrypt);
        std::swap(m_decrypt, copy.m_decrypt);
    }
    return *this;
}

int cRijndael::SetCipherKey(const QByteArray& pass, int KeyBits) {
    if (KeyBits != 128 && KeyBits != 192 && KeyBits != 256)
        throw CipherError(1, QStringLiteral("cRijndael.SetCipherKey - Illegal KeyBits Value"));
    // Only the first KeyBits/8 bytes are used: at 192 bits, 24 bytes of a longer array.
    if (pass.size() < KeyBits / 8)
        throw CipherError(9, QStringLiteral("cRijndael.SetCipherKey - key shorter than KeyBits"));
    const auto* key = reinterpret_cast<const unsigned char*>(pass.constData());
    // New contexts first: when OpenSSL fails, the key in force stays.
    Context encrypt(EVP_CIPHER_CTX_new());
    Context decrypt(EVP_CIPHER_CTX_new());
    if (!encrypt || !decrypt || EVP_EncryptInit_ex(encrypt.get(), ecb(KeyBits), nullptr, key, nullptr) != 1 ||
        EVP_DecryptInit_ex(decrypt.get(), ecb(KeyBits), nullptr, key, nullptr) != 1)
        openSslError("SetCipherKey");
    // Without this, decryption would hold the last block back for a padding check.
    EVP_CIPHER_CTX_set_padding(encrypt.get(), 0);
    EVP_CIPHER_CTX_set_padding(decrypt.get(), 0);
    m_encrypt = std::move(encrypt);
    m_decrypt = std::move(decrypt);
    // 10, 12 or 14 rounds for 128, 192 or 256 bits (for example 128/32+6 = 10); a nonzero value
    // also marks the key as set.
    m_rounds = KeyBits / 32 + 6;
    return 0;
}

int cRijndael::SetCipherKeyString(const QString& PassPhrase, int KeyBits) {
    const auto bytes = AnsiText::toAnsi(PassPhrase);
    if (!bytes)
        throw CipherError(
            5, QStringLiteral("cRijndael.SetCipherKeyString - pass phrase has characters GBK cannot encode"));
    // The phrase's GBK bytes are cut to 32 and padded with zero bytes to 32, so one array serves
    // any KeyBits: a 5-byte phrase at 128 bits keys with those 5 bytes and 11 zeros.
    QByteArray key = bytes->left(32);
    key.append(32 - key.size(), '\0');
    return SetCipherKey(key, KeyBits);
}

void cRijndael::requireKey() const {
    if (m_rounds == 0)
        throw CipherError(5, QStringLiteral("cRijndael - no cipher key set"));
}

// Padding is off, so size must be whole blocks; each call must return exactly its input length or
// it throws. A 3 GiB buffer runs as three 1 GiB calls, and each slice is itself whole blocks.
void cRijndael::run(evp_cipher_ctx_st* ctx, const unsigned char* in, unsigned char* out, qint64 size) {
    // EVP counts bytes in an int: larger buffers go in slices of whole blocks.
    constexpr qint64 Slice = qint64(1) << 30;
    while (size > 0) {
        const int n = static_cast<int>(std::min(size, Slice));
        int done = 0;
        if (EVP_CipherUpdate(ctx, out, &done, in, n) != 1 || done != n)
            openSslError("run");
        in += n;
        out += n;
        size -= n;
    }
}

void cRijndael::encryptBlock(const unsigned char* in, unsigned char* out) const {
    requireKey();
    // Through a copy: in and out may overlap by part of a block, which EVP refuses.
    unsigned char block[16];
    run(m_encrypt.get(), in, block, 16);
    std::memcpy(out, block, 16);
}

void cRijndael::decryptBlock(const unsigned char* in, unsigned char* out) const {
    requireKey();
    unsigned char block[16];
    run(m_decrypt.get(), in, block, 16);
    std::memcpy(out, block, 16);
}

// The offsets are checked before the key, so a bad offset is reported even on an object with no
// key.
void cRijndael::BlockEncrypt(const QByteArray& plaintext, QByteArray& ciphertext, int p, int q) const {
    checkRange(plaintext.size(), p);
    checkRange(ciphertext.size(), q);
    requireKey();
    unsigned char block[16];
    encryptBlock(reinterpret_cast<const unsigned char*>(plaintext.constData()) + p, block);
    std::copy(block, block + 16, reinterpret_cast<unsigned char*>(ciphertext.data()) + q);
}

void cRijndael::BlockDecrypt(QByteArray& plaintext, const QByteArray& ciphertext, int p, int q) const {
    checkRange(plaintext.size(), p);
    checkRange(ciphertext.size(), q);
    requireKey();
    unsigned char block[16];
    decryptBlock(reinterpret_cast<const unsigned char*>(ciphertext.constData()) + q, block);
    std::copy(block, block + 16, reinterpret_cast<unsigned char*>(plaintext.data()) + p);
}

void cRijndael::encryptPiece(unsigned char* data, qint64 size) const {
    // In place: input and output are the same pointer, which EVP accepts when they coincide
    // exactly.
    run(m_encrypt.get(), data, data, size);
}

void cRijndael::decryptPiece(unsigned char* data, qint64 size) const {
    run(m_decrypt.get(), data, data, size);
}

int cRijndael::ArrayEncrypt(const QByteArray& plaintext, QByteArray& ciphertext, int appendsize) const {
    requireKey();
    const qsizetype n = plaintext.size();
    // For n = 20: whole is 16, the last block holds 4 bytes, and size is 32. For n = 16 with
    // appendsize, a full extra block is added whose final byte is 0; without appendsize, the size
    // stays 16.
    const qsizetype whole = n - n % 16;
    const bool lastBlock = appendsize || n % 16;
    const qsizetype size = whole + (lastBlock ? 16 : 0);
    // One pass from the plaintext into the new array; the padded last block is built aside.
    // Reading ends before ciphertext is assigned: the two may be one array.
    unsigned char last[16] = {};
    std::memcpy(last, plaintext.constData() + whole, size_t(n - whole));
    if (appendsize)
        last[15] = static_cast<unsigned char>(n % 16);
    QByteArray out(size, Qt::Uninitialized);
    auto* o = reinterpret_cast<unsigned char*>(out.data());
    run(m_encrypt.get(), reinterpret_cast<const unsigned char*>(plaintext.constData()), o, whole);
    if (lastBlock)
        run(m_encrypt.get(), last, o + whole, 16);
    ciphertext = std::move(out);
    return 0;
}

int cRijndael::ArrayDecrypt(QByteArray& plaintext, const QByteArray& ciphertext, int appendsize) const {
    const qsizetype size = ciphertext.size();
    // An empty array has no last block to read a length byte from.
    if (size == 0 || size % 16 != 0) {
        notice(QStringLiteral("ciphertext size not a multiple of block size"));
        return -1;
    }
    requireKey();
    QByteArray out(size, Qt::Uninitialized);
    run(m_decrypt.get(), reinterpret_cast<const unsigned char*>(ciphertext.constData()),
        reinterpret_cast<unsigned char*>(out.data()), size);
    int result = 0;
    if (appendsize) {
        // b counts the real bytes in the last block: a size of 32 with b = 4 keeps 20 bytes. A
        // value over 15 cannot be such a count, so the output is kept whole and 1 is returned.
        const auto b = static_cast<unsigned char>(out[size - 1]);
        if (b > 15) {
            notice(QStringLiteral("warning - incorrect length field"));
            result = 1;
        } else {
            out.resize(size - 16 + b);
        }
    }
    plaintext = std::move(out);
    return result;
}

namespace {

void openSource(QFile& in) {
    if (!in.open(QIODevice::ReadOnly)) {
        const int number = in.exists() ? 75 : 53;
        fileError(number,
                  number == 53 ? QStringLiteral("File not found") : QStringLiteral("Path/File access error"),
                  in.fileName(), in.errorString());
    }
}

// Errors name the file as the caller gave it; the reason is the system's.
void openTarget(AtomicFile& out, const QString& name) {
    if (!out.open())
        fileError(75, QStringLiteral("Path/File access error"), name, out.reason());
}

void readExactly(QFile& in, unsigned char* buffer, qint64 count) {
    qint64 done = 0;
    while (done < count) {
        const qint64 got = in.read(reinterpret_cast<char*>(buffer) + done, count - done);
        if (got <= 0)
            fileError(62, QStringLiteral("Input past end of file"), in.fileName(), in.errorString());
        done += got;
    }
}

void writeAll(AtomicFile& out, const QString& name, const unsigned char* buffer, qint64 count) {
    if (count > 0 && out.write(reinterpret_cast<const char*>(buffer), count) != count)
        fileError(61, QStringLiteral("Disk full or write error"), name, out.reason());
}

void commit(AtomicFile& out, const QString& name) {
    if (!out.commit())
        fileError(61, QStringLiteral("Disk full or write error"), name, out.reason());
}

} // namespace

int cRijndael::FileEncrypt(const QString& PlaintextFileName, const QString& CiphertextFileName) const {
    requireKey();
    QFile in(PlaintextFileName);
    openSource(in);
    const qint64 n = in.size();
    AtomicFile out(CiphertextFileName, AtomicFile::Existing::Replace);
    openTarget(out, CiphertextFileName);

    // The buffer holds at most PieceSize bytes. The output is always the whole blocks of the input
    // plus one block: n = 20 writes 32, n = 16 writes 32, and n = 0 writes 16.
    std::vector<unsigned char> buffer(static_cast<size_t>(std::min<qint64>(PieceSize, 16 * (n / 16 + 1))));
    qint64 remaining = 16 * (n / 16 + 1);
    // The comparison is strict, so the last piece, which carries the length byte, is never empty.
    while (remaining > PieceSize) {
        readExactly(in, buffer.data(), PieceSize);
        encryptPiece(buffer.data(), PieceSize);
        writeAll(out, CiphertextFileName, buffer.data(), PieceSize);
        remaining -= PieceSize;
    }
    // Only the bytes still unread go into the last piece; zero-filling it first makes the padding
    // zeros.
    const qint64 rest = n - in.pos();
    std::fill(buffer.begin(), buffer.begin() + remaining, 0);
    readExactly(in, buffer.data(), rest);
    // A file that grew after its size was taken throws, rather than having its tail dropped.
    if (!in.atEnd())
        fileError(75, QStringLiteral("Path/File access error"), PlaintextFileName,
                  QStringLiteral("file changed while being read"));
    // The count of real bytes in the final block goes into the last byte of the output.
    buffer[remaining - 1] = static_cast<unsigned char>(n % 16);
    encryptPiece(buffer.data(), remaining);
    writeAll(out, CiphertextFileName, buffer.data(), remaining);
    // Commit is the last step, and its failure throws the same disk error as a failed write.
    commit(out, CiphertextFileName);
    return 0;
}

int cRijndael::FileDecrypt(const QString& PlaintextFileName, const QString& CiphertextFileName) const {
    // The size is read before opening. A missing file passes this check and fails in openSource
    // with its own error number.
    const qint64 n = QFileInfo(CiphertextFileName).size();
    if (QFileInfo::exists(CiphertextFileName) && (n == 0 || n % 16 != 0)) {
        notice(QStringLiteral("File Size Error - ciphertext file not a multiple of block size"));
        return 1;
    }
    requireKey();
    QFile in(CiphertextFileName);
    openSource(in);
    const bool targetExisted = QFileInfo::exists(PlaintextFileName);
    AtomicFile out(PlaintextFileName, AtomicFile::Existing::Replace);
    openTarget(out, PlaintextFileName);

    // n here is a positive multiple of 16, so remaining - 1 below is a valid index.
    std::vector<unsigned char> buffer(static_cast<size_t>(std::min<qint64>(PieceSize, n)));
    qint64 remaining = n;
    while (remaining > PieceSize) {
        readExactly(in, buffer.data(), PieceSize);
        decryptPiece(buffer.data(), PieceSize);
        writeAll(out, PlaintextFileName, buffer.data(), PieceSize);
        remaining -= PieceSize;
    }
    readExactly(in, buffer.data(), remaining);
    decryptPiece(buffer.data(), remaining);
    // The last byte of the last block is the count: b = 4 with 32 bytes remaining writes 20 bytes.
    const unsigned char b = buffer[remaining - 1];
    if (b < 16) {
        writeAll(out, PlaintextFileName, buffer.data(), remaining - 16 + b);
    } else {
        notice(QStringLiteral("warning - incorrect length field in decrypted file.\nWrong key or keysize?"));
        // Output of a wrong key is garbage: it must not take the place of an existing file.
        if (targetExisted) {
            out.discard();
            return 0;
        }
        // With no existing file to protect, the undecoded data is still written out whole, and it
        // is committed.
        writeAll(out, PlaintextFileName, buffer.data(), remaining);
    }
    commit(out, PlaintextFileName);
    return 0;
}
