// Contacts to vCard and the calendar to iCalendar from a real database file: what is read back is
// what the stores hold, a kept file stays, a cancel leaves nothing.
#include "interop/Export.h"
#include "interop/VCard.h"
#include "tests/records/RecordFixtures.h"
#include "tests/support/DbRows.h"
#include "tests/support/FakeClock.h"
#include "tests/support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <libical/ical.h>

using Records::ContactRecord;
using Records::ContactStore;

namespace {

// Returns an empty array if the file cannot be opened, which then fails the comparisons that
// follow.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Compares every column by position except 企业编号. On a mismatch, the message gives the column name
// and both values through show.
void compareExceptCompanyKey(const ContactRecord& got, const ContactRecord& want) {
    const QStringList& cols = ContactRecord::definition().columns;
    for (int i = 0; i < cols.size(); ++i)
        if (cols[i] != QStringLiteral("企业编号"))
            QVERIFY2(
                got.value(i) == want.value(i),
                qPrintable(
                    QStringLiteral("%1: %2 / %3").arg(cols[i], show(got.value(i)), show(want.value(i)))));
}

// Stops the whole run on a failed insert, because every test relies on the keys in m_keys.
qint64 insert(const ContactRecord& c) {
    const auto r = ContactStore().insert(c);
    if (!r.ok)
        qFatal("insert: %s", qPrintable(r.message));
    return r.key;
}

} // namespace

class tst_Export : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void everyContactComesBackAsStored();
    void chosenContactsInTheirOrder();
    void existingFileIsKeptUnlessReplaced();
    void cancelLeavesNothing();
    void calendarFromTheDatabase();

private:
    std::unique_ptr<TempHome> m_home;
    QList<qint64> m_keys;
};

// Each test gets a new home with three contacts. The first is filled with awkward values: a name
// with a space, separators and a backslash in text, a newline, an emoji, and an empty postcode as
// distinct from Null. The other two are plain, and the third adds an IM value.
void tst_Export::init() {
    m_home = std::make_unique<TempHome>();
    QVERIFY(m_home->ok());
    m_keys.clear();
    ContactRecord full = validContact(QStringLiteral("欧阳 娜娜"));
    full.setMobile(QStringLiteral("138 0000 0000"));
    full.setEmail(QStringLiteral("nana@example.com"));
    full.setHomeAddress(QStringLiteral("天河路 1 号; 3 栋, 502"));
    full.setCity(QStringLiteral("广州"));
    full.setPostCode(QString()); // empty, not Null
    full.setBirthday(QStringLiteral("1990-02-28"));
    full.setBirthdayRemind(QStringLiteral("提醒"));
    full.setKind(QStringLiteral("客户/朋友"));
    full.setCompanyName(QStringLiteral("广州远航"));
    full.setDepartment(QStringLiteral("市场部"));
    // Commas, semicolons, backslashes and newlines must be escaped in vCard text; the round trip
    // checks they come back unchanged.
    full.setNote(QStringLiteral("a,b;c\\d\n第二行 😀"));
    full.setSex(QStringLiteral("女"));
    m_keys << insert(full);
    m_keys << insert(validContact(QStringLiteral("张三")));
    ContactRecord third = validContact(QStringLiteral("李四"));
    third.setIm(QStringLiteral("QQ: 12345"));
    m_keys << insert(third);
}

void tst_Export::cleanup() {
    m_home.reset();
}

void tst_Export::everyContactComesBackAsStored() {
    const QString path = m_home->file(QStringLiteral("all.vcf"));
    QList<std::pair<qint64, qint64>> steps;
    // An empty key list exports every contact. Returning true from the callback lets the export go
    // on, and the last step must report 3 of 3.
    const auto r = Interop::exportVCard(path, {}, AtomicFile::Existing::Keep, [&](qint64 done, qint64 total) {
        steps.append({done, total});
        return true;
    });
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(r.contacts, 3);
    QVERIFY(!steps.isEmpty());
    QCOMPARE(steps.last(), (std::pair<qint64, qint64>(3, 3)));

    const Interop::ReadResult back = Interop::readVCard(readAll(path));
    QVERIFY(back.problems.isEmpty());
    QCOMPARE(back.rows.size(), 3);
    for (int i = 0; i < 3; ++i) {
        // Each read-back contact is compared with what the store holds for its key, in insertion
        // order.
        const auto stored = ContactStore().find(m_keys[i]);
        QVERIFY(stored);
        compareExceptCompanyKey(back.rows[i].contact, *stored);
    }
    QVERIFY(readAll(path).contains("UID:contact-" + QByteArray::number(m_keys[0]) + "@tobrin"));
}

void tst_Export::chosenContactsInTheirOrder() {
    const QString path = m_home->file(QStringLiteral("some.vcf"));
    // The chosen keys are exported in the order given. Key 99999 does not exist and is skipped,
    // with the note made by deleteGoneMessage.
    const auto r = Interop::exportVCard(path, {m_keys[2], 99999, m_keys[0]}, AtomicFile::Existing::Keep);
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(r.contacts, 2);
    QCOMPARE(r.notes, QStringList{ContactRecord::deleteGoneMessage(99999)});
    const Interop::ReadResult back = Interop::readVCard(readAll(path));
    QCOMPARE(back.rows.size(), 2);
    QCOMPARE(*back.rows[0].contact.name(), QStringLiteral("李四"));
    QCOMPARE(*back.rows[1].contact.name(), QStringLiteral("欧阳 娜娜"));

    // None of them there any more: nothing written, and said so.
    const QString none = m_home->file(QStringLiteral("none.vcf"));
    // When none of the keys exist, the export fails and creates no file at all.
    const auto gone = Interop::exportVCard(none, {99998, 99999}, AtomicFile::Existing::Keep);
    QVERIFY(!gone.ok);
    QVERIFY2(gone.error.contains(QStringLiteral("都已不在数据库中")), qPrintable(gone.error));
    QVERIFY(!QFile::exists(none));
}

