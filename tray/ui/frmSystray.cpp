/*
 * Tray controller with one instance, created by load(). It owns the tray icon and its menu and
 * runs a one-second clock for the hourly chime, the new-day rescan and the return of snoozed
 * reminders. Scans flow from runScan through startScan to m_scanner. Its finished signal reaches
 * scanFinished, then showNewReminder, and showReminder runs the popup through Prompt::exec.
 * m_scanning blocks overlapping scans. m_modalDepth counts modal runs entered from here, so
 * finishExit waits until they return. Once ExitSystem sets m_exiting, the handlers that check it
 * do nothing.
 */
#include "tray/ui/frmSystray.h"

#include "core/AppSettings.h"
#include "core/Clock.h"
#include "core/Database.h"
#include "core/Maintenance.h"
#include "core/ProgramFolder.h"
#include "core/Prompt.h"
#include "core/Sound.h"
#include "core/modDBCommand.h"
#include "tray/ui/frmMSG.h"
#include "tray/ui/frmOption.h"
#include "ui/main/Startup.h"
#include "ui/main/mdiTobrin.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QHash>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QTimer>

namespace {
// Becomes null when the tray is deleted, so instance() and load() never return a dangling pointer.
QPointer<frmSystray> theTray;
// findChildren searches recursively, and add() reparents every action, submenu items and
// separators included, to m_menu, so each name can be looked up.
QHash<QString, QAction*> actionsOf(QMenu* menu) {
    QHash<QString, QAction*> out;
    for (QAction* a : menu->findChildren<QAction*>())
        out.insert(a->objectName(), a);
    return out;
}

QIcon trayPicture() {
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(40, 90, 170));
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(1, 1, 30, 30), 6, 6);
    QFont f;
    f.setPixelSize(20);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, 32, 32), Qt::AlignCenter, QStringLiteral("名"));
    return QIcon(pm);
}
} // namespace

frmSystray::frmSystray(QWidget* parent)
    : QWidget(parent), m_menu(new QMenu(QStringLiteral("Popup"), this)), m_clock(new QTimer(this)),
      m_check(new QTimer(this)) {
    setObjectName(QStringLiteral("frmSystray"));
    setWindowTitle(QStringLiteral("Orvane商务名片管理系统"));
    m_clock->setObjectName(QStringLiteral("tmrClock"));
    m_clock->setInterval(1000);
    connect(m_clock, &QTimer::timeout, this, &frmSystray::clockTick);
    // The periodic check stays off; the clock rescans on a new day instead.
    m_check->setObjectName(QStringLiteral("tmrCheck"));
    m_check->setInterval(60000);
    connect(m_check, &QTimer::timeout, this, &frmSystray::runScan);
    connect(&m_scanner, &ReminderScanner::finished, this, &frmSystray::scanFinished);
    connect(Maintenance::notifier(), &Maintenance::Notifier::databaseReplaced, this,
            &frmSystray::databaseReplaced);
    buildMenu();

    // Created without a parent and owned here; ExitSystem hands it to deleteLater instead of
    // deleting it.
    m_icon = std::make_unique<QSystemTrayIcon>(trayPicture());
    m_icon->setContextMenu(m_menu);
    m_icon->setToolTip(QStringLiteral("Orvane商务名片管理系统\n版本%1.%2")
                           .arg(TOBRIN_VERSION_MAJOR)
                           .arg(TOBRIN_VERSION_MINOR));
    connect(m_icon.get(), &QSystemTrayIcon::activated, this, &frmSystray::onIconActivated);
}

frmSystray::~frmSystray() {
    // Clears the exit hook only when this object is the registered tray.
    if (theTray == this)
        SetExitSystem({});
    if (mdiTobrin::exists())
        mdiTobrin::instance()->removeEventFilter(this);
    if (m_icon)
        m_icon->hide();
}

frmSystray* frmSystray::instance() {
    return theTray;
}

