/*
 * One dialog class serves both adding and editing a company; the mode picks the object name,
 * title, button captions and whether the record key comes from SelectedId. The constructor builds
 * one labelled line edit per kFields entry, with picker buttons for kind and industry and a red
 * star on required rows. Any edit sets m_dirty, which the first showEvent clears so pre-filled
 * text counts as unchanged, and reject asks before a dirty form is dropped. save copies the boxes
 * into a CompanyRecord, inserts or updates it through CompanyStore, and on failure shows the
 * store's message and focuses the box it named.
 */
#include "ui/company/frmCompanyForm.h"

#include "core/AppSettings.h"
#include "core/Prompt.h"
#include "core/ui/TextBox.h"
#include "core/ui/WindowHelpers.h"
#include "records/CompanyRecord.h"
#include "ui/lists/frmCKind.h"
#include "ui/lists/frmIndustry.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// One row of the form: the record column it edits (1 to 10; save stores it at index column - 1),
// the line edit's object name, its label, and whether an empty box is sent as text rather than as
// Null.
struct Field {
    int column; // of 企业
    const char* box;
    const char* label;
    bool required;
};
// Ten entries, columns 1 to 10 in order: each row's grid row is column - 1 and m_boxes is indexed
// by column, so box(n) is the edit of column n.
const Field kFields[] = {
    {1, "txtName", "企业名称：", true},         {2, "txtNameABC", "名称首拼：", true},
    {3, "txtKind", "企业性质：", true},         {4, "txtIndustry", "企业行业：", true},
    {5, "txtAddress", "企业地址：", false},     {6, "txtTelephone", "办公电话：", false},
    {7, "txtFax", "公司传真：", false},         {8, "txtHomePage", "企业网址：", false},
    {9, "txtCorporation", "法人代表：", false}, {10, "txtArea", "经营范围：", false},
};
} // namespace

