#pragma once
// A modal progress box for the length of one long file operation (a backup, a restore, a new key
// for the data file). It has no cancel button: the replace at the end must not stop half way.
#include "core/Maintenance.h"

#include <QProgressDialog>

class ProgressBox {
public:
    // `pumpEvents`: the box repaints between steps (the events of user input still wait).
    ProgressBox(QWidget* parent, const QString& label, const QString& title, const QString& objectName,
                bool pumpEvents = false);
    ~ProgressBox();
    ProgressBox(const ProgressBox&) = delete;
    ProgressBox& operator=(const ProgressBox&) = delete;

    Maintenance::Progress callback();

private:
    QProgressDialog m_dialog;
    bool m_pump;
};
