/*
 * Shows the visits in [拜访] in a grid under a query row: a field list, a keyword, and an optional
 * range of work start dates, with add, edit, delete and exit buttons below. A search becomes a "
 * where …" filter held in m_filter without the range. load adds the range and fills the grid, and
 * reloadKeeping runs the held search again after a write, keeping a chosen row current. The
 * window's own dialogs are bracketed by m_writes->begin() and end(), after which it reloads
 * itself; writes from other windows go through refresh, and a replaced database reloads the full
 * list.
 */
#include "ui/visit/mdiVisit.h"

#include "core/AppSettings.h"
#include "core/Clock.h"
#include "core/DateText.h"
#include "core/JetSql.h"
#include "core/Maintenance.h"
#include "core/NumberText.h"
#include "core/Prompt.h"
#include "core/modDBCommand.h"
#include "core/ui/FillGrid.h"
#include "core/ui/Grid.h"
#include "core/ui/WindowHelpers.h"
#include "records/ConfirmDelete.h"
#include "records/Notifier.h"
#include "records/VisitRecord.h"
#include "records/WriteWatch.h"
#include "ui/visit/VisitQuery.h"
#include "ui/visit/VisitWidgets.h"
#include "ui/visit/frmAddVisit.h"
#include "ui/visit/frmEditVisit.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace {
const QString kTable = QStringLiteral(" [拜访]");
const QString kAllFields = QStringLiteral("全部字段");

// Drops typed keys so the query item comes only from the list.
class DiscardTyping final : public QObject {
public:
    using QObject::QObject;
    // Swallows only key presses that produce a printable character, so the list's text cannot be
    // typed. Arrows, Tab, Enter and other non-printing keys still reach the combo box.
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::KeyPress) {
            const QString t = static_cast<QKeyEvent*>(e)->text();
            if (!t.isEmpty() && t.at(0).isPrint())
                return true;
        }
        return QObject::eventFilter(o, e);
    }
};

// Positions are indices in cboQueryItem, which follow the column order of [拜访]. The commas make
// the match exact: position 1 gives ",1,", which is not found even though "1" appears in ",10,",
// while 12 gives ",12,", which is.
bool isDateItem(int position) {
    return QStringLiteral(",6,9,10,12,13,")
        .contains(QLatin1Char(',') + QString::number(position) + QLatin1Char(','));
}

// 1320 × 450 twips at 15 per pixel gives 88 × 30 pixels.
QPushButton* commandButton(const QString& name, const QString& caption, QWidget* parent) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setFixedSize(1320 / 15, 450 / 15);
    return b;
}
} // namespace

