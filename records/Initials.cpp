/*
 * Plans and applies initials rewrites for 企业 and 联系人. plan reads columns 0 and 1 of every row and
 * records a change wherever the derived initials are non-empty and differ from the stored ones.
 * planInitials runs this for companies, then contacts, and stops at the first failure.
 * applyInitials turns both lists into column-1 writes in one writeColumns call and, only after
 * success, notifies each table that had changes.
 */
#include "records/Initials.h"

#include "records/CompanyRecord.h"
#include "records/ContactRecord.h"

namespace Records {
namespace {

template <class R> bool plan(QVector<InitialsChange>& out, QString* error, sqlite3* db) {
    const Table& t = R::definition();
    return readColumns(
        t, {0, 1},
        [&](qint64 key, const QVector<Text>& v) {
            // Blank names are skipped, so initialsOf is never given one.
            if (detail::isBlank(v[0]))
                return;
            const QString now = R::initialsOf(*v[0]);
            // Null and empty initials both mean none.
            if (!now.isEmpty() && now != v[1].value_or(QString()))
                out.append({key, v[1], now});
        },
        error, db);
}

ColumnValues writes(const Table& t, const QVector<InitialsChange>& changes) {
    // Only column 1, the initials, is written; each entry is a key and its new text.
    ColumnValues w{&t, 1, {}};
    w.rows.reserve(changes.size());
    for (const InitialsChange& c : changes)
        w.rows.append({c.key, c.after});
    return w;
}

} // namespace

std::optional<InitialsPlan> planInitials(QString* error, sqlite3* db) {
    InitialsPlan p;
    // Contacts are not read once the company read has failed, so error holds the first failure.
    if (!plan<CompanyRecord>(p.companies, error, db) || !plan<ContactRecord>(p.contacts, error, db))
        return std::nullopt;
    return p;
}

BatchResult applyInitials(const InitialsPlan& plan, sqlite3* db) {
    BatchResult r = writeColumns({writes(CompanyRecord::definition(), plan.companies),
                                  writes(ContactRecord::definition(), plan.contacts)},
                                 db);
    // Nothing is signalled on failure, and a table with no changes is not signalled either.
    if (r.ok) {
        if (!plan.companies.isEmpty())
            Q_EMIT notifier()->rowsRewritten(CompanyRecord::definition().name);
        if (!plan.contacts.isEmpty())
            Q_EMIT notifier()->rowsRewritten(ContactRecord::definition().name);
    }
    return r;
}

} // namespace Records
