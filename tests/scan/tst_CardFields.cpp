/*
 * Tests Scan::extractFields, which turns recognised text lines with their boxes into card fields,
 * and CardWords, which tells which Han characters a card's Latin text spells out. Most cases are
 * written as plain text: card() stacks each text line down the page with a default height and
 * confidence. found() and expected() then reduce both the result and the expected fields to sorted
 * Field=value lines, so field order never matters. The fields and unsure rows also pass stored
 * company names to extractFields. labelColumn, nameBesideTitle and boxes build TextLines by hand
 * because their cases depend on exact positions.
 */
#include "scan/CardText.h"
#include "scan/CardWords.h"

#include <QtTest>

using namespace Scan;

namespace {

// This one table serves both directions: nameOf maps a Field to a name, and fieldNamed maps a name
// back to a Field. A Field left out would print as "=value" in found(), and its name would stop
// fieldNamed.
const QList<std::pair<Field, const char*>> kFieldNames = {
    {Field::Name, "Name"},         {Field::Company, "Company"}, {Field::Department, "Department"},
    {Field::Title, "Title"},       {Field::Mobile, "Mobile"},   {Field::Phone, "Phone"},
    {Field::Fax, "Fax"},           {Field::Email, "Email"},     {Field::Web, "Web"},
    {Field::PostCode, "PostCode"}, {Field::Address, "Address"}, {Field::Im, "Im"},
    {Field::Note, "Note"},
};

// This is a linear search. A Field not in the table gives an empty name.
QString nameOf(Field f) {
    for (const auto& [field, name] : kFieldNames)
        if (field == f)
            return QString::fromLatin1(name);
    return {};
}

// qFatal ends the whole run rather than failing one row. A misspelt name in unsure_data stops
// every test.
Field fieldNamed(const QString& name) {
    for (const auto& [field, n] : kFieldNames)
        if (name == QLatin1String(n))
            return field;
    qFatal("no field %s", qPrintable(name));
}

// A card as the recogniser gives it, one line a text line. A line may start with "[h]" (its
// height in pixels, 30 without) or "[h,c]" (and its confidence, 90 without). Lines stand one
// under the other, 600 pixels wide.
QList<TextLine> card(const QString& text) {
    // "[62]" captures 62 only. "[30,45]" captures 30 and 45. Text without a leading bracket keeps
    // the defaults.
    static const QRegularExpression head(QStringLiteral("^\\[(\\d+)(?:,(\\d+))?\\]"));
    QList<TextLine> lines;
    // Each line's top is the previous top plus its height plus 12. For "[34]…" then "[62]…" then a
    // plain line, the tops are 20, 66 and 140.
    int y = 20;
    // The line is taken by value so the bracket can be cut from it. Text with no newline still
    // gives one line.
    for (QString line : text.split(u'\n')) {
        int height = 30;
        float confidence = 90;
        const auto m = head.match(line);
        if (m.hasMatch()) {
            height = m.captured(1).toInt();
            if (m.hasCaptured(2))
                confidence = m.captured(2).toFloat();
            // capturedLength is the whole "[h]" or "[h,c]" part, so only the words remain.
            line = line.mid(m.capturedLength());
        }
        // Every line starts at x 40 and is 600 wide, so only the height and the order set the
        // layout.
        lines << TextLine{line, QRect(40, y, 600, height), confidence};
        y += height + 12;
    }
    return lines;
}

// Every field found, as "Field=value" lines in sorted order.
QString found(const CardFields& f) {
    QStringList out;
    for (const FoundField& field : f.fields)
        out << nameOf(field.field) + u'=' + field.value;
    out.sort();
    return out.join(u'\n');
}

// Empty parts are dropped, so an empty expected string gives "". That equals found() for a card
// with no fields, as in the "nothing to take" row.
QString expected(const QString& lines) {
    QStringList out = lines.split(u'\n', Qt::SkipEmptyParts);
    out.sort();
    return out.join(u'\n');
}

} // namespace

class TestCardFields : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each _data slot supplies the rows for the slot of the same name after it.
    void fields_data();
    void fields();
    void unsure_data();
    void unsure();
    void labelColumn();
    void nameBesideTitle_data();
    void nameBesideTitle();
    void boxes();
    void lookups();
    void speltInLatin_data();
    void speltInLatin();
};

