// The two-way sync against a real Radicale: the demo data going up, cards coming down, conflicts
// and their answers, deletions on either side, a server gone in the middle. (A thousand contacts
// between two databases: tst_SyncVolume.)
#include "core/Database.h"
#include "core/DatabaseKey.h"
#include "core/SqlCipher.h"
#include "core/modDBCommand.h"
#include "records/CompanyRecord.h"
#include "records/ContactRecord.h"
#include "records/VisitRecord.h"
#include "sync/SyncEngine.h"
#include "sync/SyncMapping.h"
#include "sync/SyncState.h"
#include "tests/support/Radicale.h"
#include "tests/support/TempHome.h"

#include <QTest>

using namespace Sync;
using Records::ContactRecord;
using Records::ContactStore;
using Records::VisitRecord;
using Records::VisitStore;

namespace {

// Answers as the test says, and notes what was asked.
struct Answers : Questions {
    // Unless a test sets them, every deletion is answered Later and every conflict left Open.
    Deletions deletions = Deletions::Later;
    Conflict::Choice choice = Conflict::Open;
    QList<Deletion> deletionsAsked;
    QList<Conflict> conflictsAsked;
    // Records each batch asked about so tests can count it, and answers every batch with the
    // single value in deletions.
    Deletions confirmDeletions(const QList<Deletion>& rows) override {
        deletionsAsked << rows;
        return deletions;
    }
    // Conflicts are copied before any choice is made, so conflictsAsked holds them undecided; with
    // Open nothing is chosen and the list goes back unchanged.
    void resolveConflicts(QList<Conflict>& conflicts) override {
        conflictsAsked << conflicts;
        for (Conflict& c : conflicts)
            if (choice != Conflict::Open)
                c.chooseAll(choice);
    }
};

// The resources of a collection as a second client sees them: href → text.
QMap<QString, QByteArray> onServer(const Radicale& server, const QString& collection) {
    // A client of its own, apart from the Engine's, so what it reads depends only on the server.
    DavClient client(server.url(), server.user(), server.password());
    Changes changes;
    DavError e;
    QMap<QString, QByteArray> out;
    // Asks for changes from an empty starting token, then fetches every href listed as changed. If
    // either request fails the map comes back empty, so a size comparison sees zero.
    if (!client.changes(collection, QString(), &changes, &e))
        return out;
    QStringList hrefs;
    for (const Resource& r : changes.changed)
        hrefs << r.href;
    QList<Fetched> fetched;
    if (!client.fetch(collection, hrefs, &fetched, &e))
        return out;
    for (const Fetched& f : fetched)
        out.insert(f.href, f.data);
    return out;
}

QMap<QString, ContactRecord> contactsOnServer(const Radicale& server, const QString& book) {
    QMap<QString, ContactRecord> out;
    const auto all = onServer(server, book);
    for (auto it = all.constBegin(); it != all.constEnd(); ++it) {
        ContactRecord c;
        QString uid, e;
        // Cards that fail to parse are dropped, so the map counts readable cards only.
        if (readContactCard(*it, &c, &uid, &e))
            out.insert(it.key(), c);
    }
    return out;
}

// A card's line replaced as another program would edit it.
QByteArray edited(QByteArray card, const QByteArray& property, const QByteArray& value) {
    // The search includes the preceding line break so the property matches only at a line start;
    // if it is absent, a new line is added before END:VCARD.
    const qsizetype at = card.indexOf("\r\n" + property);
    if (at < 0)
        return card.replace("END:VCARD", property + ':' + value + "\r\nEND:VCARD");
    // The whole line except its CRLF is replaced: with "\r\nTITLE:A\r\n" found at 10, the line
    // runs from 12 to the CRLF at 19, so the 7 bytes "TITLE:A" become property:value.
    const qsizetype end = card.indexOf("\r\n", at + 2);
    card.replace(at + 2, end - at - 2, property + ':' + value);
    return card;
}

QByteArray newCard(const QString& uid, const QString& name, const QString& org, const QString& mobile) {
    // The name fills both FN and the family part of N. arg() with four strings substitutes in one
    // pass, so a value containing %3 is not replaced again.
    return QStringLiteral("BEGIN:VCARD\r\nVERSION:3.0\r\nUID:%1\r\nFN:%2\r\nN:%2;;;;\r\nORG:%3\r\n"
                          "TEL;TYPE=CELL:%4\r\nEND:VCARD\r\n")
        .arg(uid, name, org, mobile)
        .toUtf8();
}

} // namespace

