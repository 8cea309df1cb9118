/*
 * The dialog runs an import in stages that each call the next: `openFile` reads the file into
 * `m_source`, `showSource` fills the preview and guesses a column mapping, `remap` builds `m_plan`
 * from that mapping, `showPlan` shows duplicates, companies and rows left out, and `importNow`
 * hands the plan to `applyPlan`. A change of encoding, sheet, column chooser or loaded mapping
 * reruns the chain from the matching stage. `m_filling` is set while code fills combo boxes, so
 * their change signals don't replan halfway. `clear` empties source, plan and mapping and disables
 * the controls until a file is open.
 */
#include "interop/ui/frmImport.h"

#include "core/AtomicFile.h"
#include "core/Prompt.h"
#include "export/ui/cFileDialog.h"
#include "records/ContactRecord.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace Interop;

namespace {
const QString kCaption = QStringLiteral("导入联系人");

// Joins at most `most` names with 、 and adds " 等" when there are more; e.g. ten companies with the
// default 8 give the first eight, then " 等". An empty list gives an empty string.
QString joinShort(const QStringList& names, int most = 8) {
    QString text = names.mid(0, most).join(QStringLiteral("、"));
    if (names.size() > most)
        text += QStringLiteral(" 等");
    return text;
}
} // namespace

