/*
 * Builds the shared contact dialog: each editable 联系人 column gets one control, stored in
 * m_controls at its table column, so fieldText, setFieldText, trimAll, record and report reach a
 * box by column number. Column 12 has no box; the 提醒 check box stands for it. The 生日 line edit
 * holds the birthday. The date picker and the lunar row write into it, and birthdayChanged mirrors
 * it back into the picker with signals blocked so the two never loop. Subclasses fill the fields
 * before showing and supply save(); showEvent runs firstShown once and then clears the changed
 * flag, so filling never counts as a change.
 */
#include "ui/contact/LinkManForm.h"

#include "calendar/LunarDay.h"
#include "calendar/clsdate.h"
#include "core/Clock.h"
#include "core/DateText.h"
#include "core/Prompt.h"
#include "core/Schema.h"
#include "core/modDBCommand.h"
#include "core/ui/WindowHelpers.h"
#include "ui/company/frmSelectCompany.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStyle>
#include <QVBoxLayout>

namespace {
// Index of the 生日 column in m_controls and in the table; column 24 is the note.
constexpr int kColBirthday = 11;
constexpr int kColNote = 24;

// Selects `text` in a list that refuses typing; a stored value missing from the list is added so
// that it is shown and saved again unchanged.
void setComboText(QComboBox* box, const QString& text) {
    // Index -1 leaves nothing chosen, so currentText, and with it fieldText, reads as "".
    if (text.isEmpty()) {
        box->setCurrentIndex(-1);
        return;
    }
    int i = box->findText(text);
    // Example: a stored kind that is missing from the loaded 联系人性质 list is appended as the last
    // item and chosen, so it can be saved back unchanged.
    if (i < 0) {
        box->addItem(text);
        i = box->count() - 1;
    }
    box->setCurrentIndex(i);
}
} // namespace

LinkManForm::LinkManForm(QWidget* parent, bool editForm) : QDialog(parent) {
    build(editForm);

    QString message;
    auto rs = ExecuteSql(QStringLiteral("select [性质名称] from [联系人性质]"), message);
    // On failure the kind list stays empty, but setComboText still adds any kind set later.
    if (IsSqlError(message) || !rs) {
        Prompt::error(message);
    } else {
        for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext())
            m_kind->addItem(Recordset::Text(rs->Value(0)));
        rs->Close();
    }
    m_kind->setCurrentIndex(-1);
    // Starts the picker on its minimum date, which shows as blank.
    showBirthdayInPicker(std::nullopt);
    NoDefaultButton(*this);
}

void LinkManForm::showBirthdayInPicker(const std::optional<QDate>& d) {
    // Without a birthday the picker shows nothing rather than a date that reads as filled in.
    const QSignalBlocker block(m_dpBirthday);
    // Blocking matters because dateChanged would run `chosen` and write the reformatted date back
    // into 生日 while it is still being typed.
    m_dpBirthday->setDate(d ? *d : m_dpBirthday->minimumDate());
}

// A limit of 0 or less keeps QLineEdit's own maximum; setFieldText can raise any limit to fit
// stored text.
QLineEdit* LinkManForm::addLine(int col, const char* name, int limit) {
    auto* box = new QLineEdit(this);
    box->setObjectName(QString::fromLatin1(name));
    if (limit > 0)
        box->setMaxLength(limit);
    // The filter trims the box when it loses focus.
    box->installEventFilter(this);
    // textChanged also fires on programmatic setText, so filling marks the form changed until
    // showEvent clears the flag.
    connect(box, &QLineEdit::textChanged, this, &LinkManForm::markDirty);
    m_controls[col] = box;
    return box;
}

