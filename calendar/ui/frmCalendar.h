#pragma once
// 农历查找工具: a month of 1900 ... 2100 with the lunar day, festival or solar term in every cell,
// chosen by year and month, paged, or gone to by a Gregorian or lunar date; below it the selected
// day in full with its festivals and the user's reminders.
#include <QDialog>
#include <memory>

class CalendarRows;
class LunarMonthView;
class QComboBox;
class QLabel;
class QLineEdit;

class frmCalendar : public QDialog {
    Q_OBJECT
public:
    explicit frmCalendar(QWidget* parent = nullptr);
    ~frmCalendar() override;

    static constexpr int FirstYear = 1900;
    static constexpr int LastYear = 2100;

private:
    void showDay(const QDate& day);
    void keepPageInRange(int year, int month);
    void showPage(int year, int month);
    void goToDate();
    void selectToday();

    std::unique_ptr<CalendarRows> m_rows;
    QString m_rowsError; // why the rows could not be read
    LunarMonthView* mvDate;
    QComboBox* cboYear;
    QComboBox* cboMonth;
    QLineEdit* txtGotoDate;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* lblTerm;
    QLabel* lblFestivals;
    QLabel* lblReminders;
};
