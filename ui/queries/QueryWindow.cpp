/*
 * Builds a query window with four rows, each a tick box, a field list and a keyword, and turns the
 * ticked rows into a SQL where clause that a list window then loads. The constructor runs the
 * kind's empty query only to read its column names into every field list. On 开始查询, runQuery asks
 * BuildFilter for the clause. BuildFilter first checks the rows with CheckConditions, then formats
 * each ticked row by the kind of its column. Kind::show opens and fills the list window, and the
 * query window closes itself only after a fill that succeeded while 查询完毕后关闭本窗体 is ticked.
 */
#include "ui/queries/QueryWindow.h"

#include "core/AppSettings.h"
#include "core/DateText.h"
#include "core/JetSql.h"
#include "core/NumberText.h"
#include "core/Prompt.h"
#include "core/modDBCommand.h"
#include "core/ui/Grid.h"
#include "core/ui/WindowHelpers.h"
#include "ui/company/mdiCompany.h"
#include "ui/contact/mdiLinkMan.h"
#include "ui/main/mdiTobrin.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
void warn(const QString& text) {
    Prompt::message(text, QStringLiteral("错误"), Prompt::Icon::Warning, Prompt::Buttons::Ok);
}

// Loads a list window without its own fill, then fills it with the filter.
template <typename T> bool showIn(const QString& filter) {
    // The flag is off only while showChild runs, so a list window made here sees it off and leaves
    // its grid for LoadCondition. Afterwards it is set to true whatever it was before.
    GridFillEnabled = false;
    T* list = mdiTobrin::instance()->showChild<T>();
    GridFillEnabled = true;
    // Cleared first so that the check below sees only the message of this fill, not one left by an
    // earlier statement.
    SqlMessage.clear();
    list->LoadCondition(filter);
    list->raise();
    // A failed fill leaves the grid as it was and has said so in the "错误" box.
    return !IsSqlError(SqlMessage);
}
} // namespace

QueryWindow::QueryWindow(QWidget* parent, const QString& name, const QString& caption, Kind kind)
    : QWidget(parent), m_kind(std::move(kind)) {
    setObjectName(name);
    setWindowTitle(caption);
    auto* frame = new QGroupBox(QStringLiteral("设置查询条件"), this);
    frame->setObjectName(QStringLiteral("frmKeyword"));
    auto* grid = new QGridLayout(frame);
    for (int i = 0; i < 4; ++i) {
        m_tick[i] = new QCheckBox(QStringLiteral("条件一："), frame);
        m_tick[i]->setObjectName(QStringLiteral("chkQueryItem_%1").arg(i));
        m_field[i] = new QComboBox(frame);
        m_field[i]->setObjectName(QStringLiteral("cboField_%1").arg(i));
        m_field[i]->setEditable(false);
        m_field[i]->setMinimumWidth(140);
        auto* contains = new QLabel(QStringLiteral("包含："), frame);
        contains->setObjectName(QStringLiteral("Label1_%1").arg(i));
        m_keyword[i] = new QLineEdit(frame);
        m_keyword[i]->setObjectName(QStringLiteral("txtKeyword_%1").arg(i));
        grid->addWidget(m_tick[i], i, 0);
        grid->addWidget(m_field[i], i, 1);
        grid->addWidget(contains, i, 2);
        grid->addWidget(m_keyword[i], i, 3);
    }
    // Ticked by default, so a query that succeeds closes this window unless the user unticks it.
    m_unloadMe = new QCheckBox(QStringLiteral("查询完毕后关闭本窗体"), this);
    m_unloadMe->setObjectName(QStringLiteral("chkUnloadMe"));
    m_unloadMe->setChecked(true);
    auto* query = new QPushButton(QStringLiteral("开始查询"), this);
    query->setObjectName(QStringLiteral("cmdQuery"));
    query->setDefault(true);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_unloadMe);
    bottom->addStretch();
    bottom->addWidget(query);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(frame);
    layout->addLayout(bottom);
    connect(query, &QPushButton::clicked, this, &QueryWindow::runQuery);

    // The kind's statement asks for the row numbered 0, so it is used only for its column names.
    // If it fails, the message is shown and the field lists stay empty, which leaves no ticked row
    // that can pass CheckConditions.
    SqlText = m_kind.emptyQuery;
    SqlMessage.clear();
    auto rs = ExecuteSql(SqlText, SqlMessage);
    if (IsSqlError(SqlMessage) || !rs) {
        warn(SqlMessage);
        return;
    }
    // Each column name goes into all four lists in the same order, so every row offers the same
    // fields.
    for (int f = 0; f < rs->FieldCount(); ++f) {
        for (QComboBox* box : m_field)
            box->addItem(rs->FieldName(f));
        // Lets the window keep handling events while a table with many columns is listed.
        QCoreApplication::processEvents();
    }
    // No field is chosen at first. A ticked row whose field was never picked therefore has empty
    // text and fails CheckConditions.
    for (QComboBox* box : m_field)
        box->setCurrentIndex(-1);
    rs->Close();
}

