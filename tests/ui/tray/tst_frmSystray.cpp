/*
 * Tests the tray window. Loading starts an off-thread scan of the coming week's festivals and
 * shows the result in a frmMSG popup after a sound. It records each message in a history that the
 * menu pages through. The tests drive time with the fake clock and call clockTick directly, so the
 * hourly chime, the new-day rescan and the snooze can be reached without waiting. ScanGate holds
 * the scan worker at a known point, which lets refreshes, exits and database replacement be tried
 * while a scan runs. Popups reach the test through handlers queued with onDialog.
 */
#include "TrayFixture.h"

#include "core/Maintenance.h"
#include "tests/tray/ScanGate.h"
#include "tray/ui/frmMSG.h"

#include <QAction>
#include <QBitmap>
#include <QCheckBox>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

namespace {
// Writes each action as objectName=text, with "-" for separators, so a whole menu's order, names
// and captions are compared in one list.
QStringList names(const QList<QAction*>& actions) {
    QStringList out;
    for (QAction* a : actions)
        out << a->objectName() + QLatin1Char('=') + (a->isSeparator() ? QStringLiteral("-") : a->text());
    return out;
}
// Reads the text shown in the tray's popup; the tray keeps the popup object after it closes, so
// the last text can still be read.
QString popupText(frmSystray* tray) {
    return tray->popup()->findChild<QPlainTextEdit*>(QStringLiteral("txtMsg"))->toPlainText();
}
// The scan runs off the UI thread: done once its popup has been shown and closed.
[[nodiscard]] bool scanDone(frmSystray* tray) {
    // Waits up to 10 seconds; the result is nodiscard so a timeout cannot be silently ignored.
    return QTest::qWaitFor([tray] { return !tray->scanning(); }, 10000);
}
} // namespace

class TestFrmSystray : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void loadShowsTheWeekWithSound();
    void withoutTrayTheMainWindowStays();
    void nothingDueShowsNothing();
    void menuItems();
    void pagingThroughTheHistory();
    void refreshRunsAtOnceButNotDuringAScan();
    void databaseReplacedWhileTheScanRuns();
    void chimeOnTheHourOnlyWithRing();
    void savedRingTakesEffectAtOnce();
    void newDayScansAgain();
    void iconMouse();
    void addItemsRunTheMainCommands();
    void showMainFormRestoresMaximised();
    void popupCloses_data();
    void popupCloses();
    void snoozeOncePerRightClick();
    void popupDragsAndKeepsShapeFallback();
};

void TestFrmSystray::loadShowsTheWeekWithSound() {
    TrayFixture f;
    f.festival(QStringLiteral("A-06-10"), QStringLiteral("测试节"));
    bool checked = false;
    // The handler runs while the popup is being shown, so it sees the text, the mask and the sound
    // as they are at that moment.
    f.prompt.onDialog([&](QDialog& d) {
        auto& popup = static_cast<frmMSG&>(d);
        QCOMPARE(d.objectName(), QStringLiteral("frmMSG"));
        const QString text = popup.findChild<QPlainTextEdit*>(QStringLiteral("txtMsg"))->toPlainText();
        QVERIFY(text.startsWith(QStringLiteral("老板,您好,今天是 2026年6月10日,农历")));
        QVERIFY(text.contains(QStringLiteral("\n\n1) 今天是 测试节\n\n")));
        // The popup shows \n line breaks, while the stored history entry further down keeps \r\n.
        QVERIFY(!text.contains(QLatin1Char('\r')));
        // Shaped before it shows, and the sound came first.
        QVERIFY(!popup.mask().isEmpty());
        // A mask that is neither empty nor the whole rectangle means the window was shaped from
        // its picture.
        QVERIFY(popup.mask() != QRegion(popup.rect()));
        QCOMPARE(f.sound.played, QStringList{f.wave("Notify.wav")});
        checked = true;
    });
    frmSystray* tray = frmSystray::load();
    // load returns before the scan reports, so the popup has not appeared yet.
    QVERIFY(!checked); // loading does not wait for the scan
    QVERIFY(tray->scanning());
    QVERIFY(scanDone(tray));
    QVERIFY(checked);
    QCOMPARE(f.popups(), 1);
    QCOMPARE(frmSystray::load(), tray); // loaded once
    // The history always begins with an empty entry at index 0, and each scan adds its message
    // after it.
    QCOMPARE(tray->history().texts().size(), 2);
    QVERIFY(tray->history().texts().at(0).isEmpty());
    QVERIFY(tray->history().texts().at(1).contains(QStringLiteral("\r\n\r\n1) 今天是 测试节")));
    // Standing on the last entry, only the previous-message item is enabled.
    QVERIFY(tray->action("mnuPreMsg")->isEnabled());
    QVERIFY(!tray->action("mnuNextMsg")->isEnabled());
    QVERIFY(tray->clockTimer()->isActive());
    QCOMPARE(tray->clockTimer()->interval(), 1000);
    // The one-second clock timer runs, while the one-minute check timer is configured but not
    // started.
    QVERIFY(!tray->checkTimer()->isActive());
    QCOMPARE(tray->checkTimer()->interval(), 60000);
    QCOMPARE(tray->trayIcon()->toolTip(), QStringLiteral("Orvane商务名片管理系统\n版本1.0"));
    QCOMPARE(tray->trayIcon()->contextMenu(), tray->trayMenu());
    QCOMPARE(WaveFiles.value(0), f.wave("Cuckoo.wav"));
}

