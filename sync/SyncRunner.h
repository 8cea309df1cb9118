#pragma once
// Runs a sync on a worker thread with a database connection of its own, so the windows stay
// responsive. Progress and the end are signalled on the thread the runner lives on (the
// user-interface thread); the sync's questions (deletions, conflicts) are asked there too, the
// worker waiting for the answer. Also the timer of 每 N 分钟自动同步.
#include "sync/SyncEngine.h"

#include <QObject>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace Sync {

// Where to sync: the server, the account and the two collections (an empty href leaves one out).
struct Target {
    QUrl server;
    QString user;
    QString password;
    QString addressBook;
    QString calendar;
};

class Runner : public QObject {
    Q_OBJECT
public:
    explicit Runner(QObject* parent = nullptr);
    ~Runner() override; // cancels a sync in progress and waits for it

    // Asked on this object's thread; without them deletions wait and conflicts stay open.
    void setQuestions(Questions* questions) { m_questions = questions; }

    // Starts a sync of the database in force (its path and key as the program opened it);
    // false when one is running already.
    bool start(const Target& target);
    bool running() const;
    // Ends the sync in progress at its next step; finished() follows.
    void cancel();
    // Waits until the sync in progress has finished (tests, closing the program).
    void wait();

    // Every `minutes` (0: off) a sync with the target `source` gives (nothing: skipped this time,
    // e.g. no server set); one already running is not started twice.
    void setAutoSync(int minutes, std::function<std::optional<Target>()> source);
    // The same with any interval (zero or less: off); tests wait milliseconds, not minutes.
    void setAutoSyncInterval(std::chrono::milliseconds interval,
                             std::function<std::optional<Target>()> source);
    int autoMinutes() const { return m_autoMinutes; }

    // The last report, once finished() was signalled.
    const Report& lastReport() const { return m_last; }

Q_SIGNALS:
    void started();
    void progress(const QString& step, int done, int total);
    void finished(const Sync::Report& report);

private:
    struct Job;
    class Asker;
    void finish(const std::shared_ptr<Job>& job);
    void done(const Report& report);

    Questions* m_questions = nullptr;
    std::shared_ptr<Job> m_job;
    QTimer m_timer;
    int m_autoMinutes = 0;
    std::function<std::optional<Target>()> m_source;
    Report m_last;
};

} // namespace Sync
