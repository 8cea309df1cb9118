/*
 * Lists the contact table in a grid and keeps that grid in step with the database. The constructor
 * builds the search bar, the grid and the command buttons, loads every contact, and fills the
 * field list from an empty query. Searches, reloads and refreshes all go through load. load fills
 * the grid from ListSource and keeps the condition as the current search only when the SQL
 * succeeds. reloadKeeping reruns that search with one row pinned. Add, edit, delete and card scans
 * call m_writes begin before their dialog and end after it, and the written key becomes the
 * current row. The visit and scan buttons call static hooks and are enabled only while those hooks
 * are set.
 */
#include "ui/contact/mdiLinkMan.h"

#include "calendar/clsdate.h"
#include "core/AppSettings.h"
#include "core/DateText.h"
#include "core/JetSql.h"
#include "core/Maintenance.h"
#include "core/NumberText.h"
#include "core/Prompt.h"
#include "core/modDBCommand.h"
#include "core/ui/FillGrid.h"
#include "core/ui/Grid.h"
#include "records/ConfirmDelete.h"
#include "records/ContactRecord.h"
#include "records/Initials.h"
#include "records/WriteWatch.h"
#include "ui/company/mdiCompany.h"
#include "ui/contact/frmAddLinkMan.h"
#include "ui/contact/frmEditLinkMan.h"
#include "ui/main/mdiTobrin.h"

#include <QClipboard>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace {
// Column positions shared by the grid and the field combo box, which both list the 联系人 fields in
// table order with the key at 0. kColLunar is the 农历生日 column that ListSource appends after the
// 联系人 columns.
constexpr int kColName = 1;
constexpr int kColBirthday = 11;
constexpr int kColCompany = 18;
constexpr int kColLunar = 25;
// Added after the field names as the last combo item; query reads it as a search of every text
// column.
const QString kAllFields = QStringLiteral("全部字段");

QPushButton* button(QWidget* parent, const char* name, const QString& caption) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

} // namespace

// The columns of 联系人 and after them 农历生日, "农历三月初八" where a lunar birthday holds (its
// 公历生日 still the contact's 生日). The engine makes the text from the names: the list of a
// million rows pays one lookup a row, no call back into the program.
QString mdiLinkMan::ListSource() {
    // Built on the first call and reused afterwards. The CASE arms map months 1 to 12 and days 1
    // to 30 to their lunar names. A contact with no matching 农历生日 row, or with a month or day
    // outside those ranges, gets NULL. The join also requires 公历生日 to equal the contact's current
    // 生日, so after the birthday changes no lunar text shows until a matching row exists. 闰 is
    // added before the month when 闰月 is true.
    static const QString text = [] {
        QString months, days;
        for (int m = 1; m <= 12; ++m)
            months += QStringLiteral(" WHEN %1 THEN '%2'").arg(m).arg(clsdate::lunarMonthName(m));
        for (int d = 1; d <= 30; ++d)
            days += QStringLiteral(" WHEN %1 THEN '%2'").arg(d).arg(clsdate::lunarDayName(d));
        return QStringLiteral(
                   " (SELECT c.*, CASE WHEN s.[农历月] BETWEEN 1 AND 12 AND s.[农历日] BETWEEN 1 AND 30 "
                   "THEN '农历' || CASE WHEN s.[闰月] THEN '闰' ELSE '' END || CASE s.[农历月]%1 END || "
                   "CASE s.[农历日]%2 END END AS [农历生日] FROM [联系人] c LEFT JOIN [农历生日] s ON "
                   "s.[联系人编号]=c.[联系人编号] AND s.[公历生日]=c.[生日])")
            .arg(months, days);
    }();
    return text;
}

