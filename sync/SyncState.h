#pragma once
// What the last sync agreed on: per collection its sync token (同步集合), per synced row the
// resource it lives in, its UID, the ETag the server gave it and a digest of the row's written
// form (同步资源). Written through the stores, in the same batch as the row it belongs to.
#include "records/Store.h"

#include <QHash>

namespace Sync {

class ResourceRecord : public Records::Record {
public:
    ResourceRecord() : Record(definition()) {}
    static const Records::Table& definition();

    TOBRIN_COLUMN(collection, setCollection, 0) // 集合
    TOBRIN_COLUMN(href, setHref, 1)             // 资源
    TOBRIN_COLUMN(localKey, setLocalKey, 2)     // 本地编号
    TOBRIN_COLUMN(uid, setUid, 3)               // UID
    TOBRIN_COLUMN(etag, setEtag, 4)             // ETag; Null until the server has the resource
    TOBRIN_COLUMN(digest, setDigest, 5)         // 内容摘要; Null until a content was agreed on

    qint64 local() const { return localKey().value_or(QString()).toLongLong(); }

    static std::optional<Records::Problem> check(Records::Record& r);
    static QString goneMessage(qint64 key);
    static QString deleteGoneMessage(qint64 key);
};

class ResourceStore : public Records::Store<ResourceRecord> {
public:
    using Store::Store;
    // The resources of `collection`; false and `error` set when the read failed.
    bool ofCollection(const QString& collection, QList<ResourceRecord>* out, QString* error);
    bool remove(qint64 key, Records::Batch& batch);
    using Store::remove;
};

class CollectionRecord : public Records::Record {
public:
    CollectionRecord() : Record(definition()) {}
    static const Records::Table& definition();

    TOBRIN_COLUMN(href, setHref, 0)     // 地址
    TOBRIN_COLUMN(token, setToken, 1)   // 同步令牌
    TOBRIN_COLUMN(synced, setSynced, 2) // 上次同步, yyyy-MM-dd HH:mm:ss

    static std::optional<Records::Problem> check(Records::Record& r);
    static QString goneMessage(qint64 key);
    static QString deleteGoneMessage(qint64 key);
};

class CollectionStore : public Records::Store<CollectionRecord> {
public:
    using Store::Store;
    // The row of `href`, a new one (key 0) when there is none; nothing and `error` set when the
    // read failed.
    std::optional<CollectionRecord> of(const QString& href, QString* error);
    // Inserts or updates the row.
    Records::WriteResult save(CollectionRecord& row);
};

// The written form's digest that 内容摘要 keeps.
QString digestOf(const QByteArray& written);

} // namespace Sync
