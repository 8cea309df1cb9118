/*
 * A company list window: a grid filled from 企业, a search bar made of a field drop-down and a
 * keyword, and buttons that add, edit or delete a company or call the staff and visit hooks. A
 * search becomes a " where …" condition kept in m_condition; each later reload runs it again
 * quietly and reselects a row by company number, so writes through this window, writes by other
 * windows (WriteWatch, rowsRewritten) and a replaced database all keep the user's search and
 * place. The constructor sets the top row at design positions widened to fit their text;
 * layoutControls, run on every resize, stretches the grid and aligns the bottom buttons to its
 * right edge.
 */
#include "ui/company/mdiCompany.h"

#include "core/AppSettings.h"
#include "core/JetSql.h"
#include "core/Maintenance.h"
#include "core/NumberText.h"
#include "core/Prompt.h"
#include "core/modDBCommand.h"
#include "core/ui/FillGrid.h"
#include "core/ui/Grid.h"
#include "core/ui/TextBox.h"
#include "records/CompanyRecord.h"
#include "records/ConfirmDelete.h"
#include "records/Initials.h"
#include "records/WriteWatch.h"
#include "ui/company/frmCompanyForm.h"

#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QStyleOptionComboBox>
#include <QTimer>
#include <algorithm>

namespace {
// Sizes in pixels, from the window's twips (15 twips a pixel).
constexpr int kMinWidth = 8430 / 15;
// The 8430 twips above give 562 px and these 4500 give 300 px; integer division drops any
// remainder.
constexpr int kMinHeight = 4500 / 15;
// 4 px, the margin on the left and right of the grid and under the bottom buttons.
constexpr int kEdge = 60 / 15;
// 8 px between neighbouring bottom buttons.
constexpr int kGap = 120 / 15;
// The grid's top; layoutControls takes the same 36 px off below the grid, where the bottom buttons
// sit.
constexpr int kGridTop = 36;
constexpr int kButtonWidth = 72;
constexpr int kButtonHeight = 26;
const QString kTable = QStringLiteral(" [企业]");
// Shown as edit text while no field is chosen, and the text the drop-down's width is sized for.
const QString kHint = QStringLiteral("这里选择需要进行查询的条件");
// Appended after the field names, so it is always the last item.
const QString kAllFields = QStringLiteral("全部字段");

// Trims the drop-down's text when focus leaves it; the list is the only way to choose.
class ItemFocusOut final : public QObject {
public:
    explicit ItemFocusOut(QComboBox* box) : QObject(box), m_box(box) {}
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::FocusOut && m_box->currentText() != m_box->currentText().trimmed())
            m_box->setEditText(m_box->currentText().trimmed());
        // Returning false lets the drop-down still receive its own focus-out.
        return false;
    }

private:
    QComboBox* m_box;
};
} // namespace

