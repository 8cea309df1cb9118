/*
 * Generates business-card images together with the text printed on them, so a card reader can be
 * scored against known values. make seeds one QRandomGenerator from Options::seed and draws a
 * person, a city and a firm from the fixed tables. It then builds the fields and lays the card out
 * in 1050 × 630 base units scaled to the asked width. Finally it can place the card skewed on a
 * table, add noise and specks, and turn it by a right angle. The text fields depend only on the
 * options, since every random choice comes from that one generator in a fixed order. standardSet
 * lists 32 option mixes, and digitsOf reduces a string to its digits for comparing numbers.
 */
#include "tests/support/CardMaker.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QRandomGenerator>
#include <QStringList>
#include <QTransform>
#include <cmath>

namespace CardMaker {
namespace {

// Base card: 90 × 54 mm at about 300 dpi. Everything is laid out in these units and scaled.
constexpr int BaseW = 1050;
constexpr int BaseH = 630;

// The Chinese surname and given name print on Chinese cards; the pinyin parts build English names,
// e-mail logins and IM handles.
struct Person {
    QString surname, given, surnamePinyin, givenPinyin;
};

// Twenty people picked by index; one has a two-character surname, so full names run two to three
// characters.
const QList<Person> kPeople = {
    {QStringLiteral("张"), QStringLiteral("伟"), QStringLiteral("Zhang"), QStringLiteral("Wei")},
    {QStringLiteral("王"), QStringLiteral("秀英"), QStringLiteral("Wang"), QStringLiteral("Xiuying")},
    {QStringLiteral("李"), QStringLiteral("建国"), QStringLiteral("Li"), QStringLiteral("Jianguo")},
    {QStringLiteral("刘"), QStringLiteral("洋"), QStringLiteral("Liu"), QStringLiteral("Yang")},
    {QStringLiteral("陈"), QStringLiteral("静"), QStringLiteral("Chen"), QStringLiteral("Jing")},
    {QStringLiteral("杨"), QStringLiteral("志强"), QStringLiteral("Yang"), QStringLiteral("Zhiqiang")},
    {QStringLiteral("赵"), QStringLiteral("丽娟"), QStringLiteral("Zhao"), QStringLiteral("Lijuan")},
    {QStringLiteral("黄"), QStringLiteral("明"), QStringLiteral("Huang"), QStringLiteral("Ming")},
    {QStringLiteral("周"), QStringLiteral("海涛"), QStringLiteral("Zhou"), QStringLiteral("Haitao")},
    {QStringLiteral("吴"), QStringLiteral("晓燕"), QStringLiteral("Wu"), QStringLiteral("Xiaoyan")},
    {QStringLiteral("徐"), QStringLiteral("国华"), QStringLiteral("Xu"), QStringLiteral("Guohua")},
    {QStringLiteral("孙"), QStringLiteral("磊"), QStringLiteral("Sun"), QStringLiteral("Lei")},
    {QStringLiteral("马"), QStringLiteral("文博"), QStringLiteral("Ma"), QStringLiteral("Wenbo")},
    {QStringLiteral("朱"), QStringLiteral("红梅"), QStringLiteral("Zhu"), QStringLiteral("Hongmei")},
    {QStringLiteral("胡"), QStringLiteral("俊杰"), QStringLiteral("Hu"), QStringLiteral("Junjie")},
    {QStringLiteral("郭"), QStringLiteral("鹏"), QStringLiteral("Guo"), QStringLiteral("Peng")},
    {QStringLiteral("林"), QStringLiteral("佳怡"), QStringLiteral("Lin"), QStringLiteral("Jiayi")},
    {QStringLiteral("何"), QStringLiteral("斌"), QStringLiteral("He"), QStringLiteral("Bin")},
    {QStringLiteral("欧阳"), QStringLiteral("雪"), QStringLiteral("Ouyang"), QStringLiteral("Xue")},
    {QStringLiteral("高"), QStringLiteral("子轩"), QStringLiteral("Gao"), QStringLiteral("Zixuan")},
};

// An empty province (the first two cities) makes the Chinese address start with the city. areaCode
// sets the local number length, and postPrefix gives the first four of six postcode digits.
struct City {
    QString name, province, district, pinyin, areaCode, postPrefix;
};

const QList<City> kCities = {
    {QStringLiteral("北京"), QString(), QStringLiteral("朝阳区"), QStringLiteral("beijing"),
     QStringLiteral("010"), QStringLiteral("1000")},
    {QStringLiteral("上海"), QString(), QStringLiteral("浦东新区"), QStringLiteral("shanghai"),
     QStringLiteral("021"), QStringLiteral("2001")},
    {QStringLiteral("广州"), QStringLiteral("广东省"), QStringLiteral("天河区"), QStringLiteral("guangzhou"),
     QStringLiteral("020"), QStringLiteral("5106")},
    {QStringLiteral("深圳"), QStringLiteral("广东省"), QStringLiteral("南山区"), QStringLiteral("shenzhen"),
     QStringLiteral("0755"), QStringLiteral("5180")},
    {QStringLiteral("杭州"), QStringLiteral("浙江省"), QStringLiteral("西湖区"), QStringLiteral("hangzhou"),
     QStringLiteral("0571"), QStringLiteral("3100")},
    {QStringLiteral("南京"), QStringLiteral("江苏省"), QStringLiteral("鼓楼区"), QStringLiteral("nanjing"),
     QStringLiteral("025"), QStringLiteral("2100")},
    {QStringLiteral("成都"), QStringLiteral("四川省"), QStringLiteral("武侯区"), QStringLiteral("chengdu"),
     QStringLiteral("028"), QStringLiteral("6100")},
    {QStringLiteral("武汉"), QStringLiteral("湖北省"), QStringLiteral("江汉区"), QStringLiteral("wuhan"),
     QStringLiteral("027"), QStringLiteral("4300")},
};

// Each firm has a Chinese and an English form. pinyin becomes the e-mail and web domain, and the
// first character of name fills the RightLogo block.
struct Firm {
    QString name, pinyin, english, industry, englishIndustry, suffix, englishSuffix;
};

const QList<Firm> kFirms = {
    {QStringLiteral("恒泰"), QStringLiteral("hengtai"), QStringLiteral("Hengtai"), QStringLiteral("贸易"),
     QStringLiteral("Trading"), QStringLiteral("有限公司"), QStringLiteral("Co., Ltd.")},
    {QStringLiteral("华信"), QStringLiteral("huaxin"), QStringLiteral("Huaxin"), QStringLiteral("科技"),
     QStringLiteral("Technology"), QStringLiteral("股份有限公司"), QStringLiteral("Co., Ltd.")},
    {QStringLiteral("鼎盛"), QStringLiteral("dingsheng"), QStringLiteral("Dingsheng"), QStringLiteral("建设"),
     QStringLiteral("Construction"), QStringLiteral("集团"), QStringLiteral("Group")},
    {QStringLiteral("远航"), QStringLiteral("yuanhang"), QStringLiteral("Yuanhang"), QStringLiteral("物流"),
     QStringLiteral("Logistics"), QStringLiteral("有限公司"), QStringLiteral("Co., Ltd.")},
    {QStringLiteral("明德"), QStringLiteral("mingde"), QStringLiteral("Mingde"), QStringLiteral("律师"),
     QStringLiteral("Law"), QStringLiteral("事务所"), QStringLiteral("Firm")},
    {QStringLiteral("新锐"), QStringLiteral("xinrui"), QStringLiteral("Xinrui"), QStringLiteral("软件"),
     QStringLiteral("Software"), QStringLiteral("有限公司"), QStringLiteral("Co., Ltd.")},
    {QStringLiteral("中科"), QStringLiteral("zhongke"), QStringLiteral("Zhongke"), QStringLiteral("材料"),
     QStringLiteral("Materials"), QStringLiteral("研究院"), QStringLiteral("Institute")},
    {QStringLiteral("金桥"), QStringLiteral("jinqiao"), QStringLiteral("Jinqiao"), QStringLiteral("电子"),
     QStringLiteral("Electronics"), QStringLiteral("有限公司"), QStringLiteral("Co., Ltd.")},
    {QStringLiteral("瑞丰"), QStringLiteral("ruifeng"), QStringLiteral("Ruifeng"), QStringLiteral("食品"),
     QStringLiteral("Foods"), QStringLiteral("有限公司"), QStringLiteral("Co., Ltd.")},
    {QStringLiteral("宏达"), QStringLiteral("hongda"), QStringLiteral("Hongda"), QStringLiteral("机械"),
     QStringLiteral("Machinery"), QStringLiteral("有限公司"), QStringLiteral("Co., Ltd.")},
};

const QStringList kTitles = {QStringLiteral("销售经理"),   QStringLiteral("总经理"),
                             QStringLiteral("技术总监"),   QStringLiteral("市场主管"),
                             QStringLiteral("高级工程师"), QStringLiteral("副总经理"),
                             QStringLiteral("项目经理"),   QStringLiteral("财务总监"),
                             QStringLiteral("主任"),       QStringLiteral("董事长")};
// English cards pick from this shorter list of six titles.
const QStringList kEnglishTitles = {QStringLiteral("Sales Manager"),
                                    QStringLiteral("General Manager"),
                                    QStringLiteral("CTO"),
                                    QStringLiteral("Marketing Director"),
                                    QStringLiteral("Senior Engineer"),
                                    QStringLiteral("Project Manager")};
const QStringList kDepartments = {QStringLiteral("销售部"), QStringLiteral("市场部"),
                                  QStringLiteral("技术部"), QStringLiteral("研发中心"),
                                  QStringLiteral("财务部"), QStringLiteral("国际业务部")};
const QStringList kRoads = {QStringLiteral("建国路"),     QStringLiteral("人民路"),
                            QStringLiteral("中山路"),     QStringLiteral("解放大道"),
                            QStringLiteral("科技园南路"), QStringLiteral("文三路")};
// The empty last entry means no building: the Chinese address then ends at the street number and
// carries no room.
const QStringList kBuildings = {QStringLiteral("国贸大厦"), QStringLiteral("金融中心"),
                                QStringLiteral("科技大厦"), QStringLiteral("创业园"), QString()};

// Each call takes n draws from rng, one digit 0..9 each, so changing n shifts every later random
// choice.
QString digits(QRandomGenerator& rng, int n) {
    QString s;
    for (int i = 0; i < n; ++i)
        s += QChar(u'0' + rng.bounded(10));
    return s;
}

// One text line of a block; size is in base-card pixels, before the painter's scale.
struct Line {
    QString text;
    int size = 26; // pixel size on the base card
    bool bold = false;
};

// Draws `lines` from `top`, each aligned in [left, right].
int drawLines(QPainter& p, const QList<Line>& lines, int top, int left, int right, Qt::Alignment align,
              const QString& family, double gap = 0.45) {
    // Each line's height comes from its own font metrics, and the next line starts that height
    // plus gap × size lower; size 25 with gap 0.3 adds 7 px. Returns the y just below the last
    // gap.
    int y = top;
    for (const Line& line : lines) {
        QFont f(family);
        f.setPixelSize(line.size);
        f.setBold(line.bold);
        p.setFont(f);
        const QFontMetrics m(f);
        const int h = m.height();
        p.drawText(QRect(left, y, right - left, h), int(align | Qt::AlignVCenter), line.text);
        y += h + int(line.size * gap);
    }
    return y;
}

// Measures exactly as drawLines advances, without painting, so a block can be placed to end at a
// chosen y. Both must be called with the same gap.
int linesHeight(const QList<Line>& lines, const QString& family, double gap = 0.45) {
    int h = 0;
    for (const Line& line : lines) {
        QFont f(family);
        f.setPixelSize(line.size);
        f.setBold(line.bold);
        h += QFontMetrics(f).height() + int(line.size * gap);
    }
    return h;
}

} // namespace

QString Card::describe() const {
    // Indexed by int(options.layout), so this array's order has to follow Layout's. The output
    // reads like "left 1050px turn 0 skew -3.0 seed 7".
    static const char* names[] = {"left", "centred", "right-logo", "bilingual", "english"};
    return QStringLiteral("%1 %2px%3 turn %4 skew %5 seed %6")
        .arg(QLatin1String(names[int(options.layout)]))
        .arg(options.width)
        .arg(options.photo ? QStringLiteral(" photo") : QString())
        .arg(options.rotation)
        .arg(options.skew, 0, 'f', 1)
        .arg(options.seed);
}

Card make(const Options& o) {
    // Every random value below comes from this one generator in source order. Adding, removing or
    // reordering a draw changes all later fields and colours for the same seed.
    QRandomGenerator rng(o.seed);
    Card c;
    c.options = o;
    const Person& person = kPeople[rng.bounded(kPeople.size())];
    const City& city = kCities[rng.bounded(kCities.size())];
    const Firm& firm = kFirms[rng.bounded(kFirms.size())];
    const bool english = o.layout == Layout::English;

    // Eleven digits: 1, then 3..9, then nine random ones. The switch only changes spacing, and the
    // +86 form adds country digits that digitsOf also keeps.
    const QString mobileDigits = QStringLiteral("1") + QChar(u'3' + rng.bounded(7)) + digits(rng, 9);
    switch (rng.bounded(4)) {
    case 0:
        c.mobile = mobileDigits;
        break;
    case 1:
        c.mobile = mobileDigits.left(3) + u' ' + mobileDigits.mid(3, 4) + u' ' + mobileDigits.mid(7);
        break;
    case 2:
        c.mobile = mobileDigits.left(3) + u'-' + mobileDigits.mid(3, 4) + u'-' + mobileDigits.mid(7);
        break;
    default:
        c.mobile = QStringLiteral("+86 ") + mobileDigits;
        break;
    }
    // A three-digit area code gets an eight-digit local number and a four-digit code gets seven,
    // as in 010-12345678 or 0755-1234567.
    const int localLength = city.areaCode.size() == 3 ? 8 : 7;
    const QString local = digits(rng, localLength);
    c.phone = city.areaCode + u'-' + local;
    // One card in three gets a three-digit extension, worded in the card's language.
    if (rng.bounded(3) == 0)
        c.phone += (english ? QStringLiteral(" ext. ") : QStringLiteral(" 转 ")) + digits(rng, 3);
    // Two cards in three get a fax that repeats the phone's local digits except the last two,
    // which are drawn afresh.
    if (rng.bounded(3) != 0)
        c.fax = city.areaCode + u'-' + local.left(localLength - 2) + digits(rng, 2);
    // Either surname.given (zhang.wei) or given name plus surname initial (weiz), lowercased.
    const QString login = rng.bounded(2) ? (person.surnamePinyin + u'.' + person.givenPinyin).toLower()
                                         : (person.givenPinyin + person.surnamePinyin.left(1)).toLower();
    const QString domain =
        firm.pinyin + (rng.bounded(2) ? QStringLiteral(".com") : QStringLiteral(".com.cn"));
    c.email = login + u'@' + domain;
    if (rng.bounded(2))
        c.web = QStringLiteral("www.") + domain;
    // Road, building, number and room are drawn for both languages, so the draw order stays the
    // same; the English address uses only room, number and city. Room is floor 2..21 times 100
    // plus 1..20.
    const QString road = kRoads[rng.bounded(kRoads.size())];
    const QString building = kBuildings[rng.bounded(kBuildings.size())];
    const int number = 1 + rng.bounded(300);
    const int room = 100 * (2 + rng.bounded(20)) + 1 + rng.bounded(20);
    if (english) {
        c.name = person.givenPinyin + u' ' + person.surnamePinyin;
        c.title = kEnglishTitles[rng.bounded(kEnglishTitles.size())];
        c.company = city.pinyin.left(1).toUpper() + city.pinyin.mid(1) + u' ' + firm.english + u' ' +
                    firm.englishIndustry + u' ' + firm.englishSuffix;
        // The two-string arg fills %3 and %4 at once, giving for example "Room 512, No. 88 Renmin
        // Road, Beijing".
        c.address =
            QStringLiteral("Room %1, No. %2 %3, %4")
                .arg(room)
                .arg(number)
                .arg(QStringLiteral("Renmin Road"), city.pinyin.left(1).toUpper() + city.pinyin.mid(1));
    } else {
        c.name = person.surname + person.given;
        c.title = kTitles[rng.bounded(kTitles.size())];
        c.company = city.name + firm.name + firm.industry + firm.suffix;
        if (rng.bounded(2))
            c.department = kDepartments[rng.bounded(kDepartments.size())];
        // Room follows only when a building was drawn; the first two cities contribute an empty
        // province.
        c.address = city.province + city.name + u'市' + city.district + road + QString::number(number) +
                    u'号' + building + (building.isEmpty() ? QString() : QString::number(room) + u'室');
        if (rng.bounded(2))
            c.postCode = city.postPrefix + digits(rng, 2);
        // Half the Chinese cards get an IM id: nine digits, or the surname pinyin, an underscore
        // and four digits. Its first character later picks the printed label.
        if (rng.bounded(2))
            c.im = rng.bounded(2) ? digits(rng, 9) : (person.surnamePinyin.toLower() + u'_' + digits(rng, 4));
    }
    if (o.layout == Layout::Bilingual)
        c.englishName = person.givenPinyin + u' ' + person.surnamePinyin;

    const QString sans = QStringLiteral("Noto Sans CJK SC");
    const QString serif = QStringLiteral("Noto Serif CJK SC");
    // One card in three uses the serif family for every text.
    const QString family = rng.bounded(3) == 0 ? serif : sans;
    // Chinese items join label and value with a full-width colon and no space; English items use
    // ": " inside item.
    const QString label = english ? QString() : QStringLiteral("：");
    const auto item = [&](const QString& zh, const QString& en, const QString& value) {
        return english ? en + QStringLiteral(": ") + value : zh + label + value;
    };
    QString imLine;
    if (!c.im.isEmpty())
        imLine = (c.im.at(0).isDigit() ? QStringLiteral("QQ：") : QStringLiteral("微信：")) + c.im;

    // The base card, then scaled to the asked size when drawn.
    const double scale = double(o.width) / BaseW;
    // Only photos get a table border, 8% of the width on each side, which is 240 px at width 3000.
    const int margin = o.photo ? int(o.width * 0.08) : 0;
    const QSize cardSize(o.width, int(BaseH * scale));
    QImage card(cardSize, QImage::Format_RGB32);
    const QColor paper =
        o.tint ? QColor::fromHsv(rng.bounded(360), 18 + rng.bounded(14), 250) : QColor(Qt::white);
    card.fill(paper);
    {
        // The painter lives in this block so it finishes painting on card before card is copied
        // below.
        QPainter p(&card);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        // After this scale, all coordinates and pixel sizes below are in base units.
        p.scale(scale, scale);
        const QColor ink = QColor::fromHsv(rng.bounded(360), rng.bounded(80), 20 + rng.bounded(40));
        const QColor accent = QColor::fromHsv(rng.bounded(360), 160 + rng.bounded(60), 120 + rng.bounded(60));
        p.setPen(ink);

        QList<Line> contact;
        contact << Line{item(QStringLiteral("手机"), QStringLiteral("Mobile"), c.mobile), 25};
        // Only the centred layout puts phone and fax on one line, and only when there is a fax.
        const bool pairLine = o.layout == Layout::Centred && !c.fax.isEmpty();
        if (pairLine) {
            contact << Line{item(QStringLiteral("电话"), QStringLiteral("Tel"), c.phone) +
                                QStringLiteral("    ") +
                                item(QStringLiteral("传真"), QStringLiteral("Fax"), c.fax),
                            25};
        } else {
            contact << Line{item(QStringLiteral("电话"), QStringLiteral("Tel"), c.phone), 25};
            if (!c.fax.isEmpty())
                contact << Line{item(QStringLiteral("传真"), QStringLiteral("Fax"), c.fax), 25};
        }
        contact << Line{item(QStringLiteral("邮箱"), QStringLiteral("E-mail"), c.email), 25};
        if (!c.web.isEmpty())
            contact << Line{item(QStringLiteral("网址"), QStringLiteral("Web"), c.web), 25};
        if (!imLine.isEmpty())
            contact << Line{imLine, 25};
        QString addressLine = item(QStringLiteral("地址"), QStringLiteral("Add"), c.address);
        if (!c.postCode.isEmpty())
            addressLine += QStringLiteral("  邮编：") + c.postCode;
        contact << Line{addressLine, 24};

        const QFont nameFont = [&] {
            QFont f(family);
            f.setPixelSize(english ? 50 : 62);
            f.setBold(true);
            return f;
        }();
        QFont titleFont(family);
        titleFont.setPixelSize(30);
        QFont companyFont(family);
        companyFont.setPixelSize(english ? 30 : 34);
        companyFont.setBold(true);
        QFont small(family);
        small.setPixelSize(24);

        // The contact block is anchored to end 40 base pixels above the bottom. Each layout passes
        // max(header end, contactTop) to drawLines, so a tall header pushes the block down instead
        // of overlapping it.
        const int contactTop = BaseH - 40 - linesHeight(contact, family, 0.3);
        switch (o.layout) {
        case Layout::Left:
        case Layout::Bilingual:
        case Layout::English: {
            // Company across the top in the accent colour, then name and title on one baseline,
            // then the English-name and department lines.
            int y = 40;
            p.setFont(companyFont);
            p.setPen(accent);
            p.drawText(QRect(60, y, BaseW - 120, 50), Qt::AlignLeft | Qt::AlignVCenter, c.company);
            y += 50;
            if (o.layout == Layout::Bilingual) {
                p.setFont(small);
                p.drawText(QRect(60, y, BaseW - 120, 34), Qt::AlignLeft | Qt::AlignVCenter,
                           city.pinyin.left(1).toUpper() + city.pinyin.mid(1) + u' ' + firm.english + u' ' +
                               firm.englishIndustry + u' ' + firm.englishSuffix);
                y += 34;
            }
            p.setPen(ink);
            y += 24;
            p.setFont(nameFont);
            const QFontMetrics nm(nameFont);
            p.drawText(QPoint(60, y + nm.ascent()), c.name);
            p.setFont(titleFont);
            // The title starts 40 px right of the name's drawn width, on the same baseline.
            p.drawText(QPoint(60 + nm.horizontalAdvance(c.name) + 40, y + nm.ascent()), c.title);
            y += nm.height() + 4;
            QStringList under;
            if (!c.englishName.isEmpty())
                under << c.englishName;
            if (!c.department.isEmpty())
                under << c.department;
            p.setFont(small);
            for (const QString& text : under) {
                p.drawText(QRect(60, y, BaseW - 120, 32), Qt::AlignLeft | Qt::AlignVCenter, text);
                y += 36;
            }
            drawLines(p, contact, std::max(y + 16, contactTop), 60, BaseW - 60, Qt::AlignLeft, family, 0.3);
            break;
        }
        case Layout::Centred: {
            int y = 36;
            p.setFont(companyFont);
            p.setPen(accent);
            p.drawText(QRect(40, y, BaseW - 80, 50), Qt::AlignHCenter | Qt::AlignVCenter, c.company);
            p.setPen(ink);
            // 76 covers the 50-pixel company line plus a gap before the name.
            y += 76;
            p.setFont(nameFont);
            p.drawText(QRect(40, y, BaseW - 80, QFontMetrics(nameFont).height()), Qt::AlignHCenter, c.name);
            y += QFontMetrics(nameFont).height();
            p.setFont(titleFont);
            const QString title =
                c.department.isEmpty() ? c.title : c.department + QStringLiteral("  ") + c.title;
            p.drawText(QRect(40, y, BaseW - 80, 40), Qt::AlignHCenter | Qt::AlignVCenter, title);
            drawLines(p, contact, std::max(y + 50, contactTop), 40, BaseW - 40, Qt::AlignHCenter, family,
                      0.3);
            break;
        }
        case Layout::RightLogo: {
            // A logo block: the firm's first character in white on a coloured square.
            p.setBrush(accent);
            // The logo square spans 50..200 on both axes. The company sits below it at y 220, and
            // name, title and department are right-aligned in the 480..990 column.
            p.setPen(Qt::NoPen);
            p.drawRoundedRect(QRect(50, 50, 150, 150), 20, 20);
            QFont logo(family);
            logo.setPixelSize(96);
            logo.setBold(true);
            p.setFont(logo);
            p.setPen(Qt::white);
            p.drawText(QRect(50, 50, 150, 150), Qt::AlignCenter, firm.name.left(1));
            p.setPen(accent);
            p.setFont(companyFont);
            p.drawText(QRect(50, 220, 420, 50), Qt::AlignLeft | Qt::AlignVCenter, c.company);
            p.setPen(ink);
            int y = 50;
            p.setFont(nameFont);
            p.drawText(QRect(480, y, BaseW - 540, QFontMetrics(nameFont).height()), Qt::AlignRight, c.name);
            y += QFontMetrics(nameFont).height();
            p.setFont(titleFont);
            p.drawText(QRect(480, y, BaseW - 540, 40), Qt::AlignRight | Qt::AlignVCenter, c.title);
            y += 44;
            if (!c.department.isEmpty()) {
                p.setFont(small);
                p.drawText(QRect(480, y, BaseW - 540, 34), Qt::AlignRight | Qt::AlignVCenter, c.department);
                y += 36;
            }
            // The contact lines span the card's width but align right, so they end under the right
            // column.
            drawLines(p, contact, std::max(y + 16, contactTop), 60, BaseW - 60, Qt::AlignRight, family, 0.3);
            break;
        }
        }
    }

    // Skew and the table around a photo.
    QImage image = card;
    if (o.skew != 0 || o.photo) {
        // A photo gets a brownish table colour; a plain skew fills the uncovered corners with the
        // paper colour.
        const QColor table =
            o.photo ? QColor(120 + rng.bounded(40), 110 + rng.bounded(40), 100 + rng.bounded(30)) : paper;
        // Each dimension grows by twice the margin plus 2% of the card width per degree of skew;
        // width 1050 with skew -3 adds 63 px.
        const QSize outer(cardSize.width() + 2 * margin + int(std::abs(o.skew) * 0.02 * cardSize.width()),
                          cardSize.height() + 2 * margin + int(std::abs(o.skew) * 0.02 * cardSize.width()));
        image = QImage(outer, QImage::Format_RGB32);
        image.fill(table);
        QPainter p(&image);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // Rotating about the canvas centre and drawing the card centred keeps it in the middle
        // whatever the skew.
        p.translate(outer.width() / 2.0, outer.height() / 2.0);
        p.rotate(o.skew);
        p.drawImage(QPointF(-cardSize.width() / 2.0, -cardSize.height() / 2.0), card);
    }
    if (o.noise > 0) {
        // One value n in [-noise, noise] is added to all three channels of a pixel, clamped to
        // 0..255; noise 12 gives 25 possible shifts. There is one draw per pixel, so the image
        // size changes the speck draws that follow.
        for (int y = 0; y < image.height(); ++y) {
            auto* px = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                const int n = int(rng.bounded(2 * o.noise + 1)) - o.noise;
                const QRgb v = px[x];
                px[x] = qRgb(std::clamp(qRed(v) + n, 0, 255), std::clamp(qGreen(v) + n, 0, 255),
                             std::clamp(qBlue(v) + n, 0, 255));
            }
        }
        QPainter p(&image);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(60, 60, 60));
        // Then 20 to 49 dark dots of radius width / 900, at least 1 px, at random spots.
        const int specks = 20 + rng.bounded(30);
        const double r = std::max(1.0, image.width() / 900.0);
        for (int i = 0; i < specks; ++i)
            p.drawEllipse(QPointF(rng.bounded(image.width()), rng.bounded(image.height())), r, r);
    }
    // The right-angle turn comes last, after noise; 90 or 270 swaps width and height.
    if (o.rotation)
        image = image.transformed(QTransform().rotate(o.rotation));
    c.image = image;
    return c;
}