void LinkManForm::build(bool editForm) {
    setWindowTitle(editForm ? QStringLiteral("修改联系人信息") : QStringLiteral("添加联系人信息"));
    auto* frame = new QGroupBox(QStringLiteral("联系人信息"), this);
    frame->setObjectName(QStringLiteral("fraLinkManInfo"));
    auto* grid = new QGridLayout(frame);
    auto label = [&](const QString& text, int row, int column) {
        grid->addWidget(new QLabel(text, frame), row, column);
    };
    auto pair = [&](int row, int column, const QString& text, QWidget* box) {
        label(text, row, column);
        grid->addWidget(box, row, column + 1);
    };
    // Like addLine, but the filter on a combo discards typed printable characters.
    auto combo = [&](int col, const char* name) {
        auto* box = new QComboBox(this);
        box->setObjectName(QString::fromLatin1(name));
        box->installEventFilter(this);
        connect(box, &QComboBox::currentIndexChanged, this, &LinkManForm::markDirty);
        m_controls[col] = box;
        return box;
    };

    // Created in reading order, which is also the tab order.
    QLineEdit* name = addLine(1, "txtName");
    // The red star marks the name as the field to fill in.
    auto* star = new QLabel(QStringLiteral("*"), frame);
    star->setStyleSheet(QStringLiteral("color: red;"));
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(name);
    nameRow->addWidget(star);
    label(QStringLiteral("姓    名："), 0, 0);
    grid->addLayout(nameRow, 0, 1);
    pair(0, 2, QStringLiteral("姓名首拼："), addLine(2, "txtNameABC"));
    m_sex = combo(3, "cboSex");
    m_sex->addItems({QStringLiteral("男性"), QStringLiteral("女性")});
    m_sex->setCurrentIndex(-1);
    pair(1, 0, QStringLiteral("性    别："), m_sex);
    pair(1, 2, QStringLiteral("家庭住址："), addLine(4, "txtAddress"));
    pair(2, 0, QStringLiteral("邮政编码："), addLine(5, "txtPostCode"));
    pair(2, 2, QStringLiteral("家庭电话："), addLine(6, "txtTelephone"));
    pair(3, 0, QStringLiteral("手机号码："), addLine(7, "txtMPhone"));
    pair(3, 2, QStringLiteral("电子信箱："), addLine(8, "txtEmail"));
    pair(4, 0, QStringLiteral("所在城市："), addLine(9, "txtCity"));
    pair(4, 2, QStringLiteral("所在国家"), addLine(10, "txtCountry"));

    // A limit of 10 is exactly the length of yyyy-MM-dd.
    QLineEdit* birthday = addLine(kColBirthday, "txtBirthday", 10);
    birthday->setPlaceholderText(QStringLiteral("yyyy-MM-dd"));
    birthday->setToolTip(QStringLiteral("生日，格式 yyyy-MM-dd；空着表示没有生日"));
    // The whole date and the hint fit.
    birthday->setMinimumWidth(birthday->fontMetrics().horizontalAdvance(QStringLiteral("0000-00-00")) + 24);
    m_dpBirthday = new QDateEdit(this);
    m_dpBirthday->setObjectName(QStringLiteral("dpBirthday"));
    m_dpBirthday->setCalendarPopup(true);
    m_dpBirthday->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    // The lowest date stands for "no birthday" and shows as blank.
    m_dpBirthday->setMinimumDate(QDate(1800, 1, 1));
    m_dpBirthday->setSpecialValueText(QStringLiteral(" "));
    // The filter turns the calendar to this month when it opens on the blank date.
    m_dpBirthday->calendarWidget()->installEventFilter(this);
    m_remind = new QCheckBox(QStringLiteral("提醒"), this);
    m_remind->setObjectName(QStringLiteral("chkRemind"));
    // Enabled only while 生日 is non-blank; see birthdayChanged.
    m_remind->setEnabled(false);
    // clicked fires only for the user's clicks, so setRemind while filling does not mark the form
    // changed.
    connect(m_remind, &QCheckBox::clicked, this, &LinkManForm::markDirty);
    auto* birthdayRow = new QHBoxLayout;
    birthdayRow->addWidget(birthday, 1);
    birthdayRow->addWidget(m_dpBirthday);
    birthdayRow->addWidget(m_remind);
    label(QStringLiteral("生    日："), 5, 0);
    grid->addLayout(birthdayRow, 5, 1);
    pair(5, 2, QStringLiteral("聊天通讯："), addLine(13, "txtIM"));
    label(QStringLiteral("生日按："), 6, 0);
    // buildLunarRow creates m_lunarNote, so it must run before the next line adds that label.
    grid->addLayout(buildLunarRow(), 6, 1, 1, 3);
    grid->addWidget(m_lunarNote, 7, 1, 1, 3);
    pair(8, 0, QStringLiteral("爱    好："), addLine(14, "txtEnjoy"));
    pair(8, 2, QStringLiteral("特    长："), addLine(15, "txtOnesStrong"));
    m_kind = combo(16, "cboKind");
    pair(9, 0, QStringLiteral("性    质："), m_kind);
    pair(9, 2, QStringLiteral("地    区："), addLine(17, "txtArea"));

    // Filled only by the company picker, so never limited.
    m_companyId = addLine(18, "txtCompanyID", 0);
    m_companyName = addLine(19, "txtCompanyName", 0);
    m_companyId->setReadOnly(true);
    m_companyName->setReadOnly(true);
    m_companyId->setFixedWidth(60);
    auto* pick = new QPushButton(QStringLiteral("..."), this);
    pick->setObjectName(QStringLiteral("cmdCompanyList"));
    pick->setToolTip(QStringLiteral("选择所属单位"));
    // Clearing both boxes fires their textChanged, which marks the form changed.
    auto* clear =
        new QPushButton(style()->standardIcon(QStyle::SP_DialogResetButton), QStringLiteral("..."), this);
    clear->setObjectName(QStringLiteral("ExBtn1"));
    clear->setToolTip(QStringLiteral("清除所属单位"));
    auto* companyRow = new QHBoxLayout;
    companyRow->addWidget(m_companyId);
    companyRow->addWidget(m_companyName, 1);
    companyRow->addWidget(pick);
    companyRow->addWidget(clear);
    label(QStringLiteral("所属单位："), 10, 0);
    grid->addLayout(companyRow, 10, 1, 1, 3);
    pair(11, 0, QStringLiteral("部    门："), addLine(20, "txtDepartment"));
    pair(11, 2, QStringLiteral("职    务："), addLine(21, "txtDuty"));
    pair(12, 0, QStringLiteral("单位电话："), addLine(22, "txtCPhone"));
    pair(12, 2, QStringLiteral("公司传真："), addLine(23, "txtCFax"));

    m_note = new QPlainTextEdit(this);
    m_note->setObjectName(QStringLiteral("txtNote"));
    m_note->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_note->setFixedHeight(72);
    m_note->installEventFilter(this);
    // The note is not made by addLine; its textChanged handler below enforces m_noteLimit and
    // marks the form changed.
    m_controls[kColNote] = m_note;
    label(QStringLiteral("备注信息："), 13, 0);
    grid->addWidget(m_note, 13, 1, 1, 3);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);

    auto* save = new QPushButton(editForm ? QStringLiteral("保存修改") : QStringLiteral("保存添加"), this);
    save->setObjectName(QStringLiteral("cmdSave"));
    auto* cancel = new QPushButton(editForm ? QStringLiteral("放弃修改") : QStringLiteral("放弃添加"), this);
    cancel->setObjectName(QStringLiteral("cmdCancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(save);
    buttons->addWidget(cancel);
    // Kept so addButton can insert before the stretch.
    m_buttons = buttons;
    m_fieldsRow = new QHBoxLayout;
    m_fieldsRow->addWidget(frame, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(m_fieldsRow);
    layout->addLayout(buttons);

    // Each non-blank name recomputes the initials, and clearing the name keeps them. When filling,
    // column 1 is set before column 2, so stored initials replace the computed ones.
    connect(name, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (!text.trimmed().isEmpty())
            setFieldText(2, Records::ContactRecord::initialsOf(text));
    });
    connect(birthday, &QLineEdit::textChanged, this, &LinkManForm::birthdayChanged);
    // The minimum date means no birthday and writes nothing. Any other date becomes 生日 text, whose
    // change feeds the picker back with signals blocked.
    auto chosen = [this](const QDate& d) {
        if (d != m_dpBirthday->minimumDate())
            setFieldText(kColBirthday, DateText::format(d));
    };
    connect(m_dpBirthday, &QDateEdit::dateChanged, this, chosen);
    // Choosing the date the picker already shows changes nothing, so listen to the calendar too.
    connect(m_dpBirthday->calendarWidget(), &QCalendarWidget::clicked, this, chosen);
    // m_noteLimit starts at 255 and setFieldText raises it to the length of a longer stored note.
    // Any change that goes past it is undone as a whole.
    connect(m_note, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = m_note->toPlainText();
        if (text.size() > m_noteLimit) {
            // Refuse the typed excess, keep the cursor where the typing was.
            const int pos = qMax(0, m_note->textCursor().position() - int(text.size() - m_noteLimit));
            // Stops setPlainText from running this handler again.
            const QSignalBlocker block(m_note);
            m_note->setPlainText(m_noteLast);
            QTextCursor c = m_note->textCursor();
            c.setPosition(qMin(pos, int(m_noteLast.size())));
            m_note->setTextCursor(c);
            return;
        }
        // The last accepted text, which is what a refused change restores.
        m_noteLast = text;
        markDirty();
    });
    // The picker gets this dialog and a tag naming the add or edit form.
    connect(pick, &QPushButton::clicked, this, [this, editForm] {
        frmSelectCompany::pick(this, editForm ? QStringLiteral("EditLinkMan") : QStringLiteral("AddLinkMan"));
    });
    connect(clear, &QPushButton::clicked, this, [this] {
        m_companyName->clear();
        m_companyId->clear();
    });
    // accept only on success; after a failed save the dialog stays open, with report having
    // focused the box to correct.
    connect(save, &QPushButton::clicked, this, [this] {
        if (this->save())
            accept();
    });
    // Goes through the reject override, which asks first when there are changes.
    connect(cancel, &QPushButton::clicked, this, &LinkManForm::reject);
}