mdiCompany::mdiCompany(QWidget* parent)
    : QWidget(parent), m_grid(new Grid(this)), m_item(new QComboBox(this)), m_keyword(new QLineEdit(this)) {
    setObjectName(QStringLiteral("mdiCompany"));
    setWindowTitle(QStringLiteral("企业单位信息列表"));
    setMinimumSize(kMinWidth, kMinHeight);
    m_grid->setObjectName(QStringLiteral("grdCompanyList"));

    auto button = [this](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };
    auto* label1 = new QLabel(QStringLiteral("查询条件："), this);
    label1->setObjectName(QStringLiteral("Label1"));
    auto* label2 = new QLabel(QStringLiteral("关键字："), this);
    label2->setObjectName(QStringLiteral("Label2"));
    m_item->setObjectName(QStringLiteral("cboQueryItem"));
    m_item->setEditable(true);
    // Editable yet read-only: the box can show kHint, which is no item, while the list stays the
    // only way to change it.
    m_item->lineEdit()->setReadOnly(true);
    m_item->setInsertPolicy(QComboBox::NoInsert);
    // The filter is parented to the drop-down, so it is deleted with it.
    m_item->installEventFilter(new ItemFocusOut(m_item));
    m_keyword->setObjectName(QStringLiteral("txtKeyword"));
    m_keyword->setPlaceholderText(QStringLiteral("请输入查询关键字"));
    PrepareTextBox(m_keyword);
    m_query = button("cmdQuery", QStringLiteral("查询企业"));
    m_clear = button("ExBtn1", QStringLiteral("..."));
    m_add = button("cmdAddCompany", QStringLiteral("添加企业"));
    m_edit = button("cmdEditCompany", QStringLiteral("修改企业"));
    m_del = button("cmdDelCompany", QStringLiteral("删除企业"));
    m_person = button("cmdPersonList", QStringLiteral("所属员工"));
    m_visits = button("cmdVisitList", QStringLiteral("拜访记录"));
    m_visitAdd = button("cmdVisitAdd", QStringLiteral("添加拜访"));

    // Design-time places; the resize layout moves the grid and the bottom row. The condition
    // list is as wide as its hint, and the window at least as wide as the top row.
    QStyleOptionComboBox opt;
    opt.initFrom(m_item);
    opt.editable = true;
    // The width the style gives a combo box holding the hint plus 8 px, never under 146 px.
    const int itemWidth = std::max(
        146, m_item->style()
                 ->sizeFromContents(QStyle::CT_ComboBox, &opt,
                                    QSize(m_item->fontMetrics().horizontalAdvance(kHint) + 8, 24), m_item)
                 .width());
    int x = kEdge;
    // Each call places a widget at x and moves x past it plus a 4 px gap, so the top row is laid
    // left to right in call order.
    auto place = [&x](QWidget* w, int y, int width, int height) {
        w->setGeometry(x, y, width, height);
        x += width + 4;
    };
    // Nothing narrower than its text: the design widths grow with a larger font.
    auto fit = [](QWidget* w, int width) { return std::max(width, w->sizeHint().width()); };
    place(label1, 6, fit(label1, 60), 24);
    place(m_item, 6, itemWidth, 24);
    place(label2, 6, fit(label2, 48), 24);
    place(m_keyword, 6,
          std::max(110, m_keyword->fontMetrics().horizontalAdvance(m_keyword->placeholderText()) + 16), 24);
    place(m_query, 5, fit(m_query, 72), kButtonHeight);
    place(m_clear, 5, 24, kButtonHeight);
    place(m_person, 5, fit(m_person, kButtonWidth), kButtonHeight);
    // The larger of 562 px and the top row's end plus the edge, e.g. a row ending at 600 gives
    // 604.
    const int minWidth = std::max(kMinWidth, x + kEdge);
    setMinimumSize(minWidth, kMinHeight);
    // The 200 px height is temporary; layoutControls sets the real height.
    m_grid->setGeometry(kEdge, kGridTop, minWidth - 2 * kEdge, 200);
    // Only sized here; layoutControls moves them into place.
    for (QPushButton* b : {m_add, m_edit, m_del, m_visits, m_visitAdd})
        b->resize(kButtonWidth, kButtonHeight);

    // Focus leaving the keyword tidies it through keywordLeft.
    m_keyword->installEventFilter(this);
    connect(m_keyword, &QLineEdit::returnPressed, this, &mdiCompany::query);
    connect(m_item, &QComboBox::activated, this, [this] { m_keyword->setFocus(); });
    connect(m_query, &QPushButton::clicked, this, &mdiCompany::query);
    // Clears both halves of the search without reloading; the next query then lists every company
    // because the index is -1.
    connect(m_clear, &QPushButton::clicked, this, [this] {
        m_item->setCurrentIndex(-1);
        m_item->setEditText(QString());
        m_keyword->clear();
    });
    connect(m_add, &QPushButton::clicked, this, &mdiCompany::addCompany);
    connect(m_edit, &QPushButton::clicked, this, &mdiCompany::editCompany);
    connect(m_del, &QPushButton::clicked, this, &mdiCompany::deleteCompany);
    connect(m_person, &QPushButton::clicked, this, &mdiCompany::personList);
    connect(m_visits, &QPushButton::clicked, this, &mdiCompany::visitList);
    connect(m_visitAdd, &QPushButton::clicked, this, &mdiCompany::visitAdd);
    // A double-click edits only when the ClickEdit setting is on.
    connect(m_grid, &Grid::DblClick, this, [this] {
        if (AppSettings.ClickEdit)
            editCompany();
    });

    resize(minWidth, 400);
    loadAll();
    // A restore or compaction replaced the file under the list: show what it holds now.
    connect(Maintenance::notifier(), &Maintenance::Notifier::databaseReplaced, this, [this] { loadAll(); });
    // The initials were recomputed, or another window wrote companies: show what the file holds.
    connect(Records::notifier(), &Records::Notifier::rowsRewritten, this, [this](const QString& table) {
        if (table == Records::CompanyRecord::definition().name)
            refresh();
    });
    // Refreshes on writes to the company table; begin and end bracket this window's own dialogs,
    // which reload afterwards themselves.
    m_writes = new Records::WriteWatch(
        Records::CompanyRecord::definition().name, [this] { refresh(); }, this);
    loadFieldNames();
    updateHookButtons();
    layoutControls();
}

QSize mdiCompany::sizeHint() const {
    // The minimum width, 400 high, as the constructor resizes to.
    return {minimumWidth(), 400};
}

// Clears the kept search, so later reloads list every row too.
void mdiCompany::loadAll(const QString& table) {
    m_condition.clear();
    FillGrid(*m_grid, table, QString());
}

