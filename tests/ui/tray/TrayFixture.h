/*
 * Builds the shared tray test state in a fixed order: home is declared first, so it is constructed
 * before the prompt, clock and sound recorder and destroyed after them. The destructor body runs
 * before any member is destroyed, so the windows are taken down while the temporary home still
 * exists. festival adds a row to the festival table, popups counts the frmMSG dialogs the fake
 * prompt saw, and wave builds the path of a wave file in the home.
 */
#pragma once
// A program folder with wave files and no festival rows, a scripted prompt, a fake clock and a
// sound recorder; the tray window and options dialog are taken down again afterwards.
#include "core/AppSettings.h"
#include "core/JetSql.h"
#include "tests/support/FakeClock.h"
#include "tests/support/SoundRecorder.h"
#include "tests/support/TempHome.h"
#include "tests/support/gui/FakePrompt.h"
#include "tray/ui/frmOption.h"
#include "tray/ui/frmSystray.h"
#include "ui/main/mdiTobrin.h"

#include <QtTest>

struct TrayFixture {
    // The clock starts at now, a morning time by default, and a test that needs a particular hour
    // or a day change passes its own time.
    explicit TrayFixture(const QDateTime& now = QDateTime(QDate(2026, 6, 10), QTime(9, 30))) : clock(now) {
        // Resets the global settings so a value changed by an earlier test cannot leak into this
        // one.
        AppSettings = AppSettingsRecord();
        QVERIFY2(home.ok(), "init tool");
        // With the table emptied, only rows added through festival() can produce a popup.
        QVERIFY(home.raw(QStringLiteral("DELETE FROM [节日]")));
        QVERIFY(home.makeWaveFiles());
    }
    ~TrayFixture() {
        delete frmSystray::instance();
        if (frmOption* o = frmOption::current())
            delete o;
        mdiTobrin::instance()->hide();
        mdiTobrin::instance()->setWindowState(Qt::WindowNoState);
        // The main window is a singleton shared by every test, so its visibility, state and Tag
        // are reset here by hand.
        mdiTobrin::instance()->Tag.clear();
        QCoreApplication::processEvents();
    }
    // Both values go through SqlQuote::text, so names containing quotes still form a valid
    // statement.
    void festival(const QString& code, const QString& name) {
        QVERIFY(home.raw(QStringLiteral("INSERT INTO [节日] ([日期],[节日名称]) VALUES (%1,%2)")
                             .arg(SqlQuote::text(code), SqlQuote::text(name))));
    }
    // Only dialog records named frmMSG are counted; each match adds 1, since the bool converts to
    // 0 or 1.
    int popups() const {
        int n = 0;
        for (const auto& r : prompt.records)
            n += r.kind == FakePrompt::Record::Dialog && r.dialogName == QLatin1String("frmMSG");
        return n;
    }
    QString wave(const char* name) const {
        return home.path() + QStringLiteral("/wave/") + QLatin1String(name);
    }

    TempHome home;
    FakePrompt prompt;
    FakeClock clock;
    SoundRecorder sound;
};