CompanyForm::CompanyForm(Mode mode, QWidget* parent) : QDialog(parent), m_mode(mode) {
    const bool add = mode == Mode::Add;
    setObjectName(add ? QStringLiteral("frmAddCompany") : QStringLiteral("frmEditCompany"));
    setWindowTitle(add ? QStringLiteral("添加企业单位信息") : QStringLiteral("修改企业单位信息"));
    // Edit mode reads the key from the global SelectedId, so the caller must set it before
    // constructing the dialog; Add mode leaves m_id as it was initialised.
    if (!add)
        m_id = SelectedId;

    auto* frame = new QGroupBox(QStringLiteral("添加企业信息"), this);
    frame->setObjectName(QStringLiteral("Frame1"));
    auto* grid = new QGridLayout(frame);
    for (const Field& f : kFields) {
        const int row = f.column - 1;
        QString label = QString::fromUtf8(f.label);
        // Only the label changes here; the object name stays "txtFax" in both modes.
        if (f.column == 7 && !add)
            label = QStringLiteral("企业传真：");
        grid->addWidget(new QLabel(label, frame), row, 0);
        auto* edit = new QLineEdit(frame);
        edit->setObjectName(QString::fromLatin1(f.box));
        PrepareTextBox(edit);
        m_boxes[f.column] = edit;
        grid->addWidget(edit, row, 1);
        if (f.column == 3 || f.column == 4) {
            auto* more = new QPushButton(QStringLiteral("..."), frame);
            more->setObjectName(f.column == 3 ? QStringLiteral("cmdKindList")
                                              : QStringLiteral("cmdIndustryList"));
            more->setFixedWidth(28);
            more->setAutoDefault(false);
            grid->addWidget(more, row, 2);
            // Both pickers get callerTag so the list window knows which form it is filling.
            connect(more, &QPushButton::clicked, this,
                    f.column == 3 ? &CompanyForm::pickKind : &CompanyForm::pickIndustry);
        }
        if (f.required) {
            auto* star = new QLabel(QStringLiteral("*"), frame);
            star->setStyleSheet(QStringLiteral("color: red"));
            grid->addWidget(star, row, 3);
        }
        // Every box marks the form dirty, including the initials box when the name rewrites it.
        connect(edit, &QLineEdit::textChanged, this, [this] { m_dirty = true; });
    }
    grid->setColumnMinimumWidth(1, 300);
    // Initials follow the name as typed; an empty name leaves them alone.
    connect(box(1), &QLineEdit::textChanged, this, [this](const QString& name) {
        if (!name.trimmed().isEmpty())
            box(2)->setText(Records::CompanyRecord::initialsOf(name));
    });

    auto* save = new QPushButton(add ? QStringLiteral("保存添加") : QStringLiteral("保存修改"), this);
    save->setObjectName(QStringLiteral("cmdSave"));
    auto* cancel = new QPushButton(add ? QStringLiteral("放弃添加") : QStringLiteral("放弃修改"), this);
    cancel->setObjectName(QStringLiteral("cmdCancel"));
    cancel->setAutoDefault(false);
    connect(save, &QPushButton::clicked, this, &CompanyForm::save);
    connect(cancel, &QPushButton::clicked, this, &CompanyForm::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(save);
    buttons->addWidget(cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(frame);
    layout->addLayout(buttons);
    NoDefaultButton(*this);
}

void CompanyForm::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Only the first showing marks the pre-filled state as unchanged; coming back from a
    // picker or a message box must keep what the user did.
    if (!m_shownOnce) {
        m_shownOnce = true;
        m_dirty = false;
        box(1)->setFocus();
    }
}

// "AddCompany" or "EditCompany", passed to the kind and industry pickers as the opener's tag.
QString CompanyForm::callerTag() const {
    return m_mode == Mode::Add ? QStringLiteral("AddCompany") : QStringLiteral("EditCompany");
}

void CompanyForm::pickKind() {
    frmCKind::pick(this, callerTag());
}
void CompanyForm::pickIndustry() {
    frmIndustry::pick(this, callerTag());
}

// Overrides QDialog::reject, so Esc and closing the window come here as well as the cancel button.
void CompanyForm::reject() {
    // A clean form closes at once; on a dirty one any answer but OK keeps the dialog open.
    if (m_dirty &&
        Prompt::message(QStringLiteral("你确定不保存就退出吗？"), QStringLiteral("提醒"),
                        Prompt::Icon::Information, Prompt::Buttons::OkCancel) != Prompt::Answer::Ok)
        return;
    QDialog::reject();
}

void CompanyForm::save() {
    Records::CompanyRecord r;
    r.setKey(m_id);
    for (const Field& f : kFields) {
        const QString text = box(f.column)->text().trimmed();
        // A required box left empty stays "" so the check names it; an empty optional one is Null.
        r.setValue(f.column - 1, f.required ? Records::Text(text) : Records::textOrNull(text));
    }
    Records::CompanyStore store;
    const Records::WriteResult w = m_mode == Mode::Add ? store.insert(r) : store.update(r);
    if (!w.ok) {
        Prompt::error(w.message);
        // w.field names the failing column; definition().column() gives its 0-based index and + 1
        // maps it back to the box, e.g. index 0 gives box(1), the name.
        if (!w.field.isEmpty())
            box(Records::CompanyRecord::definition().column(w.field) + 1)->setFocus();
        return;
    }
    // The dialog ends as Accepted only after the store reports a successful write.
    accept();
}

frmAddCompany::frmAddCompany(QWidget* parent) : CompanyForm(Mode::Add, parent) {}

frmEditCompany::frmEditCompany(QWidget* parent) : CompanyForm(Mode::Edit, parent) {}

// cells[0] is the company number and is skipped; cells 1 to 10 go to boxes 1 to 10, and a missing
// cell gives an empty box.
void frmEditCompany::fill(const QStringList& cells) {
    // Name first: it recomputes the initials, which the stored ones then replace.
    for (int column = 1; column <= 10; ++column)
        box(column)->setText(cells.value(column));
}