void mdiCompany::load(const QString& condition, bool quiet) {
    // Cleared first so an older error is not taken for this load's result.
    SqlMessage.clear();
    FillGrid(*m_grid, kTable, condition, quiet ? NoDataNotice::Quiet : NoDataNotice::Show);
    // A failed search leaves the list and the search it shows as they were.
    if (!IsSqlError(SqlMessage))
        m_condition = condition;
}

void mdiCompany::LoadCondition(const QString& condition) {
    load(condition);
}

// With m_condition " where [企业名称] like …", include and key 42 give " where ([企业名称] like …) or
// [企业编号]=42"; mid(5) drops the word where. An empty search already lists every row and is not
// widened.
void mdiCompany::reload(qint64 key, bool include, int place) {
    QString condition = m_condition;
    const QString keyText = QString::number(key);
    const QString where = condition.trimmed();
    if (include && key > 0 && where.startsWith(QLatin1String("where"), Qt::CaseInsensitive))
        condition = QStringLiteral(" where (") + where.mid(5) + QStringLiteral(") or [企业编号]=") + keyText;
    // load records the widened condition, so the user's own search is restored afterwards and the
    // extra or-clause never outlives this reload.
    const QString kept = m_condition;
    load(condition, true);
    m_condition = kept;
    m_grid->SelectKept(key, place);
}

void mdiCompany::refresh() {
    const int row = m_grid->Row();
    // Key 0 when no data row is current; include is false because the current row already came
    // from the search.
    reload(row > 0 ? m_grid->TextMatrix(row, 0).toLongLong() : 0, false, row);
}

void mdiCompany::loadFieldNames() {
    SqlMessage.clear();
    // Only the column names of this query are used; its rows are not read.
    RecordsetPtr rs = ExecuteSql(QStringLiteral("select * from [企业] where [企业编号]=0"), SqlMessage);
    if (IsSqlError(SqlMessage) || !rs) {
        Prompt::error(SqlMessage);
    } else {
        m_item->addItems(rs->FieldNames());
        rs->Close();
    }
    // Added even when reading the field names failed.
    m_item->addItem(kAllFields);
    // Index -1 with the hint as edit text is the state query treats as no field chosen.
    m_item->setCurrentIndex(-1);
    m_item->setEditText(kHint);
}

bool mdiCompany::isCompanyNumberItem() const {
    // The first field name read from 企业 is taken as the company number column.
    return m_item->count() > 0 && m_item->currentText() == m_item->itemText(0);
}

void mdiCompany::keywordLeft() {
    const QString t = m_keyword->text().trimmed();
    if (isCompanyNumberItem()) {
        // For the number field a keyword that parses is rewritten from its value, so one read as 7
        // is shown as "7".
        if (const auto n = NumberText::toLong(t)) {
            m_keyword->setText(QString::number(*n));
            return;
        }
    }
    // Otherwise only trimmed, and setText is skipped when nothing would change.
    if (t != m_keyword->text())
        m_keyword->setText(t);
}

bool mdiCompany::eventFilter(QObject* watched, QEvent* e) {
    if (watched == m_keyword && e->type() == QEvent::FocusOut)
        keywordLeft();
    return QWidget::eventFilter(watched, e);
}

void mdiCompany::query() {
    keywordLeft();
    const QString item = m_item->currentText().trimmed();
    const QString keyword = m_keyword->text().trimmed();
    // No field chosen (the list still shows its hint): every company.
    if (item.isEmpty() || m_item->currentIndex() < 0) {
        loadAll();
        return;
    }
    // A number search is an exact match; a keyword that does not parse shows an error and leaves
    // the list as it was.
    if (isCompanyNumberItem()) {
        const auto n = NumberText::toLong(keyword);
        if (!n) {
            Prompt::error(QStringLiteral("只能输入数字！"));
            return;
        }
        LoadCondition(QStringLiteral(" where [") + item + QStringLiteral("]=") + QString::number(*n));
        return;
    }
    // A name also matches by its initials ("hx" finds 华信); 全部字段 looks in every text column.
    const Records::Table& table = Records::CompanyRecord::definition();
    QStringList columns;
    if (item == kAllFields) {
        // 全部字段 tests only the columns the record definition marks as Text.
        for (int i = 0; i < table.columns.size(); ++i)
            if (table.kinds.value(i) == Records::Kind::Text)
                columns << table.columns[i];
    } else {
        columns << item;
        // Column 0 of the definition is the name and column 1 its initials, so a name search
        // yields two tests joined by or.
        if (item == table.columns.value(0))
            columns << table.columns.value(1);
    }
    QStringList tests;
    for (const QString& c : columns)
        tests << QLatin1Char('[') + c + QLatin1Char(']') + SqlQuote::like(keyword);
    LoadCondition(QStringLiteral(" where ") + tests.join(QStringLiteral(" or ")));
}

