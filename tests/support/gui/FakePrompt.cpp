/*
 * Stands in for a blocking exec(): it records the dialog, shows it, passes it to the oldest queued
 * handler, rejects it if it is still open, and returns its result.
 */
#include "tests/support/gui/FakePrompt.h"

#include <QCoreApplication>
#include <QDialog>

int FakePrompt::exec(QDialog& dialog) {
    records.append({Record::Dialog,
                    dialog.windowTitle(),
                    {},
                    Prompt::Icon::None,
                    Prompt::Buttons::Ok,
                    dialog.objectName()});
    // Preset, so a dialog closed without accept or reject reads as Rejected.
    dialog.setResult(QDialog::Rejected);
    dialog.show();
    QCoreApplication::processEvents();
    if (!m_dialogs.empty()) {
        auto h = std::move(m_dialogs.front());
        m_dialogs.pop_front();
        h(dialog);
    }
    if (dialog.isVisible())
        dialog.reject();
    QCoreApplication::processEvents();
    return dialog.result();
}