void LinkManForm::addBeside(QWidget* panel) {
    // Added after the frame, which has stretch 1, so the panel sits to its right.
    m_fieldsRow->addWidget(panel);
}

void LinkManForm::addButton(QPushButton* button) {
    // Index 0 is before the stretch, so the button sits at the far left of the save/cancel row.
    m_buttons->insertWidget(0, button);
}

QLayout* LinkManForm::buildLunarRow() {
    m_solar = new QRadioButton(QStringLiteral("公历"), this);
    m_solar->setObjectName(QStringLiteral("optSolarBirthday"));
    m_solar->setChecked(true);
    m_lunar = new QRadioButton(QStringLiteral("农历"), this);
    m_lunar->setObjectName(QStringLiteral("optLunarBirthday"));
    m_lunarYear = new QSpinBox(this);
    m_lunarYear->setObjectName(QStringLiteral("txtLunarYear"));
    // The years the lunar table holds whole.
    m_lunarYear->setRange(LunarDay::of(clsdate::firstDate())->year,
                          LunarDay::of(clsdate::lastDate())->year - 1);
    m_lunarYear->setSuffix(QStringLiteral("年"));
    m_lunarYear->setToolTip(QStringLiteral("农历出生年份"));
    m_lunarMonth = new QComboBox(this);
    m_lunarMonth->setObjectName(QStringLiteral("cboLunarMonth"));
    // Each item holds its month number; index + 1 is the month everywhere below.
    for (int m = 1; m <= 12; ++m)
        m_lunarMonth->addItem(clsdate::lunarMonthName(m), m);
    m_lunarMonth->installEventFilter(this);
    m_lunarLeap = new QCheckBox(QStringLiteral("闰"), this);
    m_lunarLeap->setObjectName(QStringLiteral("chkLunarLeap"));
    m_lunarLeap->setToolTip(QStringLiteral("闰月：只有这一年有这个闰月时才能选"));
    m_lunarDay = new QComboBox(this);
    m_lunarDay->setObjectName(QStringLiteral("cboLunarDay"));
    m_lunarDay->installEventFilter(this);
    m_lunarNote = new QLabel(this);
    m_lunarNote->setObjectName(QStringLiteral("lblLunarNote"));
    m_lunarNote->setWordWrap(true);
    // All four stay disabled until 农历 is chosen, and 闰 is enabled only when the year has a leap
    // month equal to the chosen month.
    for (QWidget* w : std::initializer_list<QWidget*>{m_lunarYear, m_lunarMonth, m_lunarLeap, m_lunarDay})
        w->setEnabled(false);

    auto* row = new QHBoxLayout;
    row->addWidget(m_solar);
    row->addWidget(m_lunar);
    row->addSpacing(12);
    row->addWidget(m_lunarYear);
    row->addWidget(m_lunarMonth);
    row->addWidget(m_lunarLeap);
    row->addWidget(m_lunarDay);
    row->addStretch();

    // Only 农历 is connected: the two sibling radio buttons are auto-exclusive, so choosing 公历
    // delivers toggled(false) here.
    connect(m_lunar, &QRadioButton::toggled, this, [this](bool on) {
        lunarChosen(on);
        markDirty();
    });
    // Each lunar input leads to lunarChanged, which does nothing unless 农历 is chosen.
    connect(m_lunarYear, &QSpinBox::valueChanged, this, &LinkManForm::lunarChanged);
    connect(m_lunarMonth, &QComboBox::currentIndexChanged, this, &LinkManForm::lunarChanged);
    connect(m_lunarLeap, &QCheckBox::toggled, this, &LinkManForm::lunarChanged);
    connect(m_lunarDay, &QComboBox::currentIndexChanged, this, &LinkManForm::lunarChanged);
    return row;
}

