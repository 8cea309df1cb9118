/*
 * Two-way sync of local contacts and visits with a CardDAV address book and a CalDAV calendar.
 * Engine::run syncs each given collection through syncCollection, a template driven by a traits
 * struct (ContactKind, VisitKind) that supplies the record type, its store, how a row is written,
 * read and compared, and how its company columns are resolved. Each collection goes in a fixed
 * order: read local rows and the per-href state rows, ask the server for changes, download and
 * merge or raise conflicts, handle deletions made on the server, upload local changes in portions,
 * delete there what was deleted here, then fetch again anything the server refused with 412. A
 * state row links an href to a local key, the last ETag seen and a digest of the row's form as
 * last agreed with the server; a row whose digest no longer matches counts as changed here. The
 * sync token is saved only when nothing was left pending.
 */
#include "sync/SyncEngine.h"

#include "core/Clock.h"
#include "core/DateText.h"
#include "records/CompanyRecord.h"
#include "sync/SyncMapping.h"
#include "sync/SyncState.h"

#include <QHash>
#include <QSet>
#include <QUuid>

namespace Sync {

bool Conflict::resolved() const {
    // Fields that do not differ need no choice; e.g. with differs [false, true], only choice 1
    // being Open leaves the conflict unresolved.
    for (int i = 0; i < differs.size(); ++i)
        if (differs[i] && choices.value(i) == Open)
            return false;
    return true;
}

void Conflict::chooseAll(Choice choice) {
    // Sets a choice for every field, including those that do not differ; only differing fields are
    // read when applying.
    choices = QVector<Choice>(fields.size(), choice);
}

int Conflict::differing() const {
    return int(differs.count(true));
}

QString Report::summary() const {
    QString s;
    if (cancelled)
        s = QStringLiteral("同步已取消。");
    else if (!ok)
        s = QStringLiteral("同步失败：%1。")
                .arg(error.message.isEmpty() ? QStringLiteral("未知错误") : error.message);
    else
        s = QStringLiteral("同步完成。");
    // The counts follow the status sentence whatever the outcome, so a failed or cancelled sync
    // still shows what it did before stopping.
    s += QStringLiteral("上传 %1，下载 %2，删除 %3，冲突 %4")
             .arg(uploaded)
             .arg(downloaded)
             .arg(deleted())
             .arg(conflicts);
    if (!openConflicts.isEmpty())
        s += QStringLiteral("；%1 处冲突未解决，留到下次同步").arg(openConflicts.size());
    if (!pendingDeletions.isEmpty())
        s += QStringLiteral("；服务器上删除的 %1 条未在本机删除，下次同步再问").arg(pendingDeletions.size());
    if (!keptDeletions.isEmpty())
        s += QStringLiteral("；服务器上删除的 %1 条保留在本机，已重新上传").arg(keptDeletions.size());
    if (!notes.isEmpty())
        s += QStringLiteral("；%1 条未能同步").arg(notes.size());
    return s;
}

namespace {

using Records::Batch;
using Records::ContactRecord;
using Records::Text;
using Records::VisitRecord;

// Companies by name, found or made as rows from the server name them.
class Companies {
public:
    explicit Companies(sqlite3* db) : m_db(db) {}
    // Maps each company name in column 0 to its key, read once per Companies object.
    bool load(QString* error) {
        if (m_loaded)
            return true;
        m_loaded = Records::readColumns(
            Records::CompanyRecord::definition(), {0},
            [&](qint64 key, const QVector<Text>& v) {
                // With duplicate names the first row read keeps the name.
                if (v[0] && !m_keys.contains(*v[0]))
                    m_keys.insert(*v[0], key);
            },
            error, m_db);
        return m_loaded;
    }
    // The key of the company named `name`, made in `batch` when there is none.
    qint64 keyOf(const QString& name, Batch& batch) {
        // Returns 0 when the insert fails; callers treat 0 as failure of the whole batch.
        if (const auto it = m_keys.constFind(name); it != m_keys.constEnd())
            return *it;
        Records::CompanyRecord r;
        r.setName(name);
        // A company needs a kind and an industry; the user sorts the new ones later, as after an import.
        r.setKind(QStringLiteral("其他"));
        r.setIndustry(QStringLiteral("其他"));
        if (!Records::CompanyStore(batch.db()).insert(r, batch))
            return 0;
        m_keys.insert(name, r.key());
        m_made << name;
        return r.key();
    }
    // After a batch: the companies it made stay only when it was written.
    void settle(bool written) {
        // When the batch rolled back, the companies made in it do not exist, so their cached keys
        // are dropped; otherwise they stay.
        if (!written)
            for (const QString& n : m_made)
                m_keys.remove(n);
        m_made.clear();
    }

private:
    sqlite3* m_db;
    bool m_loaded = false;
    QHash<QString, qint64> m_keys;
    QStringList m_made;
};

template <class R, class S> class RowStore : public S {
public:
    explicit RowStore(sqlite3* db) : S(db) {}
    // Removes a row inside the caller's batch using a record that carries only the key.
    bool removeIn(qint64 key, Batch& batch) {
        R r;
        r.setKey(key);
        return this->writeInBatch(S::Op::Remove, r, &R::check, batch);
    }
};

struct ContactKind {
    using R = ContactRecord;
    using Store = RowStore<ContactRecord, Records::ContactStore>;
    static constexpr RowKind kind = RowKind::Contact;
    static QString extension() { return QStringLiteral(".vcf"); }
    static QString what() { return QStringLiteral("联系人"); }
    // Every column but 企业编号, which follows 所属企业.
    static bool carried(int column) { return column != 17; }
    static QByteArray form(const R& r) { return contactForm(r); }
    static QByteArray written(const R& r, const QString& uid, const QDateTime&) {
        return contactCard(r, uid);
    }
    static bool read(const QByteArray& data, R* out, QString* uid, QString* error) {
        return readContactCard(data, out, uid, error);
    }
    static QString title(const R& r) { return r.name().value_or(QString()); }
    // 企业编号 from 所属企业: kept when the name is the one it had, else found or made.
    static bool resolve(R& r, const R* base, Companies& companies, Batch& batch) {
        // An empty or blank company name clears the company id.
        const QString name = r.companyName().value_or(QString()).trimmed();
        if (name.isEmpty()) {
            r.setCompanyId(std::nullopt);
            return true;
        }
        // Reusing the old id when the name is unchanged avoids a name lookup; e.g. base named "甲"
        // with id "12", and a server row still naming "甲", keeps "12" even if another company of
        // that name was made.
        if (base && base->companyName().value_or(QString()).trimmed() == name && base->companyId()) {
            r.setCompanyId(base->companyId());
            return true;
        }
        const qint64 key = companies.keyOf(name, batch);
        if (!key)
            return false;
        // The company id column holds the key as text.
        r.setCompanyId(QString::number(key));
        return true;
    }
    static void fresh(R&) {}
};

struct VisitKind {
    using R = VisitRecord;
    using Store = RowStore<VisitRecord, Records::VisitStore>;
    static constexpr RowKind kind = RowKind::Visit;
    static QString extension() { return QStringLiteral(".ics"); }
    static QString what() { return QStringLiteral("拜访"); }
    static bool carried(int column) { return column != 5; } // 登记时间 stays here
    static QByteArray form(const R& r) { return visitForm(r); }
    static QByteArray written(const R& r, const QString& uid, const QDateTime& now) {
        return visitCalendar(r, uid, now);
    }
    static bool read(const QByteArray& data, R* out, QString* uid, QString* error) {
        return readVisitEvent(data, out, uid, error);
    }
    static QString title(const R& r) {
        return QStringLiteral("拜访 %1（%2）")
            .arg(r.visitedPerson().value_or(r.intent().value_or(QString())),
                 r.workStart().value_or(QString()));
    }
    // 受访单位 and 实施单位 are "<number>:<name>" of a company.
    static bool resolve(R& r, const R* base, Companies& companies, Batch& batch) {
        for (int column : {0, 2}) {
            const QString name = companyOfVisit(r.value(column));
            if (name.isEmpty())
                continue;
            // A column whose company name is unchanged keeps its stored value; otherwise it
            // becomes key and name, e.g. a company made with key 42 named "甲" gives "42:甲".
            if (base && companyOfVisit(base->value(column)) == name && base->value(column)) {
                r.setValue(column, base->value(column));
                continue;
            }
            const qint64 key = companies.keyOf(name, batch);
            if (!key)
                return false;
            r.setValue(column, QStringLiteral("%1:%2").arg(key).arg(name));
        }
        return true;
    }
    // Called only for a visit first downloaded from the server, since column 5 is never carried
    // from the server's copy.
    static void fresh(R& r) { r.setRecorded(DateText::format(Clock::get().today())); }
};

// `server`'s carried columns over `base`.
template <class Kind> typename Kind::R overlay(const typename Kind::R& base, const typename Kind::R& server) {
    // Non-carried columns keep base's values, so with R() as base they keep what an empty record
    // holds.
    typename Kind::R r = base;
    for (int i = 0; i < r.values().size(); ++i)
        if (Kind::carried(i))
            r.setValue(i, server.value(i));
    return r;
}

QString ensureSlash(const QString& href) {
    // Needed because new hrefs are built as collection + uid + extension.
    return href.endsWith(u'/') ? href : href + u'/';
}

DavError dbError(const QString& message) {
    DavError e;
    // Local database failures are reported with the Server kind.
    e.kind = DavError::Server;
    e.message = QStringLiteral("数据文件写入失败（%1）").arg(message);
    return e;
}

} // namespace

Engine::Engine(DavClient& client, sqlite3* db) : m_client(client), m_db(db) {}

void Engine::cancel() {
    // The flag is also checked between steps by cancelled(), since not every step is a client
    // call.
    m_cancel = true;
    m_client.cancel();
}

bool Engine::cancelled(Report& report) const {
    if (!m_cancel)
        return false;
    report.cancelled = true;
    report.error.kind = DavError::Cancelled;
    report.error.message = QStringLiteral("已取消");
    return true;
}

Report Engine::run(const QString& addressBook, const QString& calendar) {
    Report report;
    // m_sent counts uploads across both collections for m_afterUploads.
    m_sent = 0;
    // Stops at the first collection that fails; ok is set only when each given collection
    // succeeded.
    if (!addressBook.isEmpty()) {
        ContactKind k;
        if (!syncCollection(k, addressBook, report))
            return report;
    }
    if (!calendar.isEmpty()) {
        VisitKind k;
        if (!syncCollection(k, calendar, report))
            return report;
    }
    report.ok = true;
    return report;
}

template <class Kind> bool Engine::syncCollection(Kind&, const QString& collectionHref, Report& report) {
    using R = typename Kind::R;
    // The trailing slash and normal form make the collection key match what the state rows and the
    // client's hrefs hold.
    const QString collection = m_client.normalHref(ensureSlash(collectionHref));
    const QString what = Kind::what();
    const auto progress = [&](const QString& step, int done, int total) {
        if (m_progress)
            m_progress(step, done, total);
    };
    const auto failDb = [&](const QString& message) {
        report.error = dbError(message);
        return false;
    };
    const auto failDav = [&](const DavError& e) {
        report.error = e;
        // After cancel(), a failure of any kind is reported as cancelled.
        report.cancelled = e.kind == DavError::Cancelled || m_cancel;
        return false;
    };
    if (cancelled(report))
        return false;
    progress(QStringLiteral("读取%1的改动").arg(what), 0, 0);

    // The state as the last sync left it.
    ResourceStore resources(m_db);
    QList<ResourceRecord> states;
    QHash<QString, ResourceRecord> byHref;
    QHash<qint64, ResourceRecord> byLocal;
    QHash<qint64, R> local;
    // Reloads state rows and every local row of this kind into the maps; called again after writes
    // that change them, so later steps see the database as it now is.
    const auto readState = [&]() -> bool {
        QString e;
        states.clear();
        byHref.clear();
        byLocal.clear();
        local.clear();
        if (!resources.ofCollection(collection, &states, &e))
            return failDb(e);
        for (const ResourceRecord& s : states) {
            byHref.insert(*s.href(), s);
            byLocal.insert(s.local(), s);
        }
        typename Kind::Store rows(m_db);
        const QVector<R> all = rows.list({}, &e);
        if (!e.isEmpty())
            return failDb(e);
        for (const R& r : all)
            local.insert(r.key(), r);
        return true;
    };
    if (!readState())
        return false;
    CollectionStore collections(m_db);
    QString e;
    std::optional<CollectionRecord> col = collections.of(collection, &e);
    if (!col)
        return failDb(e);

    // What the server changed since the token.
    Changes changes;
    DavError err;
    // A token the server no longer knows is retried with an empty token, which gives a complete
    // listing.
    if (!m_client.changes(collection, col->token().value_or(QString()), &changes, &err)) {
        if (err.kind != DavError::TokenGone)
            return failDav(err);
        if (!m_client.changes(collection, QString(), &changes, &err))
            return failDav(err);
    }
    QStringList toFetch;
    QList<ResourceRecord> serverRemoved;
    // In a complete listing, a known href with an ETag that is not listed was removed on the
    // server; a state with no ETag never reached the server, so its absence means nothing.
    if (changes.complete) {
        QSet<QString> listed;
        for (const Resource& r : changes.changed) {
            listed.insert(r.href);
            const auto it = byHref.constFind(r.href);
            // Fetched when unknown here or when its ETag differs from the one last seen.
            if (it == byHref.constEnd() || it->etag().value_or(QString()) != r.etag)
                toFetch << r.href;
        }
        for (const ResourceRecord& s : states)
            if (s.etag() && !listed.contains(*s.href()))
                serverRemoved << s;
    } else {
        for (const Resource& r : changes.changed) {
            const auto it = byHref.constFind(r.href);
            if (it == byHref.constEnd() || it->etag().value_or(QString()) != r.etag)
                toFetch << r.href;
        }
        // Removals of hrefs never uploaded (no ETag) are ignored.
        for (const QString& h : changes.removed)
            if (const auto it = byHref.constFind(h); it != byHref.constEnd() && it->etag())
                serverRemoved << *it;
    }
    bool pending = false; // something is left for the next sync: the token stays
    QSet<qint64> held;    // local rows waiting for an answer: not sent up this time
    Companies companies(m_db);
    if (!companies.load(&e))
        return failDb(e);

    // One portion of writes here: each row with its state row, in one transaction.
    struct Write {
        // StateOnly writes only the state row; Remove removes the local row; removeState removes
        // the state row instead of saving it.
        enum Op { Insert, Update, Remove, StateOnly } op;
        R row;
        const R* base = nullptr;
        ResourceRecord state; // key 0: a new state row; with Remove: the state row to remove
        bool removeState = false;
        std::optional<QString> agreed; // the digest kept instead of the written row's
    };
    const auto apply = [&](QList<Write>& writes) -> bool {
        // Every write of the portion, with any companies resolve makes, goes into one transaction;
        // the list is cleared whether or not it was written.
        if (writes.isEmpty())
            return true;
        const Records::BatchResult res = Records::writeBatch(
            [&](Batch& batch) {
                typename Kind::Store rows(batch.db());
                ResourceStore st(batch.db());
                for (Write& w : writes) {
                    if (w.op == Write::Insert || w.op == Write::Update) {
                        if (!Kind::resolve(w.row, w.base, companies, batch))
                            return false;
                        if (!(w.op == Write::Insert ? rows.insert(w.row, batch) : rows.update(w.row, batch)))
                            return false;
                        // The state takes the written row's key and digest, so the next sync sees
                        // the row as unchanged unless agreed names another digest.
                        w.state.setLocalKey(QString::number(w.row.key()));
                        w.state.setDigest(w.agreed ? *w.agreed : digestOf(Kind::form(w.row)));
                    } else if (w.op == Write::Remove) {
                        if (!rows.removeIn(w.row.key(), batch))
                            return false;
                    }
                    if (w.removeState) {
                        if (!st.remove(w.state.key(), batch))
                            return false;
                    } else if (!(w.state.key() ? st.update(w.state, batch) : st.insert(w.state, batch))) {
                        return false;
                    }
                }
                return true;
            },
            m_db);
        companies.settle(res.ok);
        writes.clear();
        return res.ok || failDb(res.message);
    };

    // What the server sent, against what is here. `forced`: the row was sent up and refused
    // (412), so it changed here whatever its digest says.
    struct Open {
        Conflict conflict;
        R local;
        R server; // over the local row
        ResourceRecord state;
        QString etag;
    };
    QList<Open> opens;
    QHash<QString, QString> etagOf;
    for (const Resource& r : changes.changed)
        etagOf.insert(r.href, r.etag);
    // Rows here never synced to this collection, by title: a first sync may find the same row on
    // the server (both sides filled from one file, or a second computer joining), which is linked
    // to it rather than copied both ways.
    QHash<QString, QList<qint64>> unlinked;
    bool unlinkedRead = false;
    // Builds, on first use, the titles of local rows that have no state row in this collection. A
    // row matches when laying the server's carried columns over it leaves its form unchanged; the
    // match is taken out of the list, so each local row links to at most one href.
    const auto sameUnlinked = [&](const R& server) -> const R* {
        if (!unlinkedRead) {
            for (const R& r : std::as_const(local))
                if (!byLocal.contains(r.key()))
                    unlinked[Kind::title(r)] << r.key();
            unlinkedRead = true;
        }
        QList<qint64>& keys = unlinked[Kind::title(server)];
        for (qsizetype i = 0; i < keys.size(); ++i) {
            const R& here = local[keys[i]];
            if (Kind::form(overlay<Kind>(here, server)) == Kind::form(here)) {
                keys.removeAt(i);
                return &here;
            }
        }
        return nullptr;
    };
    const auto takeFetched = [&](const QList<Fetched>& fetched, const QSet<QString>& forced) -> bool {
        QList<Write> writes;
        int done = 0;
        for (const Fetched& f : fetched) {
            progress(QStringLiteral("下载%1").arg(what), ++done, int(fetched.size()));
            R server;
            QString uid;
            if (!Kind::read(f.data, &server, &uid, &e)) {
                report.notes << QStringLiteral("%1 无法读取：%2").arg(f.href, e);
                continue;
            }
            const auto st = byHref.constFind(f.href);
            // Known means a state row exists and its local row still exists.
            const bool known = st != byHref.constEnd() && local.contains(st->local());
            // Only hrefs with no state row at all are linked by title; one whose local row was
            // deleted here goes on to be inserted again.
            if (!known && st == byHref.constEnd()) {
                if (const R* same = sameUnlinked(server)) {
                    Write w{Write::StateOnly, *same, nullptr, ResourceRecord()};
                    w.state.setCollection(collection);
                    w.state.setHref(f.href);
                    w.state.setUid(uid.isEmpty() ? w.state.uid() : Text(uid));
                    w.state.setEtag(f.etag);
                    w.state.setLocalKey(QString::number(same->key()));
                    w.state.setDigest(digestOf(Kind::form(*same)));
                    writes << w;
                    continue;
                }
            }
            if (!known) {
                // New on the server, or deleted here while it changed there: its version comes
                // (back) here rather than a change being lost.
                R row = overlay<Kind>(R(), server);
                Kind::fresh(row);
                R probe = row;
                // check runs on a copy; a row that fails is noted and skipped, with no write for
                // it.
                if (const auto problem = R::check(probe)) {
                    report.notes << QStringLiteral("%1“%2”未下载：%3")
                                        .arg(what, Kind::title(server), problem->message);
                    continue;
                }
                // An existing state row from a row deleted here is reused, so the insert updates
                // it rather than adding a second state row for the href.
                Write w{Write::Insert, row, nullptr, st != byHref.constEnd() ? *st : ResourceRecord()};
                w.state.setCollection(collection);
                w.state.setHref(f.href);
                w.state.setUid(uid.isEmpty() ? w.state.uid() : Text(uid));
                w.state.setEtag(f.etag);
                writes << w;
                ++report.downloaded;
            } else {
                const R& here = local[st->local()];
                // Changed here when forced, when no digest was agreed, or when the row's form no
                // longer gives the agreed digest.
                const bool changedHere =
                    forced.contains(f.href) || !st->digest() || digestOf(Kind::form(here)) != *st->digest();
                R merged = overlay<Kind>(here, server);
                // Unchanged here: the server's carried columns simply replace the local ones.
                if (!changedHere) {
                    R probe = merged;
                    if (const auto problem = R::check(probe)) {
                        report.notes << QStringLiteral("%1“%2”未下载：%3")
                                            .arg(what, Kind::title(server), problem->message);
                        continue;
                    }
                    Write w{Write::Update, merged, &here, *st};
                    w.state.setEtag(f.etag);
                    writes << w;
                    ++report.downloaded;
                } else if (Kind::form(merged) == Kind::form(here)) {
                    // The same content on both sides: only the state is new.
                    Write w{Write::StateOnly, here, nullptr, *st};
                    w.state.setEtag(f.etag);
                    w.state.setDigest(digestOf(Kind::form(here)));
                    writes << w;
                } else {
                    Open o{{}, here, merged, *st, f.etag};
                    Conflict& c = o.conflict;
                    c.kind = Kind::kind;
                    c.localKey = here.key();
                    c.href = f.href;
                    c.title = Kind::title(here);
                    // Compared as the server would have our row, so what the format cannot carry
                    // is no difference.
                    R asSent;
                    QString ignored;
                    // The "x" UID and empty time only build a copy to read back; when it cannot be
                    // read, the row's own values are compared.
                    const bool readBack = Kind::read(Kind::written(here, QStringLiteral("x"), QDateTime()),
                                                     &asSent, &ignored, &ignored);
                    for (int i = 0; i < here.values().size(); ++i) {
                        if (!Kind::carried(i))
                            continue;
                        c.fields << here.table().columns[i];
                        c.local << here.value(i);
                        c.server << merged.value(i);
                        const Text mine = readBack ? asSent.value(i) : here.value(i);
                        c.differs << (mine.value_or(QString()) != merged.value(i).value_or(QString()));
                    }
                    c.choices = QVector<Conflict::Choice>(c.fields.size(), Conflict::Open);
                    opens << o;
                    // A held row is neither uploaded nor deleted in this run, so its conflict is
                    // not overwritten before it is answered.
                    held.insert(here.key());
                }
            }
            // Writes are applied every m_portion rows, so a large download is written in several
            // transactions.
            if (writes.size() >= m_portion && !apply(writes))
                return false;
            if (cancelled(report))
                return false;
        }
        return apply(writes);
    };

    if (!toFetch.isEmpty()) {
        progress(QStringLiteral("下载%1").arg(what), 0, int(toFetch.size()));
        QList<Fetched> fetched;
        if (!m_client.fetch(collection, toFetch, &fetched, &err))
            return failDav(err);
        if (!takeFetched(fetched, {}))
            return false;
    }

    // Conflicts: the caller's answer, or they stay.
    const auto settleConflicts = [&]() -> bool {
        // Each Open is counted as a conflict, answered or not.
        if (opens.isEmpty())
            return true;
        report.conflicts += int(opens.size());
        QList<Conflict> asked;
        for (const Open& o : opens)
            asked << o.conflict;
        if (m_questions)
            m_questions->resolveConflicts(asked);
        if (cancelled(report))
            return false;
        QList<Write> writes;
        for (int n = 0; n < opens.size(); ++n) {
            const Open& o = opens[n];
            const Conflict& c = asked.value(n);
            // An unanswered conflict, or one whose answer lost or gained choices, stays held;
            // pending keeps the token, so the server's version is fetched again next sync.
            if (!c.resolved() || c.choices.size() != c.fields.size()) {
                report.openConflicts << o.conflict.title;
                pending = true;
                continue;
            }
            R chosen = o.local;
            for (int i = 0; i < c.fields.size(); ++i)
                if (c.differs[i] && c.choices[i] == Conflict::Server)
                    chosen.setValue(c.fields[i], o.server.value(c.fields[i]));
            Write w{Write::Update, chosen, &o.local, o.state};
            w.state.setEtag(o.etag);
            // The server's version becomes the agreed one, so what was kept from here is a change
            // on top of it, sent up with If-Match.
            w.agreed = digestOf(Kind::form(o.server));
            writes << w;
            // No longer held, so the kept local values are compared against the agreed server
            // digest and uploaded later in this run.
            held.remove(o.local.key());
        }
        // The writes point into `opens`: it goes only after them.
        const bool written = apply(writes);
        opens.clear();
        return written;
    };
    if (!settleConflicts())
        return false;
    if (cancelled(report))
        return false;

    // Deleted on the server.
    {
        QList<Write> writes;
        QList<Deletion> ask;
        QList<ResourceRecord> askStates;
        for (const ResourceRecord& s : serverRemoved) {
            const auto row = local.constFind(s.local());
            // The local row is gone too: only its state row is removed.
            if (row == local.constEnd()) {
                Write w{Write::StateOnly, R(), nullptr, s};
                w.removeState = true;
                writes << w;
            } else if (held.contains(s.local())) {
                continue;
            } else if (!s.digest() || digestOf(Kind::form(*row)) != *s.digest()) {
                // Changed here since: kept and sent up again as a new resource.
                Write w{Write::StateOnly, *row, nullptr, s};
                w.state.setEtag(std::nullopt);
                w.state.setDigest(std::nullopt);
                writes << w;
                report.keptDeletions << Kind::title(*row);
            } else {
                // Unchanged since the last sync: the caller is asked once for all such rows, and
                // the one answer applies to each.
                ask << Deletion{Kind::kind, row->key(), Kind::title(*row)};
                askStates << s;
            }
        }
        if (!ask.isEmpty()) {
            const Questions::Deletions answer =
                m_questions ? m_questions->confirmDeletions(ask) : Questions::Deletions::Later;
            if (cancelled(report))
                return false;
            for (int n = 0; n < ask.size(); ++n) {
                Write w{Write::StateOnly, local[ask[n].localKey], nullptr, askStates[n]};
                if (answer == Questions::Deletions::Delete) {
                    w.op = Write::Remove;
                    w.removeState = true;
                    ++report.deletedHere;
                } else if (answer == Questions::Deletions::Keep) {
                    w.state.setEtag(std::nullopt);
                    w.state.setDigest(std::nullopt);
                    report.keptDeletions << ask[n].title;
                } else {
                    // Later: the row stays held and the token is not saved, so the server reports
                    // the deletion again next time.
                    report.pendingDeletions << ask[n].title;
                    held.insert(ask[n].localKey);
                    pending = true;
                    continue;
                }
                writes << w;
            }
        }
        if (!apply(writes))
            return false;
    }
    if (cancelled(report))
        return false;

    // What changed here goes up.
    if (!readState())
        return false;
    struct Sending {
        R row;
        ResourceRecord state;
        Upload upload;
    };
    QList<Sending> sends;
    QList<ResourceRecord> gone;
    const QDateTime now = Clock::get().now();
    for (const R& row : std::as_const(local)) {
        if (held.contains(row.key()))
            continue;
        const auto st = byLocal.constFind(row.key());
        // A row with no state row gets a new UUID as UID and as file name in the collection.
        if (st == byLocal.constEnd()) {
            const QString uid = QUuid::createUuid().toString(QUuid::WithoutBraces);
            ResourceRecord s;
            s.setCollection(collection);
            s.setHref(m_client.normalHref(collection + uid + Kind::extension()));
            s.setLocalKey(QString::number(row.key()));
            s.setUid(uid);
            sends << Sending{row, s, {}};
        } else if (!st->etag() || !st->digest() || digestOf(Kind::form(row)) != *st->digest()) {
            sends << Sending{row, *st, {}};
        }
    }
    for (const ResourceRecord& s : std::as_const(states))
        if (!local.contains(s.local()) && !held.contains(s.local()))
            gone << s;
    // Sorting by key gives a fixed upload order, so portions and the m_sent count advance the same
    // way each run.
    std::sort(sends.begin(), sends.end(),
              [](const Sending& a, const Sending& b) { return a.row.key() < b.row.key(); });

    QSet<QString> refused; // 412: changed on the server meanwhile
    // Each portion is written before and after its PUTs, so an interrupted sync keeps what the
    // server already took.
    for (int from = 0; from < sends.size(); from += m_portion) {
        if (cancelled(report))
            return false;
        const int to = qMin(int(sends.size()), from + m_portion);
        progress(QStringLiteral("上传%1").arg(what), from, int(sends.size()));
        // The new resources' hrefs and UIDs are kept before they are sent.
        QList<Write> before;
        QList<Upload> uploads;
        for (int i = from; i < to; ++i) {
            Sending& s = sends[i];
            // State key 0 marks a new resource whose state row is not saved yet.
            if (!s.state.key())
                before << Write{Write::StateOnly, s.row, nullptr, s.state};
        }
        if (!before.isEmpty()) {
            if (!apply(before))
                return false;
            // Reloaded so byLocal holds the state rows just saved, with their keys.
            if (!readState())
                return false;
        }
        for (int i = from; i < to; ++i) {
            Sending& s = sends[i];
            s.state = byLocal.value(s.row.key());
            const QString uid = s.state.uid().value_or(QUuid::createUuid().toString(QUuid::WithoutBraces));
            // An empty ifMatch sends the upload as a new resource; otherwise it goes with If-Match
            // on the last ETag seen.
            s.upload = {*s.state.href(), Kind::written(s.row, uid, now), s.state.etag().value_or(QString())};
            uploads << s.upload;
        }
        QList<Uploaded> results;
        const bool sent = m_client.put(uploads, &results, &err);
        QList<Write> after;
        for (int i = from; i < to; ++i) {
            const Sending& s = sends[i];
            const Uploaded& r = results.value(i - from);
            if (r.error.kind == DavError::None) {
                Write w{Write::StateOnly, s.row, nullptr, s.state};
                // With no ETag in the reply the state keeps none, so the next sync still counts
                // the row as changed here.
                w.state.setEtag(r.etag.isEmpty() ? Text() : Text(r.etag));
                w.state.setDigest(digestOf(Kind::form(s.row)));
                after << w;
                ++report.uploaded;
            } else if (r.error.kind == DavError::Conflict) {
                // A 412 goes to the refused set, fetched again after deletions.
                refused.insert(*s.state.href());
            } else if (sent) {
                report.notes
                    << QStringLiteral("%1“%2”未能上传：%3").arg(what, Kind::title(s.row), r.error.message);
                pending = true;
            }
        }
        // What the server took before a failure is kept as sent.
        if (!apply(after))
            return false;
        if (!sent)
            return failDav(err);
        // Counts uploads attempted in this portion, answered or not.
        m_sent += to - from;
        if (m_afterUploads)
            m_afterUploads(m_sent);
    }

    // Deleted here: deleted there, unless it changed there meanwhile.
    for (const ResourceRecord& s : std::as_const(gone)) {
        if (cancelled(report))
            return false;
        QList<Write> writes;
        Write w{Write::StateOnly, R(), nullptr, s};
        w.removeState = true;
        // A state with no ETag is removed without a request to the server.
        if (!s.etag()) {
            writes << w; // never reached the server as far as we know
        } else if (m_client.remove(*s.href(), *s.etag(), &err) || err.kind == DavError::NotFound) {
            writes << w;
            ++report.deletedThere;
        } else if (err.kind == DavError::Conflict) {
            // The resource changed on the server since; its new version is fetched below and may
            // bring the row back.
            refused.insert(*s.href());
        } else {
            return failDav(err);
        }
        if (!apply(writes))
            return false;
    }

    // Refused: the server's version, now, against ours.
    if (!refused.isEmpty()) {
        // Reloaded so takeFetched sees rows and states as they now are; passing refused as forced
        // makes each refused row count as changed here, so it ends as a state-only write or a
        // conflict, never a silent overwrite.
        if (!readState())
            return false;
        QList<Fetched> fetched;
        if (!m_client.fetch(collection, QStringList(refused.begin(), refused.end()), &fetched, &err))
            return failDav(err);
        if (!takeFetched(fetched, refused))
            return false;
        if (!settleConflicts())
            return false;
        // What the user kept from here goes up at the next sync; the token waits for it.
        pending = true;
    }

    if (!pending) {
        // An empty token from the server is stored as none.
        col->setToken(changes.token.isEmpty() ? Text() : Text(changes.token));
        col->setSynced(now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        const Records::WriteResult w = collections.save(*col);
        if (!w.ok)
            return failDb(w.message);
    }
    return true;
}

} // namespace Sync
