/*
 * Checks and stores one compressed business-card image per contact in table 名片图像 through prepared
 * SQLite statements. `find` and `has` read on the store's own connection, or on the shared one
 * when none was given. `put` and `drop` are static and write on the connection the caller passes,
 * after `check` has accepted the image. Every engine failure is reported with the 查询错误 prefix.
 */
#include "records/CardImage.h"

#include "core/SqlCipher.h"
#include "records/Store.h"

namespace Records {
namespace {
const QString kQueryError = QStringLiteral("查询错误: ");

// Prefers the message from `prepare`, otherwise the engine's last error. It always returns false,
// so callers can return its result directly.
bool failed(sqlite3* db, const QString& prepareError, QString* message) {
    *message = kQueryError + (prepareError.isEmpty() ? SqlCipher::lastError(db) : prepareError);
    return false;
}
} // namespace

std::optional<Problem> CardImage::check(const CardImage& image) {
    const QString column = QStringLiteral("图像");
    // Emptiness is checked before size. For size, the KB figure is rounded up: 1,500,000 bytes
    // gives (1500000+1023)/1024 = 1465 KB against the limit of 1024 KB.
    if (image.data.isEmpty() || image.width <= 0 || image.height <= 0 || image.format.trimmed().isEmpty())
        return Problem{column, QStringLiteral("名片图像是空的，无法保存。")};
    if (image.data.size() > kMaxBytes)
        return Problem{column, QStringLiteral("名片图像有 %1 KB，超过了 %2 KB，无法保存。")
                                   .arg((image.data.size() + 1023) / 1024)
                                   .arg(kMaxBytes / 1024)};
    return std::nullopt;
}

const QString& CardImageStore::tableName() {
    static const QString name = QStringLiteral("名片图像");
    return name;
}

// `error` is always written when given, and is empty both when the image was found and when the
// contact has none. Only a message tells a failed read from a missing image.
std::optional<CardImage> CardImageStore::find(qint64 contact, QString* error) {
    QString e;
    std::optional<CardImage> out;
    sqlite3* db = detail::sharedOr(m_db, &e);
    if (db) {
        auto st = SqlCipher::prepare(
            db,
            QStringLiteral("SELECT [图像],[格式],[宽],[高],[扫描时间] FROM [名片图像] WHERE [联系人编号]=?"),
            &e);
        // A failed prepare keeps `prepare`'s own message. A failed bind takes the engine's last
        // error.
        if (!st || sqlite3_bind_int64(st.get(), 1, contact) != SQLITE_OK) {
            e = kQueryError + (st ? SqlCipher::lastError(db) : e);
        } else if (const int rc = sqlite3_step(st.get()); rc == SQLITE_ROW) {
            CardImage image;
            // The blob is copied into a `QByteArray` because SQLite's column pointers are valid
            // only until the statement steps again or is finalized.
            image.data = QByteArray(static_cast<const char*>(sqlite3_column_blob(st.get(), 0)),
                                    sqlite3_column_bytes(st.get(), 0));
            auto text = [&](int i) {
                return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st.get(), i)),
                                         sqlite3_column_bytes(st.get(), i));
            };
            image.format = text(1);
            image.width = sqlite3_column_int(st.get(), 2);
            image.height = sqlite3_column_int(st.get(), 3);
            image.scanned = text(4);
            out = image;
        } else if (rc != SQLITE_DONE) {
            e = kQueryError + SqlCipher::lastError(db);
        }
    }
    if (error)
        *error = e;
    return out;
}

bool CardImageStore::has(qint64 contact, QString* error) {
    QString e;
    bool found = false;
    sqlite3* db = detail::sharedOr(m_db, &e);
    if (db) {
        // `SELECT 1` answers without reading the image bytes.
        auto st = SqlCipher::prepare(db, QStringLiteral("SELECT 1 FROM [名片图像] WHERE [联系人编号]=?"), &e);
        if (!st || sqlite3_bind_int64(st.get(), 1, contact) != SQLITE_OK) {
            e = kQueryError + (st ? SqlCipher::lastError(db) : e);
        } else if (const int rc = sqlite3_step(st.get()); rc == SQLITE_ROW) {
            found = true;
        } else if (rc != SQLITE_DONE) {
            e = kQueryError + SqlCipher::lastError(db);
        }
    }
    if (error)
        *error = e;
    return found;
}

bool CardImageStore::put(sqlite3* db, qint64 contact, const CardImage& image, QString* message) {
    // `check` runs first, so an empty or oversized image never reaches the engine.
    if (const auto problem = CardImage::check(image)) {
        *message = problem->message;
        return false;
    }
    QString e;
    auto st =
        SqlCipher::prepare(db,
                           QStringLiteral("INSERT OR REPLACE INTO [名片图像] ([联系人编号],[图像],[格式],"
                                          "[宽],[高],[扫描时间]) VALUES (?,?,?,?,?,?)"),
                           &e);
    if (!st)
        return failed(db, e, message);
    // The UTF-8 buffers are kept in locals that outlive the step, which makes `SQLITE_STATIC`
    // binding valid here. `image.data` is likewise held by the caller's reference.
    const QByteArray format = image.format.toUtf8();
    const QByteArray scanned = image.scanned.toUtf8();
    if (sqlite3_bind_int64(st.get(), 1, contact) != SQLITE_OK ||
        sqlite3_bind_blob64(st.get(), 2, image.data.constData(), sqlite3_uint64(image.data.size()),
                            SQLITE_STATIC) != SQLITE_OK ||
        sqlite3_bind_text(st.get(), 3, format.constData(), int(format.size()), SQLITE_STATIC) != SQLITE_OK ||
        sqlite3_bind_int(st.get(), 4, image.width) != SQLITE_OK ||
        sqlite3_bind_int(st.get(), 5, image.height) != SQLITE_OK ||
        (image.scanned.isEmpty() ? sqlite3_bind_null(st.get(), 6)
                                 : sqlite3_bind_text(st.get(), 6, scanned.constData(), int(scanned.size()),
                                                     SQLITE_STATIC)) != SQLITE_OK ||
        sqlite3_step(st.get()) != SQLITE_DONE)
        return failed(db, {}, message);
    return true;
}

// Deleting when the contact has no image still finishes with `SQLITE_DONE` and returns true.
bool CardImageStore::drop(sqlite3* db, qint64 contact, QString* message) {
    QString e;
    auto st = SqlCipher::prepare(db, QStringLiteral("DELETE FROM [名片图像] WHERE [联系人编号]=?"), &e);
    if (!st)
        return failed(db, e, message);
    if (sqlite3_bind_int64(st.get(), 1, contact) != SQLITE_OK || sqlite3_step(st.get()) != SQLITE_DONE)
        return failed(db, {}, message);
    return true;
}

} // namespace Records