void TestCardFields::fields_data() {
    // The text column uses card()'s format. companies holds the stored names. fields lists the
    // expected Field=value lines in any order.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("companies");
    QTest::addColumn<QString>("fields");

    // Traced here: the spaces in the mobile go, the extension joins the phone as 转801, and the
    // postcode is split from the address's line.
    QTest::newRow("labelled Chinese card")
        << QStringLiteral("[34]北京恒泰贸易有限公司\n"
                          "[62]张伟  销售经理\n"
                          "[24]销售部\n"
                          "手机：138 1234 5678\n"
                          "电话：010-12345678 转 801\n"
                          "传真：010-12345699\n"
                          "邮箱：zhang.wei@hengtai.com\n"
                          "网址：www.hengtai.com\n"
                          "QQ：123456789\n"
                          "地址：北京市朝阳区建国路88号国贸大厦1203室  邮编：100020")
        << QStringList()
        << QStringLiteral("Company=北京恒泰贸易有限公司\nName=张伟\nTitle=销售经理\nDepartment=销售部\n"
                          "Mobile=13812345678\nPhone=010-12345678转801\nFax=010-12345699\n"
                          "Email=zhang.wei@hengtai.com\nWeb=www.hengtai.com\nIm=QQ:123456789\n"
                          "Address=北京市朝阳区建国路88号国贸大厦1203室\nPostCode=100020");

    // Full-width digits and colons, spaces inside words and numbers, O and l among digits.
    QTest::newRow("recogniser noise")
        << QStringLiteral("[34]北 京 华 信 科 技 股 份 有 限 公 司\n"
                          "[60]张 伟\n"
                          "技术部 高级工程师\n"
                          "手机：１３８ １２３４ ５６７８\n"
                          "Tel：O10-8765432l\n"
                          "E-mail: li.na@huaxin.com.cn\n"
                          "地 址：广东省广州市天河区中山路 12 号")
        << QStringList()
        << QStringLiteral("Company=北京华信科技股份有限公司\nName=张伟\nDepartment=技术部\nTitle=高级工程师\n"
                          "Mobile=13812345678\nPhone=010-87654321\nEmail=li.na@huaxin.com.cn\n"
                          "Address=广东省广州市天河区中山路12号");

    // A logo's one character read on the name's row, far from it; a name spaced out stays whole.
    QTest::newRow("logo character before the name")
        << QStringLiteral("[80]恒  欧阳雪\n"
                          "[30]副总经理\n"
                          "[34]上海恒泰贸易有限公司\n"
                          "手机：13812345678")
        << QStringList()
        << QStringLiteral("Name=欧阳雪\nTitle=副总经理\nCompany=上海恒泰贸易有限公司\nMobile=13812345678");
    // Single characters set apart by spaces are joined into one name, while the title after the
    // wider gap stays a field of its own.
    QTest::newRow("name spaced out")
        << QStringLiteral("[62]张  伟  销售经理\n"
                          "[34]北京恒泰贸易有限公司\n"
                          "手机：13812345678")
        << QStringList()
        << QStringLiteral("Name=张伟\nTitle=销售经理\nCompany=北京恒泰贸易有限公司\nMobile=13812345678");

    // Only the first mobile fills Mobile; each later one becomes a Note labelled 手机. The (+86),
    // 0086 and +86 prefixes are all dropped to leave eleven digits.
    QTest::newRow("mobile forms, the second noted")
        << QStringLiteral("[60]王秀英\n"
                          "M: (+86)138-1234-5678\n"
                          "0086 13987654321\n"
                          "手机 +8615012345678")
        << QStringList()
        << QStringLiteral("Name=王秀英\nMobile=13812345678\nNote=手机: 13987654321\nNote=手机: 15012345678");

    // Traced here: (021) 6123 4567 转 801 becomes 021-61234567转801, the trailing -123 in 0755-8888
    // 8888-123 becomes 转123, and +86 10 becomes 010. The 400 number is kept with its dashes, as a
    // Note.
    QTest::newRow("landlines and extensions")
        << QStringLiteral("[60]李建国\n"
                          "电话:(021) 6123 4567 转 801\n"
                          "T 0755-8888 8888-123\n"
                          "+86 10 1234 5678\n"
                          "服务热线：400-800-8888")
        << QStringList()
        << QStringLiteral("Name=李建国\nPhone=021-61234567转801\nNote=电话: 0755-88888888转123\n"
                          "Note=电话: 010-12345678\nNote=电话: 400-800-8888");

    // A label shared by two fields, 电话/传真, files the same number once as a phone Note and once as
    // a fax Note.
    QTest::newRow("two numbers on one line, a shared label")
        << QStringLiteral("[60]刘洋\n"
                          "电话：010-12345678    传真：010-12345699\n"
                          "电话/传真：0571-7654321\n"
                          "手机：13812345678 / 13987654321")
        << QStringList()
        << QStringLiteral("Name=刘洋\nPhone=010-12345678\nFax=010-12345699\nNote=电话: 0571-7654321\n"
                          "Note=传真: 0571-7654321\nMobile=13812345678\nNote=手机: 13987654321");

    QTest::newRow("mail repaired, web forms")
        << QStringLiteral("[60]陈静\n"
                          "邮箱：chen.jing©dingsheng.com\n"
                          "E-mail: jing @ dingsheng , cn\n"
                          "http://www.dingsheng.com.cn/about\n"
                          "Web: dingsheng.net")
        << QStringList()
        << QStringLiteral("Name=陈静\nEmail=chen.jing@dingsheng.com\nNote=邮箱: jing@dingsheng.cn\n"
                          "Web=http://www.dingsheng.com.cn/about\nNote=网址: dingsheng.net");

    // The second line joins the address with its space removed ("8 号" becomes 8号). The bare six
    // digits after it become the postcode.
    QTest::newRow("address over two lines, postcode beside it")
        << QStringLiteral("[60]杨志强\n"
                          "地址：广东省深圳市南山区科技园南路\n"
                          "8 号创业大厦A座1001室\n"
                          "518057")
        << QStringList()
        << QStringLiteral("Name=杨志强\nAddress=广东省深圳市南山区科技园南路8号创业大厦A座1001室\n"
                          "PostCode=518057");

    // Unlike the row above, with no address near them the six digits are dropped.
    QTest::newRow("six digits far from an address are no postcode")
        << QStringLiteral("[60]赵丽娟\n"
                          "123456\n"
                          "财务总监")
        << QStringList() << QStringLiteral("Name=赵丽娟\nTitle=财务总监");

    // Both accounts go into the one Im value, joined by "; ".
    QTest::newRow("QQ and WeChat share the IM field")
        << QStringLiteral("[60]黄明\n"
                          "QQ：12345678  微信：huang_ming88")
        << QStringList() << QStringLiteral("Name=黄明\nIm=QQ:12345678; 微信:huang_ming88");

    // The leading zero and the digit string stay as printed, unlike phone numbers, which get
    // reformatted.
    QTest::newRow("QQ number kept as printed")
        << QStringLiteral("[60]黄明\n"
                          "QQ:  035101294")
        << QStringList() << QStringLiteral("Name=黄明\nIm=QQ:035101294");

    // The expected output files the first department and title as fields. Those on the later line
    // become Notes labelled 部门 and 职务.
    QTest::newRow("centred: department and title on one line, centre as department")
        << QStringLiteral("[34]中科材料研究院\n"
                          "[62]周海涛\n"
                          "研发中心  主任\n"
                          "[30]市场部经理")
        << QStringList()
        << QStringLiteral("Company=中科材料研究院\nName=周海涛\nDepartment=研发中心\nTitle=主任\n"
                          "Note=部门: 市场部\nNote=职务: 经理");

    // Both lines end in a firm ending. The first becomes Company and the second a Note labelled
    // 企业.
    QTest::newRow("firm endings")
        << QStringLiteral("明德律师事务所 合伙人\n"
                          "[60]吴晓燕\n"
                          "鼎盛建设集团")
        << QStringList()
        << QStringLiteral("Company=明德律师事务所\nTitle=合伙人\nName=吴晓燕\nNote=企业: 鼎盛建设集团");

    // One line is split at the department ending into Company and Department.
    QTest::newRow("company and department on one line")
        << QStringLiteral("[34]中国银行北京分行国际业务部\n"
                          "[62]徐国华")
        << QStringList() << QStringLiteral("Company=中国银行北京分行\nDepartment=国际业务部\nName=徐国华");

    // Of the Latin lines, only the spelt name survives, as a Note. The English company, the
    // English title and the Add: address leave nothing.
    QTest::newRow("bilingual card")
        << QStringLiteral("[34]杭州远航物流有限公司\n"
                          "[24]Hangzhou Yuanhang Logistics Co., Ltd.\n"
                          "[62]孙磊 总经理 General Manager\n"
                          "[24]Lei Sun\n"
                          "Tel: 0571-1234567\n"
                          "Add: Room 1203, No. 45 Renmin Road, Hangzhou\n"
                          "地址：浙江省杭州市西湖区文三路45号")
        << QStringList()
        << QStringLiteral("Company=杭州远航物流有限公司\nName=孙磊\nTitle=总经理\nNote=Lei Sun\n"
                          "Phone=0571-1234567\nAddress=浙江省杭州市西湖区文三路45号");

    // With Latin labels, ext. 801 still becomes 转801 and the +86 mobile loses its prefix.
    QTest::newRow("English only")
        << QStringLiteral("[30]Shanghai Huaxin Technology Co., Ltd.\n"
                          "[50]Wei Zhang\n"
                          "[30]Sales Manager\n"
                          "Sales Department\n"
                          "Mobile: +86 138 1234 5678\n"
                          "Tel: 021-61234567 ext. 801\n"
                          "Fax: 021-61234599\n"
                          "E-mail: wei.zhang@huaxin.com.cn\n"
                          "Web: www.huaxin.com.cn\n"
                          "Add: Room 1203, No. 45 Renmin Road, Shanghai")
        << QStringList()
        << QStringLiteral(
               "Company=Shanghai Huaxin Technology Co., Ltd.\nName=Wei Zhang\nTitle=Sales Manager\n"
               "Department=Sales Department\nMobile=13812345678\nPhone=021-61234567转801\n"
               "Fax=021-61234599\nEmail=wei.zhang@huaxin.com.cn\nWeb=www.huaxin.com.cn\n"
               "Address=Room 1203, No. 45 Renmin Road, Shanghai");

    // A number from outside China is kept as printed, +49 and spaces included.
    QTest::newRow("English: GmbH, CTO, a Latin name with the title")
        << QStringLiteral("Mueller Technik GmbH\n"
                          "David Chen\n"
                          "CTO\n"
                          "T: +49 89 1234567")
        << QStringList()
        << QStringLiteral("Company=Mueller Technik GmbH\nName=David Chen\nTitle=CTO\nPhone=+49 89 1234567");

    // A stored company wins over the line as read; a misread character is forgiven.
    QTest::newRow("stored company, one character misread")
        << QStringLiteral("[34]深圳市金桥电了有限公司\n"
                          "[62]胡俊杰 项目经理")
        << QStringList{QStringLiteral("深圳市宏达机械有限公司"), QStringLiteral("深圳市金桥电子有限公司")}
        << QStringLiteral("Company=深圳市金桥电子有限公司\nName=胡俊杰\nTitle=项目经理");

    // The stored name is matched at the start of the line, and the rest, 研发部, becomes the
    // department.
    QTest::newRow("stored company without an ending, department after it")
        << QStringLiteral("[34]金桥电子 研发部\n"
                          "[62]郭鹏")
        << QStringList{QStringLiteral("金桥电子")}
        << QStringLiteral("Company=金桥电子\nDepartment=研发部\nName=郭鹏");

    // Matching ignores case and forgives lnc. for Inc.; the stored spelling is what comes back.
    QTest::newRow("stored English company") << QStringLiteral("ACME Widgets lnc.\n"
                                                              "[50]Anna Berg")
                                            << QStringList{QStringLiteral("Acme Widgets Inc.")}
                                            << QStringLiteral("Company=Acme Widgets Inc.\nName=Anna Berg");

    // Two characters are too few to forgive: 华为 is not 华为技术有限公司, and 华力 is not 华为.
    QTest::newRow("short stored names need the whole line")
        << QStringLiteral("[34]华为技术有限公司\n"
                          "华力\n"
                          "[62]林佳怡")
        << QStringList{QStringLiteral("华为")} << QStringLiteral("Company=华为技术有限公司\nName=林佳怡");

    // No stored name is close enough, so the line as read is the company.
    QTest::newRow("far from every stored name") << QStringLiteral("[34]瑞丰食品有限公司\n"
                                                                  "[62]何斌")
                                                << QStringList{QStringLiteral("宏达机械有限公司")}
                                                << QStringLiteral("Company=瑞丰食品有限公司\nName=何斌");

    // The name is never a company, department or address word, nor a slogan.
    QTest::newRow("name among other short lines")
        << QStringLiteral("[70]欢迎光临\n"
                          "[40]鼎盛建设集团\n"
                          "[30]国贸大厦\n"
                          "[30]欧阳雪\n"
                          "[30]董事长")
        << QStringList() << QStringLiteral("Company=鼎盛建设集团\nName=欧阳雪\nTitle=董事长");

    // 手机 inside a company name is not taken as a label, and an English title follows a Chinese
    // name.
    QTest::newRow("labels that are not labels")
        << QStringLiteral("[34]华信手机配件有限公司\n"
                          "[62]马文博\n"
                          "Marketing Director")
        << QStringList()
        << QStringLiteral("Company=华信手机配件有限公司\nName=马文博\nTitle=Marketing Director");

    // Recognised text as it comes: spaces anywhere inside Chinese words, a character read twice
    // across a gap, stray marks, the name and title on one line.
    QTest::newRow("spaces and marks of the recogniser")
        << QStringLiteral("[50]上海  华  信科技股份  有  有限公司\n"
                          "[70]徐国  华  财务总监\n"
                          "[40]高  级  工程  师\n"
                          "网  址:  www. huaxin.com cn\n"
                          "邮箱:  hu.  junjie@huaxin.  com.cn\n"
                          "地  址:  上海市  浦东新  区  区  建国  路 79 号创业园  1510 =  室")
        << QStringList()
        << QStringLiteral(
               "Company=上海华信科技股份有限公司\nName=徐国华\nTitle=财务总监\nNote=职务: 高级工程师\n"
               "Web=www.huaxin.com.cn\nEmail=hu.junjie@huaxin.com.cn\n"
               "Address=上海市浦东新区建国路79号创业园1510室");

    // The first line splits into name, department and title. The second line's title becomes a
    // Note, and its name is not kept.
    QTest::newRow("name and title without a space")
        << QStringLiteral("[60]欧阳雪销售部经理\n"
                          "[60]张伟总经理")
        << QStringList() << QStringLiteral("Name=欧阳雪\nDepartment=销售部\nTitle=经理\nNote=职务: 总经理");

    // The first English name-and-title line splits into Name and Title. "Wenbo Ma" becomes a Note,
    // and "cro" and the last line leave nothing.
    QTest::newRow("English name and title on one line")
        << QStringLiteral("[30]Wuhan Jinqiao Electronics Co., Ltd.\n"
                          "[48]Haitao Zhou  Project Manager\n"
                          "[48]Wenbo Ma  cro\n"
                          "[40]TA EIS")
        << QStringList()
        << QStringLiteral(
               "Company=Wuhan Jinqiao Electronics Co., Ltd.\nName=Haitao Zhou\nTitle=Project Manager\n"
               "Note=Wenbo Ma");

    // The mail address checked against the web address and the name spelt out; a name that does
    // not start with a surname (a logo's character read with it) changes nothing.
    QTest::newRow("mail domain from the web address, mail name from the name")
        << QStringLiteral("[60]徐国华\n"
                          "邮箱：xu.guoliua@jingiao.com.cn\n"
                          "网址：www.jinqiao.com.cn")
        << QStringList()
        << QStringLiteral("Name=徐国华\nEmail=xu.guohua@jinqiao.com.cn\nWeb=www.jinqiao.com.cn");
    // 宏高子轩 does not start with a surname, so the mail name zixuang is left as read.
    QTest::newRow("mail name kept beside a doubtful name")
        << QStringLiteral("[60]宏高子轩\n"
                          "邮箱：zixuang@hongda.com.cn")
        << QStringList() << QStringLiteral("Name=宏高子轩\nEmail=zixuang@hongda.com.cn");

    // Traced here: a bank branch with its department, an address and a title without labels, and a
    // phone and a mobile on one labelled line.
    QTest::newRow("bank branch, department, unlabelled lines")
        << QStringLiteral("[30]中国工商银行股份有限公司上海市分行\n"
                          "[30]个人金融部\n"
                          "[60]王 芳\n"
                          "客户经理\n"
                          "上海市浦东新区银城中路8号\n"
                          "电话 021-58888888-1234  手机 18601234567\n"
                          "wangfang@sh.icbc.com.cn")
        << QStringList()
        << QStringLiteral("Company=中国工商银行股份有限公司上海市分行\nDepartment=个人金融部\nName=王芳\n"
                          "Title=客户经理\nAddress=上海市浦东新区银城中路8号\nPhone=021-58888888转1234\n"
                          "Mobile=18601234567\nEmail=wangfang@sh.icbc.com.cn");

    // Numbers the Chinese rules cannot place are kept as printed.
    QTest::newRow("card from abroad")
        << QStringLiteral("[60]Dr. Emily Watson\n"
                          "Professor of Chemistry\n"
                          "Department of Chemistry\n"
                          "Stanford University\n"
                          "333 Campus Drive, Stanford, CA 94305\n"
                          "Phone: (650) 723-1234\n"
                          "ewatson@stanford.edu")
        << QStringList()
        << QStringLiteral(
               "Name=Emily Watson\nTitle=Professor of Chemistry\nDepartment=Department of Chemistry\n"
               "Company=Stanford University\nAddress=333 Campus Drive, Stanford, CA 94305\n"
               "Phone=(650) 723-1234\nEmail=ewatson@stanford.edu");

    // Specks beside the text are read as letters, digits and quotes.
    QTest::newRow("specks around the text")
        << QStringLiteral("[40]a  杭州鼎盛建设集团  >\n"
                          "[60]朱红梅 zee\n"
                          "In  i主任\n"
                          "”销售部  .  .\n"
                          "邮箱: lin jiayi@dingsheng.com  .\n"
                          "E-mail: chenjing@dingshengcom\n"
                          "网址:  wwwdingshengcom cn\n"
                          "http://www.dingsheng.com.en.\n"
                          "地址 :  四川省成都市武侯区解放大道262 号国贸大厦702 室 Ae")
        << QStringList()
        << QStringLiteral("Company=杭州鼎盛建设集团\nName=朱红梅\nTitle=主任\nDepartment=销售部\n"
                          "Email=lin.jiayi@dingsheng.com\nNote=邮箱: chenjing@dingsheng.com\n"
                          "Web=www.dingsheng.com.cn\nNote=网址: http://www.dingsheng.com.cn\n"
                          "Address=四川省成都市武侯区解放大道262号国贸大厦702室");

    // The trailing "7" is dropped and the doubled spaces collapse to one.
    QTest::newRow("English firm with a speck after it")
        << QStringLiteral("Shenzhen Hengtai  Trading  Co., Ltd.  7\n"
                          "[50]Wei Zhang  Project Manager")
        << QStringList()
        << QStringLiteral(
               "Company=Shenzhen Hengtai Trading Co., Ltd.\nName=Wei Zhang\nTitle=Project Manager");

    // The Chinese name unreadable: its spelling is no name on a Chinese card.
    QTest::newRow("Latin name on a Chinese card")
        << QStringLiteral("[34]北京金桥电子有限公司\n"
                          "[70]TAPERe  项目经理\n"
                          "[26]Xiaoyan Wu\n"
                          "地址: 北京市朝阳区建国路72 号国贸大厦 511 室")
        << QStringList()
        << QStringLiteral("Company=北京金桥电子有限公司\nTitle=项目经理\nNote=Xiaoyan Wu\n"
                          "Address=北京市朝阳区建国路72号国贸大厦511室");

    // The expected QString() becomes "", so no field may be found.
    QTest::newRow("nothing to take") << QStringLiteral("~~ ~\n"
                                                       "###")
                                     << QStringList() << QString();
}