mdiVisit::mdiVisit(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("mdiVisit"));
    setWindowTitle(QStringLiteral("拜访日程记录"));

    auto* label1 = new QLabel(QStringLiteral("查询条件："), this);
    label1->setObjectName(QStringLiteral("Label1"));
    cboQueryItem = new QComboBox(this);
    cboQueryItem->setObjectName(QStringLiteral("cboQueryItem"));
    cboQueryItem->setToolTip(QStringLiteral("这里选择需要进行查询的条件"));
    cboQueryItem->installEventFilter(new DiscardTyping(cboQueryItem));
    auto* label2 = new QLabel(QStringLiteral("关键字："), this);
    label2->setObjectName(QStringLiteral("Label2"));
    txtKeyword = new QLineEdit(this);
    txtKeyword->setObjectName(QStringLiteral("txtKeyword"));
    txtKeyword->setToolTip(QStringLiteral("请输入查询关键字"));
    auto* exBtn1 = new QPushButton(QStringLiteral("..."), this);
    exBtn1->setObjectName(QStringLiteral("ExBtn1"));
    exBtn1->setFixedWidth(32);
    auto* label3 = new QLabel(QStringLiteral("从"), this);
    label3->setObjectName(QStringLiteral("Label3"));
    auto* label4 = new QLabel(QStringLiteral("到"), this);
    label4->setObjectName(QStringLiteral("Label4"));
    auto* cmdQuery = new QPushButton(QStringLiteral("查询记录"), this);
    cmdQuery->setObjectName(QStringLiteral("cmdQuery"));
    auto* cmdAllDates = new QPushButton(QStringLiteral("全部日期"), this);
    cmdAllDates->setObjectName(QStringLiteral("cmdAllDates"));
    cmdAllDates->setToolTip(QStringLiteral("清除日期范围，列出所有日期的记录"));

    auto* top = new QHBoxLayout;
    top->addWidget(label1);
    top->addWidget(cboQueryItem, 2);
    top->addWidget(label2);
    top->addWidget(txtKeyword, 2);
    top->addWidget(exBtn1);
    // Both pickers start at today, but the boxes and m_range stay empty, so no range applies until
    // a date is picked.
    const QDate today = Clock::get().today();
    for (int i = 0; i < 2; ++i) {
        txtDayQuery[i] = new QLineEdit(this);
        txtDayQuery[i]->setObjectName(QStringLiteral("txtDayQuery_%1").arg(i));
        txtDayQuery[i]->setReadOnly(true);
        txtDayQuery[i]->setToolTip(QStringLiteral("请输入查询关键字"));
        // Wide enough for a ten-character date, plus a margin for the frame.
        txtDayQuery[i]->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("2026-12-31")) + 12);
        dpQuery[i] = new VisitUi::DatePicker(this);
        dpQuery[i]->setObjectName(QStringLiteral("dpQuery_%1").arg(i));
        dpQuery[i]->setDate(today);
        connect(dpQuery[i], &VisitUi::DatePicker::picked, this,
                [this, i](const QDate& d) { pickRange(i, d); });
        auto* box = new QHBoxLayout;
        box->setSpacing(0);
        box->addWidget(txtDayQuery[i], 1);
        box->addWidget(dpQuery[i]);
        top->addWidget(i == 0 ? label3 : label4);
        top->addLayout(box, 1);
    }
    top->addWidget(cmdAllDates);
    top->addWidget(cmdQuery);

    grdVisitList = new Grid(this);
    grdVisitList->setObjectName(QStringLiteral("grdVisitList"));

    auto* cmdAddVisit = commandButton(QStringLiteral("cmdAddVisit"), QStringLiteral("添加拜访"), this);
    auto* cmdEditVisit = commandButton(QStringLiteral("cmdEditVisit"), QStringLiteral("修改记录"), this);
    auto* cmdDelVisit = commandButton(QStringLiteral("cmdDelVisit"), QStringLiteral("删除记录"), this);
    auto* cmdVisitOut = commandButton(QStringLiteral("cmdVisitOut"), QStringLiteral("退    出"), this);
    auto* bottom = new QHBoxLayout;
    bottom->setSpacing(120 / 15);
    bottom->addStretch();
    for (QPushButton* b : {cmdAddVisit, cmdEditVisit, cmdDelVisit, cmdVisitOut})
        bottom->addWidget(b);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(grdVisitList, 1);
    layout->addLayout(bottom);
    // At least 9700 × 4500 twips; opens 9700 wide.
    setMinimumSize(9700 / 15, 4500 / 15);
    resize(9700 / 15, 6000 / 15);

    connect(cmdQuery, &QPushButton::clicked, this, &mdiVisit::query);
    connect(cmdAllDates, &QPushButton::clicked, this, &mdiVisit::clearRange);
    connect(txtKeyword, &QLineEdit::returnPressed, this, &mdiVisit::query);
    // With no item selected, the next query lists every row.
    connect(exBtn1, &QPushButton::clicked, this, [this] {
        cboQueryItem->setCurrentIndex(-1);
        txtKeyword->clear();
    });
    connect(cmdAddVisit, &QPushButton::clicked, this, &mdiVisit::addVisit);
    connect(cmdEditVisit, &QPushButton::clicked, this, &mdiVisit::editVisit);
    connect(cmdDelVisit, &QPushButton::clicked, this, &mdiVisit::deleteVisit);
    connect(cmdVisitOut, &QPushButton::clicked, this, [this] { CloseChildWindow(this); });
    // A double-click edits only when the ClickEdit setting is on.
    connect(grdVisitList, &Grid::DblClick, this, [this] {
        if (AppSettings.ClickEdit)
            editVisit();
    });

    // The first list is unfiltered, so no range applies to it.
    load(QString());
    // A restore or compaction replaced the file under the list: show what it holds now.
    connect(Maintenance::notifier(), &Maintenance::Notifier::databaseReplaced, this,
            [this] { load(QString()); });
    // Another window wrote visits (an add from the menu or a company, an import): show them.
    m_writes = new Records::WriteWatch(
        Records::VisitRecord::definition().name, [this] { refresh(); }, this);
    SqlMessage.clear();
    // Only the field names of this result are read, to fill the query list in column order.
    SqlText = QStringLiteral("select * from [拜访] where [ID]=0");
    auto rs = ExecuteSql(SqlText, SqlMessage);
    if (IsSqlError(SqlMessage) || !rs) {
        Prompt::error(SqlMessage);
    } else {
        for (int i = 0; i < rs->FieldCount(); ++i) {
            cboQueryItem->addItem(rs->FieldName(i));
            QCoreApplication::processEvents();
        }
        // Searches every text column; it is the last entry, after all the columns.
        cboQueryItem->addItem(kAllFields);
        rs->Close();
    }
    // With no item current, query() lists everything until the user picks one.
    cboQueryItem->setCurrentIndex(-1);
    cboQueryItem->setFocus();
}

