/*
 * Defines the 节日 row and its check: normalize first, then require a name, keep it within
 * kNameLength characters, and require a code FestivalRule parses. fitName counts a surrogate pair
 * as one character. FestivalStore::duplicateOf looks for another row with the same trimmed code
 * and name, using an equality filter on both columns.
 */
#include "records/FestivalRecord.h"

#include "calendar/FestivalRule.h"

namespace Records {
namespace {
enum Col { Code = 0, Name = 1 };
} // namespace

const Table& FestivalRecord::definition() {
    static const Table t = detail::fromSchema(QStringLiteral("节日"));
    return t;
}

QString FestivalRecord::fitName(const QString& name, bool* cut) {
    qsizetype end = 0;
    int chars = 0;
    // Counts characters, not UTF-16 units: a valid surrogate pair advances two units for one
    // character, and a lone surrogate advances one. For example, 49 letters and one emoji are 50
    // characters in 51 units, so the name is not cut.
    while (end < name.size() && chars < kNameLength) {
        end += (name.at(end).isHighSurrogate() && end + 1 < name.size() && name.at(end + 1).isLowSurrogate())
                   ? 2
                   : 1;
        ++chars;
    }
    if (cut)
        *cut = end < name.size();
    return end < name.size() ? name.left(end) : name;
}

std::optional<Problem> FestivalRecord::check(Record& r) {
    const QStringList& cols = r.table().columns;
    // Normalizing runs first, so the blank, length and code tests see the values as they will be
    // stored.
    if (auto p = detail::normalize(r))
        return p;
    if (detail::isBlank(r.value(Name)))
        return Problem{cols[Name], QStringLiteral("请填写节日名称！")};
    bool cut = false;
    // Only the cut flag is used here: a name that is too long is rejected, never shortened.
    fitName(*r.value(Name), &cut);
    if (cut)
        return Problem{cols[Name], QStringLiteral("节日名称不能超过 %1 个字。").arg(kNameLength)};
    // A Null code is tested as empty text.
    const QString code = r.value(Code).value_or(QString());
    if (!Calendar::FestivalRule::parse(code).isValid())
        return Problem{cols[Code], QStringLiteral("节日日期“%1”无法识别，请重新选择日期规则。").arg(code)};
    return std::nullopt;
}

QString FestivalRecord::goneMessage(qint64 key) {
    return QStringLiteral("查询错误: 编号为 %1 的节日已不存在，无法保存。").arg(key);
}
QString FestivalRecord::deleteGoneMessage(qint64 key) {
    return QStringLiteral("查询错误: 编号为 %1 的节日已不存在。").arg(key);
}

qint64 FestivalStore::duplicateOf(const QString& code, const QString& name, qint64 exceptKey,
                                  QString* error) {
    const QStringList& cols = FestivalRecord::definition().columns;
    Filter f;
    f.conditions = {{cols[Code], Condition::Equals, code.trimmed()},
                    {cols[Name], Condition::Equals, name.trimmed()}};
    QString e;
    const QVector<FestivalRecord> rows = list(f, &e);
    if (error)
        *error = e;
    // -1 is returned on a failed read, apart from 0, which means no match.
    if (!e.isEmpty())
        return -1;
    // exceptKey lets an edited row match itself without counting; the first other match is
    // returned.
    for (const FestivalRecord& r : rows)
        if (r.key() != exceptKey)
            return r.key();
    return 0;
}

} // namespace Records
