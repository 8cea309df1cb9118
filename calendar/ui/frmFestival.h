#pragma once
// 节日纪念日设置: the rows of 节日 in a grid (kind and rule in words, name), and a form that offers
// only the dates a rule can have, with the next three dates of the rule as it is being chosen.
// Rows whose date code is not understood are shown as such and never rewritten.
#include "calendar/FestivalRule.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTableWidget;
namespace Records {
class WriteWatch;
}

class frmFestival : public QDialog {
    Q_OBJECT
public:
    explicit frmFestival(QWidget* parent = nullptr);

    // The rule the form shows now.
    Calendar::FestivalRule rule() const;
    // Puts `rule` into the form (an unknown rule leaves the form as it is).
    void showRule(const Calendar::FestivalRule& rule);

    // Closing with an entry not saved asks whether to save it first.
    void reject() override;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void load(qint64 selectKey = 0);
    void rowChosen();
    void newFestival();
    void save();
    void remove();
    void kindChanged();
    void fillDays();
    void updateForm();
    // Whether the form differs from the row it shows (or, for a new one, from an empty form).
    bool edited() const;
    void markSaved();
    // Before the form shows something else: an edited entry is saved, dropped or kept as the user
    // answers; false when it stays.
    bool settle();
    qint64 currentKey() const;
    int currentRow() const;

    QTableWidget* m_grid;
    QGroupBox* m_frame;
    QLineEdit* m_name;
    QComboBox* m_kind;
    QStackedWidget* m_pages;
    QComboBox* m_month;
    QComboBox* m_day;
    QComboBox* m_lunarMonth;
    QCheckBox* m_leap;
    QComboBox* m_lunarDay;
    QComboBox* m_weekMonth;
    QComboBox* m_nth;
    QComboBox* m_weekday;
    QLabel* m_note;
    QLabel* m_preview;
    QPushButton* m_delete;
    Records::WriteWatch* m_watch;
    qint64 m_editing = 0;     // the key of the row in the form; 0 for a new one
    QString m_editingUnknown; // its code when the form cannot show it
    QString m_savedName, m_savedCode;
};