frmSystray* frmSystray::load() {
    if (theTray)
        return theTray;
    auto* tray = new frmSystray();
    theTray = tray;
    QPointer<frmSystray> guard(tray);
    // The hook holds a QPointer, so calling it after the tray is deleted does nothing.
    SetExitSystem([guard] {
        if (guard)
            guard->ExitSystem();
    });
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        tray->m_icon->show();
    } else {
        // No notification area: the main window stays reachable and only minimises on close.
        mdiTobrin* main = mdiTobrin::instance();
        // eventFilter then turns the main window's close into minimising.
        main->installEventFilter(tray);
        if (!main->isVisible())
            main->restoreFromTray();
        Prompt::message(QStringLiteral("系统没有通知区域，托盘图标无法显示：提醒只在弹出窗口中出现，"
                                       "关闭主窗口时程序最小化而不退出。"),
                        QStringLiteral("提示"), Prompt::Icon::Information);
    }
    SetWaveFiles(ProgramFolder());
    // The counter starts equal to the threshold, the same state refreshMessages and the new-day
    // rescan set before calling runScan.
    tray->m_scan.tickThreshold = 11;
    tray->m_scan.tickCounter = 11;
    tray->updateMessageMenu();
    tray->m_clock->start();
    tray->runScan();
    // Returns the guard rather than the raw pointer, so the caller gets null if the tray was
    // deleted during the message above.
    return guard;
}

void frmSystray::buildMenu() {
    m_menu->setObjectName(QStringLiteral("mnuTray"));
    auto add = [this](QMenu* menu, const char* name, const char* caption) {
        QAction* a = caption ? menu->addAction(QString::fromUtf8(caption)) : menu->addSeparator();
        a->setObjectName(QString::fromLatin1(name));
        a->setParent(m_menu);
        return a;
    };
    connect(add(m_menu, "mnuShowMainForm", "显示主窗口"), &QAction::triggered, this,
            &frmSystray::showMainForm);
    add(m_menu, "mnuSp1", nullptr);
    QMenu* added = m_menu->addMenu(QStringLiteral("添加(&A)"));
    added->setObjectName(QStringLiteral("mnuNew"));
    // The submenu and the action that opens it carry the same name.
    added->menuAction()->setObjectName(QStringLiteral("mnuNew"));
    // The add items run the main window's own add commands, and are there when those are.
    const std::pair<const char*, const char*> adds[] = {
        {"mnuCompany", "mnuCompanyAdd"}, {"mnuLinkMan", "mnuLinkmanAdd"}, {"mnuVisit", "mnuVisitAdd"}};
    const char* captions[] = {"企业信息", "联系人", "工作日程"};
    for (int i = 0; i < 3; ++i) {
        QAction* a = add(added, adds[i].first, captions[i]);
        const QString mainName = QString::fromLatin1(adds[i].second);
        QAction* target = mdiTobrin::instance()->action(mainName);
        // Disabled when the main window has no such action; it then stays unconnected.
        a->setEnabled(target && target->isEnabled());
        if (!target)
            continue;
        connect(target, &QAction::changed, a, [a, target] { a->setEnabled(target->isEnabled()); });
        connect(a, &QAction::triggered, this, [this, target = QPointer<QAction>(target)] {
            // Rechecked at trigger time: the main action may have been deleted or disabled, or
            // exit begun, since the menu was built.
            if (!target || !target->isEnabled() || m_exiting)
                return;
            // The main window's command may run a modal dialog; the count makes finishExit wait
            // until it returns.
            ++m_modalDepth;
            target->trigger();
            --m_modalDepth;
        });
    }
    add(m_menu, "mnuSp2", nullptr);
    connect(add(m_menu, "mnuPreMsg", "前一消息(&P)"), &QAction::triggered, this,
            &frmSystray::showPreviousMessage);
    connect(add(m_menu, "mnuNextMsg", "后一消息(&N)"), &QAction::triggered, this,
            &frmSystray::showNextMessage);
    add(m_menu, "mnuSp3", nullptr);
    connect(add(m_menu, "mnuRefresh", "刷新消息"), &QAction::triggered, this, &frmSystray::refreshMessages);
    connect(add(m_menu, "mnuSetting", "参数设置(&S)"), &QAction::triggered, this, &frmSystray::openOptions);
    add(m_menu, "mnuSp4", nullptr);
    connect(add(m_menu, "mnuExit", "退出"), &QAction::triggered, this, &frmSystray::ExitSystem);
}

QAction* frmSystray::action(const QString& name) const {
    return actionsOf(m_menu).value(name);
}

