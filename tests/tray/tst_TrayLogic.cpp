/*
 * These tests check the tray's helpers without a UI. MessageHistory is checked for its fixed empty
 * slot 0, its single latest slot and paging clamped at both ends. HourlyChime is fed ticks at
 * fixed times. ShiftSchedule is checked for parsing and round-tripping of "date:position"
 * references and for four crews covering the three shifts every day. AutoStartEntry is checked for
 * quoting its Exec line and for writing or failing to write its desktop file. The autostart tests
 * point XDG_CONFIG_HOME at a temporary place and unset it afterwards, so later tests see the
 * default location again.
 */
#include "core/ProgramFolder.h"
#include "tray/AutoStartEntry.h"
#include "tray/HourlyChime.h"
#include "tray/MessageHistory.h"
#include "tray/ShiftSchedule.h"

#include <QTemporaryDir>
#include <QtTest>

using ShiftSchedule::Reference;

class TestTrayLogic : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void historyKeepsSlotZeroAndTheLatest();
    void historyPaging();
    void chime_data();
    void chime();
    void reference_data();
    void reference();
    void everyShiftManned();
    void execLine_data();
    void execLine();
    void entryWrittenAndHidden();
    void entryUnwritable();
};

// A second add replaces the latest text instead of appending, so the list stays at two slots.
// reset() only returns the index to -1. trim() drops everything but slot 0.
void TestTrayLogic::historyKeepsSlotZeroAndTheLatest() {
    MessageHistory h;
    QCOMPARE(h.texts(), QStringList{QString()});
    QCOMPARE(h.index(), -1);
    QVERIFY(!h.previousEnabled() && !h.nextEnabled());
    h.add(QStringLiteral("一"));
    QCOMPARE(h.texts(), (QStringList{QString(), "一"}));
    QCOMPARE(h.index(), 1);
    QVERIFY(h.previousEnabled() && !h.nextEnabled());
    h.add(QStringLiteral("二"));
    QCOMPARE(h.texts(), (QStringList{QString(), "二"}));
    h.reset();
    QCOMPARE(h.index(), -1);
    h.add(QStringLiteral("三"));
    QCOMPARE(h.texts(), (QStringList{QString(), "三"}));
    h.trim();
    QCOMPARE(h.texts(), QStringList{QString()});
}

// previous() and next() clamp at slot 0 and at the last slot. Once previous() has moved to slot 0,
// nextEnabled() turns true.
void TestTrayLogic::historyPaging() {
    MessageHistory h;
    QCOMPARE(h.previous(), QString()); // before any text: slot 0, nothing to page to
    QVERIFY(!h.nextEnabled());
    h.add(QStringLiteral("提醒"));
    QCOMPARE(h.previous(), QString());
    QCOMPARE(h.index(), 0);
    QVERIFY(h.nextEnabled());
    QCOMPARE(h.previous(), QString()); // not below 0
    QCOMPARE(h.next(), QStringLiteral("提醒"));
    QCOMPARE(h.index(), 1);
    QVERIFY(h.previousEnabled());
    QVERIFY(!h.nextEnabled());
    QCOMPARE(h.next(), QStringLiteral("提醒")); // not past the last slot
    QCOMPARE(h.index(), 1);
}

void TestTrayLogic::chime_data() {
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<int>("stepMs");
    QTest::addColumn<int>("ticks");
    QTest::addColumn<bool>("ring");
    QTest::addColumn<QList<QDateTime>>("expected");
    const QDate d(2026, 6, 10);
    // 130 one-second ticks run from 9:59:55 to 10:02:04, so every second of minute 0 is ticked,
    // yet the chime rings just once.
    QTest::newRow("exactly once at 10:00:00") << QDateTime(d, QTime(9, 59, 55)) << 1000 << 130 << true
                                              << QList<QDateTime>{QDateTime(d, QTime(10, 0))};
    QTest::newRow("Ring off") << QDateTime(d, QTime(9, 59, 55)) << 1000 << 130 << false << QList<QDateTime>{};
    // Ticks fall at 9:59:59.5 and then 10:00:01.0, so second 0 is never ticked and the chime comes
    // on the first tick of minute 0 instead.
    QTest::newRow("second 0 skipped: first tick of minute 0")
        << QDateTime(d, QTime(9, 59, 59, 500)) << 1500 << 10 << true
        << QList<QDateTime>{QDateTime(d, QTime(10, 0, 1))};
    // 20-second steps from 9:59:00 reach 10:00:00 on tick 3 and 11:00:00 on tick 183. 190 ticks
    // end at 11:02:20.
    QTest::newRow("two hours") << QDateTime(d, QTime(9, 59, 0)) << 20000 << 190 << true
                               << QList<QDateTime>{QDateTime(d, QTime(10, 0)), QDateTime(d, QTime(11, 0))};
    QTest::newRow("midnight") << QDateTime(d, QTime(23, 59, 58)) << 1000 << 5 << true
                              << QList<QDateTime>{QDateTime(d.addDays(1), QTime(0, 0))};
}

