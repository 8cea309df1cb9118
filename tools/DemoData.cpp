/*
 * Fills a new database with twenty sample companies, sixty contacts and thirty visits, each
 * inserted through NewFile::insertRow. Every field is worked out from the loop index by modular
 * arithmetic over fixed lists, so the only input that changes the rows is `today`. Contacts point
 * at a company by its number (index + 1) and name, and visits point at companies as "number:name"
 * and at contacts by name. Companies must therefore go in first, and contactNames must be filled
 * before the visit loop. The first insert that fails stops the fill and returns false.
 */
#include "tools/DemoData.h"

#include "core/Pinyin.h"
#include "core/SqlCipher.h"
#include "records/NewFile.h"

#include <QStringList>
#include <QVariantList>

namespace InitDb {

bool fillDemo(sqlite3* db, const QDate& today, QString* error) {
    const QStringList companies = {
        "北京华信科技有限公司", "上海东方贸易公司", "广州南粤物流有限公司", "深圳创新软件有限公司",
        "杭州西湖茶业公司",     "成都天府餐饮集团", "武汉长江制造厂",       "南京金陵医疗器械公司",
        "天津海河金融服务公司", "重庆山城建设公司", "西安古城文化传媒",     "苏州园林设计院",
        "青岛啤酒贸易公司",     "大连海洋渔业公司", "厦门鹭岛电子公司",     "长沙湘江教育集团",
        "郑州中原粮油公司",     "沈阳北方机械厂",   "昆明春城旅游公司",     "哈尔滨冰城食品公司"};
    const QStringList kinds = {"国有企业", "民营企业", "外资企业", "合资企业", "民营企业/合资企业"};
    const QStringList industries = {"软件", "贸易", "物流", "制造", "金融", "医疗", "教育", "餐饮"};
    // The loop indexes cities[i] directly, so this list needs at least as many entries as
    // companies.
    const QStringList cities = {"北京", "上海", "广州", "深圳", "杭州", "成都",  "武汉",
                                "南京", "天津", "重庆", "西安", "苏州", "青岛",  "大连",
                                "厦门", "长沙", "郑州", "沈阳", "昆明", "哈尔滨"};
    for (int i = 0; i < companies.size(); ++i) {
        const QString& name = companies[i];
        // Fax is null when i % 3 == 0 and the web address is null for even i. For example, i = 2
        // gives the address "广州市人民路24号" and the phone "012-81008642".
        if (!NewFile::insertRow(
                db, "企业",
                {"企业名称", "名称首拼", "企业性质", "企业行业", "企业地址", "企业电话", "企业传真",
                 "企业网址", "法人代表", "经营范围"},
                {name, PinyinInitials(name), kinds[i % kinds.size()], industries[i % industries.size()],
                 cities[i] + QStringLiteral("市人民路%1号").arg(10 + i * 7),
                 QStringLiteral("0%1-8%2").arg(10 + i).arg(1000000 + i * 4321),
                 i % 3 ? QVariant(QStringLiteral("0%1-8%2").arg(10 + i).arg(2000000 + i * 1234)) : QVariant(),
                 i % 2 ? QVariant(QStringLiteral("www.example%1.cn").arg(i + 1)) : QVariant(),
                 QStringLiteral("法人%1").arg(i + 1),
                 QStringLiteral("%1及相关服务").arg(industries[i % industries.size()])},
                error))
            return false;
    }
    const QStringList family = {"张", "王", "李", "赵", "刘", "陈", "杨", "黄", "周", "吴", "徐", "孙"};
    const QStringList given = {"伟", "芳", "娜", "敏", "静", "丽",   "强", "磊", "军", "洋",   "勇", "艳",
                               "杰", "娟", "涛", "明", "超", "秀英", "霞", "平", "刚", "桂英", "文", "华"};
    const QStringList ckinds = {"客户", "供应商", "合作伙伴", "朋友", "同事"};
    QStringList contactNames;
    for (int i = 0; i < 60; ++i) {
        // The family index repeats every 12 and the given index ((i * 7) % 24) every 24. Contacts
        // i and i + 24 therefore share a name, e.g. i = 5 and i = 29 are both "陈艳".
        const QString name = family[i % family.size()] + given[(i * 7) % given.size()];
        contactNames << name;
        // Every fifth contact has a birthday within the coming week.
        QDate birthday = today.addDays(i % 7).addYears(-(25 + i % 30));
        // Contacts with i % 5 == 0 keep the date from today + i % 7 days, 25 + i % 30 years back.
        // For example, i = 5 gives today + 5 days, 30 years ago. All others get a fixed date whose
        // day stays within 1 ... 28, so it is valid in every month. The birthday of i = 10 is
        // stored as null anyway, because i % 11 == 10.
        if (i % 5 != 0)
            birthday = QDate(1960 + i % 40, 1 + (i * 5) % 12, 1 + (i * 11) % 28);
        // One contact in three (i % 3 == 2) has no company; both company fields are then null.
        const bool hasCompany = i % 3 != 2;
        const int company = i % companies.size();
        if (!NewFile::insertRow(db, "联系人",
                                {"姓名",     "姓名首拼", "性别", "家庭住址", "邮政编码", "家庭电话",
                                 "手机号码", "电子信箱", "城市", "国家",     "生日",     "生日提醒",
                                 "ＩＭ通讯", "爱好",     "特长", "性质",     "地区",     "企业编号",
                                 "所属企业", "部门",     "职务", "办公电话", "公司传真", "备注"},
                                {name,
                                 PersonNameInitials(name),
                                 i % 2 ? "女性" : "男性",
                                 cities[i % cities.size()] + "市幸福小区" + QString::number(i + 1) + "号",
                                 QString::number(100000 + i * 1111),
                                 QStringLiteral("0%1-6%2").arg(10 + i % 20).arg(1000000 + i * 777),
                                 QStringLiteral("13%1").arg(800000000 + i * 13579),
                                 QStringLiteral("user%1@example.cn").arg(i + 1),
                                 cities[i % cities.size()],
                                 "中国",
                                 i % 11 == 10 ? QVariant() : QVariant(birthday),
                                 i % 4 == 3 ? "不提醒" : "提醒",
                                 QStringLiteral("qq%1").arg(10000 + i * 37),
                                 QStringList{"看书 游泳", "旅游", "围棋", "摄影"}[i % 4],
                                 QStringList{"外语", "写作", "谈判"}[i % 3],
                                 ckinds[i % ckinds.size()],
                                 cities[i % cities.size()],
                                 hasCompany ? QVariant(company + 1) : QVariant(),
                                 hasCompany ? QVariant(companies[company]) : QVariant(),
                                 QStringList{"销售部", "技术部", "财务部", "总经办"}[i % 4],
                                 QStringList{"经理", "主管", "工程师", "总监"}[i % 4],
                                 QStringLiteral("0%1-8%2").arg(10 + i % 20).arg(3000000 + i * 99),
                                 QVariant(),
                                 i % 6 == 0 ? QVariant(QStringLiteral("重要客户")) : QVariant()},
                                error))
            return false;
    }
    const QStringList subjects = {"产品演示", "合同洽谈", "售后回访", "年度总结", "技术交流", "项目验收"};
    const QStringList levels = {"不重要", "普通", "重要", "很重要"};
    // contactNames[i] and contactNames[(i + 2) % 60] are indexed, so the visit count must stay
    // within the sixty contacts.
    for (int i = 0; i < 30; ++i) {
        const int visited = i % companies.size();
        // With twenty companies, the company doing the visit is always three places past the one
        // visited, never the same one.
        const int doer = (i + 3) % companies.size();
        // Work starts range from today - 10 (i = 0) to today + 19 (i = 29) and last two days.
        // Registration dates run from today - 20, one day later for every two visits.
        const QDate start = today.addDays(i - 10);
        const bool remind = i % 3 == 0;
        // Only the first ten visits are marked done and carry a result text. A visit with i % 3 ==
        // 0 has its reminder run from five days before the start up to the start; for the others
        // both reminder times are null.
        if (!NewFile::insertRow(
                db, "拜访",
                {"受访单位", "受访人", "实施单位", "实施人员", "责任人", "登记时间", "完成标志", "重要程度",
                 "工作开始时间", "工作结束时间", "需要提醒", "开始提醒时间", "结束提醒时间", "拜访事项",
                 "工作方案", "内容结果"},
                {QStringLiteral("%1:%2").arg(visited + 1).arg(companies[visited]), contactNames[i],
                 QStringLiteral("%1:%2").arg(doer + 1).arg(companies[doer]),
                 contactNames[(i + 1) % 60] + "/" + contactNames[(i + 2) % 60], contactNames[(i + 1) % 60],
                 today.addDays(-20 + i / 2), i < 10 ? "已完成" : "未完成", levels[i % 4], start,
                 start.addDays(2), remind ? "需要提醒" : "不需提醒",
                 remind ? QVariant(start.addDays(-5)) : QVariant(), remind ? QVariant(start) : QVariant(),
                 subjects[i % subjects.size()], QStringLiteral("准备资料，提前确认时间。"),
                 i < 10 ? QStringLiteral("顺利完成。") : QString()},
                error))
            return false;
    }
    // Reached only after all 110 rows have gone in.
    return true;
}

} // namespace InitDb
