// vCard reading of the three versions as the RFCs and phones and mail programs write them, the
// cards left out and why, folding, and a contact's way to a card and back.
#include "interop/VCard.h"

#include <QFile>
#include <QTest>
#include <QUtf8StringView>

using Interop::ReadResult;
using Records::ContactRecord;
using Records::Text;
// Declared as a metatype so ContactRecord can be a QTest data column in roundTrip_data.
Q_DECLARE_METATYPE(Records::ContactRecord)

namespace {

// A missing sample file stops the whole run through qFatal instead of failing a single data row.
QByteArray sample(const QString& name) {
    QFile f(QStringLiteral(TOBRIN_TEST_DATA "/vcard/") + name);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("sample %s missing", qPrintable(name));
    return f.readAll();
}

QString describe(const Text& t) {
    // Quotes a present value and prints Null for an absent one, so an empty string (“”) and a
    // missing value read differently in failure messages.
    return t ? QStringLiteral("“%1”").arg(*t) : QStringLiteral("Null");
}

// Every column but 企业编号, which the import gives from the company's name.
void compareColumns(const ContactRecord& got, const ContactRecord& want) {
    // Columns are compared by index over the record definition. The first difference fails the
    // test and names the column with both values.
    const QStringList& cols = ContactRecord::definition().columns;
    for (int i = 0; i < cols.size(); ++i) {
        if (cols[i] == QStringLiteral("企业编号"))
            continue;
        if (got.value(i) != want.value(i))
            QFAIL(qPrintable(QStringLiteral("%1: %2, expected %3")
                                 .arg(cols[i], describe(got.value(i)), describe(want.value(i)))));
    }
}

ContactRecord fromPairs(const QList<std::pair<QString, Text>>& pairs) {
    ContactRecord c;
    // setValue returning false means no such column exists, so a misspelt column name stops the
    // run instead of quietly building a smaller contact.
    for (const auto& [col, v] : pairs)
        if (!c.setValue(col, v))
            qFatal("no column %s", qPrintable(col));
    return c;
}

} // namespace

class tst_VCard : public QObject {
    Q_OBJECT
private slots:
    void samples_data();
    void samples();
    void samplesNotes_data();
    void samplesNotes();
    void malformedCardsAreListedAndTheRestRead();
    void looksLikeVCard_data();
    void looksLikeVCard();
    void folding_data();
    void folding();
    void roundTrip_data();
    void roundTrip();
    void writtenCardIsVersion4WithCrlf();
};

