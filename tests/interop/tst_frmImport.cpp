// The import window driven as a user drives it: the file chosen, the encoding asked, columns
// chosen in the preview, duplicates decided, the import run, cancelled or refused.
#include "export/XlsxWriter.h"
#include "interop/ui/ImportMenu.h"
#include "interop/ui/frmImport.h"
#include "records/ContactRecord.h"
#include "tests/support/DbRows.h"
#include "tests/support/TempHome.h"
#include "tests/support/gui/FakePrompt.h"
#include "tests/support/gui/Gui.h"
#include "ui/main/mdiTobrin.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

namespace {

// Counts the rows of the 联系人 table in the current temporary home.
int contacts() {
    return db::count(QStringLiteral("select * from [联系人]"));
}

QString cellText(QTableWidget* g, int row, int col) {
    const QTableWidgetItem* item = g->item(row, col);
    return item ? item->text() : QStringLiteral("<none>");
}

// Each preview column has its own mapping combo box, found by the object name cboColumn plus the
// column index.
QComboBox* chooser(const QWidget& w, int column) {
    return gui::need<QComboBox>(w, QStringLiteral("cboColumn%1").arg(column));
}

} // namespace

class tst_frmImport : public QObject {
    Q_OBJECT

    std::unique_ptr<TempHome> home;
    // Answers queued on the fake stand in for the user in message boxes and dialogs, and each
    // shown prompt is recorded for later checks.
    std::unique_ptr<FakePrompt> prompt;

    // Writes the bytes into the temporary home and returns the full path, or an empty string if
    // the file could not be opened.
    QString write(const QString& name, const QByteArray& bytes) {
        QFile f(home->file(name));
        if (!f.open(QIODevice::WriteOnly))
            return QString();
        f.write(bytes);
        return f.fileName();
    }

private slots:
    // Runs before each test function, so every test starts with an empty home and no queued
    // answers.
    void init() {
        home = std::make_unique<TempHome>();
        QVERIFY(home->ok());
        prompt = std::make_unique<FakePrompt>();
    }
    void cleanup() {
        // Fails the test if a queued answer was never used, meaning an expected prompt did not
        // appear.
        QVERIFY(prompt->allUsed());
        prompt.reset();
        home.reset();
    }

    void menuOpensWindowThatFits() {
        mdiTobrin& main = *mdiTobrin::instance();
        WireImportMenu(main);
        QAction* item = main.action(QStringLiteral("mnuImport"));
        QVERIFY(item && item->isEnabled());
        QSize size;
        QWidget* focus = nullptr;
        // The window is modal, so its size, focus and button state are read inside the callback
        // while it is open.
        prompt->onDialog([&](QDialog& d) {
            size = d.frameGeometry().size();
            focus = d.focusWidget();
            QVERIFY(!gui::need<QPushButton>(d, "cmdImport")->isEnabled());
        });
        item->trigger();
        QCOMPARE(prompt->records.value(0).dialogName, QStringLiteral("frmImport"));
        // The window must fit a 1280×720 screen.
        QVERIFY(size.width() <= 1280 && size.height() <= 720);
        QVERIFY(focus && focus->objectName() == u"cmdBrowse");
    }

