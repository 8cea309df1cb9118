#pragma once
// What the contact add and edit dialogs share: the 24 fields of a 联系人 row, their layout and
// per-field behaviour, the changed flag and the question before typed input is thrown away.
#include "records/ContactRecord.h"

#include <QDate>
#include <QDialog>
#include <QVariant>
#include <optional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QHBoxLayout;
class QRadioButton;
class QSpinBox;

class LinkManForm : public QDialog {
    Q_OBJECT
public:
    bool IsDirty() const { return m_isDirty; }
    // Esc, the close box and cmdCancel all come here.
    void reject() override;

protected:
    LinkManForm(QWidget* parent, bool editForm);

    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

    // Text of the control of table column `col` (1…24, not 12).
    QString fieldText(int col) const;
    // Sets it as code does: a typing limit never cuts it, a kind not in its list is kept.
    void setFieldText(int col, const QString& text);
    bool remind() const;
    void setRemind(bool on);
    // Shows a stored lunar birthday and chooses 农历; nothing chooses 公历.
    void setLunarBirthday(const std::optional<Records::LunarBirthday>& b);

    // The row as the boxes show it, trimmed. An empty optional box is Null or "" as `blank` says.
    enum class Blank { Null, Empty };
    Records::ContactRecord record(Blank blank);
    // True when the write happened; otherwise tells the user and focuses the box to correct.
    bool report(const Records::WriteResult& w);

    // A panel to the right of the fields (a scanned card), and a button at the left of the
    // save/cancel row.
    void addBeside(QWidget* panel);
    void addButton(QPushButton* button);
    // The box of table column `col` (1…24, not 12); null for none.
    QWidget* control(int col) const { return col > 0 && col < 25 ? m_controls[col] : nullptr; }

    // Closing now asks before the input is thrown away.
    void markDirty() { m_isDirty = true; }

    // Writes the row; true when it is stored and the dialog may close.
    virtual bool save() = 0;
    // After the fields are filled and the dialog is shown for the first time.
    virtual void firstShown() {}

    QLineEdit* m_companyId = nullptr;
    QLineEdit* m_companyName = nullptr;

private:
    QLineEdit* addLine(int col, const char* name, int limit = 50);
    void build(bool editForm);
    void trimAll();
    void trimBox(QObject* box);
    void birthdayChanged(const QString& text);
    void showBirthdayInPicker(const std::optional<QDate>& d);
    QLayout* buildLunarRow();
    // 公历 or 农历 chosen; 农历 proposes the lunar date of the birthday shown.
    void lunarChosen(bool on);
    // The day list, the 闰 choice, 生日 and the note for the lunar date chosen.
    void lunarChanged();
    std::optional<Records::LunarBirthday> lunarBirthday() const;

    QWidget* m_controls[25] = {};
    QHBoxLayout* m_fieldsRow = nullptr;
    QHBoxLayout* m_buttons = nullptr;
    QComboBox* m_sex = nullptr;
    QComboBox* m_kind = nullptr;
    QCheckBox* m_remind = nullptr;
    QDateEdit* m_dpBirthday = nullptr;
    QPlainTextEdit* m_note = nullptr;
    QRadioButton* m_solar = nullptr;
    QRadioButton* m_lunar = nullptr;
    QSpinBox* m_lunarYear = nullptr;
    QComboBox* m_lunarMonth = nullptr;
    QCheckBox* m_lunarLeap = nullptr;
    QComboBox* m_lunarDay = nullptr;
    QLabel* m_lunarNote = nullptr;
    bool m_lunarFilling = false;
    int m_noteLimit = 255;
    QString m_noteLast;
    bool m_isDirty = false;
    bool m_shown = false;
};