void TestTrayLogic::chime() {
    QFETCH(QDateTime, start);
    QFETCH(int, stepMs);
    QFETCH(int, ticks);
    QFETCH(bool, ring);
    QFETCH(QList<QDateTime>, expected);
    HourlyChime c;
    QList<QDateTime> chimed;
    QDateTime t = start;
    // Each chime time is cut to whole seconds before it is compared.
    for (int i = 0; i < ticks; ++i, t = t.addMSecs(stepMs))
        if (c.tick(t, ring))
            chimed << QDateTime(t.date(), QTime(t.time().hour(), t.time().minute(), t.time().second()));
    QCOMPARE(chimed, expected);
}

void TestTrayLogic::reference_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<int>("position");
    QTest::newRow("2008-01-01:3") << "2008-01-01:3" << QDate(2008, 1, 1) << 3;
    QTest::newRow("short date form") << "2005-3-5:5" << QDate(2005, 3, 5) << 5;
    // An out-of-range position, as with -1 or 8, rejects the whole reference, so date and position
    // are both unset.
    QTest::newRow("position -1 is unset") << "2005-03-05:-1" << QDate() << -1;
    QTest::newRow("position 8 is unset") << "2005-03-05:8" << QDate() << -1;
    QTest::newRow("no colon") << "2005-03-05" << QDate() << -1;
    QTest::newRow("bad date") << "2005-13-05:1" << QDate() << -1;
    QTest::newRow("empty") << "" << QDate() << -1;
}

void TestTrayLogic::reference() {
    QFETCH(QString, text);
    QFETCH(QDate, date);
    QFETCH(int, position);
    const auto ref = ShiftSchedule::parseReference(text);
    QCOMPARE(ref.has_value(), date.isValid());
    if (ref) {
        QCOMPARE(ref->date, date);
        QCOMPARE(ref->position, position);
        // referenceText must give back text that parses to the same position.
        QCOMPARE(ShiftSchedule::parseReference(ShiftSchedule::referenceText(date, position))->position,
                 position);
    }
}

// Crew 0, with the reference at position 3, works 中班 on 31 December and 1 January and rests on 2
// January, so a shift spans more than one day. A default Reference yields an empty shift.
void TestTrayLogic::everyShiftManned() {
    QCOMPARE(ShiftSchedule::referenceText(QDate(2008, 1, 1), 3), QStringLiteral("2008-01-01:3"));
    const Reference ref{QDate(2008, 1, 1), 3};
    QCOMPARE(ShiftSchedule::shiftOn(ref, 0, QDate(2008, 1, 1)), QStringLiteral("中班"));
    QCOMPARE(ShiftSchedule::shiftOn(ref, 0, QDate(2008, 1, 2)), QStringLiteral("休息"));
    QCOMPARE(ShiftSchedule::shiftOn(ref, 0, QDate(2007, 12, 31)), QStringLiteral("中班"));
    QCOMPARE(ShiftSchedule::shiftOn(ref, 0, QDate(2007, 12, 28)), QStringLiteral("休息"));
    QCOMPARE(ShiftSchedule::shiftOn(ref, 1, QDate(2008, 1, 1)), QStringLiteral("白班"));
    // On every day the four crews work the three shifts once each and one rests.
    for (int day = -20; day < 20; ++day) {
        QStringList shifts;
        for (int crew = 0; crew < 4; ++crew)
            shifts << ShiftSchedule::shiftOn(ref, crew, ref.date.addDays(day));
        shifts.sort();
        QCOMPARE(shifts, (QStringList{"中班", "休息", "夜班", "白班"}));
    }
    QVERIFY(ShiftSchedule::shiftOn(Reference{}, 0, QDate(2008, 1, 1)).isEmpty());
    // leadHours takes the leading number of the text, and empty text gives 0.
    QCOMPARE(ShiftSchedule::leadHours(QStringLiteral("2小时")), 2);
    QCOMPARE(ShiftSchedule::leadHours(QString()), 0);
}

