#include "tray/ReminderScanner.h"

#include "core/Maintenance.h"

#include <QCoreApplication>
#include <QFile>
#include <algorithm>
#include <atomic>
#include <mutex>
#include <sys/stat.h>
#include <system_error>
#include <thread>

// Written by the UI thread before the worker starts; the outcome and the connection by the
// worker before it reports, read by the UI thread after joining it.
struct ReminderScanner::Job {
    Database::Target target;
    QByteArray file; // the file's identity when the scan started
    QDateTime now;
    bool holiday = false;
    std::function<void()> hook;
    std::atomic<bool> cancelled{false};
    SqlCipher::DbHandle db; // kept from the last scan, or opened by the worker
    ReminderOutcome outcome;
    std::thread thread;
};

namespace {
std::mutex hookMutex;
std::function<void()> workerHook;

// Stops a running statement of a cancelled scan; checked every thousand engine steps.
int stopWhenCancelled(void* cancelled) {
    return static_cast<std::atomic<bool>*>(cancelled)->load(std::memory_order_relaxed) ? 1 : 0;
}

// A writer holds the file: wait longer than the UI thread would (nobody waits on this thread),
// up to a minute, unless the scan is cancelled.
int waitUnlessCancelled(void* cancelled, int tries) {
    if (stopWhenCancelled(cancelled) || tries >= 6000)
        return 0;
    sqlite3_sleep(10);
    return 1;
}

// Device and inode: a file renamed over the path (restore, compaction) is another file.
QByteArray fileIdentity(const QString& path) {
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return QByteArray::number(quint64(st.st_dev)) + ':' + QByteArray::number(quint64(st.st_ino));
}

bool operator==(const Database::Target& a, const Database::Target& b) {
    return a.path == b.path && a.key == b.key;
}
} // namespace

ReminderScanner::ReminderScanner(QObject* parent) : QObject(parent) {
    // The program's windows are never deleted: without this a worker could outlive main().
    if (QCoreApplication* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &ReminderScanner::stop);
    // Not needed for correctness (start() notices the new file); frees the old one sooner.
    connect(Maintenance::notifier(), &Maintenance::Notifier::databaseReplaced, this,
            [this] { m_idle.reset(); });
}

ReminderScanner::~ReminderScanner() {
    stop();
}

void ReminderScanner::setWorkerHook(std::function<void()> hook) {
    const std::lock_guard lock(hookMutex);
    workerHook = std::move(hook);
}

void ReminderScanner::start(const Database::Target& target, const QDateTime& now, bool holiday) {
    cancel();
    auto job = std::make_shared<Job>();
    job->target = target;
    job->now = now;
    job->holiday = holiday;
    job->file = fileIdentity(target.path);
    if (m_idle && m_idleTarget == target && m_idleFile == job->file && !job->file.isEmpty())
        job->db = std::move(m_idle);
    m_idle.reset();
    {
        const std::lock_guard lock(hookMutex);
        job->hook = workerHook;
    }
    m_jobs.push_back(job);
    m_current = job;
    try {
        job->thread = std::thread(&ReminderScanner::work, job, this);
    } catch (const std::system_error&) {
        work(job, this); // no thread to be had: scanned here, as before
    }
}

void ReminderScanner::cancel() {
    if (m_current)
        m_current->cancelled = true;
    m_current.reset();
}

void ReminderScanner::stop() {
    cancel();
    for (const auto& job : m_jobs)
        if (job->thread.joinable())
            job->thread.join();
    m_jobs.clear();
    m_idle.reset();
}

void ReminderScanner::work(const std::shared_ptr<Job>& job, ReminderScanner* self) {
    QString error;
    if (!job->db)
        job->db = SqlCipher::openReadOnly(job->target.path, job->target.key, &error);
    sqlite3* db = job->db.get();
    if (db) {
        sqlite3_progress_handler(db, 1000, stopWhenCancelled, &job->cancelled);
        sqlite3_busy_handler(db, waitUnlessCancelled, &job->cancelled);
    }
    if (job->hook)
        job->hook();
    if (!job->cancelled)
        job->outcome = ScanReminders(db, job->now, job->holiday, &job->cancelled, error);
    if (db) { // the connection may outlive this job
        sqlite3_progress_handler(db, 0, nullptr, nullptr);
        sqlite3_busy_handler(db, nullptr, nullptr);
    }
    if (job->cancelled)
        job->db.reset(); // possibly of a file that is gone; nobody takes it back
    // `self` is alive: it joins this thread before it goes.
    QMetaObject::invokeMethod(
        self, [self, job] { self->reap(job); }, Qt::QueuedConnection);
}

void ReminderScanner::reap(const std::shared_ptr<Job>& job) {
    if (job->thread.joinable())
        job->thread.join();
    m_jobs.erase(std::remove(m_jobs.begin(), m_jobs.end(), job), m_jobs.end());
    if (job != m_current)
        return; // cancelled: nobody waits for it
    m_current.reset();
    if (job->db && !m_idle) {
        m_idle = std::move(job->db);
        m_idleTarget = job->target;
        m_idleFile = job->file;
    }
    emit finished(job->outcome);
}
