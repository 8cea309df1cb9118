/*
 * A dialog for stored festival rows: a read-only grid lists each row's kind, its date rule in
 * words and its name, and a form edits one row at a time. The kind combo picks one of three
 * stacked pages of combos. Any change on those pages runs updateForm, which rebuilds rule() and
 * refreshes the notes and the preview of the next dates. Choosing a row goes through settle(),
 * which asks about unsaved edits, and then through rowChosen, which fills the form. Save and
 * delete write through FestivalStore between m_watch->begin() and end(), then reload the grid.
 * m_editing, m_editingUnknown and the saved name and code are shared by all these steps, and
 * markSaved must follow every change of what the form shows, because edited() compares against
 * those saved values.
 */
#include "calendar/ui/frmFestival.h"

#include "calendar/clsdate.h"
#include "core/Clock.h"
#include "core/Prompt.h"
#include "core/ui/TextBox.h"
#include "records/FestivalRecord.h"
#include "records/WriteWatch.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>

using Calendar::FestivalRule;
using Kind = FestivalRule::Kind;

namespace {

// Indexed by month minus one. kWeekdays below is indexed by the weekday value 0 to 6, with 0 as
// 星期日, which is the data m_weekday stores and what updateForm reads as r.weekday.
const QString kMonths[] = {QStringLiteral("一月"), QStringLiteral("二月"),   QStringLiteral("三月"),
                           QStringLiteral("四月"), QStringLiteral("五月"),   QStringLiteral("六月"),
                           QStringLiteral("七月"), QStringLiteral("八月"),   QStringLiteral("九月"),
                           QStringLiteral("十月"), QStringLiteral("十一月"), QStringLiteral("十二月")};
const QString kWeekdays[] = {QStringLiteral("星期日"), QStringLiteral("星期一"), QStringLiteral("星期二"),
                             QStringLiteral("星期三"), QStringLiteral("星期四"), QStringLiteral("星期五"),
                             QStringLiteral("星期六")};

QComboBox* combo(QWidget* parent, const char* name) {
    auto* c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    return c;
}

// In a QDialog an auto-default button can become the default, and Enter would press it. With this
// off, Enter in the name field only fires returnPressed, which is connected to save.
QPushButton* button(QWidget* parent, const char* name, const QString& caption) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}

// findData gives -1 for a value that is not listed, so the combo then has no current item and its
// currentData().toInt() reads 0.
void select(QComboBox* c, int value) {
    c->setCurrentIndex(c->findData(value));
}

// The lunar months that are a leap month in some year of the engine's table.
const QVector<bool>& leapMonths() {
    // Built once on first use, for lunar months 1 to 12, with index 0 unused. A month is marked
    // when lInitDate, given the last argument true and day 1, yields a valid date in any lunar
    // year from the engine's first to its last date.
    static const QVector<bool> months = [] {
        QVector<bool> m(13, false);
        clsdate first, last;
        first.用公历对类进行初始化(clsdate::firstDate());
        last.用公历对类进行初始化(clsdate::lastDate());
        for (int y = first.农历年(); y <= last.农历年(); ++y)
            for (int month = 1; month <= 12; ++month) {
                clsdate d;
                d.lInitDate(y, month, 1, true);
                m[month] = m[month] || d.isValid();
            }
        return m;
    }();
    return months;
}

// These are the stacked widget's page indexes, because the pages are inserted in exactly this
// order below.
enum Page { MonthDay, Lunar, Weekday };

} // namespace

