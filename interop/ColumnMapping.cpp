/*
 * Turns a text table with a header row into contact rows for import. guessMapping matches each
 * normalized header against per-field synonym lists. mappingToJson saves a mapping keyed by raw
 * header text, and mappingFromJson loads one on top of a fresh guess. applyMapping then walks the
 * rows. It sends phone numbers to the column their Google "Type" sibling names, translates English
 * sex values, and builds 姓名 from separate family and given-name columns when no name was mapped.
 */
#include "interop/ColumnMapping.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <utility>

namespace Interop {
namespace {

QString norm(const QString& header) {
    // Full-width letters (ＩＭ) read as their plain forms.
    QString h = header.normalized(QString::NormalizationForm_KC).trimmed().toLower();
    // Runs of spaces, tabs or newlines become one space, so "Home \t Phone" compares equal to
    // "home phone".
    h.replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(" "));
    return h;
}

// One contact field and the header spellings that map to it.
struct Synonyms {
    QString target;
    QStringList names; // best first, normalized
};

// The program's own export names every column as the table does, so those come first.
const QList<Synonyms>& synonyms() {
    // Order matters: guessMapping walks the fields in this order, and a column taken by an earlier
    // field is not offered to a later one. Names are normalized again at lookup, so "ＩＭ通讯" still
    // matches "im通讯".
    static const QList<Synonyms> list = {
        {QStringLiteral("姓名"),
         {QStringLiteral("姓名"), QStringLiteral("联系人姓名"), QStringLiteral("名字"),
          QStringLiteral("联系人"), QStringLiteral("name"), QStringLiteral("full name"),
          QStringLiteral("display name")}},
        {QStringLiteral("姓名首拼"), {QStringLiteral("姓名首拼"), QStringLiteral("首拼")}},
        {QStringLiteral("性别"), {QStringLiteral("性别"), QStringLiteral("gender"), QStringLiteral("sex")}},
        {QStringLiteral("家庭住址"),
         {QStringLiteral("家庭住址"), QStringLiteral("家庭地址"), QStringLiteral("住址"),
          QStringLiteral("地址"), QStringLiteral("home street"), QStringLiteral("home address"),
          QStringLiteral("address 1 - street"), QStringLiteral("address 1 - formatted"),
          QStringLiteral("address"), QStringLiteral("street")}},
        {QStringLiteral("邮政编码"),
         {QStringLiteral("邮政编码"), QStringLiteral("邮编"), QStringLiteral("home postal code"),
          QStringLiteral("address 1 - postal code"), QStringLiteral("postal code"),
          QStringLiteral("postcode"), QStringLiteral("post code"), QStringLiteral("zip code"),
          QStringLiteral("zip")}},
        {QStringLiteral("家庭电话"),
         {QStringLiteral("家庭电话"), QStringLiteral("住宅电话"), QStringLiteral("宅电"),
          QStringLiteral("home phone"), QStringLiteral("phone 3 - value")}},
        {QStringLiteral("手机号码"),
         {QStringLiteral("手机号码"), QStringLiteral("手机"), QStringLiteral("移动电话"),
          QStringLiteral("mobile phone"), QStringLiteral("mobile"), QStringLiteral("cell phone"),
          QStringLiteral("cell"), QStringLiteral("phone 1 - value"), QStringLiteral("联系电话"),
          QStringLiteral("电话"), QStringLiteral("phone")}},
        {QStringLiteral("电子信箱"),
         {QStringLiteral("电子信箱"), QStringLiteral("电子邮件"), QStringLiteral("电子邮箱"),
          QStringLiteral("邮箱"), QStringLiteral("e-mail address"), QStringLiteral("email address"),
          QStringLiteral("e-mail 1 - value"), QStringLiteral("email"), QStringLiteral("e-mail")}},
        {QStringLiteral("城市"),
         {QStringLiteral("城市"), QStringLiteral("所在城市"), QStringLiteral("home city"),
          QStringLiteral("address 1 - city"), QStringLiteral("city")}},
        {QStringLiteral("国家"),
         {QStringLiteral("国家"), QStringLiteral("所在国家"), QStringLiteral("home country/region"),
          QStringLiteral("home country"), QStringLiteral("address 1 - country"),
          QStringLiteral("country/region"), QStringLiteral("country")}},
        {QStringLiteral("生日"),
         {QStringLiteral("生日"), QStringLiteral("出生日期"), QStringLiteral("birthday"),
          QStringLiteral("date of birth"), QStringLiteral("birth date")}},
        {QStringLiteral("生日提醒"), {QStringLiteral("生日提醒")}},
        {QStringLiteral("ＩＭ通讯"),
         {QStringLiteral("ＩＭ通讯"), QStringLiteral("im通讯"), QStringLiteral("聊天通讯"),
          QStringLiteral("im"), QStringLiteral("qq"), QStringLiteral("微信"), QStringLiteral("wechat"),
          QStringLiteral("im address"), QStringLiteral("im 1 - value")}},
        {QStringLiteral("爱好"),
         {QStringLiteral("爱好"), QStringLiteral("hobby"), QStringLiteral("hobbies")}},
        {QStringLiteral("特长"), {QStringLiteral("特长"), QStringLiteral("skills")}},
        {QStringLiteral("性质"),
         {QStringLiteral("性质"), QStringLiteral("联系人性质"), QStringLiteral("类别"),
          QStringLiteral("分类"), QStringLiteral("categories"), QStringLiteral("category"),
          QStringLiteral("labels")}},
        {QStringLiteral("地区"),
         {QStringLiteral("地区"), QStringLiteral("区域"), QStringLiteral("省份"),
          QStringLiteral("home state"), QStringLiteral("address 1 - region"), QStringLiteral("region"),
          QStringLiteral("state")}},
        {QStringLiteral("所属企业"),
         {QStringLiteral("所属企业"), QStringLiteral("所属单位"), QStringLiteral("企业名称"),
          QStringLiteral("公司名称"), QStringLiteral("公司"), QStringLiteral("单位"),
          QStringLiteral("工作单位"), QStringLiteral("企业"), QStringLiteral("company"),
          QStringLiteral("organization 1 - name"), QStringLiteral("organization name"),
          QStringLiteral("organization"), QStringLiteral("organisation")}},
        {QStringLiteral("部门"),
         {QStringLiteral("部门"), QStringLiteral("department"), QStringLiteral("organization 1 - department"),
          QStringLiteral("organization department")}},
        {QStringLiteral("职务"),
         {QStringLiteral("职务"), QStringLiteral("职位"), QStringLiteral("职称"), QStringLiteral("job title"),
          QStringLiteral("organization 1 - title"), QStringLiteral("organization title")}},
        {QStringLiteral("办公电话"),
         {QStringLiteral("办公电话"), QStringLiteral("单位电话"), QStringLiteral("工作电话"),
          QStringLiteral("公司电话"), QStringLiteral("business phone"), QStringLiteral("work phone"),
          QStringLiteral("company main phone"), QStringLiteral("phone 2 - value")}},
        {QStringLiteral("公司传真"),
         {QStringLiteral("公司传真"), QStringLiteral("单位传真"), QStringLiteral("传真"),
          QStringLiteral("business fax"), QStringLiteral("work fax"), QStringLiteral("fax")}},
        {QStringLiteral("备注"),
         {QStringLiteral("备注"), QStringLiteral("备注信息"), QStringLiteral("说明"), QStringLiteral("notes"),
          QStringLiteral("note"), QStringLiteral("comments")}},
        {QStringLiteral("姓"),
         {QStringLiteral("姓"), QStringLiteral("姓氏"), QStringLiteral("last name"),
          QStringLiteral("family name"), QStringLiteral("surname")}},
        {QStringLiteral("名"),
         {QStringLiteral("名"), QStringLiteral("first name"), QStringLiteral("given name")}},
    };
    return list;
}

// True as soon as one character is in the Han script; applyMapping uses it to choose the name
// order.
bool hasHan(const QString& s) {
    for (QChar c : s)
        if (c.script() == QChar::Script_Han)
            return true;
    return false;
}

// Mail programs write the sex in English.
QString sexText(const QString& v) {
    // The comparison ignores case, so "Male" and "M" give 男. Anything else, Chinese values
    // included, comes back unchanged with its own case.
    const QString l = v.toLower();
    if (l == u"male" || l == u"m")
        return QStringLiteral("男");
    if (l == u"female" || l == u"f")
        return QStringLiteral("女");
    return v;
}

} // namespace

