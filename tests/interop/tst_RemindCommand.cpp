// `tobrin remind` as cron runs it: the built program in a process of its own on a temporary home.
// Its lines are the popup's items on the same day (the day is given with --today), its JSON has
// the kind, date, name and days of each, and its exit status says items, none or an error.
#include "core/AppSettings.h"
#include "core/Database.h"
#include "core/JetSql.h"
#include "tests/support/FakeClock.h"
#include "tests/support/MessagePrompt.h"
#include "tests/support/RunTobrin.h"
#include "tests/support/TempHome.h"
#include "tray/ReminderScan.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

namespace {

// A birthday, a lunar birthday, a visit and a festival in the week from 2026-06-15; a birthday
// twenty days ahead.
void fill(const TempHome& home) {
    // Sets up the following with 2026-06-15 as the day. 张三's birthday is 1 day ahead. 李四 has a
    // lunar birthday on 2026-06-19, 4 days ahead. The visit has a window covering the day and work
    // starting 2026-06-17, 2 days ahead. The festival 店庆 falls on 2026-06-18. 王五's birthday on
    // 07-05 is 20 days ahead, outside a seven-day look-ahead. The festival table is emptied first
    // so 店庆 is its only entry.
    const QStringList sql{
        "DELETE FROM [节日]",
        "INSERT INTO [节日] ([日期],[节日名称]) VALUES ('A-06-18','店庆')",
        "INSERT INTO [联系人] ([姓名],[生日],[生日提醒]) VALUES ('张三','1980-06-16','提醒')",
        "INSERT INTO [联系人] ([姓名],[生日],[生日提醒]) VALUES ('李四','1990-05-29','提醒')",
        "INSERT INTO [农历生日] VALUES ((SELECT max(rowid) FROM [联系人]),1990,5,0,5,'1990-05-29')",
        "INSERT INTO [联系人] ([姓名],[生日],[生日提醒]) VALUES ('王五','1975-07-05','提醒')",
        "INSERT INTO [拜访] ([拜访事项],[开始提醒时间],[结束提醒时间],[工作开始时间],[需要提醒]) VALUES "
        "('签合同','2026-06-10','2026-06-20','2026-06-17','需要提醒')"};
    // A failing QVERIFY returns only from this helper, but QTest still marks the calling test as
    // failed.
    for (const QString& s : sql)
        QVERIFY2(home.raw(s), qPrintable(s));
}

const QString kDay = QStringLiteral("2026-06-15");

} // namespace

class tst_RemindCommand : public QObject {
    Q_OBJECT
private slots:
    // Every test here starts the program named by TOBRIN_BIN, so the whole class stops early if
    // that file does not exist.
    void initTestCase() { QVERIFY(QFile::exists(qEnvironmentVariable("TOBRIN_BIN"))); }