frmFestival::frmFestival(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmFestival"));
    setWindowTitle(QStringLiteral("节日纪念日设置"));

    m_grid = new QTableWidget(0, 3, this);
    m_grid->setObjectName(QStringLiteral("grdFestival"));
    m_grid->setHorizontalHeaderLabels(
        {QStringLiteral("类型"), QStringLiteral("日期"), QStringLiteral("节日名称")});
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->setColumnWidth(0, 80);
    m_grid->setColumnWidth(1, 190);
    m_grid->setMinimumWidth(440);

    m_frame = new QGroupBox(QStringLiteral("添加节日"), this);
    m_frame->setObjectName(QStringLiteral("fraFestival"));
    auto* form = new QFormLayout(m_frame);
    m_name = new QLineEdit(m_frame);
    m_name->setObjectName(QStringLiteral("txtName"));
    PrepareTextBox(m_name);
    form->addRow(QStringLiteral("节日名称："), m_name);

    m_kind = combo(m_frame, "cboKind");
    m_kind->addItem(QStringLiteral("公历"), int(Kind::Gregorian));
    m_kind->addItem(QStringLiteral("农历"), int(Kind::Lunar));
    m_kind->addItem(QStringLiteral("按星期"), int(Kind::Weekday));
    m_kind->addItem(QStringLiteral("更多节日"), int(Kind::More));
    form->addRow(QStringLiteral("类型："), m_kind);

    m_pages = new QStackedWidget(m_frame);
    // Gregorian month and day (also for 更多节日).
    auto* monthDay = new QWidget(m_pages);
    auto* md = new QHBoxLayout(monthDay);
    md->setContentsMargins(0, 0, 0, 0);
    m_month = combo(monthDay, "cboMonth");
    m_day = combo(monthDay, "cboDay");
    for (int m = 1; m <= 12; ++m)
        m_month->addItem(kMonths[m - 1], m);
    md->addWidget(m_month);
    md->addWidget(m_day);
    md->addStretch();
    // Lunar month, leap month and day.
    auto* lunar = new QWidget(m_pages);
    auto* lu = new QHBoxLayout(lunar);
    lu->setContentsMargins(0, 0, 0, 0);
    m_lunarMonth = combo(lunar, "cboLunarMonth");
    for (int m = 1; m <= 12; ++m)
        m_lunarMonth->addItem(clsdate::lunarMonthName(m), m);
    m_leap = new QCheckBox(QStringLiteral("闰月"), lunar);
    m_leap->setObjectName(QStringLiteral("chkLeap"));
    m_lunarDay = combo(lunar, "cboLunarDay");
    for (int d = 1; d <= 30; ++d)
        m_lunarDay->addItem(clsdate::lunarDayName(d), d);
    lu->addWidget(m_lunarMonth);
    lu->addWidget(m_leap);
    lu->addWidget(m_lunarDay);
    lu->addStretch();
    // The nth weekday of a month.
    auto* week = new QWidget(m_pages);
    auto* wk = new QHBoxLayout(week);
    wk->setContentsMargins(0, 0, 0, 0);
    m_weekMonth = combo(week, "cboWeekMonth");
    for (int m = 1; m <= 12; ++m)
        m_weekMonth->addItem(kMonths[m - 1], m);
    m_nth = combo(week, "cboNth");
    for (int n = 1; n <= 5; ++n)
        m_nth->addItem(QStringLiteral("第%1个").arg(QStringLiteral("一二三四五").at(n - 1)), n);
    m_nth->addItem(QStringLiteral("最后一个"), -1);
    m_weekday = combo(week, "cboWeekday");
    for (int w = 0; w < 7; ++w)
        m_weekday->addItem(kWeekdays[w], w);
    wk->addWidget(m_weekMonth);
    wk->addWidget(m_nth);
    wk->addWidget(m_weekday);
    wk->addStretch();
    m_pages->insertWidget(MonthDay, monthDay);
    m_pages->insertWidget(Lunar, lunar);
    m_pages->insertWidget(Weekday, week);
    m_pages->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    form->addRow(QStringLiteral("日期："), m_pages);

    m_note = new QLabel(m_frame);
    m_note->setObjectName(QStringLiteral("lblNote"));
    m_note->setWordWrap(true);
    form->addRow(m_note);
    m_preview = new QLabel(m_frame);
    m_preview->setObjectName(QStringLiteral("lblPreview"));
    m_preview->setWordWrap(true);
    form->addRow(m_preview);

    auto* cmdNew = button(this, "cmdNew", QStringLiteral("新建"));
    auto* cmdSave = button(this, "cmdSave", QStringLiteral("保存"));
    m_delete = button(this, "cmdDelete", QStringLiteral("删除"));
    auto* cmdClose = button(this, "cmdClose", QStringLiteral("关闭"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdNew);
    buttons->addWidget(cmdSave);
    buttons->addWidget(m_delete);
    buttons->addStretch();
    buttons->addWidget(cmdClose);

    auto* right = new QVBoxLayout;
    right->addWidget(m_frame);
    right->addLayout(buttons);
    right->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(m_grid, 1);
    layout->addLayout(right);
    resize(980, 520);

    // The chain is kindChanged, then fillDays, then updateForm, so every combo change ends in one
    // refresh of the notes and preview.
    connect(m_kind, &QComboBox::currentIndexChanged, this, &frmFestival::kindChanged);
    connect(m_month, &QComboBox::currentIndexChanged, this, &frmFestival::fillDays);
    for (QComboBox* c : {m_day, m_lunarMonth, m_lunarDay, m_weekMonth, m_nth, m_weekday})
        connect(c, &QComboBox::currentIndexChanged, this, &frmFestival::updateForm);
    connect(m_leap, &QCheckBox::toggled, this, &frmFestival::updateForm);
    connect(m_grid, &QTableWidget::itemSelectionChanged, this, &frmFestival::rowChosen);
    connect(m_name, &QLineEdit::returnPressed, this, &frmFestival::save);
    connect(cmdNew, &QPushButton::clicked, this, &frmFestival::newFestival);
    connect(cmdSave, &QPushButton::clicked, this, &frmFestival::save);
    connect(m_delete, &QPushButton::clicked, this, &frmFestival::remove);
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::reject);
    // Rows written elsewhere (another window, an import) show up here too.
    m_watch = new Records::WriteWatch(
        Records::FestivalRecord::definition().name, [this] { load(m_editing); }, this);

    // This order matters. kindChanged fills the day list and the form before the grid is loaded.
    // markSaved then records the form as it is, so the newFestival call, which runs settle()
    // first, finds nothing edited and does not prompt while the dialog is being built.
    kindChanged();
    load();
    markSaved();
    newFestival();
}