// The boxes only show the range; it takes effect at the next query.
void mdiVisit::pickRange(int element, const QDate& d) {
    m_range[element] = d;
    txtDayQuery[element]->setText(DateText::format(d));
    // Both boxes are filled or neither: the other one takes the last picker's date.
    const int other = 1 - element;
    // Keeps both bounds set or both unset, which is why rangeCondition checks only m_range[0].
    // Picking a start first fills the end with the end picker's date, which is today until that
    // picker changes.
    if (!m_range[other].isValid()) {
        m_range[other] = dpQuery[1]->date();
        txtDayQuery[other]->setText(DateText::format(m_range[other]));
    }
}

// An unfiltered list ignores the range, so the grid is reloaded only when a search is shown. Key 0
// keeps the current row position.
void mdiVisit::clearRange() {
    for (int i = 0; i < 2; ++i) {
        m_range[i] = QDate();
        txtDayQuery[i]->clear();
    }
    // A search limited by the range lists all its dates now.
    if (!m_filter.isEmpty())
        reloadKeeping(0, false, grdVisitList->Row());
}

// An empty filter lists every row and ignores the range. m_filter changes only on success, so
// after a failed search, later reloads still repeat the last search that worked. quiet suppresses
// the no-data notice.
bool mdiVisit::load(const QString& filter, bool quiet) {
    SqlMessage.clear();
    FillGrid(*grdVisitList, kTable, filter.isEmpty() ? QString() : filter + rangeCondition(),
             quiet ? NoDataNotice::Quiet : NoDataNotice::Show);
    if (IsSqlError(SqlMessage))
        return false;
    m_filter = filter;
    return true;
}

// m_filter is restored afterwards, so the widened filter used here never becomes the shown search.
void mdiVisit::reloadKeeping(qint64 key, bool include, int place) {
    const QString keyText = QString::number(key);
    const QString kept = m_filter;
    // With no search, every row is listed anyway, so widening is needed only with a filter and a
    // real key.
    if (include && key > 0 && !m_filter.isEmpty()) {
        // Example: m_filter " where [ID]=5" trims to "where [ID]=5", and mid(5) leaves " [ID]=5".
        // The grid then gets " where (( [ID]=5) and [工作开始时间]>=#…#…) or [ID]=12" for key 12.
        const QString where = m_filter.trimmed().mid(5); // after "where"
        SqlMessage.clear();
        FillGrid(*grdVisitList, kTable,
                 QStringLiteral(" where ((") + where + QLatin1Char(')') + rangeCondition() +
                     QStringLiteral(") or [ID]=") + keyText,
                 NoDataNotice::Quiet);
    } else {
        load(m_filter, true);
    }
    m_filter = kept;
    grdVisitList->SelectKept(key, place);
}

// Row 0 is the header, and column 0 holds the ID. With no row selected, key 0 makes SelectKept
// fall back to the same position.
void mdiVisit::refresh() {
    const int row = grdVisitList->Row();
    reloadKeeping(row > 0 ? grdVisitList->TextMatrix(row, 0).toLongLong() : 0, false, row);
}

// Dates go between # signs as Jet date literals. Example: 2026-8-1 to 2026-8-1 gives ">=#2026-8-1#
// and <=#2026-8-1#".
QString mdiVisit::rangeCondition() const {
    if (!m_range[0].isValid())
        return QString();
    // Both bounds count: a one-day range finds that day's visits.
    return QStringLiteral(" and [工作开始时间]>=#") + DateText::format(m_range[0]) +
           QStringLiteral("# and [工作开始时间]<=#") + DateText::format(m_range[1]) + QLatin1Char('#');
}

