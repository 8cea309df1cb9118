/*
 * Qt Test cases that check cFileDialog end to end. Each case builds a FakePrompt before calling
 * ShowSave or ShowOpen, queues any message-box answers, and registers an onDialog callback that
 * inspects or drives the QFileDialog while it is open. After the call returns, the case checks
 * FileName, the recorded prompts and the files in a QTemporaryDir. The cases cover how default
 * extensions and filter strings are turned into Qt name filters, the overwrite and missing-file
 * questions, cancel results and raised FileDialogError numbers, and how a multiple selection is
 * packed with NUL separators and then parsed by ParseMultiFileName.
 */
#include "export/ui/cFileDialog.h"
#include "tests/support/gui/FakePrompt.h"
#include "tests/support/gui/Gui.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Writes one byte so that overwriteQuestion can later check the size is still 1, which shows the
// dialog never truncated or replaced the file; a failed open stops only this helper through
// QVERIFY's return.
void touch(const QString& path) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("x");
}

// Warns and returns null when the dialog FakePrompt hands over is not a QFileDialog, so the
// callbacks can reach QFileDialog-only accessors such as acceptMode and selectedNameFilter.
QFileDialog* asFileDialog(QDialog& d) {
    auto* fd = qobject_cast<QFileDialog*>(&d);
    if (!fd)
        qWarning("not a QFileDialog");
    return fd;
}

// A one-character string holding U+0000, used to build the NUL-separated multi-file names that
// cFileDialog produces and parses.
const QString nul(1, QChar(0));

} // namespace

class tst_cFileDialog : public QObject {
    Q_OBJECT

private slots:
    void defaultExtension_data();
    void defaultExtension();
    void filterParts_data();
    void filterParts();
    void exportSettingsCancelled();
    void saveSetsUpDialogAndAddsExtension_data();
    void saveSetsUpDialogAndAddsExtension();
    void overwriteQuestion_data();
    void overwriteQuestion();
    void cancelKeepsNameOrRaises();
    void proposedNameTooLong();
    void openMissingFile_data();
    void openMissingFile();
    void multipleSelection();
    void parseMultiFileName_data();
    void parseMultiFileName();
};

// The default extension is stored without a leading "*." or ".": "*.xls" and ".xlsx" lose their
// prefixes, "aes" is kept as is, and both the all-files pattern "*.*" and an empty string store
// nothing.
void tst_cFileDialog::defaultExtension_data() {
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("kept");
    QTest::newRow("pattern") << "*.xls"
                             << "xls";
    QTest::newRow("dot") << ".xlsx"
                         << "xlsx";
    QTest::newRow("bare") << "aes"
                          << "aes";
    QTest::newRow("all files") << "*.*"
                               << "";
    QTest::newRow("empty") << ""
                           << "";
}

void tst_cFileDialog::defaultExtension() {
    QFETCH(QString, given);
    QFETCH(QString, kept);
    cFileDialog d;
    d.setDefaultExt(given);
    QCOMPARE(d.DefaultExt(), kept);
}

// Bars split the filter into description/pattern pairs, and a colon counts as the same separator.
// Each pair becomes "description (patterns)" with semicolons turned into spaces. Duplicate pairs
// collapse, so "*.aes|*.aes|*.*|*.*" gives two entries, and a trailing bar adds nothing.
void tst_cFileDialog::filterParts_data() {
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("nameFilters");
    QTest::newRow("colon separates like bar")
        << "Text:*.txt|All files:*.*" << QStringList{"Text (*.txt)", "All files (*.*)"};
    QTest::newRow("cipher tool") << "*.aes|*.aes|*.*|*.*" << QStringList{"*.aes (*.aes)", "*.* (*.*)"};
    QTest::newRow("several patterns") << "Pictures|*.png;*.jpg" << QStringList{"Pictures (*.png *.jpg)"};
    QTest::newRow("trailing bar") << "Text|*.txt|" << QStringList{"Text (*.txt)"};
    QTest::newRow("lone pattern list") << "(*.xlsx)" << QStringList{"(*.xlsx)"};
    // A description with no pattern part gets "(*)", so "xls" becomes "xls (*)". A lone "(*.xlsx)"
    // is kept unchanged.
    QTest::newRow("lone description") << "xls" << QStringList{"xls (*)"};
    QTest::newRow("none") << "" << QStringList{};
}

void tst_cFileDialog::filterParts() {
    QFETCH(QString, filter);
    QFETCH(QStringList, nameFilters);
    cFileDialog d;
    d.setFilter(filter);
    QCOMPARE(d.nameFilters(), nameFilters);
}