void frmFestival::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    m_name->setFocus();
}

// Fields that the chosen kind does not use keep the FestivalRule defaults. A Kind::Unknown value
// yields a rule with only its kind set.
FestivalRule frmFestival::rule() const {
    FestivalRule r;
    r.kind = Kind(m_kind->currentData().toInt());
    switch (r.kind) {
    case Kind::Gregorian:
    case Kind::More:
        r.month = m_month->currentData().toInt();
        r.day = m_day->currentData().toInt();
        break;
    case Kind::Lunar:
        r.month = m_lunarMonth->currentData().toInt();
        r.day = m_lunarDay->currentData().toInt();
        // A box that is checked but disabled does not count as leap. This covers the moment before
        // updateForm unchecks it.
        r.leap = m_leap->isEnabled() && m_leap->isChecked();
        break;
    case Kind::Weekday:
        r.month = m_weekMonth->currentData().toInt();
        r.nth = m_nth->currentData().toInt();
        r.weekday = m_weekday->currentData().toInt();
        break;
    case Kind::Unknown:
        break;
    }
    return r;
}

// select() on m_kind fires kindChanged only if the index really changes. Month is set before day,
// so fillDays has already rebuilt the day list for that month, for example with a 29 for February.
// The final updateForm also runs when no signal fired, and it unchecks 闰月 for a month that can
// never be leap.
void frmFestival::showRule(const FestivalRule& r) {
    if (!r.isValid())
        return;
    select(m_kind, int(r.kind));
    switch (r.kind) {
    case Kind::Gregorian:
    case Kind::More:
        select(m_month, r.month);
        select(m_day, r.day);
        break;
    case Kind::Lunar:
        select(m_lunarMonth, r.month);
        m_leap->setChecked(r.leap);
        select(m_lunarDay, r.day);
        break;
    case Kind::Weekday:
        select(m_weekMonth, r.month);
        select(m_nth, r.nth);
        select(m_weekday, r.weekday);
        break;
    case Kind::Unknown:
        break;
    }
    updateForm();
}

void frmFestival::kindChanged() {
    const Kind k = Kind(m_kind->currentData().toInt());
    // Gregorian, More and any unknown kind all use the month-and-day page. fillDays runs for every
    // kind, so the preview is always rebuilt.
    m_pages->setCurrentIndex(k == Kind::Lunar ? Lunar : k == Kind::Weekday ? Weekday : MonthDay);
    fillDays();
}