// Builds the layout and wires the signals, then calls `clear`, so nothing but browsing is enabled
// until a file is open.
frmImport::frmImport(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmImport"));
    setWindowTitle(kCaption);

    txtFile = new QLineEdit(this);
    txtFile->setObjectName(QStringLiteral("txtFile"));
    txtFile->setReadOnly(true);
    txtFile->setPlaceholderText(
        QStringLiteral("vCard 名片（.vcf）、CSV 文本（.csv）或 Excel 工作簿（.xlsx）"));
    cmdBrowse = new QPushButton(QStringLiteral("浏览(&B)…"), this);
    cmdBrowse->setObjectName(QStringLiteral("cmdBrowse"));
    lblFormat = new QLabel(this);
    lblFormat->setObjectName(QStringLiteral("lblFormat"));
    cboEncoding = new QComboBox(this);
    cboEncoding->setObjectName(QStringLiteral("cboEncoding"));
    cboEncoding->addItem(QStringLiteral("UTF-8"), int(Encoding::Utf8));
    cboEncoding->addItem(QStringLiteral("GBK（简体中文）"), int(Encoding::Gbk));
    cboSheet = new QComboBox(this);
    cboSheet->setObjectName(QStringLiteral("cboSheet"));
    cboSheet->setMinimumContentsLength(12);

    auto* top = new QGridLayout;
    top->addWidget(new QLabel(QStringLiteral("文件："), this), 0, 0);
    top->addWidget(txtFile, 0, 1, 1, 5);
    top->addWidget(cmdBrowse, 0, 6);
    top->addWidget(lblFormat, 1, 1);
    top->addWidget(new QLabel(QStringLiteral("编码："), this), 1, 2);
    top->addWidget(cboEncoding, 1, 3);
    top->addWidget(new QLabel(QStringLiteral("工作表："), this), 1, 4);
    top->addWidget(cboSheet, 1, 5);
    top->setColumnStretch(1, 1);

    auto* columns = new QGroupBox(
        QStringLiteral("列的对应（第一行选择每一列导入到哪里，下面是文件的前 %1 行）").arg(PreviewRows),
        this);
    grdPreview = new QTableWidget(this);
    grdPreview->setObjectName(QStringLiteral("grdPreview"));
    grdPreview->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdPreview->horizontalHeader()->setDefaultSectionSize(110);
    cmdLoadMapping = new QPushButton(QStringLiteral("读取列对应(&L)…"), this);
    cmdLoadMapping->setObjectName(QStringLiteral("cmdLoadMapping"));
    cmdSaveMapping = new QPushButton(QStringLiteral("保存列对应(&S)…"), this);
    cmdSaveMapping->setObjectName(QStringLiteral("cmdSaveMapping"));
    auto* mapButtons = new QHBoxLayout;
    mapButtons->addStretch();
    mapButtons->addWidget(cmdLoadMapping);
    mapButtons->addWidget(cmdSaveMapping);
    auto* columnsLayout = new QVBoxLayout(columns);
    columnsLayout->addWidget(grdPreview);
    columnsLayout->addLayout(mapButtons);

    auto* plan = new QGroupBox(QStringLiteral("导入前预览"), this);
    lblSummary = new QLabel(QStringLiteral("请先选择要导入的文件。"), this);
    lblSummary->setObjectName(QStringLiteral("lblSummary"));
    lblSummary->setWordWrap(true);
    cboAllDuplicates = new QComboBox(this);
    cboAllDuplicates->setObjectName(QStringLiteral("cboAllDuplicates"));
    for (DuplicateChoice c : {DuplicateChoice::Skip, DuplicateChoice::Import, DuplicateChoice::Update})
        cboAllDuplicates->addItem(choiceName(c), int(c));
    grdDuplicates = new QTableWidget(0, 4, this);
    grdDuplicates->setObjectName(QStringLiteral("grdDuplicates"));
    grdDuplicates->setHorizontalHeaderLabels({QStringLiteral("行"), QStringLiteral("文件中的联系人"),
                                              QStringLiteral("已有联系人"), QStringLiteral("处理")});
    grdDuplicates->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdDuplicates->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    grdDuplicates->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    grdDuplicates->verticalHeader()->hide();
    txtProblems = new QPlainTextEdit(this);
    txtProblems->setObjectName(QStringLiteral("txtProblems"));
    txtProblems->setReadOnly(true);
    auto* dupRow = new QHBoxLayout;
    dupRow->addWidget(
        new QLabel(QStringLiteral("可能重复的联系人（姓名相同，手机号码或电子信箱也相同）；全部："), this));
    dupRow->addWidget(cboAllDuplicates);
    dupRow->addStretch();
    auto* planLayout = new QGridLayout(plan);
    planLayout->addWidget(lblSummary, 0, 0, 1, 2);
    planLayout->addLayout(dupRow, 1, 0);
    planLayout->addWidget(new QLabel(QStringLiteral("不能导入的记录和说明："), this), 1, 1);
    planLayout->addWidget(grdDuplicates, 2, 0);
    planLayout->addWidget(txtProblems, 2, 1);

    cmdImport = new QPushButton(QStringLiteral("导入(&I)"), this);
    cmdImport->setObjectName(QStringLiteral("cmdImport"));
    cmdClose = new QPushButton(QStringLiteral("关闭(&C)"), this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdImport);
    buttons->addWidget(cmdClose);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(columns, 3);
    layout->addWidget(plan, 2);
    layout->addLayout(buttons);
    // Fits a 1280×720 screen with its frame and the taskbar.
    resize(1000, 640);

    connect(cmdBrowse, &QPushButton::clicked, this, &frmImport::browse);
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(cmdImport, &QPushButton::clicked, this, &frmImport::importNow);
    connect(cmdSaveMapping, &QPushButton::clicked, this, &frmImport::saveMapping);
    connect(cmdLoadMapping, &QPushButton::clicked, this, &frmImport::loadMapping);
    // Only a CSV is reread on an encoding change. `openFile` sets the index under `m_filling`, so
    // installing a new source doesn't reread it a second time.
    connect(cboEncoding, &QComboBox::currentIndexChanged, this, [this] {
        if (m_filling || m_source.format != Format::Csv)
            return;
        reread(m_source, Encoding(cboEncoding->currentData().toInt()));
        showSource();
    });
    // Only an xlsx workbook is reread. `openFile` clears and refills this box under `m_filling`,
    // so the change signals that fires are ignored.
    connect(cboSheet, &QComboBox::currentIndexChanged, this, [this] {
        if (m_filling || m_source.format != Format::Xlsx)
            return;
        rereadSheet(m_source, cboSheet->currentText());
        showSource();
    });
    // The choice for all overrides each duplicate's own choice, then the duplicate list is
    // redrawn.
    connect(cboAllDuplicates, &QComboBox::currentIndexChanged, this, [this] {
        if (m_filling)
            return;
        chooseAll(m_plan, DuplicateChoice(cboAllDuplicates->currentData().toInt()));
        showPlan();
    });
    clear();
    cmdBrowse->setFocus();
}

