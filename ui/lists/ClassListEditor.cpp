/*
 * Builds one classification editor from a Config: a grid of one table's key and name beside framed
 * text boxes for select, rename, delete and add. Clicking a row copies its name into those boxes.
 * The buttons write through a Records::ClassStore for the configured table and then reload the
 * grid. The select frame exists only when Config names one, and it stays disabled until
 * setSelectionEnabled turns it on. select then appends the choice to a named box in the opener. It
 * does so only when the caller tag and the opener's object name both point to the same company
 * dialog.
 */
#include "ui/lists/ClassListEditor.h"

#include "core/Prompt.h"
#include "core/ui/FillGrid.h"
#include "core/ui/Grid.h"
#include "core/ui/TextBox.h"
#include "records/ClassList.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// The Config strings are UTF-8 literals.
QString u(const char* s) {
    return QString::fromUtf8(s);
}

QPushButton* makeButton(QWidget* parent, const char* name, const QString& caption) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    // With autoDefault off, focusing a button does not make it the dialog's default, so Enter in a
    // text box does not press it.
    b->setAutoDefault(false);
    return b;
}
} // namespace

ClassListEditor::ClassListEditor(const Config& cfg, QWidget* opener)
    : QDialog(opener), m_cfg(cfg), m_opener(opener), m_grid(new Grid(this)) {
    setObjectName(QString::fromLatin1(cfg.dialogName));
    setWindowTitle(u(cfg.caption));
    m_grid->setObjectName(QString::fromLatin1(cfg.gridName));
    // The two column widths set in load, at 15 per pixel, give 2345/15 = 156 pixels, plus 24 for
    // margin, for 180.
    m_grid->setMinimumWidth((800 + 1545) / 15 + 24);

    auto* right = new QVBoxLayout;
    // A frame with a label, a text box and its buttons under it.
    auto frame = [&](const char* name, const char* caption, const char* boxName, QLineEdit** box) {
        auto* f = new QGroupBox(u(caption), this);
        f->setObjectName(QString::fromLatin1(name));
        auto* grid = new QGridLayout(f);
        grid->addWidget(new QLabel(u(m_cfg.label), f), 0, 0);
        *box = new QLineEdit(f);
        (*box)->setObjectName(QString::fromLatin1(boxName));
        PrepareTextBox(*box);
        grid->addWidget(*box, 0, 1, 1, 2);
        right->addWidget(f);
        return grid;
    };
    // Moved into the select frame when there is one; otherwise it goes below the frames.
    auto* label1 = new QLabel(QStringLiteral("双击列表项目可快速选择并添加[需设置]"), this);
    label1->setObjectName(QStringLiteral("Label1"));
    label1->setWordWrap(true);

    if (cfg.selFrame) {
        QGridLayout* g = frame(cfg.selFrame, cfg.selFrameCaption, cfg.selBox, &m_sel);
        m_selFrame = static_cast<QGroupBox*>(g->parentWidget());
        auto* sel = makeButton(m_selFrame, "cmdSel", QStringLiteral("选择添加"));
        g->addWidget(sel, 1, 2);
        label1->setParent(m_selFrame);
        g->addWidget(label1, 2, 0, 1, 3);
        // Starts disabled; a company dialog enables it through setSelectionEnabled.
        m_selFrame->setEnabled(false);
        connect(sel, &QPushButton::clicked, this, &ClassListEditor::select);
    }
    QGridLayout* edit = frame("fraEditKind", cfg.editFrameCaption, cfg.editBox, &m_edit);
    auto* cmdEdit = makeButton(edit->parentWidget(), "cmdEdit", u(cfg.editButton));
    edit->addWidget(cmdEdit, 1, 1);
    // Without a delete frame of its own, delete sits in the rename frame, column 2.
    QGridLayout* delGrid = edit;
    if (cfg.delFrame) {
        delGrid = frame(cfg.delFrame, cfg.delFrameCaption, cfg.delBox, &m_del);
        // Read-only because only a click on a row fills it.
        m_del->setReadOnly(true);
    }
    auto* cmdDel = makeButton(delGrid->parentWidget(), "cmdDel", u(cfg.delButton));
    delGrid->addWidget(cmdDel, 1, 2);
    QGridLayout* addGrid = frame("frmAddKind", cfg.addFrameCaption, cfg.addBox, &m_add);
    m_unload = new QCheckBox(QStringLiteral("操作后关闭窗口"), addGrid->parentWidget());
    m_unload->setObjectName(QStringLiteral("chkUnload"));
    addGrid->addWidget(m_unload, 1, 0, 1, 2);
    auto* cmdAdd = makeButton(addGrid->parentWidget(), "cmdAdd", u(cfg.addButton));
    addGrid->addWidget(cmdAdd, 1, 2);
    if (!cfg.selFrame)
        right->addWidget(label1);
    right->addStretch();

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(m_grid, 1);
    layout->addLayout(right);

    connect(cmdEdit, &QPushButton::clicked, this, &ClassListEditor::rename);
    connect(cmdDel, &QPushButton::clicked, this, &ClassListEditor::remove);
    connect(cmdAdd, &QPushButton::clicked, this, &ClassListEditor::add);
    connect(m_add, &QLineEdit::returnPressed, this, &ClassListEditor::add);
    connect(m_grid, &Grid::Click, this, &ClassListEditor::clicked);
    connect(m_grid, &Grid::DblClick, this, &ClassListEditor::doubleClicked);
    load();
}