class tst_SyncEngine : public QObject {
    Q_OBJECT

    std::unique_ptr<Radicale> server;
    std::unique_ptr<TempHome> home;
    QString book, calendar;
    // The shared connection fresh() gets from Database; the Engine syncs it unless a test passes
    // another database.
    sqlite3* db = nullptr;

    // A fresh server with an address book and a calendar, and a fresh demo database.
    bool fresh() {
        // A skip reason is kept in skip so FRESH() skips; other failures leave skip empty and
        // FRESH() fails with server->error().
        server = std::make_unique<Radicale>();
        if (!server->skipReason().isEmpty()) {
            skip = server->skipReason();
            return false;
        }
        // The old home is destroyed before the new one is built, so two homes never exist at once.
        home.reset();
        home = std::make_unique<TempHome>(TempHome::Demo);
        if (!home->ok() || !server->start())
            return false;
        book = server->makeAddressBook(QStringLiteral("contacts"), QStringLiteral("联系人"));
        calendar = server->makeCalendar(QStringLiteral("visits"), QStringLiteral("拜访"));
        QString e;
        db = Database::shared(ConnectionString(), &e);
        return db && !book.isEmpty() && !calendar.isEmpty();
    }
    QString skip;

    // Each call builds a new client and Engine. A null questions means nobody can be asked, on
    // replaces db, and setUp may adjust the Engine before run() syncs both collections.
    Report sync(Questions* questions = nullptr, sqlite3* on = nullptr,
                const std::function<void(Engine&)>& setUp = {}) {
        DavClient client(server->url(), server->user(), server->password());
        Engine engine(client, on ? on : db);
        engine.setQuestions(questions);
        if (setUp)
            setUp(engine);
        return engine.run(book, calendar);
    }

    // The resource a row went to, as the state has it.
    QString hrefOf(qint64 key, const QString& collection) {
        // Returns the error text when the state can't be read, and an empty string when no
        // resource is linked to key.
        QList<ResourceRecord> states;
        QString e;
        if (!ResourceStore(db).ofCollection(collection, &states, &e))
            return e;
        for (const ResourceRecord& s : states)
            if (s.local() == key)
                return *s.href();
        return {};
    }

    QMap<qint64, ContactRecord> contactsHere(sqlite3* on = nullptr) {
        QMap<qint64, ContactRecord> out;
        for (const ContactRecord& c : ContactStore(on ? on : db).list())
            out.insert(c.key(), c);
        return out;
    }

// Unlike READY(), a bare if without braces; it must sit directly in a test slot, since QSKIP and
// QFAIL return from there.
#define FRESH()                                                                                              \
    if (!fresh()) {                                                                                          \
        if (!skip.isEmpty())                                                                                 \
            QSKIP(qPrintable(skip));                                                                         \
        QFAIL(                                                                                               \
            qPrintable(QStringLiteral("no server or database: ") + (server ? server->error() : QString()))); \
    }

private slots:
    // Qt Test calls this after each test function and each data row, so every row starts from a
    // fresh server and home.
    void cleanup() {
        home.reset();
        server.reset();
    }

