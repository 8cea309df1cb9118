/*
 * Provides the two export menu commands, vCard contacts and iCalendar events. Each command asks
 * for a target file through chooseFile, runs the export from Interop under withProgress, and then
 * shows the outcome through report. Before that, the vCard command may limit the export to the
 * contacts selected in the active contact list.
 */
#include "interop/ui/ExportFiles.h"

#include "core/Prompt.h"
#include "core/ui/Grid.h"
#include "export/ui/cFileDialog.h"
#include "interop/Export.h"
#include "ui/main/mdiTobrin.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QProgressDialog>
#include <QStandardPaths>

namespace {

QString documentsFolder() {
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Falls back to the home folder when the documents location is not an existing folder.
    return QFileInfo(docs).isDir() ? docs : QDir::homePath();
}

// The keys of the contacts selected in the contact list when it is the active window; nothing
// when another window is active or no row is selected.
QVector<qint64> selectedContacts(mdiTobrin& window) {
    QVector<qint64> keys;
    auto* area = qobject_cast<QMdiArea*>(window.centralWidget());
    QMdiSubWindow* sub = area ? area->activeSubWindow() : nullptr;
    QWidget* list = sub ? sub->widget() : nullptr;
    // Only the contact list subwindow is looked at; any other active window leaves the list empty.
    if (!list || list->objectName() != QLatin1String("mdiLinkMan"))
        return keys;
    const Grid* grid = list->findChild<Grid*>(QStringLiteral("grdLinkManList"));
    if (!grid || !grid->selectionModel())
        return keys;
    // selectedIndexes has one entry per selected cell, so rows are made unique and sorted to keep
    // the list order.
    QList<int> rows;
    for (const QModelIndex& i : grid->selectionModel()->selectedIndexes())
        if (!rows.contains(i.row()))
            rows << i.row();
    std::sort(rows.begin(), rows.end());
    for (int r : rows) {
        bool ok = false;
        // The model row r is read as grid row r + 1; rows whose key is not a number are skipped.
        const qint64 key = grid->TextMatrix(r + 1, 0).toLongLong(&ok); // the first column is the key
        if (ok)
            keys << key;
    }
    return keys;
}

// The file to write, asked for with the save dialog (which asks before an existing file is
// replaced); nothing when cancelled.
std::optional<std::pair<QString, AtomicFile::Existing>> chooseFile(mdiTobrin& window, const QString& title,
                                                                   const QString& name, const QString& filter,
                                                                   const QString& ext) {
    cFileDialog dialog;
    dialog.setFlags(cFileDialog::OverwritePrompt | cFileDialog::HideReadOnly);
    dialog.setHWnd(&window);
    dialog.setDialogTitle(title);
    dialog.setDefaultExt(ext);
    dialog.setFilter(filter);
    dialog.setInitDir(documentsFolder());
    dialog.setFileName(name);
    if (!dialog.ShowSave())
        return std::nullopt;
    QString path = QFileInfo(dialog.FileName()).absoluteFilePath();
    // The default extension is added when the typed name has none.
    if (QFileInfo(path).suffix().isEmpty())
        path += u'.' + ext;
    // An existing file got past the dialog only with the user's yes.
    const auto existing =
        QFileInfo::exists(path) ? AtomicFile::Existing::Replace : AtomicFile::Existing::Keep;
    return std::make_pair(path, existing);
}

// Runs an export under a progress dialog whose 取消 stops it; nothing is saved then.
Interop::ExportResult
withProgress(mdiTobrin& window, const QString& label,
             const std::function<Interop::ExportResult(const Interop::ExportProgress&)>& run) {
    QProgressDialog progress(label, QStringLiteral("取消"), 0, 100, &window);
    progress.setObjectName(QStringLiteral("frmExportProgress"));
    progress.setWindowTitle(QStringLiteral("导出"));
    progress.setWindowModality(Qt::WindowModal);
    // The dialog shows only when the export runs longer than 400 ms.
    progress.setMinimumDuration(400);
    // Without these, reaching the maximum would reset or hide the dialog while the export is still
    // running.
    progress.setAutoReset(false);
    progress.setAutoClose(false);
    progress.setValue(0);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const Interop::ExportResult r = run([&progress](qint64 done, qint64 total) {
        // The maximum is kept at least 1, because a range of 0..0 would show a busy bar, and done
        // is clamped to total.
        progress.setMaximum(int(qMax<qint64>(total, 1)));
        progress.setValue(int(qMin(done, total)));
        // Lets the dialog repaint and see a click on 取消; returning false asks the export to stop.
        QCoreApplication::processEvents();
        return !progress.wasCanceled();
    });
    QApplication::restoreOverrideCursor();
    progress.close();
    return r;
}

void report(const Interop::ExportResult& r, const QString& caption, const QString& done) {
    // Cancellation is checked before ok, so a stopped export reports only that nothing was
    // written.
    if (r.cancelled) {
        Prompt::message(QStringLiteral("导出已取消，没有写入文件。"), caption, Prompt::Icon::Information);
        return;
    }
    if (!r.ok) {
        Prompt::error(r.error);
        return;
    }
    QString text = done;
    if (!r.notes.isEmpty()) {
        // Enough to see what happened; the whole list would not fit a message box.
        const QStringList shown = r.notes.mid(0, 10);
        text += QStringLiteral("\n\n") + shown.join(u'\n');
        // Example: with 25 notes, 10 lines are shown, followed by "……等 25 条".
        if (r.notes.size() > shown.size())
            text += QStringLiteral("\n……等 %1 条").arg(r.notes.size());
    }
    Prompt::message(text, caption, Prompt::Icon::Information);
}

void exportVCard(mdiTobrin& window) {
    const QString caption = QStringLiteral("导出vCard");
    QVector<qint64> keys = selectedContacts(window);
    if (!keys.isEmpty()) {
        const auto a = Prompt::message(QStringLiteral("联系人列表中选中了 %1 位联系人。\n\n"
                                                      "是：只导出选中的联系人\n否：导出全部联系人")
                                           .arg(keys.size()),
                                       caption, Prompt::Icon::Question, Prompt::Buttons::YesNoCancel);
        // Cancel ends the command before any file is asked for.
        if (a == Prompt::Answer::Cancel)
            return;
        // 否 clears the keys, so the same empty list is passed as when nothing was selected, the
        // case the prompt calls all contacts.
        if (a == Prompt::Answer::No)
            keys.clear();
    }
    const auto file = chooseFile(window, QStringLiteral("导出vCard名片"), QStringLiteral("联系人.vcf"),
                                 QStringLiteral("vCard 名片 (*.vcf)|*.vcf"), QStringLiteral("vcf"));
    if (!file)
        return;
    const auto r =
        withProgress(window, QStringLiteral("正在导出联系人 ..."), [&](const Interop::ExportProgress& p) {
            return Interop::exportVCard(file->first, keys, file->second, p);
        });
    report(
        r, caption,
        QStringLiteral("已导出 %1 位联系人到 %2").arg(r.contacts).arg(QDir::toNativeSeparators(file->first)));
}

void exportICal(mdiTobrin& window) {
    const QString caption = QStringLiteral("导出iCalendar");
    const auto file =
        chooseFile(window, QStringLiteral("导出iCalendar日历"), QStringLiteral("Tobrin日历.ics"),
                   QStringLiteral("iCalendar 日历 (*.ics)|*.ics"), QStringLiteral("ics"));
    if (!file)
        return;
    // Lunar festivals as dated events for the coming ten years.
    const auto r = withProgress(window, QStringLiteral("正在导出拜访、生日和节日 ..."),
                                [&](const Interop::ExportProgress& p) {
                                    return Interop::exportICal(file->first, 10, file->second, p);
                                });
    report(r, caption,
           QStringLiteral("已导出 %1 个日历事件（拜访、生日和节日）到 %2")
               .arg(r.events)
               .arg(QDir::toNativeSeparators(file->first)));
}

} // namespace

void WireFileExportMenu(mdiTobrin& window) {
    // The lambdas capture window by reference, so they are valid only as long as window exists.
    window.wire(QStringLiteral("mnuExportVCard"), [&window] { exportVCard(window); });
    window.wire(QStringLiteral("mnuExportICal"), [&window] { exportICal(window); });
}