void tst_Export::existingFileIsKeptUnlessReplaced() {
    const QString path = m_home->file(QStringLiteral("old.vcf"));
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("old content");
    }
    // With Keep, both exports refuse a file that already exists and leave its content untouched.
    // Replace then overwrites it with all three contacts.
    auto r = Interop::exportVCard(path, {}, AtomicFile::Existing::Keep);
    QVERIFY(!r.ok);
    QVERIFY2(r.error.contains(QStringLiteral("已经存在")), qPrintable(r.error));
    QCOMPARE(readAll(path), QByteArray("old content"));
    r = Interop::exportICal(path, 10, AtomicFile::Existing::Keep);
    QVERIFY(!r.ok);
    QCOMPARE(readAll(path), QByteArray("old content"));

    r = Interop::exportVCard(path, {}, AtomicFile::Existing::Replace);
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(Interop::readVCard(readAll(path)).rows.size(), 3);

    // A folder that cannot take the file: a clear message, nothing else.
    r = Interop::exportVCard(m_home->file(QStringLiteral("no/such/folder/x.vcf")), {},
                             AtomicFile::Existing::Keep);
    // A path through folders that do not exist fails with a message; it does not throw or stop the
    // run.
    QVERIFY(!r.ok);
    QVERIFY(!r.error.isEmpty());
}

void tst_Export::cancelLeavesNothing() {
    const QString folder = m_home->file(QStringLiteral("out"));
    QVERIFY(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/c.vcf");
    // A callback that returns false cancels at once. A cancel is reported through cancelled, with
    // no error text.
    auto r = Interop::exportVCard(path, {}, AtomicFile::Existing::Keep, [](qint64, qint64) { return false; });
    QVERIFY(!r.ok);
    QVERIFY(r.cancelled);
    QVERIFY(r.error.isEmpty());
    // This callback returns true until the last step, so the iCal export is cancelled at the very
    // end. The folder must then hold no file, hidden ones included, so nothing is left behind.
    r = Interop::exportICal(path, 3, AtomicFile::Existing::Keep,
                            [](qint64 done, qint64 total) { return done < total; });
    QVERIFY(r.cancelled);
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
}

void tst_Export::calendarFromTheDatabase() {
    // The fake clock fixes the present moment, so the years exported start at a known date.
    FakeClock clock(QDateTime(QDate(2026, 12, 10), QTime(9, 0)));
    Records::VisitRecord v = validVisit();
    v.setRemind(QStringLiteral("需要提醒"));
    v.setRemindStart(QStringLiteral("2026-02-27"));
    v.setRemindEnd(QStringLiteral("2026-03-01"));
    const auto visit = Records::VisitStore().insert(v);
    QVERIFY2(visit.ok, qPrintable(visit.message));

    // Festivals as the file has them: kinds A and C once each, B once a year, the others none.
    int expectedFestivalEvents = 0;
    const int years = 4;
    for (const QStringList& row : db::rows(QStringLiteral("SELECT [日期] FROM [节日]"))) {
        const QString code = row.value(0).trimmed();
        const QChar kind = code.isEmpty() ? QChar() : code.at(0);
        // Each festival code starts with its kind: A and C give one event each, and B gives one
        // per exported year. For example, a table with one A, one C and two B codes over 4 years
        // gives 1 + 1 + 2 × 4 = 10 events.
        expectedFestivalEvents += kind == u'A' || kind == u'C' ? 1 : kind == u'B' ? years : 0;
    }
    // This ensures the festival table adds more than a single B's worth of events, so the count
    // check below is not trivial.
    QVERIFY(expectedFestivalEvents > years);

    const QString path = m_home->file(QStringLiteral("cal.ics"));
    const auto r = Interop::exportICal(path, years, AtomicFile::Existing::Keep);
    QVERIFY2(r.ok, qPrintable(r.error));
    QVERIFY2(r.notes.isEmpty(), qPrintable(r.notes.join(u'\n')));
    // Only the first contact has a birthday reminder set, so there is exactly one birthday event
    // besides the visit and the festivals.
    QCOMPARE(r.events, 1 + 1 + expectedFestivalEvents); // the visit, one birthday reminded

    const QByteArray ics = readAll(path);
    // The file is parsed with libical. Each VEVENT is counted and its UID collected, and the
    // parsed tree is freed before the comparisons.
    icalcomponent* cal = icalparser_parse_string(ics.constData());
    QVERIFY(cal);
    QSet<QString> uids;
    int events = 0;
    for (icalcomponent* e = icalcomponent_get_first_component(cal, ICAL_VEVENT_COMPONENT); e;
         e = icalcomponent_get_next_component(cal, ICAL_VEVENT_COMPONENT)) {
        ++events;
        uids.insert(QString::fromUtf8(icalcomponent_get_uid(e)));
    }
    icalcomponent_free(cal);
    QCOMPARE(events, r.events);
    // The set is as large as the count only if no UID appears twice.
    QCOMPARE(uids.size(), events); // every UID once
    QVERIFY(uids.contains(QStringLiteral("visit-%1@tobrin").arg(visit.key)));
    QVERIFY(uids.contains(QStringLiteral("contact-%1-birthday@tobrin").arg(m_keys[0])));
    // The second contact has no birthday reminder, so it has no birthday event.
    QVERIFY(!uids.contains(QStringLiteral("contact-%1-birthday@tobrin").arg(m_keys[1])));
}

QTEST_GUILESS_MAIN(tst_Export)
#include "tst_Export.moc"
