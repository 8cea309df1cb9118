/*
 * Exercises XlsxWriter end to end. Each test writes a workbook into a QTemporaryDir with begin,
 * addSheet, then writeRow or writeCells, an optional fitColumns and finish. It then reads the
 * workbook back with the XlsxRead helpers and checks cell kinds, number formats, stored XML text,
 * column widths and sheet names. Other tests cover the limits and the handling of the target file:
 * an existing name is refused unless Existing::Replace is given, a replacement leaves the old file
 * alone until finish and keeps its permissions, stale temporaries of the same target are removed,
 * and failing folders or a full disk leave nothing behind. DacOverrideOff and an rlimit make those
 * failures occur even when run as root.
 */
#include "export/XlsxWriter.h"
#include "tests/export/XlsxRead.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <limits>
#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Gives an empty array when the file cannot be opened, so a missing file compares equal to an
// empty one.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// QVERIFY can be used here because the function returns void: on failure it returns early, and the
// test records the failure.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Lists hidden files as well as plain ones, so the writer's dot-prefixed temporary files show up
// in every listing compared below.
QStringList entries(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

// Root writes into read-only folders; dropping CAP_DAC_OVERRIDE from this thread's effective
// set makes the folder's mode count, as it does for a user.
class DacOverrideOff {
public:
    // Does nothing unless the effective user is root. If capget or capset fails, m_active stays
    // false and the destructor restores nothing.
    DacOverrideOff() {
        if (::geteuid() != 0)
            return;
        // Version 3 capabilities use two data structs, one for each 32-bit half of the set; pid 0
        // in the header means the calling thread.
        __user_cap_header_struct h{_LINUX_CAPABILITY_VERSION_3, 0};
        if (::syscall(SYS_capget, &h, m_saved) != 0)
            return;
        __user_cap_data_struct d[2] = {m_saved[0], m_saved[1]};
        // CAP_DAC_OVERRIDE lies in the first 32 bits, so only d[0] changes. Only the effective set
        // is cleared; the permitted set stays as it was, so the capability can be raised again.
        d[0].effective &= ~(1u << CAP_DAC_OVERRIDE);
        m_active = ::syscall(SYS_capset, &h, d) == 0;
    }
    // Puts the saved sets back. This works because the permitted set was never reduced.
    ~DacOverrideOff() {
        if (m_active) {
            __user_cap_header_struct h{_LINUX_CAPABILITY_VERSION_3, 0};
            ::syscall(SYS_capset, &h, m_saved);
        }
    }

private:
    __user_cap_data_struct m_saved[2]{};
    bool m_active = false;
};

} // namespace

class tst_XlsxWriter : public QObject {
    Q_OBJECT

private slots:
    void valuesKeepTheirKind_data();
    void valuesKeepTheirKind();
    void textStoredExactly_data();
    void textStoredExactly();
    void cellsAsTheirValues();
    void sheetsNamesAndWidths();
    void limits_data();
    void limits();
    void existingTargetNeverReplaced();
    void replaceExisting_data();
    void replaceExisting();
    void staleTemporariesRemoved();
    void unwritableFolder_data();
    void unwritableFolder();
    void diskFull();
};

