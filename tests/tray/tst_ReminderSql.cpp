// The scan's selects filter birthdays and appointments in the engine; the items must stay exactly
// those of the earlier scan, which fetched every marked row and judged each one in C++. That
// earlier scan is kept below as the reference and both run on the same database.
#include "core/Database.h"
#include "core/DateText.h"
#include "core/modDBCommand.h"
#include "tests/support/MessagePrompt.h"
#include "tests/support/TempHome.h"
#include "tray/ReminderScan.h"

#include <QtTest>
#include <limits>

namespace {
std::optional<QDate> dateOf(const QVariant& v) {
    if (v.typeId() == QMetaType::QDate && v.toDate().isValid())
        return v.toDate();
    if (v.typeId() == QMetaType::QString)
        return DateText::parse(v.toString());
    return std::nullopt;
}

QString monthDay(const QDate& d) {
    return QStringLiteral("%1月%2日是：").arg(d.month()).arg(d.day());
}

// The earlier birthday scan: every contact marked 提醒, judged row by row.
QStringList referenceBirthdays(const QDate& today) {
    QString message;
    const RecordsetPtr rs =
        ExecuteSql(QStringLiteral("select * from [联系人] where [生日提醒]='提醒'"), message);
    if (!rs)
        return {message};
    QStringList out;
    for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext()) {
        const auto birthday = dateOf(rs->Value(QStringLiteral("生日")));
        if (!birthday)
            continue;
        const auto next = NextYearlyDate(birthday->month(), birthday->day(), today);
        if (!next || today.daysTo(*next) > 7)
            continue;
        const qint64 k = today.daysTo(*next);
        const QString name = rs->Value(QStringLiteral("姓名")).toString();
        out << (k == 0 ? QStringLiteral("今天是 ") + name + QStringLiteral(" 的生日！")
                       : monthDay(*next) + name + QStringLiteral("的生日,距今还有%1天。").arg(k));
    }
    return out;
}

// The earlier appointment scan: every visit marked 需要提醒, judged row by row.
QStringList referenceAppointments(const QDate& today) {
    QString message;
    const RecordsetPtr rs =
        ExecuteSql(QStringLiteral("select * from [拜访] where [需要提醒]='需要提醒'"), message);
    if (!rs)
        return {message};
    QStringList out;
    for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext()) {
        const auto from = dateOf(rs->Value(QStringLiteral("开始提醒时间")));
        const auto to = dateOf(rs->Value(QStringLiteral("结束提醒时间")));
        if (!from || !to || from->daysTo(today) < 0 || today.daysTo(*to) < 0)
            continue;
        const QString what = rs->Value(QStringLiteral("拜访事项")).toString();
        const auto work = dateOf(rs->Value(QStringLiteral("工作开始时间")));
        out << (work && today.daysTo(*work) > 0
                    ? monthDay(*work) + what + QStringLiteral(", 距今还有%1天。").arg(today.daysTo(*to))
                    : QStringLiteral("今天有个约会：") + what);
    }
    return out;
}

// Item texts of one kind without their numbers.
QStringList bodies(const ReminderOutcome& outcome, ReminderItem::Kind kind) {
    QStringList out;
    for (const ReminderItem& item : outcome.items)
        if (item.kind == kind)
            out << item.text.section(QStringLiteral(") "), 1);
    return out;
}

int rowCount(sqlite3* db, const QString& sql) {
    QString error;
    const auto st = SqlCipher::prepare(db, sql, &error);
    if (!st)
        return -1;
    int n = 0;
    while (sqlite3_step(st.get()) == SQLITE_ROW)
        ++n;
    return n;
}

const QList<QDate> kDays = {
    QDate(2026, 6, 10), QDate(2026, 12, 24), QDate(2026, 12, 25), QDate(2026, 12, 28), QDate(2026, 12, 31),
    QDate(2027, 1, 1),  QDate(2027, 2, 20),  QDate(2027, 2, 21),  QDate(2027, 2, 22),  QDate(2027, 2, 28),
    QDate(2027, 3, 1),  QDate(2028, 2, 21),  QDate(2028, 2, 22),  QDate(2028, 2, 28),  QDate(2028, 2, 29),
    QDate(2028, 3, 1),  QDate(2028, 12, 27), QDate(2026, 6, 3),
};
} // namespace

