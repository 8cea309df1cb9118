/*
 * Wraps a QProgressDialog on a 0–1000 scale that appears at once and stays up until the destructor
 * closes it. callback() maps done/total counts onto that scale.
 */
#include "ui/main/ProgressBox.h"

#include <QCoreApplication>

ProgressBox::ProgressBox(QWidget* parent, const QString& label, const QString& title,
                         const QString& objectName, bool pumpEvents)
    : m_dialog(label, QString(), 0, 1000, parent), m_pump(pumpEvents) {
    m_dialog.setObjectName(objectName);
    m_dialog.setWindowTitle(title);
    m_dialog.setCancelButton(nullptr);
    m_dialog.setWindowModality(Qt::ApplicationModal);
    m_dialog.setMinimumDuration(0);
    m_dialog.setAutoClose(false);
    m_dialog.setAutoReset(false);
    m_dialog.setValue(0);
    m_dialog.show();
    // Lets the box paint before the caller's blocking work begins.
    QCoreApplication::processEvents();
}

ProgressBox::~ProgressBox() {
    m_dialog.close();
}

Maintenance::Progress ProgressBox::callback() {
    return [this](qint64 done, qint64 total) {
        // For example, 300 of 1200 gives 250. A count past the total is capped at 1000, and a
        // total of 0 shows 0.
        m_dialog.setValue(total > 0 ? int(qMin<qint64>(1000, done * 1000 / total)) : 0);
        if (m_pump)
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
}