void frmImport::clear() {
    m_source = Source();
    m_plan = Plan();
    m_mapping = ColumnMapping();
    grdPreview->clear();
    grdPreview->setRowCount(0);
    grdPreview->setColumnCount(0);
    grdDuplicates->setRowCount(0);
    txtProblems->clear();
    lblFormat->clear();
    cboEncoding->setEnabled(false);
    cboSheet->setEnabled(false);
    cmdImport->setEnabled(false);
    cmdSaveMapping->setEnabled(false);
    cmdLoadMapping->setEnabled(false);
    cboAllDuplicates->setEnabled(false);
}

// Starts in Documents before any file is chosen, otherwise in the folder of the current file. A
// cancelled dialog or an empty name leaves the open file as it was.
void frmImport::browse() {
    cFileDialog dialog;
    dialog.setHWnd(this);
    dialog.setDialogTitle(QStringLiteral("选择要导入的文件"));
    dialog.setFlags(cFileDialog::FileMustExist | cFileDialog::HideReadOnly);
    dialog.setFilter(
        QStringLiteral("联系人文件 (*.vcf *.csv *.xlsx *.txt)|*.vcf *.csv *.xlsx *.txt|所有文件 (*)|*"));
    const QString current = txtFile->text();
    dialog.setInitDir(current.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
                                        : QFileInfo(current).absolutePath());
    if (!dialog.ShowOpen() || dialog.FileName().isEmpty())
        return;
    openFile(dialog.FileName());
}

bool frmImport::openFile(const QString& path) {
    // Cards are read once, straight into the plan, so a large file is never held as rows too.
    OpenOptions options;
    options.cardsWhenPlanned = true;
    Source s = openSource(path, options);
    // `m_source` is replaced only at the end. A failed read or a cancelled encoding question
    // therefore keeps the previous file and its preview.
    if (!s.error.isEmpty()) {
        Prompt::error(s.error);
        return false;
    }
    // Asked only for a CSV whose encoding could not be told for sure. Yes rereads as GBK, No
    // rereads as UTF-8, and Cancel gives up the file.
    if (s.format == Format::Csv && !s.encoding.sure) {
        const Prompt::Answer a = Prompt::message(
            s.encoding.why +
                QStringLiteral("\n\n请选择文件的编码：\n“是”— GBK（简体中文 Windows 和 Excel 常用）\n"
                               "“否”— UTF-8\n选好后可以在预览中核对，不对可以在“编码”中改选。"),
            kCaption, Prompt::Icon::Question, Prompt::Buttons::YesNoCancel);
        if (a == Prompt::Answer::Cancel)
            return false;
        reread(s, a == Prompt::Answer::Yes ? Encoding::Gbk : Encoding::Utf8);
    }
    m_source = std::move(s);
    txtFile->setText(QDir::toNativeSeparators(path));
    // Clearing and refilling the encoding and sheet boxes fires their change signals. `m_filling`
    // keeps those signals from rereading the source that is being installed.
    m_filling = true;
    cboEncoding->setEnabled(m_source.format == Format::Csv);
    cboEncoding->setCurrentIndex(cboEncoding->findData(int(m_source.encoding.encoding)));
    cboSheet->clear();
    cboSheet->addItems(m_source.sheets);
    cboSheet->setCurrentText(m_source.sheet);
    // The sheet box is enabled only with more than one sheet to choose from.
    cboSheet->setEnabled(m_source.sheets.size() > 1);
    m_filling = false;
    lblFormat->setText(QStringLiteral("格式：") + formatName(m_source.format));
    showSource();
    return true;
}