void frmSystray::updateMessageMenu() {
    action(QStringLiteral("mnuPreMsg"))->setEnabled(m_history.previousEnabled());
    action(QStringLiteral("mnuNextMsg"))->setEnabled(m_history.nextEnabled());
}

QString frmSystray::getWHoliday(const QString& rule) const {
    return ::getWHoliday(rule, Clock::get().today());
}

frmMSG& frmSystray::ensurePopup() {
    if (!m_popup) {
        m_popup = new frmMSG(this);
        connect(m_popup, &frmMSG::snoozed, this, &frmSystray::snoozed);
        if (const QScreen* s = QGuiApplication::primaryScreen()) {
            const QRect area = s->availableGeometry();
            // Placed bottom-right on the primary screen's available area with a 20-pixel margin,
            // only when the popup is created, so a dragged popup keeps its place.
            m_popup->move(area.right() - m_popup->width() - 20, area.bottom() - m_popup->height() - 20);
        }
    }
    return *m_popup;
}

void frmSystray::runScan() {
    if (m_scanning || m_exiting)
        return;
    // Set before the gate, so an attempt the gate turns down still counts as today's, and
    // clockTick waits for the next day.
    m_lastScanDay = Clock::get().today();
    if (!m_scan.passGate())
        return;
    // The new scan's reminder takes the place of one put off earlier.
    m_snoozeText.clear();
    m_snoozeDueMs = -1;
    // Cleared in scanFinished, which also runs for outcomes that arrive after exit began.
    m_scanning = true;
    startScan();
}

void frmSystray::startScan() {
    // Today, the settings and the file are read here; the worker only gets copies.
    m_scanner.start(Database::parseConnectionString(ConnectionString()), Clock::get().now(),
                    AppSettings.Holiday);
}

void frmSystray::scanFinished(const ReminderOutcome& outcome) {
    // After exit begins, the outcome is dropped, but m_scanning is still reset.
    if (!m_exiting) {
        m_scan.setItems(outcome.items);
        for (const QString& error : outcome.errors)
            Prompt::error(error);
        // m_exiting is tested again because the error prompts above can run modal loops during
        // which ExitSystem may run.
        if (!outcome.text.isEmpty() && !m_exiting)
            showNewReminder(outcome.text);
    }
    m_scanning = false;
}

void frmSystray::databaseReplaced() {
    // A scan still reading the old file starts again on the new one; a popup already shown stays.
    if (!m_exiting && m_scanner.running())
        startScan();
}

void frmSystray::showNewReminder(const QString& text) {
    m_history.add(text);
    showReminder(text);
}

void frmSystray::snoozed() {
    // givenText keeps CR LF, so the reminder comes back exactly as it was given.
    m_snoozeText = m_popup->givenText();
    // Uses the monotonic clock, so changing the wall clock does not move the due time.
    m_snoozeDueMs = Clock::get().monotonicMs() + kSnoozeMs;
}

void frmSystray::showReminder(const QString& text) {
    frmMSG& popup = ensurePopup();
    popup.setText(text);
    // Shaped after setText, on every show.
    popup.shape();
    PlayWave(WaveFiles.value(1));
    // A popup left open non-modally by the previous/next menu items is hidden before the modal run
    // below.
    popup.hide();
    updateMessageMenu();
    // Counted so that finishExit waits until this run returns.
    ++m_modalDepth;
    Prompt::exec(popup);
    --m_modalDepth;
}

void frmSystray::showPreviousMessage() {
    frmMSG& popup = ensurePopup();
    popup.setText(m_history.previous());
    updateMessageMenu();
    if (!popup.isVisible()) {
        // Browsing history shows the popup non-modally, so this call returns at once.
        popup.setWindowModality(Qt::NonModal);
        popup.shape();
        popup.show();
    }
    popup.raise();
}

void frmSystray::showNextMessage() {
    frmMSG& popup = ensurePopup();
    popup.setText(m_history.next());
    updateMessageMenu();
    if (!popup.isVisible()) {
        popup.setWindowModality(Qt::NonModal);
        popup.shape();
        popup.show();
    }
    popup.raise();
}

void frmSystray::refreshMessages() {
    if (m_scanning || m_exiting)
        return;
    m_history.reset();
    // Resets the gate as a new day does, so the manual refresh is not held back by it.
    m_scan.tickCounter = m_scan.tickThreshold;
    runScan();
}

