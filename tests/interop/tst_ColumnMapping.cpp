// Guessing which column is which, saving the choice, and turning rows into contacts.
#include "interop/ColumnMapping.h"
#include "interop/CsvRead.h"

#include <QFile>
#include <QTest>

using namespace Interop;

namespace {
// Reads a file from the test data folder and parses it with the encoding found from its bytes. A
// file that cannot be opened gives a default TextTable with an empty header, so the check in
// guesses fails and names the file.
TextTable sampleTable(const QString& name) {
    QFile f(QStringLiteral(TOBRIN_TEST_DATA "/") + name);
    return f.open(QIODevice::ReadOnly) ? readCsv(f.readAll(), Encoding::Auto) : TextTable();
}
// Finds the column by its header text and returns the target at the same index, so rows name
// columns and not positions. A column the header lacks yields a marker that no expected target
// equals, so the comparison fails with a readable value.
QString targetOf(const QStringList& header, const ColumnMapping& m, const QString& column) {
    const qsizetype i = header.indexOf(column);
    return i < 0 ? QStringLiteral("<no column>") : m.targets.value(i);
}
} // namespace

class tst_ColumnMapping : public QObject {
    Q_OBJECT
private slots:
    // Each row gives a sample file, one of its header texts and the target guessMapping must
    // choose for that column. The rows cover Google and Outlook exports and Chinese headers in GBK
    // and in UTF-8 with a BOM.
    void guesses_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("target");
        const QString g = QStringLiteral("google-contacts.csv"), o = QStringLiteral("outlook-contacts.csv");
        QTest::newRow("google name") << g << "Name"
                                     << "姓名";
        QTest::newRow("google family") << g << "Family Name"
                                       << "姓";
        QTest::newRow("google mail") << g << "E-mail 1 - Value"
                                     << "电子信箱";
        QTest::newRow("google phone 1") << g << "Phone 1 - Value"
                                        << "手机号码";
        QTest::newRow("google phone 2") << g << "Phone 2 - Value"
                                        << "办公电话";
        QTest::newRow("google street") << g << "Address 1 - Street"
                                       << "家庭住址";
        QTest::newRow("google postcode") << g << "Address 1 - Postal Code"
                                         << "邮政编码";
        QTest::newRow("google org") << g << "Organization 1 - Name"
                                    << "所属企业";
        QTest::newRow("google title") << g << "Organization 1 - Title"
                                      << "职务";
        // Group membership has no field to go to, so it is expected to be left out of the import.
        QTest::newRow("google groups") << g << "Group Membership"
                                       << "不导入";
        QTest::newRow("outlook first") << o << "First Name"
                                       << "名";
        QTest::newRow("outlook last") << o << "Last Name"
                                      << "姓";
        // Outlook's Title is Mr./Ms.; the duty is Job Title.
        QTest::newRow("outlook title") << o << "Title"
                                       << "不导入";
        QTest::newRow("outlook job title") << o << "Job Title"
                                           << "职务";
        QTest::newRow("outlook mobile") << o << "Mobile Phone"
                                        << "手机号码";
        QTest::newRow("outlook business") << o << "Business Phone"
                                          << "办公电话";
        // Only Business Phone is taken as the office phone; the company's main number is not
        // imported.
        QTest::newRow("outlook main phone") << o << "Company Main Phone"
                                            << "不导入";
        QTest::newRow("outlook fax") << o << "Business Fax"
                                     << "公司传真";
        QTest::newRow("outlook street") << o << "Home Street"
                                        << "家庭住址";
        QTest::newRow("outlook categories") << o << "Categories"
                                            << "性质";
        // A synonym: 所属单位 is expected to land on the 所属企业 field, not on a field of its own name.
        QTest::newRow("chinese 单位") << "contacts-gbk.csv"
                                      << "所属单位"
                                      << "所属企业";
        QTest::newRow("chinese 手机") << "contacts-utf8-bom.csv"
                                      << "手机"
                                      << "手机号码";
        QTest::newRow("chinese 邮箱") << "contacts-utf8-bom.csv"
                                      << "邮箱"
                                      << "电子信箱";
    }
    // The sample must parse without error and have a header before any target is checked, so a
    // missing or broken data file is reported by name rather than as a wrong guess.
    void guesses() {
        QFETCH(QString, file);
        QFETCH(QString, column);
        QFETCH(QString, target);
        const TextTable t = sampleTable(file);
        QVERIFY2(t.error.isEmpty() && !t.header.isEmpty(), qPrintable(file));
        QCOMPARE(targetOf(t.header, guessMapping(t.header), column), target);
    }

    void ownExportHeaders() {
        // Every column the export writes goes back to itself; the keys are the new file's.
        const QStringList header =
            QStringLiteral("联系人编号,姓名,姓名首拼,性别,家庭住址,邮政编码,家庭电话,手机号码,"
                           "电子信箱,城市,国家,生日,生日提醒,ＩＭ通讯,爱好,特长,性质,地区,"
                           "企业编号,所属企业,部门,职务,办公电话,公司传真,备注")
                .split(u',');
        const ColumnMapping m = guessMapping(header);
        for (int i = 0; i < header.size(); ++i) {
            // The two key columns come from the database that wrote the file; importing them would
            // carry old keys into a new file.
            const bool key = header[i] == u"联系人编号" || header[i] == u"企业编号";
            QCOMPARE(m.targets[i], key ? skipTarget() : header[i]);
        }
    }

    void outlookRow() {
        const TextTable t = sampleTable(QStringLiteral("outlook-contacts.csv"));
        // The whole path runs here: reading with the encoding found, guessing the columns and
        // turning the one data row into a contact.
        const ReadResult r = applyMapping(t, guessMapping(t.header));
        QCOMPARE(r.rows.size(), 1);
        const Records::ContactRecord& c = r.rows[0].contact;
        QCOMPARE(c.name(), QStringLiteral("Mary Jones"));
        QCOMPARE(c.sex(), QStringLiteral("女"));
        QCOMPARE(c.mobile(), QStringLiteral("+44 7700 900123"));
        QCOMPARE(c.companyName(), QStringLiteral("Globex"));
        QCOMPARE(c.hobby(), QStringLiteral("Golf"));
        QCOMPARE(c.homeAddress(), QStringLiteral("1 High St"));
        // No company key is filled in, because guessMapping never targets the key columns (see
        // ownExportHeaders).
        QVERIFY(!c.companyId());
        QVERIFY(!c.note()); // empty cells are no value
        QCOMPARE(r.rows[0].line, 2);
    }

    void googlePhonesByKind() {
        // Google lists numbers by position with their kind beside them; the kind decides.
        TextTable t;
        t.header = QStringList{"Name",           "Phone 1 - Type",  "Phone 1 - Value",
                               "Phone 2 - Type", "Phone 2 - Value", "Phone 3 - Type",
                               "Phone 3 - Value"};
        // Row 甲 has its mobile in the second slot and its fax in the third; the kind beside each
        // number decides the field, and a leading "* " still reads as Mobile. Row 乙 leaves the
        // second kind empty. Row 丙 has two Mobile numbers and nullopt in its last two cells.
        t.rows = {{QStringLiteral("甲"), QStringLiteral("Work"), QStringLiteral("010-1"),
                   QStringLiteral("* Mobile"), QStringLiteral("138"), QStringLiteral("Work Fax"),
                   QStringLiteral("010-9")},
                  {QStringLiteral("乙"), QStringLiteral("Home"), QStringLiteral("010-2"), QString(),
                   QStringLiteral("139"), QStringLiteral("Mobile"), QStringLiteral("137")},
                  {QStringLiteral("丙"), QStringLiteral("Mobile"), QStringLiteral("131"),
                   QStringLiteral("Mobile"), QStringLiteral("132"), std::nullopt, std::nullopt}};
        // One file line per row, as readCsv would report them.
        t.lines = {2, 3, 4};
        const ReadResult r = applyMapping(t, guessMapping(t.header));
        QCOMPARE(r.rows.size(), 3);
        const Records::ContactRecord &a = r.rows[0].contact, &b = r.rows[1].contact, &c = r.rows[2].contact;
        QCOMPARE(a.officePhone(), QStringLiteral("010-1"));
        QCOMPARE(a.mobile(), QStringLiteral("138"));
        QCOMPARE(a.companyFax(), QStringLiteral("010-9"));
        QVERIFY(!a.homePhone());
        QCOMPARE(b.homePhone(), QStringLiteral("010-2"));
        // With no kind, 139 follows guessMapping's choice for the Phone 2 - Value column, the
        // office phone, as in the "google phone 2" row of guesses.
        QCOMPARE(b.officePhone(), QStringLiteral("139")); // no kind: where its column was mapped
        QCOMPARE(b.mobile(), QStringLiteral("137"));
        // Two numbers of the same kind are joined with "; " into the single mobile field rather
        // than one replacing the other.
        QCOMPARE(c.mobile(), QStringLiteral("131; 132"));
    }

    void namesFromParts() {
        TextTable t;
        t.header = QStringList{"姓", "名", "姓名"};
        // The first row has no full name, so the name is built from family and given name with no
        // space between: 张 + 三 gives 张三. The second row has all three cells, and the full name is
        // kept over Li + Wei. The third row is empty in every cell.
        t.rows = {{QStringLiteral("张"), QStringLiteral("三"), std::nullopt},
                  {QStringLiteral("Li"), QStringLiteral("Wei"), QStringLiteral("李伟")},
                  {QString(), QString(), QString()}};
        t.lines = {2, 3, 4};
        const ReadResult r = applyMapping(t, guessMapping(t.header));
        QCOMPARE(r.rows.size(), 2); // the empty row is no contact
        QCOMPARE(r.rows[0].contact.name(), QStringLiteral("张三"));
        QCOMPARE(r.rows[1].contact.name(), QStringLiteral("李伟")); // the full name wins
    }

    void json() {
        const QStringList header{"客户", "电话", "其他"};
        ColumnMapping m = guessMapping(header);
        // 电话 alone is guessed as the mobile; 客户 and 其他 match no field.
        QCOMPARE(m.targets, QStringList({"不导入", "手机号码", "不导入"}));
        m.targets[0] = QStringLiteral("姓名");
        m.targets[1] = QStringLiteral("办公电话");
        // The saved mapping is keyed by column text, which is why it can be applied to a file
        // whose columns are in another order.
        const QByteArray saved = mappingToJson(header, m);
        QString error;
        // Read back for a file with the columns in another order and one more.
        const QStringList other{"其他", "电话", "备注", "客户"};
        // In the new file 其他 and 客户 keep their saved targets by name, not position. 备注 was not
        // saved and gets its guessed target, which is its own name.
        const auto back = mappingFromJson(saved, other, &error);
        QVERIFY2(back, qPrintable(error));
        QCOMPARE(back->targets, QStringList({"不导入", "办公电话", "备注", "姓名"}));

        QVERIFY(!mappingFromJson("not json", header, &error));
        QVERIFY(!error.isEmpty());
        // A saved target that is not a field is refused, and the error message names it.
        QVERIFY(!mappingFromJson(R"({"columns": {"客户": "没有这一列"}})", header, &error));
        QVERIFY(error.contains(QStringLiteral("没有这一列")));
    }
};

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(tst_ColumnMapping)
#include "tst_ColumnMapping.moc"