void tst_VCard::samples_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("cards");
    QTest::addColumn<int>("card");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("expected"); // "<Null>" for none

    // Adds one data row: the sample file, how many cards it must yield, which card to check, the
    // column, and the value expected there.
    const auto row = [](const char* tag, const char* file, int cards, int card, const char* col,
                        const QString& value) {
        QTest::newRow(tag) << QString::fromLatin1(file) << cards << card << QString::fromUtf8(col) << value;
    };
    const QString null = QStringLiteral("<Null>");
    // 2.1: quoted-printable UTF-8 with a soft line break, bare TYPE parameters, a photo folded
    // with white space, GBK by CHARSET.
    row("2.1 name", "android-2.1.vcf", 2, 0, "姓名", QStringLiteral("张三"));
    row("2.1 cell", "android-2.1.vcf", 2, 0, "手机号码", QStringLiteral("138-0013-8000"));
    row("2.1 home tel", "android-2.1.vcf", 2, 0, "家庭电话", QStringLiteral("010-12345678"));
    row("2.1 fax", "android-2.1.vcf", 2, 0, "公司传真", QStringLiteral("010-87654321"));
    row("2.1 address", "android-2.1.vcf", 2, 0, "家庭住址", QStringLiteral("建国路1号"));
    row("2.1 city", "android-2.1.vcf", 2, 0, "城市", QStringLiteral("北京"));
    row("2.1 post code", "android-2.1.vcf", 2, 0, "邮政编码", QStringLiteral("100020"));
    row("2.1 country", "android-2.1.vcf", 2, 0, "国家", QStringLiteral("中国"));
    row("2.1 org", "android-2.1.vcf", 2, 0, "所属企业", QStringLiteral("北京远航科技有限公司"));
    row("2.1 department", "android-2.1.vcf", 2, 0, "部门", QStringLiteral("销售部"));
    row("2.1 title", "android-2.1.vcf", 2, 0, "职务", QStringLiteral("经理"));
    row("2.1 birthday", "android-2.1.vcf", 2, 0, "生日", QStringLiteral("1980-05-04"));
    row("2.1 soft break", "android-2.1.vcf", 2, 0, "备注",
        QStringLiteral("第一行\n第二行：客户介绍，来自广州"));
    // Nothing on the card maps to 爱好, so the column must stay Null rather than empty.
    row("2.1 no email of ours", "android-2.1.vcf", 2, 0, "爱好", null);
    row("2.1 GBK from N", "android-2.1.vcf", 2, 1, "姓名", QStringLiteral("欧阳娜娜"));
    row("2.1 GB18030 charset", "featurephone-gbk-2.1.vcf", 2, 0, "姓名", QStringLiteral("王五"));
    row("2.1 GBK unannounced", "featurephone-gbk-2.1.vcf", 2, 1, "姓名", QStringLiteral("赵六"));
    // 3.0 as an iPhone writes it: groups with labels, several TYPE parameters, escapes.
    row("3.0 name", "ios-3.0.vcf", 1, 0, "姓名", QStringLiteral("李四"));
    row("3.0 labelled mobile", "ios-3.0.vcf", 1, 0, "手机号码", QStringLiteral("+86 138 2878 0808"));
    row("3.0 work voice", "ios-3.0.vcf", 1, 0, "办公电话", QStringLiteral("0755-28780000"));
    row("3.0 grouped email", "ios-3.0.vcf", 1, 0, "电子信箱", QStringLiteral("lisi@example.cn"));
    row("3.0 home address", "ios-3.0.vcf", 1, 0, "家庭住址", QStringLiteral("坂田华为基地"));
    row("3.0 region as area", "ios-3.0.vcf", 1, 0, "地区", QStringLiteral("广东省"));
    row("3.0 org", "ios-3.0.vcf", 1, 0, "所属企业", QStringLiteral("华为技术有限公司"));
    row("3.0 department", "ios-3.0.vcf", 1, 0, "部门", QStringLiteral("终端事业部"));
    row("3.0 escapes", "ios-3.0.vcf", 1, 0, "备注",
        QStringLiteral("第一行\n第二行, 有逗号; 和分号 \\ 反斜杠"));
    // The card's categories come back joined by "/".
    row("3.0 categories", "ios-3.0.vcf", 1, 0, "性质", QStringLiteral("客户/朋友"));
    row("3.0 qq", "ios-3.0.vcf", 1, 0, "ＩＭ通讯", QStringLiteral("qq:123456789"));
    row("3.0 no sex given", "ios-3.0.vcf", 1, 0, "性别", null);
    // RFC 2426's own examples: folded ADR, two EMAILs, work-only addresses.
    row("rfc2426 name", "rfc2426-3.0.vcf", 2, 0, "姓名", QStringLiteral("Frank Dawson"));
    row("rfc2426 work tel", "rfc2426-3.0.vcf", 2, 0, "办公电话", QStringLiteral("+1-919-676-9515"));
    row("rfc2426 fax", "rfc2426-3.0.vcf", 2, 0, "公司传真", QStringLiteral("+1-919-676-9564"));
    // Both EMAIL lines are kept, joined by "; " in file order.
    row("rfc2426 emails", "rfc2426-3.0.vcf", 2, 0, "电子信箱",
        QStringLiteral("Frank_Dawson@Lotus.com; fdawson@earthlink.net"));
    // A work-only address does not fill 家庭住址. It is noted as not imported instead.
    row("rfc2426 work address left", "rfc2426-3.0.vcf", 2, 0, "家庭住址", null);
    row("rfc2426 second", "rfc2426-3.0.vcf", 2, 1, "所属企业",
        QStringLiteral("Netscape Communications Corp."));
    // RFC 6350's example: tel: URIs, quoted TYPE lists, a birthday without a year.
    row("rfc6350 name", "rfc6350-4.0.vcf", 1, 0, "姓名", QStringLiteral("Simon Perreault"));
    row("rfc6350 sex", "rfc6350-4.0.vcf", 1, 0, "性别", QStringLiteral("男"));
    row("rfc6350 cell uri", "rfc6350-4.0.vcf", 1, 0, "手机号码", QStringLiteral("+1-418-262-6501"));
    row("rfc6350 work uri", "rfc6350-4.0.vcf", 1, 0, "办公电话", QStringLiteral("+1-418-656-9254;ext=102"));
    // A birthday without a year leaves 生日 Null, and samplesNotes checks the note that says why.
    row("rfc6350 no year", "rfc6350-4.0.vcf", 1, 0, "生日", null);
    row("rfc6350 org", "rfc6350-4.0.vcf", 1, 0, "所属企业", QStringLiteral("Viagenie"));
    // 4.0 with a byte order mark, BDAY as text, GENDER with its text.
    row("4.0 bom name", "outlook-bom-4.0.vcf", 2, 0, "姓名", QStringLiteral("陈小明"));
    row("4.0 text birthday", "outlook-bom-4.0.vcf", 2, 0, "生日", null);
    row("4.0 gender text", "outlook-bom-4.0.vcf", 2, 0, "性别", QStringLiteral("女士"));
    row("4.0 impp", "outlook-bom-4.0.vcf", 2, 0, "ＩＭ通讯", QStringLiteral("xmpp:xiaoming@example.org"));
    row("4.0 text date read", "outlook-bom-4.0.vcf", 2, 1, "生日", QStringLiteral("1992-11-30"));
}