void TestFrmSystray::withoutTrayTheMainWindowStays() {
    if (QSystemTrayIcon::isSystemTrayAvailable())
        QSKIP("a notification area is present");
    TrayFixture f;
    frmSystray::load();
    const auto notes = f.prompt.messages();
    QCOMPARE(notes.size(), 1);
    QCOMPARE(notes[0].caption, QStringLiteral("提示"));
    QVERIFY(notes[0].text.contains(QStringLiteral("提醒只在弹出窗口中出现")));
    mdiTobrin* main = mdiTobrin::instance();
    QVERIFY(main->isVisible());
    // The close box minimises: no window and no icon would leave the user stranded.
    main->close();
    // With no notification area the close box minimises, so the window stays visible and can still
    // be reached.
    QVERIFY(main->isVisible());
    QVERIFY(main->isMinimized());
}

void TestFrmSystray::nothingDueShowsNothing() {
    TrayFixture f; // no solar term from 10 to 17 June 2026
    frmSystray* tray = frmSystray::load();
    QVERIFY(scanDone(tray));
    QCOMPARE(f.popups(), 0);
    QVERIFY(f.sound.played.isEmpty());
    QVERIFY(!tray->action("mnuPreMsg")->isEnabled());
    // No due festival adds nothing, so the history holds only its initial empty entry and no sound
    // is played.
    QCOMPARE(tray->history().texts(), QStringList{QString()});
}

void TestFrmSystray::menuItems() {
    TrayFixture f;
    frmSystray* tray = frmSystray::load();
    QCOMPARE(tray->trayMenu()->objectName(), QStringLiteral("mnuTray"));
    const QStringList top = {"mnuShowMainForm=显示主窗口",
                             "mnuSp1=-",
                             "mnuNew=添加(&A)",
                             "mnuSp2=-",
                             "mnuPreMsg=前一消息(&P)",
                             "mnuNextMsg=后一消息(&N)",
                             "mnuSp3=-",
                             "mnuRefresh=刷新消息",
                             "mnuSetting=参数设置(&S)",
                             "mnuSp4=-",
                             "mnuExit=退出"};
    QCOMPARE(names(tray->trayMenu()->actions()), top);
    const QStringList added = {"mnuCompany=企业信息", "mnuLinkMan=联系人", "mnuVisit=工作日程"};
    // The Add submenu holds the three add commands that the tray forwards to the main window.
    QCOMPARE(names(tray->action("mnuNew")->menu()->actions()), added);
}

