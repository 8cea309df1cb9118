#pragma once
// Holds the first `held` reminder scan workers after their connection is open and before their
// first select, until release(). Later workers pass. Whatever is held is let go on destruction.
#include "tray/ReminderScanner.h"

#include <QTest>
#include <atomic>
#include <memory>
#include <semaphore>

class ScanGate {
public:
    explicit ScanGate(int held = 1) : m_held(held), m_state(std::make_shared<State>()) {
        // The state is shared with the hook: a worker may reach it after the gate is gone.
        ReminderScanner::setWorkerHook([state = m_state, held] {
            if (state->entered.fetch_add(1) < held)
                state->open.acquire();
        });
    }
    ~ScanGate() {
        ReminderScanner::setWorkerHook({});
        m_state->open.release(m_held);
    }
    // Workers that reached the gate so far.
    int entered() const { return m_state->entered.load(); }
    [[nodiscard]] bool waitEntered(int n) const {
        return QTest::qWaitFor([this, n] { return entered() >= n; }, 10000);
    }
    void release() { m_state->open.release(); }

private:
    struct State {
        std::atomic<int> entered{0};
        std::counting_semaphore<64> open{0};
    };
    int m_held;
    std::shared_ptr<State> m_state;
};