void frmImport::showSource() {
    // A reread after an encoding or sheet change reports its error here. The dialog is then reset
    // to its empty state.
    if (!m_source.error.isEmpty()) {
        Prompt::error(m_source.error);
        clear();
        cmdBrowse->setFocus();
        return;
    }
    const bool table = m_source.format != Format::VCard;
    // The mapping is guessed anew from the header on every call. Choices made by hand are lost
    // when the encoding or sheet changes.
    m_mapping = guessMapping(m_source.table.header);
    m_filling = true;
    grdPreview->clear();
    const QStringList targets = mappingTargets();
    if (table) {
        const TextTable& t = m_source.table;
        // At most `PreviewRows` rows are shown. Grid row 0 holds the column choosers, so file row
        // r sits at grid row r+1; a 5-row file gives 6 grid rows. The side labels are the file's
        // line numbers, and `value` gives 0 where a line is missing.
        const int rows = int(qMin<qsizetype>(t.rows.size(), PreviewRows));
        grdPreview->setColumnCount(int(t.header.size()));
        grdPreview->setRowCount(rows + 1);
        grdPreview->setHorizontalHeaderLabels(t.header);
        QStringList lines{QStringLiteral("导入到")};
        for (int r = 0; r < rows; ++r)
            lines << QString::number(t.lines.value(r));
        grdPreview->setVerticalHeaderLabels(lines);
        for (int c = 0; c < t.header.size(); ++c) {
            auto* chooser = new QComboBox(grdPreview);
            chooser->setObjectName(QStringLiteral("cboColumn%1").arg(c));
            chooser->addItems(targets);
            chooser->setCurrentText(m_mapping.targets.value(c));
            grdPreview->setCellWidget(0, c, chooser);
            // Each chooser captures its column index `c`. A choice made by hand writes that
            // column's target and replans the whole table.
            connect(chooser, &QComboBox::currentTextChanged, this, [this, c](const QString& target) {
                if (m_filling)
                    return;
                m_mapping.targets[c] = target;
                remap();
            });
            for (int r = 0; r < rows; ++r)
                grdPreview->setItem(r + 1, c, new QTableWidgetItem(t.rows[r].value(c).value_or(QString())));
        }
    } else {
        // Cards need no choosing: the columns they fill, as they will be stored.
        m_plan = makePlan(m_source, m_mapping);
        const QStringList& columns = Records::ContactRecord::definition().columns;
        const int rows = int(qMin<qsizetype>(m_plan.contacts.size(), PreviewRows));
        grdPreview->setColumnCount(int(columns.size()));
        grdPreview->setRowCount(rows);
        grdPreview->setHorizontalHeaderLabels(columns);
        QStringList lines;
        for (int r = 0; r < rows; ++r) {
            lines << QString::number(m_plan.contacts[r].line);
            const Records::ContactRecord contact = m_plan.contacts[r].contact();
            for (int c = 0; c < columns.size(); ++c)
                grdPreview->setItem(r, c, new QTableWidgetItem(contact.value(c).value_or(QString())));
        }
        grdPreview->setVerticalHeaderLabels(lines);
    }
    m_filling = false;
    // Mappings can be saved or loaded only for tables, because cards have no columns to map.
    cmdSaveMapping->setEnabled(table);
    cmdLoadMapping->setEnabled(table);
    remap();
}

void frmImport::remap() {
    // A table needs at least one column mapped to the full name, the family name or the given
    // name. Without one, `showPlan` is still run to empty the lists, and the summary and Import
    // button are set after it, because `showPlan` would overwrite both.
    if (m_source.format != Format::VCard && !m_mapping.targets.contains(QStringLiteral("姓名")) &&
        !m_mapping.targets.contains(familyNameTarget()) && !m_mapping.targets.contains(givenNameTarget())) {
        m_plan = Plan();
        showPlan();
        lblSummary->setText(
            QStringLiteral("没有一列导入到“姓名”：请在预览的第一行为姓名所在的列选择“姓名”。"));
        cmdImport->setEnabled(false);
        return;
    }
    // Cards were planned as they were read (above); a table is planned again for each mapping.
    if (m_source.format != Format::VCard)
        m_plan = makePlan(rowsOf(m_source, m_mapping));
    // A planning error is shown, but whatever the plan holds is still displayed.
    if (!m_plan.error.isEmpty())
        Prompt::error(m_plan.error);
    // The current choice for all is applied to every fresh plan, so per-row duplicate choices are
    // reset on each remap.
    chooseAll(m_plan, DuplicateChoice(cboAllDuplicates->currentData().toInt()));
    showPlan();
}