    // The demo data goes up whole: every contact as a card with its values, every visit as an
    // event; a second sync then has nothing to do.
    void firstSyncUp() {
        FRESH();
        const Report r = sync();
        QVERIFY2(r.ok, qPrintable(r.summary()));
        const auto here = contactsHere();
        const auto cards = contactsOnServer(*server, book);
        // Equal counts, together with every contact's href being found among the cards, mean each
        // row went up exactly once.
        QCOMPARE(cards.size(), here.size());
        QVERIFY(here.size() > 0);
        for (const ContactRecord& c : here) {
            const QString href = hrefOf(c.key(), book);
            QVERIFY2(cards.contains(href), qPrintable(*c.name()));
            const ContactRecord& s = cards[href];
            for (int i = 0; i < c.values().size(); ++i)
                if (i != 17) // 企业编号 is this database's number
                    QCOMPARE(s.value(i).value_or(QString()), c.value(i).value_or(QString()));
        }
        const QVector<VisitRecord> visits = VisitStore(db).list();
        const auto events = onServer(*server, calendar);
        QCOMPARE(events.size(), visits.size());
        QStringList persons;
        // Each event becomes one string of visited person, start and reminder start; expected
        // strings are built the same way from local visits, and sorting both removes any reliance
        // on order.
        for (const QByteArray& data : events) {
            VisitRecord v;
            QString uid, e;
            QVERIFY2(readVisitEvent(data, &v, &uid, &e), qPrintable(e));
            persons << *v.visitedPerson() + *v.workStart() + v.remindStart().value_or(QString());
        }
        QStringList expected;
        // The expected person is companyOfVisit() of the stored visitedPerson, and a reminder
        // start is expected only when remind holds the value that asks for a reminder.
        for (const VisitRecord& v : visits)
            expected << companyOfVisit(v.visitedPerson()) + *v.workStart() +
                            (v.remind() == QStringLiteral("需要提醒") ? v.remindStart().value_or(QString())
                                                                      : QString());
        persons.sort();
        expected.sort();
        QCOMPARE(persons, expected);
        // Every contact and every visit counts as one upload.
        QCOMPARE(r.uploaded, here.size() + visits.size());

        // With the state now recorded, a repeat run moves nothing either way.
        const Report again = sync();
        QVERIFY2(again.ok, qPrintable(again.summary()));
        QCOMPARE(again.uploaded, 0);
        QCOMPARE(again.downloaded, 0);
    }

    // A second database holding the same rows joins the collection: each row is linked to its
    // card or event, none copied either way; a row only here still goes up.
    void sameRowsLinkedOnFirstSync() {
        FRESH();
        QVERIFY(sync().ok);
        const int cards = int(contactsOnServer(*server, book).size());
        const int events = int(onServer(*server, calendar).size());
        QTemporaryDir otherFolder;
        QString e;
        // A second demo database in its own folder, opened with the fixed key: the same rows as db
        // but no sync state.
        QVERIFY2(TempHome::initDb(otherFolder.path(), true, &e), qPrintable(e));
        // other is declared after otherFolder, so it is destroyed first and the file closes before
        // the folder is removed.
        SqlCipher::DbHandle other = SqlCipher::open(otherFolder.path() + QStringLiteral("/Tobrin.dat"),
                                                    DatabaseKey::fixedKey(), false, &e);
        QVERIFY2(other, qPrintable(e));
        const auto before = contactsHere(other.get());
        ContactRecord extra;
        extra.setName(QStringLiteral("只在这里"));
        QVERIFY(ContactStore(other.get()).insert(extra).ok);

        const Report r = sync(nullptr, other.get());
        QVERIFY2(r.ok, qPrintable(r.summary()));
        // No downloads and one upload mean every demo row was matched to its existing card or
        // event, and only the extra contact went up.
        QCOMPARE(r.downloaded, 0);
        QCOMPARE(r.uploaded, 1);
        QCOMPARE(contactsHere(other.get()).size(), before.size() + 1);
        QCOMPARE(int(contactsOnServer(*server, book).size()), cards + 1);
        QCOMPARE(int(onServer(*server, calendar).size()), events);
        // The links made by the first run are kept, so the next run has nothing to send or fetch.
        const Report again = sync(nullptr, other.get());
        QCOMPARE(again.uploaded + again.downloaded, 0);
    }

    // Cards made by another program come down; the company is found by its name, or made.
    void serverCardComesDown() {
        FRESH();
        QVERIFY(sync().ok);
        // A company already in the demo data gives the known name for the first card.
        const QString known = *Records::CompanyStore(db).list().first().name();
        QCOMPARE(server->put(book + QStringLiteral("phone-1.vcf"),
                             newCard(QStringLiteral("phone-1"), QStringLiteral("新同事甲"), known,
                                     QStringLiteral("13900000001"))),
                 201);
        QCOMPARE(server->put(book + QStringLiteral("phone-2.vcf"),
                             newCard(QStringLiteral("phone-2"), QStringLiteral("新同事乙"),
                                     QStringLiteral("远方贸易公司"), QStringLiteral("13900000002"))),
                 201);
        const int companiesBefore = Records::CompanyStore(db).list().size();
        const Report r = sync();
        QVERIFY2(r.ok, qPrintable(r.summary()));
        QCOMPARE(r.downloaded, 2);
        QCOMPARE(r.uploaded, 0);
        const auto companies = Records::CompanyStore(db).list();
        // Exactly one company is added, for the unknown name; the known name reuses its row.
        QCOMPARE(companies.size(), companiesBefore + 1);
        // Keys are stored as strings because companyId() holds the key as text.
        QHash<QString, QString> companyKey;
        for (const auto& c : companies)
            companyKey.insert(*c.name(), QString::number(c.key()));
        int found = 0;
        for (const ContactRecord& c : contactsHere()) {
            if (c.name() == QStringLiteral("新同事甲")) {
                QCOMPARE(c.mobile(), QStringLiteral("13900000001"));
                QCOMPARE(*c.companyId(), companyKey.value(known));
                ++found;
            } else if (c.name() == QStringLiteral("新同事乙")) {
                QCOMPARE(*c.companyId(), companyKey.value(QStringLiteral("远方贸易公司")));
                ++found;
            }
        }
        QCOMPARE(found, 2);
        // Its state came with it: nothing to send back, the server keeps the other program's UID.
        const Report again = sync();
        QCOMPARE(again.uploaded, 0);
        // The card is still under its original href, so it was not rewritten under a name of the
        // engine's own.
        QVERIFY(server->get(book + QStringLiteral("phone-2.vcf"), nullptr) == 200);
    }