void TestFrmSystray::pagingThroughTheHistory() {
    TrayFixture f;
    f.festival(QStringLiteral("A-06-11"), QStringLiteral("测试节"));
    frmSystray* tray = frmSystray::load();
    QVERIFY(scanDone(tray));
    QCOMPARE(f.popups(), 1);
    const int shown = int(f.prompt.records.size());
    // Going back from the last entry shows the empty first entry in a non-modal popup.
    tray->action("mnuPreMsg")->trigger();
    QVERIFY(tray->popup()->isVisible());
    QVERIFY(!tray->popup()->isModal());
    QCOMPARE(f.prompt.records.size(), shown); // shown without blocking
    QCOMPARE(popupText(tray), QString());
    QCOMPARE(tray->history().index(), 0);
    QVERIFY(tray->action("mnuNextMsg")->isEnabled());
    tray->action("mnuNextMsg")->trigger();
    // Paging forward shows the scanned message again and reaches the end, which disables the
    // next-message item.
    QVERIFY(popupText(tray).contains(QStringLiteral("\n\n1) 6月11日是：测试节, 距今还有1天。")));
    QCOMPARE(tray->history().index(), 1);
    QVERIFY(!tray->action("mnuNextMsg")->isEnabled());
    QVERIFY(tray->action("mnuPreMsg")->isEnabled());
    QCOMPARE(f.sound.played.size(), 1); // paging plays nothing
}

void TestFrmSystray::refreshRunsAtOnceButNotDuringAScan() {
    TrayFixture f;
    f.festival(QStringLiteral("A-06-11"), QStringLiteral("测试节"));
    // The handler refreshes from inside the open popup, which must be ignored because the scan is
    // still showing its result.
    f.prompt.onDialog([](QDialog&) { frmSystray::instance()->action("mnuRefresh")->trigger(); });
    ScanGate gate;
    frmSystray* tray = frmSystray::load();
    QVERIFY(gate.waitEntered(1));
    tray->action("mnuRefresh")->trigger(); // while the worker reads: ignored
    gate.release();
    QVERIFY(scanDone(tray));
    QCOMPARE(f.popups(), 1); // the refresh inside the open popup was ignored too
    // entered counts how often the worker reached the gate, so 1 here proves both refreshes during
    // the scan started nothing.
    QCOMPARE(gate.entered(), 1);
    tray->action("mnuRefresh")->trigger();
    QVERIFY(scanDone(tray));
    QCOMPARE(f.popups(), 2);
    QCOMPARE(gate.entered(), 2);
    // A second scan replaces the message rather than adding one, so the history still has two
    // entries, while the popup and its sound occur again.
    QCOMPARE(tray->history().texts().size(), 2);
    QCOMPARE(f.sound.played.size(), 2);
}

void TestFrmSystray::databaseReplacedWhileTheScanRuns() {
    TrayFixture f;
    f.festival(QStringLiteral("A-06-11"), QStringLiteral("新文件的节"));
    // The backup holds the festival as 新文件的节; the live file is then renamed to 旧文件的节, so the name
    // tells which file a scan read.
    const QString source = f.home.file(QStringLiteral("backup/data.bak"));
    QString error;
    QVERIFY2(Maintenance::writeBackup(source, &error), qPrintable(error));
    QVERIFY(f.home.raw(QStringLiteral("UPDATE [节日] SET [节日名称]='旧文件的节'")));
    ScanGate gate;
    frmSystray* tray = frmSystray::load();
    QVERIFY(gate.waitEntered(1)); // reading the old file through its own connection
    // The restore happens while the first worker is held at the gate, reading the old file through
    // its own connection.
    const Maintenance::Result r = Maintenance::restoreFrom(source);
    QVERIFY2(r.ok, qPrintable(r.error));
    QVERIFY(gate.waitEntered(2)); // started again on the new file
    gate.release();
    QVERIFY(scanDone(tray));
    QCOMPARE(f.popups(), 1);
    QVERIFY(
        tray->history().texts().at(1).contains(QStringLiteral("1) 6月11日是：新文件的节, 距今还有1天。")));
    QVERIFY(!tray->history().texts().at(1).contains(QStringLiteral("旧文件的节")));
    tray->scanner().stop(); // every worker ended
    QCoreApplication::processEvents();
    // After every worker is stopped, the scan of the old file still shows no popup, so its result
    // is dropped.
    QCOMPARE(f.popups(), 1); // the scan of the old file never reports
}