// The onDialog callback sets no file, so the dialog ends without a choice. ShowSave must then
// return false and leave FileName empty, after exactly one recorded dialog whose text is the
// title.
void tst_cFileDialog::exportSettingsCancelled() {
    FakePrompt prompt;
    cFileDialog d;
    // Flag value 2 is passed as a bare number here and in overwriteQuestion's rows. With "*.xls"
    // as the default extension and the lone "xls" filter, the dialog must still open in save mode.
    d.setFlags(2);
    d.setDialogTitle(QStringLiteral("另存为..."));
    d.setDefaultExt(QStringLiteral("*.xls"));
    d.setFilter(QStringLiteral("xls"));
    bool wasSave = false;
    prompt.onDialog(
        [&](QDialog& dlg) { wasSave = asFileDialog(dlg)->acceptMode() == QFileDialog::AcceptSave; });
    QVERIFY(!d.ShowSave());
    QVERIFY(wasSave);
    QCOMPARE(d.FileName(), QString());
    QCOMPARE(prompt.records.size(), 1);
    QCOMPARE(prompt.records.first().kind, FakePrompt::Record::Dialog);
    QCOMPARE(prompt.records.first().text, QStringLiteral("另存为..."));
}

// A typed name with no extension gets the default "xls" appended, while a name that already has
// any extension, even one other than xls, is kept unchanged.
void tst_cFileDialog::saveSetsUpDialogAndAddsExtension_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("chosen");
    QTest::newRow("no extension") << "联系人"
                                  << "联系人.xls";
    QTest::newRow("own extension kept") << "list.csv"
                                        << "list.csv";
    QTest::newRow("already xls") << "book.xls"
                                 << "book.xls";
}

void tst_cFileDialog::saveSetsUpDialogAndAddsExtension() {
    QFETCH(QString, typed);
    QFETCH(QString, chosen);
    FakePrompt prompt;
    QTemporaryDir dir;
    cFileDialog d;
    d.setDialogTitle(QStringLiteral("Save As"));
    d.setFilter(QStringLiteral("Text:*.txt|Excel:*.xls"));
    // The filter index counts from 1, so index 2 selects the second pair, which the callback must
    // see as "Excel (*.xls)". The initial folder must equal the temporary directory.
    d.setFilterIndex(2);
    d.setDefaultExt(QStringLiteral("*.xls"));
    d.setInitDir(dir.path());
    d.setFlags(cFileDialog::OverwritePrompt);
    QString selectedFilter, folder;
    prompt.onDialog([&](QDialog& dlg) {
        auto* fd = asFileDialog(dlg);
        selectedFilter = fd->selectedNameFilter();
        folder = fd->directory().absolutePath();
        gui::chooseFile(dlg, typed);
    });
    QVERIFY(d.ShowSave());
    QCOMPARE(selectedFilter, QStringLiteral("Excel (*.xls)"));
    QCOMPARE(folder, QDir(dir.path()).absolutePath());
    QCOMPARE(d.FileName(), QDir(dir.path()).absoluteFilePath(chosen));
    // Also requires that no message box appeared and that every queued FakePrompt reaction was
    // consumed.
    QVERIFY(!QFile::exists(d.FileName())); // choosing writes nothing
    QCOMPARE(prompt.messages().size(), 0);
    QVERIFY(prompt.allUsed());
}

// Each row gives the flags, the queued Yes/No answer to the overwrite question, and whether that
// question is expected at all; with flags 0 no question is asked and the existing file is chosen
// silently.
void tst_cFileDialog::overwriteQuestion_data() {
    QTest::addColumn<int>("flags");
    QTest::addColumn<bool>("replace");
    QTest::addColumn<bool>("asked");
    QTest::newRow("flag 2, yes") << 2 << true << true;
    QTest::newRow("flag 2, no, then another name") << 2 << false << true;
    QTest::newRow("no flag") << 0 << false << false;
}