void LinkManForm::lunarChosen(bool on) {
    for (QWidget* w : std::initializer_list<QWidget*>{m_lunarYear, m_lunarMonth, m_lunarDay})
        w->setEnabled(on);
    auto* birthday = static_cast<QLineEdit*>(m_controls[kColBirthday]);
    // The lunar date decides 生日; typing or picking one would undo it.
    birthday->setReadOnly(on);
    m_dpBirthday->setEnabled(!on);
    // Going back to 公历 leaves in 生日 the last date the lunar row wrote.
    if (!on) {
        m_lunarLeap->setEnabled(false);
        m_lunarNote->clear();
        return;
    }
    // setLunarBirthday sets m_lunarFilling before checking 农历, so a stored lunar date is not
    // replaced by this proposal.
    if (!m_lunarFilling) {
        // The stored Gregorian birthday proposes its lunar date; without one, today's.
        const QDate shown = DateText::parse(birthday->text()).value_or(Clock::get().today());
        // With no lunar date for `shown`, the inputs keep their previous values.
        if (const auto l = LunarDay::of(shown)) {
            // While filling, the calls to lunarChanged rebuild the 闰 state and the day list but
            // write neither 生日 nor the note.
            m_lunarFilling = true;
            m_lunarYear->setValue(l->year);
            m_lunarMonth->setCurrentIndex(l->month - 1);
            // This must come first: 闰 would stay unchecked while disabled, and the day list must
            // have the leap month's length before the day index is set.
            lunarChanged(); // the 闰 choice and the days of that month
            m_lunarLeap->setChecked(l->leap);
            lunarChanged();
            m_lunarDay->setCurrentIndex(l->day - 1);
            m_lunarFilling = false;
        }
        m_lunarYear->setFocus();
    }
    // Not filling now, so this call writes 生日 and the note from the chosen lunar date.
    lunarChanged();
}