// Marks a column whose cells are ignored. It is the first choice in mappingTargets and the default
// for every column in guessMapping.
QString skipTarget() {
    return QStringLiteral("不导入");
}
// Not a contact column: applyMapping collects it and joins it with the family name into 姓名.
QString givenNameTarget() {
    return QStringLiteral("名");
}
QString familyNameTarget() {
    return QStringLiteral("姓");
}

// The choices a column can map to: skip, every contact column except 企业编号, then 姓 and 名.
// mappingFromJson rejects any target outside this list.
QStringList mappingTargets() {
    QStringList out{skipTarget()};
    for (const QString& c : Records::ContactRecord::definition().columns)
        if (c != u"企业编号")
            out << c;
    out << familyNameTarget() << givenNameTarget();
    return out;
}

// For each field, tries its names best first and gives the field the first header column with that
// normalized text, but only if the column is still unassigned; then it moves to the next field. So
// each field takes at most one column. Example: headers "Mobile", "Phone" give 手机号码 to "Mobile",
// because "mobile" precedes "phone". "Phone" stays skipped, since no later field lists it.
ColumnMapping guessMapping(const QStringList& header) {
    ColumnMapping m;
    // Columns that match nothing stay skipped and import nothing.
    m.targets = QStringList(header.size(), skipTarget());
    QStringList normalized;
    for (const QString& h : header)
        normalized << norm(h);
    for (const Synonyms& s : synonyms()) {
        for (const QString& name : s.names) {
            const qsizetype i = normalized.indexOf(norm(name));
            if (i >= 0 && m.targets[i] == skipTarget()) {
                m.targets[i] = s.target;
                break;
            }
        }
    }
    return m;
}