void mdiVisit::query() {
    const QString item = cboQueryItem->currentText();
    const int position = cboQueryItem->currentIndex();
    const QString keyword = txtKeyword->text();
    // Without a query item, the full list is shown, whatever the keyword or range.
    if (item.isEmpty() || position < 0) {
        load(QString());
        return;
    }
    if (keyword.isEmpty()) {
        Prompt::error(QStringLiteral("请输入待搜索的关键字！"));
        txtKeyword->setFocus();
        return;
    }
    QString filter = QStringLiteral(" where [") + item + QLatin1Char(']');
    // Checked before the positions because this entry sits after all the columns. Each text column
    // gets a like test from SqlQuote::like, and the tests are joined with or.
    if (item == kAllFields) {
        // Every text column holds the keyword somewhere.
        const Records::Table& table = Records::VisitRecord::definition();
        QStringList tests;
        for (int i = 0; i < table.columns.size(); ++i)
            if (table.kinds.value(i) == Records::Kind::Text)
                tests << QLatin1Char('[') + table.columns[i] + QLatin1Char(']') + SqlQuote::like(keyword);
        filter = QStringLiteral(" where (") + tests.join(QStringLiteral(" or ")) + QLatin1Char(')');
    } else if (position == 0) {
        const auto number = NumberText::toLong(keyword);
        if (!number) {
            Prompt::error(QStringLiteral("只能输入数字！"));
            txtKeyword->setFocus();
            return;
        }
        filter += QLatin1Char('=') + QString::number(*number);
    } else if (isDateItem(position)) {
        const auto date = DateText::parse(keyword);
        if (!date) {
            Prompt::error(QStringLiteral("“") + keyword +
                          QStringLiteral("”不是有效的日期，请按 2026-8-1 的格式输入！"));
            txtKeyword->setFocus();
            return;
        }
        filter += QStringLiteral("=#") + DateText::format(*date) + QLatin1Char('#');
    } else {
        // Other columns are compared as quoted text; a keyword of only spaces is searched as "0".
        filter +=
            QLatin1Char('=') + SqlQuote::text(keyword.trimmed().isEmpty() ? QStringLiteral("0") : keyword);
    }
    load(filter);
}

// end() returns the key written, so a value above 0 means a row was added. include keeps the new
// row listed and current even when the search would not find it.
void mdiVisit::addVisit() {
    frmAddVisit form(this);
    m_writes->begin();
    Prompt::exec(form);
    const qint64 written = m_writes->end();
    // The search stays; a new visit is listed and current.
    if (written > 0)
        reloadKeeping(written, true, grdVisitList->Row());
}

void mdiVisit::editVisit() {
    const int row = grdVisitList->Row();
    // Row 0 is the header, and an empty ID cell means there is no data row to edit.
    if (row < 1 || grdVisitList->TextMatrix(row, 0).isEmpty())
        return;
    SelectedId = grdVisitList->TextMatrix(row, 0).toLong();
    frmEditVisit form(this, SelectedId);
    QStringList cells;
    // Columns 1 to 16 are passed in grid order, matching what setColumns expects.
    for (int c = 1; c <= 16; ++c)
        cells << grdVisitList->TextMatrix(row, c);
    form.setColumns(cells);
    m_writes->begin();
    Prompt::exec(form);
    m_writes->end();
    // Reloads even after a cancel. include keeps the edited row listed even when the change takes
    // it out of the search.
    reloadKeeping(SelectedId, true, row);
}

void mdiVisit::deleteVisit() {
    const int row = grdVisitList->Row();
    if (row < 1 || grdVisitList->TextMatrix(row, 0).isEmpty())
        return;
    const QString number = grdVisitList->TextMatrix(row, 0);
    const qint64 id = number.toLongLong();
    // The row below takes the selection (the one above when the last row goes).
    const int next = row + 1 < grdVisitList->Rows() ? row + 1 : row - 1;
    const qint64 nextId = next > 0 ? grdVisitList->TextMatrix(next, 0).toLongLong() : 0;
    m_writes->begin();
    const auto status = Records::confirmAndDelete(QStringLiteral("你确定要删除编号为 ") + number +
                                                      QStringLiteral(" 的日程信息吗？"),
                                                  [id] { return Records::VisitStore().remove(id); });
    m_writes->end();
    // A failed delete leaves the list as it is, with the row still selected.
    if (!status || *status == Records::DeleteStatus::Failed)
        return;
    // The deleted row is gone, so nothing needs to be forced into the list; include is false.
    reloadKeeping(nextId, false, row);
}
