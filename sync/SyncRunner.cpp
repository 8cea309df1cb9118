/*
 * Runs Engine on a QThread made for each sync, with a database handle of its own opened from the
 * program's connection string, and relays progress, questions and the report to the runner's
 * thread. A Job, shared by the runner, the worker and queued calls, holds the cancel flag, the
 * mutex and condition variable guarding the engine pointer and waking a waiting worker, and the
 * report. start makes the job and thread; the thread's finished signal (or wait()) calls finish,
 * which joins, clears m_job and emits finished. cancel sets the flag, forwards it to a running
 * engine and wakes any question wait.
 */
#include "sync/SyncRunner.h"

#include "core/Database.h"
#include "core/SqlCipher.h"
#include "core/modDBCommand.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>

#include <condition_variable>
#include <mutex>

namespace Sync {

// Held by shared_ptr so queued questions and the worker can outlive the runner's reference to it.
struct Runner::Job {
    Target target;
    Database::Target file;
    // Written under `lock`, but read without it by the progress callback.
    std::atomic<bool> cancel{false};
    std::mutex lock;
    std::condition_variable answered;
    Engine* engine = nullptr; // while it runs, under `lock`
    QThread* thread = nullptr;
    Report report;
};

// The engine's questions, asked on the runner's thread while the worker waits; a cancel ends
// the wait (the rows then stay as they are, for the next sync).
class Runner::Asker : public Questions {
public:
    Asker(Runner* runner, Questions* questions, std::shared_ptr<Job> job)
        : m_runner(runner), m_questions(questions), m_job(std::move(job)) {}

    Deletions confirmDeletions(const QList<Deletion>& rows) override {
        Deletions answer = Deletions::Later;
        if (!ask([&] { answer = m_questions->confirmDeletions(rows); }))
            return Deletions::Later;
        return answer;
    }
    void resolveConflicts(QList<Conflict>& conflicts) override {
        // The caller's list gets the answers only when the question completed without a cancel;
        // otherwise it stays as it was.
        QList<Conflict> asked = conflicts;
        if (ask([&] { m_questions->resolveConflicts(asked); }))
            conflicts = asked;
    }

private:
    // Runs `question` on the runner's thread; false when the sync was cancelled first.
    bool ask(const std::function<void()>& question) {
        // Shared so the queued call can still write them after ask has returned.
        auto done = std::make_shared<bool>(false);
        auto cancelled = std::make_shared<bool>(false);
        // The question may still be queued when the sync has ended: it keeps the job alive.
        const std::shared_ptr<Job> job = m_job;
        // Queued: the question runs only when the runner's thread processes events, as wait()
        // does.
        QMetaObject::invokeMethod(
            m_runner,
            [question, done, cancelled, job] {
                {
                    std::lock_guard<std::mutex> g(job->lock);
                    // A cancel before the question ran skips it and just marks it done.
                    if (job->cancel) {
                        *cancelled = true;
                        *done = true;
                    }
                }
                if (!*cancelled)
                    question();
                std::lock_guard<std::mutex> g(job->lock);
                *done = true;
                job->answered.notify_all();
            },
            Qt::QueuedConnection);
        std::unique_lock<std::mutex> g(job->lock);
        // Woken by the answer or by cancel(), which notifies this variable.
        job->answered.wait(g, [&] { return *done || job->cancel; });
        // True only when answered and no cancel came at any point.
        return *done && !*cancelled && !job->cancel;
    }

    Runner* m_runner;
    Questions* m_questions;
    std::shared_ptr<Job> m_job;
};

Runner::Runner(QObject* parent) : QObject(parent) {
    m_timer.setSingleShot(false);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        // A tick is skipped while a sync runs, without a source, or when the source gives no
        // target.
        if (running() || !m_source)
            return;
        if (const auto target = m_source())
            start(*target);
    });
}

Runner::~Runner() {
    cancel();
    // A question waiting for this thread gives up on the cancel, so the worker ends without it.
    if (m_job && m_job->thread) {
        // Joined here rather than through finish, so no finished() is emitted from the destructor.
        m_job->thread->wait();
        delete m_job->thread;
    }
}

