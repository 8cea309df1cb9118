// The checks of the three row types, without a database: which column is wrong, the message the
// forms show, and what a passing row becomes.
#include "tests/records/RecordFixtures.h"

#include <QtTest>

using namespace Records;

namespace {
// These messages are compared in full. Each of the three visit messages covers a group of columns
// rather than a single column.
const QString kCompanyRequired = QStringLiteral("有*的项目为必填项目！");
const QString kVisitPersons = QStringLiteral("受访人/责任人/实施人员为必填项目！");
const QString kVisitDates = QStringLiteral("您还没有填写约会时间！");
const QString kVisitRemind = QStringLiteral("您还没有填写提醒时间！");

// A row of `R` made from a valid one with columns set: "column=value" (value "<null>" for Null).
template <class R> R with(R r, const QStringList& changes) {
    for (const QString& c : changes) {
        const int eq = c.indexOf(QLatin1Char('='));
        const QString value = c.mid(eq + 1);
        [&] {
            QVERIFY2(r.setValue(c.left(eq), value == QLatin1String("<null>") ? Text() : Text(value)),
                     qPrintable(c));
        }();
    }
    return r;
}

} // namespace

class TestRecordChecks : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void refused_data();
    void refused();
    void accepted_data();
    void accepted();
    void initialsFromNameOnlyWhenNoneGiven();
    void implementerIsAWholeName_data();
    void implementerIsAWholeName();
};

