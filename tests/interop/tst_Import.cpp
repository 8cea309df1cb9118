// The import's plan (companies matched or made, duplicates, cuts, bad rows) and its one batch:
// all of it written or, on a failure or a cancel, none of it.
#include "interop/Import.h"
#include "records/ContactRecord.h"
#include "tests/support/DbRows.h"
#include "tests/support/TempHome.h"

#include <QTest>

using namespace Interop;

namespace {

// Builds one file row for the planner; a blank mobile, company or email leaves that field unset
// instead of setting it to an empty string, so the row reads like a file whose cell was left out.
ImportRow row(int line, const QString& name, const QString& mobile = QString(),
              const QString& company = QString(), const QString& email = QString()) {
    ImportRow r;
    r.line = line;
    r.contact.setName(name);
    if (!mobile.isEmpty())
        r.contact.setMobile(mobile);
    if (!company.isEmpty())
        r.contact.setCompanyName(company);
    if (!email.isEmpty())
        r.contact.setEmail(email);
    return r;
}

// Stores a contact directly, without any import, and returns its key. Duty and hobby get fixed
// values so later checks can tell whether an update overwrote the duty from the file but kept the
// hobby, which the file never gives.
qint64 addContact(const QString& name, const QString& mobile, const QString& email = QString()) {
    Records::ContactRecord c;
    c.setName(name);
    c.setMobile(mobile);
    if (!email.isEmpty())
        c.setEmail(email);
    c.setDuty(QStringLiteral("旧职务"));
    c.setHobby(QStringLiteral("围棋"));
    return Records::ContactStore().insert(c).key;
}

// Row counts of the contact, company and import-history tables, read fresh after each step so a
// rolled-back batch shows as unchanged counts.
int contacts() {
    return db::count(QStringLiteral("select * from [联系人]"));
}
int companies() {
    return db::count(QStringLiteral("select * from [企业]"));
}
int history() {
    return db::count(QStringLiteral("select * from [导入记录]"));
}

// Three rows for a file with an existing company, a new one used twice, a duplicate by phone and
// one by mail, a row without a name.
ReadResult sampleRows() {
    ReadResult r;
    r.rows << row(2, QStringLiteral("张伟"), QStringLiteral("13800138000"), QStringLiteral("华东贸易"))
           << row(3, QStringLiteral("李娜"), QStringLiteral("13911112222"), QStringLiteral("新公司"))
           << row(4, QStringLiteral("王芳"), QString(), QStringLiteral("新公司"),
                  QStringLiteral("WF@example.com"))
           << row(5, QString(), QStringLiteral("1"))
           << row(6, QStringLiteral("赵磊"), QStringLiteral("13700000000"));
    // Only the first row carries a duty. An Update choice must lay 经理 over the stored 旧职务, while
    // Skip and Import leave 旧职务 in place.
    r.rows[0].contact.setDuty(QStringLiteral("经理"));
    r.problems << ImportProblem{7, QStringLiteral("读不懂的行")};
    return r;
}

} // namespace

