/*
 * Table-driven checks of two initials functions: PinyinInitials for company and place text, and
 * PersonNameInitials for people's names. Each _data slot fills a two-column table of UTF-8 input
 * and expected ASCII initials. The matching test slot fetches one row and compares the function's
 * result with it. The rows cover readings chosen by the neighbouring characters, surname readings
 * that apply only to names, compound surnames, Latin letters and digits kept (full-width ones
 * folded, accents dropped), spaces and punctuation dropped, unknown characters, and empty input.
 */
#include "core/Pinyin.h"

#include <QtTest>

class TestPinyin : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void companyText_data();
    void companyText();
    void personName_data();
    void personName();
};

void TestPinyin::companyText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("initials");
    const QList<std::pair<const char*, const char*>> rows = {
        // Place names whose first character reads otherwise alone.
        {"厦门", "XM"},
        {"长春", "CC"},
        {"长沙", "CS"},
        {"重庆", "CQ"},
        {"蚌埠", "BB"},
        {"番禺", "PY"},
        {"乐清市", "YQS"},
        {"乐山大佛", "LSDF"},
        {"石家庄", "SJZ"},
        {"乌鲁木齐", "WLMQ"},
        {"朝阳区", "CYQ"},
        // Banks: 行 is hang after 银.
        {"长沙银行", "CSYH"},
        {"中国银行", "ZGYH"},
        {"中国建设银行", "ZGJSYH"},
        {"招商银行", "ZSYH"},
        {"兴业银行", "XYYH"},
        {"重庆银行", "CQYH"},
        {"中国银行长沙分行", "ZGYHCSFH"},
        {"银行行长", "YHHZ"},
        // Company words.
        {"会计师事务所", "KJSSWS"},
        {"律师事务所", "LSSWS"},
        {"音乐", "YY"},
        {"音乐厅", "YYT"},
        {"厦门航空有限公司", "XMHKYXGS"},
        {"重庆长安汽车股份有限公司", "CQCAQCGFYXGS"},
        {"万达大厦", "WDDS"},
        {"单位", "DW"},
        {"调度中心", "DDZX"},
        {"北京华信科技有限公司", "BJHXKJYXGS"},
        // Latin letters and digits stay, other marks go.
        {"IBM中国", "IBMZG"},
        {"ABC公司", "ABCGS"},
        {"abc3号", "ABC3H"},
        {"3M中国有限公司", "3MZGYXGS"},
        {"第1分行", "D1FH"},
        {"北京（华信）-科技", "BJHXKJ"},
        {" 王 小明 ", "WXM"},
        {"ＡＢＣ银行１号", "ABCYH1H"},
        {"Café北京", "CAFEBJ"},
        {"——！", ""},
        {"", ""},
        // Characters the dictionary does not know: ICU's reading, or nothing.
        {"𪚥", "Z"},
        {"𠀁厂", "QC"},
        {"鿐A", "A"},
        {"\xee\x80\x80", ""}, // a private-use character
        // A person's surname reading is no business of company text.
        {"曾经", "CJ"},
        {"单县", "SX"},
    };
    // The input text also serves as the row's tag, so the empty input is tagged "(empty)" to keep
    // its row named in the output. The initials are plain ASCII, which is why fromLatin1 is enough
    // for them.
    for (const auto& [text, initials] : rows)
        QTest::newRow(text[0] ? text : "(empty)") << QString::fromUtf8(text) << QString::fromLatin1(initials);
    // 500 copies of one character against 500 'L's: a long input must give exactly one initial per
    // character, with nothing cut short or merged.
    QTest::newRow("long text") << QString(500, QChar(0x674E)) << QString(500, QLatin1Char('L'));
}

void TestPinyin::companyText() {
    QFETCH(QString, text);
    QFETCH(QString, initials);
    // Compared as whole strings, so an extra, missing or lower-case letter anywhere fails the row.
    QCOMPARE(PinyinInitials(text), initials);
}

void TestPinyin::personName_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("initials");
    const QList<std::pair<const char*, const char*>> rows = {
        // Polyphonic surnames.
        {"曾志伟", "ZZW"},
        {"单田芳", "STF"},
        {"查良镛", "ZLY"},
        {"仇英", "QY"},
        {"区嘉雯", "OJW"},
        {"解缙", "XJ"},
        {"朴槿惠", "PJH"},
        {"乐嘉", "YJ"},
        {"覃明", "QM"},
        {"翟志刚", "ZZG"},
        {"曾", "Z"},
        // Compound surnames.
        {"尉迟恭", "YCG"},
        {"万俟明", "MQM"},
        {"长孙无忌", "ZSWJ"},
        {"欧阳修", "OYX"},
        {"司马光", "SMG"},
        {"诸葛亮", "ZGL"},
        {"上官婉儿", "SGWE"},
        {"慕容复", "MRF"},
        {"皇甫嵩", "HFS"},
        {"令狐冲", "LHC"},
        // The surname alone, the given name by its phrases.
        {"万明", "WM"},
        {"张三丰", "ZSF"},
        {"张长春", "ZCC"},
        {"李长江", "LCJ"},
        {"曾音乐", "ZYY"},
        // Spaces, marks, Latin letters and digits.
        {"  曾小明", "ZXM"},
        {"单 田芳", "STF"},
        {"John Smith", "JOHNSMITH"},
        {"Tom曾", "TOMC"},
        {"王2", "W2"},
        {"", ""},
    };
    for (const auto& [name, initials] : rows)
        QTest::newRow(name[0] ? name : "(empty)") << QString::fromUtf8(name) << QString::fromLatin1(initials);
}

void TestPinyin::personName() {
    QFETCH(QString, name);
    QFETCH(QString, initials);
    // The same kind of rows go through PersonNameInitials, where the surname reading applies. For
    // example, 曾志伟 gives ZZW here, while 曾经 through PinyinInitials gives CJ.
    QCOMPARE(PersonNameInitials(name), initials);
}

QTEST_GUILESS_MAIN(TestPinyin)
#include "tst_Pinyin.moc"
