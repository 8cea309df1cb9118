// Rows as the resources the sync sends and back again: a visit's VEVENT with its reminder as a
// VALARM, a contact's card with the resource's own UID, and the forms whose digests tell a
// changed row.
#include "records/ContactRecord.h"
#include "records/VisitRecord.h"
#include "sync/SyncMapping.h"

#include <QTest>

using namespace Sync;
using Records::ContactRecord;
using Records::VisitRecord;

namespace {
VisitRecord visit() {
    VisitRecord v;
    v.setKey(7);
    v.setVisitedCompany(QStringLiteral("12:华南贸易有限公司"));
    v.setVisitedPerson(QStringLiteral("王经理"));
    v.setCompany(QStringLiteral("3:本公司"));
    v.setImplementers(QStringLiteral("张三/李四"));
    v.setResponsible(QStringLiteral("张三"));
    v.setRecorded(QStringLiteral("2026-01-02"));
    v.setDone(QStringLiteral("未完成"));
    v.setImportance(QStringLiteral("重要"));
    v.setWorkStart(QStringLiteral("2026-03-10"));
    v.setWorkEnd(QStringLiteral("2026-03-12"));
    v.setRemind(QStringLiteral("需要提醒"));
    v.setRemindStart(QStringLiteral("2026-03-07"));
    v.setRemindEnd(QStringLiteral("2026-03-09"));
    v.setIntent(QStringLiteral("续签合同"));
    v.setPlan(QStringLiteral("第一步：报价\n第二步：谈判"));
    v.setResult(QStringLiteral("对方同意，价格：九折"));
    return v;
}
} // namespace

class tst_SyncMapping : public QObject {
    Q_OBJECT

private slots:
    // Every column the event carries comes back; companies by name, 登记时间 not at all.
    void visitRoundTrip_data() {
        QTest::addColumn<bool>("remind");
        QTest::newRow("with a reminder") << true;
        QTest::newRow("without") << false;
    }
    void visitRoundTrip() {
        QFETCH(bool, remind);
        VisitRecord v = visit();
        if (!remind) {
            v.setRemind(QStringLiteral("不需提醒"));
            v.setRemindStart(std::nullopt);
            v.setRemindEnd(std::nullopt);
        }
        const QByteArray text =
            visitCalendar(v, QStringLiteral("abc-123"), QDateTime(QDate(2026, 1, 5), QTime(8, 0), Qt::UTC));
        QVERIFY(text.startsWith("BEGIN:VCALENDAR"));
        QCOMPARE(text.contains("BEGIN:VALARM"), remind);
        VisitRecord back;
        QString uid, error;
        QVERIFY2(readVisitEvent(text, &back, &uid, &error), qPrintable(error));
        QCOMPARE(uid, QStringLiteral("abc-123"));
        QCOMPARE(back.visitedCompany(), QStringLiteral("华南贸易有限公司"));
        QCOMPARE(back.company(), QStringLiteral("本公司"));
        QVERIFY(!back.recorded());
        for (int c : {1, 3, 4, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15})
            QCOMPARE(back.value(c), v.value(c));
        // The same form either way: the row read back counts as unchanged.
        back.setVisitedCompany(v.visitedCompany());
        back.setCompany(v.company());
        back.setRecorded(v.recorded());
        QCOMPARE(visitForm(back), visitForm(v));
    }

    // An event made by another program: its summary, whole days, an alarm given as a date-time.
    void foreignEvent() {
        const QByteArray text =
            "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//x//EN\r\nBEGIN:VEVENT\r\n"
            "UID:phone-1\r\nDTSTAMP:20260101T000000Z\r\nDTSTART;VALUE=DATE:20260410\r\n"
            "DTEND;VALUE=DATE:20260411\r\nSUMMARY:见客户\r\nBEGIN:VALARM\r\nACTION:DISPLAY\r\n"
            "TRIGGER;VALUE=DATE-TIME:20260409T010000Z\r\nDESCRIPTION:x\r\nEND:VALARM\r\n"
            "END:VEVENT\r\nEND:VCALENDAR\r\n";
        VisitRecord v;
        QString uid, error;
        QVERIFY2(readVisitEvent(text, &v, &uid, &error), qPrintable(error));
        QCOMPARE(v.intent(), QStringLiteral("见客户"));
        QCOMPARE(v.workStart(), QStringLiteral("2026-04-10"));
        QCOMPARE(v.workEnd(), QStringLiteral("2026-04-10"));
        QCOMPARE(v.remindStart(), QStringLiteral("2026-04-09"));
        QCOMPARE(v.remindEnd(), QStringLiteral("2026-04-09"));
        QVERIFY(!readVisitEvent("BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n", &v, &uid, &error));
        QVERIFY(!error.isEmpty());
    }

    // The card keeps the resource's UID; the form has none, so a new key changes nothing.
    void contactCardUid() {
        ContactRecord c;
        c.setKey(5);
        c.setName(QStringLiteral("陈小明"));
        c.setMobile(QStringLiteral("13800000000"));
        c.setCompanyName(QStringLiteral("远方贸易公司"));
        c.setCompanyId(QStringLiteral("9"));
        const QByteArray card = contactCard(c, QStringLiteral("9b2f-uid"));
        QVERIFY(card.contains("\r\nUID:9b2f-uid\r\n"));
        QVERIFY(!card.contains("contact-5@tobrin"));
        ContactRecord back;
        QString uid, error;
        QVERIFY2(readContactCard(card, &back, &uid, &error), qPrintable(error));
        QCOMPARE(uid, QStringLiteral("9b2f-uid"));
        QCOMPARE(back.companyName(), QStringLiteral("远方贸易公司"));
        QVERIFY(!back.companyId());
        ContactRecord other = c;
        other.setKey(6);
        QCOMPARE(contactForm(other), contactForm(c));
        other.setMobile(QStringLiteral("13900000000"));
        QVERIFY(contactForm(other) != contactForm(c));
    }
};

QTEST_GUILESS_MAIN(tst_SyncMapping)
#include "tst_SyncMapping.moc"