bool QueryWindow::CheckConditions() const {
    // A row counts only when it is ticked. Unticked rows may be left half filled.
    for (int i = 0; i < 4; ++i)
        if (m_tick[i]->isChecked() && (m_field[i]->currentText().isEmpty() || m_keyword[i]->text().isEmpty()))
            return false;
    return true;
}

std::optional<QString> QueryWindow::BuildFilter() {
    if (!CheckConditions()) {
        warn(QStringLiteral("查询条件没有填写完整！"));
        return std::nullopt;
    }
    QString filter;
    // Example: row 0 ticked with 企业编号 and "12", row 2 ticked with a text column and "abc". The
    // result is " where [企业编号] = 12 and [" plus that column, "]" and SqlQuote::like("abc"). With
    // no row ticked the filter is empty.
    for (int i = 0; i < 4; ++i) {
        if (!m_tick[i]->isChecked())
            continue;
        const QString f = m_field[i]->currentText();
        const QString k = m_keyword[i]->text();
        filter +=
            filter.contains(QStringLiteral("where")) ? QStringLiteral(" and [") : QStringLiteral(" where [");
        // Number columns compare with "=" on the value NumberText reads. A keyword it cannot read
        // stops the whole filter with the kind's own message.
        if (m_kind.numeric.contains(f)) {
            const auto n = NumberText::toLong(k);
            if (!n) {
                warn(m_kind.numericMessage);
                return std::nullopt;
            }
            filter += f + QStringLiteral("] = ") + QString::number(*n);
        } else if (f == m_kind.dateColumn) {
            const auto d = DateText::parse(k);
            if (!d) {
                warn(QStringLiteral("日期格式不正确，请按 年-月-日 输入（例如 1980-5-17）！"));
                return std::nullopt;
            }
            // The date goes between # signs, the date literal of Jet SQL, in the text
            // DateText::format writes.
            filter += f + QStringLiteral("] = #") + DateText::format(*d) + QLatin1Char('#');
        } else {
            // Any other column is matched with the like test that SqlQuote builds from the
            // keyword.
            filter += f + QLatin1Char(']') + SqlQuote::like(k);
        }
    }
    return filter;
}

void QueryWindow::runQuery() {
    const auto filter = BuildFilter();
    if (!filter)
        return;
    // When the fill fails, the window stays open so the conditions can be changed and run again.
    const bool ok = m_kind.show(*filter);
    if (ok && m_unloadMe->isChecked())
        CloseChildWindow(this);
}

// Company query: only 企业编号 is compared as a number, there is no date column, and matches go to the
// company list.
mdiCompanyQuery::mdiCompanyQuery(QWidget* parent)
    : QueryWindow(parent, QStringLiteral("mdiCompanyQuery"), QStringLiteral("企业单位高级信息查询"),
                  {QStringLiteral("select * from [企业] where [企业编号]=0"),
                   {QStringLiteral("企业编号")},
                   QString(),
                   QStringLiteral("企业编号只能是数字！"),
                   [](const QString& filter) { return showIn<mdiCompany>(filter); }}) {}

// Contact query: 联系人编号 and 企业编号 are numbers, 生日 is the date column, and matches go to the contact
// list.
mdiLinkmanQuery::mdiLinkmanQuery(QWidget* parent)
    : QueryWindow(parent, QStringLiteral("mdiLinkmanQuery"), QStringLiteral("联系人高级信息查询"),
                  {QStringLiteral("select * from [联系人] where [联系人编号]=0"),
                   {QStringLiteral("联系人编号"), QStringLiteral("企业编号")},
                   QStringLiteral("生日"),
                   QStringLiteral("只能输入数字！"),
                   [](const QString& filter) { return showIn<mdiLinkMan>(filter); }}) {}