// The grid is created in the initialiser list because load, called from the body, fills it.
mdiLinkMan::mdiLinkMan(QWidget* parent) : QWidget(parent), m_grid(new Grid(this)) {
    setObjectName(QStringLiteral("mdiLinkMan"));
    setWindowTitle(QStringLiteral("联系人信息列表"));
    m_grid->setObjectName(QStringLiteral("grdLinkManList"));

    auto* label1 = new QLabel(QStringLiteral("查询条件："), this);
    label1->setObjectName(QStringLiteral("Label1"));
    m_item = new QComboBox(this);
    m_item->setObjectName(QStringLiteral("cboQueryItem"));
    m_item->setToolTip(QStringLiteral("这里选择需要进行查询的条件"));
    m_item->setPlaceholderText(QStringLiteral("这里选择需要进行查询的条件"));
    m_item->setMinimumContentsLength(10);
    // eventFilter swallows printable keys on this box, so a field can only be picked from the
    // list.
    m_item->installEventFilter(this);
    auto* label2 = new QLabel(QStringLiteral("关键字："), this);
    label2->setObjectName(QStringLiteral("Label2"));
    m_keyword = new QLineEdit(this);
    m_keyword->setObjectName(QStringLiteral("txtKeyword"));
    m_keyword->setToolTip(QStringLiteral("请输入查询关键字"));
    m_keyword->setPlaceholderText(QStringLiteral("请输入查询关键字"));
    // On focus out, eventFilter trims the keyword and rewrites numbers for the numeric fields.
    m_keyword->installEventFilter(this);
    auto* clear = button(this, "ExBtn1", QStringLiteral("..."));
    clear->setToolTip(QStringLiteral("清除查询条件和关键字"));
    auto* queryButton = button(this, "cmdQuery", QStringLiteral("查询联系人"));
    auto* company = button(this, "cmdCompany", QStringLiteral("所属企业"));
    auto* top = new QHBoxLayout;
    top->addWidget(label1);
    top->addWidget(m_item);
    top->addWidget(label2);
    top->addWidget(m_keyword, 1);
    top->addWidget(clear);
    top->addWidget(queryButton);
    top->addWidget(company);

    // Right-aligned, 1320 × 450 twips each.
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    auto* addButton = button(this, "cmdAddLinkMan", QStringLiteral("添加联系人"));
    auto* editButton = button(this, "cmdEditLinkMan", QStringLiteral("修改联系人"));
    auto* delButton = button(this, "cmdDelLinkMan", QStringLiteral("删除联系人"));
    m_visitList = button(this, "cmdVisitList", QStringLiteral("约会记录"));
    m_visitAdd = button(this, "cmdVisitAdd", QStringLiteral("添加约会"));
    m_scan = button(this, "cmdScan", QStringLiteral("扫描名片"));
    m_scan->setToolTip(
        QStringLiteral("从名片的照片或扫描件识别联系人信息（也可以把图像拖到列表上，或按 Ctrl+V 粘贴）"));
    for (QPushButton* b : {m_scan, addButton, editButton, delButton, m_visitList, m_visitAdd}) {
        // 1320/15 by 450/15 gives 88 by 30 pixels.
        b->setFixedSize(1320 / 15, 450 / 15);
        bottom->addWidget(b);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_grid, 1);
    layout->addLayout(bottom);
    // 562 by 300 pixels, using the same twips-to-pixels division.
    setMinimumSize(8430 / 15, 4500 / 15);
    resize(760, 460);

    connect(clear, &QPushButton::clicked, this, [this] {
        // Index -1 brings back the placeholder; query then sees an empty item and lists every
        // contact.
        m_item->setCurrentIndex(-1);
        m_keyword->clear();
    });
    connect(queryButton, &QPushButton::clicked, this, &mdiLinkMan::query);
    connect(company, &QPushButton::clicked, this, &mdiLinkMan::showCompany);
    connect(addButton, &QPushButton::clicked, this, &mdiLinkMan::add);
    connect(m_scan, &QPushButton::clicked, this, [this] { scan(); });
    setAcceptDrops(true);
    // Boxes that take text keep their own paste.
    auto* paste = new QShortcut(QKeySequence::Paste, this, this, &mdiLinkMan::paste);
    // The shortcut works only while focus is inside this window, so Ctrl+V in another window does
    // not scan a card here.
    paste->setContext(Qt::WidgetWithChildrenShortcut);
    connect(editButton, &QPushButton::clicked, this, &mdiLinkMan::edit);
    connect(delButton, &QPushButton::clicked, this, &mdiLinkMan::remove);
    connect(m_grid, &Grid::DblClick, this, [this] {
        // Double-click opens the editor only when the ClickEdit setting is on.
        if (AppSettings.ClickEdit)
            edit();
    });
    connect(m_visitList, &QPushButton::clicked, this, [this] {
        const QString name = selectedName();
        // Each hook is checked before the call, because calling an empty std::function throws.
        if (!name.isEmpty() && ShowVisits)
            ShowVisits(name);
    });
    connect(m_visitAdd, &QPushButton::clicked, this, [this] {
        const QString name = selectedName();
        if (!name.isEmpty() && AddVisit)
            AddVisit(name);
    });
    // The hooks may be set after construction, so showEvent runs this check again.
    updateHookButtons();

    // The list loads before the field names are read. If that read fails below, the grid stays
    // filled and the combo box stays empty.
    reload();
    // A restore or compaction replaced the file under the list: show what it holds now.
    connect(Maintenance::notifier(), &Maintenance::Notifier::databaseReplaced, this, [this] { reload(); });
    // The initials were recomputed, or another window wrote contacts: show what the file holds.
    connect(Records::notifier(), &Records::Notifier::rowsRewritten, this, [this](const QString& table) {
        // Rewrites of other tables are ignored.
        if (table == Records::ContactRecord::definition().name)
            refresh();
    });
    // The callback refreshes the list after other windows write contacts. This window's own writes
    // sit between begin and end, and each command reloads afterwards with the written key.
    m_writes = new Records::WriteWatch(
        Records::ContactRecord::definition().name, [this] { refresh(); }, this);
    QString message;
    // This query is used only for its field names; its rows are not read.
    auto rs = ExecuteSql(QStringLiteral("select * from [联系人] where [联系人编号]=0"), message);
    if (IsSqlError(message) || !rs) {
        Prompt::error(message);
        return;
    }
    // Item i matches grid column i, which numberItem and kColCompany depend on.
    m_item->addItems(rs->FieldNames());
    m_item->addItem(kAllFields);
    m_item->setCurrentIndex(-1);
    rs->Close();
}

