/*
 * Exercises AtomicFile, which writes new bytes into a temporary file beside the target and only
 * puts them under the target name on commit. The helpers plant known files, read them back, and
 * snapshot a whole folder as contents, permission bits and link targets, so a failed save can be
 * compared with the folder as it was before. saves covers successful commits to new files,
 * replaced files, links and dangling links, written through the object or by path.
 * failuresKeepEverything drives each way a save can fail and requires an unchanged folder.
 * staleTemporaries checks which leftover temporaries an open or a folder sweep removes.
 */
#include "core/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using Existing = AtomicFile::Existing;

namespace {

// 12 000 bytes ("old content " is 12 bytes, repeated 1000 times) that each setup plants and that a
// failed save must leave byte for byte.
const QByteArray kOld = QByteArray("old content ").repeated(1000);

// Deterministic filler cycling through 'a'..'w', so a shifted or truncated copy differs from the
// expected bytes; for example, index 23 wraps back to 'a' and index 24 gives 'b'.
QByteArray pattern(int size) {
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char('a' + i % 23);
    return bytes;
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    // False if the open fails or the write is short; Truncate makes an existing file hold exactly
    // `bytes` afterwards.
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

mode_t modeOf(const QString& path) {
    struct stat st {};
    // stat follows links, so a link reports its target's mode; the 07777 mask drops the file-type
    // bits; a failed stat gives mode_t(-1), which matches no expected mode.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : mode_t(-1);
}

QStringList entries(const QString& folder) {
    // Hidden lets dot-named temporaries show up, System lets dangling links show up, and sorting
    // by name makes the lists comparable with QCOMPARE.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

// Every entry under `folder` with its bytes, mode or link target: what a failed save must not change.
QMap<QString, QByteArray> snapshot(const QString& folder) {
    QMap<QString, QByteArray> out;
    const QDir dir(folder);
    for (const QString& name : entries(folder)) {
        const QFileInfo info(dir.filePath(name));
        // Links are recorded by their target text rather than followed, so a link turned into a
        // plain file shows up as a change; folders recurse under "name/inner" keys; files become
        // octal mode plus bytes, e.g. 0640 gives "640 old content ...".
        if (info.isSymLink())
            out[name] = "-> " + QFile::encodeName(info.symLinkTarget());
        else if (info.isDir())
            for (auto [inner, bytes] : snapshot(info.filePath()).asKeyValueRange())
                out[name + '/' + inner] = bytes;
        else
            out[name] = QByteArray::number(modeOf(info.filePath()), 8) + ' ' + readAll(info.filePath());
    }
    return out;
}

// Every write past `bytes` fails with EFBIG, as on a full disk.
class FileSizeLimit {
public:
    // A lowered RLIMIT_FSIZE makes the kernel fail writes past the limit with EFBIG and also raise
    // SIGXFSZ, whose default action ends the process; ignoring the signal leaves just the error.
    // Only the soft limit is lowered, and ok() is false if either rlimit call failed.
    explicit FileSizeLimit(rlim_t bytes) {
        m_ok = ::getrlimit(RLIMIT_FSIZE, &m_saved) == 0;
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = m_saved;
        small.rlim_cur = bytes;
        m_ok = m_ok && ::setrlimit(RLIMIT_FSIZE, &small) == 0;
    }
    // Restores the saved limit and signal handler, so the limit lasts only as long as this
    // object's scope.
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_handler);
    }
    bool ok() const { return m_ok; }

private:
    rlimit m_saved{};
    void (*m_handler)(int) = nullptr;
    bool m_ok = false;
};

// What another library does with the temporary path: opens the file by name, writes, closes.
bool fillByPath(const QString& path, const QByteArray& bytes) {
    // Opens the temporary again by name with Truncate, through a descriptor of its own, and
    // replaces anything AtomicFile wrote through its own handle.
    return writeFile(path, bytes);
}

} // namespace

// Needed so QTest data columns can hold the Existing enum.
Q_DECLARE_METATYPE(AtomicFile::Existing)

class tst_AtomicFile : public QObject {
    Q_OBJECT

private slots:
    void saves_data();
    void saves();
    void failuresKeepEverything_data();
    void failuresKeepEverything();
    void staleTemporaries();
};

