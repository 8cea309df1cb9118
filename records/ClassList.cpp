/*
 * Backs the three classification lists with one store type. definition maps a list's name to its
 * table from the schema, or to an empty table for any other name, and the store is built on that
 * table. Writes fill a ClassRecord with key and name and pass it through the local check. names
 * reads the first column of every row through one scratch record that is reused for each row.
 */
#include "records/ClassList.h"

#include <QHash>

namespace Records {
namespace {
const Table& definition(const QString& table) {
    // The map is filled on the first call and only looked up afterwards; these three names are the
    // only lists it holds.
    static const QHash<QString, Table> lists = [] {
        QHash<QString, Table> all;
        for (const char* name : {"企业性质", "企业行业", "联系人性质"})
            all.insert(QString::fromUtf8(name), detail::fromSchema(QString::fromUtf8(name)));
        return all;
    }();
    // Any other name yields this empty table, whose empty column list isClassList and check treat
    // as no list.
    static const Table none;
    const auto it = lists.constFind(table);
    return it == lists.constEnd() ? none : *it;
}

class ClassRecord : public Record {
public:
    explicit ClassRecord(const Table& t) : Record(t) {}
};

// An unknown list is reported before the name, so a bad table name never yields a name problem.
std::optional<Problem> check(Record& r) {
    if (r.table().columns.isEmpty())
        return Problem{QString(), QStringLiteral("查询错误: 没有这个分类表")};
    if (detail::isBlank(r.value(0)))
        return Problem{r.table().columns[0], QStringLiteral("名称不能为空！")};
    return detail::normalize(r);
}
} // namespace

ClassStore::ClassStore(const QString& table, sqlite3* db) : StoreBase(definition(table), db) {}

bool ClassStore::isClassList(const QString& table) {
    return !definition(table).columns.isEmpty();
}

WriteResult ClassStore::write(Op op, qint64 key, const QString& name) {
    ClassRecord r(table());
    r.setKey(key);
    // An unknown list has no column 0 to set; the record goes on to check, which reports the
    // missing table.
    if (!table().columns.isEmpty())
        r.setValue(0, name);
    return writeOne(op, r, &check);
}

WriteResult ClassStore::insert(const QString& name) {
    return write(Op::Insert, 0, name);
}

WriteResult ClassStore::rename(qint64 key, const QString& name) {
    return write(Op::Update, key, name);
}

QStringList ClassStore::names(QString* error) {
    QStringList out;
    ClassRecord scratch(table());
    QString e;
    // scratch is refilled for each row before the callback reads its column 0. A failed read drops
    // any names already gathered, so the caller gets all names or none with the error.
    if (!listValues(
            {}, scratch, [&] { out << scratch.value(0).value_or(QString()); }, &e))
        out.clear();
    if (error)
        *error = e;
    return out;
}

QString ClassStore::goneMessage(qint64) const {
    return QStringLiteral("查询错误: 记录已不存在");
}
QString ClassStore::deleteGoneMessage(qint64) const {
    return QStringLiteral("查询错误: 记录已不存在");
}

} // namespace Records