void mdiLinkMan::LoadCondition(const QString& condition) {
    // Not quiet: an empty result shows the no-data notice.
    load(condition);
}

void mdiLinkMan::load(const QString& condition, bool quiet) {
    // Cleared so that the check below sees only what this FillGrid call reports.
    SqlMessage.clear();
    FillGrid(*m_grid, ListSource(), condition, quiet ? NoDataNotice::Quiet : NoDataNotice::Show);
    // The lunar date is shown beside the Gregorian one.
    QHeaderView* header = m_grid->horizontalHeader();
    // Moves the lunar column to just after 生日, from visual 25 to 12. It is skipped once the column
    // is already there, and skipped when the grid has too few columns, such as after a failed
    // query.
    if (m_grid->Cols() > kColLunar && header->visualIndex(kColLunar) != kColBirthday + 1)
        header->moveSection(header->visualIndex(kColLunar), kColBirthday + 1);
    // A failed search leaves the list and the search it shows as they were.
    if (!IsSqlError(SqlMessage))
        m_condition = condition;
}

// Example: the search " where [姓名] like … order by [姓名]" with key 42 and include set. The order
// clause is cut off, and "where" is dropped by mid(5). The result is " where ( [姓名] like … ) or
// [联系人编号]=42 order by [姓名]". A condition without "where" already lists every row, so it is left as
// is, and so is a key of 0.
void mdiLinkMan::reloadKeeping(qint64 key, bool include, int place) {
    QString condition = m_condition;
    const QString keyText = QString::number(key);
    QString where = condition.trimmed();
    if (include && key > 0 && where.startsWith(QLatin1String("where"), Qt::CaseInsensitive)) {
        // The order clause goes after the whole condition.
        const QString order = orderClause();
        if (!order.isEmpty() && where.endsWith(order.trimmed()))
            where.chop(order.trimmed().size());
        condition = QStringLiteral(" where (") + where.mid(5) + QStringLiteral(") or [联系人编号]=") +
                    keyText + order;
    }
    // When load succeeds it stores the widened condition. Restoring the user's search stops the
    // extra key from carrying into later reloads.
    const QString kept = m_condition;
    load(condition, true);
    m_condition = kept;
    m_grid->SelectKept(key, place);
}

void mdiLinkMan::refresh() {
    const int row = m_grid->Row();
    // Row 0 is the header. With no data row selected the key is 0, and SelectKept falls back to
    // the row position.
    reloadKeeping(row > 0 ? m_grid->TextMatrix(row, 0).toLongLong() : 0, false, row);
}

QString mdiLinkMan::orderClause() const {
    return AppSettings.Sort ? QStringLiteral(" order by [姓名]") : QString();
}

void mdiLinkMan::reload() {
    load(orderClause());
}