    // A contact edited on both sides: a conflict, field by field; each answer is applied to
    // both sides, an open one stays for the next sync.
    void editOnBothSides_data() {
        // The choice travels as an int through the data column and is cast back to
        // Conflict::Choice in the test.
        QTest::addColumn<int>("choice");
        QTest::newRow("keep local") << int(Conflict::Local);
        QTest::newRow("take server") << int(Conflict::Server);
        QTest::newRow("left open") << int(Conflict::Open);
    }
    void editOnBothSides() {
        QFETCH(int, choice);
        FRESH();
        QVERIFY(sync().ok);
        ContactRecord c = contactsHere().first();
        const QString href = hrefOf(c.key(), book);
        QByteArray card, etag;
        QCOMPARE(server->get(href, &card, &etag), 200);
        // The server copy gets one number, written with its etag, and the local row another, so
        // both differ from the last synced state.
        QCOMPARE(server->put(href, edited(card, "TEL;TYPE=cell", "13911112222"), nullptr, etag) / 100, 2);
        c.setMobile(QStringLiteral("13700003333"));
        c.setDuty(QStringLiteral("总监")); // changed here only: not a difference to decide
        QVERIFY(ContactStore(db).update(c).ok);

        Answers answers;
        answers.choice = Conflict::Choice(choice);
        const Report r = sync(&answers);
        QVERIFY2(r.ok, qPrintable(r.summary()));
        QCOMPARE(r.conflicts, 1);
        QCOMPARE(answers.conflictsAsked.size(), 1);
        const Conflict& asked = answers.conflictsAsked.first();
        QCOMPARE(asked.localKey, c.key());
        // Fields are listed by label; the mobile's index, found by label, indexes differs, local
        // and server.
        const int mobile = int(asked.fields.indexOf(QStringLiteral("手机号码")));
        QVERIFY(asked.differs[mobile]);
        QCOMPARE(asked.local[mobile], QStringLiteral("13700003333"));
        QCOMPARE(asked.server[mobile], QStringLiteral("13911112222"));

        const auto mobileOnServer = [&] { return contactsOnServer(*server, book).value(href).mobile(); };
        const ContactRecord after = *ContactStore(db).find(c.key());
        if (choice == Conflict::Open) {
            // An open conflict is reported by the contact's name, and each side keeps its own
            // number.
            QCOMPARE(r.openConflicts, QStringList{*c.name()});
            QCOMPARE(after.mobile(), QStringLiteral("13700003333"));
            QCOMPARE(mobileOnServer(), QStringLiteral("13911112222"));
            // Asked again next time, and then settled.
            Answers later;
            later.choice = Conflict::Server;
            // The same conflict is asked once more; answering Server puts the server's number in
            // the local row.
            const Report next = sync(&later);
            QCOMPARE(later.conflictsAsked.size(), 1);
            QVERIFY(next.openConflicts.isEmpty());
            QCOMPARE(ContactStore(db).find(c.key())->mobile(), QStringLiteral("13911112222"));
        } else if (choice == Conflict::Local) {
            QCOMPARE(after.mobile(), QStringLiteral("13700003333"));
            QCOMPARE(mobileOnServer(), QStringLiteral("13700003333"));
        } else {
            QCOMPARE(after.mobile(), QStringLiteral("13911112222"));
            QCOMPARE(mobileOnServer(), QStringLiteral("13911112222"));
        }
        // Nothing is left over: the next sync finds both sides agreeing.
        Answers none;
        // Whatever the answer, a further run neither asks nor transfers, and the local mobile
        // equals the server's.
        const Report settled = sync(&none);
        QVERIFY(none.conflictsAsked.isEmpty());
        QCOMPARE(settled.uploaded, 0);
        QCOMPARE(settled.downloaded, 0);
        QCOMPARE(ContactStore(db).find(c.key())->mobile(), mobileOnServer());
    }