void TestCardFields::fields() {
    QFETCH(QString, text);
    QFETCH(QStringList, companies);
    QFETCH(QString, fields);
    // Stored company names go in as the second argument; rows without them pass an empty list.
    const QString actual = found(extractFields(card(text), companies));
    const QString want = expected(fields);
    // Both in full and readable (QCOMPARE would escape the Chinese).
    QVERIFY2(actual == want, qPrintable(QStringLiteral("\nfound:\n%1\nexpected:\n%2").arg(actual, want)));
}

void TestCardFields::unsure_data() {
    // unsure and sure hold space-separated field names. Every name listed must be found, with the
    // flag as stated.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("companies");
    QTest::addColumn<QString>("unsure"); // the fields to check, by name
    QTest::addColumn<QString>("sure");

    QTest::newRow("read cleanly") << QStringLiteral("[34]恒泰贸易有限公司\n[62]张伟\n手机：13812345678")
                                  << QStringList() << QString() << QStringLiteral("Company Name Mobile");
    // Confidence 45 on the mobile line alone makes Mobile unsure; the name at the default 90 stays
    // sure.
    QTest::newRow("low confidence line")
        << QStringLiteral("[62]张伟\n[30,45]手机：13812345678") << QStringList() << QStringLiteral("Mobile")
        << QStringLiteral("Name");
    QTest::newRow("digits repaired") << QStringLiteral("[62]张伟\n手机：l38l2345678\n电话：010-12345678")
                                     << QStringList() << QStringLiteral("Mobile") << QStringLiteral("Phone");
    QTest::newRow("number kept as printed")
        << QStringLiteral("[62]张伟\nTel: +49 89 1234567") << QStringList() << QStringLiteral("Phone")
        << QStringLiteral("Name");
    QTest::newRow("mail repaired") << QStringLiteral("[62]张伟\n邮箱：zhang@hengtai,com\nE: li@hengtai.com")
                                   << QStringList() << QStringLiteral("Email") << QStringLiteral("Name");
    QTest::newRow("stored company misread")
        << QStringLiteral("[62]张伟\n恒泰贸昜有限公司") << QStringList{QStringLiteral("恒泰贸易有限公司")}
        << QStringLiteral("Company") << QStringLiteral("Name");
    // Unlike the misread row above, an exact match with the stored name leaves Company sure.
    QTest::newRow("stored company exact")
        << QStringLiteral("[62]张伟\n恒泰贸易有限公司") << QStringList{QStringLiteral("恒泰贸易有限公司")}
        << QString() << QStringLiteral("Company");
    // All lines of one size and no title: the surname alone chose the name.
    QTest::newRow("name guessed") << QStringLiteral("恒泰贸易有限公司\n王秀英\n手机：13812345678")
                                  << QStringList() << QStringLiteral("Name") << QStringLiteral("Company");
    // The same lines as "name guessed" but with a title below the name, so neither field is
    // unsure.
    QTest::newRow("name beside the title") << QStringLiteral("恒泰贸易有限公司\n王秀英\n总经理")
                                           << QStringList() << QString() << QStringLiteral("Name Title");
}