    // Browse → the GBK sample → the preview and plan → import → the report.
    void browseAndImport() {
        QFile::copy(QStringLiteral(TOBRIN_TEST_DATA "/contacts-gbk.csv"),
                    home->file(QStringLiteral("客户.csv")));
        frmImport w;
        // The file dialog is answered with the copied sample; the queued Ok answers the report
        // shown after the import.
        prompt->onDialog([&](QDialog& d) { gui::chooseFile(d, home->file(QStringLiteral("客户.csv"))); });
        prompt->answer(Prompt::Answer::Ok);
        w.show();
        gui::click(w, "cmdBrowse");
        QCOMPARE(gui::text(w, "lblFormat"), QStringLiteral("格式：CSV"));
        // The encoding was detected as GBK without asking.
        QCOMPARE(gui::need<QComboBox>(w, "cboEncoding")->currentData().toInt(), int(Interop::Encoding::Gbk));
        auto* grid = gui::need<QTableWidget>(w, "grdPreview");
        QCOMPARE(grid->horizontalHeaderItem(3)->text(), QStringLiteral("所属单位"));
        // The file's own header 所属单位 was matched to the 所属企业 column.
        QCOMPARE(chooser(w, 3)->currentText(), QStringLiteral("所属企业"));
        // Row 0 of the preview holds the file's header line, so the first contact appears in row
        // 1.
        QCOMPARE(cellText(grid, 1, 0), QStringLiteral("张伟"));
        QVERIFY(gui::text(w, "lblSummary").startsWith(QStringLiteral("将导入 2 位联系人。新建企业 2 家")));
        QCOMPARE(w.focusWidget()->objectName(), QStringLiteral("cmdImport"));

        gui::click(w, "cmdImport");
        // The report counts 2 contacts, 2 new companies and 0 skipped rows, matching the summary
        // shown before the import.
        QCOMPARE(prompt->last()->text, QStringLiteral("导入 2 位联系人，2 家企业，跳过 0 条。"));
        QCOMPARE(contacts(), 2);
        QCOMPARE(w.result(), int(QDialog::Accepted));
    }

    void unsureEncodingIsAsked_data() {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("name"); // "" when nothing was loaded
        // The UTF-8 bytes of 中文 read as GBK.
        QTest::newRow("gbk") << int(Prompt::Answer::Yes) << QStringLiteral("涓\uE15F枃");
        QTest::newRow("utf-8") << int(Prompt::Answer::No) << QStringLiteral("中文");
        // Cancelling the question loads nothing: openFile returns false and the preview has no
        // columns.
        QTest::newRow("cancel") << int(Prompt::Answer::Cancel) << QString();
    }
    void unsureEncodingIsAsked() {
        QFETCH(int, answer);
        QFETCH(QString, name);
        // Two short lines of UTF-8 that the test expects to raise the GBK-or-UTF-8 question.
        const QString file = write(QStringLiteral("short.csv"), QStringLiteral("name\n中文\n").toUtf8());
        frmImport w;
        prompt->answer(Prompt::Answer(answer));
        // openFile succeeds only when the answer led to a loaded file. Yes reads the bytes as GBK
        // and No reads them as UTF-8.
        QCOMPARE(w.openFile(file), !name.isEmpty());
        QCOMPARE(prompt->last()->buttons, Prompt::Buttons::YesNoCancel);
        QVERIFY(prompt->last()->text.contains(QStringLiteral("GBK")));
        auto* grid = gui::need<QTableWidget>(w, "grdPreview");
        if (name.isEmpty()) {
            QCOMPARE(grid->columnCount(), 0);
            return;
        }
        QCOMPARE(cellText(grid, 1, 0), name);
        // The other encoding chosen afterwards reads the file again.
        auto* encoding = gui::need<QComboBox>(w, "cboEncoding");
        // 1 - index switches between the first two entries. The grid must change, which shows the
        // file is read again in the other encoding.
        encoding->setCurrentIndex(1 - encoding->currentIndex());
        QVERIFY(cellText(grid, 1, 0) != name);
    }

    void columnChoosers() {
        const QString file =
            write(QStringLiteral("a.csv"), QStringLiteral("客户,职务\n张伟,经理\n").toUtf8());
        frmImport w;
        QVERIFY(w.openFile(file));
        // No column is the name: nothing can be imported until one is chosen.
        QCOMPARE(chooser(w, 0)->currentText(), QStringLiteral("不导入"));
        QVERIFY(!gui::need<QPushButton>(w, "cmdImport")->isEnabled());
        QVERIFY(gui::text(w, "lblSummary").contains(QStringLiteral("姓名")));
        chooser(w, 0)->setCurrentText(QStringLiteral("姓名"));
        chooser(w, 1)->setCurrentText(QStringLiteral("备注"));
        QVERIFY(gui::need<QPushButton>(w, "cmdImport")->isEnabled());
        prompt->answer(Prompt::Answer::Ok);
        gui::click(w, "cmdImport");
        // 职务 was mapped to 备注, so the value 经理 lands in 备注 and 职务 stays Null.
        QCOMPARE(db::record(QStringLiteral("select 姓名, 职务, 备注 from 联系人")),
                 QVector<QVariant>({QStringLiteral("张伟"), QVariant(), QStringLiteral("经理")}));
    }

