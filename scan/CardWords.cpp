/*
 * Tells what a short piece of business-card text is by word lists and patterns: Chinese firm
 * endings, title words and their modifiers, department endings, place and street markers and
 * surnames, plus English patterns for companies, titles, departments, addresses and Latin names.
 * The lists in the anonymous namespace serve only the functions below. titleSplit joins
 * containsTitle and isDepartment, and wordKind and isTitlePhrase build on it. latinWords gathers a
 * card's Latin letter runs, which speltInLatin and sharesSyllable match against the pinyin that
 * PinyinSyllables gives for each Han character. Every pattern is built once, in a function-local
 * static.
 */
#include "scan/CardWords.h"

#include "core/Pinyin.h"

#include <QRegularExpression>
#include <QStringList>
#include <algorithm>

namespace Scan::CardWords {
namespace {

// Matched as suffixes. companyEnd tries each one at every end position and wordKind only at the
// end of the word. A one-character ending such as 厂 still needs two characters before it in
// companyEnd.
const QStringList kFirmEndings = {
    QStringLiteral("公司"),   QStringLiteral("集团"),   QStringLiteral("研究院"), QStringLiteral("研究所"),
    QStringLiteral("设计院"), QStringLiteral("事务所"), QStringLiteral("银行"),   QStringLiteral("分行"),
    QStringLiteral("支行"),   QStringLiteral("大学"),   QStringLiteral("学院"),   QStringLiteral("医院"),
    QStringLiteral("工作室"), QStringLiteral("协会"),   QStringLiteral("商会"),   QStringLiteral("基金会"),
    QStringLiteral("出版社"), QStringLiteral("报社"),   QStringLiteral("电视台"), QStringLiteral("酒店"),
    QStringLiteral("宾馆"),   QStringLiteral("律所"),   QStringLiteral("委员会"), QStringLiteral("学校"),
    QStringLiteral("中学"),   QStringLiteral("小学"),   QStringLiteral("幼儿园"), QStringLiteral("商行"),
    QStringLiteral("合作社"), QStringLiteral("俱乐部"), QStringLiteral("厂"),
};

// containsTitle tests these as plain substrings, so a name joined to a title (张伟经理) or a word such
// as 经理办公室 also contains one. isTitlePhrase instead peels them off the end of a line, longest
// first.
const QStringList kTitleWords = {
    QStringLiteral("董事长"), QStringLiteral("经理"),   QStringLiteral("总监"),   QStringLiteral("主任"),
    QStringLiteral("工程师"), QStringLiteral("总裁"),   QStringLiteral("主管"),   QStringLiteral("专员"),
    QStringLiteral("顾问"),   QStringLiteral("教授"),   QStringLiteral("律师"),   QStringLiteral("会计师"),
    QStringLiteral("秘书"),   QStringLiteral("部长"),   QStringLiteral("处长"),   QStringLiteral("科长"),
    QStringLiteral("院长"),   QStringLiteral("所长"),   QStringLiteral("校长"),   QStringLiteral("行长"),
    QStringLiteral("局长"),   QStringLiteral("会长"),   QStringLiteral("董事"),   QStringLiteral("监事"),
    QStringLiteral("总工"),   QStringLiteral("助理"),   QStringLiteral("代表"),   QStringLiteral("设计师"),
    QStringLiteral("架构师"), QStringLiteral("分析师"), QStringLiteral("医生"),   QStringLiteral("医师"),
    QStringLiteral("讲师"),   QStringLiteral("研究员"), QStringLiteral("合伙人"), QStringLiteral("创始人"),
    QStringLiteral("主席"),   QStringLiteral("厂长"),   QStringLiteral("店长"),   QStringLiteral("总编"),
    QStringLiteral("主编"),   QStringLiteral("编辑"),   QStringLiteral("记者"),   QStringLiteral("老师"),
    QStringLiteral("技师"),   QStringLiteral("组长"),   QStringLiteral("队长"),   QStringLiteral("执行官"),
    QStringLiteral("业务员"), QStringLiteral("经纪人"), QStringLiteral("咨询师"), QStringLiteral("负责人"),
    QStringLiteral("翻译"),   QStringLiteral("策划"),
};

// Department endings with the shortest department each makes (IT部, 销售部, 研发中心).
const QList<std::pair<QString, int>> kDepartmentEndings = {
    {QStringLiteral("事业部"), 4}, {QStringLiteral("事业群"), 4}, {QStringLiteral("办公室"), 3},
    {QStringLiteral("部门"), 4},   {QStringLiteral("中心"), 4},   {QStringLiteral("部"), 3},
    {QStringLiteral("处"), 3},     {QStringLiteral("科"), 3},     {QStringLiteral("室"), 3},
    {QStringLiteral("组"), 3},
};

// Two-character words that are never a person's name: places, firm and card words.
const QStringList kNotNames = {
    QStringLiteral("中国"), QStringLiteral("北京"), QStringLiteral("上海"), QStringLiteral("广州"),
    QStringLiteral("深圳"), QStringLiteral("天津"), QStringLiteral("重庆"), QStringLiteral("杭州"),
    QStringLiteral("南京"), QStringLiteral("成都"), QStringLiteral("武汉"), QStringLiteral("西安"),
    QStringLiteral("苏州"), QStringLiteral("香港"), QStringLiteral("澳门"), QStringLiteral("台湾"),
    QStringLiteral("欢迎"), QStringLiteral("谢谢"), QStringLiteral("地址"), QStringLiteral("电话"),
    QStringLiteral("手机"), QStringLiteral("传真"), QStringLiteral("邮箱"), QStringLiteral("网址"),
    QStringLiteral("邮编"), QStringLiteral("微信"), QStringLiteral("名片"), QStringLiteral("总部"),
    QStringLiteral("服务"), QStringLiteral("专业"), QStringLiteral("诚信"), QStringLiteral("品质"),
    QStringLiteral("科技"), QStringLiteral("贸易"), QStringLiteral("实业"), QStringLiteral("发展"),
    QStringLiteral("有限"), QStringLiteral("股份"), QStringLiteral("国际"), QStringLiteral("投资"),
    QStringLiteral("控股"), QStringLiteral("咨询"), QStringLiteral("管理"), QStringLiteral("技术"),
    QStringLiteral("工程"), QStringLiteral("建设"), QStringLiteral("物流"), QStringLiteral("软件"),
    QStringLiteral("电子"), QStringLiteral("食品"), QStringLiteral("机械"), QStringLiteral("材料"),
    QStringLiteral("销售"), QStringLiteral("市场"), QStringLiteral("财务"), QStringLiteral("业务"),
    QStringLiteral("产品"), QStringLiteral("客户"), QStringLiteral("网络"), QStringLiteral("信息"),
};

// A name that starts with one of these counts as having a surname only when a given name follows,
// that is at three characters or more.
const QStringList kCompoundSurnames = {
    QStringLiteral("欧阳"), QStringLiteral("司马"), QStringLiteral("诸葛"), QStringLiteral("上官"),
    QStringLiteral("尉迟"), QStringLiteral("万俟"), QStringLiteral("长孙"), QStringLiteral("慕容"),
    QStringLiteral("皇甫"), QStringLiteral("令狐"), QStringLiteral("澹台"), QStringLiteral("夏侯"),
    QStringLiteral("东方"), QStringLiteral("公孙"), QStringLiteral("司徒"), QStringLiteral("司空"),
    QStringLiteral("宇文"), QStringLiteral("端木"), QStringLiteral("南宫"), QStringLiteral("西门"),
    QStringLiteral("呼延"), QStringLiteral("轩辕"), QStringLiteral("拓跋"), QStringLiteral("百里"),
    QStringLiteral("钟离"), QStringLiteral("闻人"), QStringLiteral("赫连"), QStringLiteral("申屠"),
    QStringLiteral("公冶"), QStringLiteral("濮阳"), QStringLiteral("淳于"), QStringLiteral("单于"),
    QStringLiteral("闾丘"), QStringLiteral("左丘"),
};

// The surnames of most people, most common first.
const QString kSurnames = QStringLiteral(
    "王李张刘陈杨黄赵吴周徐孙马朱胡郭何高林罗郑梁谢宋唐许韩冯邓曹彭曾肖田董袁潘于蒋蔡余杜叶程苏魏吕丁"
    "任沈姚卢姜崔钟谭陆汪范金石廖贾夏韦付傅方白邹孟熊秦邱江尹薛闫段雷侯龙史陶黎贺顾毛郝龚邵万钱严覃武"
    "戴莫孔向汤常温康施文牛樊葛邢安齐易乔伍庞颜倪庄聂章鲁岳翟殷詹申欧耿关兰焦俞左柳甘祝包宁尚符舒阮柯"
    "纪梅童凌毕单季裴霍涂成苗谷盛曲翁冉骆蓝路游辛靳管柴蒙鲍华喻祁蒲房滕屈饶解牟艾尤阳时穆农司卓古吉缪"
    "简车项连芦麦褚娄窦戚岑景党宫费卜冷晏席卫米柏宗瞿桂全佟应臧闵苟邬边卞姬师和仇栾隋商刁沙荣巫寇桑郎"
    "甄丛仲虞敖巩明佘池查麻苑迟邝官封谈匡鞠惠荆乐冀郁胥南班储原栗燕楚鄢劳谌奚皮粟冼蔺楼盘满闻位厉伊仝"
    "区郜海阚花权强帅屠豆朴盖练廉禹井祖漆巴丰支卿国狄平计索宣晋相初门云容敬来扈晁芮都普阙浦戈伏鹿薄邸"
    "雍辜羊母裘亓修邰赫杭况那宿鲜印逯隆茹诸战慕危玉银亢嵇公哈湛宾戎勾茅利於呼居揭干但尉冶斯元束檀衣信"
    "展阴昝智幸奉植衡富尧闭由");

// What may stand before a title word: levels, fields of work, regions.
const QStringList kTitleModifiers = {
    QStringLiteral("副"),   QStringLiteral("总"),       QStringLiteral("高级"),   QStringLiteral("资深"),
    QStringLiteral("首席"), QStringLiteral("执行"),     QStringLiteral("常务"),   QStringLiteral("区域"),
    QStringLiteral("大区"), QStringLiteral("销售"),     QStringLiteral("市场"),   QStringLiteral("技术"),
    QStringLiteral("财务"), QStringLiteral("项目"),     QStringLiteral("产品"),   QStringLiteral("客户"),
    QStringLiteral("业务"), QStringLiteral("人力资源"), QStringLiteral("人事"),   QStringLiteral("行政"),
    QStringLiteral("运营"), QStringLiteral("研发"),     QStringLiteral("商务"),   QStringLiteral("采购"),
    QStringLiteral("工程"), QStringLiteral("设计"),     QStringLiteral("法务"),   QStringLiteral("营销"),
    QStringLiteral("品牌"), QStringLiteral("大客户"),   QStringLiteral("部门"),   QStringLiteral("营运"),
    QStringLiteral("质量"), QStringLiteral("生产"),     QStringLiteral("信息"),   QStringLiteral("网络"),
    QStringLiteral("软件"), QStringLiteral("硬件"),     QStringLiteral("系统"),   QStringLiteral("数据"),
    QStringLiteral("安全"), QStringLiteral("培训"),     QStringLiteral("公关"),   QStringLiteral("董事会"),
    QStringLiteral("中级"), QStringLiteral("初级"),     QStringLiteral("注册"),   QStringLiteral("特聘"),
    QStringLiteral("客座"), QStringLiteral("名誉"),     QStringLiteral("兼"),     QStringLiteral("及"),
    QStringLiteral("、"),   QStringLiteral("国际"),     QStringLiteral("海外"),   QStringLiteral("华东"),
    QStringLiteral("华南"), QStringLiteral("华北"),     QStringLiteral("华中"),   QStringLiteral("西南"),
    QStringLiteral("西北"), QStringLiteral("东北"),     QStringLiteral("全国"),   QStringLiteral("渠道"),
    QStringLiteral("电商"), QStringLiteral("物流"),     QStringLiteral("供应链"), QStringLiteral("风控"),
    QStringLiteral("投资"), QStringLiteral("审计"),     QStringLiteral("税务"),   QStringLiteral("会计"),
    QStringLiteral("测试"), QStringLiteral("算法"),     QStringLiteral("建筑"),   QStringLiteral("结构"),
    QStringLiteral("电气"), QStringLiteral("机械"),     QStringLiteral("合规"),   QStringLiteral("主治"),
    QStringLiteral("主任"), QStringLiteral("专职"),     QStringLiteral("兼职"),   QStringLiteral("独立"),
    QStringLiteral("创意"), QStringLiteral("策划"),     QStringLiteral("客服"),   QStringLiteral("门店"),
};

// Whether `w` ends exactly at index `end` of `s`. It is false when `end` is less than the length
// of `w`, so the slice never starts before 0. For 中国银行北京分行, end 4 and 银行, it compares characters 2
// and 3 and gives true.
bool endsWithAt(const QString& s, qsizetype end, const QString& w) {
    return end >= w.size() && QStringView(s).sliced(end - w.size(), w.size()) == w;
}

// False on an empty string and on any digit, Latin letter, space or punctuation, because only the
// ranges of isHan count.
bool allHan(const QString& s) {
    return !s.isEmpty() && std::all_of(s.begin(), s.end(), isHan);
}

// The alternatives match only as whole Latin words: a letter may touch neither side, but digits,
// spaces and punctuation may. So CEO/CTO gives two hits and CEOs gives none; letter case is
// ignored.
QRegularExpression words(const QString& list) {
    return QRegularExpression(QStringLiteral("(?<![A-Za-z])(?:%1)(?![A-Za-z])").arg(list),
                              QRegularExpression::CaseInsensitiveOption);
}

// Built on the first call and shared by every English title test; an alternative may hold a space,
// as head of does.
const QRegularExpression& englishTitle() {
    static const QRegularExpression re = words(QStringLiteral(
        "ceo|cto|cfo|coo|cio|cmo|vp|president|manager|director|engineer|consultant|partner|founder|"
        "co-founder|chairman|chairwoman|specialist|assistant|officer|head of|architect|designer|"
        "professor|lawyer|attorney|accountant|secretary|supervisor|executive|representative|analyst|"
        "developer|administrator|coordinator|advisor|adviser|agent|scientist|researcher|technician|"
        "owner|general manager|lecturer|editor|principal"));
    return re;
}

} // namespace

// One point for each place level that follows a Han character, at most one for street words, one
// for any building word and two for a house, room or floor number. For example, 北京市朝阳区建国路88号 gives
// 1 (市) + 1 (区) + 1 (路) + 2 (8号) = 5. 市场部 gives 0, because its 市 has nothing before it.
int addressScore(const QString& s) {
    int score = 0;
    // A place level or a street after a name: 广东省, 朝阳区, 建国路 (not 市场部, 区域经理).
    for (const QString& level :
         {QStringLiteral("省"), QStringLiteral("市"), QStringLiteral("区"), QStringLiteral("县"),
          QStringLiteral("镇"), QStringLiteral("乡"), QStringLiteral("村")}) {
        // Only the first occurrence of each level is looked at, and a level at index 0 never
        // counts.
        const qsizetype at = s.indexOf(level);
        score += at > 0 && isHan(s[at - 1]);
    }
    // The street words together add one point at most, however many appear.
    bool street = false;
    for (const QString& w : {QStringLiteral("路"), QStringLiteral("街"), QStringLiteral("道"),
                             QStringLiteral("巷"), QStringLiteral("弄"), QStringLiteral("胡同")}) {
        const qsizetype at = s.indexOf(w);
        street = street || (at > 0 && isHan(s[at - 1]));
    }
    score += street;
    static const QStringList buildings = {
        QStringLiteral("大厦"),   QStringLiteral("大楼"),   QStringLiteral("广场"),
        QStringLiteral("园区"),   QStringLiteral("科技园"), QStringLiteral("工业园"),
        QStringLiteral("花园"),   QStringLiteral("小区"),   QStringLiteral("写字楼"),
        QStringLiteral("商务楼"), QStringLiteral("创业园"), QStringLiteral("产业园"),
    };
    score += std::any_of(buildings.begin(), buildings.end(), [&](const QString& w) { return s.contains(w); });
    // Matches a digit or letter, with optional spaces, before a unit such as 号 or 座 (12号, A座). It
    // also matches digits before an F that no letter follows (18F, but not 3Floor). Either one
    // alone scores 2, which is enough for an address.
    static const QRegularExpression number(
        QStringLiteral("[0-9A-Za-z]\\s*(号|室|层|楼|栋|幢|座|单元)|[0-9]+\\s*F(?![A-Za-z])"));
    if (number.match(s).hasMatch())
        score += 2;
    return score;
}

// Walks the end position from the right and returns the first end where an ending fits with two or
// more characters before it, so the last firm name in the line wins. 中国银行北京分行 returns 8 straight
// away (分行 with six characters before it). A line of only 银行 returns 0, because the loop never
// runs for two characters.
qsizetype companyEnd(const QString& s) {
    for (qsizetype end = s.size(); end > 2; --end)
        for (const QString& w : kFirmEndings)
            if (endsWithAt(s, end, w) && end - w.size() >= 2)
                return end;
    return 0;
}

bool containsTitle(const QString& s) {
    return std::any_of(kTitleWords.begin(), kTitleWords.end(),
                       [&](const QString& w) { return s.contains(w); });
}

// Any digit, full-width ones included, rules out a department. An ending fits when the whole
// string reaches its shortest length: IT部 and 办公室 (the ending alone, three characters) pass, while
// 总部 and 部门 are too short.
bool isDepartment(const QString& s) {
    if (std::any_of(s.begin(), s.end(), [](QChar c) { return c.isDigit(); }))
        return false;
    for (const auto& [ending, shortest] : kDepartmentEndings)
        if (s.endsWith(ending) && s.size() >= shortest && (s.size() > ending.size() || ending.size() >= 3))
            return true;
    return false;
}

// Tries split points from the right, always leaving two or more characters on the left. It returns
// the first split where the right part contains a title word and the left part is a department, so
// the shortest title part wins. For 销售部经理, split 4 leaves 理 with no title; split 3 leaves 经理, and
// 销售部 is a department, giving 3.
qsizetype titleSplit(const QString& s) {
    for (qsizetype k = s.size() - 1; k >= 2; --k) {
        const QString rest = s.mid(k);
        if (containsTitle(rest) && isDepartment(s.left(k)))
            return k;
    }
    return 0;
}

// Drops a department found by titleSplit and peels title words off the end. The rest must then be
// covered from its start by modifiers and title words, each step taking the longest word that
// fits. 销售部总经理 leaves 总经理, which loses 经理, and the remaining 总 is a modifier: true. 张伟经理 leaves
// 张伟, which no listed word starts: false.
bool isTitlePhrase(const QString& s) {
    const qsizetype split = titleSplit(s);
    QString t = split > 0 ? s.mid(split) : s;
    bool titled = false;
    // Repeats while a title word was chopped, so 总经理助理 loses 助理 and then 经理.
    for (bool more = true; more && !t.isEmpty();) {
        more = false;
        qsizetype longest = 0;
        for (const QString& w : kTitleWords)
            if (t.endsWith(w))
                longest = std::max(longest, w.size());
        if (longest) {
            t.chop(longest);
            titled = more = true;
        }
    }
    if (!titled)
        return false;
    // What is left must be modifiers (or title words) from its start.
    qsizetype at = 0;
    while (at < t.size()) {
        qsizetype longest = 0;
        for (const QStringList* list : {&kTitleModifiers, &kTitleWords})
            for (const QString& w : *list)
                if (QStringView(t).sliced(at).startsWith(w))
                    longest = std::max(longest, w.size());
        if (!longest)
            return false;
        at += longest;
    }
    return true;
}

// The tests run in order, so a title wins over a department (销售部经理 is Title) and both win over a
// name. A name is 2 to 4 Han characters that end in no firm word, score 0 as an address and
// contain nothing from kNotNames. So 王小明 is Name, while 北京 and 张江镇 (镇 scores 1) are Other. No
// surname is checked here.
WordKind wordKind(const QString& s) {
    if (titleSplit(s) > 0 || containsTitle(s))
        return WordKind::Title;
    if (isDepartment(s))
        return WordKind::Department;
    const bool firmWord = std::any_of(kFirmEndings.begin(), kFirmEndings.end(),
                                      [&](const QString& w) { return s.endsWith(w); });
    if (allHan(s) && s.size() >= 2 && s.size() <= 4 && !firmWord && addressScore(s) == 0 &&
        std::none_of(kNotNames.begin(), kNotNames.end(), [&](const QString& w) { return s.contains(w); }))
        return WordKind::Name;
    return WordKind::Other;
}

// Fewer than two characters is never a name. A compound surname needs a given name after it, so 欧阳
// alone is false; any other name has only its first character looked up in kSurnames.
bool startsWithSurname(const QString& name) {
    if (name.size() < 2)
        return false;
    if (std::any_of(kCompoundSurnames.begin(), kCompoundSurnames.end(),
                    [&](const QString& s) { return name.startsWith(s); }))
        return name.size() >= 3;
    return kSurnames.contains(name[0]);
}

// The company word must end the line (trailing spaces aside) and follow no letter. Huawei
// Technologies Co., Ltd. matches through Co., Ltd., but Bank of China does not, because bank is
// not at the end.
bool isEnglishCompany(const QString& s) {
    static const QRegularExpression re(
        QStringLiteral(
            "(?<![A-Za-z])(co\\.?\\s*,?\\s*ltd\\.?|ltd\\.?|limited|inc\\.?|corp\\.?|corporation|llc|"
            "l\\.l\\.c\\.|gmbh|group|company|plc|llp|firm|institute|bank|university|hospital|"
            "studio|co\\.)\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    return re.match(s).hasMatch();
}

bool isEnglishTitle(const QString& s) {
    return englishTitle().match(s).hasMatch();
}

bool isEnglishDepartment(const QString& s) {
    static const QRegularExpression re = words(QStringLiteral("department|dept\\.?|division"));
    return re.match(s).hasMatch();
}

// Counts address words that stand as whole words. It needs two of them, or one plus any digit in
// the line: Room 1203 Tower A and 88 Jianguo Road pass, Park alone does not. Short words such as
// st, no and fl count the same as long ones.
bool isEnglishAddress(const QString& s) {
    static const QRegularExpression re =
        words(QStringLiteral("road|rd|street|st|avenue|ave|district|province|building|bldg|tower|floor|fl|"
                             "room|rm|suite|no|block|plaza|lane|zone|park|industrial|county|town|village|"
                             "highway|boulevard|blvd|city|drive|way|square"));
    int hits = 0;
    for (auto it = re.globalMatch(s); it.hasNext(); it.next())
        ++hits;
    const bool digit = std::any_of(s.begin(), s.end(), [](QChar c) { return c.isDigit(); });
    return hits >= 2 || (hits >= 1 && digit);
}

// The whole simplified line must be an optional honorific and then two or three capitalised words,
// the first with two or more letters. It must also be none of title, company, address or
// department. David Chen passes; DAVID CHEN has no small letter, and Project Manager is a title.
bool isLatinName(const QString& s) {
    static const QRegularExpression re(QStringLiteral(
        "^(?:(?:Dr|Mr|Mrs|Ms|Miss|Prof)\\.?\\s+)?[A-Z][A-Za-z'\\-]+(?:\\s+[A-Z][A-Za-z'\\-]*\\.?){1,2}$"));
    // simplified trims the ends and folds inner runs of whitespace into one space, so Wei   Zhang
    // is tested as Wei Zhang.
    const QString t = s.simplified();
    // Some small letters: a line all in capitals is a word mark, not a name (ZHANG Wei is one).
    const bool small = std::any_of(t.begin(), t.end(), [](QChar c) { return c >= u'a' && c <= u'z'; });
    return small && re.match(t).hasMatch() && !isEnglishTitle(t) && !isEnglishCompany(t) &&
           !isEnglishAddress(t) && !isEnglishDepartment(t);
}

// Tries the first two words, then the first three, each only when a further word follows, and
// returns where the first qualifying name ends. Wenbo Ma  CTO gives 8, because the next word
// starts two places after the name. Wei Zhang Project Manager gives 9, because the rest is a
// title. A line that is only a name gives 0.
qsizetype latinNameEnd(const QString& s) {
    static const QRegularExpression word(QStringLiteral("\\S+"));
    QList<QRegularExpressionMatch> words;
    for (auto it = word.globalMatch(s); it.hasNext();)
        words << it.next();
    for (int n = 2; n <= 3 && n < words.size(); ++n) {
        const qsizetype end = words[n - 1].capturedEnd();
        if (!isLatinName(s.left(end)))
            continue;
        const QString rest = s.mid(end).trimmed();
        // A gap of two characters or more is enough on its own; after a single space, a title or
        // department must follow.
        const bool gap = words[n].capturedStart() - end >= 2;
        if (gap || isEnglishTitle(rest) || isEnglishDepartment(rest))
            return end;
    }
    return 0;
}

// Strips one honorific and its spaces from the start only, with exact case, so dr. Emily is left
// as it is.
QString withoutHonorific(const QString& name) {
    static const QRegularExpression re(QStringLiteral("^(?:Dr|Mr|Mrs|Ms|Miss|Prof)\\.?\\s+"));
    return QString(name).remove(re);
}

// Each run of letters joined by single separators adds its parts and its parts run together. Only
// words of four letters or more are kept, in lower case, with duplicates dropped at their first
// place. xu.guohua gives guohua and xuguohua, so the two-letter xu appears only inside the joined
// form. A space also joins, so a whole English line yields all its words run together.
QStringList latinWords(const QStringList& texts) {
    // Words joined by a dot, dash, underscore or space are also taken together: xu.guohua,
    // "Guohua Xu" spell 徐国华 with its two-letter surname.
    static const QRegularExpression run(QStringLiteral("[A-Za-z]+(?:[ ._-][A-Za-z]+)*"));
    static const QRegularExpression joint(QStringLiteral("[ ._-]"));
    QStringList out;
    const auto add = [&](const QString& word) {
        if (word.size() >= 4)
            out << word.toLower();
    };
    for (const QString& text : texts)
        for (auto m = run.globalMatch(text); m.hasNext();) {
            const QString words = m.next().captured();
            for (const QString& word : words.split(joint))
                add(word);
            add(QString(words).remove(joint));
        }
    out.removeDuplicates();
    return out;
}

// Takes one syllable per Han character, the first that PinyinSyllables gives, and skips other
// characters, so the result is indexed by Han characters only. From each start it adds the
// following syllables one at a time and marks the whole stretch each time some word contains the
// joined text. It stops at the first join no word contains. A character is never marked by its own
// syllable alone.
QList<bool> speltInLatin(const QString& text, const QStringList& words) {
    QStringList syllables;
    for (QChar c : text)
        if (isHan(c)) {
            const QStringList one = PinyinSyllables(QString(c));
            syllables << (one.isEmpty() ? QString() : one.first());
        }
    const auto spelt = [&](const QString& s) {
        return std::any_of(words.begin(), words.end(), [&](const QString& w) { return w.contains(s); });
    };
    QList<bool> out(syllables.size(), false);
    // Example: 杭州鼎盛 with hangzhou and dingsheng. hangzhou marks 0–1, then hangzhouding fails;
    // zhouding fails; dingsheng marks 2–3.
    for (qsizetype i = 0; i < syllables.size(); ++i) {
        QString joined = syllables[i];
        // A character without a syllable ends the stretch, and one at the start gives none.
        for (qsizetype j = i + 1; j < syllables.size() && !syllables[j].isEmpty() && !joined.isEmpty(); ++j) {
            joined += syllables[j];
            if (!spelt(joined))
                break;
            for (qsizetype k = i; k <= j; ++k)
                out[k] = true;
        }
    }
    return out;
}

// Unlike speltInLatin, this tries every syllable PinyinSyllables gives for a character, one
// character at a time. A single syllable of three letters or more inside any word is enough; a
// syllable such as xu is too short to count.
bool sharesSyllable(const QString& text, const QStringList& words) {
    for (QChar c : text) {
        if (!isHan(c))
            continue;
        for (const QString& syllable : PinyinSyllables(QString(c)))
            if (syllable.size() >= 3 && std::any_of(words.begin(), words.end(),
                                                    [&](const QString& w) { return w.contains(syllable); }))
                return true;
    }
    return false;
}

} // namespace Scan::CardWords