void TestCardFields::unsure() {
    QFETCH(QString, text);
    QFETCH(QStringList, companies);
    QFETCH(QString, unsure);
    QFETCH(QString, sure);
    const CardFields f = extractFields(card(text), companies);
    // An empty QString splits into nothing, so rows with no unsure fields check only the sure
    // list.
    for (const QString& name : unsure.split(u' ', Qt::SkipEmptyParts)) {
        const FoundField* field = f.find(fieldNamed(name));
        QVERIFY2(field, qPrintable(name));
        QVERIFY2(field->unsure, qPrintable(name));
    }
    for (const QString& name : sure.split(u' ', Qt::SkipEmptyParts)) {
        const FoundField* field = f.find(fieldNamed(name));
        QVERIFY2(field, qPrintable(name));
        QVERIFY2(!field->unsure, qPrintable(name));
    }
}

// Labels printed as a column of their own come as lines apart from their values, which follow
// later in reading order: each label goes to the line on its right on the same row.
void TestCardFields::labelColumn() {
    const auto at = [](int x, int y, int w, int h) { return QRect(x, y, w, h); };
    // The labels' boxes (x 74 to 77) come first and the values (x 158 to 162) later in reading
    // order. Each pair is matched by row: 手机 at top 347 with its value at 348, 传真 at 444 with 446.
    const QList<TextLine> lines = {
        {QStringLiteral("鼎盛建设集团"), at(70, 60, 300, 38), 90},
        {QStringLiteral("手机:"), at(74, 347, 65, 27), 90},
        {QStringLiteral("电话  :"), at(77, 395, 62, 27), 90},
        {QStringLiteral("传真  :"), at(76, 444, 64, 27), 90},
        {QStringLiteral("微  信  :"), at(77, 586, 64, 42), 90},
        {QStringLiteral("地  址  :"), at(77, 635, 61, 38), 90},
        {QStringLiteral("17301681804"), at(161, 348, 163, 23), 90},
        {QStringLiteral("020-68176066"), at(160, 397, 178, 22), 90},
        {QStringLiteral("020-68176090"), at(160, 446, 179, 22), 90},
        {QStringLiteral("liu_8424"), at(162, 590, 113, 26), 90},
        {QStringLiteral("广东省广州  市  天  河区科技园南路  224  号  邮编"), at(158, 629, 519, 44), 90},
        {QStringLiteral(":  510624"), at(683, 635, 110, 22), 90},
    };
    // No stored companies are passed here, so extractFields must accept the lines alone.
    const CardFields f = extractFields(lines);
    QCOMPARE(f.value(Field::Mobile), QStringLiteral("17301681804"));
    QCOMPARE(f.value(Field::Phone), QStringLiteral("020-68176066"));
    QCOMPARE(f.value(Field::Fax), QStringLiteral("020-68176090"));
    QCOMPARE(f.value(Field::Im), QStringLiteral("微信:liu_8424"));
    QCOMPARE(f.value(Field::Address), QStringLiteral("广东省广州市天河区科技园南路224号"));
    QCOMPARE(f.value(Field::PostCode), QStringLiteral("510624"));
    // The fax's box is its value's line, lines[8], not the label's.
    QCOMPARE(f.find(Field::Fax)->box, lines[8].box);
    // With no Note, neither a label line nor the ": 510624" piece can be left over.
    QVERIFY(!f.find(Field::Note));
}