// Each row changes a valid fixture and expects the first column the check reports, together with
// its exact message. Rows with several bad columns show the check order: 企业性质 before 企业行业, 姓名
// before 生日, 责任人 before 实施人员, and persons before dates. Values made only of spaces or tabs count
// as empty.
void TestRecordChecks::refused_data() {
    QTest::addColumn<QString>("table");
    QTest::addColumn<QStringList>("changes");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("message");

    QTest::newRow("company name null")
        << "企业" << QStringList{"企业名称=<null>"} << "企业名称" << kCompanyRequired;
    QTest::newRow("company name spaces")
        << "企业" << QStringList{"企业名称=   "} << "企业名称" << kCompanyRequired;
    QTest::newRow("company initials empty")
        << "企业" << QStringList{"名称首拼= "} << "名称首拼" << kCompanyRequired;
    QTest::newRow("company kind empty")
        << "企业" << QStringList{"企业性质="} << "企业性质" << kCompanyRequired;
    QTest::newRow("company industry null")
        << "企业" << QStringList{"企业行业=<null>"} << "企业行业" << kCompanyRequired;
    QTest::newRow("company first of several")
        << "企业" << QStringList{"企业行业=", "企业性质="} << "企业性质" << kCompanyRequired;
    QTest::newRow("company lone surrogate")
        << "企业" << QStringList{QStringLiteral("企业地址=a") + QChar(0xD800) + "b"} << "企业地址"
        << QStringLiteral("“企业地址”中有无法保存的字符，请删除后再保存。");

    QTest::newRow("contact name empty")
        << "联系人" << QStringList{"姓名= \t"} << "姓名" << QStringLiteral("请填写姓名后再保存！");
    QTest::newRow("contact name null")
        << "联系人" << QStringList{"姓名=<null>"} << "姓名" << QStringLiteral("请填写姓名后再保存！");
    // The birthday is trimmed before it is quoted in the message, so " 1990-02-30 " appears as
    // “1990-02-30”.
    QTest::newRow("contact bad birthday")
        << "联系人" << QStringList{"生日= 1990-02-30 "} << "生日"
        << QStringLiteral(
               "生日“1990-02-30”不是一个有效的日期，请按 yyyy-MM-dd 填写（例如 1990-02-28），或者清空它。");
    QTest::newRow("contact birthday words")
        << "联系人" << QStringList{"生日=明天"} << "生日"
        << QStringLiteral(
               "生日“明天”不是一个有效的日期，请按 yyyy-MM-dd 填写（例如 1990-02-28），或者清空它。");
    // A company number must be all digits and no more than 2147483647. "12a", 99999999999 and
    // 2147483648 all get the same message, while 999999999 and 0000000012 pass in accepted_data.
    QTest::newRow("contact company number")
        << "联系人" << QStringList{"企业编号=12a"} << "企业编号"
        << QStringLiteral("所属单位的编号“12a”不是数字，请重新选择所属单位。");
    QTest::newRow("contact company number too big")
        << "联系人" << QStringList{"企业编号=99999999999"} << "企业编号"
        << QStringLiteral("所属单位的编号“99999999999”不是数字，请重新选择所属单位。");
    QTest::newRow("contact company number past 32 bits")
        << "联系人" << QStringList{"企业编号=2147483648"} << "企业编号"
        << QStringLiteral("所属单位的编号“2147483648”不是数字，请重新选择所属单位。");
    QTest::newRow("contact birthday no leap day")
        << "联系人" << QStringList{"生日=2023-02-29"} << "生日"
        << QStringLiteral(
               "生日“2023-02-29”不是一个有效的日期，请按 yyyy-MM-dd 填写（例如 1990-02-28），或者清空它。");
    QTest::newRow("contact name before birthday")
        << "联系人" << QStringList{"姓名=", "生日=x"} << "姓名" << QStringLiteral("请填写姓名后再保存！");

    QTest::newRow("visit visited person") << "拜访" << QStringList{"受访人="} << "受访人" << kVisitPersons;
    QTest::newRow("visit responsible") << "拜访" << QStringList{"责任人=<null>"} << "责任人" << kVisitPersons;
    QTest::newRow("visit implementers") << "拜访" << QStringList{"实施人员= "} << "实施人员" << kVisitPersons;
    QTest::newRow("visit persons in form order")
        << "拜访" << QStringList{"实施人员=", "责任人="} << "责任人" << kVisitPersons;
    QTest::newRow("visit persons before dates")
        << "拜访" << QStringList{"实施人员=", "工作开始时间="} << "实施人员" << kVisitPersons;
    QTest::newRow("visit work start")
        << "拜访" << QStringList{"工作开始时间="} << "工作开始时间" << kVisitDates;
    QTest::newRow("visit work end") << "拜访" << QStringList{"工作结束时间=<null>"} << "工作结束时间"
                                    << kVisitDates;
    // When 需要提醒 is set, both reminder dates are required and the missing one is blamed. Without a
    // reminder the dates are not required, but one that is given must still be a valid date.
    QTest::newRow("visit remind start")
        << "拜访" << QStringList{"需要提醒=需要提醒", "结束提醒时间=2026-03-01"} << "开始提醒时间"
        << kVisitRemind;
    QTest::newRow("visit remind end") << "拜访" << QStringList{"需要提醒=需要提醒", "开始提醒时间=2026-03-01"}
                                      << "结束提醒时间" << kVisitRemind;
    // Visit date messages quote the raw text, and their wording differs from the contact birthday
    // message.
    QTest::newRow("visit bad record date")
        << "拜访" << QStringList{"登记时间=2026-13-01"} << "登记时间"
        << QStringLiteral("登记时间“2026-13-01”不是有效的日期，请用右边的按钮选择日期。");
    QTest::newRow("visit bad work end")
        << "拜访" << QStringList{"工作结束时间=下周"} << "工作结束时间"
        << QStringLiteral("工作结束时间“下周”不是有效的日期，请用右边的按钮选择日期。");
    QTest::newRow("visit bad remind date without reminder")
        << "拜访" << QStringList{"结束提醒时间=2026-02-30"} << "结束提醒时间"
        << QStringLiteral("结束提醒时间“2026-02-30”不是有效的日期，请用右边的按钮选择日期。");
}

