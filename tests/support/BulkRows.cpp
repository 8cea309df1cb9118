/*
 * Fills a database with generated contact, company and visit rows. It also works out, from the
 * same formulas, how many birthday and appointment reminders a scan of those rows must report.
 * Each add function hands a fixed INSERT and a per-row lambda to insert, which opens the file,
 * prepares the statement once and steps it for each row inside Database::transaction. birthday and
 * visit are used both by the writers and by the expected counts, so the counts stay right only
 * while both sides go through them.
 */
#include "tests/support/BulkRows.h"

#include "core/Database.h"
#include "core/SqlCipher.h"
#include "core/modDBCommand.h"

#include <QStringList>
#include <QVariantList>
#include <functional>

namespace BulkRows {
namespace {
// Runs `sql` once per row in one transaction, binding the values `row(i)` gives.
bool insert(const QString& db, const char* sql, int rows, const std::function<QVariantList(int)>& row,
            QString* error) {
    // Only the key is taken from the parsed connection string; the file path is the `db` argument.
    const auto target = Database::parseConnectionString(ConnectionString());
    auto h = SqlCipher::open(db, target.key, false, error);
    if (!h)
        return false;
    // Returning false from the lambda is how a failed prepare, bind or step reaches
    // Database::transaction. `error` must point to a QString, as it is written without a check.
    return Database::transaction(h.get(), error, [&] {
        auto st = SqlCipher::prepare(h.get(), QString::fromUtf8(sql), error);
        if (!st)
            return false;
        for (int i = 0; i < rows; ++i) {
            // Reset lets the one prepared statement run again, but bindings that are not rebound
            // keep their old values, so every row must supply all columns.
            sqlite3_reset(st.get());
            const QVariantList v = row(i);
            for (int c = 0; c < v.size(); ++c) {
                // SQLite parameters are numbered from 1, so list element c fills the (c+1)th
                // placeholder.
                if (!SqlCipher::bind(st.get(), c + 1, v[c])) {
                    *error = SqlCipher::lastError(h.get());
                    return false;
                }
            }
            // An INSERT step gives SQLITE_DONE on success; any other code ends the whole batch.
            if (sqlite3_step(st.get()) != SQLITE_DONE) {
                *error = SqlCipher::lastError(h.get());
                return false;
            }
        }
        return true;
    });
}
} // namespace

// `remindEvery` must be above zero, as it divides. Row i gets company number i % 20 + 1, so 1..20,
// and a reminder flag only when i is a multiple of remindEvery.
bool addContacts(const QString& db, int contacts, int remindEvery, QString* error) {
    return insert(
        db,
        "INSERT INTO [联系人] "
        "([姓名],[姓名首拼],[性别],[家庭住址],[手机号码],[电子信箱],[城市],[生日],[生日提醒],"
        "[企业编号],[所属企业],[备注]) VALUES (?,?,?,?,?,?,?,?,?,?,?,?)",
        contacts,
        [remindEvery](int i) -> QVariantList {
            return {QStringLiteral("联系人%1").arg(i),
                    QStringLiteral("LXR"),
                    i % 2 ? "男性" : "女性",
                    QStringLiteral("北京市海淀区中关村大街%1号").arg(i),
                    QStringLiteral("1380000%1").arg(i),
                    QStringLiteral("user%1@example.cn").arg(i),
                    "北京",
                    birthday(i, remindEvery),
                    i % remindEvery == 0 ? "提醒" : "不提醒",
                    i % 20 + 1,
                    QStringLiteral("公司%1").arg(i % 20),
                    "备注文字"};
        },
        error);
}

bool addCompanies(const QString& db, int companies, QString* error) {
    const QStringList cities = {"北京", "上海", "广州", "深圳", "杭州",
                                "成都", "武汉", "南京", "天津", "重庆"};
    return insert(
        db,
        "INSERT INTO [企业] ([企业名称],[名称首拼],[企业性质],[企业行业],[企业地址],[企业电话],"
        "[企业网址],[法人代表],[经营范围]) VALUES (?,?,?,?,?,?,?,?,?)",
        companies,
        [&cities](int i) -> QVariantList {
            return {cities[i % 10] + QStringLiteral("第%1贸易有限公司").arg(i),
                    QStringLiteral("MY"),
                    "民营企业",
                    "贸易",
                    QStringLiteral("人民路%1号").arg(i),
                    QStringLiteral("010-8%1").arg(i),
                    QStringLiteral("www.c%1.cn").arg(i),
                    QStringLiteral("法人%1").arg(i),
                    "进出口"};
        },
        error);
}

bool addVisits(const QString& db, int visits, const QDate& around, QString* error) {
    return insert(
        db,
        "INSERT INTO [拜访] "
        "([受访单位],[受访人],[实施单位],[实施人员],[责任人],[登记时间],[完成标志],[重要程度],"
        "[工作开始时间],[工作结束时间],[需要提醒],[开始提醒时间],[结束提醒时间],[拜访事项],[工作方案]"
        ",[内容结果]) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
        visits,
        [around](int i) -> QVariantList {
            const auto [start, remind] = visit(i, around);
            // Both %1 markers take the same argument: i = 3 gives "4:公司4", matching the company
            // numbers 1..20 used for contacts.
            return {QStringLiteral("%1:公司%1").arg(i % 20 + 1),
                    QStringLiteral("联系人%1").arg(i),
                    QStringLiteral("1:本公司"),
                    QStringLiteral("甲/乙"),
                    QStringLiteral("甲"),
                    start,
                    "未完成",
                    "普通",
                    start,
                    start.addDays(1),
                    remind ? "需要提醒" : "不需提醒",
                    remind ? QVariant(start.addDays(-3)) : QVariant(),
                    remind ? QVariant(start) : QVariant(),
                    QStringLiteral("拜访%1").arg(i),
                    "方案",
                    ""};
        },
        error);
}

QDate birthday(int i, int remindEvery) {
    const int nth = i / remindEvery;
    // Reminding rows take day nth % 366, so successive ones walk days 0..365 of the leap year
    // 2000; the others mix nth and the remainder. With remindEvery 5, i = 10 gives nth 2 and day
    // 2, which is 3 January. i = 7 gives nth 1 and (7 + 2 * 53) % 366 = 113, which is 23 April.
    const int day = i % remindEvery == 0 ? nth % 366 : (nth * 7 + i % remindEvery * 53) % 366;
    const QDate inLeapYear = QDate(2000, 1, 1).addDays(day);
    // The years 1960 to 1996 in steps of four are all leap years, so a 29 February from the 2000
    // calendar is a valid date here; i = 7 above becomes 1964-04-23.
    return QDate(1960 + 4 * (nth % 10), inLeapYear.month(), inLeapYear.day());
}

Visit visit(int i, const QDate& around) {
    return {around.addDays(i % 60 - 30), i % 2 == 0};
}

int expectedBirthdays(int contacts, int remindEvery, const QDate& today) {
    int n = 0;
    // Stepping by remindEvery visits exactly the reminding rows. The window is today plus 0..7
    // days, eight dates, and the break counts each contact at most once.
    for (int i = 0; i < contacts; i += remindEvery) {
        const QDate b = birthday(i, remindEvery);
        for (int k = 0; k <= 7; ++k) {
            const QDate d = today.addDays(k);
            // A 29 February birthday also counts on 28 February of a common year.
            const bool leapDay = b.month() == 2 && b.day() == 29 && d.month() == 2 && d.day() == 28 &&
                                 !QDate::isLeapYear(d.year());
            if ((b.month() == d.month() && b.day() == d.day()) || leapDay) {
                ++n;
                break;
            }
        }
    }
    return n;
}

int expectedAppointments(int visits, const QDate& today) {
    int n = 0;
    for (int i = 0; i < visits; ++i) {
        const Visit v = visit(i, today);
        // Offsets are i % 60 - 30 and only even i remind. With around equal to today, the period
        // holds today only for offsets 0..3, so only when i % 60 is 30 or 32: two per full 60
        // visits. The result matches rows written with around set to today.
        n += v.remind && v.start.addDays(-3) <= today && today <= v.start;
    }
    return n;
}

} // namespace BulkRows