// Lines of one size: the name is sure only when its title stands on the row below it, wherever
// the recogniser put that line in reading order.
void TestCardFields::nameBesideTitle_data() {
    // The name's box spans tops 96 to 125. A title at 136 stands on the next row, although it
    // comes after the address in the list.
    QTest::addColumn<int>("titleTop");
    QTest::addColumn<bool>("unsure");
    QTest::newRow("row below, read last") << 136 << false;
    // At 400, the title is below the address at 300, so the name is unsure.
    QTest::newRow("far below") << 400 << true;
}

void TestCardFields::nameBesideTitle() {
    QFETCH(int, titleTop);
    QFETCH(bool, unsure);
    const QList<TextLine> lines = {
        {QStringLiteral("恒泰贸易有限公司"), QRect(40, 20, 300, 30), 90},
        {QStringLiteral("王秀英"), QRect(40, 96, 100, 30), 90},
        {QStringLiteral("地址：北京市朝阳区建国路88号"), QRect(40, 300, 400, 30), 90},
        {QStringLiteral("总经理"), QRect(40, titleTop, 100, 30), 90},
    };
    const CardFields f = extractFields(lines);
    QCOMPARE(f.value(Field::Name), QStringLiteral("王秀英"));
    QCOMPARE(f.value(Field::Title), QStringLiteral("总经理"));
    QCOMPARE(f.find(Field::Name)->unsure, unsure);
}