class tst_Import : public QObject {
    Q_OBJECT
private slots:
    // Each row pairs raw file bytes with the format that detectFormat must report for them.
    void formats_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("format");
        QTest::newRow("vcard with bom")
            << QByteArray("\xEF\xBB\xBF\r\nBEGIN:VCARD\r\nVERSION:3.0\r\nFN:A\r\nEND:VCARD\r\n")
            << int(Format::VCard);
        QTest::newRow("csv") << QByteArray("姓名,手机\n张三,1\n") << int(Format::Csv);
        // Excel's "Unicode text": UTF-16 with a BOM, tab-separated.
        const QString tabs = QStringLiteral("\uFEFF姓名\t手机\r\n张三\t1\r\n");
        // The bytes are taken straight from QString's UTF-16 storage, two octets per unit, with
        // the BOM character at the front, so the text arrives with a BOM and tab separators.
        QTest::newRow("utf-16le text")
            << QByteArray(reinterpret_cast<const char*>(tabs.utf16()), tabs.size() * 2) << int(Format::Csv);
        // The length is given explicitly because the literal holds zero bytes, and
        // QByteArray(const char*) would stop at the first one.
        QTest::newRow("png") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) << int(Format::Unknown);
        QTest::newRow("zip without workbook")
            << QByteArray("PK\x03\x04\x14\0\0\0", 8) << int(Format::Unknown);
    }
    // openBytes must report a 无法识别 error for Unknown inputs and only for them. Both CSV inputs,
    // comma-separated UTF-8 and tab-separated UTF-16, must produce the same sure encoding, header
    // and first cell.
    void formats() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, format);
        QCOMPARE(int(detectFormat(bytes)), format);
        const Source s = openBytes(bytes, QStringLiteral("x"));
        QCOMPARE(s.error.contains(QStringLiteral("无法识别")), format == int(Format::Unknown));
        if (format == int(Format::Csv)) {
            QVERIFY(s.encoding.sure);
            QCOMPARE(s.table.header, (QStringList{"姓名", "手机"}));
            QCOMPARE(s.table.rows.value(0).value(0), QStringLiteral("张三"));
        }
    }

    void plan() {
        TempHome home;
        QVERIFY(home.ok());
        db::addCompany(QStringLiteral("华东贸易"));
        const qint64 zhang = addContact(QStringLiteral("张伟"), QStringLiteral("13800138000"));
        const qint64 wang =
            addContact(QStringLiteral("王芳"), QStringLiteral("1"), QStringLiteral("wf@example.com"));
        // A match on name alone is not enough, so row 6 stays new and its duplicateOf is 0.
        addContact(QStringLiteral("赵磊"), QStringLiteral("99999")); // same name, other phone: no duplicate

        const Plan p = makePlan(sampleRows());
        QVERIFY(p.error.isEmpty());
        QCOMPARE(p.contacts.size(), 4);
        // 新公司 is named by two rows but is listed as one new company.
        QCOMPARE(p.newCompanies, QStringList{"新公司"});
        QCOMPARE(p.matchedCompanies, QStringList{"华东贸易"});
        QCOMPARE(p.duplicates(), 2);
        QCOMPARE(p.contacts[0].duplicateOf, zhang);
        QCOMPARE(p.contacts[2].duplicateOf, wang); // by mail, whatever its case
        QCOMPARE(p.contacts[3].duplicateOf, 0);
        // Worked count: 4 planned contacts minus the 2 duplicates leaves 2 to write under the
        // default choice.
        QCOMPARE(p.toWrite(), 2); // duplicates are skipped unless chosen otherwise
        QCOMPARE(p.problems.size(), 2);
        QCOMPARE(p.problems[0].line, 5);
        QCOMPARE(p.problems[1].line, 7);
    }

    // Three contacts are stored before the import. Skip writes 李娜 and 赵磊, giving 3+2=5, and skips
    // the 2 duplicates plus 2 bad lines, 4 in all. Import writes all 4, giving 7, and skips only
    // the 2 bad lines. Update writes 2 new, giving 5, and updates 2 stored contacts. Each choice
    // creates 1 company, 新公司, because 华东贸易 is matched.
    void duplicateChoices_data() {
        QTest::addColumn<int>("choice");
        QTest::addColumn<int>("rowsAfter");
        QTest::addColumn<QString>("duty");
        QTest::addColumn<QString>("report");
        QTest::newRow("skip") << int(DuplicateChoice::Skip) << 5 << "旧职务"
                              << "导入 2 位联系人，1 家企业，跳过 4 条";
        QTest::newRow("import") << int(DuplicateChoice::Import) << 7 << "旧职务"
                                << "导入 4 位联系人，1 家企业，跳过 2 条";
        QTest::newRow("update") << int(DuplicateChoice::Update) << 5 << "经理"
                                << "导入 2 位联系人，1 家企业，跳过 2 条，更新 2 位已有联系人";
    }
    void duplicateChoices() {
        QFETCH(int, choice);
        QFETCH(int, rowsAfter);
        QFETCH(QString, duty);
        QFETCH(QString, report);
        TempHome home;
        db::addCompany(QStringLiteral("华东贸易"));
        const qint64 zhang = addContact(QStringLiteral("张伟"), QStringLiteral("13800138000"));
        addContact(QStringLiteral("王芳"), QStringLiteral("1"), QStringLiteral("wf@example.com"));
        addContact(QStringLiteral("赵磊"), QStringLiteral("99999"));
        const int companiesBefore = companies();

        Plan p = makePlan(sampleRows());
        // chooseAll sets the same choice on every duplicate before applyPlan writes anything.
        chooseAll(p, DuplicateChoice(choice));
        // The history row keeps only the file name and the format's text, not the full path, as
        // the 导入记录 check below shows.
        const Outcome o = applyPlan(p, QStringLiteral("/tmp/客户.csv"), Format::Csv);
        QVERIFY2(o.ok, qPrintable(o.error));
        QCOMPARE(o.report(), report);
        QCOMPARE(contacts(), rowsAfter);
        // One company is added even under Skip, because 李娜 is not a duplicate and still needs 新公司.
        QCOMPARE(companies(), companiesBefore + 1);
        const auto z = Records::ContactStore().find(zhang);
        QCOMPARE(z->duty(), duty);
        QCOMPARE(z->hobby(), QStringLiteral("围棋")); // an update keeps what the file leaves out
        // The new company's number is in its contacts.
        const QString newKey =
            db::value(QStringLiteral("select 企业编号 from 企业 where 企业名称='新公司'")).toString();
        QCOMPARE(db::value(QStringLiteral("select 企业编号 from 联系人 where 姓名='李娜'")).toString(),
                 newKey);
        // 新增 in the history row must equal the contact count the Outcome reports.
        QCOMPARE(db::record(QStringLiteral("select 来源文件, 格式, 新增 from 导入记录")),
                 QVector<QVariant>({QStringLiteral("客户.csv"), QStringLiteral("CSV"), o.contacts}));
    }

    // The file has 5 rows and 1 contact is stored. Skip writes 张三 once and 李四, giving 1+2=3, and
    // skips 3 rows. Import writes all 5, giving 6. Update writes the same 2 new contacts, folds
    // row 3 into row 2's contact, and applies rows 5 and 6 to the stored 王芳. Those two rows count
    // as 2 updates even though they touch one person. No row names a company, so 0 companies are
    // created.
    void duplicatesWithinFile_data() {
        QTest::addColumn<int>("choice");
        QTest::addColumn<int>("rowsAfter");
        QTest::addColumn<QString>("report");
        QTest::newRow("skip") << int(DuplicateChoice::Skip) << 3 << "导入 2 位联系人，0 家企业，跳过 3 条";
        QTest::newRow("import") << int(DuplicateChoice::Import) << 6
                                << "导入 5 位联系人，0 家企业，跳过 0 条";
        QTest::newRow("update")
            << int(DuplicateChoice::Update) << 3
            << "导入 2 位联系人，0 家企业，跳过 0 条，更新 2 位已有联系人，1 条重复的行并入同一人";
    }
    void duplicatesWithinFile() {
        // The same person twice in one file, by phone; a third row of someone already stored, twice.
        QFETCH(int, choice);
        QFETCH(int, rowsAfter);
        QFETCH(QString, report);
        TempHome home;
        QVERIFY(home.ok());
        const qint64 wang =
            addContact(QStringLiteral("王芳"), QStringLiteral("1"), QStringLiteral("wf@example.com"));
        ReadResult r;
        r.rows << row(2, QStringLiteral("张三"), QStringLiteral("13800000000"))
               << row(3, QStringLiteral("张三"), QStringLiteral("13800000000"))
               << row(4, QStringLiteral("李四"), QStringLiteral("13900000000"))
               << row(5, QStringLiteral("王芳"), QString(), QString(), QStringLiteral("wf@example.com"))
               << row(6, QStringLiteral("王芳"), QString(), QString(), QStringLiteral("WF@example.com"));
        r.rows[1].contact.setDuty(QStringLiteral("经理"));
        r.rows[4].contact.setNote(QStringLiteral("第二次"));
        Plan p = makePlan(r);
        // Three duplicates: row 3 repeats row 2 within the file, and rows 5 and 6 both repeat the
        // stored 王芳 by email, whatever its case.
        QCOMPARE(p.duplicates(), 3);
        // duplicateRow is an index into plan.contacts, while duplicateName tells the user the file
        // line, here 第 2 行.
        QCOMPARE(p.contacts[1].duplicateRow, 0);
        QVERIFY(p.contacts[1].duplicateName.contains(QStringLiteral("第 2 行")));
        QCOMPARE(p.contacts[2].isDuplicate(), false);
        QCOMPARE(p.contacts[3].duplicateOf, wang);
        QCOMPARE(p.contacts[4].duplicateOf, wang); // stored already: the stored row, not line 5
        chooseAll(p, DuplicateChoice(choice));
        const Outcome o = applyPlan(p, QStringLiteral("x.csv"), Format::Csv);
        QVERIFY2(o.ok, qPrintable(o.error));
        QCOMPARE(o.report(), report);
        QCOMPARE(contacts(), rowsAfter);
        // Rows are applied in file order. The later 张三 row supplies 职务, and row 6's note is the
        // last one laid on the stored 王芳.
        if (choice == int(DuplicateChoice::Update)) {
            // The later row laid over the first: one 张三 with the second row's 职务.
            QCOMPARE(db::count(QStringLiteral("select * from [联系人] where 姓名='张三' and 职务='经理'")),
                     1);
            QCOMPARE(Records::ContactStore().find(wang)->note(), QStringLiteral("第二次"));
        }
    }

    // Duty is cut from 60 to 50 characters and note from 300 to 255. The 80-character company is
    // left whole, so exactly two cuts are reported, and the first names the line and the column.
    void cutToFormLimits() {
        TempHome home;
        ReadResult r;
        r.rows << row(2, QStringLiteral("张伟"));
        r.rows[0].contact.setDuty(QString(60, u'职'));
        r.rows[0].contact.setNote(QString(300, u'注'));
        r.rows[0].contact.setCompanyName(QString(80, u'司')); // the company takes any length
        const Plan p = makePlan(r);
        QCOMPARE(p.cuts.size(), 2);
        QVERIFY(p.cuts[0].contains(QStringLiteral("第 2 行 职务")));
        QCOMPARE(p.contacts[0].contact().duty()->size(), 50);
        QCOMPARE(p.contacts[0].contact().note()->size(), 255);
        QCOMPARE(p.contacts[0].contact().companyName()->size(), 80);
    }

    // Cards read one at a time as they are planned give the plan of cards read up front: the same
    // rows, companies, duplicates and notes, the unreadable cards among them in line order.
    void cardsReadWhilePlanning() {
        // Against the stored data, the four cards give: 张伟 as a duplicate by mobile with company
        // 华东贸易, a nameless card, 李娜 with new company 新公司 and a birthday without a year, and 王芳 on
        // a card with no END:VCARD. That makes 2 contacts, 2 problems and 1 note.
        TempHome home;
        QVERIFY(home.ok());
        db::addCompany(QStringLiteral("华东贸易"));
        addContact(QStringLiteral("张伟"), QStringLiteral("13800138000"));
        const QByteArray cards = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:张伟\r\nTEL;TYPE=CELL:13800138000\r\n"
                                 "ORG:华东贸易\r\nEND:VCARD\r\n"
                                 "BEGIN:VCARD\r\nVERSION:3.0\r\nTITLE:没有姓名\r\nEND:VCARD\r\n"
                                 "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:李娜\r\nORG:新公司\r\nBDAY:--0315\r\n"
                                 "END:VCARD\r\n"
                                 "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:王芳\r\nORG:新公司\r\n";
        Source upFront = openBytes(cards, QStringLiteral("a.vcf"));
        OpenOptions later;
        later.cardsWhenPlanned = true;
        Source streamed = openBytes(cards, QStringLiteral("a.vcf"), later);
        QVERIFY(streamed.error.isEmpty());
        // With cardsWhenPlanned the source holds no cards after opening, only cardsPending. rowsOf
        // reads them on demand and must find as many as the up-front read.
        QVERIFY(streamed.cards.rows.isEmpty());
        QVERIFY(streamed.cardsPending);
        QCOMPARE(rowsOf(streamed, {}).rows.size(), upFront.cards.rows.size());

        const Plan a = makePlan(upFront, {}), b = makePlan(streamed, {});
        // Planning the streamed source leaves its bytes empty.
        QVERIFY(streamed.bytes.isEmpty());
        QCOMPARE(b.contacts.size(), 2);
        QCOMPARE(b.contacts.size(), a.contacts.size());
        for (int i = 0; i < a.contacts.size(); ++i) {
            QCOMPARE(b.contacts[i].line, a.contacts[i].line);
            QVERIFY(b.contacts[i].contact() == a.contacts[i].contact());
            QCOMPARE(b.contacts[i].duplicateOf, a.contacts[i].duplicateOf);
            QCOMPARE(b.contacts[i].newCompany, a.contacts[i].newCompany);
        }
        QVERIFY(b.contacts[0].duplicateOf != 0);
        QCOMPARE(b.matchedCompanies, QStringList{"华东贸易"});
        QCOMPARE(b.newCompanies, QStringList{"新公司"});
        QCOMPARE(b.notes, a.notes);
        QCOMPARE(b.notes.size(), 1);
        QCOMPARE(b.problems.size(), 2);
        QCOMPARE(b.problems.size(), a.problems.size());
        for (int i = 0; i < a.problems.size(); ++i) {
            QCOMPARE(b.problems[i].line, a.problems[i].line);
            QCOMPARE(b.problems[i].reason, a.problems[i].reason);
        }
        // The nameless card's problem comes before the unfinished last card's, even though the
        // cards are read while planning.
        QVERIFY(b.problems[0].line < b.problems[1].line);
    }

    // A write refused by the engine halfway through: nothing of the import stays.
    void failingWriteWritesNothing() {
        TempHome home;
        // The trigger refuses 赵磊, the last contact in sampleRows, so companies and earlier
        // contacts of the same batch are already written when the engine aborts. All of them must
        // be rolled back.
        QVERIFY(
            home.raw(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON [联系人] WHEN NEW.[姓名]='赵磊' "
                                    "BEGIN SELECT RAISE(ABORT, '拒绝'); END;")));
        const int before = contacts(), companiesBefore = companies();
        const Plan p = makePlan(sampleRows());
        const Outcome o = applyPlan(p, QStringLiteral("x.csv"), Format::Csv);
        QVERIFY(!o.ok);
        // A refused write reports not ok and not cancelled, with the engine's message 拒绝 carried
        // in error.
        QVERIFY(!o.cancelled);
        QVERIFY2(o.error.contains(QStringLiteral("拒绝")), qPrintable(o.error));
        QCOMPARE(contacts(), before);
        QCOMPARE(companies(), companiesBefore);
        QCOMPARE(history(), 0);
    }

    // No company or contact is stored here, so 华东贸易 and 新公司 are both new and none of the 4
    // contacts is a duplicate.
    void cancelWritesNothing() {
        TempHome home;
        const int before = contacts();
        const Plan p = makePlan(sampleRows());
        int calls = 0, lastTotal = 0;
        // The callback gets the steps done and the total. Returning false asks applyPlan to stop,
        // and here that happens on the third call, before the batch ends.
        const Outcome o = applyPlan(p, QStringLiteral("x.csv"), Format::Csv, [&](int done, int total) {
            ++calls;
            lastTotal = total;
            return done < 3;
        });
        QVERIFY(o.cancelled);
        QVERIFY(!o.ok);
        QCOMPARE(calls, 3);
        QCOMPARE(lastTotal, 2 + 4 + 1); // two companies, the contacts, the history row
        QCOMPARE(contacts(), before);
        QCOMPARE(companies(), 0);
        QCOMPARE(history(), 0);
        // Afterwards the file takes writes again (no transaction left open).
        QVERIFY(applyPlan(p, QStringLiteral("x.csv"), Format::Csv).ok);
        QCOMPARE(contacts(), before + 4);
    }
};

QTEST_GUILESS_MAIN(tst_Import)
#include "tst_Import.moc"
