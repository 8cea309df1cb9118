#pragma once
// The list of visits and appointments: one-field query, optional range of work start dates,
// add, edit and delete.
#include <QDate>
#include <QWidget>

class Grid;
namespace Records {
class WriteWatch;
}
class QComboBox;
class QLineEdit;
class QPushButton;

namespace VisitUi {
class DatePicker;
}

class mdiVisit : public QWidget {
    Q_OBJECT
public:
    explicit mdiVisit(QWidget* parent = nullptr);

    Grid& grid() const { return *grdVisitList; }

    void query();
    void addVisit();
    void editVisit();
    void deleteVisit();

private:
    void pickRange(int element, const QDate& d);
    void clearRange();
    QString rangeCondition() const;
    // Lists `filter` (" where …" without the date range, empty for all); the range is added to a
    // filter. False when the query failed (the list stays as it was).
    bool load(const QString& filter, bool quiet = false);
    // Lists the user's search again (quietly), with the row of `key` current: the row is listed
    // even when the search would not find it if `include`; with no such row, the row at `place`.
    void reloadKeeping(qint64 key, bool include, int place);
    // After a write by another window: the same search, the same row current.
    void refresh();

    QComboBox* cboQueryItem;
    QLineEdit* txtKeyword;
    QLineEdit* txtDayQuery[2];
    VisitUi::DatePicker* dpQuery[2];
    Grid* grdVisitList;
    QDate m_range[2];
    // The search shown, without the date range; kept across reloads.
    QString m_filter;
    // While the window's own dialog writes, it reloads afterwards itself; the key written.
    Records::WriteWatch* m_writes = nullptr;
};