// Each field points at where it was printed: its line, the part of a line that holds two, both
// lines of a joined address.
void TestCardFields::boxes() {
    // The mobile and the e-mail share lines[2]. The address runs over lines[3] and lines[4], and
    // the second line is indented at x 110.
    const QList<TextLine> lines = {
        {QStringLiteral("恒泰贸易有限公司"), QRect(50, 20, 400, 34), 90},
        {QStringLiteral("张伟"), QRect(50, 70, 120, 60), 90},
        {QStringLiteral("手机：13812345678  邮箱：zw@hengtai.com"), QRect(50, 150, 700, 30), 90},
        {QStringLiteral("地址：北京市朝阳区建国路88号"), QRect(50, 190, 500, 30), 90},
        {QStringLiteral("国贸大厦1203室"), QRect(110, 226, 260, 30), 90},
    };
    const CardFields f = extractFields(lines);
    QCOMPARE(f.find(Field::Company)->box, lines[0].box);
    QCOMPARE(f.find(Field::Name)->box, lines[1].box);

    const QRect mobile = f.find(Field::Mobile)->box;
    const QRect email = f.find(Field::Email)->box;
    // Both boxes lie inside their line and keep its top and height, so only their left and right
    // edges differ.
    QVERIFY(lines[2].box.contains(mobile) && lines[2].box.contains(email));
    QCOMPARE(mobile.top(), lines[2].box.top());
    QCOMPARE(mobile.height(), lines[2].box.height());
    // The label is left out; the mobile ends before the mail starts, which runs to the end.
    QVERIFY2(mobile.left() > 50 + 40 && mobile.right() < 50 + 350,
             qPrintable(QString::number(mobile.left())));
    QVERIFY(email.left() > mobile.right());
    QVERIFY(email.left() > 50 + 400);
    // QRect's right is left + width - 1: 50 + 700 - 1 = 749. So the mail must reach at least 747.
    QVERIFY(email.right() >= lines[2].box.right() - 2);

    QCOMPARE(f.value(Field::Address), QStringLiteral("北京市朝阳区建国路88号国贸大厦1203室"));
    // The address box starts at lines[3]'s top (190) and ends at lines[4]'s bottom (226 + 30 - 1 =
    // 255). It is the union of the two lines, less the label.
    const QRect address = f.find(Field::Address)->box;
    QVERIFY(address.contains(lines[4].box));
    QCOMPARE(address.bottom(), lines[4].box.bottom());
    QCOMPARE(address.top(), lines[3].box.top());
    QVERIFY(address.left() > lines[3].box.left()); // without 地址：
}

