#include "export/RowStream.h"

#include "core/Database.h"
#include "core/DateText.h"
#include "core/JetSql.h"
#include "core/modDBCommand.h"

namespace {
const QString kError = QStringLiteral("查询错误: ");
constexpr qint64 kScanCacheKiB = 2048; // about SQLite's own default

QByteArray pragmaValue(sqlite3* db, const char* sql) {
    sqlite3_stmt* st = nullptr;
    QByteArray v;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        v = QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    return v;
}
} // namespace

RowStream::~RowStream() {
    m_st.reset();
    restoreCache();
}

void RowStream::restoreCache() {
    // Only on the connection that was lowered: a reopened one has its own setting.
    if (m_cacheSize.isEmpty() || !Database::isOpen() || Database::generation() != m_generation)
        return;
    QString ignored; // a setting that cannot be put back leaves the smaller cache, nothing worse
    (void)SqlCipher::exec(m_db, ("PRAGMA cache_size = " + m_cacheSize + ";").constData(), &ignored);
    m_cacheSize.clear();
}

bool RowStream::open(const QString& statement, QString* error) {
    QString why;
    m_db = Database::shared(ConnectionString(), &why);
    if (!m_db) {
        *error = kError + why;
        return false;
    }
    QString sql = JetSql::translate(statement.trimmed());
    while (sql.endsWith(QLatin1Char(';')))
        sql = sql.chopped(1).trimmed(); // it goes inside the count's parentheses too
    m_st = SqlCipher::prepare(m_db, sql, &why);
    if (!m_st) {
        *error = kError + why;
        return false;
    }
    // Each page is read once here, so a page cache sized for lists that are read again and again
    // would only fill up (with a million contacts, by tens of megabytes): a small one does while
    // the rows are read, and the connection's own comes back after.
    m_generation = Database::generation();
    m_cacheSize = pragmaValue(m_db, "PRAGMA cache_size;");
    const qint64 pages = m_cacheSize.toLongLong();
    const qint64 kib =
        pages < 0 ? -pages : pages * pragmaValue(m_db, "PRAGMA page_size;").toLongLong() / 1024;
    QString ignored;
    const QByteArray lower = "PRAGMA cache_size = -" + QByteArray::number(kScanCacheKiB) + ";";
    if (kib <= kScanCacheKiB || !SqlCipher::exec(m_db, lower.constData(), &ignored))
        m_cacheSize.clear();
    // The count comes first so the counter can show "n/total" from the first row on.
    auto count = SqlCipher::prepare(m_db, QStringLiteral("SELECT count(*) FROM (%1)").arg(sql), &why);
    if (!count || sqlite3_step(count.get()) != SQLITE_ROW) {
        *error = kError + (count ? SqlCipher::lastError(m_db) : why);
        m_st.reset();
        restoreCache();
        return false;
    }
    m_total = sqlite3_column_int(count.get(), 0);
    const int n = sqlite3_column_count(m_st.get());
    m_kinds.resize(n);
    for (int i = 0; i < n; ++i) {
        const QByteArray decl = QByteArray(sqlite3_column_decltype(m_st.get(), i)).toUpper();
        m_kinds[i] = decl == "DATE" ? Kind::Date : decl == "BOOLEAN" ? Kind::Boolean : Kind::Other;
    }
    m_cells.resize(n);
    return true;
}

bool RowStream::next() {
    if (!m_st)
        return false;
    const int rc = sqlite3_step(m_st.get());
    if (rc != SQLITE_ROW) {
        if (rc != SQLITE_DONE) {
            m_failed = true;
            m_errorCode = rc;
            m_error = kError + SqlCipher::lastError(m_db);
        }
        m_st.reset();
        restoreCache();
        return false;
    }
    sqlite3_stmt* st = m_st.get();
    for (int i = 0; i < m_cells.size(); ++i) {
        XlsxCell& c = m_cells[i];
        switch (sqlite3_column_type(st, i)) {
        case SQLITE_NULL:
            c.kind = XlsxCell::Empty;
            break;
        case SQLITE_INTEGER:
            c.kind = m_kinds[i] == Kind::Boolean ? XlsxCell::Boolean : XlsxCell::Integer;
            c.integer = sqlite3_column_int64(st, i);
            break;
        case SQLITE_FLOAT:
            c.kind = XlsxCell::Real;
            c.real = sqlite3_column_double(st, i);
            break;
        default: {
            c.utf8 = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
            c.bytes = sqlite3_column_bytes(st, i);
            c.kind = XlsxCell::Utf8;
            if (m_kinds[i] == Kind::Date) {
                if (const auto d = DateText::parse(QString::fromUtf8(c.utf8, c.bytes))) {
                    c.kind = XlsxCell::Date;
                    c.date = *d;
                }
            }
        }
        }
    }
    return true;
}
