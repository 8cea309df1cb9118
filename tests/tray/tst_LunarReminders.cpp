// Lunar birthdays in the reminder scan, on fixed dates of the fake clock: their Gregorian date of
// this lunar year or the next, leap months and short months, the order among the Gregorian ones,
// and the horizon of the command line.
#include "core/AppSettings.h"
#include "core/Database.h"
#include "core/JetSql.h"
#include "core/modDBCommand.h"
#include "tests/support/FakeClock.h"
#include "tests/support/MessagePrompt.h"
#include "tests/support/TempHome.h"
#include "tray/ReminderScan.h"

#include <QtTest>

namespace {
struct Fixture {
    explicit Fixture(const QDate& today) : clock(QDateTime(today, QTime(9, 30))) {
        QVERIFY2(home.ok(), "init tool");
        QVERIFY(home.raw(QStringLiteral("DELETE FROM [节日]")));
    }
    // A contact with 生日 and, when `month` is given, a lunar birthday entered for that 生日.
    void contact(const QString& name, const QString& birthday, int month = 0, bool leap = false, int day = 0,
                 const QString& enteredFor = {}, const QString& remind = QStringLiteral("提醒")) {
        QVERIFY(home.raw(QStringLiteral("INSERT INTO [联系人] ([姓名],[生日],[生日提醒]) VALUES (%1,%2,%3)")
                             .arg(SqlQuote::text(name), SqlQuote::text(birthday), SqlQuote::text(remind))));
        if (month)
            QVERIFY(
                home.raw(QStringLiteral("INSERT INTO [农历生日] VALUES ((SELECT max(rowid) FROM [联系人]), "
                                        "%1, %2, %3, %4, %5)")
                             .arg(birthday.left(4))
                             .arg(month)
                             .arg(leap ? 1 : 0)
                             .arg(day)
                             .arg(SqlQuote::text(enteredFor.isEmpty() ? birthday : enteredFor))));
    }
    QStringList run() {
        scan.run();
        QStringList out;
        for (const ReminderItem& item : scan.items())
            if (item.kind == ReminderItem::Birthday || item.kind == ReminderItem::LunarBirthday)
                out << item.text;
        return out;
    }

    TempHome home;
    MessagePrompt prompt;
    FakeClock clock;
    ReminderScan scan;
};
} // namespace

class TestLunarReminders : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { AppSettings = AppSettingsRecord(); }
    void onItsDate_data();
    void onItsDate();
    void orderAndKinds();
    void staleOrUnmarked();
    void horizon();
    void olderFileWithoutTheTable();
};

void TestLunarReminders::onItsDate_data() {
    QTest::addColumn<QDate>("today");
    QTest::addColumn<int>("month");
    QTest::addColumn<bool>("leap");
    QTest::addColumn<int>("day");
    QTest::addColumn<QStringList>("expected");
    // 2026: 正月初一 is 17 February, 五月初五 19 June; no leap month. 2027: 正月初一 is 6 February.
    QTest::newRow("today") << QDate(2026, 6, 19) << 5 << false << 5
                           << QStringList{"1) 今天是 张三 的农历生日（农历五月初五）！"};
    QTest::newRow("four days ahead") << QDate(2026, 6, 15) << 5 << false << 5
                                     << QStringList{
                                            "1) 6月19日是：张三的农历生日（农历五月初五）,距今还有4天。"};
    QTest::newRow("eight days ahead") << QDate(2026, 6, 11) << 5 << false << 5 << QStringList{};
    QTest::newRow("passed yesterday") << QDate(2026, 6, 20) << 5 << false << 5 << QStringList{};
    QTest::newRow("across New Year: 十一月廿五 is 2 January")
        << QDate(2026, 12, 28) << 11 << false << 25
        << QStringList{"1) 1月2日是：张三的农历生日（农历十一月廿五）,距今还有5天。"};
    QTest::newRow("across the lunar New Year")
        << QDate(2027, 2, 3) << 1 << false << 1
        << QStringList{"1) 2月6日是：张三的农历生日（农历正月初一）,距今还有3天。"};
    // 闰四月初十 (2020-06-01); 2026 has no leap month, so 四月初十, 26 May.
    QTest::newRow("闰四月 in a year without one")
        << QDate(2026, 5, 20) << 4 << true << 10
        << QStringList{"1) 5月26日是：张三的农历生日（农历闰四月初十）,距今还有6天。"};
    // 四月 of 2026 has 29 days: a 30th is kept on the 29th (14 June).
    QTest::newRow("三十 in a short month")
        << QDate(2026, 6, 10) << 4 << false << 30
        << QStringList{"1) 6月14日是：张三的农历生日（农历四月三十）,距今还有4天。"};
    // 2025 has 闰六月: 闰六月初八 is 1 August 2025, 六月初八 2 July.
    QTest::newRow("闰六月 in a year with one")
        << QDate(2025, 7, 28) << 6 << true << 8
        << QStringList{"1) 8月1日是：张三的农历生日（农历闰六月初八）,距今还有4天。"};
    QTest::newRow("六月 not on the leap month") << QDate(2025, 7, 28) << 6 << false << 8 << QStringList{};
}