void tst_cFileDialog::overwriteQuestion() {
    QFETCH(int, flags);
    QFETCH(bool, replace);
    QFETCH(bool, asked);
    FakePrompt prompt;
    QTemporaryDir dir;
    touch(dir.filePath("联系人.xls"));
    cFileDialog d;
    d.setDialogTitle(QStringLiteral("另存为..."));
    d.setDefaultExt(QStringLiteral("*.xls"));
    d.setInitDir(dir.path());
    d.setFlags(flags);
    // The answer is queued before ShowSave, because the question is asked while the dialog is
    // still open, after the first choice.
    if (asked)
        prompt.answer(replace ? Prompt::Answer::Yes : Prompt::Answer::No);
    bool openAfterNo = false;
    prompt.onDialog([&](QDialog& dlg) {
        // The typed name has no extension, yet the existing file carries one, so the question only
        // appears if the extension is added before the existence check.
        gui::chooseFile(dlg, QStringLiteral("联系人")); // the check uses the name with its extension
        if (asked && !replace) {
            // After a "No" the dialog must stay open so a second name can be chosen, and that
            // second name also gets the default extension.
            openAfterNo = dlg.isVisible();
            gui::chooseFile(dlg, QStringLiteral("新的"));
        }
    });
    QVERIFY(d.ShowSave());
    QCOMPARE(prompt.messages().size(), asked ? 1 : 0);
    if (asked) {
        const auto q = prompt.messages().first();
        QCOMPARE(q.text, QStringLiteral("联系人.xls already exists.\nDo you want to replace it?"));
        QCOMPARE(q.caption, QStringLiteral("另存为..."));
        QCOMPARE(q.buttons, Prompt::Buttons::YesNo);
    }
    const QString expected = asked && !replace ? QStringLiteral("新的.xls") : QStringLiteral("联系人.xls");
    if (asked && !replace)
        QVERIFY(openAfterNo);
    QCOMPARE(d.FileName(), QDir(dir.path()).absoluteFilePath(expected));
    // The existing file still holds its single byte in every row, so answering Yes only selects
    // the name and writes nothing.
    QCOMPARE(QFile(dir.filePath("联系人.xls")).size(), 1);
}

// A proposed FileName is shown preselected in the dialog. Cancelling returns false and keeps that
// name instead of clearing it.
void tst_cFileDialog::cancelKeepsNameOrRaises() {
    FakePrompt prompt;
    QTemporaryDir dir;
    cFileDialog d;
    d.setFileName(dir.filePath("proposed.txt"));
    QString shown;
    prompt.onDialog([&](QDialog& dlg) { shown = asFileDialog(dlg)->selectedFiles().value(0); });
    QVERIFY(!d.ShowOpen());
    QCOMPARE(shown, dir.filePath("proposed.txt"));
    QCOMPARE(d.FileName(), dir.filePath("proposed.txt"));

    // With CancelError on, a cancel throws FileDialogError number 32755 with the text "User
    // selected cancel." rather than returning false, and FileName is still left unchanged.
    d.setCancelError(true);
    try {
        d.ShowSave();
        QFAIL("cancel did not raise");
    } catch (const FileDialogError& e) {
        QCOMPARE(e.number(), 32755);
        QCOMPARE(e.description(), QStringLiteral("User selected cancel."));
    }
    QCOMPARE(d.FileName(), dir.filePath("proposed.txt"));
}

// A 1025-character proposed name makes both ShowSave and ShowOpen throw error number 5 before any
// dialog is recorded.
void tst_cFileDialog::proposedNameTooLong() {
    FakePrompt prompt;
    cFileDialog d;
    d.setFileName(QString(1025, QLatin1Char('n')));
    for (bool save : {true, false}) {
        try {
            save ? d.ShowSave() : d.ShowOpen();
            QFAIL("long name accepted");
        } catch (const FileDialogError& e) {
            QCOMPARE(e.number(), 5);
        }
    }
    QVERIFY(prompt.records.isEmpty()); // refused before any dialog opened
    // A multiple selection has the larger buffer.
    d.setFlags(cFileDialog::AllowMultiSelect);
    QVERIFY(!d.ShowOpen());
    QCOMPARE(prompt.records.size(), 1);
}

// With FileMustExist a missing name only draws a notice; with CreatePrompt it draws a question,
// and the queued "No" declines creating the file.
void tst_cFileDialog::openMissingFile_data() {
    QTest::addColumn<int>("flags");
    QTest::addColumn<QString>("message");
    QTest::newRow("must exist") << int(cFileDialog::FileMustExist)
                                << "gone.txt\nFile not found.\nCheck the file name and try again.";
    QTest::newRow("create prompt, no")
        << int(cFileDialog::CreatePrompt) << "gone.txt\nThis file does not exist.\nDo you want to create it?";
}

