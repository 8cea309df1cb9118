/*
 * Drives the export-to-spreadsheet dialog under Qt Test and checks its result. Most cases open
 * frmToExcel through a fake prompt service, tick tables, name a target file and click the start
 * button, then read the written workbook back as JSON to check sheets, header titles, cell types
 * and row counts. The Run helper packs that sequence. A zero-interval timer inside it lets a
 * callback act between records while the click runs the export loop, and a second callback
 * inspects labels and buttons once the loop has ended. FakePrompt records the messages and dialogs
 * it is handed and returns queued answers, so tests can assert on what the user would have been
 * asked. init and cleanup rebuild the temporary home and the prompt for every test function and
 * data row.
 */
#include "core/modDBCommand.h"
#include "export/ExportTables.h"
#include "export/ui/ExportMenu.h"
#include "export/ui/frmToExcel.h"
#include "tests/export/XlsxRead.h"
#include "tests/support/DbRows.h"
#include "tests/support/FakeClock.h"
#include "tests/support/TempHome.h"
#include "tests/support/gui/FakePrompt.h"
#include "tests/support/gui/Gui.h"
#include "ui/main/mdiTobrin.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

namespace {

// Hidden files are listed too, so a leftover temporary file next to the target makes the
// before/after comparisons in the tests fail.
QStringList entries(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

// The record counter as (written, total); (-1, -1) when it shows something else.
std::pair<int, int> counter(QWidget& w) {
    // Anchored at both ends, so a status line such as an error text or an empty label gives no
    // match. counter then returns (-1, -1), which callers treat as "not counting yet".
    static const QRegularExpression re(QStringLiteral("^正在输出：(\\d+)/(\\d+)$"));
    const auto m = re.match(gui::text(w, "Label6"));
    return m.hasMatch() ? std::pair{m.captured(1).toInt(), m.captured(2).toInt()} : std::pair{-1, -1};
}

// Counts the rows of a whole table by name. The tests compare it with a sheet's row count minus
// the header row.
int countRows(const QString& table) {
    return db::count(QStringLiteral("select * from [%1]").arg(table));
}

// Runs the dialog through the prompt service, ticking `ticked` (Check1..3), naming `file` and
// clicking the start button; `during` runs between records while the export loop runs.
struct Run {
    // Held by reference: the FakePrompt must outlive go(), which it does because the test fixture
    // owns it.
    FakePrompt& prompt;
    // Numbers 1 to 3 map to Check1..Check3, which are the first, second and third entries of
    // ExportTables().
    QList<int> ticked;
    QString file;
    std::function<void(frmToExcel&)> during;
    // Runs after the start click has returned, while the dialog is still open, so it can inspect
    // the final labels and buttons.
    std::function<void(frmToExcel&)> after;

    // The dialog lives on this stack frame. Prompt::exec hands it to the handler registered with
    // onDialog, and the whole test sequence runs inside that handler.
    void go() {
        frmToExcel dialog;
        // Everything is captured by reference. That is valid because the handler runs inside
        // Prompt::exec, before go() returns.
        prompt.onDialog([&](QDialog& d) {
            auto& w = static_cast<frmToExcel&>(d);
            for (int i : ticked)
                gui::need<QCheckBox>(w, QStringLiteral("Check%1").arg(i))->setChecked(true);
            gui::need<QLineEdit>(w, "txtFile")->setText(file);
            // The timer is local to the handler. Its ticks can only arrive while click() is
            // running if the export loop processes events between records.
            QTimer tick;
            tick.setInterval(0);
            QObject::connect(&tick, &QTimer::timeout, [&] {
                // Ticks that land before the loop starts or after it ends are dropped, so `during`
                // only sees states from the middle of an export.
                if (during && w.exporting())
                    during(w);
            });
            tick.start();
            gui::need<QPushButton>(w, "cmdOutput")->click();
            // Stopped before `after` runs, so the final checks never race with a late `during`
            // call.
            tick.stop();
            if (after)
                after(w);
        });
        Prompt::exec(dialog);
    }
};

} // namespace

// Each slot is one test function. Qt Test runs them in declaration order, with init before and
// cleanup after each one (and after each data row).
class tst_frmToExcel : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void sheetsInOrderWithTitles_data();
    void sheetsInOrderWithTitles();
    void contactCells();
    void counterButtonsAndStop();
    void counterRepaintsSpacedOut();
    void closingDuringExportStopsFirst();
    void nothingTickedOrNoName();
    void existingFileAsked_data();
    void existingFileAsked();
    void browseConfirmedReplacement();
    void browseProposesXlsx();
    void nameShownAsWritten_data();
    void nameShownAsWritten();
    void noticeNamesAnyProgramUncut();
    void failures_data();
    void failures();
    void failedQueryAndEmptyTable();
    void targetName_data();
    void targetName();
    void stopRequestClearedAtStart();
    void menuOpensDialog();
    void exitDuringExport(); // last: it quits the application

private:
    // A fresh temporary home for every test, so files written by one test are never seen by the
    // next.
    std::unique_ptr<TempHome> home;
    // Queued answers and recorded prompts start empty in every test, because init creates a new
    // FakePrompt.
    std::unique_ptr<FakePrompt> prompt;
    QString out(const QString& name) const { return home->file(name); }
};

void tst_frmToExcel::init() {
    // The Demo variant is what the tests count rows against. The key, company-null and row-count
    // checks rely on its tables having records.
    home = std::make_unique<TempHome>(TempHome::Demo);
    QVERIFY(home->ok());
    prompt = std::make_unique<FakePrompt>();
}