// Each data row reads the whole sample again. Any reader problem fails the row, and problems are
// printed first so the failure shows which lines they were.
void tst_VCard::samples() {
    QFETCH(QString, file);
    QFETCH(int, cards);
    QFETCH(int, card);
    QFETCH(QString, column);
    QFETCH(QString, expected);
    const ReadResult r = Interop::readVCard(sample(file));
    for (const auto& p : r.problems)
        qWarning("line %d: %s", p.line, qPrintable(p.reason));
    QVERIFY(r.problems.isEmpty());
    QVERIFY(r.error.isEmpty());
    QCOMPARE(r.rows.size(), cards);
    const Text got = r.rows[card].contact.value(column);
    // Compares through describe so an expected Null and an empty string cannot pass for each
    // other.
    QCOMPARE(describe(got),
             expected == QLatin1String("<Null>") ? describe(std::nullopt) : describe(expected));
}

void tst_VCard::samplesNotes_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("card");
    QTest::addColumn<QString>("note");
    QTest::newRow("birthday without year")
        << "rfc6350-4.0.vcf" << 0 << QStringLiteral("生日 --0203 没有年份，未导入");
    QTest::newRow("work address")
        << "rfc6350-4.0.vcf" << 0
        << QStringLiteral("单位地址“Suite D2-630 2875 Laurier Quebec QC G1V 2M2 Canada”未导入");
    QTest::newRow("text birthday") << "outlook-bom-4.0.vcf" << 0
                                   << QStringLiteral("生日“circa 1990”不是日期，未导入");
    QTest::newRow("url") << "rfc2426-3.0.vcf" << 0
                         << QStringLiteral("网址“http://home.earthlink.net/~fdawson”未导入");
    QTest::newRow("second address of a card with a home one")
        << "ios-3.0.vcf" << 0 << QStringLiteral("单位地址“科技园南路 深圳 广东省 518057 中国”未导入");
    QTest::newRow("unannounced GBK") << "featurephone-gbk-2.1.vcf" << 1
                                     << QStringLiteral("名片中有不是 UTF-8 的文字，已按 GB18030（GBK）读取");
}

void tst_VCard::samplesNotes() {
    QFETCH(QString, file);
    QFETCH(int, card);
    QFETCH(QString, note);
    const ReadResult r = Interop::readVCard(sample(file));
    QVERIFY(card < r.rows.size());
    // Notes belong to the card's row, and the expected text must equal one of them exactly.
    QVERIFY2(r.rows[card].notes.contains(note), qPrintable(r.rows[card].notes.join(u'|')));
}