// Combo index 0 (the key) and the company key hold numbers; every other field is searched as text
// or as a date.
bool mdiLinkMan::numberItem() const {
    const int pos = m_item->currentIndex();
    return pos == 0 || pos == kColCompany;
}

void mdiLinkMan::normaliseKeyword() {
    QString t = m_keyword->text().trimmed();
    // When the text parses as a number it is written back in plain digits, so a keyword of " 42 "
    // becomes "42".
    if (numberItem())
        if (const auto n = NumberText::toLong(t))
            t = QString::number(*n);
    // Set only when the text changed, which leaves the cursor and undo history alone.
    if (t != m_keyword->text())
        m_keyword->setText(t);
}

void mdiLinkMan::query() {
    normaliseKeyword();
    const QString item = m_item->currentText();
    const QString keyword = m_keyword->text();
    // The keyword is ignored here; with no field chosen, the search is dropped.
    if (item.isEmpty()) {
        reload();
        return;
    }
    const QString column = QStringLiteral(" where [") + item + QStringLiteral("]");
    QString filter;
    if (numberItem()) {
        const auto n = NumberText::toLong(keyword);
        // On bad input the error is shown and the list and the current search stay as they were.
        if (!n) {
            Prompt::error(QStringLiteral("只能输入数字！"));
            m_keyword->setFocus();
            return;
        }
        filter = column + QStringLiteral("=") + QString::number(*n);
    } else if (item == QStringLiteral("生日")) {
        const auto d = DateText::parse(keyword);
        if (!d) {
            Prompt::error(QStringLiteral("“%1”不是一个有效的日期，请按 yyyy-MM-dd 输入生日！").arg(keyword));
            m_keyword->setFocus();
            return;
        }
        // 生日 is compared as an exact date, inside # date delimiters.
        filter = column + QStringLiteral("=#") + DateText::format(*d) + QStringLiteral("#");
    } else {
        // A name also matches by its initials ("zs" finds 张三); 全部字段 looks in every text column.
        const Records::Table& table = Records::ContactRecord::definition();
        QStringList columns;
        if (item == kAllFields) {
            for (int i = 0; i < table.columns.size(); ++i)
                if (table.kinds.value(i) == Records::Kind::Text)
                    columns << table.columns[i];
        } else {
            columns << item;
            if (item == table.columns.value(0))
                columns << QStringLiteral("姓名首拼");
        }
        QStringList tests;
        for (const QString& c : columns)
            tests << QLatin1Char('[') + c + QLatin1Char(']') + SqlQuote::like(keyword);
        // All the tests are joined with or, so a row matches when any one column matches.
        filter = QStringLiteral(" where ") + tests.join(QStringLiteral(" or "));
    }
    load(filter + orderClause());
}

void mdiLinkMan::add() {
    frmAddLinkMan form(this);
    m_writes->begin();
    Prompt::exec(form);
    // end() gives the key the dialog wrote; with none written, no extra row is forced into the
    // list.
    const qint64 written = m_writes->end();
    // The search stays; the new contact is listed and current.
    reloadKeeping(written, true, m_grid->Row());
}

void mdiLinkMan::scan(const QString& path, const QImage& image) {
    // Without the hook the button is disabled, and drops and pastes are refused as well.
    if (!ScanCard)
        return;
    m_writes->begin();
    ScanCard(this, path, image);
    const qint64 written = m_writes->end();
    reloadKeeping(written, true, m_grid->Row());
}

namespace {
// The local image file or the image data a drop or the clipboard carries; false for anything else.
bool cardIn(const QMimeData* data, QString* path, QImage* image) {
    // Image data is checked before URLs. Only the first URL is used, and only when it is a local
    // file.
    if (!data)
        return false;
    if (data->hasImage()) {
        *image = qvariant_cast<QImage>(data->imageData());
        return !image->isNull();
    }
    if (data->hasUrls()) {
        const QList<QUrl> urls = data->urls();
        if (!urls.isEmpty() && urls.first().isLocalFile()) {
            *path = urls.first().toLocalFile();
            return true;
        }
    }
    return false;
}
} // namespace

void mdiLinkMan::dragEnterEvent(QDragEnterEvent* e) {
    QString path;
    QImage image;
    // Nothing is accepted while the hook is unset or the data carries no card, so the cursor shows
    // the drop as refused.
    if (ScanCard && cardIn(e->mimeData(), &path, &image))
        e->acceptProposedAction();
}

