#pragma once
// The one way a file is saved: written under a temporary name beside its target, synced, and
// given the target's name only when complete, so readers see the old file or the whole new one.
// The folder is synced after the rename so the new name survives a power cut.
//
// Two ways to fill it: write to this device, or let another library write the file at
// tempPath() (SQLite, libxlsxwriter) and close it before commit().
//
// A target that is a symbolic link is followed when replacing: the link stays and the file it
// points to gets the new content. Temporaries are named ".<name>.tobrin-tmp-XXXXXX" and locked
// while in use, so the ones a crash left behind are recognised and removed by removeStale().
#include <QIODevice>
#include <QString>

#include <optional>
#include <sys/types.h>

class AtomicFile : public QIODevice {
public:
    enum class Existing { Keep, Replace };

    AtomicFile(const QString& target, Existing existing);
    ~AtomicFile() override; // removes an uncommitted temporary
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Removes stale temporaries of the target and creates a new, empty one; the device is then
    // open for writing. Fails when the target is a folder, when the folder cannot be written, or
    // with Existing::Keep when the target exists.
    [[nodiscard]] bool open(OpenMode mode = WriteOnly) override;
    // Syncs the temporary and renames it to the target (with Existing::Keep never over a file that
    // appeared meanwhile), then syncs the folder. Refused after a failed write. On failure the
    // temporary is gone; isCommitted() tells whether the target was replaced all the same (only a
    // failed folder sync comes after the rename).
    [[nodiscard]] bool commit();
    // Drops the temporary; the target stays as it was. close() does the same.
    void discard();
    void close() override;

    // Permission bits of the saved file. By default a replaced file keeps its own and a new one
    // gets the usual bits of a new file.
    void setMode(mode_t mode);

    // The file a commit lands on: the absolute target, a link followed when replacing.
    QString target() const { return m_target; }
    QString tempPath() const { return m_temp; }
    bool isCommitted() const { return m_committed; }
    // errno of the failed step (EEXIST for a target kept, EISDIR for a folder), and its text.
    int errorNumber() const { return m_errno; }
    QString reason() const;

    bool isSequential() const override { return true; }

    // The file a replace of `path` lands on: a link is followed, even one whose target is missing.
    static QString finalPath(const QString& path);
    // Removes the temporaries in `folder` that no running save holds, with the files a database
    // engine keeps beside them; with `targetName` only the temporaries of that file.
    static void removeStale(const QString& folder, const QString& targetName = QString());

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 size) override;

private:
    bool fail(int err, const QString& description);
    void removeTemp();

    QString m_asked;  // absolute, as the caller named it
    QString m_target; // where the commit lands
    Existing m_existing;
    std::optional<mode_t> m_mode;
    QString m_temp;
    int m_fd = -1; // holds the lock that marks the temporary as in use
    int m_errno = 0;
    bool m_writeFailed = false;
    bool m_committed = false;
};