void tst_cFileDialog::openMissingFile() {
    QFETCH(int, flags);
    QFETCH(QString, message);
    FakePrompt prompt;
    QTemporaryDir dir;
    touch(dir.filePath("here.txt"));
    cFileDialog d;
    d.setDialogTitle(QStringLiteral("File to Encrypt"));
    d.setInitDir(dir.path());
    d.setFlags(flags);
    prompt.answer(Prompt::Answer::No);
    bool stayed = false;
    prompt.onDialog([&](QDialog& dlg) {
        gui::chooseFile(dlg, QStringLiteral("gone.txt"));
        // The dialog must still be open after the missing name so that the existing "here.txt" can
        // then be accepted. Only one message is recorded, captioned with the dialog title, and
        // "gone.txt" is never created.
        stayed = dlg.isVisible();
        gui::chooseFile(dlg, QStringLiteral("here.txt"));
    });
    QVERIFY(d.ShowOpen());
    QVERIFY(stayed);
    QCOMPARE(prompt.texts(), QStringList{message});
    QCOMPARE(prompt.messages().first().caption, QStringLiteral("File to Encrypt"));
    QCOMPARE(d.FileName(), dir.filePath("here.txt"));
    QVERIFY(!QFile::exists(dir.filePath("gone.txt")));
}

// With AllowMultiSelect the dialog uses ExistingFiles mode, and two quoted names are typed
// straight into its file-name edit before accepting.
void tst_cFileDialog::multipleSelection() {
    FakePrompt prompt;
    QTemporaryDir dir;
    touch(dir.filePath("a.txt"));
    touch(dir.filePath("b.txt"));
    cFileDialog d;
    d.setInitDir(dir.path());
    d.setFlags(cFileDialog::AllowMultiSelect);
    prompt.onDialog([&](QDialog& dlg) {
        auto* fd = asFileDialog(dlg);
        QCOMPARE(fd->fileMode(), QFileDialog::ExistingFiles);
        fd->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))
            ->setText(QStringLiteral("\"a.txt\" \"b.txt\""));
        dlg.accept();
    });
    QVERIFY(d.ShowOpen());
    const QString folder = QDir(dir.path()).absolutePath();
    // A multiple selection is packed as the absolute folder, then each name, each followed by NUL,
    // plus one more NUL to mark the end.
    QCOMPARE(d.FileName(), folder + nul + "a.txt" + nul + "b.txt" + nul + nul);
    QString sDir;
    QStringList sFiles{"earlier"};
    int count = 3;
    // ParseMultiFileName appends to the lists it is given and does not reset them: "earlier" stays
    // first, the two names follow, and count grows from 3 to 5.
    d.ParseMultiFileName(sDir, sFiles, count);
    QCOMPARE(sDir, folder);
    QCOMPARE(sFiles, (QStringList{"earlier", "a.txt", "b.txt"}));
    QCOMPARE(count, 5);
}

// When only one file comes back, the text before the last slash, slash included, becomes the
// folder: "/tmp/x/one.txt" gives "/tmp/x/" and "one.txt". A bare name gives an empty folder.
void tst_cFileDialog::parseMultiFileName_data() {
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("dir");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<int>("count");
    QTest::newRow("one file with folder")
        << "/tmp/x/one.txt" + nul + nul << true << "/tmp/x/" << QStringList{"one.txt"} << 1;
    QTest::newRow("one bare name") << "one.txt" + nul + nul + nul << true << "" << QStringList{"one.txt"}
                                   << 1;
    QTest::newRow("two files") << "/d" + nul + "p" + nul + "q" + nul + nul << true << "/d"
                               << QStringList{"p", "q"} << 2;
    // Without the double NUL that ends the list, parsing throws error number 5 instead of
    // returning a partial result.
    QTest::newRow("no double NUL") << "/tmp/x/one.txt" << false << "" << QStringList{} << 0;
}

void tst_cFileDialog::parseMultiFileName() {
    QFETCH(QString, fileName);
    QFETCH(bool, valid);
    QFETCH(QString, dir);
    QFETCH(QStringList, files);
    QFETCH(int, count);
    cFileDialog d;
    d.setFileName(fileName);
    QString sDir;
    QStringList sFiles;
    int n = 0;
    // A throw is allowed only in the invalid rows. In that case the test checks the number and
    // returns before comparing the outputs.
    try {
        d.ParseMultiFileName(sDir, sFiles, n);
        QVERIFY(valid);
    } catch (const FileDialogError& e) {
        QVERIFY(!valid);
        QCOMPARE(e.number(), 5);
        return;
    }
    QCOMPARE(sDir, dir);
    QCOMPARE(sFiles, files);
    QCOMPARE(n, count);
}

QTEST_MAIN(tst_cFileDialog)
#include "tst_cFileDialog.moc"