    void cardsPreviewedAsStored() {
        // Cards need no column choosers: the preview shows the columns as they will be stored,
        // a card in the file twice is a duplicate of its first, a card without a name a problem.
        const QString file =
            write(QStringLiteral("phone.vcf"), "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:张伟\r\n"
                                               "TEL;TYPE=CELL:138 0013 8000\r\nEND:VCARD\r\n"
                                               "BEGIN:VCARD\r\nVERSION:3.0\r\nTEL:1\r\nEND:VCARD\r\n"
                                               "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:张伟\r\n"
                                               "TEL;TYPE=CELL:138 0013 8000\r\nEND:VCARD\r\n");
        frmImport w;
        QVERIFY(w.openFile(file));
        QCOMPARE(gui::text(w, "lblFormat"), QStringLiteral("格式：vCard"));
        auto* grid = gui::need<QTableWidget>(w, "grdPreview");
        // Three cards give two preview rows: the second card has no FN and is listed as a problem
        // instead.
        QCOMPARE(grid->rowCount(), 2);
        QCOMPARE(cellText(grid, 0, 0), QStringLiteral("张伟"));
        QCOMPARE(cellText(grid, 0, 1), QStringLiteral("ZW")); // the initials the check adds
        QCOMPARE(grid->verticalHeaderItem(1)->text(), QStringLiteral("10"));
        QCOMPARE(gui::need<QTableWidget>(w, "grdDuplicates")->rowCount(), 1);
        QVERIFY(gui::text(w, "txtProblems").contains(QStringLiteral("第 6 行")));
        prompt->answer(Prompt::Answer::Ok);
        gui::click(w, "cmdImport");
        // Only one contact is stored: the nameless card is a problem, and the repeated card is
        // skipped by default.
        QCOMPARE(contacts(), 1);
    }

    void duplicateChoice() {
        Records::ContactRecord c;
        c.setName(QStringLiteral("张伟"));
        c.setMobile(QStringLiteral("13800138000"));
        c.setDuty(QStringLiteral("职员"));
        // An existing contact with the same name and mobile number as the first data row of the
        // file.
        const qint64 key = Records::ContactStore().insert(c).key;
        const QString file =
            write(QStringLiteral("a.csv"),
                  QStringLiteral("姓名,手机,职务\n张伟,13800138000,经理\n李娜,1,工程师\n").toUtf8());
        frmImport w;
        QVERIFY(w.openFile(file));
        auto* dups = gui::need<QTableWidget>(w, "grdDuplicates");
        QCOMPARE(dups->rowCount(), 1);
        QCOMPARE(cellText(dups, 0, 0), QStringLiteral("2"));
        auto* choice = gui::need<QComboBox>(w, "cboDuplicate0");
        QCOMPARE(choice->currentText(), QStringLiteral("跳过"));
        QVERIFY(gui::text(w, "lblSummary").startsWith(QStringLiteral("将导入 1 位联系人")));
        gui::need<QComboBox>(w, "cboDuplicate0")->setCurrentText(QStringLiteral("更新已有"));
        // With 更新已有 chosen, the duplicate counts toward the import, so the total rises from 1 to
        // 2.
        QVERIFY(gui::text(w, "lblSummary").startsWith(QStringLiteral("将导入 2 位联系人")));
        prompt->answer(Prompt::Answer::Ok);
        gui::click(w, "cmdImport");
        QVERIFY(prompt->last()->text.contains(QStringLiteral("更新 1 位已有联系人")));
        QCOMPARE(contacts(), 2);
        // One contact is new and one is updated, so the count is 2 and the existing contact's duty
        // becomes 经理.
        QCOMPARE(Records::ContactStore().find(key)->duty(), QStringLiteral("经理"));
    }