void frmFestival::fillDays() {
    // Every day the month can have: 29 February too.
    const int month = m_month->currentData().toInt();
    const int keep = m_day->currentData().toInt();
    // Year 2000 is a leap year, so February gets 29 days.
    const int days = QDate(2000, month, 1).daysInMonth();
    {
        // Signals are blocked while the list is refilled, so updateForm runs once at the end and
        // not for each clear or addItem.
        const QSignalBlocker block(m_day);
        m_day->clear();
        for (int d = 1; d <= days; ++d)
            m_day->addItem(QStringLiteral("%1日").arg(d), d);
        // Keeps the old day where it fits. For example, 31 moving to April clamps to 30, which is
        // index 29. A 0 from an empty list clamps to 1, which is index 0.
        m_day->setCurrentIndex(std::clamp(keep, 1, days) - 1);
    }
    updateForm();
}

void frmFestival::updateForm() {
    const int lunarMonth = m_lunarMonth->currentData().toInt();
    const bool leapPossible = lunarMonth >= 1 && lunarMonth <= 12 && leapMonths()[lunarMonth];
    m_leap->setEnabled(leapPossible);
    if (!leapPossible && m_leap->isChecked()) {
        // Blocked so that unchecking does not fire toggled and run updateForm again from inside
        // itself.
        const QSignalBlocker block(m_leap);
        m_leap->setChecked(false);
    }
    const FestivalRule r = rule();
    QStringList notes;
    if ((r.kind == Kind::Gregorian || r.kind == Kind::More) && r.month == 2 && r.day == 29)
        notes << QStringLiteral("平年没有2月29日，在2月28日提醒。");
    if (r.kind == Kind::Lunar && r.leap)
        notes << QStringLiteral("没有闰%1的年份，在%1提醒。").arg(clsdate::lunarMonthName(r.month));
    if (r.kind == Kind::Lunar && r.day == 30)
        notes << QStringLiteral("农历小月只有二十九天，那一年在该月最后一天（二十九）提醒。");
    if (r.kind == Kind::Weekday && r.nth == 5)
        notes << QStringLiteral("没有第五个%1的年份不提醒。").arg(kWeekdays[r.weekday]);
    if (r.kind == Kind::More)
        notes << QStringLiteral("“更多节日”只在参数设置中打开“更多节日提醒”时提醒。");
    // Prepended so the reason the row cannot be edited comes before the rule notes.
    if (!m_editingUnknown.isEmpty())
        notes.prepend(QStringLiteral("这一行的日期“%1”无法识别，不能修改，只能删除。").arg(m_editingUnknown));
    m_note->setText(notes.join(QLatin1Char('\n')));
    m_note->setVisible(!notes.isEmpty());

    if (!m_editingUnknown.isEmpty()) {
        m_preview->clear();
        return;
    }
    // Asks r.next for three dates from today. An empty list means the rule has no date the engine
    // can compute, and the preview says so in the rule's own words.
    const QList<QDate> dates = r.next(Clock::get().today(), 3);
    if (dates.isEmpty()) {
        m_preview->setText(QStringLiteral("下次：农历表之外，无法计算（%1）").arg(r.words()));
        return;
    }
    QStringList texts;
    for (const QDate& d : dates)
        texts << d.toString(QStringLiteral("yyyy-MM-dd"));
    // Only the first date carries the rule in words. The others are bare yyyy-MM-dd values joined
    // with a full-width comma.
    texts.first() += QStringLiteral("（%1）").arg(r.words());
    m_preview->setText(QStringLiteral("下次：") + texts.join(QStringLiteral("，")));
}

