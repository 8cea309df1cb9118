// A million contacts in a temporary home, driven through the program's real paths: the contact
// list opened from its menu item and listed again, a name searched, the contacts exported from the export
// menu to an .xlsx file, and the reminder scan on its own thread. Each step checks its rows and the process's
// peak resident memory against the bounds the program is built for. Not timed.
//
// About a minute of work, so it runs only with TOBRIN_SCALE_TESTS=1 (CI sets it).
#include "core/AppSettings.h"
#include "core/Database.h"
#include "core/modDBCommand.h"
#include "core/ui/Grid.h"
#include "export/ui/ExportMenu.h"
#include "export/ui/frmToExcel.h"
#include "tests/support/BulkRows.h"
#include "tests/support/ProcessMemory.h"
#include "tests/support/TempHome.h"
#include "tests/support/gui/FakePrompt.h"
#include "tests/support/gui/Gui.h"
#include "tray/ReminderScanner.h"
#include "ui/contact/ContactMenu.h"
#include "ui/contact/mdiLinkMan.h"
#include "ui/main/mdiTobrin.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QtTest>
#include <memory>
#include <optional>

namespace {
// The list and export checks are tied to this count: the grid must hold kContacts + 1 rows, and
// the sheet range must end at row kContacts + 1. The search test's expected names 联系人999990 to
// 联系人999999 also assume a million contacts.
constexpr int kContacts = 1000000;
constexpr int kCompanies = 3000;
constexpr int kVisits = 5000;
// The same value goes to BulkRows::addContacts and BulkRows::expectedBirthdays, so the birthday
// count the scan finds can only match while both calls get this one constant.
constexpr int kRemindEvery = 10;
constexpr qint64 kMiB = 1024 * 1024;
// 600 × 1,048,576 = 629,145,600 bytes. It is compared with the process's peak after a reset, not
// with growth, so it covers everything the process holds.
constexpr qint64 kListBound = 600 * kMiB;   // the whole process with the list of a million open
// Unlike kListBound, this is compared with the peak minus the resident size taken just before the
// export.
constexpr qint64 kExportBound = 100 * kMiB; // what an export may add to it

// Divides by MiB but labels the result "MB". For example, 1,572,864 bytes prints as "1.5 MB".
QString mb(qint64 bytes) {
    return QString::number(double(bytes) / kMiB, 'f', 1) + QStringLiteral(" MB");
}

// The cell range the first worksheet declares ("A1:Y1000001"), read from the start of its XML
// without unpacking the rest of the workbook.
QString sheetDimension(const QString& xlsx, QString* error) {
    // The script reads only the first 4096 bytes of sheet1.xml. If no dimension element shows up
    // there, it prints an empty line instead of failing, so the caller's comparison fails while
    // error stays empty.
    static const char* script = R"PY(
import re, sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z, z.open('xl/worksheets/sheet1.xml') as f:
    m = re.search(rb'<dimension ref="([A-Z0-9:]+)"', f.read(4096))
    print(m.group(1).decode() if m else '')
)PY";
    QProcess p;
    // Runs /usr/bin/python3 by that fixed path. Because zipfile opens just the one member, the
    // workbook is never unpacked in full.
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(script), xlsx});
    // The wait is up to 60 s. On a timeout or a non-zero exit, stderr goes into *error and an
    // empty string comes back, so error must point at a QString.
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        *error = QString::fromUtf8(p.readAllStandardError());
        return {};
    }
    // Trimming drops the newline that print adds; without it the comparison with "A1:Y…" would
    // fail.
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}
} // namespace

// QtTest runs the private slots in the order they are declared. reloadHoldsOneCopy and
// searchFindsByName look up the list window that listOpensWithinMemory opened, so that slot must
// stay first.
class tst_Scale : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void listOpensWithinMemory();
    void reloadHoldsOneCopy();
    void searchFindsByName();
    void exportStreamsEveryRow();
    void scanFindsTheWeeksReminders();

private:
    // Owns the temporary home and its database for the whole run. cleanupTestCase resets it only
    // after the windows using it are gone.
    std::unique_ptr<TempHome> m_home;
    QDate m_today; // the visits are made around it and the scan runs on it
};