    void cancelWritesNothing() {
        const QString file =
            write(QStringLiteral("a.csv"), QStringLiteral("姓名,公司\n张伟,甲\n李娜,乙\n").toUtf8());
        frmImport w;
        w.show();
        QVERIFY(w.openFile(file));
        // The cancel button of the progress dialog, pressed as soon as it shows.
        bool pressed = false;
        QTimer press;
        // A zero interval fires whenever the event loop runs, including while the import is
        // running.
        press.setInterval(0);
        connect(&press, &QTimer::timeout, [&] {
            // pressed makes sure the button is clicked only once, even if the dialog stays open
            // for more timer ticks.
            if (auto* p = w.findChild<QProgressDialog*>(QStringLiteral("frmImportProgress")); p && !pressed) {
                pressed = true;
                // The progress dialog's button is found by an empty object name.
                gui::need<QPushButton>(*p, QString())->click();
            }
        });
        press.start();
        prompt->answer(Prompt::Answer::Ok);
        gui::click(w, "cmdImport");
        press.stop();
        QVERIFY(pressed);
        QCOMPARE(prompt->last()->text, QStringLiteral("导入已取消，没有写入任何内容。"));
        QCOMPARE(contacts(), 0);
        // Cancelling also leaves out the companies 甲 and 乙, so no partial write remains in either
        // table.
        QCOMPARE(db::count(QStringLiteral("select * from 企业")), 0);
        QVERIFY(w.isVisible()); // the user may import after all
        QCOMPARE(w.focusWidget()->objectName(), QStringLiteral("cmdImport"));
    }

    void notAContactsFile() {
        // The size 11 is given explicitly because the literal contains NUL bytes, which would end
        // a plain char-pointer literal early.
        const QString file = write(QStringLiteral("photo.png"), QByteArray("\x89PNG\r\n\x1a\n\0\0\0", 11));
        frmImport w;
        QVERIFY(!w.openFile(file));
        QCOMPARE(prompt->last()->caption, QStringLiteral("错误"));
        QVERIFY(prompt->last()->text.contains(QStringLiteral("无法识别")));
        // A refused file leaves the file field empty and Import disabled.
        QVERIFY(gui::text(w, "txtFile").isEmpty());
        QVERIFY(!gui::need<QPushButton>(w, "cmdImport")->isEnabled());
    }

    void workbookSheets() {
        const QString file = home->file(QStringLiteral("book.xlsx"));
        {
            // The block destroys the writer before the window reads the file.
            XlsxWriter x(file);
            QVERIFY(x.begin());
            QVERIFY(x.addSheet(QStringLiteral("说明")));
            QVERIFY(x.writeRow(0, {QStringLiteral("这一页不是联系人")}));
            QVERIFY(x.addSheet(QStringLiteral("名单")));
            QVERIFY(x.writeRow(0, {QStringLiteral("姓名"), QStringLiteral("邮编")}));
            QVERIFY(x.writeRow(1, {QStringLiteral("张伟"), QStringLiteral("012345")}));
            QVERIFY(x.finish());
        }
        frmImport w;
        QVERIFY(w.openFile(file));
        auto* sheets = gui::need<QComboBox>(w, "cboSheet");
        QCOMPARE(sheets->count(), 2);
        // The first sheet is 说明, which has no name column, so Import stays disabled until the
        // other sheet is chosen.
        QVERIFY(!gui::need<QPushButton>(w, "cmdImport")->isEnabled()); // the first sheet has no name column
        sheets->setCurrentText(QStringLiteral("名单"));
        // 邮编 is matched to 邮政编码, and the stored value keeps its leading zero.
        QCOMPARE(chooser(w, 1)->currentText(), QStringLiteral("邮政编码"));
        prompt->answer(Prompt::Answer::Ok);
        gui::click(w, "cmdImport");
        QCOMPARE(db::value(QStringLiteral("select 邮政编码 from 联系人")).toString(),
                 QStringLiteral("012345"));
    }
};

// QTEST_MAIN rather than the GUI-less form, because the tests create widgets.
QTEST_MAIN(tst_frmImport)
#include "tst_frmImport.moc"