// Keys are the raw header texts. Empty headers are left out, and for a repeated header only the
// first column's target is kept.
QByteArray mappingToJson(const QStringList& header, const ColumnMapping& mapping) {
    QJsonObject columns;
    for (int i = 0; i < header.size() && i < mapping.targets.size(); ++i)
        if (!header[i].isEmpty() && !columns.contains(header[i]))
            columns.insert(header[i], mapping.targets[i]);
    return QJsonDocument(QJsonObject{{QStringLiteral("columns"), columns}}).toJson();
}

// Columns the file does not mention keep their guessed target. Each entry overrides every header
// column whose raw text equals its key exactly, case included; keys naming no header change
// nothing. `error` is written without a null check, so callers must pass one.
std::optional<ColumnMapping> mappingFromJson(const QByteArray& json, const QStringList& header,
                                             QString* error) {
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &pe);
    const QJsonValue columns = doc.isObject() ? doc.object().value(QStringLiteral("columns")) : QJsonValue();
    // A parse error, a top level that is not an object, or a missing or non-object "columns" all
    // give the same message.
    if (pe.error != QJsonParseError::NoError || !columns.isObject()) {
        *error =
            QStringLiteral("列对应文件不是有效的 JSON（应为 {\"columns\": {\"列名\": \"联系人字段\"}}）。");
        return std::nullopt;
    }
    const QStringList targets = mappingTargets();
    ColumnMapping m = guessMapping(header);
    const QJsonObject obj = columns.toObject();
    for (auto it = obj.begin(); it != obj.end(); ++it) {
        const QString target = it.value().toString();
        // The first target outside mappingTargets fails the whole load; entries already applied
        // are dropped with `m`.
        if (!targets.contains(target)) {
            *error = QStringLiteral("列对应文件中“%1”对应的“%2”不是联系人的字段。").arg(it.key(), target);
            return std::nullopt;
        }
        for (int i = 0; i < header.size(); ++i)
            if (header[i] == it.key())
                m.targets[i] = target;
    }
    return m;
}

