// The demo file's contacts, and some with hostile text, exported as vCard and imported into an
// empty file: every column comes back, Null apart from empty, the company found by its name.
#include "interop/Export.h"
#include "interop/Import.h"
#include "records/CompanyRecord.h"
#include "records/ContactRecord.h"
#include "tests/support/TempHome.h"

#include <QHash>
#include <QTemporaryDir>
#include <QTest>

using Records::ContactRecord;

namespace {

// Present text is shown in quotes and absent text as Null, so a failure message tells an empty
// string (“”) apart from a missing value.
QString show(const Records::Text& t) {
    return t ? QStringLiteral("“%1”").arg(*t) : QStringLiteral("Null");
}

// Company names by key in the open file.
QHash<qint64, QString> companies() {
    // Keys are numbered separately in each file, so rows are compared through company names; a
    // company without a name maps to an empty string.
    QHash<qint64, QString> names;
    for (const auto& c : Records::CompanyStore().list())
        names.insert(c.key(), c.name().value_or(QString()));
    return names;
}

} // namespace

class tst_VCardRoundTrip : public QObject {
    Q_OBJECT
private slots:
    void everyColumnComesBack();
};

void tst_VCardRoundTrip::everyColumnComesBack() {
    // The vCard goes in a directory outside both homes so it is still there after the demo home is
    // gone at the end of the block.
    QTemporaryDir out;
    QVERIFY(out.isValid());
    const QString path = out.filePath(QStringLiteral("all.vcf"));
    QList<ContactRecord> before;
    QHash<qint64, QString> companiesBefore;
    {
        // The demo home lives only inside this block; everything the later checks need is copied
        // out to before, companiesBefore and path first.
        TempHome demo(TempHome::Demo);
        QVERIFY(demo.ok());
        // value(0) is the first company, or a default-constructed record if the demo file had
        // none.
        const auto company = Records::CompanyStore().list().value(0);
        ContactRecord hostile;
        hostile.setName(QStringLiteral("逗号,分号;反斜杠\\ 😀"));
        hostile.setNote(QStringLiteral("第一行\n第二行, ; \\n 不是换行\n\n末尾 👍🏽"));
        // An empty home address next to the Null street-level columns of the same ADR property, so
        // empty and Null must survive side by side.
        hostile.setHomeAddress(QString()); // empty beside Null columns of the same ADR
        hostile.setCity(QStringLiteral("广州"));
        hostile.setKind(QStringLiteral("客户/朋友,同学"));
        hostile.setSex(QStringLiteral("保密"));
        hostile.setIm(QStringLiteral("QQ:123;微信:abc"));
        hostile.setCompanyId(QString::number(company.key()));
        hostile.setCompanyName(company.name());
        hostile.setDepartment(QString());
        // A leap day, so a date that is valid only in leap years must come back unchanged.
        hostile.setBirthday(QStringLiteral("2000-02-29"));
        hostile.setBirthdayRemind(QStringLiteral("提醒"));
        const auto w = Records::ContactStore().insert(hostile);
        QVERIFY2(w.ok, qPrintable(w.message));
        // The snapshot is taken after the insert, so it includes the hostile contact and the
        // export count must equal it.
        before = Records::ContactStore().list().toList();
        companiesBefore = companies();
        const auto r = Interop::exportVCard(path, {}, AtomicFile::Existing::Keep);
        QVERIFY2(r.ok, qPrintable(r.error));
        QCOMPARE(r.contacts, before.size());
    }
    // Over 50 rows proves the demo data was really loaded and exported, not just the one hostile
    // contact.
    QVERIFY(before.size() > 50);

    TempHome empty;
    QVERIFY(empty.ok());
    Interop::Source source = Interop::openSource(path);
    QVERIFY2(source.error.isEmpty(), qPrintable(source.error));
    QCOMPARE(source.format, Interop::Format::VCard);
    // An empty mapping, since a vCard's properties map to columns without any user choice.
    Interop::Plan plan = Interop::makePlan(source, {});
    QVERIFY2(plan.problems.isEmpty(), qPrintable(plan.problems.value(0).reason));
    // Cuts must be empty: no value may be shortened on import.
    QVERIFY2(plan.cuts.isEmpty(), qPrintable(plan.cuts.join(u'\n')));
    const auto outcome = Interop::applyPlan(plan, path, Interop::Format::VCard);
    QVERIFY2(outcome.ok, qPrintable(outcome.error));
    QCOMPARE(outcome.contacts, before.size());

    // Rows are paired by position, so the import must keep the order in which the export wrote
    // them.
    const QList<ContactRecord> after = Records::ContactStore().list().toList();
    const QHash<qint64, QString> companiesAfter = companies();
    QCOMPARE(after.size(), before.size());
    const QStringList& cols = ContactRecord::definition().columns;
    // If the column is not found, indexOf gives -1, no column matches it, and every column is
    // compared as plain text.
    const int companyKey = cols.indexOf(QStringLiteral("企业编号"));
    for (int row = 0; row < before.size(); ++row) {
        for (int i = 0; i < cols.size(); ++i) {
            Records::Text want = before[row].value(i), got = after[row].value(i);
            if (i == companyKey) { // a number of each file: compare the companies' names
                // Null stays Null; a present key becomes its company's name, or an empty string if
                // the key is unknown in that file.
                want = want ? Records::Text(companiesBefore.value(want->toLongLong())) : want;
                got = got ? Records::Text(companiesAfter.value(got->toLongLong())) : got;
            }
            QVERIFY2(got == want, qPrintable(QStringLiteral("row %1 (%2), %3: %4, expected %5")
                                                 .arg(row + 1)
                                                 .arg(before[row].name().value_or(QString()), cols[i],
                                                      show(got), show(want))));
        }
    }
}

QTEST_GUILESS_MAIN(tst_VCardRoundTrip)
#include "tst_VCardRoundTrip.moc"