void TestFrmSystray::chimeOnTheHourOnlyWithRing() {
    TrayFixture f(QDateTime(QDate(2026, 6, 10), QTime(9, 59, 58)));
    frmSystray* tray = frmSystray::load();
    // Ticks first, then moves the clock one second, so tickFor(n) checks n consecutive seconds
    // starting at the current time.
    auto tickFor = [&](int seconds) {
        for (int i = 0; i < seconds; ++i) {
            tray->clockTick();
            f.clock.advanceMs(1000);
        }
    };
    // From 09:59:58, ten ticks pass 10:00:00 with Ring off, and no sound is played.
    tickFor(10); // 10:00:00 passes with Ring off
    QVERIFY(f.sound.played.isEmpty());
    AppSettings.Ring = true;
    f.clock.set(QDateTime(QDate(2026, 6, 10), QTime(10, 59, 57)));
    // From 10:59:57, 120 ticks run to 11:01:56 and pass 11:00:00 once; exactly one cuckoo shows
    // the chime plays once on the hour, not on every tick.
    tickFor(120);
    QCOMPARE(f.sound.played, QStringList{f.wave("Cuckoo.wav")});
}

void TestFrmSystray::savedRingTakesEffectAtOnce() {
    TrayFixture f(QDateTime(QDate(2026, 6, 10), QTime(10, 59, 59)));
    frmSystray* tray = frmSystray::load();
    tray->action("mnuSetting")->trigger();
    frmOption* options = frmOption::current();
    QVERIFY(options && options->isVisible());
    options->findChild<QCheckBox*>(QStringLiteral("chkRing"))->setChecked(true);
    options->findChild<QPushButton*>(QStringLiteral("cmdSave"))->click();
    QVERIFY(f.prompt.messages().size() <= 1); // at most the no-tray note
    // Saving with Ring ticked updates the running tray: at 11:00:00 the next tick chimes, with no
    // reload.
    f.clock.advanceMs(1000);
    tray->clockTick();
    QCOMPARE(f.sound.played, QStringList{f.wave("Cuckoo.wav")});
}

void TestFrmSystray::newDayScansAgain() {
    // Starting one second before midnight, the first tick is still on the same day and must not
    // scan.
    TrayFixture f(QDateTime(QDate(2026, 6, 10), QTime(23, 59, 59)));
    f.festival(QStringLiteral("A-06-12"), QStringLiteral("测试节"));
    frmSystray* tray = frmSystray::load();
    QVERIFY(scanDone(tray));
    QCOMPARE(f.popups(), 1);
    tray->clockTick();
    QVERIFY(!tray->scanning());
    QCOMPARE(f.popups(), 1);              // same day
    tray->action("mnuPreMsg")->trigger(); // popup open without blocking
    // Two seconds on, the clock is past midnight, but the open popup holds the new-day scan back
    // until it closes.
    f.clock.advanceMs(2000);
    tray->clockTick();
    QCOMPARE(f.popups(), 1); // waits while the popup is open
    tray->popup()->close();
    tray->clockTick();
    QVERIFY(scanDone(tray));
    QCOMPARE(f.popups(), 2);
    // The festival is now one day ahead of the new day, so the rescan reports it with one day to
    // go.
    QVERIFY(tray->history().texts().at(1).contains(QStringLiteral("1) 6月12日是：测试节, 距今还有1天。")));
    // Another tick on the same new day starts no further scan.
    tray->clockTick();
    QVERIFY(!tray->scanning());
    QCOMPARE(f.popups(), 2);
}

void TestFrmSystray::iconMouse() {
    TrayFixture f;
    frmSystray* tray = frmSystray::load();
    // Single and middle clicks on the icon open nothing; only a double click opens the settings
    // window, which is not modal.
    tray->onIconActivated(QSystemTrayIcon::Trigger);
    tray->onIconActivated(QSystemTrayIcon::MiddleClick);
    QVERIFY(!frmOption::current());
    tray->onIconActivated(QSystemTrayIcon::DoubleClick);
    frmOption* options = frmOption::current();
    QVERIFY(options && options->isVisible());
    QVERIFY(!options->isModal());
    tray->action("mnuSetting")->trigger();
    QCOMPARE(frmOption::current(), options); // brought to the front, not a second one
}