// Picks the fixture by table name; any name other than 企业 or 联系人 means a visit. check() must
// return a Problem.
void TestRecordChecks::refused() {
    QFETCH(QString, table);
    QFETCH(QStringList, changes);
    QFETCH(QString, field);
    QFETCH(QString, message);
    std::optional<Problem> p;
    if (table == QStringLiteral("企业")) {
        auto r = with(validCompany(), changes);
        p = CompanyRecord::check(r);
    } else if (table == QStringLiteral("联系人")) {
        auto r = with(validContact(), changes);
        p = ContactRecord::check(r);
    } else {
        auto r = with(validVisit(), changes);
        p = VisitRecord::check(r);
    }
    QVERIFY(p);
    QCOMPARE(p->field, field);
    QCOMPARE(p->message, message);
}

// Each row names one column to read after a passing check, showing how check() rewrites it. Text
// is trimmed at both ends, including newlines. An optional column of spaces becomes empty, while
// Null stays Null. Birthdays become yyyy-MM-dd, e.g. " 1990/2/28 " becomes "1990-02-28". An empty
// birthday or company number becomes Null, and " 007 " becomes "7". Values outside the listed
// choices are kept.
void TestRecordChecks::accepted_data() {
    QTest::addColumn<QString>("table");
    QTest::addColumn<QStringList>("changes");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("stored"); // "<null>" for Null

    QTest::newRow("company trimmed") << "企业" << QStringList{"企业名称=  北京 华信 \n"} << "企业名称"
                                     << "北京 华信";
    QTest::newRow("company kind not listed") << "企业" << QStringList{"企业性质=外星企业"} << "企业性质"
                                             << "外星企业";
    QTest::newRow("company optional empty kept") << "企业" << QStringList{"企业传真="} << "企业传真"
                                                 << "";
    QTest::newRow("company optional spaces become empty")
        << "企业" << QStringList{"企业传真=  "} << "企业传真"
        << "";
    QTest::newRow("company optional null kept") << "企业" << QStringList{"企业传真=<null>"} << "企业传真"
                                                << "<null>";
    QTest::newRow("contact birthday short form") << "联系人" << QStringList{"生日=2026-8-1"} << "生日"
                                                 << "2026-08-01";
    QTest::newRow("contact birthday slashes") << "联系人" << QStringList{"生日= 1990/2/28 "} << "生日"
                                              << "1990-02-28";
    QTest::newRow("contact birthday empty is null") << "联系人" << QStringList{"生日= "} << "生日"
                                                    << "<null>";
    QTest::newRow("contact company number") << "联系人" << QStringList{"企业编号= 007 "} << "企业编号"
                                            << "7";
    QTest::newRow("contact company number zero") << "联系人" << QStringList{"企业编号=0"} << "企业编号"
                                                 << "0";
    QTest::newRow("contact company number nine digits")
        << "联系人" << QStringList{"企业编号=999999999"} << "企业编号"
        << "999999999";
    QTest::newRow("contact company number ten digits zero first")
        << "联系人" << QStringList{"企业编号=0000000012"} << "企业编号"
        << "12";
    QTest::newRow("contact birthday stored form") << "联系人" << QStringList{"生日=2024-02-29"} << "生日"
                                                  << "2024-02-29";
    QTest::newRow("contact company number empty is null")
        << "联系人" << QStringList{"企业编号="} << "企业编号"
        << "<null>";
    QTest::newRow("contact kind not listed") << "联系人" << QStringList{"性质=老朋友"} << "性质"
                                             << "老朋友";
    QTest::newRow("contact note trimmed") << "联系人" << QStringList{"备注=\n 多行\n备注 \n"} << "备注"
                                          << "多行\n备注";
    QTest::newRow("visit list texts kept") << "拜访" << QStringList{"重要程度=非常非常重要"} << "重要程度"
                                           << "非常非常重要";
    QTest::newRow("visit reminder with dates")
        << "拜访" << QStringList{"需要提醒=需要提醒", "开始提醒时间=2026-2-27", "结束提醒时间=2026-02-28"}
        << "开始提醒时间"
        << "2026-02-27";
    QTest::newRow("visit no reminder needs no dates")
        << "拜访" << QStringList{"需要提醒=不需提醒"} << "开始提醒时间"
        << "<null>";
    QTest::newRow("visit surrogate pair kept")
        << "拜访" << QStringList{QStringLiteral("拜访事项=😀")} << "拜访事项" << QStringLiteral("😀");
}