    // The popup's scan runs first, inside its own scope, so its settings, prompt and fake clock
    // are gone before the separate process opens the same home.
    void sameItemsAsThePopup() {
        TempHome home;
        fill(home);
        QStringList popup;
        {
            // The popup's scan on the fake clock at the same day.
            AppSettings = AppSettingsRecord();
            MessagePrompt prompt;
            FakeClock clock(QDateTime(QDate(2026, 6, 15), QTime(8, 0)));
            ReminderScan scan;
            QVERIFY(!scan.run().isEmpty());
            for (const ReminderItem& i : scan.items())
                popup << i.text;
        }
        QVERIFY(popup.size() >= 5); // 张三, 李四, the visit, 店庆 and 夏至
        QVERIFY(popup.filter(QStringLiteral("李四的农历生日（农历五月初五）")).size() == 1);
        // The test's shared database connection is closed before the command opens the home's
        // file.
        Database::closeShared();

        const TobrinRun r = runTobrin({QStringLiteral("remind"), QStringLiteral("--today"), kDay,
                                       QStringLiteral("--home"), home.path()});
        QCOMPARE(r.status, 0);
        // The command's stdout, with empty lines dropped, must list the popup's texts in the same
        // order.
        QCOMPARE(r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts), popup);
        QVERIFY2(r.err.isEmpty(), qPrintable(r.err));
    }

    // Uses the --today=date form. Each item's days-to is counted from 2026-06-15, and its text
    // must start with its 1-based position followed by ") ".
    void json() {
        TempHome home;
        fill(home);
        Database::closeShared();
        const TobrinRun r =
            runTobrin({QStringLiteral("remind"), QStringLiteral("--json"), QStringLiteral("--today=") + kDay,
                       QStringLiteral("--home"), home.path()});
        QCOMPARE(r.status, 0);
        QJsonParseError e;
        const QJsonDocument doc = QJsonDocument::fromJson(r.out.toUtf8(), &e);
        QVERIFY2(doc.isArray(), qPrintable(e.errorString() + r.out));
        QStringList got;
        for (const QJsonValue& v : doc.array()) {
            const QJsonObject o = v.toObject();
            got << QStringLiteral("%1 %2 %3 %4")
                       .arg(o.value("kind").toString(), o.value("date").toString(),
                            o.value("name").toString())
                       .arg(o.value("days-to").toInt());
            QVERIFY(
                o.value("text").toString().startsWith(QString::number(got.size()) + QStringLiteral(") ")));
        }
        QCOMPARE(got, (QStringList{"birthday 2026-06-16 张三 1", "lunar-birthday 2026-06-19 李四 4",
                                   "visit 2026-06-17 签合同 2", "festival 2026-06-18 店庆 3",
                                   "term 2026-06-21 夏至 6"}));
    }

    // Exit status 0 means items were found, 1 means none, and 2 means bad options. For status 2,
    // seen must appear in stderr. A leading '!' on seen means the text must not appear in stdout.
    void daysAndStatus_data() {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("seen");
        // 2026-06-08: nothing that day, and no solar term.
        QTest::newRow("nothing: 1") << QStringList{"--today", "2026-06-08", "--days", "0"} << 1 << "";
        QTest::newRow("twenty days ahead")
            << QStringList{"--today", kDay, "--days", "20"} << 0 << "7月5日是：王五的生日,距今还有20天。";
        QTest::newRow("not within seven") << QStringList{"--today", kDay} << 0 << "!王五";
        QTest::newRow("bad days") << QStringList{"--days", "x"} << 2 << "--days";
        QTest::newRow("bad date") << QStringList{"--today", "2026-13-01"} << 2 << "--today";
        QTest::newRow("unknown option") << QStringList{"--soon"} << 2 << "--soon";
    }
    void daysAndStatus() {
        QFETCH(QStringList, options);
        QFETCH(int, status);
        QFETCH(QString, seen);
        TempHome home;
        fill(home);
        Database::closeShared();
        const TobrinRun r = runTobrin(QStringList{"remind", "--home", home.path()} + options);
        QCOMPARE(r.status, status);
        if (status == 1)
            QVERIFY(r.out.isEmpty());
        else if (status == 2)
            QVERIFY2(r.err.contains(seen), qPrintable(r.err));
        else if (seen.startsWith(QLatin1Char('!')))
            QVERIFY2(!r.out.contains(seen.mid(1)), qPrintable(r.out));
        else
            QVERIFY2(r.out.contains(seen), qPrintable(r.out));
    }

    // Dropping the visit table makes the scan's query fail. The run must exit with 2, report 查询错误
    // on stderr and print nothing on stdout, not even part of the list.
    void databaseErrorIs2() {
        TempHome home;
        fill(home);
        QVERIFY(home.raw(QStringLiteral("DROP TABLE [拜访]")));
        Database::closeShared();
        const TobrinRun r = runTobrin({QStringLiteral("remind"), QStringLiteral("--today"), kDay,
                                       QStringLiteral("--home"), home.path()});
        QCOMPARE(r.status, 2);
        QVERIFY2(r.err.contains(QStringLiteral("查询错误")), qPrintable(r.err));
        QVERIFY(r.out.isEmpty());
    }
};

QTEST_GUILESS_MAIN(tst_RemindCommand)
#include "tst_RemindCommand.moc"
