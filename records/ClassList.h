#pragma once
// The rows of the three classification lists (企业性质, 企业行业, 联系人性质): a key and a name.
#include "records/Store.h"

namespace Records {

class ClassStore : public detail::StoreBase {
public:
    // `table` is one of the three lists; on `db`, or on the shared connection when null.
    explicit ClassStore(const QString& table, sqlite3* db = nullptr);
    static bool isClassList(const QString& table);

    // The name is required and trimmed; the result names its column when it is missing.
    WriteResult insert(const QString& name);
    // Renames exactly the entry with `key`; another entry of the same name stays as it is.
    WriteResult rename(qint64 key, const QString& name);
    DeleteResult remove(qint64 key) { return removeOne(key); }
    // The names in key order.
    QStringList names(QString* error = nullptr);

protected:
    QString goneMessage(qint64 key) const override;
    QString deleteGoneMessage(qint64 key) const override;

private:
    WriteResult write(Op op, qint64 key, const QString& name);
};

} // namespace Records