void frmFestival::load(qint64 selectKey) {
    QString error;
    // On a read error the grid keeps its old rows and the form is left untouched.
    const QVector<Records::FestivalRecord> rows = Records::FestivalStore().list({}, &error);
    if (!error.isEmpty()) {
        Prompt::error(error);
        return;
    }
    // While blocked, rebuilding and selecting rows do not fire rowChosen, so the form is not
    // reloaded or questioned.
    const QSignalBlocker block(m_grid);
    m_grid->setRowCount(0);
    m_grid->setRowCount(int(rows.size()));
    int selected = -1;
    for (int i = 0; i < rows.size(); ++i) {
        const QString code = rows[i].code().value_or(QString());
        const FestivalRule r = FestivalRule::parse(code);
        auto* kind = new QTableWidgetItem(r.kindWords());
        // The row's key lives in column 0 under Qt::UserRole. currentKey() and rowChosen read it
        // back from there.
        kind->setData(Qt::UserRole, rows[i].key());
        // An unknown code is shown as read, so the user can tell such rows apart.
        auto* words =
            new QTableWidgetItem(r.isValid() ? r.words() : QStringLiteral("无法识别（%1）").arg(code));
        words->setToolTip(code);
        m_grid->setItem(i, 0, kind);
        m_grid->setItem(i, 1, words);
        m_grid->setItem(i, 2, new QTableWidgetItem(rows[i].name().value_or(QString())));
        if (selectKey != 0 && rows[i].key() == selectKey)
            selected = i;
    }
    // When selectKey is 0, no row is selected, but the form keeps whatever it showed.
    if (selected >= 0) {
        m_grid->selectRow(selected);
        m_grid->scrollToItem(m_grid->item(selected, 0));
    } else if (selectKey != 0) {
        // The row in the form is gone: what is typed stays, saved as a new row.
        m_editing = 0;
        m_editingUnknown.clear();
        m_frame->setTitle(QStringLiteral("添加节日"));
        updateForm();
    }
}

int frmFestival::currentRow() const {
    // With SingleSelection and SelectRows, all selected items belong to one row, so the first
    // item's row is that row.
    const QList<QTableWidgetItem*> items = m_grid->selectedItems();
    return items.isEmpty() ? -1 : items.first()->row();
}

qint64 frmFestival::currentKey() const {
    const int row = currentRow();
    // Returns 0 when no row is selected, the same value m_editing uses for a new entry.
    return row < 0 ? 0 : m_grid->item(row, 0)->data(Qt::UserRole).toLongLong();
}

bool frmFestival::edited() const {
    // The code is compared only for a row whose code is understood. For an unknown code the form
    // cannot show it, so rule() would always differ.
    return m_name->text().trimmed() != m_savedName ||
           (m_editingUnknown.isEmpty() && rule().code() != m_savedCode);
}

void frmFestival::markSaved() {
    m_savedName = m_name->text().trimmed();
    m_savedCode = rule().code();
}

bool frmFestival::settle() {
    if (!edited())
        return true;
    const QString name = m_name->text().trimmed();
    // Yes saves and reports true only if save left nothing edited, since save can stop at an empty
    // name, a cut name, a declined duplicate or a write error. No drops the edits and returns
    // true. Cancel, or any other answer, returns false.
    switch (Prompt::message(QStringLiteral("节日“%1”的修改还没有保存，要保存吗？").arg(name),
                            QStringLiteral("信息"), Prompt::Icon::Question, Prompt::Buttons::YesNoCancel)) {
    case Prompt::Answer::Yes:
        save();
        return !edited();
    case Prompt::Answer::No:
        return true;
    default:
        return false;
    }
}

// QDialog routes Escape and the window's close button through reject, so each of these paths asks
// about unsaved edits.
void frmFestival::reject() {
    if (settle())
        QDialog::reject();
}

void frmFestival::rowChosen() {
    const int row = currentRow();
    // A cleared selection needs no form change.
    if (row < 0)
        return;
    const qint64 key = currentKey();
    // Reselecting the row already in the form skips the question. Otherwise, if the user keeps the
    // edits, the selection is moved back to the edited row, or cleared for a new entry, with
    // signals blocked so this method is not re-entered.
    if (key != m_editing && !settle()) {
        // The entry being edited stays in the form, and its row (if any) selected.
        const QSignalBlocker block(m_grid);
        m_grid->clearSelection();
        for (int i = 0; i < m_grid->rowCount(); ++i)
            if (m_editing != 0 && m_grid->item(i, 0)->data(Qt::UserRole).toLongLong() == m_editing)
                m_grid->selectRow(i);
        return;
    }
    const auto r = Records::FestivalStore().find(key);
    if (!r)
        return;
    m_editing = key;
    m_name->setText(r->name().value_or(QString()));
    const FestivalRule rule = FestivalRule::parse(r->code().value_or(QString()));
    // For an unknown code, showRule below does nothing, so the combos keep their previous values
    // and only the note and the save refusal mark the row.
    m_editingUnknown = rule.isValid() ? QString() : r->code().value_or(QString());
    m_frame->setTitle(QStringLiteral("修改节日"));
    showRule(rule);
    updateForm();
    // Called last, so the row just shown counts as unedited.
    markSaved();
}