void LinkManForm::lunarChanged() {
    if (!m_lunar->isChecked())
        return;
    const int year = m_lunarYear->value();
    const int month = m_lunarMonth->currentIndex() + 1;
    const bool hasLeap = LunarDay::leapMonth(year) == month;
    {
        // Blocked so that unchecking 闰 here does not re-enter lunarChanged.
        const QSignalBlocker block(m_lunarLeap);
        m_lunarLeap->setEnabled(hasLeap);
        if (!hasLeap)
            m_lunarLeap->setChecked(false);
    }
    const bool leap = m_lunarLeap->isChecked();
    // Only the days this month had in the birth year.
    const int days = LunarDay::monthDays(year, month, leap);
    // Rebuilt only when the count differs, and the old choice is clamped. Example: 三十 chosen
    // (index 29) in a 29-day month becomes index 28, 廿九.
    if (m_lunarDay->count() != days) {
        const QSignalBlocker block(m_lunarDay);
        const int chosen = m_lunarDay->currentIndex();
        m_lunarDay->clear();
        for (int d = 1; d <= days; ++d)
            m_lunarDay->addItem(clsdate::lunarDayName(d), d);
        m_lunarDay->setCurrentIndex(std::clamp(chosen, 0, days - 1));
    }
    // A fill in progress sets the remaining inputs itself and then calls again.
    if (m_lunarFilling)
        return;
    const int day = m_lunarDay->currentIndex() + 1;
    const auto placed = LunarDay::place(year, month, leap, day);
    // A lunar date that place cannot match exactly is refused with a note, and 生日 keeps its
    // previous text.
    if (!placed || placed->leapMoved || placed->dayMoved) {
        m_lunarNote->setText(QStringLiteral("这个农历日期在%1年不存在，请重新选择。").arg(year));
        return;
    }
    // The text change runs birthdayChanged, which enables 提醒 and moves the picker to this date.
    setFieldText(kColBirthday, DateText::format(placed->date));
    QStringList notes{QStringLiteral("公历 %1（%2年%3）。")
                          .arg(DateText::format(placed->date))
                          .arg(year)
                          .arg(LunarDay::text(month, leap, day))};
    if (leap)
        notes << QStringLiteral("没有闰%1的年份按%1提醒。").arg(clsdate::lunarMonthName(month));
    // Day 30 does not exist in every year's month, hence the note about reminders.
    if (day == 30)
        notes << QStringLiteral("%1只有二十九天的年份按廿九提醒。").arg(clsdate::lunarMonthName(month));
    // Each note ends with 。, so they are joined without a separator.
    m_lunarNote->setText(notes.join(QString()));
    markDirty();
}

