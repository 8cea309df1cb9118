// A scanned card image stored beside its contact in a real database file: the bytes come back
// exactly, only what fits is written, and the image goes with its contact's row — written in the
// same transaction, dropped with the delete, neither row left when either write fails.
#include "records/CardImage.h"
#include "records/ContactRecord.h"
#include "tests/records/RecordFixtures.h"
#include "tests/support/DbRows.h"
#include "tests/support/TempHome.h"

#include <QtTest>

using namespace Records;

namespace {
// Bytes that are no text: every value, a zero among them.
CardImage image(qsizetype size, int width = 1200, int height = 720) {
    CardImage c;
    c.data.resize(size);
    for (qsizetype i = 0; i < size; ++i)
        c.data[i] = char((i * 131 + 7) & 0xff);
    c.format = QStringLiteral("JPEG");
    c.width = width;
    c.height = height;
    c.scanned = QStringLiteral("2026-12-13 09:30:00");
    return c;
}

int count(const QString& table) {
    return db::count(QStringLiteral("SELECT 1 FROM [%1]").arg(table));
}
} // namespace

class tst_CardImageStore : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void roundTripWithContact();
    void updateKeepsOrReplaces();
    void refused_data();
    void refused();
    void deletedWithContact();
    void failingWriteLeavesNeither();

private:
    std::unique_ptr<TempHome> m_home;
};

void tst_CardImageStore::init() {
    m_home = std::make_unique<TempHome>();
    QVERIFY(m_home->ok());
}

void tst_CardImageStore::cleanup() {
    m_home.reset();
}

void tst_CardImageStore::roundTripWithContact() {
    ContactRecord c = validContact();
    const CardImage stored = image(CardImage::kMaxBytes); // exactly the limit fits
    c.setCardImage(stored);
    const WriteResult w = ContactStore().insert(c);
    QVERIFY2(w.ok, qPrintable(w.message));

    QString error;
    const auto back = CardImageStore().find(w.key, &error);
    QVERIFY2(back, qPrintable(error));
    QCOMPARE(back->data.size(), stored.data.size());
    QVERIFY(*back == stored);
    QVERIFY(CardImageStore().has(w.key));

    // A contact saved without a scan has none, and reading that is no error.
    const WriteResult plain = ContactStore().insert(validContact(QStringLiteral("李四")));
    QVERIFY(plain.ok);
    QVERIFY(!CardImageStore().find(plain.key, &error));
    QVERIFY(error.isEmpty());
    QVERIFY(!CardImageStore().has(plain.key));
}

void tst_CardImageStore::updateKeepsOrReplaces() {
    ContactRecord c = validContact();
    c.setCardImage(image(5000));
    const WriteResult w = ContactStore().insert(c);
    QVERIFY(w.ok);

    // The edit form writes the row without the image: the stored one stays.
    auto edited = ContactStore().find(w.key);
    QVERIFY(edited && !edited->cardImage());
    edited->setDuty(QStringLiteral("经理"));
    QVERIFY(ContactStore().update(*edited).ok);
    QCOMPARE(CardImageStore().find(w.key)->data.size(), 5000);

    // A new scan replaces it.
    edited->setCardImage(image(3000, 600, 360));
    QVERIFY(ContactStore().update(*edited).ok);
    const auto back = CardImageStore().find(w.key);
    QCOMPARE(back->data.size(), 3000);
    QCOMPARE(back->width, 600);
    QCOMPARE(count(CardImageStore::tableName()), 1);
}

void tst_CardImageStore::refused_data() {
    QTest::addColumn<CardImage>("card");
    QTest::addColumn<QString>("message");
    QTest::newRow("one byte over") << image(CardImage::kMaxBytes + 1) << QStringLiteral("超过了 1024 KB");
    QTest::newRow("no bytes") << image(0) << QStringLiteral("名片图像是空的");
    QTest::newRow("no size") << image(100, 0, 0) << QStringLiteral("名片图像是空的");
    CardImage noFormat = image(100);
    noFormat.format.clear();
    QTest::newRow("no format") << noFormat << QStringLiteral("名片图像是空的");
}

void tst_CardImageStore::refused() {
    QFETCH(CardImage, card);
    QFETCH(QString, message);
    ContactRecord c = validContact();
    c.setCardImage(card);
    const WriteResult w = ContactStore().insert(c);
    QVERIFY(!w.ok);
    QVERIFY2(w.message.contains(message), qPrintable(w.message));
    QCOMPARE(count(QStringLiteral("联系人")), 0);
    QCOMPARE(count(CardImageStore::tableName()), 0);
}

void tst_CardImageStore::deletedWithContact() {
    ContactRecord a = validContact(), b = validContact(QStringLiteral("李四"));
    a.setCardImage(image(2000));
    b.setCardImage(image(1000));
    const WriteResult wa = ContactStore().insert(a), wb = ContactStore().insert(b);
    QVERIFY(wa.ok && wb.ok);
    QCOMPARE(ContactStore().remove(wa.key).status, DeleteStatus::Deleted);
    QVERIFY(!CardImageStore().has(wa.key));
    QVERIFY(CardImageStore().has(wb.key)); // only the deleted contact's
}

void tst_CardImageStore::failingWriteLeavesNeither() {
    ContactRecord c = validContact();
    c.setCardImage(image(4000));
    QVERIFY(m_home->raw(QStringLiteral("CREATE TRIGGER [拒绝] BEFORE INSERT ON [名片图像] BEGIN SELECT "
                                       "RAISE(ABORT, '磁盘已满'); END")));
    const WriteResult w = ContactStore().insert(c);
    QVERIFY(!w.ok);
    QVERIFY2(w.message.contains(QStringLiteral("磁盘已满")), qPrintable(w.message));
    QCOMPARE(count(QStringLiteral("联系人")), 0);
    QVERIFY(m_home->raw(QStringLiteral("DROP TRIGGER [拒绝]")));

    // In a batch, a later write failing takes back the contact and its image.
    const BatchResult b = writeBatch([&](Batch& batch) {
        ContactStore people(batch.db());
        ContactRecord nameless = validContact(QStringLiteral(""));
        return people.insert(c, batch) && people.insert(nameless, batch);
    });
    QVERIFY(!b.ok);
    QCOMPARE(b.failedRecord, 2);
    QCOMPARE(count(QStringLiteral("联系人")), 0);
    QCOMPARE(count(CardImageStore::tableName()), 0);

    // A delete whose image cannot be dropped keeps the contact too.
    const WriteResult kept = ContactStore().insert(c);
    QVERIFY(kept.ok);
    QVERIFY(m_home->raw(QStringLiteral("CREATE TRIGGER [拒绝] BEFORE DELETE ON [名片图像] BEGIN SELECT "
                                       "RAISE(ABORT, '磁盘已满'); END")));
    QCOMPARE(ContactStore().remove(kept.key).status, DeleteStatus::Failed);
    QCOMPARE(count(QStringLiteral("联系人")), 1);
    QVERIFY(CardImageStore().has(kept.key));
}

QTEST_GUILESS_MAIN(tst_CardImageStore)
#include "tst_CardImageStore.moc"