// Text that looks like a number, a formula or a signed value must stay a string cell. Only real
// integers, dates and booleans get their own kinds. Null and empty text both leave no cell at all.
void tst_XlsxWriter::valuesKeepTheirKind_data() {
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("type"); // openpyxl's kind, "" for an empty cell
    QTest::addColumn<QJsonValue>("read");
    QTest::addColumn<QString>("format");

    const QString longNote = QString(10000, QChar(u'记'));
    QTest::newRow("postcode stays text")
        << QVariant(QStringLiteral("010020")) << "s" << QJsonValue("010020") << "General";
    QTest::newRow("mobile stays text")
        << QVariant(QStringLiteral("13800138000")) << "s" << QJsonValue("13800138000") << "General";
    QTest::newRow("= is no formula") << QVariant(QStringLiteral("=1+2")) << "s" << QJsonValue("=1+2")
                                     << "General";
    QTest::newRow("+ is no formula") << QVariant(QStringLiteral("+SUM(A1:A2)")) << "s"
                                     << QJsonValue("+SUM(A1:A2)") << "General";
    QTest::newRow("- is no formula") << QVariant(QStringLiteral("-3")) << "s" << QJsonValue("-3")
                                     << "General";
    QTest::newRow("@ is no formula") << QVariant(QStringLiteral("@A1")) << "s" << QJsonValue("@A1")
                                     << "General";
    QTest::newRow("chinese") << QVariant(QStringLiteral("北京华信科技有限公司")) << "s"
                             << QJsonValue(QStringLiteral("北京华信科技有限公司")) << "General";
    QTest::newRow("10000 characters") << QVariant(longNote) << "s" << QJsonValue(longNote) << "General";
    QTest::newRow("zero") << QVariant(qlonglong(0)) << "n" << QJsonValue(0) << "General";
    QTest::newRow("number") << QVariant(qlonglong(20)) << "n" << QJsonValue(20) << "General";
    QTest::newRow("null") << QVariant() << "" << QJsonValue() << "";
    QTest::newRow("empty text") << QVariant(QString("")) << "" << QJsonValue() << "";
    QTest::newRow("date") << QVariant(QDate(2026, 8, 1)) << "d" << QJsonValue("2026-08-01") << "yyyy-mm-dd";
    // 1900-03-01 is still written as a date with the yyyy-mm-dd format, while 1899-12-30 in the
    // next row comes back as a string in General format.
    QTest::newRow("first Excel year")
        << QVariant(QDate(1900, 3, 1)) << "d" << QJsonValue("1900-03-01") << "yyyy-mm-dd";
    QTest::newRow("before 1900 as text")
        << QVariant(QDate(1899, 12, 30)) << "s" << QJsonValue("1899-12-30") << "General";
    QTest::newRow("boolean") << QVariant(true) << "b" << QJsonValue(true) << "General";
}

void tst_XlsxWriter::valuesKeepTheirKind() {
    QFETCH(QVariant, value);
    QFETCH(QString, type);
    QFETCH(QJsonValue, read);
    QFETCH(QString, format);
    QTemporaryDir dir;
    const QString path = dir.filePath("cells.xlsx");
    XlsxWriter w(path);
    QVERIFY(w.begin());
    QVERIFY(w.addSheet());
    // The value between two markers, so an empty cell is a cell and not a missing column.
    QVERIFY(w.writeRow(0, {QStringLiteral("a"), value, QStringLiteral("z")}));
    QVERIFY2(w.finish(), qPrintable(w.error().description));
    QString error;
    const QJsonArray book = ReadXlsx(path, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const QJsonArray row = SheetRow(book, 0, 0);
    QCOMPARE(row.size(), 3);
    const QJsonValue cell = row.at(1);
    // An empty type means the value must leave no cell. The markers keep the row at three entries,
    // so the middle one reads as null rather than vanishing.
    if (type.isEmpty()) {
        QVERIFY(cell.isNull());
        return;
    }
    // Checks openpyxl's kind letter, the value as read, and the number format: yyyy-mm-dd for
    // dates and General for everything else here.
    QCOMPARE(cell["t"].toString(), type);
    QCOMPARE(cell["v"], read);
    QCOMPARE(cell["fmt"].toString(), format);
}

void tst_XlsxWriter::textStoredExactly_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("stored"); // the text of the cell in the sheet's XML
    const QChar nul(0);
    QTest::newRow("NUL inside") << QString(QStringLiteral("a") + nul + QStringLiteral("b")) << "a_x0000_b";
    QTest::newRow("NUL at the ends") << QString(nul + QStringLiteral("备注") + nul) << "_x0000_备注_x0000_";
    QTest::newRow("literal escape") << "_x0041_"
                                    << "_x005F_x0041_";
    QTest::newRow("literal escaped underscore") << "_x005F_"
                                                << "_x005F_x005F_";
    QTest::newRow("two in a row") << "_x0041__x00e9_"
                                  << "_x005F_x0041__x005F_x00e9_";
    QTest::newRow("in a sentence") << "编号_x1234_结束"
                                   << "编号_x005F_x1234_结束";
    // Only a complete "_x" + four hex digits + "_" is an escape; nothing else is touched.
    QTest::newRow("near escapes") << "_X0041_ _x041_ _x004G_ a__b_"
                                  << "_X0041_ _x041_ _x004G_ a__b_";
}