// Nothing while 公历 is chosen. The chosen lunar fields are always returned, with gregorian filled
// in only when place matches the date exactly.
std::optional<Records::LunarBirthday> LinkManForm::lunarBirthday() const {
    if (!m_lunar->isChecked())
        return std::nullopt;
    Records::LunarBirthday b;
    b.year = m_lunarYear->value();
    b.month = m_lunarMonth->currentIndex() + 1;
    b.leap = m_lunarLeap->isChecked();
    b.day = m_lunarDay->currentIndex() + 1;
    const auto placed = LunarDay::place(b.year, b.month, b.leap, b.day);
    if (!placed || placed->leapMoved || placed->dayMoved)
        return b; // the check refuses it without the date
    b.gregorian = DateText::format(placed->date);
    return b;
}

// No value: checking 公历 unchecks 农历, and lunarChosen(false) then re-enables typing.
void LinkManForm::setLunarBirthday(const std::optional<Records::LunarBirthday>& b) {
    if (!b) {
        m_solar->setChecked(true);
        return;
    }
    // Filling while 农历 is checked skips the proposal from 生日, and the year and month are set
    // without writing 生日.
    m_lunarFilling = true;
    m_lunar->setChecked(true);
    m_lunarYear->setValue(b->year);
    m_lunarMonth->setCurrentIndex(b->month - 1);
    m_lunarFilling = false;
    // Sets the 闰 availability for the stored year and month before the stored 闰 choice is applied.
    lunarChanged();
    m_lunarFilling = true;
    m_lunarLeap->setChecked(b->leap);
    m_lunarFilling = false;
    // Gives the day list the stored month's length before the day index is set.
    lunarChanged();
    m_lunarDay->setCurrentIndex(b->day - 1);
    // Writes 生日 and the note from the stored year, month, 闰 and day.
    lunarChanged();
}

void LinkManForm::birthdayChanged(const QString& text) {
    // Disabling 提醒 does not uncheck it.
    m_remind->setEnabled(!text.trimmed().isEmpty());
    // The picker opens at the birthday shown.
    showBirthdayInPicker(DateText::parse(text));
}

// Column 0, column 12 and numbers outside 0…24 have no box and give "". A combo gives its shown
// text.
QString LinkManForm::fieldText(int col) const {
    QWidget* w = col >= 0 && col < 25 ? m_controls[col] : nullptr;
    QString text;
    if (auto* box = qobject_cast<QLineEdit*>(w))
        text = box->text();
    else if (auto* box = qobject_cast<QComboBox*>(w))
        text = box->currentText();
    else if (auto* box = qobject_cast<QPlainTextEdit*>(w))
        text = box->toPlainText();
    // Never a null text: written, an empty box must store "", not Null.
    return text.isNull() ? QStringLiteral("") : text;
}

void LinkManForm::setFieldText(int col, const QString& text) {
    QWidget* w = col >= 0 && col < 25 ? m_controls[col] : nullptr;
    // Example: a stored 60-character address in a box limited to 50 raises the limit to 60, so
    // setText does not cut it.
    if (auto* box = qobject_cast<QLineEdit*>(w)) {
        if (box->maxLength() < text.size())
            box->setMaxLength(text.size());
        box->setText(text);
    } else if (auto* box = qobject_cast<QComboBox*>(w)) {
        setComboText(box, text);
    } else if (w == m_note) {
        // The note's limit becomes the larger of 255 and the stored length, so the change handler
        // does not refuse the stored note.
        m_noteLimit = qMax(255, int(text.size()));
        m_note->setPlainText(text);
    }
}

