// The lunar table tool against the table it made: its lines for 2050 ... 2100 are the entries
// clsdate answers with, and for 1921 ... 2049 its rules give the published calendar the table
// has always held.
#include "calendar/clsdate.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTest>

namespace {

// The entry of a lunar year as clsdate answers: bit 16 - m for a 30-day month m, the leap month
// in bits 3 ... 0, bit 16 for a 30-day leap month.
int entryOf(int year) {
    int info = 0;
    for (int m = 1; m <= 12; ++m)
        for (bool leap : {false, true}) {
            clsdate first, last;
            first.lInitDate(year, m, 1, leap);
            last.lInitDate(year, m, 30, leap);
            if (!first.isValid())
                continue;
            if (leap)
                info |= m | (last.isValid() ? 0x10000 : 0);
            else if (last.isValid())
                info |= 0x10000 >> m;
        }
    return info;
}

struct Run {
    QString out, err;
    int exitCode = -1;
};

Run runTool(const QStringList& args) {
    QProcess p;
    p.start(qEnvironmentVariable("TOBRIN_LUNAR_TABLE"), args);
    Run r;
    if (!p.waitForFinished(120000))
        return r;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return r;
}

} // namespace

class tst_LunarTableTool : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void writesTheTableInUse();
    void givesThePublishedYears();
    void refusesBadYears_data();
    void refusesBadYears();
};

void tst_LunarTableTool::initTestCase() {
    QVERIFY2(!qEnvironmentVariable("TOBRIN_LUNAR_TABLE").isEmpty(), "TOBRIN_LUNAR_TABLE names the tool");
}

void tst_LunarTableTool::writesTheTableInUse() {
    const Run r = runTool({});
    QCOMPARE(r.exitCode, 0);
    QList<int> entries;
    static const QRegularExpression hex(QStringLiteral("0x([0-9A-F]{5}),"));
    for (auto it = hex.globalMatch(r.out); it.hasNext();)
        entries << it.next().captured(1).toInt(nullptr, 16);
    QCOMPARE(entries.size(), 51);
    for (int year = 2050; year <= 2100; ++year)
        QVERIFY2(entries.at(year - 2050) == entryOf(year), qPrintable(QString::number(year)));
    // The new moons close to midnight are named for checking by hand.
    QVERIFY(r.err.contains(QStringLiteral("new moon 2057-09-28 23.99")));
}

void tst_LunarTableTool::givesThePublishedYears() {
    const Run r = runTool({QStringLiteral("1921"), QStringLiteral("2049")});
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(!r.err.contains(QStringLiteral("differs")), qPrintable(r.err));
    // Before 1929 China kept Beijing's local time; the rules at UTC+8 part from the old table.
    const Run early = runTool({QStringLiteral("1914"), QStringLiteral("1916")});
    QVERIFY(early.err.contains(QStringLiteral("differs 1916: new year 1916-02-04 / table 1916-02-03")));
}

void tst_LunarTableTool::refusesBadYears_data() {
    QTest::addColumn<QStringList>("args");
    QTest::newRow("before the terms") << QStringList{"1900", "1910"};
    QTest::newRow("past the terms") << QStringList{"2090", "2101"};
    QTest::newRow("backwards") << QStringList{"2060", "2050"};
    QTest::newRow("one year only") << QStringList{"2050"};
}

void tst_LunarTableTool::refusesBadYears() {
    QFETCH(QStringList, args);
    const Run r = runTool(args);
    QCOMPARE(r.exitCode, 2);
    QVERIFY(r.err.startsWith(QStringLiteral("usage:")));
    QVERIFY(r.out.isEmpty());
}

QTEST_GUILESS_MAIN(tst_LunarTableTool)
#include "tst_LunarTableTool.moc"