void tst_VCard::malformedCardsAreListedAndTheRestRead() {
    // Bad cards become problems with their line numbers, and the good cards around them are still
    // read. A row's line is the line where its card begins, 1 and 9 here.
    const ReadResult r = Interop::readVCard(sample(QStringLiteral("malformed.vcf")));
    QVERIFY(r.error.isEmpty());
    QStringList names;
    for (const auto& row : r.rows)
        names << *row.contact.name();
    QCOMPARE(names,
             (QStringList{QStringLiteral("甲 完好"), QStringLiteral("丙 完好"), QStringLiteral("戊 完好")}));
    QCOMPARE(r.rows[0].line, 1);
    QCOMPARE(r.rows[1].line, 9);

    QList<int> lines;
    for (const auto& p : r.problems)
        lines << p.line;
    QCOMPARE(lines, (QList<int>{6, 13, 18, 22, 23, 31}));
    QVERIFY(r.problems[0].reason.contains(QLatin1String("END:VCARD")));
    QVERIFY2(r.problems[1].reason.contains(QStringLiteral("第 16 行")), qPrintable(r.problems[1].reason));
    QVERIFY(r.problems[2].reason.contains(QStringLiteral("没有姓名")));
    QVERIFY(r.problems[3].reason.contains(QStringLiteral("不在任何名片")));
    QVERIFY(r.problems[4].reason.contains(QLatin1String("X-NO-SUCH-SET")));
    QVERIFY(r.problems[5].reason.contains(QLatin1String("END:VCARD")));

    // Input that is not vCard at all gives a whole-file error and no rows, not a list of problems.
    const ReadResult none = Interop::readVCard("姓名,电话\n张三,123\n");
    QVERIFY(!none.error.isEmpty());
    QVERIFY(none.rows.isEmpty());
}

void tst_VCard::looksLikeVCard_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("expected");
    // Detection ignores a UTF-8 BOM, leading blank lines and letter case. It also reads UTF-16
    // text with a BOM. BEGIN:VCALENDAR is rejected even though it starts the same way.
    QTest::newRow("plain") << QByteArray("BEGIN:VCARD\r\nVERSION:3.0\r\n") << true;
    QTest::newRow("bom and blank lines") << QByteArray("\xEF\xBB\xBF\r\n\r\nbegin:vcard\n") << true;
    // The explicit length of 28 keeps the zero bytes: 2 BOM octets, 11 characters at 2 octets
    // each, and CR and LF at 2 octets each.
    QTest::newRow("utf-16le") << QByteArray("\xFF\xFE"
                                            "B\0E\0G\0I\0N\0:\0V\0C\0A\0R\0D\0\r\0\n\0",
                                            28)
                              << true;
    QTest::newRow("csv") << QByteArray("姓名,手机\n") << false;
    QTest::newRow("calendar") << QByteArray("BEGIN:VCALENDAR\r\n") << false;
    QTest::newRow("empty") << QByteArray() << false;
}

void tst_VCard::looksLikeVCard() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, expected);
    QCOMPARE(Interop::looksLikeVCard(bytes), expected);
}

void tst_VCard::folding_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("short") << QByteArray("FN:张三");
    // Lines longer than 75 octets must fold. "exactly 75" is 5+70 octets and stays on one line,
    // while "76" is one octet more and must fold.
    QTest::newRow("ascii") << ("NOTE:" + QByteArray(200, 'x'));
    // Three-octet characters starting at each offset, so cuts fall on every byte of a sequence.
    for (int shift = 0; shift < 3; ++shift)
        QTest::newRow(qPrintable(QStringLiteral("chinese shift %1").arg(shift)))
            << ("NOTE:" + QByteArray(shift, 'a') +
                QStringLiteral("北京远航科技有限公司销售部经理").repeated(6).toUtf8());
    // Emoji are 4 octets in UTF-8 and the skin-tone modifier adds another 4, so breaks must also
    // land between longer sequences.
    QTest::newRow("emoji") << ("NOTE:a" + QStringLiteral("😀👍🏽").repeated(20).toUtf8());
    QTest::newRow("exactly 75") << ("NOTE:" + QByteArray(70, 'y'));
    QTest::newRow("76") << ("NOTE:" + QByteArray(71, 'y'));
}

