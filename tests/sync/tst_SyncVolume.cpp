// A thousand contacts up from one database into a real Radicale and down into a second database
// that syncs the same address book. (Radicale looks through the whole collection for each new
// card's UID, so this takes most of a minute.)
#include "core/Database.h"
#include "core/DatabaseKey.h"
#include "core/SqlCipher.h"
#include "core/modDBCommand.h"
#include "records/ContactRecord.h"
#include "sync/SyncEngine.h"
#include "tests/support/BulkRows.h"
#include "tests/support/Radicale.h"
#include "tests/support/TempHome.h"

#include <QTest>

using namespace Sync;
using Records::ContactRecord;
using Records::ContactStore;

// Skipped, not failed, when Radicale cannot be run here, using the reason the helper reports.
class tst_SyncVolume : public QObject {
    Q_OBJECT

private slots:
    void thousandContactsUpAndDown() {
        Radicale server;
        if (!server.skipReason().isEmpty())
            QSKIP(qPrintable(server.skipReason()));
        QVERIFY2(server.start(), qPrintable(server.error()));
        const QString book = server.makeAddressBook(QStringLiteral("contacts"), QStringLiteral("联系人"));
        QVERIFY(!book.isEmpty());
        TempHome home;
        QVERIFY(home.ok());
        QString e;
        QVERIFY2(BulkRows::addContacts(home.db(), 1000, 7, &e), qPrintable(e));
        // The shared connection sees the contacts BulkRows just wrote; that database is the one
        // that uploads.
        sqlite3* db = Database::shared(ConnectionString(), &e);
        QVERIFY2(db, qPrintable(e));
        // Each run builds its own client and engine over the given connection, so the runs share
        // nothing but the server and the database.
        const auto sync = [&](sqlite3* on) {
            DavClient client(server.url(), server.user(), server.password());
            Engine engine(client, on);
            return engine.run(book, QString());
        };
        // One line per contact, with its fields joined by '|' and missing optional fields left
        // empty, then sorted. This makes two databases compare by content, whatever order their
        // rows come in.
        const auto contacts = [](sqlite3* on) {
            QStringList out;
            for (const ContactRecord& c : ContactStore(on).list())
                out << *c.name() + u'|' + c.mobile().value_or(QString()) + u'|' +
                           c.companyName().value_or(QString()) + u'|' + c.birthday().value_or(QString());
            out.sort();
            return out;
        };
        const QStringList here = contacts(db);
        QCOMPARE(here.size(), 1000);

        const Report up = sync(db);
        QVERIFY2(up.ok, qPrintable(up.summary()));
        QCOMPARE(up.uploaded, 1000);

        QTemporaryDir otherFolder;
        // The second data file starts without these contacts, so its first sync can only download.
        QVERIFY2(TempHome::initDb(otherFolder.path(), false, &e), qPrintable(e));
        SqlCipher::DbHandle other = SqlCipher::open(otherFolder.path() + QStringLiteral("/Tobrin.dat"),
                                                    DatabaseKey::fixedKey(), false, &e);
        QVERIFY2(other, qPrintable(e));
        // All 1000 cards must come down and none go up, and the rows must match the first database
        // field for field.
        const Report down = sync(other.get());
        QVERIFY2(down.ok, qPrintable(down.summary()));
        QCOMPARE(down.downloaded, 1000);
        QCOMPARE(down.uploaded, 0);
        QCOMPARE(contacts(other.get()), here);

        // Both then agree with the server.
        const Report again = sync(other.get());
        // A second run on each side moves nothing: neither database sees the other's data as a
        // change.
        QCOMPARE(again.uploaded + again.downloaded, 0);
        const Report first = sync(db);
        QCOMPARE(first.uploaded + first.downloaded, 0);
    }
};

QTEST_GUILESS_MAIN(tst_SyncVolume)
#include "tst_SyncVolume.moc"
