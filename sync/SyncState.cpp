/*
 * Defines the two tables that hold sync state and the store helpers the sync uses on them.
 * ResourceRecord rows tie a collection and a resource href to a local key, with UID, ETag and
 * content digest. CollectionRecord rows keep a collection address with its sync token and last
 * sync time. Each record's check is the validation the store applies on writes. The stores add
 * lookups by collection or href, a batched remove and an insert-or-update save, and digestOf
 * produces the text kept in the digest column.
 */
#include "sync/SyncState.h"

#include <QCryptographicHash>

namespace Sync {
using Records::Kind;
using Records::Problem;
using Records::Table;

const Table& ResourceRecord::definition() {
    static const Table t{QStringLiteral("同步资源"),
                         QStringLiteral("编号"),
                         {QStringLiteral("集合"), QStringLiteral("资源"), QStringLiteral("本地编号"),
                          QStringLiteral("UID"), QStringLiteral("ETag"), QStringLiteral("内容摘要")},
                         {Kind::Text, Kind::Text, Kind::Long, Kind::Text, Kind::Text, Kind::Text}};
    return t;
}

std::optional<Problem> ResourceRecord::check(Records::Record& r) {
    // Hrefs and ETags are the server's bytes: not trimmed, never empty.
    const QStringList& cols = r.table().columns;
    // Columns 0 and 1 (collection and resource) must be present and non-empty; a Null and an empty
    // string both fail, with the column's name in the message.
    for (int i : {0, 1})
        if (!r.value(i) || r.value(i)->isEmpty())
            return Problem{cols[i], QStringLiteral("同步记录缺少%1").arg(cols[i])};
    const Records::Text key = r.value(2);
    // The local key must be present and pass isStoredNumber. UID, ETag and digest are not checked,
    // so they may be Null.
    if (!key || !Records::detail::isStoredNumber(*key))
        return Problem{cols[2], QStringLiteral("同步记录的本地编号不对")};
    return std::nullopt;
}

QString ResourceRecord::goneMessage(qint64 key) {
    return QStringLiteral("同步记录 %1 已不存在。").arg(key);
}
QString ResourceRecord::deleteGoneMessage(qint64 key) {
    return goneMessage(key);
}

bool ResourceStore::ofCollection(const QString& collection, QList<ResourceRecord>* out, QString* error) {
    Records::Filter f;
    // Exact match on the 集合 column, whose name is taken from the definition so it follows the
    // table.
    f.conditions = {{ResourceRecord::definition().columns[0], Records::Condition::Equals, collection}};
    QString e;
    const QVector<ResourceRecord> rows = list(f, &e);
    *error = e;
    if (!e.isEmpty())
        return false;
    *out = QList<ResourceRecord>(rows.begin(), rows.end());
    return true;
}

bool ResourceStore::remove(qint64 key, Records::Batch& batch) {
    ResourceRecord r;
    r.setKey(key);
    // Removes by key inside the caller's batch, so the deletion lands together with the rest of
    // that batch; the record carries only the key.
    return writeInBatch(Op::Remove, r, &ResourceRecord::check, batch);
}

const Table& CollectionRecord::definition() {
    static const Table t{QStringLiteral("同步集合"),
                         QStringLiteral("编号"),
                         {QStringLiteral("地址"), QStringLiteral("同步令牌"), QStringLiteral("上次同步")},
                         {Kind::Text, Kind::Text, Kind::Text}};
    return t;
}

std::optional<Problem> CollectionRecord::check(Records::Record& r) {
    if (!r.value(0) || r.value(0)->isEmpty())
        return Problem{r.table().columns[0], QStringLiteral("同步集合缺少地址")};
    return std::nullopt;
}

QString CollectionRecord::goneMessage(qint64 key) {
    return QStringLiteral("同步集合 %1 已不存在。").arg(key);
}
QString CollectionRecord::deleteGoneMessage(qint64 key) {
    return goneMessage(key);
}

// Returns the first row whose 地址 equals `href`, or an unsaved record with only href set. save()
// tells them apart by its key of 0.
std::optional<CollectionRecord> CollectionStore::of(const QString& href, QString* error) {
    Records::Filter f;
    f.conditions = {{CollectionRecord::definition().columns[0], Records::Condition::Equals, href}};
    QString e;
    const QVector<CollectionRecord> rows = list(f, &e);
    *error = e;
    if (!e.isEmpty())
        return std::nullopt;
    if (!rows.isEmpty())
        return rows.first();
    CollectionRecord r;
    r.setHref(href);
    return r;
}

Records::WriteResult CollectionStore::save(CollectionRecord& row) {
    // A key of 0 means the row was never stored, as with the new record from of(), so it is
    // inserted; any other key updates.
    return row.key() ? update(row) : insert(row);
}

QString digestOf(const QByteArray& written) {
    // SHA-256 of the written bytes, Base64-encoded. Base64 output is ASCII, so Latin-1 decoding
    // keeps it exact.
    return QString::fromLatin1(QCryptographicHash::hash(written, QCryptographicHash::Sha256).toBase64());
}

} // namespace Sync