// check() rewrites the row it is given, so the value is read from r after the check and not taken
// from changes. On failure the report joins field and message.
void TestRecordChecks::accepted() {
    QFETCH(QString, table);
    QFETCH(QStringList, changes);
    QFETCH(QString, column);
    QFETCH(QString, stored);
    std::optional<Problem> p;
    Text value;
    if (table == QStringLiteral("企业")) {
        auto r = with(validCompany(), changes);
        p = CompanyRecord::check(r);
        value = r.value(column);
    } else if (table == QStringLiteral("联系人")) {
        auto r = with(validContact(), changes);
        p = ContactRecord::check(r);
        value = r.value(column);
    } else {
        auto r = with(validVisit(), changes);
        p = VisitRecord::check(r);
        value = r.value(column);
    }
    QVERIFY2(!p, p ? qPrintable(p->field + p->message) : "");
    QCOMPARE(show(value), stored);
}

// Initials are filled from the name only when they are Null. " ABC公司 " is trimmed and gives
// "ABCGS", and a given "XYZ" stays as it is.
void TestRecordChecks::initialsFromNameOnlyWhenNoneGiven() {
    CompanyRecord c = validCompany(QStringLiteral(" ABC公司 "));
    c.setNameInitials(std::nullopt);
    QVERIFY(!CompanyRecord::check(c));
    QCOMPARE(show(c.nameInitials()), QStringLiteral("ABCGS"));
    c.setNameInitials(QStringLiteral("XYZ"));
    QVERIFY(!CompanyRecord::check(c));
    QCOMPARE(show(c.nameInitials()), QStringLiteral("XYZ"));

    ContactRecord p = validContact(QStringLiteral("张三丰"));
    p.setNameInitials(std::nullopt);
    QVERIFY(!ContactRecord::check(p));
    QCOMPARE(show(p.nameInitials()), QStringLiteral("ZSF"));
    // Given empty, the contact keeps its empty initials.
    p.setNameInitials(QStringLiteral(""));
    QVERIFY(!ContactRecord::check(p));
    QCOMPARE(show(p.nameInitials()), QStringLiteral(""));

    // The same characters: a contact's surname reads as a surname, a company's name by phrases.
    ContactRecord z = validContact(QStringLiteral("曾长春"));
    z.setNameInitials(std::nullopt);
    QVERIFY(!ContactRecord::check(z));
    QCOMPARE(show(z.nameInitials()), QStringLiteral("ZCC"));
    CompanyRecord b = validCompany(QStringLiteral("曾长春"));
    b.setNameInitials(std::nullopt);
    QVERIFY(!CompanyRecord::check(b));
    QCOMPARE(show(b.nameInitials()), QStringLiteral("CCC"));
}

// Names in the implementers text are separated by '/' and must match a whole name. "张三" is not in
// "张三丰/李四", a name that spans the separator never matches, and "%" is matched as an ordinary
// character.
void TestRecordChecks::implementerIsAWholeName_data() {
    QTest::addColumn<QString>("implementers");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("member");
    QTest::newRow("first") << "张三/李四"
                           << "张三" << true;
    QTest::newRow("last") << "张三/李四"
                          << "李四" << true;
    QTest::newRow("only") << "张三"
                          << "张三" << true;
    QTest::newRow("part of a name") << "张三丰/李四"
                                    << "张三" << false;
    QTest::newRow("longer than a name") << "张三/李四"
                                        << "张三/李" << false;
    QTest::newRow("wildcard is plain") << "张三/李四"
                                       << "%" << false;
}

void TestRecordChecks::implementerIsAWholeName() {
    QFETCH(QString, implementers);
    QFETCH(QString, name);
    QFETCH(bool, member);
    VisitRecord v = validVisit();
    v.setImplementers(implementers);
    QCOMPARE(v.hasImplementer(name), member);
}

QTEST_GUILESS_MAIN(TestRecordChecks)
#include "tst_RecordChecks.moc"