void mdiLinkMan::dropEvent(QDropEvent* e) {
    QString path;
    QImage image;
    if (!ScanCard || !cardIn(e->mimeData(), &path, &image))
        return;
    e->acceptProposedAction();
    // The drag's source waits for the drop to return: scan once it has.
    QTimer::singleShot(0, this, [this, path, image] { scan(path, image); });
}

void mdiLinkMan::paste() {
    QString path;
    QImage image;
    if (!ScanCard)
        return;
    if (!cardIn(QGuiApplication::clipboard()->mimeData(), &path, &image)) {
        Prompt::message(QStringLiteral("剪贴板中没有图像。复制名片的图像（或图像文件）后再按 Ctrl+V。"),
                        QStringLiteral("扫描名片"), Prompt::Icon::Information);
        return;
    }
    scan(path, image);
}

void mdiLinkMan::edit() {
    const int row = m_grid->Row();
    if (row < 1)
        return;
    bool ok = false;
    // A header row or a cell that does not parse as a number does nothing.
    const long id = m_grid->TextMatrix(row, 0).toLong(&ok);
    if (!ok)
        return;
    SelectedId = id;
    frmEditLinkMan form(this);
    QStringList cells;
    for (int col = 0; col < m_grid->Cols(); ++col)
        cells << m_grid->TextMatrix(row, col);
    form.FillFromRow(cells);
    m_writes->begin();
    Prompt::exec(form);
    m_writes->end();
    // include keeps the edited contact listed even when the edit moved it outside the search.
    reloadKeeping(id, true, row);
}

void mdiLinkMan::remove() {
    const int row = m_grid->Row();
    if (row < 1)
        return;
    bool ok = false;
    const long id = m_grid->TextMatrix(row, 0).toLong(&ok);
    if (!ok)
        return;
    // The row below takes the selection (the one above when the last row goes).
    const int next = row + 1 < m_grid->Rows() ? row + 1 : row - 1;
    const qint64 nextId = next > 0 ? m_grid->TextMatrix(next, 0).toLongLong() : 0;
    // A contact someone else deleted meanwhile is simply gone from the reloaded list.
    m_writes->begin();
    const auto status = Records::confirmAndDelete(
        QStringLiteral("你确定要删除联系人 ") + m_grid->TextMatrix(row, kColName) +
            QStringLiteral(" 的信息吗？"),
        [id] { return Records::ContactStore().remove(id); }, Records::GoneReport::Silent);
    m_writes->end();
    // A cancelled or failed delete leaves the list untouched.
    if (!status)
        return;
    // include is false because the next row already belongs to the search.
    reloadKeeping(nextId, false, row);
}

void mdiLinkMan::showCompany() {
    const int row = m_grid->Row();
    if (row < 1) {
        Prompt::error(QStringLiteral("你必须先选择一个联系人！"));
        return;
    }
    // A contact without a company (empty cell) names company 0, which lists nothing.
    const long id = m_grid->TextMatrix(row, kColCompany).toLong();
    // The company window from showChild is filtered to that company key.
    mdiCompany* companies = mdiTobrin::instance()->showChild<mdiCompany>();
    companies->LoadCondition(QStringLiteral(" where [企业编号]=") + QString::number(id));
}

QString mdiLinkMan::selectedName() const {
    const int row = m_grid->Row();
    return row < 1 ? QString() : m_grid->TextMatrix(row, kColName).trimmed();
}

void mdiLinkMan::updateHookButtons() {
    // Each bool conversion is true only while the hook holds a callable.
    m_visitList->setEnabled(bool(ShowVisits));
    m_visitAdd->setEnabled(bool(AddVisit));
    m_scan->setEnabled(bool(ScanCard));
}

void mdiLinkMan::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    updateHookButtons();
}

bool mdiLinkMan::eventFilter(QObject* watched, QEvent* e) {
    if (watched == m_keyword && e->type() == QEvent::FocusOut) {
        normaliseKeyword();
    } else if (watched == m_item && e->type() == QEvent::KeyPress) {
        // The condition is chosen from the list only.
        const QString typed = static_cast<QKeyEvent*>(e)->text();
        // Keys with no text, such as arrows or modifiers, and non-printable keys such as Enter
        // still reach the combo box, so keyboard navigation keeps working.
        if (!typed.isEmpty() && typed.at(0).isPrint())
            return true;
    }
    return QWidget::eventFilter(watched, e);
}