class TestReminderSql : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void sameItemsAsTheFullFetch_data();
    void sameItemsAsTheFullFetch();

private:
    std::unique_ptr<TempHome> m_home;
    std::unique_ptr<MessagePrompt> m_prompt;
    SqlCipher::DbHandle m_reader;
    int m_markedContacts = 0;
    int m_markedVisits = 0;
};

void TestReminderSql::initTestCase() {
    m_home = std::make_unique<TempHome>();
    m_prompt = std::make_unique<MessagePrompt>();
    QVERIFY(m_home->ok());
    // Every day of a year, born in leap years (so 29 February exists) and in a common year.
    QVERIFY(m_home->raw(QStringLiteral(
        "INSERT INTO [联系人] ([姓名],[生日],[生日提醒]) "
        "WITH RECURSIVE d(n) AS (SELECT 0 UNION ALL SELECT n+1 FROM d WHERE n<365) "
        "SELECT '闰'||n, (1960+n%10*4)||substr(date('2000-01-01','+'||n||' days'),5), '提醒' FROM d "
        "UNION ALL SELECT '平'||n, date('1991-01-01','+'||n||' days'), '提醒' FROM d WHERE n<365")));
    // Text the earlier scan read as a date after all, and values it passed over.
    QVERIFY(m_home->raw(QStringLiteral(
        "INSERT INTO [联系人] ([姓名],[生日],[生日提醒]) VALUES "
        "('斜杠','1980/6/11','提醒'),('单位数','1980-6-14','提醒'),('空格',' 1980-06-12 ','提醒'),"
        "('点','1980.12.30','提醒'),('年末斜杠','1980/1/2','提醒'),('闰日斜杠','1984/2/29','提醒'),"
        "('字节',X'313938302D30362D3133','提醒'),('整数',19800610,'提醒'),('小数',1980.0611,'提醒'),"
        "('空',NULL,'提醒'),('空文本','','提醒'),('乱码','不是日期','提醒'),('二月三十','1990-02-30','提醒'),"
        "('零年','0000-06-10','提醒'),('平年闰日','1991-02-29','提醒'),('只有月日','06-10','提醒'),"
        "('尾巴','1980-06-10x','提醒'),('全角','１９８０-０６-１０','提醒'),"
        "('不提醒','1980-06-10','不提醒'),('未标','1980-06-10',NULL)")));
    // Keys far apart, one next to the largest: read by ranges, neither is lost nor read twice.
    QVERIFY(m_home->raw(
        QStringLiteral("INSERT INTO [联系人] ([联系人编号],[姓名],[生日],[生日提醒]) VALUES "
                       "(-5,'负键','1970-12-30','提醒'),(9223372036854775806,'远键','1970-06-12','提醒')")));
    // Around each day of the table: reminder periods that start or end the day before, on it or
    // after it, with and without a later work date.
    QStringList anchors;
    for (const QDate& d : kDays)
        anchors << QStringLiteral("SELECT '%1' AS a").arg(DateText::format(d));
    QVERIFY(m_home->raw(
        QStringLiteral(
            "INSERT INTO [拜访] ([拜访事项],[开始提醒时间],[结束提醒时间],[工作开始时间],[需要提醒]) "
            "WITH anchor AS (%1), o(x) AS (SELECT -1 UNION ALL SELECT 0 UNION ALL SELECT 1), "
            "w(y) AS (SELECT NULL UNION ALL SELECT 0 UNION ALL SELECT 2) "
            "SELECT '事'||a||'/'||f.x||'/'||t.x||'/'||ifnull(w.y,'-'), date(a,f.x||' days'), date(a,t.x||' "
            "days'), "
            "CASE WHEN w.y IS NULL THEN NULL ELSE date(a,w.y||' days') END, '需要提醒' "
            "FROM anchor, o AS f, o AS t, w")
            .arg(anchors.join(QStringLiteral(" UNION ALL ")))));
    QVERIFY(m_home->raw(QStringLiteral(
        "INSERT INTO [拜访] ([拜访事项],[开始提醒时间],[结束提醒时间],[工作开始时间],[需要提醒]) VALUES "
        "('斜杠期','2026/6/9','2026/6/11','2026/6/"
        "12','需要提醒'),('单位数期','2026-6-1','2026-12-31',NULL,'需要提醒'),"
        "('字节期',X'323032362D30362D3031','2026-12-31',NULL,'需要提醒'),('空起','','2026-12-31',NULL,'"
        "需要提醒'),"
        "('无起',NULL,'2026-12-31',NULL,'需要提醒'),('无止','2026-01-01',NULL,NULL,'需要提醒'),"
        "('乱止','2026-01-01','以后',NULL,'需要提醒'),('整数止','2026-01-01',20261231,NULL,'需要提醒'),"
        "('二月三十止','2027-02-01','2027-02-30',NULL,'需要提醒'),('跨年','2026-12-20','2027-01-10','2027-01-"
        "05','需要提醒'),"
        "('不需','2026-01-01','2028-12-31',NULL,'不需要')")));
    QString error;
    m_reader =
        SqlCipher::openReadOnly(DbPath, Database::parseConnectionString(ConnectionString()).key, &error);
    QVERIFY2(m_reader, qPrintable(error));
    m_markedContacts =
        rowCount(m_reader.get(), QStringLiteral("SELECT 1 FROM [联系人] WHERE [生日提醒]='提醒'"));
    m_markedVisits =
        rowCount(m_reader.get(), QStringLiteral("SELECT 1 FROM [拜访] WHERE [需要提醒]='需要提醒'"));
    QVERIFY(m_markedContacts > 700);
    QVERIFY(m_markedVisits > 400);
}