void TestCardFields::lookups() {
    // Without stored names, the one-argument form of extractFields is used.
    const CardFields f = extractFields(card(QStringLiteral("[60]张伟\n手机：13812345678\n13987654321\n"
                                                           "Zhang Wei")));
    QCOMPARE(f.value(Field::Mobile), QStringLiteral("13812345678"));
    // Mobile has one value; the second number becomes a Note, so values() on Mobile returns just
    // the first.
    QCOMPARE(f.values(Field::Mobile), QStringList{QStringLiteral("13812345678")});
    // values() returns the Notes in reading order: the extra mobile, then the spelt name.
    QCOMPARE(f.values(Field::Note),
             (QStringList{QStringLiteral("手机: 13987654321"), QStringLiteral("Zhang Wei")}));
    // For an absent field, find gives null, value an empty string and values an empty list.
    QVERIFY(!f.find(Field::Fax));
    QCOMPARE(f.value(Field::Fax), QString());
    QVERIFY(f.values(Field::Fax).isEmpty());
}

// Which Han characters the card's Latin bears out, a mark ^ under each; and whether the Latin
// shares a syllable with the text at all (what makes a second reading worth its time).
void TestCardFields::speltInLatin_data() {
    // marks has one character per Han character; spaces, Latin and digits in han get none. "徐国华
    // 财务总监" gives seven marks.
    QTest::addColumn<QString>("han");
    QTest::addColumn<QStringList>("latin"); // the card's Latin lines
    QTest::addColumn<QString>("marks");
    QTest::addColumn<bool>("shares");

    // These two lines supply the Latin words for several rows: the mail address, with the name
    // spelt out, and the company in English.
    const QStringList dingsheng{QStringLiteral("邮箱：xu.guohua@dingsheng.com"),
                                QStringLiteral("Hangzhou Dingsheng Construction Group")};
    QTest::newRow("all borne out") << QStringLiteral("杭州鼎盛建设集团") << dingsheng
                                   << QStringLiteral("^^^^    ") << true;
    // 易 is not borne out, so 盛 after it gets no mark either. Only 杭州 is marked.
    QTest::newRow("a misread character")
        << QStringLiteral("杭州易盛建设集团") << dingsheng << QStringLiteral("^^      ") << true;
    // The domain alone spells out 鼎盛.
    QTest::newRow("domain alone") << QStringLiteral("鼎盛集团")
                                  << QStringList{QStringLiteral("www.dingsheng.com.cn")}
                                  << QStringLiteral("^^  ") << true;
    // One syllable is no evidence: 盛 alone in "dingsheng" could be any sheng.
    QTest::newRow("one syllable") << QStringLiteral("易盛") << QStringList{QStringLiteral("dingsheng.com")}
                                  << QStringLiteral("  ") << true;
    // The mail's xu.guohua bears out all three characters of the name.
    QTest::newRow("two-letter surname")
        << QStringLiteral("徐国华  财务总监") << dingsheng << QStringLiteral("^^^    ") << true;
    QTest::newRow("Latin and digits ignored")
        << QStringLiteral("鼎盛 Group 2020") << dingsheng << QStringLiteral("^^") << true;
    // With a Latin word this short, 中国 gets no marks and shares nothing.
    QTest::newRow("short words ignored") << QStringLiteral("中国") << QStringList{QStringLiteral("www.zg.cn")}
                                         << QStringLiteral("  ") << false;
    QTest::newRow("no Latin") << QStringLiteral("鼎盛") << QStringList{QStringLiteral("手机：13812345678")}
                              << QStringLiteral("  ") << false;
}

void TestCardFields::speltInLatin() {
    QFETCH(QString, han);
    QFETCH(QStringList, latin);
    QFETCH(QString, marks);
    QFETCH(bool, shares);
    // latinWords takes the words from the card's Latin lines. Both speltInLatin and sharesSyllable
    // are then checked against that one list.
    const QStringList words = CardWords::latinWords(latin);
    QString found;
    // speltInLatin yields one bool per Han character, turned here into ^ or a space so that it can
    // be compared with marks.
    for (bool spelt : CardWords::speltInLatin(han, words))
        found += spelt ? u'^' : u' ';
    QCOMPARE(found, marks);
    QCOMPARE(CardWords::sharesSyllable(han, words), shares);
}

// Runs the slots without a GUI application; every case here works with strings and rectangles
// only.
QTEST_GUILESS_MAIN(TestCardFields)
#include "tst_CardFields.moc"