bool Runner::running() const {
    return bool(m_job);
}

bool Runner::start(const Target& target) {
    if (m_job)
        return false;
    auto job = std::make_shared<Job>();
    job->target = target;
    job->file = Database::parseConnectionString(ConnectionString());
    m_job = job;
    // Taken now: a later setQuestions doesn't reach this sync.
    Questions* questions = m_questions;
    QPointer<Runner> self(this);
    job->thread = QThread::create([job, questions, self, this] {
        Report& report = job->report;
        QString error;
        // A failed open ends the job with a Server error carrying the reason; the engine never
        // runs.
        SqlCipher::DbHandle db = SqlCipher::open(job->file.path, job->file.key, false, &error);
        if (!db) {
            report.error.kind = DavError::Server;
            report.error.message = QStringLiteral("无法打开数据文件（%1）").arg(error);
            return;
        }
        DavClient client(job->target.server, job->target.user, job->target.password);
        Engine engine(client, db.get());
        Asker asker(this, questions, job);
        if (questions)
            engine.setQuestions(&asker);
        engine.setProgress([this, job](const QString& step, int done, int total) {
            if (!job->cancel)
                QMetaObject::invokeMethod(
                    this, [this, step, done, total] { Q_EMIT progress(step, done, total); },
                    Qt::QueuedConnection);
        });
        {
            std::lock_guard<std::mutex> g(job->lock);
            // Checked under the lock, so cancel() either finds the engine published or its flag is
            // seen here and the engine never runs.
            if (job->cancel) {
                report.cancelled = true;
                report.error.kind = DavError::Cancelled;
                report.error.message = QStringLiteral("已取消");
                return;
            }
            job->engine = &engine;
        }
        // Runs without the lock, so cancel() can reach engine->cancel() meanwhile.
        report = engine.run(job->target.addressBook, job->target.calendar);
        std::lock_guard<std::mutex> g(job->lock);
        // Cleared under the lock before the engine goes out of scope, so cancel() never calls a
        // destroyed engine.
        job->engine = nullptr;
    });
    // Delivered on the runner's thread, where finish joins and reports.
    connect(job->thread, &QThread::finished, this, [this, job] { finish(job); });
    Q_EMIT started();
    job->thread->start();
    return true;
}

void Runner::cancel() {
    if (!m_job)
        return;
    std::lock_guard<std::mutex> g(m_job->lock);
    m_job->cancel = true;
    if (m_job->engine)
        m_job->engine->cancel();
    m_job->answered.notify_all();
}

void Runner::wait() {
    // Questions the sync asks meanwhile are answered here.
    while (m_job) {
        const auto job = m_job;
        // Polls every 20 ms and processes events between, so queued questions and progress are
        // handled; the later finished signal then finds the thread gone.
        if (job->thread->wait(20))
            finish(job);
        else
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
}

void Runner::finish(const std::shared_ptr<Job>& job) {
    // The second call for a job (wait() and then the signal) returns at once.
    if (!job->thread)
        return;
    job->thread->wait();
    delete job->thread;
    job->thread = nullptr;
    // Cleared only if no other job has taken its place.
    if (m_job == job)
        m_job.reset();
    done(job->report);
}

void Runner::done(const Report& report) {
    m_last = report;
    Q_EMIT finished(report);
}

void Runner::setAutoSync(int minutes, std::function<std::optional<Target>()> source) {
    setAutoSyncInterval(std::chrono::minutes(qMax(0, minutes)), std::move(source));
    // Set after the call, which zeroes it; negative minutes count as 0 (off).
    m_autoMinutes = qMax(0, minutes);
}

void Runner::setAutoSyncInterval(std::chrono::milliseconds interval,
                                 std::function<std::optional<Target>()> source) {
    m_autoMinutes = 0;
    m_source = std::move(source);
    // A repeating timer; zero or less stops it.
    if (interval.count() > 0)
        m_timer.start(interval);
    else
        m_timer.stop();
}

} // namespace Sync