void TestReminderSql::sameItemsAsTheFullFetch_data() {
    QTest::addColumn<QDate>("today");
    for (const QDate& d : kDays)
        QTest::newRow(qPrintable(DateText::format(d))) << d;
}

void TestReminderSql::sameItemsAsTheFullFetch() {
    QFETCH(QDate, today);
    const QStringList birthdays = referenceBirthdays(today);
    QVERIFY(birthdays.size() >= 16); // each month-day twice, over eight days
    const QStringList appointments = referenceAppointments(today);
    QVERIFY(!appointments.isEmpty());
    // Read in the usual ranges, and in ranges of a few rows so that rows sit on every border.
    for (const qint64 rangeRows : {ReminderSql::kRangeRows, qint64(7)}) {
        const ReminderOutcome outcome =
            ScanReminders(m_reader.get(), QDateTime(today, QTime(9, 30)), false, nullptr, {}, rangeRows);
        QVERIFY2(outcome.errors.isEmpty(), qPrintable(outcome.errors.join(QLatin1Char('\n'))));
        QCOMPARE(bodies(outcome, ReminderItem::Birthday), birthdays);
        QCOMPARE(bodies(outcome, ReminderItem::Appointment), appointments);
    }

    // The engine did the filtering: a few rows come back, not every marked one.
    constexpr qint64 all[] = {std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max()};
    const int birthdayRows = rowCount(m_reader.get(), ReminderSql::birthdays(today, all[0], all[1]));
    const int visitRows = rowCount(m_reader.get(), ReminderSql::appointments(today, all[0], all[1]));
    QVERIFY2(birthdayRows < m_markedContacts / 10, qPrintable(QString::number(birthdayRows)));
    QVERIFY2(visitRows < m_markedVisits / 4, qPrintable(QString::number(visitRows)));
    QVERIFY(m_prompt->records.isEmpty());
}

QTEST_GUILESS_MAIN(TestReminderSql)
#include "tst_ReminderSql.moc"