void tst_frmToExcel::cleanup() {
    // The prompt is dropped before the home it may refer to through recorded paths.
    prompt.reset();
    home.reset();
}

void tst_frmToExcel::sheetsInOrderWithTitles_data() {
    QTest::addColumn<QList<int>>("ticked");
    QTest::newRow("contacts only") << QList<int>{2};
    QTest::newRow("companies and visits") << QList<int>{1, 3};
    QTest::newRow("all three") << QList<int>{1, 2, 3};
}

// Every row writes all.xlsx in a fresh home. Sheets must follow table order rather than click
// order, and a count mismatch between ticked boxes and sheets fails at the size comparison.
void tst_frmToExcel::sheetsInOrderWithTitles() {
    QFETCH(QList<int>, ticked);
    const QStringList tables = {"企业", "联系人", "拜访"};
    // Pins the table order of ExportTables to companies, contacts, visits, which the tables list
    // below indexes by tick number minus one.
    QCOMPARE(ExportTables()[0].name + ExportTables()[1].name + ExportTables()[2].name, tables.join(""));
    const QString file = out("all.xlsx");
    Run{*prompt,
        ticked,
        file,
        {},
        [](frmToExcel& w) {
            QCOMPARE(gui::text(w, "Label5"), QStringLiteral("目标 Excel 文件已经输出完毕。"));
            QCOMPARE(gui::text(w, "Label7"), QStringLiteral("任务处理完毕，处理过程结束。"));
            QVERIFY(!gui::need<QLabel>(w, "Label6")->isVisibleTo(&w));
            QVERIFY(gui::need<QPushButton>(w, "cmdOutput")->isEnabled());
            QVERIFY(!gui::need<QPushButton>(w, "cmdCancel")->isEnabled());
        }}
        .go();
    // A successful export shows no message box at all.
    QVERIFY(prompt->texts().isEmpty());
    QString error;
    const QJsonArray book = ReadXlsx(file, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(book.size(), ticked.size());
    for (int k = 0; k < ticked.size(); ++k) {
        const ExportTable& t = ExportTables()[ticked[k] - 1];
        QCOMPARE(book.at(k)["name"].toString(), t.name);
        QStringList titles;
        // Row 0 is the header. Every header cell must be a shared string ("s") and together they
        // must equal the table's titles in order.
        for (const QJsonValue& c : SheetRow(book, k, 0)) {
            QCOMPARE(c["t"].toString(), QStringLiteral("s"));
            titles << c["v"].toString();
        }
        QCOMPARE(titles, t.titles);
        // Header plus one row per database record, for example 1 + 20 = 21 rows for a 20-record
        // table.
        QCOMPARE(SheetRows(book, k), 1 + countRows(tables[ticked[k] - 1]));
        // Row 2 is the first record, key first.
        QCOMPARE(SheetRow(book, k, 1).at(0)["v"].toInt(), 1);
        // Column 1 holds a text field, so the width must exceed a bare default. This checks that
        // widths are fitted to the content.
        QVERIFY(ColumnWidth(book, k, 1) > 4);
    }
    // Only the target workbook is left in the home folder; no side copy with an xlsx ending
    // remains.
    QCOMPARE(entries(home->path()).filter(".xlsx"), QStringList{"all.xlsx"});
}

void tst_frmToExcel::contactCells() {
    // 10000 characters: long enough to hit the column-width cap, yet below the per-cell limit that
    // failures() exceeds.
    const QString note(10000, QChar(u'注'));
    // Each value is shaped to be mistaken for something else: a zip code with a leading zero, a
    // long digit string, a formula, an at-sign prefix and a minus sign. The checks below require
    // all of them to stay literal text.
    QVERIFY(home->raw(
        QStringLiteral(
            "insert into [联系人] "
            "([姓名],[邮政编码],[手机号码],[生日],[生日提醒],[企业编号],[所属企业],[家庭住址],[爱好],[特长],["
            "备注]) "
            "values ('测试甲','010020','13800138000','1985-07-09','提醒',0,'','=1+2','@x','-3','%1')")
            .arg(note)));
    const QString file = out("contacts.xlsx");
    Run{*prompt, {2}, file, {}, {}}.go();
    QString error;
    const QJsonArray book = ReadXlsx(file, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const QStringList titles = ExportTables()[1].titles;
    // Column positions below are found by title, so only the count and one title are pinned here.
    QCOMPARE(titles.size(), 25);
    QCOMPARE(titles[13], QStringLiteral("IM通讯"));
    const int rows = SheetRows(book, 0);
    QJsonArray mine;
    // The inserted contact is found by its name in column 1. If it occurs more than once, the last
    // match wins.
    for (int r = 1; r < rows; ++r)
        if (SheetRow(book, 0, r).at(1)["v"].toString() == QStringLiteral("测试甲"))
            mine = SheetRow(book, 0, r);
    QVERIFY(!mine.isEmpty());
    auto cell = [&](const char* title) { return mine.at(titles.indexOf(QString::fromUtf8(title))); };
    QCOMPARE(cell("邮政编码")["t"].toString(), QStringLiteral("s"));
    QCOMPARE(cell("邮政编码")["v"].toString(), QStringLiteral("010020"));
    QCOMPARE(cell("手机号码")["v"].toString(), QStringLiteral("13800138000"));
    QCOMPARE(cell("手机号码")["t"].toString(), QStringLiteral("s"));
    QCOMPARE(cell("生日")["t"].toString(), QStringLiteral("d"));
    QCOMPARE(cell("生日")["v"].toString(), QStringLiteral("1985-07-09"));
    // A real date cell carrying a display format, not the text of the date.
    QCOMPARE(cell("生日")["fmt"].toString(), QStringLiteral("yyyy-mm-dd"));
    QCOMPARE(cell("家庭住址")["t"].toString(), QStringLiteral("s"));
    QCOMPARE(cell("家庭住址")["v"].toString(), QStringLiteral("=1+2"));
    QCOMPARE(cell("爱好")["v"].toString(), QStringLiteral("@x"));
    QCOMPARE(cell("特长")["v"].toString(), QStringLiteral("-3"));
    QCOMPARE(cell("特长")["t"].toString(), QStringLiteral("s"));
    QCOMPARE(cell("备注")["v"].toString(), note);
    // 0 is a number; "" and Null are empty cells.
    QCOMPARE(cell("企业编号")["t"].toString(), QStringLiteral("n"));
    QCOMPARE(cell("企业编号")["v"].toInt(), 0);
    QVERIFY(cell("所属企业").isNull());
    QVERIFY(cell("性质").isNull());
    // A demo contact without a company has Null there: empty, not 0.
    int nullCompanies = 0;
    for (int r = 1; r < rows; ++r)
        nullCompanies += SheetRow(book, 0, r).at(18).isNull();
    QVERIFY(nullCompanies > 0);
    // Names of three Chinese characters are the widest of their column; the note's is capped.
    QCOMPARE(ColumnWidth(book, 0, 1), 7.0);
    QCOMPARE(ColumnWidth(book, 0, 24), 255.0);
}

void tst_frmToExcel::counterButtonsAndStop() {
    // Counted before the run, so the expected stop message can quote the company total.
    const int companies = countRows("企业");
    const QString first = out("stopped.xlsx");
    QStringList seen;
    bool buttonsLocked = true;
    int stoppedAt = -1;
    Run{*prompt,
        {1, 2, 3},
        first,
        [&](frmToExcel& w) {
            // Only states that show the counter are used; other label texts are skipped.
            const auto [written, total] = counter(w);
            if (written < 0)
                return;
            seen << QStringLiteral("%1/%2").arg(written).arg(total);
            // Stays true only if every observed state had the start and browse buttons and the
            // name field disabled.
            buttonsLocked = buttonsLocked && !gui::need<QPushButton>(w, "cmdOutput")->isEnabled() &&
                            !gui::need<QPushButton>(w, "cmdBrow")->isEnabled() &&
                            !gui::need<QLineEdit>(w, "txtFile")->isEnabled();
            // Stops once, at the first counter of 3 or more while the stop button is enabled.
            // stoppedAt records the count shown at that moment.
            if (stoppedAt < 0 && written >= 3 && gui::need<QPushButton>(w, "cmdCancel")->isEnabled()) {
                stoppedAt = written;
                gui::need<QPushButton>(w, "cmdCancel")->click();
                // A second start while the loop runs is not possible.
                QVERIFY(!gui::need<QPushButton>(w, "cmdOutput")->isEnabled());
            }
        },
        [&](frmToExcel& w) {
            // A stopped export says where it stopped, not that it is done, and says it uncut.
            QCOMPARE(gui::text(w, "Label5"),
                     QStringLiteral("已停止：已输出 企业 %1/%2 条").arg(stoppedAt).arg(companies));
            // The status label's preferred width must fit its actual width, so the stop message is
            // not cut off.
            auto* status = gui::need<QLabel>(w, "Label5");
            QVERIFY(status->sizeHint().width() <= status->width());
            QVERIFY(gui::need<QPushButton>(w, "cmdOutput")->isEnabled());
            QVERIFY(gui::need<QLineEdit>(w, "txtFile")->isEnabled());
        }}
        .go();
    QVERIFY(buttonsLocked);
    // The stop must land inside the companies table, which proves it cut the loop short rather
    // than arriving after it.
    QVERIFY(stoppedAt >= 3 && stoppedAt < companies);
    QVERIFY(seen.contains(QStringLiteral("1/%1").arg(companies)));
    // The counter starts at 1/total, not 0/total.
    QCOMPARE(seen.first(), QStringLiteral("1/%1").arg(companies));
    // What was written is a complete workbook: the companies up to the stop, one record each of
    // the tables after it.
    QString error;
    QJsonArray book = ReadXlsx(first, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // All three sheets exist even after a stop. The first sheet holds the header plus stoppedAt
    // companies; each later sheet holds the header plus one record.
    QCOMPARE(book.size(), 3);
    QCOMPARE(SheetRows(book, 0), 1 + stoppedAt);
    QCOMPARE(SheetRows(book, 1), 2);
    QCOMPARE(SheetRows(book, 2), 2);

    // The stop request is cleared at the next start: everything is written.
    const QString second = out("full.xlsx");
    QString last;
    Run{*prompt,
        {1},
        second,
        [&](frmToExcel& w) { last = gui::text(w, "Label6"); },
        [](frmToExcel& w) {
            QCOMPARE(gui::text(w, "Label5"), QStringLiteral("目标 Excel 文件已经输出完毕。"));
        }}
        .go();
    book = ReadXlsx(second, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // The same dialog class, started again, writes every company. A stop request does not carry
    // over into a new run.
    QCOMPARE(SheetRows(book, 0), 1 + companies);
    // The last counter seen during the loop is total/total, so the final record was counted.
    QCOMPARE(last, QStringLiteral("正在输出：%1/%1").arg(companies));
}

void tst_frmToExcel::counterRepaintsSpacedOut() {
    // Each insert doubles the contact count, three times over, for eight times the demo rows, so
    // the export has enough records to measure repaint spacing.
    for (int i = 0; i < 3; ++i)
        QVERIFY(home->raw("insert into [联系人] ([姓名]) select [姓名] from [联系人]"));
    const int contacts = countRows("联系人");
    QVERIFY(contacts >= 200);
    // Each reading of the clock is 10 ms after the last: the counter may repaint every fifth record.
    FakeClock clock(QDateTime(QDate(2026, 12, 10), QTime(9, 0)), 10);
    struct PaintLog : QObject {
        QStringList texts; // Label6's text at each of its repaints
        // Watches Paint events application-wide and keeps only those aimed at a widget named
        // Label6. Returning false lets each paint proceed.
        bool eventFilter(QObject* o, QEvent* e) override {
            if (e->type() == QEvent::Paint && o->objectName() == QLatin1String("Label6"))
                texts << static_cast<QLabel*>(o)->text();
            return false;
        }
    } paints;
    // Installed on the application so it also sees the paints of the dialog created later inside
    // Run.
    qApp->installEventFilter(&paints);
    QString seenLast;
    Run{*prompt,
        {2},
        out("paints.xlsx"),
        [&](frmToExcel& w) { seenLast = w.findChild<QLabel*>("Label6")->text(); },
        {}}
        .go();
    qApp->removeEventFilter(&paints);
    // Drops paints of other texts, such as the ready or finished text, keeping only counter
    // repaints.
    const QStringList counted = paints.texts.filter(QStringLiteral("正在输出："));
    QVERIFY2(counted.size() >= 2, qPrintable(paints.texts.join(' ')));
    QCOMPARE(counted.first(), QStringLiteral("正在输出：1/%1").arg(contacts));
    QCOMPARE(counted.last(), QStringLiteral("正在输出：%1/%1").arg(contacts));
    // Worked bounds: for 200 contacts, between 20 and 42 counter repaints. That is no more than
    // one every fifth record plus the first and last, and no fewer than one every tenth.
    QVERIFY2(counted.size() <= contacts / 5 + 2, qPrintable(QString::number(counted.size())));
    QVERIFY2(counted.size() >= contacts / 10, qPrintable(QString::number(counted.size())));
    // Between repaints its text still follows every record.
    QCOMPARE(seenLast, QStringLiteral("正在输出：%1/%1").arg(contacts));
}

// Closing mid-export must first stop the loop and finish the file, and only then hide the dialog.
void tst_frmToExcel::closingDuringExportStopsFirst() {
    const QString file = out("closed.xlsx");
    int closedAt = -1;
    bool openWhileStopping = false;
    frmToExcel* seenDialog = nullptr;
    Run{*prompt,
        {1, 2},
        file,
        [&](frmToExcel& w) {
            // Kept so the test can tell that `during` ran at all.
            seenDialog = &w;
            const int written = counter(w).first;
            if (closedAt < 0 && written >= 5) {
                closedAt = written;
                w.close(); // the close box, or an exit closing the modal windows
                // Read right after close(): still visible means the close was held back until the
                // loop had stopped.
                openWhileStopping = w.isVisible();
            }
        },
        [&](frmToExcel& w) {
            QVERIFY(!w.isVisible());
            QCOMPARE(gui::text(w, "Label5"),
                     QStringLiteral("已停止：已输出 企业 %1/%2 条").arg(closedAt).arg(countRows("企业")));
        }}
        .go();
    QVERIFY(seenDialog);
    QVERIFY(openWhileStopping);
    QVERIFY(closedAt >= 5);
    QString error;
    const QJsonArray book = ReadXlsx(file, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // Sheet 0 holds the header plus the companies written before the close; the contacts sheet
    // holds one record.
    QCOMPARE(SheetRows(book, 0), 1 + closedAt);
    QCOMPARE(SheetRows(book, 1), 2);
    // The last recorded prompt is the dialog itself, so no message box followed the close.
    QCOMPARE(prompt->records.last().kind, FakePrompt::Record::Dialog);
}

void tst_frmToExcel::nothingTickedOrNoName() {
    // Nothing ticked: nothing at all happens.
    Run{*prompt,
        {},
        out("none.xlsx"),
        {},
        [](frmToExcel& w) {
            // The status still shows the initial ready text, and the stop button was never
            // enabled.
            QCOMPARE(gui::text(w, "Label5"), QStringLiteral("准备就绪，等待执行 ..."));
            QVERIFY(!gui::need<QPushButton>(w, "cmdCancel")->isEnabled());
        }}
        .go();
    // No name: nothing written, and the name field can still be typed into.
    Run{*prompt,
        {1},
        QStringLiteral("   "),
        {},
        [](frmToExcel& w) {
            // A blank name, three spaces, is refused before any export state is entered, so every
            // input control stays enabled.
            QVERIFY(gui::need<QLineEdit>(w, "txtFile")->isEnabled());
            QVERIFY(gui::need<QPushButton>(w, "cmdBrow")->isEnabled());
            QVERIFY(gui::need<QPushButton>(w, "cmdOutput")->isEnabled());
            QVERIFY(!gui::need<QPushButton>(w, "cmdCancel")->isEnabled());
        }}
        .go();
    // Neither case shows a message, and neither writes a workbook.
    QVERIFY(prompt->texts().isEmpty());
    QCOMPARE(entries(home->path()).filter(".xlsx"), QStringList{});
}

void tst_frmToExcel::existingFileAsked_data() {
    QTest::addColumn<QString>("typed");
    // The folder flag makes old.xlsx a directory instead of a file with content.
    QTest::addColumn<bool>("folder");  // old.xlsx is a folder, not a file
    QTest::addColumn<bool>("replace"); // the answer to the question
    QTest::newRow("same name, kept") << "old.xlsx" << false << false;
    QTest::newRow("same name, replaced") << "old.xlsx" << false << true;
    // "old" and "old.xls" both become old.xlsx, so they collide with the existing entry just as
    // the exact name does.
    QTest::newRow("final name, replaced") << "old" << false << true;
    QTest::newRow("xls typed, kept") << "old.xls" << false << false;
    QTest::newRow("a folder of that name") << "old" << true << false;
}

void tst_frmToExcel::existingFileAsked() {
    QFETCH(QString, typed);
    QFETCH(bool, folder);
    QFETCH(bool, replace);
    const QString existing = out("old.xlsx");
    if (folder) {
        // Created under the target's final name, so the check must tell a folder apart from a file
        // before asking to replace.
        QVERIFY(QDir().mkdir(existing));
    } else {
        QFile f(existing);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("earlier");
    }
    const QStringList before = entries(home->path());
    // Queued before the dialog opens. In the folder row the answer is never consumed, because an
    // information message is shown instead of a question.
    prompt->answer(replace ? Prompt::Answer::Yes : Prompt::Answer::No);
    bool focusOnName = false;
    Run{*prompt,
        {1, 2},
        home->path() + "/" + typed,
        {},
        [&](frmToExcel& w) {
            // Whatever was typed, the field shows the resolved final name afterwards.
            QCOMPARE(gui::need<QLineEdit>(w, "txtFile")->text(), existing);
            QVERIFY(gui::need<QPushButton>(w, "cmdOutput")->isEnabled());
            QVERIFY(gui::need<QLineEdit>(w, "txtFile")->isEnabled());
            QVERIFY(!gui::need<QPushButton>(w, "cmdCancel")->isEnabled());
            // Read in the after callback. On refusal, focus must be back on the name field.
            focusOnName = w.focusWidget() == gui::need<QLineEdit>(w, "txtFile");
        }}
        .go();
    QCOMPARE(prompt->messages().size(), 1);
    const auto asked = prompt->messages().first();
    if (folder) {
        QCOMPARE(asked.text,
                 QStringLiteral("“%1”是一个文件夹，请另外指定 Excel 文件的文件名。").arg(existing));
        QCOMPARE(asked.icon, Prompt::Icon::Information);
    } else {
        QCOMPARE(asked.text,
                 QStringLiteral("目标文件“%1”已经存在。\n要用导出的数据替换它吗？").arg(existing));
        QCOMPARE(asked.icon, Prompt::Icon::Question);
        QCOMPARE(asked.buttons, Prompt::Buttons::YesNo);
    }
    // Same listing as before: a replaced file keeps its name, and no temporary file is left
    // behind.
    QCOMPARE(entries(home->path()), before); // no temporary file left either
    if (replace) {
        QString error;
        const QJsonArray book = ReadXlsx(existing, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // Replacement produced a real workbook, checked on the contacts sheet (index 1).
        QCOMPARE(SheetRows(book, 1), 1 + countRows("联系人"));
        return;
    }
    QVERIFY(focusOnName); // to type another name
    if (!folder) {
        QFile f(existing);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // On refusal the old bytes remain untouched.
        QCOMPARE(f.readAll(), QByteArray("earlier"));
    }
}

void tst_frmToExcel::browseConfirmedReplacement() {
    const QString existing = out("old.xlsx");
    {
        QFile f(existing);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("earlier");
    }
    // Two dialog handlers are queued in the order the dialogs open: first this form, then the file
    // dialog opened by the browse click.
    frmToExcel dialog;
    int recordsAfterFirst = -1;
    prompt->onDialog([&](QDialog& d) {
        gui::need<QCheckBox>(d, "Check1")->setChecked(true);
        gui::need<QPushButton>(d, "cmdBrow")->click();
        gui::need<QPushButton>(d, "cmdOutput")->click();
        // Taken after the first export, before the second click. Three records means the file
        // dialog's confirmation replaced the form's own question for that export.
        recordsAfterFirst = int(prompt->records.size());
        // The answer was for one export: the next one into the same file asks again.
        gui::need<QPushButton>(d, "cmdOutput")->click();
    });
    prompt->onDialog([&](QDialog& d) {
        auto* fd = qobject_cast<QFileDialog*>(&d);
        QVERIFY(fd);
        fd->setDirectory(home->path());
        // Typing "old" without an extension; the dialog's xlsx filter makes it the existing
        // old.xlsx, which triggers its overwrite question.
        fd->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(QStringLiteral("old"));
        d.accept();
    });
    // Answers are used in order: Yes for the file dialog's question, then No for the question the
    // second export asks.
    prompt->answer(Prompt::Answer::Yes); // the file dialog's own question
    prompt->answer(Prompt::Answer::No);  // the second export's
    Prompt::exec(dialog);
    // Both queued answers were consumed.
    QVERIFY(prompt->allUsed());
    QCOMPARE(gui::need<QLineEdit>(dialog, "txtFile")->text(), existing);
    const QList<FakePrompt::Record> asked = prompt->messages();
    QCOMPARE(asked.size(), 2);
    // Only checked for the word "replace", since that question text belongs to the file dialog.
    QVERIFY2(asked[0].text.contains(QStringLiteral("replace")), qPrintable(asked[0].text));
    QCOMPARE(recordsAfterFirst, 3); // the two dialogs and the file dialog's question, nothing more
    QCOMPARE(asked[1].text, QStringLiteral("目标文件“%1”已经存在。\n要用导出的数据替换它吗？").arg(existing));
    QString error;
    const QJsonArray book = ReadXlsx(existing, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // The No on the second export left the first export's complete companies workbook in place.
    QCOMPARE(SheetRows(book, 0), 1 + countRows("企业"));
}

void tst_frmToExcel::browseProposesXlsx() {
    frmToExcel dialog;
    QStringList filters;
    QString title;
    // The first handler only opens the file browser; the second handler drives the file dialog.
    prompt->onDialog([&](QDialog& d) { gui::need<QPushButton>(d, "cmdBrow")->click(); });
    prompt->onDialog([&](QDialog& d) {
        auto* fd = qobject_cast<QFileDialog*>(&d);
        QVERIFY(fd);
        filters = fd->nameFilters();
        title = fd->windowTitle();
        fd->setDirectory(home->path());
        // A bare name with no extension; the result below gains .xlsx and sits in the chosen
        // folder.
        fd->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(QStringLiteral("联系人"));
        d.accept();
    });
    Prompt::exec(dialog);
    QCOMPARE(title, QStringLiteral("另存为..."));
    QCOMPARE(filters, QStringList{"(*.xlsx)"});
    QCOMPARE(gui::need<QLineEdit>(dialog, "txtFile")->text(), out("联系人.xlsx"));

    // A typed name is proposed in the dialog, and cancelling keeps it.
    frmToExcel again;
    QString proposed;
    prompt->onDialog([&](QDialog& d) {
        gui::need<QLineEdit>(d, "txtFile")->setText("x");
        gui::need<QPushButton>(d, "cmdBrow")->click();
    });
    prompt->onDialog([&](QDialog& d) {
        // The file dialog is seeded with the typed name plus the xlsx extension.
        proposed = d.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text();
        d.reject();
    });
    Prompt::exec(again);
    QCOMPARE(proposed, QStringLiteral("x.xlsx"));
    // Rejecting the file dialog leaves the typed text as it was, unresolved.
    QCOMPARE(gui::need<QLineEdit>(again, "txtFile")->text(), QStringLiteral("x"));
}

void tst_frmToExcel::nameShownAsWritten_data() {
    // "@home" and "@docs" stand for the program folder and the user's documents folder.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("written");
    QTest::newRow("no extension") << "@home/联系人表"
                                  << "@home/联系人表.xlsx";
    QTest::newRow("xls typed") << " @home/a.xls "
                               << "@home/a.xlsx";
    QTest::newRow("relative name, in the documents folder") << "备份/../导出"
                                                            << "@docs/导出.xlsx";
}

void tst_frmToExcel::nameShownAsWritten() {
    QFETCH(QString, typed);
    QFETCH(QString, written);
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The account has no documents folder yet, so the relative-name row shows the export creating
    // it.
    QVERIFY(!docs.isEmpty() && !QDir(docs).exists()); // a fresh account: the folder is made
    // Expands the two markers in both the typed and the expected name for this run.
    auto place = [&](QString s) { return s.replace("@home", home->path()).replace("@docs", docs); };
    written = place(written);
    QString shown;
    Run{*prompt,
        {1},
        place(typed),
        {},
        [&](frmToExcel& w) { shown = gui::need<QLineEdit>(w, "txtFile")->text(); }}
        .go();
    QCOMPARE(shown, written);
    QString error;
    const QJsonArray book = ReadXlsx(written, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(SheetRows(book, 0), 1 + countRows("企业"));
    // Removed so that the next data row again starts without the folder, as the check above
    // requires.
    QDir(docs).removeRecursively();
}

void tst_frmToExcel::noticeNamesAnyProgramUncut() {
    frmToExcel dialog;
    // Shown so the layout gives the labels their real geometry before it is measured.
    dialog.show();
    auto* note = gui::need<QLabel>(dialog, "Label1");
    const QString says = note->text();
    for (const char* program : {"LibreOffice", "WPS", "Excel"})
        QVERIFY2(says.contains(QLatin1String(program)), qPrintable(says));
    // The notice names spreadsheet programs without claiming any of them is installed.
    QVERIFY2(!says.contains(QStringLiteral("已经安装有")), qPrintable(says));
    // At the dialog's own size every line of it shows, above the buttons.
    QVERIFY(note->wordWrap());
    // The height the wrapped text needs at the label's width must fit its height, so no line is
    // clipped.
    QVERIFY2(
        note->heightForWidth(note->width()) <= note->height(),
        qPrintable(QStringLiteral("%1 > %2").arg(note->heightForWidth(note->width())).arg(note->height())));
    QVERIFY(dialog.rect().contains(note->geometry()));
    // The notice ends above the start button and does not overlap it.
    QVERIFY(note->geometry().bottom() < gui::need<QPushButton>(dialog, "cmdOutput")->geometry().top());
    QVERIFY(dialog.rect().contains(gui::need<QPushButton>(dialog, "cmdCancel")->geometry()));
}

void tst_frmToExcel::failures_data() {
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("target"); // relative to the home folder
    QTest::addColumn<QString>("message");
    // One character over the 32767-character per-cell limit of xlsx, on the contact with key 7.
    QTest::newRow("text over 32767 characters")
        << QStringLiteral("update [联系人] set [备注]='%1' where [联系人编号]=7").arg(QString(32768, u'长'))
        << "long.xlsx"
        << "32767";
    // The folder does not exist, so writing the file fails. The error text must name the folder.
    QTest::newRow("missing folder") << ""
                                    << "nowhere/out.xlsx"
                                    << "nowhere";
}

void tst_frmToExcel::failures() {
    QFETCH(QString, fixture);
    QFETCH(QString, target);
    QFETCH(QString, message);
    // The missing-folder row has no database change.
    if (!fixture.isEmpty())
        QVERIFY(home->raw(fixture));
    const QStringList before = entries(home->path());
    Run{*prompt,
        {1, 2, 3},
        out(target),
        {},
        [&](frmToExcel& w) {
            QCOMPARE(gui::text(w, "Label5"), QStringLiteral("数据输出的过程中出现了错误，无法继续 ..."));
            // The error detail replaces the counter in the same label and stays visible.
            QVERIFY(gui::text(w, "Label6").startsWith(QStringLiteral("错误代码：")));
            QVERIFY2(gui::text(w, "Label6").contains(message), qPrintable(gui::text(w, "Label6")));
            QVERIFY(gui::need<QLabel>(w, "Label6")->isVisibleTo(&w));
            QVERIFY(gui::need<QPushButton>(w, "cmdOutput")->isEnabled());
            QVERIFY(gui::need<QLineEdit>(w, "txtFile")->isEnabled());
            QVERIFY(!w.exporting());
        }}
        .go();
    // Exactly one error message box is shown, and no success text.
    QCOMPARE(prompt->messages().size(), 1);
    QCOMPARE(prompt->messages().first().caption, QStringLiteral("错误"));
    QVERIFY(prompt->messages().first().text.contains(message));
    QVERIFY(!prompt->texts().contains(QStringLiteral("目标 Excel 文件已经输出完毕。")));
    // No file and no temporary file left.
    QCOMPARE(entries(home->path()), before);
}

void tst_frmToExcel::failedQueryAndEmptyTable() {
    // With the companies table gone its query fails, but the export goes on with the other tables.
    QVERIFY(home->raw("drop table [企业]"));
    // An emptied visits table is the empty-table case.
    QVERIFY(home->raw("delete from [拜访]"));
    const QString file = out("partial.xlsx");
    Run{*prompt,
        {1, 2, 3},
        file,
        {},
        [](frmToExcel& w) {
            QCOMPARE(gui::text(w, "Label5"), QStringLiteral("目标 Excel 文件已经输出完毕。"));
            // The empty visits table leaves the labels of the contacts.
            QCOMPARE(gui::text(w, "Label7"), QStringLiteral("当前任务：处理[拜访记录]表。"));
        }}
        .go();
    QCOMPARE(prompt->messages().size(), 1);
    QCOMPARE(prompt->messages().first().caption, QStringLiteral("错误"));
    // The single message is the database error for the dropped table.
    QVERIFY(IsSqlError(prompt->messages().first().text));
    QString error;
    const QJsonArray book = ReadXlsx(file, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(book.size(), 3);
    // Both the failed table and the empty table get a sheet with no rows, not even a header, so
    // the sheet order still matches the ticks.
    QCOMPARE(SheetRows(book, 0), 0);
    QCOMPARE(SheetRows(book, 1), 1 + countRows("联系人"));
    QCOMPARE(SheetRows(book, 2), 0);
}

void tst_frmToExcel::targetName_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("final");
    QTest::newRow("no extension") << " /tmp/a "
                                  << "/tmp/a.xlsx";
    QTest::newRow("xlsx kept") << "/tmp/a.XLSX"
                               << "/tmp/a.XLSX";
    QTest::newRow("xls becomes xlsx") << "/tmp/a.xls"
                                      << "/tmp/a.xlsx";
    // An extension other than xls or xlsx is kept, and .xlsx is appended after it.
    QTest::newRow("other ending kept") << "/tmp/a.2026"
                                       << "/tmp/a.2026.xlsx";
    // Blank input resolves to an empty name, which callers treat as "no name".
    QTest::newRow("empty") << "  "
                           << "";
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // A relative name resolves under the documents folder, keeping its subfolders.
    QTest::newRow("relative, in the documents folder") << "导出/a" << docs + "/导出/a.xlsx";
    QTest::newRow("home folder") << "~/a.xls" << QDir::homePath() + "/a.xlsx";
}

void tst_frmToExcel::targetName() {
    QFETCH(QString, typed);
    QFETCH(QString, final);
    // A static function, so name resolution can be checked without opening the dialog.
    QCOMPARE(frmToExcel::TargetName(typed), final);
}

void tst_frmToExcel::stopRequestClearedAtStart() {
    // Stopped during the companies, the contacts' one record then fails: the stop request
    // survives the failure path, and must not cut short the next export in the same window.
    QVERIFY(home->raw(
        QStringLiteral("update [联系人] set [备注]='%1' where [联系人编号]=1").arg(QString(40000, u'x'))));
    frmToExcel dialog;
    bool stopped = false;
    QString firstEnd;
    prompt->onDialog([&](QDialog& d) {
        gui::need<QCheckBox>(d, "Check1")->setChecked(true);
        gui::need<QCheckBox>(d, "Check2")->setChecked(true);
        gui::need<QLineEdit>(d, "txtFile")->setText(out("first.xlsx"));
        QTimer tick;
        tick.setInterval(0);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            // Stops after two companies. The later contacts table still writes one record, which
            // fails.
            if (!stopped && counter(d).first >= 2) {
                stopped = true;
                gui::need<QPushButton>(d, "cmdCancel")->click();
            }
        });
        tick.start();
        gui::need<QPushButton>(d, "cmdOutput")->click();
        tick.stop();
        // Captured before the second export overwrites the status.
        firstEnd = gui::text(d, "Label5");
        // Clearing the note makes the second export able to succeed.
        QVERIFY(home->raw("update [联系人] set [备注]=null where [联系人编号]=1"));
        gui::need<QLineEdit>(d, "txtFile")->setText(out("second.xlsx"));
        gui::need<QPushButton>(d, "cmdOutput")->click();
    });
    Prompt::exec(dialog);
    QVERIFY(stopped);
    QCOMPARE(firstEnd, QStringLiteral("数据输出的过程中出现了错误，无法继续 ..."));
    // A failed export leaves no file, even though it was stopped first.
    QVERIFY(!QFileInfo::exists(out("first.xlsx")));
    QString error;
    const QJsonArray book = ReadXlsx(out("second.xlsx"), &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(SheetRows(book, 0), 1 + countRows("企业"));
    // Full company and contact sheets prove the earlier stop request did not cut the second run
    // short.
    QCOMPARE(SheetRows(book, 1), 1 + countRows("联系人"));
}

void tst_frmToExcel::menuOpensDialog() {
    mdiTobrin& main = *mdiTobrin::instance();
    // Connects the export menu entries of the main window; the action is looked up by name
    // afterwards.
    WireExportMenu(main);
    QAction* item = main.action(QStringLiteral("mnuDBtoExcel"));
    QVERIFY(item && item->isEnabled());
    QColor top, bottom;
    prompt->onDialog([&](QDialog& d) {
        // Samples the right-hand column of the banner pixmap at its top and bottom rows.
        const QImage banner = gui::need<QLabel>(d, "pic1")->pixmap().toImage();
        top = banner.pixelColor(banner.width() - 1, 0);
        bottom = banner.pixelColor(banner.width() - 1, banner.height() - 1);
    });
    item->trigger();
    // Triggering the menu item opens exactly one dialog and nothing else.
    QCOMPARE(prompt->records.size(), 1);
    QCOMPARE(prompt->records.first().dialogName, QStringLiteral("frmToExcel"));
    QCOMPARE(prompt->records.first().text, QStringLiteral("导出数据库到 Excel 文件中"));
    // The banner starts at pure (0, 128, 0) on its top line.
    QCOMPARE(top, QColor(0, 128, 0));
    // Nearly the end colour on the bottom line.
    QVERIFY(qAbs(bottom.red() - 192) <= 5 && qAbs(bottom.green() - 240) <= 3 &&
            qAbs(bottom.blue() - 192) <= 5);
}

void tst_frmToExcel::exitDuringExport() {
    // The program's exit from inside an export step (the dialog opened from the menu, owned by
    // the main window): the export stops and saves, the dialog closes, nothing is used after
    // it was freed (run under AddressSanitizer with -DTOBRIN_SANITIZE=ON).
    mdiTobrin& main = *mdiTobrin::instance();
    // The dialog opened from the menu is owned by the main window, unlike the stack dialogs of the
    // other tests.
    WireExportMenu(main);
    const QString file = out("exit.xlsx");
    int exitedAt = -1;
    // Becomes null once the dialog object is deleted, so the test can check deletion without
    // touching freed memory.
    QPointer<QDialog> opened;
    prompt->onDialog([&](QDialog& d) {
        opened = &d;
        gui::need<QCheckBox>(d, "Check1")->setChecked(true);
        gui::need<QLineEdit>(d, "txtFile")->setText(file);
        QTimer tick;
        tick.setInterval(0);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            // Exits after four companies. exitedAt keeps the count shown when the exit was
            // requested.
            if (exitedAt < 0 && counter(d).first >= 4) {
                exitedAt = counter(d).first;
                ExitSystem();
            }
        });
        tick.start();
        gui::need<QPushButton>(d, "cmdOutput")->click();
        // Checked after click() returns: the exit closed the dialog after the loop had stopped.
        QVERIFY(!d.isVisible());
    });
    main.action(QStringLiteral("mnuDBtoExcel"))->trigger();
    QVERIFY(exitedAt >= 4);
    // Runs pending deferred deletions, so the dialog is freed if it was scheduled with
    // deleteLater.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(opened.isNull()); // freed once exec had returned
    QString error;
    const QJsonArray book = ReadXlsx(file, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // The header plus the companies written before the exit: the export saved a complete file.
    QCOMPARE(SheetRows(book, 0), 1 + exitedAt);
}

// Creates the application object and runs every slot in declaration order.
QTEST_MAIN(tst_frmToExcel)
#include "tst_frmToExcel.moc"
