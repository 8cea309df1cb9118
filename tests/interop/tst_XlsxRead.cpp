// Worksheets as tables, and the program's own export read back into an empty file losslessly.
#include "export/ExportTables.h"
#include "export/XlsxWriter.h"
#include "interop/Import.h"
#include "interop/XlsxRead.h"
#include "records/CompanyRecord.h"
#include "records/ContactRecord.h"
#include "tests/support/TempHome.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Interop;

namespace {

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A workbook as Excel writes them (shared strings, styles) made by openpyxl.
bool makeWorkbook(const QString& path, QString* error) {
    static const char* script = R"PY(
import sys, datetime, openpyxl
wb = openpyxl.Workbook()
ws = wb.active
ws.title = 'Notes'
ws.append(['nothing here'])
ws = wb.create_sheet('客户')
ws.append(['姓名', '手机号码', '邮政编码', '生日', '备注', '办公电话', '爱好'])
ws.append(['张伟', 13800138000, 1234, datetime.date(1985, 6, 1), '多行\n备注', 1.5, True])
ws['C2'].number_format = '000000'
ws['D2'].number_format = 'yyyy"年"m"月"d"日"'
ws.append([])
ws.append(['李娜', '013912345678', None, 31048, None, None, None])
ws['D4'].number_format = 'mm-dd-yy'
wb.save(sys.argv[1])
)PY";
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(script), path});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        *error = QString::fromLocal8Bit(p.readAllStandardError());
        return false;
    }
    return true;
}

QString cell(const TextTable& t, int row, int col) {
    return t.rows.value(row).value(col).value_or(QStringLiteral("<null>"));
}

// The 联系人 sheet as the export window writes it.
QString exportContacts(const QString& path) {
    XlsxWriter w(path, XlsxWriter::Existing::Replace);
    if (!w.begin())
        return w.error().description;
    QString error;
    if (!WriteAllTables(w, nullptr, &error))
        return error.isEmpty() ? w.error().description : error;
    return w.finish() ? QString() : w.error().description;
}

} // namespace

class tst_XlsxRead : public QObject {
    Q_OBJECT
private slots:
    void excelWorkbook() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("book.xlsx"));
        QString error;
        if (!makeWorkbook(path, &error))
            QSKIP(qPrintable(QStringLiteral("openpyxl missing: ") + error));
        const QByteArray bytes = readAll(path);
        QVERIFY(looksLikeXlsx(bytes));
        QCOMPARE(detectFormat(bytes), Format::Xlsx);
        QCOMPARE(xlsxSheetNames(bytes, &error), QStringList({"Notes", "客户"}));

        QCOMPARE(readXlsx(bytes).header, QStringList{"nothing here"}); // the first sheet by default
        const TextTable t = readXlsx(bytes, QStringLiteral("客户"));
        QVERIFY2(t.error.isEmpty(), qPrintable(t.error));
        QCOMPARE(t.header.size(), 7);
        QCOMPARE(t.rows.size(), 2); // the empty row is skipped
        QCOMPARE(t.lines, QList<int>({2, 4}));
        QCOMPARE(cell(t, 0, 1), QStringLiteral("13800138000")); // never 1.38E+10
        QCOMPARE(cell(t, 0, 2), QStringLiteral("001234"));      // the zeros of its format kept
        QCOMPARE(cell(t, 0, 3), QStringLiteral("1985-06-01"));
        QCOMPARE(cell(t, 0, 4), QStringLiteral("多行\n备注"));
        QCOMPARE(cell(t, 0, 5), QStringLiteral("1.5"));
        QCOMPARE(cell(t, 0, 6), QStringLiteral("是"));
        QCOMPARE(cell(t, 1, 1), QStringLiteral("013912345678")); // text stays text
        QCOMPARE(cell(t, 1, 3), QStringLiteral("1985-01-01"));   // serial 31048 in a date format
        QCOMPARE(cell(t, 1, 2), QStringLiteral("<null>"));

        QVERIFY(readXlsx(bytes, QStringLiteral("没有")).error.contains(QStringLiteral("没有")));
    }

    void damaged() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("book.xlsx"));
        QString error;
        if (!makeWorkbook(path, &error))
            QSKIP("openpyxl missing");
        QByteArray bytes = readAll(path);
        bytes.truncate(bytes.size() / 2);
        const Source s = openBytes(bytes, QStringLiteral("book.xlsx"));
        QVERIFY(!s.error.isEmpty());
        // A zip without a workbook is no workbook.
        QVERIFY(!looksLikeXlsx(QByteArray("PK\x03\x04 not really")));
    }

    // The fixture's contacts → the program's export → import into an empty file: every column
    // the same, Null kept; the company found again by its name.
    void ownExportRoundTrip() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("export.xlsx"));
        Snapshot before;
        {
            TempHome home(TempHome::Demo);
            QVERIFY(home.ok());
            before = fixture();
            QCOMPARE(exportContacts(path), QString());
        }
        TempHome empty;
        QVERIFY(empty.ok());
        Source s = openSource(path);
        QVERIFY2(s.error.isEmpty(), qPrintable(s.error));
        QCOMPARE(s.sheet, QStringLiteral("联系人"));
        compareImported(before, s);
    }

    // The same through CSV (UTF-8 with BOM, every field quoted as a spreadsheet program writes it).
    void csvRoundTrip() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("contacts.csv"));
        Snapshot before;
        {
            TempHome home(TempHome::Demo);
            QVERIFY(home.ok());
            before = fixture();
            const Records::Table& t = Records::ContactRecord::definition();
            QStringList lines{t.columns.join(u',')};
            for (const Records::ContactRecord& c : before.contacts) {
                QStringList fields;
                for (const Records::Text& v : c.values()) {
                    QString f = v.value_or(QString());
                    fields << (v ? u'"' + f.replace(u'"', QStringLiteral("\"\"")) + u'"' : QString());
                }
                lines << fields.join(u',');
            }
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("\xEF\xBB\xBF" + lines.join(QStringLiteral("\r\n")).toUtf8() + "\r\n");
        }
        TempHome empty;
        Source s = openSource(path);
        QVERIFY2(s.error.isEmpty(), qPrintable(s.error));
        QCOMPARE(s.format, Format::Csv);
        compareImported(before, s);
    }