// Thirty-two options whose layout, size, rotation, noise and tint cycles mix in many combinations;
// seeds step by 7 from firstSeed.
QList<Options> standardSet(quint32 firstSeed) {
    QList<Options> set;
    const Layout layouts[] = {Layout::Left, Layout::Centred, Layout::RightLogo, Layout::Bilingual,
                              Layout::English};
    const int rotations[] = {0, 90, 0, 180, 0, 270, 0, 0};
    for (int i = 0; i < 32; ++i) {
        Options o;
        o.seed = firstSeed + quint32(i) * 7;
        o.layout = layouts[i % 5];
        // Widths cycle through 1050, 3000 as a photo, and 600.
        switch (i % 3) {
        case 0:
            o.width = 1050;
            break;
        case 1:
            o.width = 3000;
            o.photo = true;
            break;
        default:
            o.width = 600;
            break;
        }
        o.rotation = rotations[i % 8];
        // (i * 37) % 13 runs over 0..12, giving -3.0 to +3.0 in half degrees; i = 0 gives -3.0,
        // and i = 1 gives 37 % 13 = 11, so +2.5.
        o.skew = ((i * 37) % 13 - 6) * 0.5; // -3 … +3 degrees
        o.noise = i % 2 ? 12 : 0;
        // Tinted when i % 3 is 1 (the photo cards) or i is a multiple of 7.
        o.tint = i % 3 == 1 || i % 7 == 0;
        set << o;
    }
    return set;
}

// Keeps, in order, every character that QChar::isDigit accepts, so "Tel: 010-1234 转 56" becomes
// 010123456.
QString digitsOf(const QString& s) {
    QString out;
    for (QChar c : s)
        if (c.isDigit())
            out += c;
    return out;
}

} // namespace CardMaker