void TestLunarReminders::onItsDate() {
    QFETCH(QDate, today);
    QFETCH(int, month);
    QFETCH(bool, leap);
    QFETCH(int, day);
    QFETCH(QStringList, expected);
    Fixture f(today);
    // The stored 生日 is of another month and day, so only the lunar date can bring it.
    f.contact(QStringLiteral("张三"), QStringLiteral("1990-03-03"), month, leap, day);
    QCOMPARE(f.run(), expected);
    QVERIFY(f.prompt.records.isEmpty());
}

void TestLunarReminders::orderAndKinds() {
    Fixture f(QDate(2026, 6, 15));
    f.contact(QStringLiteral("甲"), QStringLiteral("1980-06-16"));
    f.contact(QStringLiteral("乙"), QStringLiteral("1990-03-03"), 5, false, 5);
    f.contact(QStringLiteral("丙"), QStringLiteral("1985-06-17"));
    QCOMPARE(f.run(), (QStringList{"1) 6月16日是：甲的生日,距今还有1天。",
                                   "2) 6月19日是：乙的农历生日（农历五月初五）,距今还有4天。",
                                   "3) 6月17日是：丙的生日,距今还有2天。"}));
    const QVector<ReminderItem>& items = f.scan.items();
    QVERIFY(items.size() >= 3); // 夏至 follows
    QCOMPARE(items[1].kind, ReminderItem::LunarBirthday);
    QCOMPARE(items[1].date, QDate(2026, 6, 19));
    QCOMPARE(items[1].name, QStringLiteral("乙"));
    QCOMPARE(items[1].daysTo, 4);
    QCOMPARE(items[0].kind, ReminderItem::Birthday);
}

void TestLunarReminders::staleOrUnmarked() {
    Fixture f(QDate(2026, 6, 15));
    // 生日 changed by another program after the lunar date was entered: the Gregorian date counts,
    // and only once.
    f.contact(QStringLiteral("改过"), QStringLiteral("1990-06-16"), 5, false, 5,
              QStringLiteral("1990-05-29"));
    f.contact(QStringLiteral("不提醒"), QStringLiteral("1990-03-03"), 5, false, 5, {},
              QStringLiteral("不提醒"));
    QCOMPARE(f.run(), QStringList{"1) 6月16日是：改过的生日,距今还有1天。"});
}

void TestLunarReminders::horizon() {
    Fixture f(QDate(2026, 6, 1));
    f.contact(QStringLiteral("张三"), QStringLiteral("1990-03-03"), 5, false, 5);
    f.contact(QStringLiteral("李四"), QStringLiteral("1980-06-20"));
    QString error;
    sqlite3* db = Database::shared(ConnectionString(), &error);
    QVERIFY2(db, qPrintable(error));
    const QDateTime now(QDate(2026, 6, 1), QTime(9, 30));
    for (const ReminderItem& i : ScanReminders(db, now, false).items)
        QVERIFY(i.kind != ReminderItem::Birthday && i.kind != ReminderItem::LunarBirthday);
    const ReminderOutcome month = ScanReminders(db, now, false, nullptr, {}, ReminderSql::kRangeRows, 30);
    QStringList texts;
    for (const ReminderItem& i : month.items)
        texts << i.text;
    QVERIFY2(texts.contains(QStringLiteral("1) 6月19日是：张三的农历生日（农历五月初五）,距今还有18天。")),
             qPrintable(texts.join('\n')));
    QVERIFY2(texts.contains(QStringLiteral("2) 6月20日是：李四的生日,距今还有19天。")),
             qPrintable(texts.join('\n')));
    // 夏至 (21 June) is 20 days ahead: the solar terms follow the horizon too.
    QVERIFY2(texts.filter(QStringLiteral("6月21日是：夏至, 距今还有20天。")).size() == 1,
             qPrintable(texts.join('\n')));
}

void TestLunarReminders::olderFileWithoutTheTable() {
    Fixture f(QDate(2026, 6, 15));
    f.contact(QStringLiteral("甲"), QStringLiteral("1980-06-16"));
    QVERIFY(f.home.raw(QStringLiteral("DROP TABLE [农历生日]")));
    QCOMPARE(f.run(), QStringList{"1) 6月16日是：甲的生日,距今还有1天。"});
    QVERIFY(f.prompt.records.isEmpty());
}

QTEST_GUILESS_MAIN(TestLunarReminders)
#include "tst_LunarReminders.moc"
