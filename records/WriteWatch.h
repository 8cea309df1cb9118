#pragma once
// How a list follows the writes to its table. Its own add, edit or delete runs between begin()
// and end(): the key written is noted for the list to select. Writes made anywhere else (another
// window, an import) ask for one reload after the burst, once control is back in the event loop.
#include <QObject>
#include <functional>

namespace Records {

class WriteWatch : public QObject {
public:
    WriteWatch(const QString& table, std::function<void()> reload, QObject* parent);

    void begin() {
        m_acting = true;
        m_written = 0;
    }
    // The key the list's own action wrote last; 0 when it wrote none.
    qint64 end() {
        m_acting = false;
        return m_written;
    }

private:
    QString m_table;
    std::function<void()> m_reload;
    bool m_acting = false;
    qint64 m_written = 0;
    bool m_queued = false;
};

} // namespace Records
