// 系统管理 → 导出vCard… and 导出iCalendar… as a user meets them: the save dialog, the question
// before a file is replaced, the contacts selected in the contact list, and what was written.
#include "app/Wiring.h"
#include "core/ui/Grid.h"
#include "interop/VCard.h"
#include "tests/support/DbRows.h"
#include "tests/support/FakeClock.h"
#include "tests/support/TempHome.h"
#include "tests/support/gui/FakePrompt.h"
#include "tests/support/gui/Gui.h"
#include "ui/contact/mdiLinkMan.h"
#include "ui/main/mdiTobrin.h"

#include <QAction>
#include <QFile>
#include <QFileDialog>
#include <QMdiArea>
#include <QMenu>
#include <QProgressDialog>
#include <QTimer>
#include <QtTest>

Q_DECLARE_METATYPE(Prompt::Answer)

namespace {

// Yields an empty array when the file cannot be opened, so a file that was never written compares
// as empty.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Yields one name for each card the vCard parser reads; a card without a name still counts, as an
// empty string.
QStringList names(const QByteArray& vcf) {
    QStringList out;
    for (const auto& row : Interop::readVCard(vcf).rows)
        out << row.contact.name().value_or(QString());
    return out;
}

} // namespace

// Drives the real main window with a demo home, a fake clock and a fake prompt that answers
// dialogs and records their texts. The window is created again or reused for each test and the
// export menus are wired onto it.
class tst_ExportMenus : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void menuItems();
    void everyContactWithoutTheList();
    void selectedContactFromTheList_data();
    void selectedContactFromTheList();
    void existingFileOnlyReplacedWhenConfirmed_data();
    void existingFileOnlyReplacedWhenConfirmed();
    void cancelledDialogWritesNothing();
    void cancelledProgressWritesNothing();
    void calendar();

private:
    // Triggers the menu item and chooses `path` in its save dialog.
    void exportTo(const QString& item, const QString& path) {
        // The handler is registered before trigger() so it is in place when the save dialog opens.
        // It captures `path` by reference, so it has to be used before exportTo returns.
        m_prompt->onDialog([&](QDialog& d) {
            QVERIFY(qobject_cast<QFileDialog*>(&d));
            gui::chooseFile(d, path);
        });
        m_window->action(item)->trigger();
    }

    std::unique_ptr<TempHome> m_home;
    std::unique_ptr<FakeClock> m_clock;
    std::unique_ptr<FakePrompt> m_prompt;
    // Not owned by the test: it comes from mdiTobrin::instance(), and cleanup only closes its
    // child windows.
    mdiTobrin* m_window = nullptr;
};

void tst_ExportMenus::init() {
    // The demo home supplies the data later tests rely on: more than ten contacts, and a contact
    // list with more than four rows.
    m_home = std::make_unique<TempHome>(TempHome::Demo);
    QVERIFY(m_home->ok());
    m_clock = std::make_unique<FakeClock>();
    m_prompt = std::make_unique<FakePrompt>();
    m_window = mdiTobrin::instance();
    WireMainMenu(*m_window);
}

void tst_ExportMenus::cleanup() {
    m_window->mdiArea()->closeAllSubWindows();
    // Every queued answer and dialog handler must have been used. This check runs before the
    // prompt is released, so an unused answer fails the test that queued it.
    QVERIFY(m_prompt->allUsed());
    m_prompt.reset();
    m_clock.reset();
    m_home.reset();
}

// Both export items must exist under these object names, show these exact texts, be enabled, and
// sit in the system menu.
void tst_ExportMenus::menuItems() {
    QMenu* system = m_window->menu(QStringLiteral("mnuSystem"));
    QVERIFY(system);
    for (const auto& [name, text] :
         {std::pair{"mnuExportVCard", "导出vCard…"}, {"mnuExportICal", "导出iCalendar…"}}) {
        QAction* a = m_window->action(QString::fromLatin1(name));
        QVERIFY(a);
        QCOMPARE(a->text(), QString::fromUtf8(text));
        QVERIFY(a->isEnabled());
        QVERIFY(system->actions().contains(a));
    }
}

// With no contact list open, the vCard export writes every contact in the database.
void tst_ExportMenus::everyContactWithoutTheList() {
    const QString path = m_home->file(QStringLiteral("全部.vcf"));
    exportTo(QStringLiteral("mnuExportVCard"), path);
    // Counts the rows of the contact table. More than ten makes sure the export is not a trivial
    // case.
    const int contacts = db::count(QStringLiteral("SELECT 1 FROM [联系人]"));
    QVERIFY(contacts > 10);
    // The last prompt text is the completion message, with the count and the chosen path.
    QCOMPARE(m_prompt->texts().last(), QStringLiteral("已导出 %1 位联系人到 %2").arg(contacts).arg(path));
    QCOMPARE(names(readAll(path)).size(), contacts);
}

void tst_ExportMenus::selectedContactFromTheList_data() {
    QTest::addColumn<Prompt::Answer>("answer");
    QTest::addColumn<bool>("onlySelected");
    QTest::newRow("yes: the selected one") << Prompt::Answer::Yes << true;
    QTest::newRow("no: every contact") << Prompt::Answer::No << false;
}

