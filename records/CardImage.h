#pragma once
// The scanned image of a contact's business card (table 名片图像): already compressed, at most
// kMaxBytes. A contact has one or none; it goes with the contact when the contact is deleted.
#include "records/Record.h"

#include <QByteArray>
#include <QString>
#include <optional>

struct sqlite3;

namespace Records {

struct CardImage {
    QByteArray data; // the encoded file (JPEG or WebP)
    QString format;  // "JPEG", "WEBP": what `data` is
    int width = 0;
    int height = 0;
    QString scanned; // yyyy-MM-dd HH:mm:ss
    bool operator==(const CardImage&) const = default;

    static constexpr qsizetype kMaxBytes = 1024 * 1024;
    // Empty, too big or without a size: the problem for the user; nothing when it may be stored.
    static std::optional<Problem> check(const CardImage& image);
};

class CardImageStore {
public:
    static const QString& tableName();

    // On `db`, or on the program's shared connection when null.
    explicit CardImageStore(sqlite3* db = nullptr) : m_db(db) {}

    // The image of the contact; nothing when it has none or the read failed (`error` then says why).
    std::optional<CardImage> find(qint64 contact, QString* error = nullptr);
    // Whether the contact has one, without reading its bytes; false with `error` set on a failed read.
    bool has(qint64 contact, QString* error = nullptr);

    // Inside a transaction already open on `db` (the contact's write): stores or replaces the
    // contact's image, or drops it; false with `message` set when the engine refused.
    static bool put(sqlite3* db, qint64 contact, const CardImage& image, QString* message);
    static bool drop(sqlite3* db, qint64 contact, QString* message);

private:
    sqlite3* m_db;
};

} // namespace Records