void tst_AtomicFile::saves_data() {
    QTest::addColumn<Existing>("existing");
    QTest::addColumn<QString>("setup");
    QTest::addColumn<bool>("byPath");
    // -1 leaves the default mode; expectedMode -1 skips the mode check.
    QTest::addColumn<int>("mode"); // set with setMode(); -1 leaves the default
    QTest::addColumn<int>("expectedMode");
    QTest::newRow("new file, written") << Existing::Keep << "none" << false << -1 << -1;
    QTest::newRow("new file, filled by path, own bits") << Existing::Keep << "none" << true << 0604 << 0604;
    // The setup gives the old file ReadOwner|WriteOwner|ReadGroup, i.e. 0400+0200+0040 = 0640, so
    // the expected 0640 means the replacement took over the old file's bits.
    QTest::newRow("replace a file, written") << Existing::Replace << "file" << false << -1 << 0640;
    QTest::newRow("replace a file, filled by path") << Existing::Replace << "file" << true << -1 << 0640;
    QTest::newRow("replace through a link") << Existing::Replace << "link" << false << -1 << 0640;
    QTest::newRow("replace through a dangling link") << Existing::Replace << "dangling" << false << -1 << -1;
}

// Each row builds nothing, a plain file, a link into elsewhere/ to an existing file, or a link
// into elsewhere/ to nothing, then saves 300 000 bytes and checks where they landed and what is
// left in the folders.
void tst_AtomicFile::saves() {
    QFETCH(Existing, existing);
    QFETCH(QString, setup);
    QFETCH(bool, byPath);
    QFETCH(int, mode);
    QFETCH(int, expectedMode);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString named = dir.filePath("data.bin");
    // The file that ends up holding the bytes: the link's target for a link.
    QString real = named;
    QStringList expected{"data.bin"};
    if (setup == "file") {
        QVERIFY(writeFile(named, kOld));
        QVERIFY(QFile::setPermissions(named, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    } else if (setup == "link" || setup == "dangling") {
        QVERIFY(QDir(dir.path()).mkdir("elsewhere"));
        real = dir.filePath("elsewhere/real.bin");
        if (setup == "link") {
            QVERIFY(writeFile(real, kOld));
            QVERIFY(QFile::setPermissions(real, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
        }
        // The relative target resolves against the link's own folder, so the link points at
        // elsewhere/real.bin inside the temporary dir.
        QVERIFY(QFile::link("elsewhere/real.bin", named));
        expected << "elsewhere";
    }
    // Far larger than kOld (12 000 bytes), so leftover old bytes or a wrong size would show.
    const QByteArray content = pattern(300000);

    AtomicFile f(named, existing);
    if (mode >= 0)
        f.setMode(mode_t(mode));
    QVERIFY2(f.open(), qPrintable(f.errorString()));
    // The temporary lives in the folder of the file that will hold the bytes; for a link that is
    // elsewhere/, not the link's folder.
    QCOMPARE(QFileInfo(f.tempPath()).absolutePath(), QFileInfo(real).absolutePath());
    if (byPath)
        QVERIFY(fillByPath(f.tempPath(), content));
    else
        QCOMPARE(f.write(content), qint64(content.size()));
    // Before commit the target is untouched: it still holds the old bytes, or it is still absent
    // (a dangling link's target cannot be opened).
    QCOMPARE(readAll(real), setup == "none" || setup == "dangling" ? QByteArray("<unreadable>") : kOld);
    QVERIFY2(f.commit(), qPrintable(f.errorString()));
    QVERIFY(f.isCommitted());

    QCOMPARE(readAll(real), content);
    // A link must still be a link after commit, with only the file it points to replaced.
    QCOMPARE(QFileInfo(named).isSymLink(), setup == "link" || setup == "dangling");
    if (expectedMode >= 0)
        QCOMPARE(modeOf(real), mode_t(expectedMode));
    expected.sort();
    // Only the expected names remain, so no temporary is left behind after commit.
    QCOMPARE(entries(dir.path()), expected);
    if (setup == "link" || setup == "dangling")
        QCOMPARE(entries(dir.filePath("elsewhere")), QStringList{"real.bin"});
}

void tst_AtomicFile::failuresKeepEverything_data() {
    QTest::addColumn<Existing>("existing");
    QTest::addColumn<QString>("setup");  // what is at the target before
    QTest::addColumn<QString>("action"); // how the save goes wrong
    QTest::addColumn<int>("bytes");      // written before it goes wrong
    // 0 marks the rows where the caller's own exception ends the save; the object then reports no
    // error.
    QTest::addColumn<int>("error");      // errorNumber(); 0 when the caller gave up by itself
    QTest::addColumn<QString>("named");  // what the message names

    QTest::newRow("writer gives up at once") << Existing::Replace << "file"
                                             << "give up" << 0 << 0 << "";
    QTest::newRow("writer gives up after 100 000 bytes") << Existing::Replace << "file"
                                                         << "give up" << 100000 << 0 << "";
    // The library writes the temporary by path and leaves a "-journal" file beside it; both must
    // be gone afterwards.
    QTest::newRow("library gives up after 100 000 bytes, journal beside")
        << Existing::Replace << "file"
        << "library gives up" << 100000 << 0 << "";
    QTest::newRow("full disk") << Existing::Replace << "file"
                               << "full disk" << 200000 << EFBIG << "data.bin";
    QTest::newRow("full disk, new file") << Existing::Keep << "none"
                                         << "full disk" << 200000 << EFBIG << "data.bin";
    // Through a link the message names the real file, real.bin, not the link.
    QTest::newRow("full disk through a link") << Existing::Replace << "link"
                                              << "full disk" << 200000 << EFBIG << "real.bin";
    QTest::newRow("target is a folder") << Existing::Replace << "folder"
                                        << "open" << 0 << EISDIR << "data.bin";
    QTest::newRow("read-only folder") << Existing::Replace << "read-only folder"
                                      << "open" << 0 << EACCES << "locked";
    QTest::newRow("existing file kept") << Existing::Keep << "file"
                                        << "open" << 0 << EEXIST << "data.bin";
    QTest::newRow("existing link kept") << Existing::Keep << "link"
                                        << "open" << 0 << EEXIST << "data.bin";
    QTest::newRow("name taken while writing") << Existing::Keep << "none"
                                              << "taken meanwhile" << 1000 << EEXIST << "data.bin";
}

// Builds the setup, snapshots the folder, lets the save fail as the row says, and then demands the
// same snapshot, plus the expected error number and message text.
void tst_AtomicFile::failuresKeepEverything() {
    QFETCH(Existing, existing);
    QFETCH(QString, setup);
    QFETCH(QString, action);
    QFETCH(int, bytes);
    QFETCH(int, error);
    QFETCH(QString, named);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QString target = dir.filePath("data.bin");
    if (setup == "file") {
        QVERIFY(writeFile(target, kOld));
    } else if (setup == "link") {
        QVERIFY(writeFile(dir.filePath("real.bin"), kOld));
        QVERIFY(QFile::link("real.bin", target));
    } else if (setup == "folder") {
        QVERIFY(QDir(dir.path()).mkdir("data.bin"));
        QVERIFY(writeFile(dir.filePath("data.bin/inside"), kOld));
    } else if (setup == "read-only folder") {
        QVERIFY(QDir(dir.path()).mkdir("locked"));
        target = dir.filePath("locked/data.bin");
        QVERIFY(writeFile(target, kOld));
        // Owner read and search only (0500), so creating a temporary inside the folder must fail
        // with EACCES.
        QVERIFY(QFile::setPermissions(dir.filePath("locked"), QFile::ReadOwner | QFile::ExeOwner));
        // A user whose writes ignore permission bits, such as root, can still write here, so the
        // folder is made writable again and the row is skipped.
        if (::access(QFile::encodeName(dir.filePath("locked")).constData(), W_OK) == 0) {
            QFile::setPermissions(dir.filePath("locked"),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            QSKIP("this user writes into read-only folders");
        }
    }
    QMap<QString, QByteArray> before = snapshot(dir.path());

    bool opened = false, committed = false;
    QString message;
    int number = 0;
    try {
        // Scoped inside the try, so on a throw the object is destroyed without commit or discard
        // before the catch runs.
        AtomicFile f(target, existing);
        opened = f.open();
        if (opened) {
            const QByteArray content = pattern(bytes);
            if (action == "give up") {
                QCOMPARE(f.write(content), qint64(bytes));
                throw std::runtime_error("the source could not be read");
            } else if (action == "library gives up") {
                QVERIFY(fillByPath(f.tempPath(), content));
                QVERIFY(writeFile(f.tempPath() + "-journal", "pages"));
                throw std::runtime_error("the library failed");
            } else if (action == "full disk") {
                // 64 * 1024 = 65 536 bytes. 200 000 bytes sent in 4096-byte chunks make 49 writes,
                // and writes that would grow the file past the limit fail with EFBIG; commit runs
                // while the limit still holds.
                FileSizeLimit limit(64 * 1024);
                QVERIFY(limit.ok());
                bool refused = false;
                // The caller takes no notice of the failed writes: commit must refuse all the same.
                for (int off = 0; off < bytes; off += 4096)
                    refused = f.write(content.mid(off, 4096)) < 0 || refused;
                QVERIFY(refused);
                committed = f.commit();
            } else if (action == "taken meanwhile") {
                QCOMPARE(f.write(content), qint64(bytes));
                // Someone else creates the target between open and commit; with Keep, commit must
                // refuse with EEXIST and leave their file alone.
                QVERIFY(writeFile(target, "someone else's"));
                // The folder changed on purpose, so the expected state is taken again, minus the
                // temporary, which exists now but must be gone after the refused commit.
                before = snapshot(dir.path());
                before.remove(QFileInfo(f.tempPath()).fileName());
                committed = f.commit();
            }
        }
        // Reached on every path without an exception, including the rows where open failed.
        QVERIFY(!f.isCommitted());
        message = f.errorString();
        number = f.errorNumber();
    } catch (const std::runtime_error&) {
        // Only the give-up rows throw, and they expect no error number.
        QCOMPARE(error, 0);
    }
    // Makes locked/ writable again so QTemporaryDir can delete it; on rows without that folder the
    // call simply fails.
    QFile::setPermissions(dir.filePath("locked"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QVERIFY(!committed);
    QCOMPARE(opened, action != "open");
    if (error != 0) {
        QCOMPARE(number, error);
        QVERIFY2(message.contains(named), qPrintable(message));
        // For these two errors the message must also carry the system's text from strerror.
        if (error == EFBIG || error == EACCES)
            QVERIFY2(message.contains(QString::fromLocal8Bit(std::strerror(error))), qPrintable(message));
    }
    // The old file byte for byte, links still links, and no temporary anywhere.
    QCOMPARE(snapshot(dir.path()), before);
}

// Checks that opening a save of data.bin removes the leftovers of earlier saves of data.bin, but
// not a save still running, another file's temporaries or look-alike user files, and that
// removeStale sweeps the whole folder.
void tst_AtomicFile::staleTemporaries() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QDir folder(dir.path());
    const QString target = folder.filePath("data.bin");
    // Left by saves of data.bin that crashed, the second one by an earlier version.
    const QStringList stale = {".data.bin.tobrin-tmp-Ab12Cd", ".data.bin.tobrin-tmp-Ab12Cd-journal",
                               "data.bin.tobrin-tmp-Zz9Yy8", ".data.bin.tobrin-tmp-Qq1Ww2-journal"};
    // Another target's temporary: opening a save of data.bin must keep it, but the folder sweep
    // takes it.
    const QString otherFiles = ".other.bin.tobrin-tmp-Ab12Cd";
    // The user's own files that only look a bit like temporaries.
    const QStringList users = {".data.bin.tobrin-tmp-notes", "data.bin.tobrin-tmp-Ab12Cd.txt",
                               ".data.bin.tobrin-tmp-Ab12C"};
    for (const QString& name : stale + users + QStringList{otherFiles})
        QVERIFY(writeFile(folder.filePath(name), "left behind"));

    // Its temporary and the journal beside it are in use and must survive both sweeps.
    AtomicFile running(target, Existing::Replace); // a save of the same file still going on
    QVERIFY(running.open());
    const QString runningJournal = running.tempPath() + "-journal";
    QVERIFY(writeFile(runningJournal, "pages"));

    // Opening this second save is what sweeps data.bin's stale temporaries.
    AtomicFile next(target, Existing::Replace);
    QVERIFY(next.open());
    QStringList now = entries(dir.path());
    for (const QString& name : stale)
        QVERIFY2(!now.contains(name), qPrintable(name));
    for (const QString& name :
         users + QStringList{otherFiles, QFileInfo(running.tempPath()).fileName(),
                             QFileInfo(runningJournal).fileName(), QFileInfo(next.tempPath()).fileName()})
        QVERIFY2(now.contains(name), qPrintable(name));

    // A sweep of the whole folder takes other files' temporaries too, never one in use.
    AtomicFile::removeStale(dir.path());
    now = entries(dir.path());
    QVERIFY(!now.contains(otherFiles));
    QVERIFY(now.contains(QFileInfo(running.tempPath()).fileName()));
    QVERIFY(now.contains(QFileInfo(runningJournal).fileName()));

    // Only the user files may remain, so discard must also remove the journal beside the running
    // save's temporary.
    running.discard();
    next.discard();
    QStringList left = users;
    left.sort();
    QCOMPARE(entries(dir.path()), left);
}

QTEST_GUILESS_MAIN(tst_AtomicFile)
#include "tst_AtomicFile.moc"