private:
    struct Snapshot {
        QVector<Records::ContactRecord> contacts;
    };
    // The demo contacts and one with values that are easy to lose on the way.
    static Snapshot fixture() {
        Records::ContactRecord c;
        c.setName(QStringLiteral("往返 测试"));
        c.setPostCode(QStringLiteral("012345"));
        c.setMobile(QStringLiteral("13800138000"));
        c.setHomePhone(QStringLiteral("0086-10-1234"));
        c.setNote(QStringLiteral("第一行\n第二行 _x000D_ 与 \"引号\", 逗号"));
        c.setBirthday(QStringLiteral("1901-02-28"));
        c.setKind(QStringLiteral("客户/朋友"));
        Records::ContactStore store;
        if (!store.insert(c).ok)
            qWarning("fixture contact not added");
        return {store.list()};
    }
    // Imports `s` into the current (empty) home and compares every column with `before`: an
    // empty text comes back as Null (neither format has a cell for it), 企业编号 names a company
    // of the same name.
    static void compareImported(const Snapshot& before, Source& s) {
        const Plan plan = makePlan(s, guessMapping(s.table.header));
        QVERIFY(plan.problems.isEmpty());
        const Outcome o = applyPlan(plan, s.path, s.format);
        QVERIFY2(o.ok, qPrintable(o.error));
        QCOMPARE(o.contacts, before.contacts.size());
        const QVector<Records::ContactRecord> after = Records::ContactStore().list();
        QCOMPARE(after.size(), before.contacts.size());
        const int idColumn = Records::ContactRecord::definition().column(QStringLiteral("企业编号"));
        int nulls = 0;
        for (int i = 0; i < after.size(); ++i) {
            const Records::ContactRecord& b = before.contacts[i];
            for (int col = 0; col < b.values().size(); ++col) {
                if (col == idColumn)
                    continue;
                const Records::Text want =
                    b.value(col) && b.value(col)->isEmpty() ? std::nullopt : b.value(col);
                nulls += !want;
                QVERIFY2(
                    after[i].value(col) == want,
                    qPrintable(QStringLiteral("%1 of %2: %3 ≠ %4")
                                   .arg(Records::ContactRecord::definition().columns[col], *b.name(),
                                        after[i].value(col).value_or("<null>"), want.value_or("<null>"))));
            }
            const QString company = b.companyName().value_or(QString());
            if (company.isEmpty()) {
                QVERIFY(!after[i].companyId());
            } else {
                const auto made =
                    Records::CompanyStore().find(after[i].companyId().value_or("0").toLongLong());
                QVERIFY(made);
                QCOMPARE(made->name(), company);
            }
        }
        QVERIFY(nulls > 0); // the fixture has Null columns to keep
    }
};

QTEST_GUILESS_MAIN(tst_XlsxRead)
#include "tst_XlsxRead.moc"