void TestFrmSystray::addItemsRunTheMainCommands() {
    TrayFixture f;
    mdiTobrin* main = mdiTobrin::instance();
    QAction* mainAdd = main->action(QStringLiteral("mnuVisitAdd"));
    mainAdd->setEnabled(false);
    frmSystray* tray = frmSystray::load();
    QAction* trayAdd = tray->action("mnuVisit");
    // The tray's add item follows the main window's command: disabled while that command is
    // disabled.
    QVERIFY(!trayAdd->isEnabled());
    int opened = 0;
    main->wire(QStringLiteral("mnuVisitAdd"), [&] { ++opened; });
    // Wiring the main command enables the tray item, and triggering the tray item runs the wired
    // handler once.
    QVERIFY(trayAdd->isEnabled());
    trayAdd->trigger();
    QCOMPARE(opened, 1);
    // The main window is shared by all tests, so the handler and its enabled state are undone
    // here.
    mainAdd->disconnect();
    mainAdd->setEnabled(false);
}

void TestFrmSystray::showMainFormRestoresMaximised() {
    TrayFixture f;
    frmSystray* tray = frmSystray::load();
    mdiTobrin* main = mdiTobrin::instance();
    main->showMaximized();
    QVERIFY(main->isMaximized());
    main->close();
    // The window is hidden after its close, as with a notification area, so showing it again must
    // bring back the maximised state.
    main->hide(); // as the close box does where a tray is present
    tray->action("mnuShowMainForm")->trigger();
    QVERIFY(main->isVisible());
    QVERIFY(main->isMaximized());
    QVERIFY(!main->isMinimized());
}

void TestFrmSystray::popupCloses_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("snoozes");
    QTest::newRow("Escape") << "escape" << false;
    QTest::newRow("right click on the body") << "right" << true;
    QTest::newRow("right click on the text") << "right text" << true;
    QTest::newRow("double click on the body") << "double" << false;
}

void TestFrmSystray::popupCloses() {
    QFETCH(QString, how);
    TrayFixture f;
    f.festival(QStringLiteral("A-06-11"), QStringLiteral("测试节"));
    bool closed = false;
    f.prompt.onDialog([&](QDialog& d) {
        QVERIFY(d.isVisible());
        QWidget* text = d.findChild<QPlainTextEdit*>(QStringLiteral("txtMsg"))->viewport();
        const QPoint body(180, 225);
        if (how == QLatin1String("escape")) {
            QTest::keyClick(&d, Qt::Key_Escape);
        } else if (how == QLatin1String("right")) {
            QTest::mouseClick(&d, Qt::RightButton, {}, body);
        } else if (how == QLatin1String("right text")) {
            // A right click on the text goes to the text view's viewport as a context-menu event,
            // so that event is sent directly rather than a mouse click.
            QContextMenuEvent e(QContextMenuEvent::Mouse, QPoint(5, 5), text->mapToGlobal(QPoint(5, 5)));
            QCoreApplication::sendEvent(text, &e);
        } else {
            QTest::mouseDClick(&d, Qt::LeftButton, {}, body);
        }
        // Read right after the event, while the handler is still running, so the close must happen
        // at once.
        closed = !d.isVisible();
    });
    frmSystray* tray = frmSystray::load();
    QVERIFY(scanDone(tray));
    QVERIFY(closed);
    const QString first = popupText(tray);

    // A right click brings the same text back ten minutes later; the others close for good.
    QFETCH(bool, snoozes);
    QCOMPARE(tray->snoozePending(), snoozes);
    // One second before the snooze delay nothing reappears; the last second below brings the popup
    // back only for a right click.
    f.clock.advanceMs(frmSystray::kSnoozeMs - 1000);
    tray->clockTick();
    QCOMPARE(f.popups(), 1);
    f.clock.advanceMs(1000);
    QString again;
    if (snoozes)
        f.prompt.onDialog([&](QDialog&) { again = popupText(tray); });
    tray->clockTick();
    QCOMPARE(f.popups(), snoozes ? 2 : 1);
    if (snoozes) {
        QCOMPARE(again, first);
        QCOMPARE(f.sound.played.size(), 2);          // with its sound, as the first time
        // The snoozed popup repeats the first text and its sound, but does not add a history
        // entry.
        QCOMPARE(tray->history().texts().size(), 2); // and no new message in the history
    }
    QVERIFY(!tray->snoozePending());
    QVERIFY(f.prompt.allUsed());
}

