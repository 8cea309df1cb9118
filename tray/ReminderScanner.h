#pragma once
// The reminder scan off the UI thread: each scan gets a thread and a read-only connection of its
// own (never the shared one) and hands its outcome back to the scanner's thread. Key derivation
// makes opening slow, so the connection of a finished scan is kept for the next one as long as
// the target and the file it opened (not a replacement renamed over it) stay the same.
//
// Lifetime: cancel() drops the running scan at once (finished() never comes for it) and interrupts
// its query; its thread ends by itself soon after and is joined when its end is reported, by
// stop(), by the destructor or when the application is about to quit. So no worker outlives the
// scanner, and none still runs when main() returns.
#include "core/Database.h"
#include "core/SqlCipher.h"
#include "tray/ReminderScan.h"

#include <QObject>
#include <functional>
#include <memory>
#include <vector>

class ReminderScanner : public QObject {
    Q_OBJECT
public:
    explicit ReminderScanner(QObject* parent = nullptr);
    ~ReminderScanner() override;

    // Scans the file of `target` as of `now` (`holiday`: the D festivals too). A scan still
    // running is cancelled first.
    void start(const Database::Target& target, const QDateTime& now, bool holiday);
    // A scan is running: started, and neither finished nor cancelled.
    bool running() const { return static_cast<bool>(m_current); }
    void cancel();
    // cancel(), then waits for every worker to end, and closes the kept connection.
    void stop();
    // A connection is kept from the last scan.
    bool keepsConnection() const { return static_cast<bool>(m_idle); }

    // For tests: runs on each worker once its connection is open, before the first select.
    static void setWorkerHook(std::function<void()> hook);

Q_SIGNALS:
    // On the scanner's thread, for the scan started last.
    void finished(const ReminderOutcome& outcome);

private:
    struct Job;
    static void work(const std::shared_ptr<Job>& job, ReminderScanner* self);
    void reap(const std::shared_ptr<Job>& job);

    std::shared_ptr<Job> m_current;
    std::vector<std::shared_ptr<Job>> m_jobs; // threads not joined yet
    // Only on this thread: moved into a job at its start and back when it finishes.
    SqlCipher::DbHandle m_idle;
    Database::Target m_idleTarget;
    QByteArray m_idleFile;
};