// The duplicate grid is rebuilt on every call. Each row's box captures the duplicate's index in
// `m_plan.contacts`. A change to it stores the choice and calls `showPlan` again, and `m_filling`
// keeps the rebuild's `setCurrentIndex` calls from firing.
void frmImport::showPlan() {
    m_filling = true;
    QList<int> dups;
    for (int i = 0; i < m_plan.contacts.size(); ++i)
        if (m_plan.contacts[i].isDuplicate())
            dups << i;
    grdDuplicates->setRowCount(int(dups.size()));
    for (int r = 0; r < dups.size(); ++r) {
        const PlannedContact& pc = m_plan.contacts[dups[r]];
        grdDuplicates->setItem(r, 0, new QTableWidgetItem(QString::number(pc.line)));
        const Records::ContactRecord contact = pc.contact();
        // The file's contact is shown as its name, followed by its mobile number and e-mail when
        // they are not empty, separated by spaces.
        QString mine = contact.name().value_or(QString());
        for (const auto& v : {contact.mobile(), contact.email()})
            if (v && !v->isEmpty())
                mine += u' ' + *v;
        grdDuplicates->setItem(r, 1, new QTableWidgetItem(mine));
        grdDuplicates->setItem(r, 2, new QTableWidgetItem(pc.duplicateName));
        auto* choice = new QComboBox(grdDuplicates);
        choice->setObjectName(QStringLiteral("cboDuplicate%1").arg(r));
        for (DuplicateChoice c : {DuplicateChoice::Skip, DuplicateChoice::Import, DuplicateChoice::Update})
            choice->addItem(choiceName(c), int(c));
        choice->setCurrentIndex(choice->findData(int(pc.choice)));
        const int index = dups[r];
        connect(choice, &QComboBox::currentIndexChanged, this, [this, choice, index] {
            if (m_filling)
                return;
            m_plan.contacts[index].choice = DuplicateChoice(choice->currentData().toInt());
            showPlan();
        });
        grdDuplicates->setCellWidget(r, 3, choice);
    }
    cboAllDuplicates->setEnabled(!dups.isEmpty());
    m_filling = false;

    // Duplicates still imported or updated are `toWrite()` minus `newOnes`. E.g. 10 contacts with
    // 3 duplicates and `toWrite()` 8 show 7 new, and 1 of the 3 duplicates kept.
    const int newOnes = int(m_plan.contacts.size() - dups.size());
    QString summary = QStringLiteral("将导入 %1 位联系人").arg(m_plan.toWrite());
    if (!dups.isEmpty())
        summary += QStringLiteral("（新联系人 %1 位，可能重复 %2 位中 %3 位仍然导入或更新）")
                       .arg(newOnes)
                       .arg(dups.size())
                       .arg(m_plan.toWrite() - newOnes);
    summary += QStringLiteral("。新建企业 %1 家").arg(m_plan.newCompanies.size());
    if (!m_plan.newCompanies.isEmpty())
        summary += QStringLiteral("：") + joinShort(m_plan.newCompanies);
    summary += QStringLiteral("；已有企业 %1 家").arg(m_plan.matchedCompanies.size());
    if (!m_plan.matchedCompanies.isEmpty())
        summary += QStringLiteral("：") + joinShort(m_plan.matchedCompanies);
    summary +=
        QStringLiteral("。不能导入 %1 条，截短 %2 处。").arg(m_plan.problems.size()).arg(m_plan.cuts.size());
    lblSummary->setText(summary);

    // Lists rows left out, then cut values, then notes, then a remark when new companies will be
    // created.
    QStringList lines;
    for (const ImportProblem& p : m_plan.problems)
        lines << QStringLiteral("不能导入 第 %1 行：%2").arg(p.line).arg(p.reason);
    for (const QString& c : m_plan.cuts)
        lines << QStringLiteral("截短 ") + c;
    for (const QString& n : m_plan.notes)
        lines << QStringLiteral("说明 ") + n;
    if (!m_plan.newCompanies.isEmpty())
        lines << QStringLiteral("新建的企业性质和行业为“其他”，可以在企业信息中修改。");
    txtProblems->setPlainText(lines.join(u'\n'));

    // Import is enabled, and made the default button, only when the plan writes at least one
    // contact.
    const bool ready = m_plan.toWrite() > 0;
    cmdImport->setEnabled(ready);
    cmdImport->setDefault(ready);
    if (ready)
        cmdImport->setFocus();
}