void TestTrayLogic::execLine_data() {
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("expected");
    // --home is left out when the folder is the program's own folder, the user data folder, or
    // empty. The program path is always double-quoted.
    QTest::newRow("own folder: no --home") << "/opt/tobrin/tobrin"
                                           << "/opt/tobrin"
                                           << R"("/opt/tobrin/tobrin")";
    // Installed, the program finds the user's data folder by itself.
    QTest::newRow("installed: user data folder")
        << "/usr/bin/tobrin" << UserDataFolder() << R"("/usr/bin/tobrin")";
    QTest::newRow("installed: another folder") << "/usr/bin/tobrin"
                                               << "/srv/home"
                                               << R"("/usr/bin/tobrin" --home "/srv/home")";
    QTest::newRow("no folder") << "/opt/tobrin/tobrin"
                               << ""
                               << R"("/opt/tobrin/tobrin")";
    QTest::newRow("spaces") << "/opt/my app/tobrin"
                            << "/home/u/my data"
                            << R"("/opt/my app/tobrin" --home "/home/u/my data")";
    QTest::newRow("reserved characters") << "/opt/tobrin/tobrin"
                                         << R"(/tmp/a"b$c\d%e`f)"
                                         << R"("/opt/tobrin/tobrin" --home "/tmp/a\\"b\\$c\\\\d%%e\\`f")";
}

void TestTrayLogic::execLine() {
    QFETCH(QString, program);
    QFETCH(QString, folder);
    QFETCH(QString, expected);
    QCOMPARE(AutoStartEntry::execLine(program, folder), expected);
}

void TestTrayLogic::entryWrittenAndHidden() {
    QTemporaryDir config;
    // The entry's path is derived from XDG_CONFIG_HOME plus autostart/tobrin.desktop.
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    const QString file = config.filePath(QStringLiteral("autostart/tobrin.desktop"));
    QCOMPARE(AutoStartEntry::path(), file);
    auto read = [&] {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    };
    QVERIFY(AutoStartEntry::write(true, QStringLiteral("/opt/tobrin/tobrin"), QStringLiteral("/srv/home")));
    QString text = read();
    QVERIFY(text.startsWith(QStringLiteral("[Desktop Entry]\n")));
    QVERIFY(text.contains(QStringLiteral("\nType=Application\n")));
    QVERIFY(text.contains(QStringLiteral("\nExec=\"/opt/tobrin/tobrin\" --home \"/srv/home\"\n")));
    QVERIFY(text.contains(QStringLiteral("\nHidden=false\n")));
    // Writing with false rewrites the same file so that it holds Hidden=true and no Hidden=false.
    QVERIFY(AutoStartEntry::write(false, QStringLiteral("/opt/tobrin/tobrin"), QStringLiteral("/srv/home")));
    text = read();
    QVERIFY(text.contains(QStringLiteral("\nHidden=true\n")));
    QVERIFY(!text.contains(QStringLiteral("Hidden=false")));
    qunsetenv("XDG_CONFIG_HOME");
}

void TestTrayLogic::entryUnwritable() {
    QTemporaryDir dir;
    // This creates an empty regular file that is later named as the config folder, so the
    // autostart folder beneath it cannot be created and write must return false.
    QFile blocker(dir.filePath(QStringLiteral("config")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    qputenv("XDG_CONFIG_HOME", blocker.fileName().toUtf8()); // a file where the folder should be
    QVERIFY(!AutoStartEntry::write(true, QStringLiteral("/opt/tobrin/tobrin"), QString()));
    qunsetenv("XDG_CONFIG_HOME");
}

QTEST_GUILESS_MAIN(TestTrayLogic)
#include "tst_TrayLogic.moc"