// With one row selected in the contact list, the export asks whether to write only the selection.
// Yes writes that one contact; No writes every contact.
void tst_ExportMenus::selectedContactFromTheList() {
    QFETCH(Prompt::Answer, answer);
    QFETCH(bool, onlySelected);
    auto* list = m_window->showChild<mdiLinkMan>();
    Grid* grid = list->grid();
    // Row 4 has to exist before it can be clicked.
    QVERIFY(grid->Rows() > 4);
    gui::clickRow(grid, 4);
    // Column 0 of the grid holds the contact's key, which the query below turns into the expected
    // name.
    const QString chosenKey = grid->TextMatrix(4, 0);
    const QString chosenName =
        db::value(QStringLiteral("SELECT [姓名] FROM [联系人] WHERE [联系人编号]=%1").arg(chosenKey))
            .toString();

    const QString path = m_home->file(QStringLiteral("选中.vcf"));
    // The answer is queued before the export, so the question about the selection takes it; that
    // question is the first prompt text checked below.
    m_prompt->answer(answer);
    exportTo(QStringLiteral("mnuExportVCard"), path);
    QVERIFY(m_prompt->texts().first().contains(QStringLiteral("选中了 1 位联系人")));
    const QStringList written = names(readAll(path));
    if (onlySelected) {
        QCOMPARE(written, QStringList{chosenName});
        QCOMPARE(m_prompt->texts().last(), QStringLiteral("已导出 1 位联系人到 %1").arg(path));
    } else {
        QCOMPARE(written.size(), grid->Rows() - 1);
    }
}

void tst_ExportMenus::existingFileOnlyReplacedWhenConfirmed_data() {
    QTest::addColumn<Prompt::Answer>("answer");
    QTest::newRow("replace") << Prompt::Answer::Yes;
    QTest::newRow("keep") << Prompt::Answer::No;
}

// An existing file is overwritten only when the save dialog's question about it is answered Yes.
void tst_ExportMenus::existingFileOnlyReplacedWhenConfirmed() {
    QFETCH(Prompt::Answer, answer);
    const QString path = m_home->file(QStringLiteral("old.vcf"));
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("mine");
    }
    m_prompt->answer(answer); // the save dialog's question about the existing file
    exportTo(QStringLiteral("mnuExportVCard"), path);
    // The first prompt is the overwrite question, asked before anything is written.
    QVERIFY(m_prompt->texts().first().contains(QStringLiteral("already exists")));
    if (answer == Prompt::Answer::Yes) {
        QVERIFY(readAll(path).startsWith("BEGIN:VCARD"));
        QVERIFY(m_prompt->texts().last().startsWith(QStringLiteral("已导出")));
    } else {
        QCOMPARE(readAll(path), QByteArray("mine"));
        // With No there is no second prompt: no completion message and no write.
        QCOMPARE(m_prompt->texts().size(), 1);
    }
}

// Rejecting the save dialog produces no message and leaves no .ics file in the home.
void tst_ExportMenus::cancelledDialogWritesNothing() {
    m_prompt->onDialog([](QDialog& d) { d.reject(); });
    m_window->action(QStringLiteral("mnuExportICal"))->trigger();
    QVERIFY(m_prompt->texts().isEmpty());
    QCOMPARE(QDir(m_home->path()).entryList({QStringLiteral("*.ics")}, QDir::Files), QStringList());
}

// Cancels from the progress dialog part-way through, and checks that neither the target nor a
// temporary file is left behind.
void tst_ExportMenus::cancelledProgressWritesNothing() {
    // 取消 on the progress dialog as soon as it exists: the export runs its events while it works.
    QTimer cancel;
    // A zero interval fires whenever the event loop runs, which includes the loop the export runs
    // while it works.
    cancel.setInterval(0);
    bool pressed = false;
    connect(&cancel, &QTimer::timeout, [&] {
        // The progress dialog is found by its object name among the window's children; until it
        // exists each tick does nothing.
        if (auto* p = m_window->findChild<QProgressDialog*>(QStringLiteral("frmExportProgress"))) {
            p->cancel();
            pressed = true;
            // Stops after the first cancel, so later ticks do nothing more.
            cancel.stop();
        }
    });
    cancel.start();
    const QString path = m_home->file(QStringLiteral("取消.vcf"));
    exportTo(QStringLiteral("mnuExportVCard"), path);
    // Proves the cancel really happened; without it, an export that never showed the dialog would
    // pass the checks below.
    QVERIFY(pressed);
    QCOMPARE(m_prompt->texts().last(), QStringLiteral("导出已取消，没有写入文件。"));
    QVERIFY(!QFile::exists(path));
    // QDir::Hidden is included so that a dot-named temporary file would be listed too.
    QCOMPARE(QDir(m_home->path()).entryList({QStringLiteral("*tobrin-tmp*")}, QDir::Files | QDir::Hidden),
             QStringList());
}

// A name chosen without an extension gets ".ics" added, and the reported event count must equal
// the number of VEVENT blocks in the file.
void tst_ExportMenus::calendar() {
    const QString path = m_home->file(QStringLiteral("日历"));
    exportTo(QStringLiteral("mnuExportICal"), path);
    const QString written = path + QStringLiteral(".ics"); // the extension added
    const QByteArray ics = readAll(written);
    QVERIFY(ics.startsWith("BEGIN:VCALENDAR\r\n"));
    const int events = int(ics.count("BEGIN:VEVENT\r\n"));
    QVERIFY(events > 0);
    QCOMPARE(m_prompt->texts().last(),
             QStringLiteral("已导出 %1 个日历事件（拜访、生日和节日）到 %2").arg(events).arg(written));
}

QTEST_MAIN(tst_ExportMenus)
#include "tst_ExportMenus.moc"