void frmImport::importNow() {
    // Guards against a call while nothing would be written, since the button may be reached before
    // it is disabled.
    if (m_plan.toWrite() == 0)
        return;
    // The range starts at 0..1, and the first callback sets the real total. With auto close and
    // auto reset off, reaching the maximum neither hides nor resets the dialog before `close`.
    QProgressDialog progress(QStringLiteral("正在导入联系人……"), QStringLiteral("取消"), 0, 1, this);
    progress.setObjectName(QStringLiteral("frmImportProgress"));
    progress.setWindowTitle(kCaption);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(0);
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    progress.show();
    const Outcome o = applyPlan(m_plan, m_source.path, m_source.format, [&](int done, int total) {
        if (progress.maximum() != total)
            progress.setMaximum(total);
        // The bar moves every 64 contacts and on the last. Events are processed for every contact,
        // so a click on Cancel is seen at once, and returning false asks `applyPlan` to stop.
        if (done % 64 == 0 || done == total)
            progress.setValue(done);
        QCoreApplication::processEvents();
        return !progress.wasCanceled();
    });
    progress.close();
    if (o.cancelled) {
        Prompt::message(QStringLiteral("导入已取消，没有写入任何内容。"), kCaption,
                        Prompt::Icon::Information);
        cmdImport->setFocus();
        return;
    }
    if (!o.ok) {
        Prompt::error(o.error);
        cmdImport->setFocus();
        return;
    }
    // On success the report is shown with the counts of rows left out and values cut, and the
    // dialog closes as accepted.
    QString text = o.report() + QStringLiteral("。");
    if (!m_plan.problems.isEmpty() || !m_plan.cuts.isEmpty())
        text += QStringLiteral("\n不能导入 %1 条，截短 %2 处（见导入前预览中的说明）。")
                    .arg(m_plan.problems.size())
                    .arg(m_plan.cuts.size());
    Prompt::message(text, kCaption, Prompt::Icon::Information);
    accept();
}

// Suggests "<base name>-列对应.json" beside the source file.
void frmImport::saveMapping() {
    cFileDialog dialog;
    dialog.setHWnd(this);
    dialog.setDialogTitle(QStringLiteral("保存列对应"));
    dialog.setFlags(cFileDialog::OverwritePrompt);
    dialog.setDefaultExt(QStringLiteral("json"));
    dialog.setFilter(QStringLiteral("列对应 (*.json)|*.json"));
    dialog.setInitDir(QFileInfo(m_source.path).absolutePath());
    dialog.setFileName(QFileInfo(m_source.path).completeBaseName() + QStringLiteral("-列对应.json"));
    if (!dialog.ShowSave() || dialog.FileName().isEmpty())
        return;
    // Written through `AtomicFile` with replace. A failed open, a short write or a failed commit
    // all report `file.reason()`.
    AtomicFile file(dialog.FileName(), AtomicFile::Existing::Replace);
    const QByteArray json = mappingToJson(m_source.table.header, m_mapping);
    if (!file.open() || file.write(json) != json.size() || !file.commit())
        Prompt::error(QStringLiteral("列对应没有保存：") + file.reason());
}

// The file is read against the current header. If it doesn't fit, its error is shown and the
// mapping stays as it was.
void frmImport::loadMapping() {
    cFileDialog dialog;
    dialog.setHWnd(this);
    dialog.setDialogTitle(QStringLiteral("读取列对应"));
    dialog.setFlags(cFileDialog::FileMustExist | cFileDialog::HideReadOnly);
    dialog.setFilter(QStringLiteral("列对应 (*.json)|*.json"));
    dialog.setInitDir(QFileInfo(m_source.path).absolutePath());
    if (!dialog.ShowOpen() || dialog.FileName().isEmpty())
        return;
    QFile f(dialog.FileName());
    if (!f.open(QIODevice::ReadOnly)) {
        Prompt::error(QStringLiteral("无法读取 %1：%2").arg(f.fileName(), f.errorString()));
        return;
    }
    QString error;
    const auto m = mappingFromJson(f.readAll(), m_source.table.header, &error);
    if (!m) {
        Prompt::error(error);
        return;
    }
    m_mapping = *m;
    // Choosers are set under `m_filling` so each one doesn't replan. A single `remap` follows, and
    // columns without a chooser are skipped by the cast.
    m_filling = true;
    for (int c = 0; c < m_mapping.targets.size(); ++c)
        if (auto* chooser = qobject_cast<QComboBox*>(grdPreview->cellWidget(0, c)))
            chooser->setCurrentText(m_mapping.targets[c]);
    m_filling = false;
    remap();
}