void frmSystray::showMainForm() {
    if (!m_exiting)
        mdiTobrin::instance()->restoreFromTray();
}

void frmSystray::openOptions() {
    if (!m_exiting)
        frmOption::showWindow();
}

void frmSystray::onIconActivated(QSystemTrayIcon::ActivationReason reason) {
    // The right button's menu is the icon's own context menu; a single click does nothing.
    if (reason == QSystemTrayIcon::DoubleClick)
        openOptions();
}

void frmSystray::clockTick() {
    if (m_exiting)
        return;
    const QDateTime now = Clock::get().now();
    // Wave 0 is the chime and wave 1 the reminder sound.
    if (m_chime.tick(now, AppSettings.Ring))
        PlayWave(WaveFiles.value(0));
    // A tray left running for days still reminds: a new day scans again once no popup is open.
    if (m_lastScanDay.isValid() && now.date() != m_lastScanDay && !m_scanning &&
        !(m_popup && m_popup->isVisible())) {
        m_history.reset();
        m_scan.tickCounter = m_scan.tickThreshold;
        runScan();
    }
    // A put-off reminder comes back once its time is up and nothing else is showing.
    if (m_snoozeDueMs >= 0 && Clock::get().monotonicMs() >= m_snoozeDueMs && !m_scanning &&
        !(m_popup && m_popup->isVisible())) {
        const QString text = m_snoozeText;
        // Cleared before showing, because clockTick keeps running during showReminder's modal run,
        // and a snooze during it sets new text.
        m_snoozeText.clear();
        m_snoozeDueMs = -1;
        showReminder(text);
    }
}

void frmSystray::closeEvent(QCloseEvent* e) {
    m_history.trim();
    QWidget::closeEvent(e);
}

bool frmSystray::eventFilter(QObject* watched, QEvent* e) {
    // Without a notification area a hidden main window could not come back.
    if (e->type() == QEvent::Close && !m_exiting && mdiTobrin::exists() && watched == mdiTobrin::instance()) {
        e->ignore();
        mdiTobrin* main = mdiTobrin::instance();
        // The window state without the minimised flag is stored in Tag before the window is
        // minimised.
        main->Tag = QString::number(int(main->windowState() & ~Qt::WindowMinimized));
        main->showMinimized();
        return true;
    }
    return QWidget::eventFilter(watched, e);
}

void frmSystray::closeOpenDialogs() {
    // Capped at 20 rounds in case a popup does not close.
    for (int guard = 0; guard < 20 && QApplication::activePopupWidget(); ++guard)
        QApplication::activePopupWidget()->close();
    // Rejected, not deleted: a dialog in its modal loop returns once control gets back to it.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible())
            d->reject();
}

void frmSystray::ExitSystem() {
    if (m_exiting)
        return;
    m_exiting = true;
    m_scanner.cancel(); // its popup never comes
    m_clock->stop();
    m_check->stop();
    // The icon goes first, before any window closes.
    if (m_icon) {
        m_icon->hide();
        m_icon->setContextMenu(nullptr);
        // Released to deleteLater, so the icon is not destroyed inside one of its own signal
        // handlers.
        m_icon.release()->deleteLater();
    }
    if (mdiTobrin::exists())
        mdiTobrin::instance()->setExiting(true);
    closeOpenDialogs();
    // Every running event loop returns; the windows close once the stack has unwound.
    QCoreApplication::exit(0);
    // Queued so it runs only after the nested event loops told to exit have returned.
    QTimer::singleShot(0, this, [this] { finishExit(); });
}

void frmSystray::finishExit() {
    // Re-queues itself until every modal run counted in m_modalDepth has returned.
    if (m_modalDepth > 0) {
        QTimer::singleShot(0, this, [this] { finishExit(); });
        return;
    }
    closeOpenDialogs();
    if (mdiTobrin::exists()) {
        mdiTobrin* main = mdiTobrin::instance();
        main->setExiting(true);
        main->mdiArea()->closeAllSubWindows();
        main->close();
    }
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != this && w->isVisible())
            w->close();
    close();
    // Waits for every scan worker to end and closes the kept connection.
    m_scanner.stop();
    ReleaseInstanceLock();
    // Also ends a main loop that started only after the exit was asked for.
    QCoreApplication::exit(0);
}
