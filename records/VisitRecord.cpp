/*
 * Checks 拜访 rows before they are written and builds the filter for a contact's visits. The check
 * goes in order: persons, work dates, reminder dates, then date formats, and returns the first
 * problem it meets. Only a row that passes all of these reaches detail::normalize.
 */
#include "records/VisitRecord.h"

#include "core/DateText.h"

namespace Records {
namespace {
// Positions in the table's columns list; they must match the indexes the header gives to
// TOBRIN_COLUMN.
enum Col {
    Visited = 1,
    Implementers = 3,
    Responsible = 4,
    WorkStart = 8,
    WorkEnd = 9,
    Remind = 10,
    RemindStart = 11,
    RemindEnd = 12
};
// The date columns in the order the form shows them.
const int kDates[] = {5, 8, 9, 11, 12};
} // namespace

const Table& VisitRecord::definition() {
    static const Table t = detail::fromSchema(QStringLiteral("拜访"));
    return t;
}

std::optional<Problem> VisitRecord::check(Record& r) {
    const QStringList& cols = r.table().columns;
    // Returns the first blank column in the listed order, or -1, so the problem names that column.
    // For example, with 受访人 filled and 责任人 blank it returns 4.
    auto firstBlank = [&](std::initializer_list<int> which) -> int {
        for (int c : which)
            if (detail::isBlank(r.value(c)))
                return c;
        return -1;
    };
    if (const int c = firstBlank({Visited, Responsible, Implementers}); c >= 0)
        return Problem{cols[c], QStringLiteral("受访人/责任人/实施人员为必填项目！")};
    if (const int c = firstBlank({WorkStart, WorkEnd}); c >= 0)
        return Problem{cols[c], QStringLiteral("您还没有填写约会时间！")};
    // A null 需要提醒 or any other text, such as 不需提醒, leaves the reminder dates optional.
    if (r.value(Remind) && r.value(Remind)->trimmed() == QStringLiteral("需要提醒")) {
        if (const int c = firstBlank({RemindStart, RemindEnd}); c >= 0)
            return Problem{cols[c], QStringLiteral("您还没有填写提醒时间！")};
    }
    // Blank dates were already judged above, so only filled ones must parse.
    for (int c : kDates) {
        if (detail::isBlank(r.value(c)))
            continue;
        const QString text = r.value(c)->trimmed();
        if (!DateText::parse(text))
            return Problem{cols[c], cols[c] + QStringLiteral("“") + text +
                                        QStringLiteral("”不是有效的日期，请用右边的按钮选择日期。")};
    }
    return detail::normalize(r);
}

QString VisitRecord::goneMessage(qint64 key) {
    return QStringLiteral("查询错误: 编号为 ") + QString::number(key) +
           QStringLiteral(" 的拜访记录已不存在，无法保存。");
}
QString VisitRecord::deleteGoneMessage(qint64 key) {
    return QStringLiteral("查询错误: 编号为 ") + QString::number(key) +
           QStringLiteral(" 的日程信息已不存在。");
}

bool VisitRecord::hasImplementer(const QString& name) const {
    return implementers() && implementers()->split(QLatin1Char('/')).contains(name);
}

Filter visitsOfContact(const QString& name) {
    const QStringList& cols = VisitRecord::definition().columns;
    Filter f;
    // One matching condition is enough; Member takes whole names only, so 张伟 does not match 张伟明.
    f.any = true;
    f.conditions = {{cols[Visited], Condition::Equals, name},
                    {cols[Responsible], Condition::Equals, name},
                    {cols[Implementers], Condition::Member, name}};
    return f;
}

} // namespace Records