void ClassListEditor::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // The grid gets focus for picking by double-click; otherwise the add box gets focus for
    // typing.
    if (selectionEnabled())
        m_grid->setFocus();
    else
        m_add->setFocus();
}

void ClassListEditor::setSelectionEnabled(bool on) {
    if (m_selFrame)
        m_selFrame->setEnabled(on);
}

bool ClassListEditor::selectionEnabled() const {
    // isEnabledTo ignores whether the dialog itself is enabled. The result is false when there is
    // no select frame.
    return m_selFrame && m_selFrame->isEnabledTo(this);
}

Records::ClassStore ClassListEditor::store() const {
    return Records::ClassStore(u(m_cfg.table));
}

QString ClassListEditor::tableName() const {
    return QStringLiteral("[") + u(m_cfg.table) + QStringLiteral("]");
}

void ClassListEditor::load() {
    // An empty condition lists the whole table.
    FillGrid(*m_grid, QLatin1Char(' ') + tableName(), QString());
    m_grid->SetColWidth(0, 800);
    m_grid->SetColWidth(1, 1545);
}

long ClassListEditor::currentKey() const {
    // Row 0 is the header, and every caller checks Row() first. A cell that is not a number gives
    // 0.
    return m_grid->TextMatrix(m_grid->Row(), 0).toLong();
}
QString ClassListEditor::currentName() const {
    return m_grid->TextMatrix(m_grid->Row(), 1);
}

void ClassListEditor::clicked() {
    if (m_grid->Row() < 1)
        return;
    const QString name = currentName();
    m_edit->setText(name);
    // The select box is filled only while selection is on.
    if (m_sel && selectionEnabled())
        m_sel->setText(name);
    if (m_del)
        m_del->setText(name);
    m_edit->setFocus();
    // Selecting the whole name lets a rename replace it by typing.
    m_edit->selectAll();
}

void ClassListEditor::doubleClicked() {
    if (m_grid->Row() < 1 || !m_sel || !selectionEnabled())
        return;
    m_sel->setText(currentName());
    select();
}

void ClassListEditor::add() {
    const QString name = m_add->text().trimmed();
    if (name.isEmpty()) {
        Prompt::error(u(m_cfg.addMessage));
        m_add->setFocus();
        return;
    }
    // On failure the typed name stays in the box to be corrected.
    if (const Records::WriteResult w = store().insert(name); !w.ok) {
        Prompt::error(w.message);
        return;
    }
    m_add->clear();
    // With the checkbox ticked the dialog closes after each add. Otherwise the box is emptied and
    // keeps focus for the next entry.
    if (m_unload->isChecked()) {
        accept();
        return;
    }
    load();
    m_add->setFocus();
}

void ClassListEditor::rename() {
    const QString name = m_edit->text().trimmed();
    if (name.isEmpty() || m_grid->Row() < 1) {
        Prompt::error(u(m_cfg.renameMessage));
        return;
    }
    // By key, exactly one row: another entry of the same name stays as it is.
    if (const Records::WriteResult w = store().rename(currentKey(), name); !w.ok) {
        Prompt::error(w.message);
        return;
    }
    // Every box still shows the old name, so all of them are cleared.
    if (m_sel)
        m_sel->clear();
    if (m_del)
        m_del->clear();
    m_edit->clear();
    load();
}

void ClassListEditor::remove() {
    if (m_grid->Row() < 1) {
        Prompt::error(QStringLiteral("请先选择要删除的项目！"));
        return;
    }
    if (Prompt::message(QStringLiteral("你确定要删除 ") + currentName() + QStringLiteral(" 吗？"),
                        QStringLiteral("信息"), Prompt::Icon::Information,
                        Prompt::Buttons::OkCancel) != Prompt::Answer::Ok)
        return;
    // An entry already gone is said and the list reloaded; a failed delete changes nothing.
    const Records::DeleteResult d = store().remove(currentKey());
    if (d.status != Records::DeleteStatus::Deleted)
        Prompt::error(d.message);
    if (d.status == Records::DeleteStatus::Failed)
        return;
    if (m_sel)
        m_sel->clear();
    if (m_del)
        m_del->clear();
    m_edit->clear();
    load();
}

void ClassListEditor::select() {
    if (!m_sel)
        return;
    const QString choice = m_sel->text().trimmed();
    // selNeedsRow makes the choice count only while a grid row is current.
    if (choice.isEmpty() || (m_cfg.selNeedsRow && m_grid->Row() < 1))
        return;
    // The tag is compared in lower case; only these two tags resolve to a dialog name.
    const QString tag = m_tag.toLower();
    QString opener;
    if (tag == QLatin1String("addcompany"))
        opener = QStringLiteral("frmAddCompany");
    else if (tag == QLatin1String("editcompany"))
        opener = QStringLiteral("frmEditCompany");
    // m_opener becomes null if the opener is destroyed. The opener's object name must also match
    // the tagged dialog.
    if (opener.isEmpty() || !m_opener || m_opener->objectName() != opener)
        return;
    auto* target = m_opener->findChild<QLineEdit*>(QString::fromLatin1(m_cfg.targetField));
    if (!target)
        return;
    const QString current = target->text().trimmed();
    // Choices pile up with slashes: a box holding "A" and the choice "B" becomes "A/B".
    target->setText(current.isEmpty() ? choice : current + QLatin1Char('/') + choice);
    accept();
}
