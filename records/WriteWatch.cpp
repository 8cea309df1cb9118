#include "records/WriteWatch.h"

#include "records/Notifier.h"

#include <QTimer>

namespace Records {

WriteWatch::WriteWatch(const QString& table, std::function<void()> reload, QObject* parent)
    : QObject(parent), m_table(table), m_reload(std::move(reload)) {
    connect(notifier(), &Notifier::rowsWritten, this, [this](const QString& written, qint64 key) {
        if (written != m_table)
            return;
        if (m_acting) {
            m_written = key;
            return;
        }
        // A batch announces many writes at once: one reload after them is enough.
        if (m_queued)
            return;
        m_queued = true;
        QTimer::singleShot(0, this, [this] {
            m_queued = false;
            m_reload();
        });
    });
}

} // namespace Records