// A QSKIP here skips every slot. Without TOBRIN_SCALE_TESTS=1, no rows are made and no window is
// shown.
void tst_Scale::initTestCase() {
    if (qEnvironmentVariable("TOBRIN_SCALE_TESTS") != QLatin1String("1"))
        QSKIP("a million contacts take a minute or more: set TOBRIN_SCALE_TESTS=1 to run the scale test");
    // Because of &&, resetPeak is tried only when the peak can be read. Both must work, since
    // every slot reads or resets the peak.
    QVERIFY2(ProcessMemory::peakResidentBytes() > 0 && ProcessMemory::resetPeak(),
             "needs /proc/self/status and /proc/self/clear_refs");
    // The global settings and the grid flag are set before any window exists, so every grid the
    // slots open is built with them.
    AppSettings = AppSettingsRecord();
    GridFillEnabled = true;
    m_home = std::make_unique<TempHome>();
    QVERIFY(m_home->ok());
    m_today = QDate::currentDate();
    // The timer only feeds the qInfo line below; no slot bounds time.
    QElapsedTimer t;
    t.start();
    QString error;
    // Each BulkRows call returns false and fills error on failure. Visits are made around m_today,
    // the same date the scan later runs on.
    QVERIFY2(BulkRows::addContacts(m_home->db(), kContacts, kRemindEvery, &error), qPrintable(error));
    QVERIFY2(BulkRows::addCompanies(m_home->db(), kCompanies, &error), qPrintable(error));
    QVERIFY2(BulkRows::addVisits(m_home->db(), kVisits, m_today, &error), qPrintable(error));
    qInfo("made %d contacts, %d companies, %d visits in %.1f s", kContacts, kCompanies, kVisits,
          t.elapsed() / 1000.0);
    // The later slots trigger mnuLinkmanList and mnuDBtoExcel by name through action(), after
    // these two calls.
    WireContactMenu(*mdiTobrin::instance());
    WireExportMenu(*mdiTobrin::instance());
    mdiTobrin::instance()->resize(1280, 720);
    mdiTobrin::instance()->show();
}

