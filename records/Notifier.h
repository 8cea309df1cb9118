#pragma once
// Tells open windows that rows of a table changed in the file, so lists reload what they show.
#include <QObject>
#include <QString>

namespace Records {

class Notifier : public QObject {
    Q_OBJECT
Q_SIGNALS:
    // Rows were rewritten in place (not through a form): windows that list the table reload it.
    void rowsRewritten(const QString& table);
    // A store added, changed or deleted rows of `table`: the row's key, or 0 for a batch.
    void rowsWritten(const QString& table, qint64 key);
};
Notifier* notifier();

} // namespace Records
