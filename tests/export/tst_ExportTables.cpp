/*
 * Checks that exporting the tables through RowStream and WriteTable gives the same workbook as
 * loading each query into a recordset and writing it row by row. init creates a TempHome with the
 * demo data before each test, and cleanup drops it after. writeFromRecordsets builds the reference
 * file. writeStreamed builds the streamed file, with a progress callback that can stop it. The two
 * files are compared sheet by sheet, both as values read back and as the cell text stored in the
 * XML. Further tests check that the page cache is lowered during streaming and restored
 * afterwards, and that a missing table fails at open.
 */
#include "core/modDBCommand.h"
#include "export/ExportTables.h"
#include "export/RowStream.h"
#include "export/XlsxWriter.h"
#include "tests/export/XlsxRead.h"
#include "tests/support/TempHome.h"

#include <QTest>

namespace {

// The three tables as the export wrote them before it streamed: each query loaded whole into a
// recordset, its values written row by row.
QString writeFromRecordsets(const QString& path) {
    XlsxWriter w(path);
    if (!w.begin())
        return w.error().description;
    for (const ExportTable& t : ExportTables()) {
        if (!w.addSheet(t.name))
            return w.error().description;
        QString message;
        RecordsetPtr rs = ExecuteSql(t.sql, message);
        if (!rs)
            return message;
        // A table with no records keeps its sheet but gets no title row; writeStreamed applies the
        // same rule through total().
        if (rs->RecordCount() == 0)
            continue;
        if (!w.writeRow(0, QVector<QVariant>(t.titles.begin(), t.titles.end())))
            return w.error().description;
        // Data rows start at 1, below the titles. The row index and the cursor advance together
        // until Eof.
        for (int r = 1; !rs->Eof(); ++r, rs->MoveNext()) {
            QVector<QVariant> row(t.titles.size());
            for (int c = 0; c < row.size(); ++c)
                row[c] = c < rs->FieldCount() ? rs->Value(c) : QVariant();
            if (!w.writeRow(r, row))
                return w.error().description;
        }
        if (!w.fitColumns())
            return w.error().description;
    }
    return w.finish() ? QString() : w.error().description;
}

// The same tables streamed; step(written, total) as the window's.
QString writeStreamed(const QString& path, const std::function<bool(int, int)>& step) {
    XlsxWriter w(path);
    if (!w.begin())
        return w.error().description;
    for (const ExportTable& t : ExportTables()) {
        if (!w.addSheet(t.name))
            return w.error().description;
        RowStream rows;
        QString error;
        if (!rows.open(t.sql, &error))
            return error;
        if (rows.total() == 0)
            continue;
        // stopKeepsWhatWasCounted expects an empty result from this function even after step asks
        // to stop, so a stop requested by the callback is not reported here as an error.
        if (!WriteTable(w, t.titles, rows, step) || !w.fitColumns())
            return w.error().description;
    }
    return w.finish() ? QString() : w.error().description;
}

} // namespace

class tst_ExportTables : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup() { home.reset(); }
    void streamedAsLoaded();
    void stopKeepsWhatWasCounted();
    void queryThatCannotStart();

private:
    std::unique_ptr<TempHome> home;
};

void tst_ExportTables::init() {
    // Created anew for each test and dropped in cleanup, so rows inserted by one test are not seen
    // by the next.
    home = std::make_unique<TempHome>(TempHome::Demo);
    QVERIFY(home->ok());
}