void tst_VCard::folding() {
    QFETCH(QByteArray, line);
    // Each fold must be a CRLF followed by one space. Every physical line holds at most 75 octets,
    // counting that space. Removing the folds must give back the input exactly.
    const QByteArray folded = Interop::foldLine(line);
    QVERIFY(folded.endsWith("\r\n"));
    // The final CRLF is dropped before splitting on LF, so every part but the last must still end
    // in the CR of its break.
    QList<QByteArray> parts = folded.chopped(2).split('\n');
    QByteArray unfolded;
    for (int i = 0; i < parts.size(); ++i) {
        QByteArray p = parts[i];
        if (i + 1 < parts.size()) {
            QVERIFY2(p.endsWith('\r'), "a bare LF");
            p.chop(1);
        }
        QVERIFY2(p.size() <= 75, qPrintable(QStringLiteral("line %1 has %2 octets").arg(i).arg(p.size())));
        if (i > 0) {
            QVERIFY(p.startsWith(' '));
            p = p.mid(1);
        }
        // Each physical line is whole UTF-8 on its own.
        QVERIFY2(QUtf8StringView(p).isValidUtf8(),
                 qPrintable(QStringLiteral("line %1 splits a character").arg(i)));
        unfolded += p;
    }
    QCOMPARE(unfolded, line);
    // Folding happens exactly when the line is longer than 75 octets.
    QCOMPARE(parts.size() > 1, line.size() > 75);
    // Folded lines as full as the rule allows: only a character's bytes move to the next line.
    for (int i = 0; i + 1 < parts.size(); ++i)
        QVERIFY(parts[i].chopped(1).size() >= 73);
}

void tst_VCard::roundTrip_data() {
    QTest::addColumn<ContactRecord>("contact");
    // Commas, semicolons and backslashes, a literal backslash-n, real and blank line breaks, an
    // emoji and a trailing backslash. The writer must escape all of these and the reader must undo
    // it exactly.
    const QString hostile = QStringLiteral("a,b;c\\d\\,e\\;f\\n g\nsecond line\n\n😀 末尾\\");
    ContactRecord full = fromPairs({
        {QStringLiteral("姓名"), QStringLiteral("欧阳 娜娜")},
        {QStringLiteral("姓名首拼"), QStringLiteral("OYNN")},
        {QStringLiteral("性别"), QStringLiteral("女")},
        {QStringLiteral("家庭住址"), QStringLiteral("天河路 1 号; 3 栋, 502")},
        {QStringLiteral("邮政编码"), QStringLiteral("510000")},
        {QStringLiteral("家庭电话"), QStringLiteral("020-1234567")},
        {QStringLiteral("手机号码"), QStringLiteral("13800000000")},
        {QStringLiteral("电子信箱"), QStringLiteral("nana@example.com")},
        {QStringLiteral("城市"), QStringLiteral("广州")},
        {QStringLiteral("国家"), QStringLiteral("中国")},
        {QStringLiteral("生日"), QStringLiteral("1990-02-28")},
        {QStringLiteral("生日提醒"), QStringLiteral("提醒")},
        {QStringLiteral("ＩＭ通讯"), QStringLiteral("QQ 12345")},
        {QStringLiteral("爱好"), QStringLiteral("羽毛球")},
        {QStringLiteral("特长"), QStringLiteral("谈判")},
        {QStringLiteral("性质"), QStringLiteral("客户/朋友")},
        {QStringLiteral("地区"), QStringLiteral("华南")},
        {QStringLiteral("企业编号"), QStringLiteral("7")},
        {QStringLiteral("所属企业"), QStringLiteral("广州远航有限公司")},
        {QStringLiteral("部门"), QStringLiteral("市场部")},
        {QStringLiteral("职务"), QStringLiteral("总监")},
        {QStringLiteral("办公电话"), QStringLiteral("020-7654321")},
        {QStringLiteral("公司传真"), QStringLiteral("020-7654322")},
        {QStringLiteral("备注"), QStringLiteral("第一行\n第二行")},
    });
    // The full contact also has 企业编号 7, and roundTrip expects it to come back Null because the
    // column is not carried on the card.
    full.setKey(12);
    QTest::newRow("every column") << full;
    QTest::newRow("name only, the rest Null")
        << fromPairs({{QStringLiteral("姓名"), QStringLiteral("张三")}});

    // Every column is set to an empty string, not Null, so the card must keep empty and absent
    // apart. 企业编号 is left Null because it never comes back from a card.
    ContactRecord empty;
    for (int i = 0; i < empty.values().size(); ++i)
        empty.setValue(i, QString());
    empty.setName(QStringLiteral("空"));
    empty.setCompanyId(std::nullopt);
    empty.setBirthday(QString());
    QTest::newRow("every column empty, not Null") << empty;

    ContactRecord mixed = fromPairs({{QStringLiteral("姓名"), QStringLiteral("李")},
                                     {QStringLiteral("邮政编码"), QString()},
                                     {QStringLiteral("国家"), QStringLiteral("中国")},
                                     {QStringLiteral("部门"), QStringLiteral("一部")}});
    QTest::newRow("structured: some parts empty, some Null") << mixed;

    ContactRecord bad;
    for (int i = 0; i < bad.values().size(); ++i)
        if (i != 10 && i != 17) // the date and the number hold no free text
            bad.setValue(i, hostile + QString::number(i));
    // 性质 and 性别 get the separators that their card fields use: "/" between categories and ";"
    // between a sex code and its text.
    bad.setKind(QStringLiteral("a,b/c;d/\\e/"));
    bad.setSex(QStringLiteral("保密;M"));
    QTest::newRow("hostile text in every column") << bad;

    QTest::newRow("sex in words") << fromPairs(
        {{QStringLiteral("姓名"), QStringLiteral("王")}, {QStringLiteral("性别"), QStringLiteral("男性")}});
    // A name that is itself a sex code letter, and an empty 性质, must each come back as they are.
    QTest::newRow("sex as a code letter") << fromPairs({{QStringLiteral("姓名"), QStringLiteral("M")},
                                                        {QStringLiteral("性别"), QStringLiteral("男")},
                                                        {QStringLiteral("性质"), QString()}});
    // A note repeated 30 times must fold over many lines and still read back unchanged.
    QTest::newRow("long chinese note folds") << fromPairs(
        {{QStringLiteral("姓名"), QStringLiteral("王")},
         {QStringLiteral("备注"), QStringLiteral("很长的备注，包含标点；和换行\n").repeated(30)}});
}