    // Cards deleted on the server: asked first; confirmed they go here too, declined they stay
    // and go up again; without anyone to ask they wait.
    void deleteOnServer_data() {
        QTest::addColumn<int>("answer"); // 1 yes, 0 no, -1 nobody asked
        QTest::newRow("confirmed") << 1;
        QTest::newRow("declined") << 0;
        QTest::newRow("nobody to ask") << -1;
    }
    void deleteOnServer() {
        QFETCH(int, answer);
        FRESH();
        QVERIFY(sync().ok);
        const auto here = contactsHere();
        const ContactRecord first = here.first(), last = here.last();
        const QStringList names{*first.name(), *last.name()};
        // The first and last contacts are removed from the server, so two deletions are waiting.
        QCOMPARE(server->remove(hrefOf(first.key(), book)) / 100, 2);
        QCOMPARE(server->remove(hrefOf(last.key(), book)) / 100, 2);
        const int before = here.size();

        Answers answers;
        // For -1 this object is filled but not passed: setQuestions receives nullptr.
        answers.deletions = answer == 1 ? Questions::Deletions::Delete : Questions::Deletions::Keep;
        const Report r = sync(answer < 0 ? nullptr : &answers);
        QVERIFY2(r.ok, qPrintable(r.summary()));
        const auto after = contactsHere();
        if (answer >= 0) {
            QCOMPARE(answers.deletionsAsked.size(), 2);
            // Deletions are compared by title, both lists sorted, against the names of the two
            // removed contacts.
            QStringList asked{answers.deletionsAsked[0].title, answers.deletionsAsked[1].title};
            asked.sort();
            QStringList sorted = names;
            sorted.sort();
            QCOMPARE(asked, sorted);
        }
        if (answer == 1) {
            QCOMPARE(r.deletedHere, 2);
            QCOMPARE(after.size(), before - 2);
            QVERIFY(!after.contains(first.key()) && !after.contains(last.key()));
            // The server already lacked both cards, so its count matches the local one.
            QCOMPARE(contactsOnServer(*server, book).size(), before - 2);
        } else if (answer == 0) {
            QCOMPARE(after.size(), before);
            QCOMPARE(r.keptDeletions.size(), 2);
            // Declined deletions are reported as kept and the cards go up again, restoring the
            // server's full count.
            QCOMPARE(contactsOnServer(*server, book).size(), before);
        } else {
            QCOMPARE(after.size(), before);
            // With nobody to ask, the rows stay and both deletions are reported as pending.
            QCOMPARE(r.pendingDeletions.size(), 2);
            // Still pending: the next sync asks.
            Answers later;
            later.deletions = Questions::Deletions::Delete;
            QVERIFY(sync(&later).ok);
            QCOMPARE(later.deletionsAsked.size(), 2);
            QCOMPARE(contactsHere().size(), before - 2);
        }
    }