void mdiCompany::addCompany() {
    frmAddCompany dialog(this);
    // The watch is held open around the dialog, and the key it reports is the company the dialog
    // wrote.
    m_writes->begin();
    Prompt::exec(dialog);
    const qint64 written = m_writes->end();
    // The search stays; the new company is listed and current.
    reload(written, true, m_grid->Row());
}

void mdiCompany::editCompany() {
    const int row = m_grid->Row();
    if (row < 1)
        return;
    const QString number = m_grid->TextMatrix(row, 0);
    if (number.isEmpty())
        return;
    // Set before frmEditCompany is constructed, since its constructor reads SelectedId.
    SelectedId = number.toLong();
    QStringList cells;
    // Every grid column, cell 0 being the number; fill uses cells 1 to 10.
    for (int c = 0; c < m_grid->Cols(); ++c)
        cells << m_grid->TextMatrix(row, c);
    frmEditCompany dialog(this);
    dialog.fill(cells);
    m_writes->begin();
    Prompt::exec(dialog);
    m_writes->end();
    // include keeps the edited company listed even when its new values fall outside the search.
    reload(number.toLongLong(), true, row);
}

void mdiCompany::deleteCompany() {
    const int row = m_grid->Row();
    if (row < 1)
        return;
    const QString name = m_grid->TextMatrix(row, 1);
    const qint64 id = m_grid->TextMatrix(row, 0).toLongLong();
    // The row below takes the selection (the one above when the last row goes).
    const int next = row + 1 < m_grid->Rows() ? row + 1 : row - 1;
    const qint64 nextId = next > 0 ? m_grid->TextMatrix(next, 0).toLongLong() : 0;
    m_writes->begin();
    const auto status =
        Records::confirmAndDelete(QStringLiteral("你确定要删除企业 ") + name + QStringLiteral(" 的信息吗？"),
                                  [id] { return Records::CompanyStore().remove(id); });
    // end runs before the status check, so the watch is closed even when the user declines.
    m_writes->end();
    if (!status)
        return;
    reload(nextId, false, row);
}

void mdiCompany::personList() {
    const int row = m_grid->Row();
    if (row < 1) {
        Prompt::error(QStringLiteral("你必须先选择一个企业！"));
        return;
    }
    // An empty hook leaves its button disabled, and this check covers a call that comes anyway.
    if (ShowStaff)
        ShowStaff(m_grid->TextMatrix(row, 0).toLong());
}

void mdiCompany::visitList() {
    const int row = m_grid->Row();
    if (row < 1 || m_grid->TextMatrix(row, 1).isEmpty() || !ShowVisits)
        return;
    ShowVisits(m_grid->TextMatrix(row, 0).toLong(), m_grid->TextMatrix(row, 1));
}

void mdiCompany::visitAdd() {
    const int row = m_grid->Row();
    if (row < 1 || m_grid->TextMatrix(row, 0).isEmpty() || !AddVisit)
        return;
    SelectedId = m_grid->TextMatrix(row, 0).toLong();
    AddVisit(SelectedId, m_grid->TextMatrix(row, 1));
}

void mdiCompany::updateHookButtons() {
    // Run at construction and on every show, since other libraries may set the hooks later.
    m_person->setEnabled(bool(ShowStaff));
    m_visits->setEnabled(bool(ShowVisits));
    m_visitAdd->setEnabled(bool(AddVisit));
}

void mdiCompany::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    updateHookButtons();
    // A search starts with choosing its field.
    if (!e->spontaneous() && !m_shownOnce) {
        m_shownOnce = true;
        m_item->setFocus();
    }
}

void mdiCompany::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // While the containing window is minimized the layout is skipped, so the controls keep their
    // last normal geometry.
    if (window() != this && window()->isMinimized())
        return;
    layoutControls();
}

void mdiCompany::layoutControls() {
    const int w = width();
    const int h = height();
    const QRect g = m_grid->geometry();
    // The grid's left and top serve as its right and bottom margins too: width w - 8, height h -
    // 72.
    m_grid->setGeometry(g.left(), g.top(), w - 2 * g.left(), h - 2 * g.top());
    const int top = h - kEdge - m_person->height();
    // m_visitAdd ends kEdge inside the grid's right edge; each further button goes one button
    // width plus 8 px left of the one placed before it, giving 添加企业 … 添加拜访 from left to right.
    int left = m_grid->x() + m_grid->width() - m_person->width() - kEdge;
    m_visitAdd->move(left, top);
    QPushButton* before = m_visitAdd;
    for (QPushButton* b : {m_visits, m_del, m_edit, m_add}) {
        left = before->x() - before->width() - kGap;
        b->move(left, top);
        before = b;
    }
}
