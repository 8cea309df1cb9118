/*
 * Walks the user through a list of Sync::Conflict one card at a time: a four-column table shows
 * each field's local and server text, and every differing field gets a combo whose index is the
 * stored Choice. The dialog works on its own copy of the list. showConflict rebuilds the table for
 * one card after takeChoices has written the combos of the card being left back into that copy,
 * and m_choices lines up with the table rows for that write-back. chooseAll settles the card shown
 * and moves on, and accept writes back the last card before asking about conflicts still open.
 */
#include "sync/ui/frmSyncConflict.h"

#include "core/Prompt.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
// An absent value shows as an empty cell, the same as an empty string.
QString shown(const Records::Text& t) {
    return t.value_or(QString());
}
} // namespace

// m_current starts at -1, so the takeChoices inside the first showConflict finds no card to write
// back.
frmSyncConflict::frmSyncConflict(const QList<Sync::Conflict>& conflicts, QWidget* parent)
    : QDialog(parent), m_conflicts(conflicts) {
    setObjectName(QStringLiteral("frmSyncConflict"));
    setWindowTitle(QStringLiteral("同步冲突"));
    auto* layout = new QVBoxLayout(this);
    auto* intro =
        new QLabel(QStringLiteral("下面的记录在本机和服务器上都改过了。请为每个不同的字段选择保留哪一边；"
                                  "没有选择的冲突留到下次同步，两边都不变。"),
                   this);
    intro->setWordWrap(true);
    layout->addWidget(intro);
    lblTitle = new QLabel(this);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    QFont bold = lblTitle->font();
    bold.setBold(true);
    lblTitle->setFont(bold);
    layout->addWidget(lblTitle);

    grdFields = new QTableWidget(0, 4, this);
    grdFields->setObjectName(QStringLiteral("grdFields"));
    grdFields->setHorizontalHeaderLabels(
        {QStringLiteral("字段"), QStringLiteral("本机"), QStringLiteral("服务器"), QStringLiteral("保留")});
    grdFields->verticalHeader()->hide();
    grdFields->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdFields->setSelectionMode(QAbstractItemView::NoSelection);
    grdFields->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    grdFields->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    grdFields->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    grdFields->horizontalHeader()->setSectionResizeMode(3, QHeaderView::ResizeToContents);
    grdFields->setWordWrap(true);
    layout->addWidget(grdFields, 1);

    auto* card = new QHBoxLayout;
    cmdAllLocal = new QPushButton(QStringLiteral("全部用本机(&L)"), this);
    cmdAllLocal->setObjectName(QStringLiteral("cmdAllLocal"));
    cmdAllServer = new QPushButton(QStringLiteral("全部用服务器(&S)"), this);
    cmdAllServer->setObjectName(QStringLiteral("cmdAllServer"));
    cmdPrevious = new QPushButton(QStringLiteral("上一个(&P)"), this);
    cmdPrevious->setObjectName(QStringLiteral("cmdPrevious"));
    cmdNext = new QPushButton(QStringLiteral("下一个(&N)"), this);
    cmdNext->setObjectName(QStringLiteral("cmdNext"));
    card->addWidget(cmdAllLocal);
    card->addWidget(cmdAllServer);
    card->addStretch();
    card->addWidget(cmdPrevious);
    card->addWidget(cmdNext);
    layout->addLayout(card);

    auto* buttons = new QHBoxLayout;
    cmdOK = new QPushButton(QStringLiteral("确定"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    cmdCancel = new QPushButton(QStringLiteral("以后再说"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    layout->addLayout(buttons);

    // Combo indices and Choice values convert directly both ways, so the items "请选择", "用本机",
    // "用服务器" must stay in the order of the Choice values they stand for.
    connect(cmdAllLocal, &QPushButton::clicked, this, [this] { chooseAll(Sync::Conflict::Local); });
    connect(cmdAllServer, &QPushButton::clicked, this, [this] { chooseAll(Sync::Conflict::Server); });
    // At either end the index falls outside the list and showConflict does nothing; the buttons
    // are disabled there as well.
    connect(cmdPrevious, &QPushButton::clicked, this, [this] { showConflict(m_current - 1); });
    connect(cmdNext, &QPushButton::clicked, this, [this] { showConflict(m_current + 1); });
    connect(cmdOK, &QPushButton::clicked, this, &frmSyncConflict::accept);
    connect(cmdCancel, &QPushButton::clicked, this, &frmSyncConflict::reject);

    resize(860, 560); // fits 1280×720 with the window frame
    // With an empty list showConflict returns at once, leaving the title blank, the table empty
    // and m_current at -1.
    showConflict(0);
}

// Out-of-range indices return before anything is saved. takeChoices must run while m_current still
// names the old card, since the combos are deleted with the rows; run later, the choices would be
// lost or written into the new card.
void frmSyncConflict::showConflict(int index) {
    if (index < 0 || index >= m_conflicts.size())
        return;
    takeChoices();
    m_current = index;
    const Sync::Conflict& c = m_conflicts[index];
    lblTitle->setText(QStringLiteral("冲突 %1 / %2：%3（%4 处不同）")
                          .arg(index + 1)
                          .arg(m_conflicts.size())
                          .arg(c.title)
                          .arg(c.differing()));
    // Dropping the rows also deletes the combos set as cell widgets, so m_choices is cleared
    // rather than left holding deleted pointers.
    grdFields->setRowCount(0);
    m_choices.clear();
    const QColor marked(255, 236, 200);
    for (int i = 0; i < c.fields.size(); ++i) {
        const int row = grdFields->rowCount();
        grdFields->insertRow(row);
        // value(i) gives false, or an empty Text, where a list is shorter than fields, so missing
        // entries show as agreeing fields with empty cells.
        const bool differs = c.differs.value(i);
        const QStringList texts{c.fields[i], shown(c.local.value(i)), shown(c.server.value(i))};
        for (int col = 0; col < 3; ++col) {
            auto* item = new QTableWidgetItem(texts[col]);
            if (differs) {
                item->setBackground(marked);
                QFont f = item->font();
                f.setBold(true);
                item->setFont(f);
            } else {
                item->setForeground(palette().color(QPalette::Disabled, QPalette::Text));
            }
            grdFields->setItem(row, col, item);
        }
        QComboBox* choice = nullptr;
        if (differs) {
            choice = new QComboBox(grdFields);
            choice->setObjectName(QStringLiteral("cboChoice%1").arg(row));
            choice->addItems(
                {QStringLiteral("请选择"), QStringLiteral("用本机"), QStringLiteral("用服务器")});
            // Before a card has stored choices the list may be short, and value(i, Open) then
            // shows "请选择".
            choice->setCurrentIndex(int(c.choices.value(i, Sync::Conflict::Open)));
            grdFields->setCellWidget(row, 3, choice);
        } else {
            grdFields->setItem(row, 3, new QTableWidgetItem(QStringLiteral("相同")));
        }
        // A null is appended for agreeing rows so that m_choices index, table row and field index
        // stay equal, which takeChoices relies on.
        m_choices << choice;
    }
    grdFields->resizeRowsToContents();
    // For 3 conflicts shown at index 2, Previous is on and Next is off.
    cmdPrevious->setEnabled(index > 0);
    cmdNext->setEnabled(index + 1 < m_conflicts.size());
    // The first field to decide takes the keyboard.
    for (QComboBox* c : std::as_const(m_choices))
        if (c) {
            c->setFocus();
            break;
        }
}

void frmSyncConflict::takeChoices() {
    if (m_current < 0 || m_current >= m_conflicts.size())
        return;
    Sync::Conflict& c = m_conflicts[m_current];
    // A choices list of the wrong length is replaced wholesale by one Open per field, so its
    // earlier entries are dropped before the combos are read.
    if (c.choices.size() != c.fields.size())
        c.choices = QVector<Sync::Conflict::Choice>(c.fields.size(), Sync::Conflict::Open);
    // Only differing fields have combos; agreeing fields keep what choices already held.
    for (int i = 0; i < m_choices.size() && i < c.fields.size(); ++i)
        if (m_choices[i])
            c.choices[i] = Sync::Conflict::Choice(m_choices[i]->currentIndex());
}

void frmSyncConflict::chooseAll(Sync::Conflict::Choice choice) {
    for (QComboBox* c : std::as_const(m_choices))
        if (c)
            c->setCurrentIndex(int(choice));
    // Stored here as well because, when no later card is open, showConflict is never called to do
    // it. The search runs forward only: earlier open cards are not revisited, and the card stays
    // shown if none follows.
    takeChoices();
    // On to the next card still to decide, if any.
    for (int i = m_current + 1; i < m_conflicts.size(); ++i)
        if (!m_conflicts[i].resolved()) {
            showConflict(i);
            return;
        }
}

// Counts by each conflict's resolved(), which reflects the card shown only after takeChoices.
int frmSyncConflict::open() const {
    int n = 0;
    for (const Sync::Conflict& c : m_conflicts)
        if (!c.resolved())
            ++n;
    return n;
}

void frmSyncConflict::accept() {
    // Writes back the card shown, whose combos are not yet in m_conflicts, before counting.
    takeChoices();
    if (const int left = open()) {
        const Prompt::Answer a = Prompt::message(
            QStringLiteral("还有 %1 处冲突没有选完，它们留到下次同步，两边都不变。继续吗？").arg(left),
            QStringLiteral("同步冲突"), Prompt::Icon::Question, Prompt::Buttons::YesNo);
        // Any answer but Yes keeps the dialog open on the same card.
        if (a != Prompt::Answer::Yes)
            return;
    }
    QDialog::accept();
}