    // One side deletes, the other edits: the edit wins on both sides, nothing is lost.
    void deleteAgainstEdit_data() {
        QTest::addColumn<bool>("deletedHere");
        QTest::newRow("deleted here, edited there") << true;
        QTest::newRow("edited here, deleted there") << false;
    }
    void deleteAgainstEdit() {
        QFETCH(bool, deletedHere);
        FRESH();
        QVERIFY(sync().ok);
        ContactRecord c = contactsHere().first();
        const QString href = hrefOf(c.key(), book);
        if (deletedHere) {
            QByteArray card, etag;
            QCOMPARE(server->get(href, &card, &etag), 200);
            QCOMPARE(server->put(href, edited(card, "TITLE", "服务器上的职务"), nullptr, etag) / 100, 2);
            // The server card gets a new title while the local row is deleted, so the edit should
            // bring the row back here.
            QVERIFY(ContactStore(db).remove(c.key()).status == Records::DeleteStatus::Deleted);
        } else {
            QCOMPARE(server->remove(href) / 100, 2);
            c.setDuty(QStringLiteral("本机的职务"));
            QVERIFY(ContactStore(db).update(c).ok);
        }
        Answers answers;
        const Report r = sync(&answers);
        QVERIFY2(r.ok, qPrintable(r.summary()));
        // A deletion that loses to an edit is never put to the user.
        QVERIFY(answers.deletionsAsked.isEmpty());
        const QString expected =
            deletedHere ? QStringLiteral("服务器上的职务") : QStringLiteral("本机的职务");
        int here = 0;
        // Rows are matched by name and duty, not key; exactly one match on each side means the
        // edit survived without a copy.
        for (const ContactRecord& row : contactsHere())
            here += row.name() == c.name() && row.duty() == expected;
        QCOMPARE(here, 1);
        int there = 0;
        for (const ContactRecord& card : contactsOnServer(*server, book))
            there += card.name() == c.name() && card.duty() == expected;
        QCOMPARE(there, 1);
        const Report again = sync(&answers);
        // deleted() is added to the transfers, so the settled run must neither move nor delete
        // anything.
        QCOMPARE(again.uploaded + again.downloaded + again.deleted(), 0);
    }

    // A row deleted here is deleted on the server; a visit too.
    void localDeleteReachesServer() {
        FRESH();
        QVERIFY(sync().ok);
        const ContactRecord c = contactsHere().first();
        const QString href = hrefOf(c.key(), book);
        QVERIFY(ContactStore(db).remove(c.key()).status == Records::DeleteStatus::Deleted);
        const VisitRecord v = VisitStore(db).list().first();
        QVERIFY(VisitStore(db).remove(v.key()).status == Records::DeleteStatus::Deleted);
        // Counted before the sync, so exactly one event fewer is expected after it.
        const int events = onServer(*server, calendar).size();
        const Report r = sync();
        QVERIFY2(r.ok, qPrintable(r.summary()));
        // One contact and one visit make two deletions on the server.
        QCOMPARE(r.deletedThere, 2);
        QCOMPARE(server->get(href, nullptr), 404);
        QCOMPARE(onServer(*server, calendar).size(), events - 1);
    }

    // The server stops after some uploads: the sync fails in plain words, what was sent is
    // recorded, and the next sync sends the rest once.
    void serverStopsMidSync() {
        FRESH();
        const int contacts = contactsHere().size();
        // At least six contacts, so uploads remain after the four sent before the stop.
        QVERIFY(contacts >= 6);
        const Report broken = sync(nullptr, nullptr, [&](Engine& e) {
            // Uploads go in portions of two and the callback gets the running total, so the server
            // stops after the second portion at 4; running() keeps it from being stopped twice.
            e.setPortion(2);
            e.setAfterUploads([&](int sent) {
                if (sent >= 4 && server->running())
                    server->stop();
            });
        });
        QVERIFY(!broken.ok);
        // The failure is reported as a connection error with a message.
        QCOMPARE(broken.error.kind, DavError::Connect);
        QVERIFY(!broken.error.message.isEmpty());
        QCOMPARE(broken.uploaded, 4);
        // Every resource the state says the server has, it has.
        QVERIFY(server->start());
        QList<ResourceRecord> states;
        QString e;
        QVERIFY(ResourceStore(db).ofCollection(book, &states, &e));
        const auto cards = contactsOnServer(*server, book);
        int confirmed = 0;
        // Only states with an etag count as confirmed; each must be on the restarted server, and
        // there must be exactly 4.
        for (const ResourceRecord& s : states)
            if (s.etag()) {
                QVERIFY2(cards.contains(*s.href()), qPrintable(*s.href()));
                ++confirmed;
            }
        QCOMPARE(confirmed, 4);

        const Report next = sync();
        QVERIFY2(next.ok, qPrintable(next.summary()));
        // The rest went up once: the server ends with exactly one card per contact.
        QCOMPARE(contactsOnServer(*server, book).size(), contacts);
        QCOMPARE(sync().uploaded, 0);
    }
};

// QTEST_GUILESS_MAIN supplies main() without a GUI application; the moc include is needed for the
// Q_OBJECT class in this .cpp.
QTEST_GUILESS_MAIN(tst_SyncEngine)
#include "tst_SyncEngine.moc"