void tst_VCard::roundTrip() {
    QFETCH(ContactRecord, contact);
    // Write, then read back: exactly one row, with no problems, no notes, the same columns apart
    // from 企业编号, and no company id.
    const QByteArray card = Interop::writeVCard(contact);
    const ReadResult r = Interop::readVCard(card);
    QVERIFY2(r.problems.isEmpty(), qPrintable(r.problems.value(0).reason));
    QCOMPARE(r.rows.size(), 1);
    QVERIFY2(r.rows[0].notes.isEmpty(), qPrintable(r.rows[0].notes.join(u'|')));
    compareColumns(r.rows[0].contact, contact);
    QVERIFY(!r.rows[0].contact.companyId());

    // Several cards in one file come back in order.
    const ReadResult twice = Interop::readVCard(card + card);
    QCOMPARE(twice.rows.size(), 2);
    compareColumns(twice.rows[1].contact, contact);
}

void tst_VCard::writtenCardIsVersion4WithCrlf() {
    ContactRecord c = fromPairs({{QStringLiteral("姓名"), QStringLiteral("张三")},
                                 {QStringLiteral("手机号码"), QStringLiteral("13800000000")},
                                 {QStringLiteral("性别"), QStringLiteral("女")},
                                 {QStringLiteral("生日"), QStringLiteral("1990-03-15")}});
    c.setKey(42);
    const QByteArray card = Interop::writeVCard(c);
    // The writer always emits version 4.0 and ends every line with CRLF. No bare LF appears
    // anywhere.
    QVERIFY(card.startsWith("BEGIN:VCARD\r\nVERSION:4.0\r\n"));
    QVERIFY(card.endsWith("END:VCARD\r\n"));
    QCOMPARE(card.count('\n'), card.count("\r\n"));
    // The UID is built from the record key, 42 here.
    QVERIFY(card.contains("\r\nUID:contact-42@tobrin\r\n"));
    QVERIFY(card.contains("\r\nFN:张三\r\n"));
    QVERIFY(card.contains("\r\nTEL;TYPE=cell:13800000000\r\n"));
    // The birthday is written without dashes, so 1990-03-15 becomes 19900315.
    QVERIFY(card.contains("\r\nBDAY:19900315\r\n"));
    QVERIFY(card.contains("\r\nGENDER:F\r\n"));
    // A sex that is not just 女 is written as the letter plus the original text after a semicolon.
    c.setSex(QStringLiteral("女性"));
    QVERIFY(Interop::writeVCard(c).contains("\r\nGENDER:F;女性\r\n"));
}

QTEST_APPLESS_MAIN(tst_VCard)
#include "tst_VCard.moc"
