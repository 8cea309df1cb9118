// CSV as a table: encodings found from the bytes (or reported unsure), separators, quoting.
#include "interop/CsvRead.h"

#include <QFile>
#include <QTest>

using namespace Interop;

namespace {
QByteArray sample(const QString& name) {
    QFile f(QStringLiteral(TOBRIN_TEST_DATA "/") + name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
// Hex escapes end at the next non-hex digit only, hence the split literals.
const QByteArray kWestern("Name,City\nRen\xe9"
                          "e Garc\xed"
                          "a,M\xfc"
                          "nchen\nAndr\xe9s,K\xf6ln\n");

QString cell(const TextTable& t, int row, int col) {
    return t.rows.value(row).value(col).value_or(QStringLiteral("<null>"));
}
} // namespace

class tst_CsvRead : public QObject {
    Q_OBJECT
private slots:
    void encoding_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("encoding");
        QTest::addColumn<bool>("sure");
        const QByteArray utf8 = QStringLiteral("姓名,公司\n张伟,华东贸易有限公司\n").toUtf8();
        QTest::newRow("gbk sample") << sample(QStringLiteral("contacts-gbk.csv")) << int(Encoding::Gbk)
                                    << true;
        QTest::newRow("utf-8 bom sample")
            << sample(QStringLiteral("contacts-utf8-bom.csv")) << int(Encoding::Utf8) << true;
        QTest::newRow("utf-8 without bom") << utf8 << int(Encoding::Utf8) << true;
        QTest::newRow("ascii") << QByteArray("Name,Phone\nJohn,1\n") << int(Encoding::Utf8) << true;
        // "中文" in UTF-8 is also four valid GBK bytes pairs: either could be meant.
        QTest::newRow("two characters both ways")
            << QStringLiteral("中文\n").toUtf8() << int(Encoding::Utf8) << false;
        QTest::newRow("neither") << QByteArray("name\n\x81\xff\x80\n") << int(Encoding::Gbk) << false;
        // Windows-1252 (René, München) is valid GBK byte for byte, but no Chinese.
        QTest::newRow("western code page") << kWestern << int(Encoding::Gbk) << false;
    }
    void encoding() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, encoding);
        QFETCH(bool, sure);
        QVERIFY(!bytes.isEmpty());
        const EncodingGuess g = detectEncoding(bytes);
        QCOMPARE(int(g.encoding), encoding);
        QCOMPARE(g.sure, sure);
        QCOMPARE(g.why.isEmpty(), sure);
        if (bytes == kWestern)
            QVERIFY2(g.why.contains(QStringLiteral("不像中文")), qPrintable(g.why));
    }

    void gbkSampleReads() {
        const TextTable t = readCsv(sample(QStringLiteral("contacts-gbk.csv")), Encoding::Auto);
        QVERIFY2(t.error.isEmpty(), qPrintable(t.error));
        QCOMPARE(t.header, QStringList({"姓名", "手机号码", "电子信箱", "所属单位", "职务", "生日"}));
        QCOMPARE(t.rows.size(), 2);
        QCOMPARE(cell(t, 0, 3), QStringLiteral("华东贸易有限公司"));
        QCOMPARE(cell(t, 1, 3), QStringLiteral("远景科技, 上海"));
        QCOMPARE(t.lines, QList<int>({2, 3}));
    }

    void quotedNewlinesAndQuotes() {
        const TextTable t = readCsv(sample(QStringLiteral("contacts-utf8-bom.csv")), Encoding::Auto);
        QVERIFY2(t.error.isEmpty(), qPrintable(t.error));
        QCOMPARE(t.header.first(), QStringLiteral("姓名")); // no BOM left in front
        QCOMPARE(cell(t, 0, 4), QStringLiteral("第一行\n第二行，含\"引号\""));
        // The second record starts after the two lines of the first.
        QCOMPARE(t.lines, QList<int>({2, 4}));
        QCOMPARE(cell(t, 1, 1), QStringLiteral("013600002222"));
    }

    void separators_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("separator");
        QTest::newRow("comma") << "a,b,c\n1,2;3,4\n"
                               << ",";
        QTest::newRow("semicolon") << "a;b;c\n1;\"2,5\";3\n"
                                   << ";";
        QTest::newRow("tab") << "a\tb\n1,5\t2\n"
                             << "\t";
        QTest::newRow("one column") << "name\nJohn\n"
                                    << ",";
    }
    void separators() {
        QFETCH(QString, text);
        QFETCH(QString, separator);
        QCOMPARE(detectSeparator(text), separator.at(0));
    }

    void semicolonSample() {
        const TextTable t = readCsv(sample(QStringLiteral("contacts-semicolon.csv")), Encoding::Auto);
        QCOMPARE(t.header.size(), 5);
        QCOMPARE(cell(t, 1, 0), QStringLiteral("陈静"));
        QCOMPARE(cell(t, 0, 2), QStringLiteral("+1 555 0100"));
    }

    void edges() {
        // Blank lines are skipped, a missing last line end is fine, CR alone ends a line.
        TextTable t = parseCsv(QStringLiteral("a,b\r\n\r\n1,2\r3,\"x\"\"y\""));
        QCOMPARE(t.rows.size(), 2);
        QCOMPARE(t.lines, QList<int>({3, 4}));
        QCOMPARE(cell(t, 1, 1), QStringLiteral("x\"y"));
        // A quote never closed is an error naming where it opened.
        t = parseCsv(QStringLiteral("a,b\n1,\"open\n2,3\n"));
        QVERIFY(t.error.contains(QStringLiteral("第 2 行")));
        QVERIFY(!parseCsv(QString()).error.isEmpty());
    }

    void explicitEncodingWins() {
        // The GBK sample read as UTF-8 gives replacement characters, not the names.
        const QByteArray gbk = sample(QStringLiteral("contacts-gbk.csv"));
        QVERIFY(!decodeText(gbk, Encoding::Utf8).contains(QStringLiteral("张伟")));
        QVERIFY(decodeText(gbk, Encoding::Gbk).contains(QStringLiteral("张伟")));
        QCOMPARE(encodingFromName(QStringLiteral("GBK")), Encoding::Gbk);
        QCOMPARE(encodingFromName(QStringLiteral("utf-8")), Encoding::Utf8);
        QVERIFY(!encodingFromName(QStringLiteral("latin1")));
    }
};

QTEST_GUILESS_MAIN(tst_CsvRead)
#include "tst_CsvRead.moc"