// Closing the sub-windows and then flushing DeferredDelete events makes the list's widgets go
// before m_home is reset and its files are removed.
void tst_Scale::cleanupTestCase() {
    if (mdiTobrin::exists()) {
        mdiTobrin::instance()->mdiArea()->closeAllSubWindows();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    m_home.reset();
}

void tst_Scale::listOpensWithinMemory() {
    // A FakePrompt is held for the whole slot. An empty records list at the end shows that opening
    // the list raised no prompt.
    FakePrompt prompt;
    // The peak is reset just before the trigger, so the bound measures the process with the list
    // of a million open.
    QVERIFY(ProcessMemory::resetPeak());
    mdiTobrin::instance()->action(QStringLiteral("mnuLinkmanList"))->trigger();
    QCoreApplication::processEvents(); // painted
    mdiLinkMan* list = mdiTobrin::instance()->child<mdiLinkMan>();
    QVERIFY(list);
    // The grid holds one row more than there are contacts: 1,000,001 here.
    QCOMPARE(list->grid()->Rows(), kContacts + 1);
    // The entry at kContacts - 1 is the last one; it must read 联系人999999.
    QCOMPARE(gui::column(*list->grid(), 1).value(kContacts - 1),
             QStringLiteral("联系人%1").arg(kContacts - 1));
    const qint64 peak = ProcessMemory::peakResidentBytes();
    qInfo("list of %d contacts open: peak %s, resident %s", kContacts, qPrintable(mb(peak)),
          qPrintable(mb(ProcessMemory::residentBytes())));
    QVERIFY2(peak <= kListBound, qPrintable(QStringLiteral("peak %1 over %2").arg(mb(peak), mb(kListBound))));
    QVERIFY(prompt.records.isEmpty());
}

void tst_Scale::reloadHoldsOneCopy() {
    mdiLinkMan* list = mdiTobrin::instance()->child<mdiLinkMan>();
    QVERIFY(list);
    FakePrompt prompt;
    // Steady is taken with the list already open, before the reset, so it includes the first copy
    // of the rows.
    const qint64 steady = ProcessMemory::residentBytes();
    QVERIFY(ProcessMemory::resetPeak());
    // No field chosen: 查询 lists every contact again.
    gui::need<QComboBox>(list, QStringLiteral("cboQueryItem"))->setCurrentIndex(-1);
    gui::click(list, QStringLiteral("cmdQuery"));
    QCOMPARE(list->grid()->Rows(), kContacts + 1);
    const qint64 peak = ProcessMemory::peakResidentBytes();
    qInfo("reload: peak %s against steady %s", qPrintable(mb(peak)), qPrintable(mb(steady)));
    // This is integer arithmetic. If steady is 500 MiB, the bound is 600 MiB. A second full copy
    // held next to the first would go well past it.
    QVERIFY2(peak <= steady * 12 / 10,
             qPrintable(QStringLiteral("peak %1 over 1.2 x steady %2").arg(mb(peak), mb(steady))));
    QVERIFY(prompt.records.isEmpty());
}

void tst_Scale::searchFindsByName() {
    mdiLinkMan* list = mdiTobrin::instance()->child<mdiLinkMan>();
    QVERIFY(list);
    FakePrompt prompt;
    // If findText did not find 姓名, it would return -1. No field would then be chosen and every
    // contact would be listed, so the comparison below would fail.
    auto* item = gui::need<QComboBox>(list, QStringLiteral("cboQueryItem"));
    item->setCurrentIndex(item->findText(QStringLiteral("姓名")));
    // 联系人99999 and 联系人999990 … 联系人999999.
    gui::need<QLineEdit>(list, QStringLiteral("txtKeyword"))->setText(QStringLiteral("联系人99999"));
    gui::click(list, QStringLiteral("cmdQuery"));
    // Both lists are sorted, so the grid's row order does not matter; only the set of eleven names
    // is checked.
    QStringList found = gui::column(*list->grid(), 1);
    found.sort();
    QStringList want = {QStringLiteral("联系人99999")};
    for (int i = 999990; i <= 999999; ++i)
        want << QStringLiteral("联系人%1").arg(i);
    want.sort();
    QCOMPARE(found, want);
    // The peak was last reset in reloadHoldsOneCopy, so this bound covers the reload and the
    // search together.
    const qint64 peak = ProcessMemory::peakResidentBytes();
    QVERIFY2(peak <= kListBound, qPrintable(QStringLiteral("peak %1 over %2").arg(mb(peak), mb(kListBound))));
    QVERIFY(prompt.records.isEmpty());
}

void tst_Scale::exportStreamsEveryRow() {
    const QString target = m_home->file(QStringLiteral("联系人.xlsx"));
    FakePrompt prompt;
    QString said;
    // The callback runs while the dialog is up during trigger(). It sets the target file, presses
    // cmdOutput and keeps Label5's text in said for the check after trigger returns.
    prompt.onDialog([&](QDialog& d) {
        gui::need<QCheckBox>(d, QStringLiteral("Check2"))->setChecked(true);
        gui::need<QLineEdit>(d, QStringLiteral("txtFile"))->setText(target);
        gui::click(d, QStringLiteral("cmdOutput"));
        said = gui::text(d, QStringLiteral("Label5"));
    });
    // The resident size before the reset is the base; growth is measured from it.
    const qint64 before = ProcessMemory::residentBytes();
    QVERIFY(ProcessMemory::resetPeak());
    mdiTobrin::instance()->action(QStringLiteral("mnuDBtoExcel"))->trigger();
    // trigger() returns after the dialog's callback has run the export, so this peak covers it.
    const qint64 growth = ProcessMemory::peakResidentBytes() - before;
    QCOMPARE(said, QStringLiteral("目标 Excel 文件已经输出完毕。"));
    // The one record is the dialog itself. A second record would be a message box.
    QCOMPARE(prompt.records.size(), 1); // the dialog, and no message
    QString error;
    // A through Y is 25 columns. Rows are the contacts plus one, so the range is A1:Y1000001.
    QCOMPARE(sheetDimension(target, &error), QStringLiteral("A1:Y%1").arg(kContacts + 1));
    // This is checked after the comparison, so a failed python3 run reports as a range mismatch
    // first.
    QVERIFY2(error.isEmpty(), qPrintable(error));
    qInfo("export of %d contacts: %.1f MB written, resident grew %s at most", kContacts,
          QFileInfo(target).size() / 1e6, qPrintable(mb(growth)));
    QVERIFY2(growth <= kExportBound,
             qPrintable(QStringLiteral("grew %1, over %2").arg(mb(growth), mb(kExportBound))));
}

void tst_Scale::scanFindsTheWeeksReminders() {
    ReminderScanner scanner;
    // The optional stays empty until finished arrives, so has_value tells a finished scan from a
    // missing one.
    std::optional<ReminderOutcome> outcome;
    // Captures outcome by reference. The scanner and outcome both live in this slot, which waits
    // for the signal before returning.
    connect(&scanner, &ReminderScanner::finished, this, [&](const ReminderOutcome& o) { outcome = o; });
    // Noon of the day the visits were made around, whenever the test gets here.
    scanner.start(Database::parseConnectionString(ConnectionString()), QDateTime(m_today, QTime(12, 0)),
                  false);
    // The QTRY macro keeps processing events for up to 300 s, so the scanner's finished signal can
    // be delivered to this thread while it waits.
    QTRY_VERIFY_WITH_TIMEOUT(outcome.has_value(), 300000);
    QVERIFY2(outcome->errors.isEmpty(), qPrintable(outcome->errors.join(QLatin1Char(' '))));
    int birthdays = 0, appointments = 0;
    for (const ReminderItem& i : outcome->items) {
        // Each comparison adds 0 or 1. Kinds other than these two are counted in neither.
        birthdays += i.kind == ReminderItem::Birthday;
        appointments += i.kind == ReminderItem::Appointment;
    }
    const int wantBirthdays = BulkRows::expectedBirthdays(kContacts, kRemindEvery, m_today);
    // A zero expectation would let a scan that found nothing pass, so at least one birthday must
    // fall in the window.
    QVERIFY(wantBirthdays > 0);
    QCOMPARE(birthdays, wantBirthdays);
    QCOMPARE(appointments, BulkRows::expectedAppointments(kVisits, m_today));
}

// Creates the application the widget slots need and runs the slots in declaration order.
QTEST_MAIN(tst_Scale)
#include "tst_Scale.moc"