void tst_XlsxWriter::textStoredExactly() {
    QFETCH(QString, text);
    QFETCH(QString, stored);
    QTemporaryDir dir;
    const QString path = dir.filePath("text.xlsx");
    XlsxWriter w(path);
    QVERIFY(w.begin());
    QVERIFY(w.addSheet());
    QVERIFY(w.writeRow(0, {QStringLiteral("a"), text, QStringLiteral("z")}));
    QVERIFY2(w.finish(), qPrintable(w.error().description));

    QString error;
    // Raw cell text from the sheet's XML, keyed by reference such as B1, before any decoding by a
    // reader.
    const QJsonObject cells = SheetXmlTexts(path, 1, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(cells["B1"].toString(), stored);
    // DecodeXString must turn the stored form back into the input exactly; for example, a_x0000_b
    // decodes to a, NUL, b.
    QCOMPARE(DecodeXString(cells["B1"].toString()), text);
    QCOMPARE(cells["C1"].toString(), QStringLiteral("z")); // nothing after it was lost
    // The text is an inline string, of which openpyxl decodes no escape at all (LibreOffice
    // decodes them as in shared strings): it reads the stored form, whole.
    const QJsonArray book = ReadXlsx(path, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(SheetRow(book, 0, 0).at(1)["v"].toString(), stored);
}

void tst_XlsxWriter::cellsAsTheirValues() {
    // Each case in a column of its own, so its width is compared too. Text cells carry UTF-8 as
    // a query gives it; their value is what a recordset makes of the same bytes.
    struct Case {
        const char* name;
        XlsxCell cell;
        QByteArray bytes;
    };
    auto cell = [](XlsxCell::Kind kind) {
        XlsxCell c;
        c.kind = kind;
        return c;
    };
    // Text cases carry their UTF-8 bytes separately; the utf8 pointer and byte count are filled in
    // later from those bytes.
    auto text = [&](const char* name, const QByteArray& b) { return Case{name, cell(XlsxCell::Utf8), b}; };
    auto number = [&](const char* name, qint64 n) {
        Case k{name, cell(XlsxCell::Integer), {}};
        k.cell.integer = n;
        return k;
    };
    auto boolean = [&](const char* name, bool b) {
        Case k{name, cell(XlsxCell::Boolean), {}};
        // Boolean cells reuse the integer field; the switch below reads any nonzero value as true.
        k.cell.integer = b;
        return k;
    };
    auto real = [&](const char* name, double d) {
        Case k{name, cell(XlsxCell::Real), {}};
        k.cell.real = d;
        return k;
    };
    auto date = [&](const char* name, QDate d) {
        Case k{name, cell(XlsxCell::Date), {}};
        k.cell.date = d;
        return k;
    };
    // The text cases include malformed, surrogate-encoding and cut-off UTF-8. The values path
    // decodes them with QString::fromUtf8, so the cells path must repair them the same way for the
    // comparisons below to hold.
    const QVector<Case> cases = {
        text("plain", "13800138000"),
        text("formula-like", "=1+2"),
        text("wide, two lines", "北京华信\n科技有限公司"),
        text("outside the BMP", "\xF0\x9F\x98\x80 smile"),
        text("tab", "a\tb"),
        text("NUL inside", QByteArray("a\0b", 3)),
        text("carriage return", "a\r\nb"),
        text("literal escape", "_x0041_ 编号"),
        text("U+FFFF", "a\xEF\xBF\xBF"),
        text("malformed", "a\xFF\xC0\x80 b"),
        text("encoded surrogate", "\xED\xA0\x80x"),
        text("cut off", "ab\xE4\xB8"),
        text("empty", ""),
        number("zero", 0),
        number("negative", -1234567),
        real("fraction", 2.5),
        real("infinite", std::numeric_limits<double>::infinity()),
        boolean("boolean", true),
        date("date", QDate(2026, 8, 1)),
        date("before 1900", QDate(1899, 12, 30)),
        {"null", {}, {}},
    };
    QVector<XlsxCell> cells;
    QVector<QVariant> values;
    for (const Case& k : cases) {
        XlsxCell c = k.cell;
        QVariant value;
        // Builds the QVariant that a recordset would give for each cell, so the same row can be
        // written both through writeCells and through writeRow.
        switch (c.kind) {
        case XlsxCell::Utf8:
            c.utf8 = k.bytes.constData(); // zero-terminated by QByteArray
            c.bytes = k.bytes.size();
            value = QString::fromUtf8(k.bytes);
            break;
        case XlsxCell::Integer:
            value = qlonglong(c.integer);
            break;
        case XlsxCell::Real:
            value = c.real;
            break;
        case XlsxCell::Boolean:
            value = c.integer != 0;
            break;
        case XlsxCell::Date:
            value = c.date;
            break;
        case XlsxCell::Empty:
            break;
        }
        cells << c;
        values << value;
    }
    QTemporaryDir dir;
    // Each step runs only if the previous one succeeded; on failure, the writer's error
    // description is returned so the QCOMPARE shows it.
    auto write = [&](const QString& name, bool asCells) {
        XlsxWriter w(dir.filePath(name));
        const bool ok =
            w.begin() && w.addSheet() &&
            (asCells ? w.writeCells(0, cells.constData(), int(cells.size())) : w.writeRow(0, values)) &&
            w.fitColumns() && w.finish();
        return ok ? QString() : w.error().description;
    };
    QCOMPARE(write("cells.xlsx", true), QString());
    QCOMPARE(write("values.xlsx", false), QString());

    QString error;
    const QJsonArray fromCells = ReadXlsx(dir.filePath("cells.xlsx"), &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const QJsonArray fromValues = ReadXlsx(dir.filePath("values.xlsx"), &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const QJsonObject storedCells = SheetXmlTexts(dir.filePath("cells.xlsx"), 1, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const QJsonObject storedValues = SheetXmlTexts(dir.filePath("values.xlsx"), 1, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(SheetRow(fromCells, 0, 0).size(), cases.size() - 1); // the Null at the end is no cell
    for (int c = 0; c < cases.size(); ++c) {
        // References A1, B1 and so on are built from the column index; one letter is enough
        // because there are 21 cases.
        const QString ref = QString(QChar(u'A' + c)) + QStringLiteral("1");
        const QByteArray what = cases[c].name;
        // The values as read back, the stored XML text and the fitted width must all be identical
        // between the two paths.
        QVERIFY2(SheetRow(fromCells, 0, 0).at(c) == SheetRow(fromValues, 0, 0).at(c), what);
        QVERIFY2(storedCells[ref] == storedValues[ref], what);
        QVERIFY2(ColumnWidth(fromCells, 0, c) == ColumnWidth(fromValues, 0, c), what);
    }
    // The values' own results, where the cells' fast path could go wrong on its own.
    QCOMPARE(storedCells["F1"].toString(), QStringLiteral("a_x0000_b"));
    QCOMPARE(storedCells["H1"].toString(), QStringLiteral("_x005F_x0041_ 编号"));
    QVERIFY(storedCells["J1"].toString().startsWith(QStringLiteral("a\uFFFD"))); // repaired, as Qt does
    QCOMPARE(ColumnWidth(fromCells, 0, 2), 13.0);                                // 科技有限公司 + 1
    QCOMPARE(ColumnWidth(fromCells, 0, 3), 8.0); // one character and " smile", + 1

    // The length limit counts UTF-16 units, as for a QString.
    for (int extra : {0, 1}) {
        // Each four-byte emoji is two UTF-16 units. With MaxStringLength at 32767, 16383 emoji
        // make 32766 units; one 'y' then reaches exactly 32767 and is accepted, while two 'y's
        // make 32768 and are refused.
        const QByteArray wide = QByteArray("\xF0\x9F\x98\x80").repeated(XlsxWriter::MaxStringLength / 2) +
                                QByteArray(1 + extra, 'y');
        XlsxCell c = cell(XlsxCell::Utf8);
        c.utf8 = wide.constData();
        c.bytes = wide.size();
        XlsxWriter w(dir.filePath("limit.xlsx"));
        QVERIFY(w.begin() && w.addSheet());
        QCOMPARE(w.writeCells(0, &c, 1), extra == 0);
        if (extra)
            QVERIFY2(w.error().description.contains(QStringLiteral("有 32768 个字符")),
                     qPrintable(w.error().description));
    }
}

void tst_XlsxWriter::sheetsNamesAndWidths() {
    QTemporaryDir dir;
    const QString path = dir.filePath("two.xlsx");
    XlsxWriter w(path);
    QVERIFY(w.begin());
    QVERIFY(w.addSheet(QStringLiteral("联系人")));
    QVERIFY(
        w.writeRow(0, {QStringLiteral("编号"), QStringLiteral("名称"), QVariant(), QStringLiteral("生日")}));
    QVERIFY(
        w.writeRow(1, {qlonglong(7), QStringLiteral("北京华信科技有限公司"), QVariant(), QDate(2026, 1, 2)}));
    // The row index jumps from 1 to 3, leaving row 2 unwritten. "ab\ncdefg" is measured by its
    // longer line, cdefg, which is narrower than the ten-character name above it.
    QVERIFY(w.writeRow(3, {qlonglong(123456), QStringLiteral("ab\ncdefg"), QVariant(), QVariant()}));
    QVERIFY(w.fitColumns());
    // The second sheet is left unfitted and unnamed, so it gets the default name Sheet2.
    QVERIFY(w.addSheet());
    QVERIFY(w.writeRow(0, {QStringLiteral("x")}));
    QVERIFY(w.finish());
    QCOMPARE(w.sheetCount(), 2);

    QString error;
    const QJsonArray book = ReadXlsx(path, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(book.size(), 2);
    QCOMPARE(book.at(0)["name"].toString(), QStringLiteral("联系人"));
    QCOMPARE(book.at(1)["name"].toString(), QStringLiteral("Sheet2"));
    QCOMPARE(SheetRows(book, 0), 4);
    QVERIFY(SheetRow(book, 0, 2).at(0).isNull()); // the skipped row stays empty
    QCOMPARE(SheetRow(book, 0, 3).at(1)["v"].toString(), QStringLiteral("ab\ncdefg"));
    // Wide characters count two, a line break starts a new measure, the widest cell wins.
    QCOMPARE(ColumnWidth(book, 0, 0), 7.0);  // "123456" + 1
    QCOMPARE(ColumnWidth(book, 0, 1), 21.0); // ten Chinese characters + 1
    QCOMPARE(ColumnWidth(book, 0, 2), -1.0); // nothing written, nothing set
    QCOMPARE(ColumnWidth(book, 0, 3), 11.0); // yyyy-mm-dd + 1
    QCOMPARE(ColumnWidth(book, 1, 0), -1.0); // not fitted
    // Only the finished workbook remains; its temporary file is gone.
    QCOMPARE(entries(dir.path()), QStringList{"two.xlsx"});
}

void tst_XlsxWriter::limits_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("message");
    const int max = XlsxWriter::MaxStringLength;
    // MaxRows is the first row index refused, so MaxRows - 1 is the last one allowed.
    QTest::newRow("last row") << XlsxWriter::MaxRows - 1 << "y" << true << "";
    QTest::newRow("row past the last") << XlsxWriter::MaxRows << "y" << false << "1048576 行";
    QTest::newRow("longest text") << 1 << QString(max, u'y') << true << "";
    // 32767 'y's pass and 32768 fail. In the next row, 32766 'y's plus a NUL stored as _x0000_
    // make 32766 + 7 = 32773 characters, over the limit even though the QString itself is only
    // 32767 long.
    QTest::newRow("text too long") << 1 << QString(max + 1, u'y') << false << "32767 个字符";
    // The file holds the escaped form, and that is what the limit applies to.
    QTest::newRow("escapes push it past the limit")
        << 1 << QString(QString(max - 1, u'y') + QChar(0)) << false << "写入后有 32773 个字符";
}

void tst_XlsxWriter::limits() {
    QFETCH(int, row);
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QString path = dir.filePath("limit.xlsx");
    {
        XlsxWriter w(path);
        QVERIFY(w.begin());
        QVERIFY(w.addSheet());
        QVERIFY(w.writeRow(0, {QStringLiteral("title")}));
        // A refused row also makes finish fail, and the error description still holds the message
        // from the refusal.
        QCOMPARE(w.writeRow(row, {text}), ok);
        QCOMPARE(w.finish(), ok);
        if (!ok) {
            QVERIFY2(w.error().description.contains(message), qPrintable(w.error().description));
            QVERIFY(w.error().number != 0);
        }
    }
    // A refused workbook leaves nothing, not even its temporary file.
    QCOMPARE(entries(dir.path()), ok ? QStringList{"limit.xlsx"} : QStringList{});
}

void tst_XlsxWriter::existingTargetNeverReplaced() {
    QTemporaryDir dir;
    const QString path = dir.filePath("old.xlsx");
    writeFile(path, "earlier");
    {
        XlsxWriter w(path);
        // The name already exists, so begin refuses before anything is written.
        QVERIFY(!w.begin());
        QVERIFY(w.error().description.contains(QStringLiteral("已经存在")));
    }
    // The name taken while the workbook was being written: still not replaced.
    const QString late = dir.filePath("late.xlsx");
    {
        XlsxWriter w(late);
        QVERIFY(w.begin());
        QVERIFY(w.addSheet());
        QVERIFY(w.writeRow(0, {QStringLiteral("x")}));
        writeFile(late, "someone else's");
        // The name was taken after begin, so finish refuses to replace it and reports EEXIST. The
        // final listing shows that its temporary file is gone as well.
        QVERIFY(!w.finish());
        QCOMPARE(w.error().number, EEXIST);
    }
    QCOMPARE(readAll(path), QByteArray("earlier"));
    QCOMPARE(readAll(late), QByteArray("someone else's"));
    QCOMPARE(entries(dir.path()), (QStringList{"late.xlsx", "old.xlsx"}));
}

void tst_XlsxWriter::replaceExisting_data() {
    QTest::addColumn<bool>("throughLink");
    QTest::newRow("the file itself") << false;
    QTest::newRow("through a symbolic link") << true;
}

void tst_XlsxWriter::replaceExisting() {
    QFETCH(bool, throughLink);
    QTemporaryDir dir;
    const QString file = dir.filePath("old.xlsx");
    writeFile(file, "earlier");
    // Mode 0640 is set on purpose, so the check after replacement can see that the mode was kept.
    QVERIFY(QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    const QString named = throughLink ? dir.filePath("link.xlsx") : file;
    if (throughLink)
        QVERIFY(QFile::link(file, named));
    // The listing taken before any write; each later listing must equal it, proving no temporary
    // file is left behind.
    QStringList expected = entries(dir.path());

    // A replacement that fails leaves the old file as it was.
    {
        XlsxWriter w(named, XlsxWriter::Existing::Replace);
        QVERIFY(w.begin());
        QVERIFY(w.addSheet());
        QVERIFY(w.writeRow(0, {QStringLiteral("x")}));
        // discard drops the unfinished workbook; the old file's contents and the folder listing
        // must both be unchanged.
        w.discard();
    }
    QCOMPARE(readAll(file), QByteArray("earlier"));
    QCOMPARE(entries(dir.path()), expected);

    QFile reader(file); // opened on the old file: a replacement by rename leaves it unchanged
    QVERIFY(reader.open(QIODevice::ReadOnly));
    XlsxWriter w(named, XlsxWriter::Existing::Replace);
    QVERIFY(w.begin());
    QVERIFY(w.addSheet());
    QVERIFY(w.writeRow(0, {QStringLiteral("新的")}));
    QCOMPARE(readAll(file), QByteArray("earlier")); // untouched until the workbook is complete
    QVERIFY2(w.finish(), qPrintable(w.error().description));
    QCOMPARE(reader.readAll(), QByteArray("earlier"));

    QString error;
    const QJsonArray book = ReadXlsx(named, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(SheetRow(book, 0, 0).at(0)["v"].toString(), QStringLiteral("新的"));
    struct stat st {};
    QVERIFY(::stat(QFile::encodeName(file).constData(), &st) == 0);
    QCOMPARE(st.st_mode & 07777, mode_t(0640)); // the replaced file's permissions are kept
    // Through a link, the link stays a link, and the file it points to is the one replaced with
    // mode 0640 kept.
    QCOMPARE(QFileInfo(named).isSymLink(), throughLink);
    QCOMPARE(entries(dir.path()), expected);
}

void tst_XlsxWriter::staleTemporariesRemoved() {
    QTemporaryDir dir;
    const QString target = dir.filePath("out.xlsx");
    // Names that only resemble a temporary of out.xlsx: two belong to other targets, and one has a
    // suffix that is not six letters or digits. All three must survive.
    const QStringList kept = {".notes.out.xlsx.tobrin-tmp-Ab12Cd", ".other.xlsx.tobrin-tmp-Ab12Cd",
                              ".out.xlsx.tobrin-tmp-notes.txt"};
    for (const QString& name : kept + QStringList{".out.xlsx.tobrin-tmp-Ab12Cd"})
        writeFile(dir.filePath(name), "left behind");

    // This writer's temporary file is still in use when the second writer begins, and the test
    // expects it to be kept; only the stale Ab12Cd file may be removed.
    XlsxWriter running(target); // a write of the same target that is still going on
    QVERIFY(running.begin());
    XlsxWriter w(target);
    QVERIFY(w.begin());
    // A dot, the target's file name, ".tobrin-tmp-" and six letters or digits, placed in the
    // target's own folder.
    static const QRegularExpression pattern(QStringLiteral("^\\.out\\.xlsx\\.tobrin-tmp-[A-Za-z0-9]{6}$"));
    const QString temp = QFileInfo(w.tempPath()).fileName();
    QVERIFY2(pattern.match(temp).hasMatch(), qPrintable(temp));
    QCOMPARE(QFileInfo(w.tempPath()).absolutePath(), dir.path());
    QStringList now = entries(dir.path());
    QVERIFY(now.contains(QFileInfo(running.tempPath()).fileName()));
    QVERIFY(!now.contains(".out.xlsx.tobrin-tmp-Ab12Cd"));
    for (const QString& name : kept)
        QVERIFY2(now.contains(name), qPrintable(name));

    QVERIFY(running.addSheet());
    QVERIFY(running.finish());
    QVERIFY(w.addSheet());
    QVERIFY(!w.finish()); // the other write took the name first
    // Only the look-alikes and the one finished workbook remain: both writers' temporaries and the
    // stale one are gone.
    QCOMPARE(entries(dir.path()), QStringList(kept + QStringList{"out.xlsx"}));
}

void tst_XlsxWriter::unwritableFolder_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("read-only folder") << "readonly";
    QTest::newRow("missing folder") << "missing";
    QTest::newRow("a file, not a folder") << "file";
}

void tst_XlsxWriter::unwritableFolder() {
    QFETCH(QString, kind);
    QTemporaryDir dir;
    const QString folder = dir.filePath("out");
    // In the "missing" case nothing is created, so the folder does not exist.
    QString target = folder + "/new.xlsx";
    if (kind == "readonly") {
        QVERIFY(QDir().mkdir(folder));
        writeFile(folder + "/earlier.xlsx", "earlier");
        // Owner read and execute only: the folder can be listed, but no file can be created in it.
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    } else if (kind == "file") {
        writeFile(folder, "earlier");
    }
    {
        // Drops root's override for the duration of this block, so the read-only mode applies even
        // when the tests run as root.
        DacOverrideOff asUser;
        XlsxWriter w(target);
        // Once begin fails, addSheet and finish fail as well, and the error description names the
        // folder.
        QVERIFY(!w.begin());
        QVERIFY(!w.addSheet());
        QVERIFY(!w.finish());
        QVERIFY2(w.error().description.contains(folder), qPrintable(w.error().description));
        QVERIFY(w.error().number != 0);
    }
    if (kind == "readonly") {
        // Write permission is given back so that QTemporaryDir can remove the folder afterwards.
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(entries(folder), QStringList{"earlier.xlsx"});
        QCOMPARE(readAll(folder + "/earlier.xlsx"), QByteArray("earlier"));
    } else if (kind == "file") {
        QCOMPARE(readAll(folder), QByteArray("earlier"));
    } else {
        // The writer must not create a missing folder.
        QVERIFY(!QFileInfo::exists(folder));
    }
}

void tst_XlsxWriter::diskFull() {
    QTemporaryDir dir;
    writeFile(dir.filePath("earlier.xlsx"), "earlier");
    const QString path = dir.filePath("big.xlsx");
    bool finished = true;
    XlsxError error;
    {
        XlsxWriter w(path);
        QVERIFY(w.begin());
        QVERIFY(w.addSheet());
        // Rows are written before the limit is set, so finish is the only call that runs under it.
        for (int r = 0; r < 2000; ++r)
            QVERIFY(w.writeRow(r, {QStringLiteral("行 %1 的一些文字，使文件变大").arg(r), qlonglong(r)}));
        // A file size limit makes every write past 4 KiB fail as a full disk does.
        rlimit saved{};
        QVERIFY(::getrlimit(RLIMIT_FSIZE, &saved) == 0);
        // Going past RLIMIT_FSIZE raises SIGXFSZ, whose default action ends the process. With the
        // signal ignored, the write fails with EFBIG instead, as a full disk would make it fail.
        auto* oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = saved;
        small.rlim_cur = 4096;
        QVERIFY(::setrlimit(RLIMIT_FSIZE, &small) == 0);
        // The limit and the signal handler are restored right after finish, before any QVERIFY
        // could return early and leave them in place.
        finished = w.finish();
        ::setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);
        // Copied out so the checks below run after the writer has been destroyed and has finished
        // cleaning up.
        error = w.error();
    }
    QVERIFY(!finished);
    QVERIFY2(error.description.contains(QStringLiteral("保存 Excel 文件失败")),
             qPrintable(error.description));
    // Neither the partial workbook nor its temporary file remains, and the unrelated file is
    // untouched.
    QCOMPARE(entries(dir.path()), QStringList{"earlier.xlsx"});
    QCOMPARE(readAll(dir.filePath("earlier.xlsx")), QByteArray("earlier"));
}

QTEST_GUILESS_MAIN(tst_XlsxWriter)
#include "tst_XlsxWriter.moc"
