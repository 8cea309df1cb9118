// cRijndael against OpenSSL's EVP (AES-128-ECB, no padding) in the same process, on the same
// 4 000 000-byte pieces of 64 MB of data:
//   files:  FileEncrypt / FileDecrypt against an EVP loop doing the same file work (read a piece,
//           cipher it in place, write it to a temporary beside the target, fsync, rename, fsync
//           the folder); the EVP loop without any sync is printed too, for the share of the disk;
//   memory: ArrayEncrypt / ArrayDecrypt, each piece's result into one array variable, against EVP
//           ciphering into a buffer allocated once.
// The process measures with the AES instructions, then re-runs itself with OPENSSL_ia32cap
// masking them (the mask is read when libcrypto loads, so it takes a new process). Every figure is
// the cold first run beside the median of the 5 runs after it; ours and EVP take turns, ours first
// in the cold run. Goals: files >= 0.90 of EVP, ArrayEncrypt >= 0.50.
#include "bench/support/Result.h"
#include "security/cRijndael.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <unistd.h>
#include <vector>

namespace {

constexpr qint64 Piece = cRijndael::PieceSize;
constexpr int Pieces = 16;
constexpr qint64 Size = Piece * Pieces;
constexpr int Warm = 5;
const char* const NoAesNi = "~0x200000200000000"; // AES-NI and PCLMULQDQ off
const char* const ChildFlag = "--without-aesni";

const unsigned char Key[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

struct Figure {
    double cold = 0;   // MB/s
    double median = 0; // MB/s
};

double mbPerSecond(qint64 ns) {
    return (double(Size) / 1e6) / (double(ns) / 1e9);
}

double medianRate(std::vector<qint64> ns) {
    std::sort(ns.begin(), ns.end());
    return mbPerSecond(ns[ns.size() / 2]);
}

qint64 timed(const std::function<void()>& f) {
    QElapsedTimer t;
    t.start();
    f();
    return t.nsecsElapsed();
}

Figure series(const std::function<void()>& f) {
    std::vector<qint64> ns;
    for (int i = 0; i <= Warm; ++i)
        ns.push_back(timed(f));
    return {mbPerSecond(ns[0]), medianRate({ns.begin() + 1, ns.end()})};
}

// Runs ours and theirs 1 + Warm times each, taking turns, ours first in the cold run.
std::pair<Figure, Figure> race(const std::function<void()>& ours, const std::function<void()>& theirs) {
    std::vector<qint64> a, b;
    for (int i = 0; i <= Warm; ++i) {
        if (i % 2 == 0) {
            a.push_back(timed(ours));
            b.push_back(timed(theirs));
        } else {
            b.push_back(timed(theirs));
            a.push_back(timed(ours));
        }
    }
    const Figure fa{mbPerSecond(a[0]), medianRate({a.begin() + 1, a.end()})};
    const Figure fb{mbPerSecond(b[0]), medianRate({b.begin() + 1, b.end()})};
    return {fa, fb};
}

[[noreturn]] void die(const char* what) {
    std::fprintf(stderr, "bench_cipher: %s\n", what);
    std::exit(2);
}

struct Ctx {
    EVP_CIPHER_CTX* p;
    explicit Ctx(bool encrypt) : p(EVP_CIPHER_CTX_new()) {
        if (!p || EVP_CipherInit_ex(p, EVP_aes_128_ecb(), nullptr, Key, nullptr, encrypt ? 1 : 0) != 1)
            die("EVP init failed");
        EVP_CIPHER_CTX_set_padding(p, 0);
    }
    ~Ctx() { EVP_CIPHER_CTX_free(p); }
    void run(const unsigned char* in, unsigned char* out, qint64 n) const {
        int got = 0;
        if (EVP_CipherUpdate(p, out, &got, in, int(n)) != 1 || got != n)
            die("EVP update failed");
    }
};

void readAll(int fd, unsigned char* b, qint64 n) {
    for (qint64 done = 0; done < n;) {
        const ssize_t r = ::read(fd, b + done, size_t(n - done));
        if (r <= 0)
            die("read failed");
        done += r;
    }
}

void writeAll(int fd, const unsigned char* b, qint64 n) {
    for (qint64 done = 0; done < n;) {
        const ssize_t w = ::write(fd, b + done, size_t(n - done));
        if (w <= 0)
            die("write failed");
        done += w;
    }
}

// The EVP file loop: the same pieces and layout as FileEncrypt / FileDecrypt, the same saving
// (temporary, fsync, rename, folder fsync) unless sync is off.
void evpFile(const QString& from, const QString& to, bool encrypt, bool sync) {
    const Ctx ctx(encrypt);
    const int in = ::open(QFile::encodeName(from).constData(), O_RDONLY);
    const QByteArray temp = QFile::encodeName(to + QStringLiteral(".evp-tmp"));
    const int out = ::open(temp.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0)
        die("open failed");
    const qint64 n = QFileInfo(from).size();
    const qint64 total = encrypt ? 16 * (n / 16 + 1) : n;
    std::vector<unsigned char> buffer(size_t(std::min(Piece, total)));
    qint64 remaining = total;
    while (remaining > Piece) {
        readAll(in, buffer.data(), Piece);
        ctx.run(buffer.data(), buffer.data(), Piece);
        writeAll(out, buffer.data(), Piece);
        remaining -= Piece;
    }
    if (encrypt) {
        const qint64 rest = n - (total - remaining);
        std::fill(buffer.begin(), buffer.begin() + remaining, 0);
        readAll(in, buffer.data(), rest);
        buffer[remaining - 1] = static_cast<unsigned char>(n % 16);
        ctx.run(buffer.data(), buffer.data(), remaining);
        writeAll(out, buffer.data(), remaining);
    } else {
        readAll(in, buffer.data(), remaining);
        ctx.run(buffer.data(), buffer.data(), remaining);
        writeAll(out, buffer.data(), remaining - 16 + buffer[remaining - 1]);
    }
    ::close(in);
    if (sync && ::fsync(out) != 0)
        die("fsync failed");
    ::close(out);
    if (::rename(temp.constData(), QFile::encodeName(to).constData()) != 0)
        die("rename failed");
    if (sync) {
        const int dir = ::open(QFile::encodeName(QFileInfo(to).absolutePath()).constData(), O_RDONLY);
        if (dir < 0 || ::fsync(dir) != 0)
            die("folder fsync failed");
        ::close(dir);
    }
}

QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void row(const char* what, const Figure& f) {
    std::printf("  %-26s %9.1f %12.1f\n", what, f.cold, f.median);
}

// The summary line of one path; throughput, so higher is better.
void result(const std::string& path, const Figure& ours, const Figure& base, double goal) {
    BenchResult::Line l{"cipher", path};
    l.program = BenchResult::num("%.0fMB/s", ours.median);
    l.baseline = BenchResult::num("%.0fMB/s", base.median);
    l.ratioCold = BenchResult::ratio(ours.cold / base.cold);
    l.ratioMedian = BenchResult::ratio(ours.median / base.median);
    if (goal > 0) {
        l.goal = BenchResult::num(">=%.2gx", goal);
        l.met = BenchResult::judged(ours.median / base.median >= goal, ours.cold / base.cold >= goal);
    }
    l.print();
}

// Prints the ratio of ours to the baseline; returns whether the median meets the goal.
bool ratio(const Figure& ours, const Figure& base, double goal) {
    const double m = ours.median / base.median;
    std::printf("  %-26s %9.2f %12.2f", "ratio", ours.cold / base.cold, m);
    if (goal > 0)
        std::printf("   goal >= %.2f: %s", goal, m >= goal ? "met" : "NOT met");
    std::printf("\n");
    return goal <= 0 || m >= goal;
}

// One full set of measurements in this process. False when an output differs from EVP's.
// `tag` names the setting in the summary lines.
bool measure(const char* setting, const std::string& tag) {
    std::printf("\n== %s ==\n", setting);
    std::printf("  %-26s %9s %12s   (MB/s over %d pieces of %lld bytes)\n", "", "cold", "median of 5", Pieces,
                Piece);

    QByteArray data(Size, Qt::Uninitialized);
    QRandomGenerator(2026).fillRange(reinterpret_cast<quint32*>(data.data()), Size / 4);
    QTemporaryDir dir;
    const QString plain = dir.filePath("plain.bin");
    {
        QFile f(plain);
        if (!dir.isValid() || !f.open(QIODevice::WriteOnly) || f.write(data) != Size)
            die("cannot write the test data");
    }
    const QByteArray key(reinterpret_cast<const char*>(Key), 16);
    bool same = true;

    // Files.
    const QString ours = dir.filePath("ours.aes"), theirs = dir.filePath("evp.aes");
    const QString oursBack = dir.filePath("ours.back"), theirsBack = dir.filePath("evp.back");
    auto [fe, fee] = race(
        [&] {
            cRijndael c;
            c.SetCipherKey(key, 128);
            c.FileEncrypt(plain, ours);
        },
        [&] { evpFile(plain, theirs, true, true); });
    auto [fd, fde] = race(
        [&] {
            cRijndael c;
            c.SetCipherKey(key, 128);
            c.FileDecrypt(oursBack, ours);
        },
        [&] { evpFile(theirs, theirsBack, false, true); });
    const QString loose = dir.filePath("loose.aes");
    const Figure feLoose = series([&] { evpFile(plain, loose, true, false); });
    const Figure fdLoose = series([&] { evpFile(loose, dir.filePath("loose.back"), false, false); });
    same = same && fileBytes(ours) == fileBytes(theirs) && fileBytes(oursBack) == data &&
           fileBytes(theirsBack) == data;

    bool goals = true;
    row("FileEncrypt", fe);
    row("EVP file loop", fee);
    goals &= ratio(fe, fee, 0.9);
    row("EVP file loop, no sync", feLoose);
    ratio(fe, feLoose, 0);
    row("FileDecrypt", fd);
    row("EVP file loop", fde);
    goals &= ratio(fd, fde, 0.9);
    row("EVP file loop, no sync", fdLoose);
    ratio(fd, fdLoose, 0);

    // Memory.
    std::vector<QByteArray> pieces, sealed(Pieces);
    for (int i = 0; i < Pieces; ++i)
        pieces.push_back(data.mid(i * Piece, Piece));
    std::vector<unsigned char> buffer(Piece + 16);
    QByteArray out;
    auto [me, mee] = race(
        [&] {
            cRijndael c;
            c.SetCipherKey(key, 128);
            for (const QByteArray& p : pieces)
                c.ArrayEncrypt(p, out, 1);
        },
        [&] {
            const Ctx ctx(true);
            for (const QByteArray& p : pieces)
                ctx.run(reinterpret_cast<const unsigned char*>(p.constData()), buffer.data(), Piece);
        });
    // Results kept aside, untimed: the decryption's input and the check against EVP.
    cRijndael sealer;
    sealer.SetCipherKey(key, 128);
    for (int i = 0; i < Pieces && same; ++i) {
        sealer.ArrayEncrypt(pieces[i], sealed[i], 1);
        const Ctx ctx(true);
        ctx.run(reinterpret_cast<const unsigned char*>(pieces[i].constData()), buffer.data(), Piece);
        same =
            sealed[i].size() == Piece + 16 && std::memcmp(sealed[i].constData(), buffer.data(), Piece) == 0;
    }
    same = same && out == sealed.back(); // what the timed runs left
    auto [md, mde] = race(
        [&] {
            cRijndael c;
            c.SetCipherKey(key, 128);
            for (int i = 0; i < Pieces; ++i)
                c.ArrayDecrypt(out, sealed[i], 1);
        },
        [&] {
            const Ctx ctx(false);
            for (const QByteArray& s : sealed)
                ctx.run(reinterpret_cast<const unsigned char*>(s.constData()), buffer.data(), Piece + 16);
        });
    same = same && out == pieces.back();

    row("ArrayEncrypt", me);
    row("EVP into a ready buffer", mee);
    goals &= ratio(me, mee, 0.5);
    row("ArrayDecrypt", md);
    row("EVP into a ready buffer", mde);
    ratio(md, mde, 0);

    std::printf("  outputs agree with EVP: %s; goals: %s\n", same ? "yes" : "NO",
                goals ? "all met" : "NOT all met");
    result("FileEncrypt-" + tag, fe, fee, 0.9);
    result("FileDecrypt-" + tag, fd, fde, 0.9);
    result("ArrayEncrypt-" + tag, me, mee, 0.5);
    result("ArrayDecrypt-" + tag, md, mde, 0);
    return same;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Both sides start with the library loaded and its AES found, so the cold run is the
    // first piece work, not OpenSSL's start-up.
    EVP_CIPHER_free(EVP_CIPHER_fetch(nullptr, "AES-128-ECB", nullptr));
    const bool child = app.arguments().contains(QLatin1String(ChildFlag));
    if (child)
        return measure("without AES-NI (OPENSSL_ia32cap masks it)", "no-aesni") ? 0 : 1;

    std::printf("OpenSSL %s\n", OpenSSL_version(OPENSSL_VERSION));
    const char* cap = std::getenv("OPENSSL_ia32cap");
    const bool ok =
        measure(cap ? "OPENSSL_ia32cap as set by the caller" : "with AES-NI where the processor has it",
                cap ? "ia32cap-set" : "aesni");

    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("OPENSSL_ia32cap"), QString::fromLatin1(NoAesNi));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    std::fflush(stdout);
    p.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(ChildFlag)});
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit) {
        std::fprintf(stderr, "bench_cipher: the run without AES-NI failed\n");
        return 2;
    }
    return ok && p.exitCode() == 0 ? 0 : 1;
}
