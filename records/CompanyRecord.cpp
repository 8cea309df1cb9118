/*
 * Defines the 企业 row: its table read from the schema, a check that fills missing initials before
 * testing the required columns, and the messages for a row gone before a write or delete.
 */
#include "records/CompanyRecord.h"

#include "core/Pinyin.h"

namespace Records {

const Table& CompanyRecord::definition() {
    static const Table t = detail::fromSchema(QStringLiteral("企业"));
    return t;
}

std::optional<Problem> CompanyRecord::check(Record& r) {
    // Initials are derived only when Null, so a value that was set, even an empty one, is kept as
    // given.
    if (!r.value(1) && !detail::isBlank(r.value(0)))
        r.setValue(1, initialsOf(*r.value(0)));
    // Columns 0 to 3 are the required ones; the first blank one is reported.
    for (int i = 0; i < 4; ++i)
        if (detail::isBlank(r.value(i)))
            return Problem{r.table().columns[i], QStringLiteral("有*的项目为必填项目！")};
    return detail::normalize(r);
}

QString CompanyRecord::initialsOf(const QString& name) {
    return PinyinInitials(name.trimmed());
}

QString CompanyRecord::goneMessage(qint64) {
    return QStringLiteral("查询错误: 记录已不存在");
}
QString CompanyRecord::deleteGoneMessage(qint64) {
    return QStringLiteral("查询错误: 记录已不存在");
}

} // namespace Records