void frmFestival::newFestival() {
    if (!settle())
        return;
    {
        const QSignalBlocker block(m_grid);
        m_grid->clearSelection();
    }
    // The combos keep their last values; only the name is cleared.
    m_editing = 0;
    m_editingUnknown.clear();
    m_frame->setTitle(QStringLiteral("添加节日"));
    m_name->clear();
    updateForm();
    markSaved();
    m_name->setFocus();
}

void frmFestival::save() {
    if (!m_editingUnknown.isEmpty()) {
        Prompt::error(
            QStringLiteral("这一行的日期“%1”无法识别，不能修改；可以删除后重新添加。").arg(m_editingUnknown));
        return;
    }
    const QString name = m_name->text().trimmed();
    if (name.isEmpty()) {
        Prompt::error(QStringLiteral("请填写节日名称！"));
        m_name->setFocus();
        return;
    }
    // fitName reports through `cut` whether the name had to be shortened to kNameLength.
    bool cut = false;
    const QString fitted = Records::FestivalRecord::fitName(name, &cut);
    if (cut) {
        // Shown cut first, so nothing is saved that the user has not seen.
        m_name->setText(fitted);
        Prompt::message(QStringLiteral("节日名称最多 %1 个字，已截为前 %1 个字。请确认后再保存。")
                            .arg(Records::FestivalRecord::kNameLength),
                        QStringLiteral("提示"), Prompt::Icon::Information);
        m_name->setFocus();
        return;
    }
    const FestivalRule r = rule();
    Records::FestivalStore store;
    QString error;
    // duplicateOf skips the row being edited (m_editing). A negative result is an error. A
    // positive result is another row with the same code and name, which the user must confirm
    // before a second one is saved.
    const qint64 twin = store.duplicateOf(r.code(), name, m_editing, &error);
    if (twin < 0) {
        Prompt::error(error);
        return;
    }
    if (twin > 0 &&
        Prompt::message(QStringLiteral("已经有一个“%1”在%2，还要再保存一个吗？").arg(name, r.words()),
                        QStringLiteral("信息"), Prompt::Icon::Question,
                        Prompt::Buttons::YesNo) != Prompt::Answer::Yes)
        return;

    Records::FestivalRecord row;
    row.setKey(m_editing);
    row.setCode(r.code());
    row.setName(name);
    m_watch->begin();
    // A nonzero m_editing updates that row; 0 inserts a new one.
    const Records::WriteResult w = m_editing ? store.update(row) : store.insert(row);
    m_watch->end();
    if (!w.ok) {
        Prompt::error(w.message);
        // When the row has gone from the store, the grid is reloaded so it no longer lists it.
        if (w.gone)
            load();
        return;
    }
    m_editing = w.key;
    load(w.key);
    // load has already selected the saved row with signals blocked. Because m_editing equals its
    // key, rowChosen skips settle, reads the row back from the store and marks it saved.
    rowChosen();
}

void frmFestival::remove() {
    // Deletion acts on the selected grid row, which is not always the row held by m_editing.
    const int row = currentRow();
    if (row < 0) {
        Prompt::error(QStringLiteral("请先选择要删除的节日！"));
        return;
    }
    const QString name = m_grid->item(row, 2)->text();
    if (Prompt::message(QStringLiteral("你确定要删除 ") + name + QStringLiteral(" 吗？"),
                        QStringLiteral("信息"), Prompt::Icon::Information,
                        Prompt::Buttons::OkCancel) != Prompt::Answer::Ok)
        return;
    m_watch->begin();
    const Records::DeleteResult d = Records::FestivalStore().remove(currentKey());
    m_watch->end();
    // Any status other than Deleted shows its message. Only Failed stops here; every other status
    // still goes on to clear the form.
    if (d.status != Records::DeleteStatus::Deleted)
        Prompt::error(d.message);
    if (d.status == Records::DeleteStatus::Failed)
        return;
    // What the form held is gone with its row.
    m_editing = 0;
    m_editingUnknown.clear();
    load();
    markSaved();
    newFestival();
}