bool LinkManForm::remind() const {
    return m_remind->isChecked();
}
void LinkManForm::setRemind(bool on) {
    m_remind->setChecked(on);
}

// Only line edits and the note are trimmed. The text is set only when trimming changed it, so an
// untouched box does not fire textChanged.
void LinkManForm::trimBox(QObject* box) {
    if (auto* line = qobject_cast<QLineEdit*>(box)) {
        const QString t = line->text().trimmed();
        if (t != line->text())
            line->setText(t);
    } else if (box == m_note) {
        const QString t = m_note->toPlainText().trimmed();
        if (t != m_note->toPlainText())
            m_note->setPlainText(t);
    }
}

void LinkManForm::trimAll() {
    // Skips the empty entries, column 0 and column 12.
    for (QWidget* w : m_controls)
        if (w)
            trimBox(w);
}

bool LinkManForm::eventFilter(QObject* watched, QEvent* e) {
    // The calendar is checked first; its FocusOut reaches trimBox, which ignores anything but line
    // edits and the note.
    if (e->type() == QEvent::Show && watched == m_dpBirthday->calendarWidget() &&
        m_dpBirthday->date() == m_dpBirthday->minimumDate()) {
        // An empty birthday opens the calendar at this month, with nothing chosen.
        const QDate today = Clock::get().today();
        m_dpBirthday->calendarWidget()->setCurrentPage(today.year(), today.month());
    } else if (e->type() == QEvent::FocusOut) {
        trimBox(watched);
    } else if (e->type() == QEvent::KeyPress && qobject_cast<QComboBox*>(watched)) {
        // The lists only offer their items: typed characters are discarded.
        const QString typed = static_cast<QKeyEvent*>(e)->text();
        // Navigation keys carry no printable text and still reach the list.
        if (!typed.isEmpty() && typed.at(0).isPrint())
            return true;
    }
    return QDialog::eventFilter(watched, e);
}

void LinkManForm::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Later shows do nothing, so firstShown runs and the flag is cleared only once.
    if (m_shown)
        return;
    m_shown = true;
    firstShown();
    // Cleared after firstShown, so neither filling before the show nor firstShown counts as a
    // change.
    m_isDirty = false;
    m_controls[1]->setFocus();
}

void LinkManForm::reject() {
    // The dialog closes only when there are no changes or the answer is Ok.
    if (m_isDirty &&
        Prompt::message(QStringLiteral("你确定不保存就退出吗？"), QStringLiteral("提醒"),
                        Prompt::Icon::Information, Prompt::Buttons::OkCancel) != Prompt::Answer::Ok)
        return;
    QDialog::reject();
}

Records::ContactRecord LinkManForm::record(Blank blank) {
    // Trimmed first, so the stored row matches what the boxes show afterwards.
    trimAll();
    Records::ContactRecord r;
    // Columns by their place in the table (1…24); the record counts from 0.
    for (int col = 1; col <= 24; ++col) {
        const QString text = fieldText(col);
        // Example: column 4 goes to record index 3. Column 12 reads "" here and is replaced by the
        // 提醒 setter below.
        r.setValue(col - 1, blank == Blank::Empty ? Records::Text(text) : Records::textOrNull(text));
    }
    r.setName(fieldText(1));
    r.setSex(fieldText(3));
    // The birthday and the company number are Null when empty, whatever `blank` says.
    r.setBirthday(Records::textOrNull(fieldText(kColBirthday)));
    r.setLunarBirthday(lunarBirthday());
    r.setBirthdayRemind(remind() ? QStringLiteral("提醒") : QStringLiteral("不提醒"));
    r.setCompanyId(Records::textOrNull(m_companyId->text()));
    return r;
}

bool LinkManForm::report(const Records::WriteResult& w) {
    if (w.ok)
        return true;
    Prompt::error(w.message);
    // indexOf gives -1 for an unknown field, so nothing is focused. Column 0 and columns without a
    // box are skipped. 企业编号 is skipped because its box is read-only and filled only by the picker.
    const int col = Schema::columnNames(QStringLiteral("联系人")).indexOf(w.field);
    if (col > 0 && col < 25 && m_controls[col] && w.field != QStringLiteral("企业编号"))
        m_controls[col]->setFocus();
    return false;
}
