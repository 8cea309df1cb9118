/*
 * Holds the fixed list of exported tables with their queries, status texts and column titles, and
 * writes them into a workbook. WriteAllTables adds a sheet per table, opens a RowStream on its
 * query and hands both to WriteTable, which writes the title row and then streams the rows one at
 * a time; the sheet's columns are fitted afterwards and the stream's count goes into the totals.
 */
#include "export/ExportTables.h"

#include "export/RowStream.h"
#include "export/XlsxWriter.h"

const QVector<ExportTable>& ExportTables() {
    // A function-local static builds the list once, on the first call, and the returned reference
    // stays valid for the rest of the run.
    static const QVector<ExportTable> tables = {
        {QStringLiteral("Check1"), QStringLiteral("企业"), QStringLiteral("select * from [企业]"),
         QStringLiteral("当前任务：处理[企业信息]表。"),
         QStringLiteral("正在将 企业信息 写入到目标 Excel 文件中，请稍候 ..."),
         QStringLiteral("企业编号,企业名称,名称首拼,企业性质,企业行业,企业地址,企业电话,企业传真,企业网址,"
                        "法人代表,经营范围")
             .split(QLatin1Char(','))},
        {QStringLiteral("Check2"), QStringLiteral("联系人"), QStringLiteral("select * from [联系人]"),
         QStringLiteral("当前任务：处理[联系人信息]表。"),
         QStringLiteral("正在将 联系人信息 写入到目标 Excel 文件中，请稍候 ..."),
         QStringLiteral("联系人编号,姓名,姓名首拼,性别,家庭住址,邮政编码,家庭电话,手机号码,电子信箱,城市,"
                        "国家,生日,生日提醒,"
                        "IM通讯,爱好,特长,性质,地区,企业编号,所属企业,部门,职务,办公电话,公司传真,备注")
             .split(QLatin1Char(','))},
        {QStringLiteral("Check3"), QStringLiteral("拜访"), QStringLiteral("select * from [拜访]"),
         QStringLiteral("当前任务：处理[拜访记录]表。"),
         QStringLiteral("正在将 拜访记录 写入到目标 Excel 文件中，请稍候 ..."),
         QStringLiteral("ID,受访企业,受访人,实施单位,实施人员,责任人,登记时间,完成标志,重要程度,工作开始时间,"
                        "工作结束时间,"
                        "需要提醒,开始提醒时间,结束提醒时间,拜访事项,工作方案,内容结果")
             .split(QLatin1Char(','))},
    };
    return tables;
}

bool WriteTable(XlsxWriter& writer, const QStringList& titles, RowStream& rows,
                const std::function<bool(int written, int total)>& step) {
    const int n = int(titles.size());
    QVector<QVariant> head(n);
    for (int c = 0; c < n; ++c)
        head[c] = titles[c];
    // Writer row 0 is the sheet's first row, so the titles take it and data row k (counted from 0)
    // goes to writer row k + 1.
    if (!writer.writeRow(0, head))
        return false;
    // Columns beyond the query's stay empty, the query's beyond the titles are left out.
    QVector<XlsxCell> row(n);
    const int shared = std::min(n, rows.columns());
    int written = 0;
    while (rows.next()) {
        // Only the first `shared` cells are copied each time: with 3 titles and a 5-column query,
        // query columns 3 and 4 are never written.
        std::copy_n(rows.cells().constData(), shared, row.data());
        if (!writer.writeCells(written + 1, row.constData(), n))
            return false;
        ++written;
        // Rows added while the table is read count too.
        if (!step(written, std::max(written, rows.total())))
            break;
    }
    // When step() stopped the loop the read has not failed, so the function still returns true.
    if (rows.failed())
        return writer.abandon(rows.errorCode(), rows.error());
    return true;
}

bool WriteAllTables(XlsxWriter& writer, QVector<int>* totals, QString* error) {
    for (const ExportTable& table : ExportTables()) {
        if (!writer.addSheet(table.name))
            return false;
        RowStream rows;
        if (!rows.open(table.sql, error))
            return false;
        // A step that always returns true writes every row.
        if (!WriteTable(writer, table.titles, rows, [](int, int) { return true; }) || !writer.fitColumns())
            return false;
        if (totals)
            totals->append(rows.total());
    }
    return true;
}
