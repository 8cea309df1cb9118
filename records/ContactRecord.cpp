#include "records/ContactRecord.h"

#include "core/DateText.h"
#include "core/NumberText.h"
#include "core/Pinyin.h"

namespace Records {

const Table& ContactRecord::definition() {
    static const Table t = detail::fromSchema(QStringLiteral("联系人"));
    return t;
}

std::optional<Problem> ContactRecord::check(Record& r) {
    const QStringList& cols = r.table().columns;
    if (detail::isBlank(r.value(0)))
        return Problem{cols[0], QStringLiteral("请填写姓名后再保存！")};
    if (!r.value(1))
        r.setValue(1, initialsOf(*r.value(0)));
    if (!detail::isBlank(r.value(10))) {
        const QString birthday = r.value(10)->trimmed();
        if (!DateText::parse(birthday))
            return Problem{
                cols[10],
                QStringLiteral("生日“%1”不是一个有效的日期，请按 yyyy-MM-dd 填写（例如 1990-02-28），"
                               "或者清空它。")
                    .arg(birthday)};
    }
    if (!detail::isBlank(r.value(17))) {
        const QString id = r.value(17)->trimmed();
        if (!detail::isStoredNumber(id) && !NumberText::toLong(id))
            return Problem{cols[17],
                           QStringLiteral("所属单位的编号“%1”不是数字，请重新选择所属单位。").arg(id)};
    }
    return detail::normalize(r);
}

QString ContactRecord::initialsOf(const QString& name) {
    return PersonNameInitials(name.trimmed());
}

QString ContactRecord::goneMessage(qint64) {
    return QStringLiteral("这个联系人已经不在数据库中（可能已被删除），修改没有保存。");
}
QString ContactRecord::deleteGoneMessage(qint64) {
    return QStringLiteral("这个联系人已经不在数据库中（可能已被删除）。");
}

} // namespace Records