void TestFrmSystray::snoozeOncePerRightClick() {
    TrayFixture f(QDateTime(QDate(2026, 6, 10), QTime(23, 0)));
    f.festival(QStringLiteral("A-06-11"), QStringLiteral("测试节"));
    const auto rightClick = [](QDialog& d) { QTest::mouseClick(&d, Qt::RightButton, {}, QPoint(180, 225)); };
    f.prompt.onDialog(rightClick);
    frmSystray* tray = frmSystray::load();
    QVERIFY(scanDone(tray));
    // Back after ten minutes and put off again: back once more, then closed for good.
    f.prompt.onDialog(rightClick);
    // Each right click puts the popup off once: the second showing is snoozed again, and the
    // third, closed with Escape, does not return.
    f.clock.advanceMs(frmSystray::kSnoozeMs);
    tray->clockTick();
    QCOMPARE(f.popups(), 2);
    f.prompt.onDialog([](QDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); });
    f.clock.advanceMs(frmSystray::kSnoozeMs);
    tray->clockTick();
    QCOMPARE(f.popups(), 3);
    f.clock.advanceMs(frmSystray::kSnoozeMs);
    tray->clockTick();
    QCOMPARE(f.popups(), 3);

    // Put off at 23:40, then a new day at midnight: the new day's scan takes its place.
    f.prompt.onDialog(rightClick);
    // Runs a scan directly, so the right click below leaves a snooze pending before midnight.
    tray->refreshMessages();
    QVERIFY(scanDone(tray));
    QCOMPARE(f.popups(), 4);
    QVERIFY(tray->snoozePending());
    // The new day arrives before the snooze is due; its scan shows the festival as today and
    // clears the pending snooze.
    f.clock.set(QDateTime(QDate(2026, 6, 11), QTime(0, 0, 1)));
    QString shown;
    f.prompt.onDialog([&](QDialog&) { shown = popupText(tray); });
    tray->clockTick();
    QVERIFY(scanDone(tray));
    QCOMPARE(f.popups(), 5);
    QVERIFY(shown.contains(QStringLiteral("今天是 测试节")));
    QVERIFY(!tray->snoozePending());
    // After the snooze delay nothing else appears, so the put-off message was replaced and not
    // shown later.
    f.clock.advanceMs(frmSystray::kSnoozeMs);
    tray->clockTick();
    QCOMPARE(f.popups(), 5);
}

void TestFrmSystray::popupDragsAndKeepsShapeFallback() {
    frmMSG popup;
    popup.move(100, 100);
    popup.show();
    const QPoint start = popup.pos();
    QTest::mousePress(&popup, Qt::LeftButton, {}, QPoint(180, 225));
    QMouseEvent move(QEvent::MouseMove, QPointF(230, 255), popup.mapToGlobal(QPointF(230, 255)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&popup, &move);
    QTest::mouseRelease(&popup, Qt::LeftButton, {}, QPoint(230, 255));
    QCOMPARE(popup.pos(), start + QPoint(50, 30));
    QVERIFY(popup.isVisible()); // a plain click neither closes nor hides

    // The picture: 358 × 240, 256 colours, the corner transparent, the middle not.
    const QImage pic = frmMSG::picture();
    QCOMPARE(pic.size(), QSize(358, 240));
    QCOMPARE(pic.format(), QImage::Format_Indexed8);
    // Builds the mask from the picture: its corner is transparent and its middle opaque.
    popup.shape();
    QVERIFY(!popup.mask().contains(QPoint(0, 0)));
    QVERIFY(popup.mask().contains(QPoint(180, 120)));
    // A picture of nothing but its key colour would give an invisible window: left unshaped.
    QImage blank(358, 240, QImage::Format_Indexed8);
    blank.setColorTable({qRgb(255, 0, 255)});
    blank.fill(0);
    popup.setPicture(blank);
    popup.shape();
    // When every pixel is the key colour the mask would be empty of content, so the popup stays
    // unshaped rather than becoming invisible.
    QVERIFY(popup.mask().isEmpty());
}

QTEST_MAIN(TestFrmSystray)
#include "tst_frmSystray.moc"
