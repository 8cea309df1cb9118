/*
 * Reads the text of one card image and prints the fields found on it, without opening the data
 * file or writing anything. run collects the options and checks that the CardReader is ready. It
 * then reads the file into text lines, passes them to extractFields, and prints either one JSON
 * object or labelled lines. kNames gives each field its JSON key and its printed label.
 */
#include "app/ScanCommand.h"

#include "app/CommandOptions.h"
#include "scan/CardReader.h"
#include "scan/CardText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace ScanCommand {
namespace {

const QString kUsage = QStringLiteral("用法：tobrin scan-card 图像文件 [--json]");

struct FieldName {
    Scan::Field field;
    const char* key;
    QString label;
};

// Thirteen fields, each with a JSON key and a label; the last entry, the note, also serves as the
// fallback in nameOf.
const FieldName kNames[] = {
    {Scan::Field::Name, "name", QStringLiteral("姓名")},
    {Scan::Field::Company, "company", QStringLiteral("所属企业")},
    {Scan::Field::Department, "department", QStringLiteral("部门")},
    {Scan::Field::Title, "title", QStringLiteral("职务")},
    {Scan::Field::Mobile, "mobile", QStringLiteral("手机号码")},
    {Scan::Field::Phone, "phone", QStringLiteral("办公电话")},
    {Scan::Field::Fax, "fax", QStringLiteral("公司传真")},
    {Scan::Field::Email, "email", QStringLiteral("电子信箱")},
    {Scan::Field::Web, "web", QStringLiteral("网址")},
    {Scan::Field::PostCode, "postcode", QStringLiteral("邮政编码")},
    {Scan::Field::Address, "address", QStringLiteral("地址")},
    {Scan::Field::Im, "im", QStringLiteral("ＩＭ通讯")},
    {Scan::Field::Note, "note", QStringLiteral("备注")},
};

// Linear search; a field missing from kNames falls back to the last entry.
const FieldName& nameOf(Scan::Field f) {
    for (const FieldName& n : kNames)
        if (n.field == f)
            return n;
    return kNames[std::size(kNames) - 1];
}

// A box as [x, y, width, height].
QJsonArray boxArray(const QRect& r) {
    return QJsonArray{r.x(), r.y(), r.width(), r.height()};
}

void printHelp(QTextStream& out) {
    out << kUsage << Qt::endl
        << QStringLiteral("读出名片照片或扫描件上的联系人信息并打印出来，不写入任何数据。") << Qt::endl
        << QStringLiteral("  --json   以 JSON 对象输出（字段、识别出的各行、旋转角度）") << Qt::endl
        << QStringLiteral("需要识别不确定的字段后面标有“（请核对）”。") << Qt::endl
        << QStringLiteral("退出状态：0 找到文字，1 图像中没有文字，2 出错。") << Qt::endl;
}

} // namespace

int run(const QStringList& args, QTextStream& out, QTextStream& err) {
    bool json = false;
    QStringList files;
    CommandOptions options(args);
    while (options.next()) {
        const QString& a = options.name();
        // --help or -h prints the help and exits 0 as soon as it is met, even after other
        // arguments.
        if ((a == u"--help" || a == u"-h") && !options.hasInlineValue()) {
            printHelp(out);
            return 0;
        }
        if (a == u"--json" && !options.hasInlineValue()) {
            json = true;
        } else if (a.startsWith(u'-') && a.size() > 1) {
            err << QStringLiteral("不认识的选项 %1").arg(options.written()) << Qt::endl << kUsage << Qt::endl;
            return 2;
        } else {
            // The file is kept as written; a name that does not start with -- is never split at
            // '='.
            files << options.written();
        }
    }
    // Exactly one file is allowed: none, or two or more, exit 2 with the usage.
    if (files.size() != 1) {
        err << (files.isEmpty() ? QStringLiteral("缺少图像文件") : QStringLiteral("一次只能识别一张名片"))
            << Qt::endl
            << kUsage << Qt::endl;
        return 2;
    }

    Scan::CardReader reader;
    QString error;
    // The reader is checked before the file is touched, so a reader that cannot start reports its
    // own message.
    if (!reader.ready(&error)) {
        err << error << Qt::endl;
        return 2;
    }
    const Scan::CardText text = reader.readFile(files.first());
    if (!text.error.isEmpty()) {
        err << text.error << Qt::endl;
        return 2;
    }
    const Scan::CardFields fields = Scan::extractFields(text.lines);

    if (json) {
        QJsonArray found;
        for (const Scan::FoundField& f : fields.fields) {
            const FieldName& n = nameOf(f.field);
            found.append(QJsonObject{{QStringLiteral("field"), QLatin1String(n.key)},
                                     {QStringLiteral("label"), n.label},
                                     {QStringLiteral("value"), f.value},
                                     {QStringLiteral("unsure"), f.unsure},
                                     {QStringLiteral("box"), boxArray(f.box)}});
        }
        QJsonArray lines;
        for (const Scan::TextLine& line : text.lines)
            lines.append(QJsonObject{{QStringLiteral("text"), line.text},
                                     {QStringLiteral("confidence"), qRound(line.confidence)},
                                     {QStringLiteral("box"), boxArray(line.box)}});
        const QJsonObject o{{QStringLiteral("file"), files.first()},
                            {QStringLiteral("rotation"), text.rotation},
                            {QStringLiteral("fields"), found},
                            {QStringLiteral("lines"), lines}};
        out << QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Indented));
        out.flush();
        // The JSON is printed even when no line was found, and then the exit is 1.
        return text.lines.isEmpty() ? 1 : 0;
    }

    if (text.lines.isEmpty()) {
        out << QStringLiteral("没有在图像中找到文字") << Qt::endl;
        return 1;
    }
    // With text but no fields, a heading is printed and then each raw line, indented; this still
    // exits 0.
    if (fields.fields.isEmpty())
        out << QStringLiteral("认出了文字，但没有认出名片上的字段：") << Qt::endl;
    for (const Scan::FoundField& f : fields.fields)
        out << nameOf(f.field).label << QStringLiteral("：") << f.value
            << (f.unsure ? QStringLiteral("（请核对）") : QString()) << Qt::endl;
    if (fields.fields.isEmpty())
        for (const Scan::TextLine& line : text.lines)
            out << QStringLiteral("  ") << line.text << Qt::endl;
    return 0;
}

} // namespace ScanCommand
