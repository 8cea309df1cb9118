#include "core/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kRandomChars = 6;
// Files a database engine keeps beside the file it fills.
const char* const kSideSuffixes[] = {"-journal", "-wal", "-shm"};

QString sysError(int err) {
    return QString::fromLocal8Bit(std::strerror(err));
}

QByteArray native(const QString& path) {
    return QFile::encodeName(path);
}

QString randomPart() {
    static const char chars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString s;
    for (int i = 0; i < kRandomChars; ++i)
        s += QLatin1Char(chars[QRandomGenerator::global()->bounded(int(sizeof chars) - 1)]);
    return s;
}

// ".<name>.tobrin-tmp-XXXXXX"; the form without the leading dot is what earlier versions left.
const QRegularExpression& temporaryName() {
    static const QRegularExpression re(
        QStringLiteral("^\\.?(.+)\\.tobrin-tmp-[A-Za-z0-9]{%1}(-journal|-wal|-shm)?$").arg(kRandomChars));
    return re;
}

bool isRegular(const QByteArray& path) {
    struct stat st {};
    return ::lstat(path.constData(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

AtomicFile::AtomicFile(const QString& target, Existing existing)
    : m_asked(QFileInfo(target).absoluteFilePath()), m_target(m_asked), m_existing(existing) {}

AtomicFile::~AtomicFile() {
    removeTemp();
}

QString AtomicFile::finalPath(const QString& path) {
    QFileInfo info(QFileInfo(path).absoluteFilePath());
    if (!info.isSymLink())
        return info.absoluteFilePath();
    const QString canonical = info.canonicalFilePath();
    if (!canonical.isEmpty())
        return canonical;
    // A link whose target is missing: the file is made where the link points.
    for (int hops = 0; hops < 40 && info.isSymLink(); ++hops)
        info = QFileInfo(info.symLinkTarget());
    return info.absoluteFilePath();
}

void AtomicFile::removeStale(const QString& folder, const QString& targetName) {
    const QDir dir(folder);
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::NoSort);
    QStringList sides;
    for (const QString& name : names) {
        const QRegularExpressionMatch m = temporaryName().match(name);
        if (!m.hasMatch() || (!targetName.isEmpty() && m.captured(1) != targetName))
            continue;
        if (m.capturedLength(2) > 0) {
            sides << name;
            continue;
        }
        const QByteArray path = native(dir.filePath(name));
        const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st {};
        // A temporary still locked belongs to a save that is running now.
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlink(path.constData());
        ::close(fd);
    }
    // A journal goes with its temporary: kept while that is in use, removed once it is gone.
    for (const QString& side : sides) {
        const QString base = side.left(side.lastIndexOf(QLatin1Char('-')));
        const QByteArray path = native(dir.filePath(side));
        if (!QFileInfo::exists(dir.filePath(base)) && isRegular(path))
            ::unlink(path.constData());
    }
}

bool AtomicFile::fail(int err, const QString& description) {
    m_errno = err;
    setErrorString(description);
    return false;
}

QString AtomicFile::reason() const {
    return m_errno ? sysError(m_errno) : QString();
}

void AtomicFile::setMode(mode_t mode) {
    m_mode = mode & 07777;
    if (m_fd >= 0)
        ::fchmod(m_fd, *m_mode); // best effort, as in open()
}

bool AtomicFile::open(OpenMode mode) {
    removeTemp();
    m_errno = 0;
    m_writeFailed = false;
    m_committed = false;
    setErrorString(QString());
    if (!(mode & WriteOnly) || (mode & (ReadOnly | Append | NewOnly | ExistingOnly)))
        return fail(EINVAL, QStringLiteral("%1 只能整个重新写入。").arg(m_asked));

    const QFileInfo asked(m_asked);
    m_target = m_existing == Existing::Replace ? finalPath(m_asked) : m_asked;
    const QFileInfo info(m_target);
    if (info.isDir())
        return fail(EISDIR, QStringLiteral("%1 是一个文件夹，不能用作文件名。").arg(m_target));
    if (m_existing == Existing::Keep && (asked.exists() || asked.isSymLink()))
        return fail(EEXIST, QStringLiteral("目标文件已经存在，不会覆盖它：%1").arg(m_target));

    std::optional<mode_t> bits = m_mode;
    struct stat old {};
    if (!bits && m_existing == Existing::Replace && ::stat(native(m_target).constData(), &old) == 0 &&
        S_ISREG(old.st_mode))
        bits = old.st_mode & 07777;

    const QString folder = info.absolutePath();
    removeStale(folder, info.fileName());
    const QString prefix = QDir(folder).filePath(QStringLiteral(".%1.tobrin-tmp-").arg(info.fileName()));
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QString name = prefix + randomPart();
        // O_EXCL: two saves never share a temporary. Private until its bits are set.
        const int fd =
            ::open(native(name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, bits ? 0600 : 0666);
        if (fd >= 0) {
            ::flock(fd, LOCK_EX | LOCK_NB);
            // Best effort: some file systems (FAT on a USB stick) have no permission bits.
            if (bits)
                ::fchmod(fd, *bits);
            m_fd = fd;
            m_temp = name;
            QIODevice::open(WriteOnly | Unbuffered | (mode & Text));
            return true;
        }
        if (errno != EEXIST)
            return fail(errno, QStringLiteral("无法在文件夹 %1 中写入文件：%2").arg(folder, sysError(errno)));
    }
    return fail(EEXIST, QStringLiteral("无法在文件夹 %1 中创建临时文件。").arg(folder));
}

qint64 AtomicFile::readData(char*, qint64) {
    return -1;
}

qint64 AtomicFile::writeData(const char* data, qint64 size) {
    if (m_fd < 0 || m_writeFailed)
        return -1;
    qint64 done = 0;
    while (done < size) {
        const ssize_t n = ::write(m_fd, data + done, size_t(std::min<qint64>(size - done, SSIZE_MAX)));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // Whatever the caller does next, this file is not saved any more.
            m_writeFailed = true;
            fail(n < 0 ? errno : ENOSPC,
                 QStringLiteral("无法写入文件 %1：%2").arg(m_target, sysError(n < 0 ? errno : ENOSPC)));
            return -1;
        }
        done += n;
    }
    return done;
}

bool AtomicFile::commit() {
    if (m_fd < 0)
        return fail(EBADF, QStringLiteral("没有可保存的文件：%1").arg(m_target));
    if (m_writeFailed) {
        removeTemp(); // the error of the failed write stays
        return false;
    }
    const QByteArray temp = native(m_temp);
    const QByteArray target = native(m_target);
    // Late write errors (a full disk) show up here, before the name is taken.
    if (::fsync(m_fd) != 0) {
        const int err = errno;
        removeTemp();
        return fail(err, QStringLiteral("保存文件 %1 失败：%2").arg(m_target, sysError(err)));
    }
    int rc = 0;
    if (m_existing == Existing::Replace) {
        rc = ::rename(temp.constData(), target.constData());
    } else {
        rc = ::renameat2(AT_FDCWD, temp.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE);
        if (rc != 0 && (errno == EINVAL || errno == ENOSYS)) {
            // A file system without RENAME_NOREPLACE: a hard link refuses an existing name too.
            rc = ::link(temp.constData(), target.constData());
            if (rc == 0)
                ::unlink(temp.constData()); // the new name is taken; a left link is a stale temporary
        }
    }
    if (rc != 0) {
        const int err = errno;
        removeTemp();
        if (err == EEXIST)
            return fail(err, QStringLiteral("目标文件已经存在，不会覆盖它：%1").arg(m_target));
        return fail(err, QStringLiteral("无法把文件保存为 %1：%2").arg(m_target, sysError(err)));
    }
    m_committed = true;
    m_temp.clear();
    ::close(m_fd); // only after the rename, so no sweep takes the temporary; its data is synced
    m_fd = -1;
    QIODevice::close();

    const QString folder = QFileInfo(m_target).absolutePath();
    const int dir = ::open(native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0 || ::fsync(dir) != 0) {
        const int err = errno;
        if (dir >= 0)
            ::close(dir);
        return fail(err, QStringLiteral("文件 %1 已保存，但文件夹 %2 没能写入磁盘：%3")
                             .arg(m_target, folder, sysError(err)));
    }
    ::close(dir);
    return true;
}

void AtomicFile::discard() {
    removeTemp();
}

void AtomicFile::close() {
    removeTemp(); // closing never saves; only commit() does
}

void AtomicFile::removeTemp() {
    if (!m_temp.isEmpty()) {
        ::unlink(native(m_temp).constData());
        for (const char* side : kSideSuffixes)
            ::unlink(native(m_temp + QLatin1String(side)).constData());
        m_temp.clear();
    }
    if (m_fd >= 0) {
        ::close(m_fd); // only now: the lock marks the temporary as in use until it is gone
        m_fd = -1;
    }
    if (isOpen())
        QIODevice::close();
}