// Takes the table by value so its rows can be emptied while reading. `took` receives each finished
// row in table order.
void applyMapping(TextTable table, const ColumnMapping& mapping,
                  const std::function<void(ImportRow&&)>& took) {
    const Records::Table& def = Records::ContactRecord::definition();
    QList<int> columnOf; // per source column: 联系人 column, -2 family, -3 given, -1 none
    for (const QString& t : mapping.targets)
        columnOf << (t == familyNameTarget() ? -2 : t == givenNameTarget() ? -3 : int(def.column(t)));
    const int nameColumn = def.column(QStringLiteral("姓名"));
    const int sexColumn = def.column(QStringLiteral("性别"));
    const int mobile = def.column(QStringLiteral("手机号码")), home = def.column(QStringLiteral("家庭电话")),
              office = def.column(QStringLiteral("办公电话")), fax = def.column(QStringLiteral("公司传真"));
    const auto isPhone = [&](int col) { return col == mobile || col == home || col == office || col == fax; };
    // Google writes each number beside its kind ("Phone 1 - Type" = Mobile, Work, Home, Work Fax):
    // a number mapped to a phone column goes where its kind says.
    QList<int> typeOf(columnOf.size(), -1);
    // Pairs each phone-mapped column whose header ends in " - value" with the header of the same
    // prefix ending in " - Type". Both are compared trimmed and without case, so "Phone 2 - Value"
    // pairs with "phone 2 - type". If several match, the last one wins.
    for (int c = 0; c < columnOf.size() && c < table.header.size(); ++c) {
        const QString h = table.header[c].trimmed();
        if (!isPhone(columnOf[c]) || !h.endsWith(QLatin1String(" - value"), Qt::CaseInsensitive))
            continue;
        const QString type = h.chopped(int(qstrlen(" - value"))) + QStringLiteral(" - Type");
        for (int t = 0; t < table.header.size(); ++t)
            if (table.header[t].trimmed().compare(type, Qt::CaseInsensitive) == 0)
                typeOf[c] = t;
    }
    // Fax is checked first so "Work Fax" or "Home Fax" goes to the fax column, not office or home.
    // A missing kind, or one naming none of these words, keeps the column the mapping chose.
    const auto byKind = [&](const Cell& kindCell, int mapped) {
        const QString k = kindCell ? kindCell->toLower() : QString();
        if (k.contains(QLatin1String("fax")) || k.contains(QStringLiteral("传真")))
            return fax;
        if (k.contains(QLatin1String("mobile")) || k.contains(QLatin1String("cell")) ||
            k.contains(QLatin1String("iphone")) || k.contains(QStringLiteral("手机")))
            return mobile;
        if (k.contains(QLatin1String("home")) || k.contains(QStringLiteral("家")))
            return home;
        if (k.contains(QLatin1String("work")) || k.contains(QLatin1String("business")) ||
            k.contains(QStringLiteral("单位")) || k.contains(QStringLiteral("公司")))
            return office;
        return mapped;
    };
    for (int r = 0; r < table.rows.size(); ++r) {
        // Each row of the table lets go of its cells once read: a large file is not held twice.
        const QList<Cell> row = std::exchange(table.rows[r], {});
        ImportRow ir;
        // A row with no recorded line gets 0.
        ir.line = table.lines.value(r);
        QString family, given;
        bool any = false;
        for (int c = 0; c < row.size() && c < columnOf.size(); ++c) {
            int col = columnOf[c];
            if (col == -1 || !row[c])
                continue;
            // A type-routed value also changes the separator used when a column already holds
            // text.
            const bool typed = typeOf[c] >= 0;
            if (typed)
                col = byKind(row.value(typeOf[c]), col);
            const QString v = row[c]->trimmed();
            // Cells holding only whitespace count as absent and do not make the row count as read.
            if (v.isEmpty())
                continue;
            any = true;
            if (col == -2) {
                family = v;
            } else if (col == -3) {
                // Several given-name columns are joined with spaces in column order.
                given = given.isEmpty() ? v : given + u' ' + v;
            } else if (col == sexColumn) {
                ir.contact.setValue(col, sexText(v));
            } else {
                // Numbers of one kind are listed as the vCard reader lists them.
                const Records::Text& had = ir.contact.value(col);
                // A second value for the same column is appended rather than overwriting.
                // Type-routed numbers are joined with "; ", so two Mobile numbers give "138…;
                // 139…"; other repeats are joined with a space.
                ir.contact.setValue(col, had ? *had + (typed ? QStringLiteral("; ") : QStringLiteral(" ")) + v
                                             : v);
            }
        }
        // A row with no non-empty mapped cell is dropped and never reaches `took`.
        if (!any)
            continue;
        // A directly mapped 姓名 wins; the family and given parts are only used when the name column
        // is still empty.
        if (!ir.contact.value(nameColumn) && !(family + given).isEmpty()) {
            // 张 + 三 → 张三; Smith + John → John Smith.
            const bool han = hasHan(family) || hasHan(given);
            ir.contact.setValue(nameColumn, han ? family + given : (given + u' ' + family).trimmed());
        }
        took(std::move(ir));
    }
}

// Collects every row into one result; the row count of the table is only an upper bound, since
// empty rows are dropped.
ReadResult applyMapping(TextTable table, const ColumnMapping& mapping) {
    ReadResult out;
    out.rows.reserve(table.rows.size());
    applyMapping(std::move(table), mapping, [&](ImportRow&& row) { out.rows.append(std::move(row)); });
    return out;
}

} // namespace Interop