void tst_ExportTables::streamedAsLoaded() {
    // Values of every kind the columns can hold, in the columns of a date, a number and text.
    QString error;
    // Mixes the kinds of value a column may hold, whatever its declared type: leading-zero and
    // fractional numbers, short, pre-1900 and integer dates, formula-like and escape-like text,
    // blobs (one with a non-UTF-8 byte), 1e999, carriage returns and line breaks, and a
    // 300-character text. The streamed writer must match the loaded one on every one of them.
    QVERIFY2(home->raw(QStringLiteral(
                           "insert into [联系人] ([姓名],[邮政编码],[生日],[爱好],[特长],[备注],[企业编号],"
                           "[家庭住址],[城市]) values "
                           "('甲','010020','2026-8-1','=1+2',X'610062','_x0041_',3,'a'||char(13)||'b',42),"
                           "('乙',2.5,'1899-12-30',1e999,X'FF41','',NULL,'%1','北京\n海淀'),"
                           "('丙',-7,20260801,'@x','not a date','2026/02/30',0,'','_x005F_')")
                           .arg(QString(300, u'长')),
                       &error),
             qPrintable(error));
    // Adds an impossible month and a single zero byte stored as a blob to the first 拜访 row.
    QVERIFY2(home->raw(QStringLiteral("update [拜访] set [登记时间]='2026-13-01', [内容结果]=X'00' where "
                                      "[ID]=(select min([ID]) from [拜访])"),
                       &error),
             qPrintable(error));
    const QString loaded = home->file("loaded.xlsx"), streamed = home->file("streamed.xlsx");
    QCOMPARE(writeFromRecordsets(loaded), QString());
    // Collects each table's total once, when written reaches total, so it should end up with one
    // number per table that has rows.
    QStringList counted;
    QCOMPARE(writeStreamed(streamed,
                           [&](int written, int total) {
                               if (written == total)
                                   counted << QString::number(total);
                               return true;
                           }),
             QString());

    const QJsonArray expected = ReadXlsx(loaded, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const QJsonArray actual = ReadXlsx(streamed, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(actual.size(), 3);
    QStringList rows;
    for (int s = 0; s < 3; ++s) {
        QCOMPARE(actual.at(s)["name"], expected.at(s)["name"]);
        // Both the row counts and every row's values as read back must be identical.
        QCOMPARE(SheetRows(actual, s), SheetRows(expected, s));
        QVERIFY(SheetRows(actual, s) > 1);
        rows << QString::number(SheetRows(actual, s) - 1);
        for (int r = 0; r < SheetRows(actual, s); ++r)
            QCOMPARE(SheetRow(actual, s, r), SheetRow(expected, s, r));
        // The fitted column widths must match too.
        QCOMPARE(actual.at(s)["cols"], expected.at(s)["cols"]);
        // Sheets are numbered from 1 here, hence s + 1. This compares the text as stored in the
        // XML, not only the values as a reader returns them.
        const QJsonObject storedActual = SheetXmlTexts(streamed, s + 1, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(storedActual, SheetXmlTexts(loaded, s + 1, &error));
    }
    QCOMPARE(counted, rows); // each table's count was its number of rows
}

// Returns the cache size as text, or the SQL message when the query does not give exactly one row,
// so a failure shows up as a mismatched string.
static QString cacheSize() {
    QString message;
    RecordsetPtr rs = ExecuteSql(QStringLiteral("PRAGMA cache_size"), message);
    return rs && rs->RecordCount() == 1 ? rs->Value(0).toString() : message;
}

void tst_ExportTables::stopKeepsWhatWasCounted() {
    const QString loaded = home->file("loaded.xlsx"), stopped = home->file("stopped.xlsx");
    QCOMPARE(writeFromRecordsets(loaded), QString());
    // A large page cache is kept small while the rows are read once, and comes back after.
    QVERIFY(ExecuteSql(QStringLiteral("PRAGMA cache_size = -65536"), SqlMessage));
    QStringList whileRead;
    QCOMPARE(writeStreamed(stopped,
                           [&](int written, int) {
                               whileRead << cacheSize();
                               // Samples the cache size on every call, while rows are being read,
                               // and asks for a stop by returning false once 7 records have been
                               // written.
                               return written < 7;
                           }),
             QString());
    QCOMPARE(cacheSize(), QStringLiteral("-65536"));
    whileRead.removeDuplicates();
    // -2048 (2 MiB) must be the only value seen during streaming, on every sheet.
    QCOMPARE(whileRead, QStringList{"-2048"});
    QString error;
    const QJsonArray expected = ReadXlsx(loaded, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const QJsonArray actual = ReadXlsx(stopped, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    for (int s = 0; s < 3; ++s) {
        QVERIFY(SheetRows(expected, s) > 8);
        QCOMPARE(SheetRows(actual, s), 1 + 7); // the titles and the records counted, whole
        for (int r = 0; r < 8; ++r)
            QCOMPARE(SheetRow(actual, s, r), SheetRow(expected, s, r));
    }
}

// A missing table must fail in open with an SQL error that names the table, and next() on the
// failed stream must give no row.
void tst_ExportTables::queryThatCannotStart() {
    RowStream rows;
    QString error;
    QVERIFY(!rows.open(QStringLiteral("select * from [没有这张表]"), &error));
    QVERIFY2(IsSqlError(error) && error.contains(QStringLiteral("没有这张表")), qPrintable(error));
    QVERIFY(!rows.next());
}

QTEST_GUILESS_MAIN(tst_ExportTables)
#include "tst_ExportTables.moc"
