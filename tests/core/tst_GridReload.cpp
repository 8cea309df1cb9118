// A grid reload lets go of its rows only once the new query has compiled and read its first row,
// so a failing query leaves the list as it was; the rows read into the memory of the old ones
// show exactly what a fresh read gives.
#include "core/Prompt.h"
#include "core/modDBCommand.h"
#include "core/ui/FillGrid.h"
#include "core/ui/Grid.h"
#include "tests/support/TempHome.h"

#include <QtTest>

namespace {
// Records the message boxes FillGrid shows.
class Boxes final : public Prompt::Service {
public:
    Boxes() { Prompt::install(this); }
    ~Boxes() override { Prompt::install(nullptr); }
    Prompt::Answer message(const QString& text, const QString& caption, Prompt::Icon,
                           Prompt::Buttons) override {
        shown << caption + QLatin1Char(':') + text;
        return Prompt::Answer::Ok;
    }
    std::optional<QString> input(const QString&, const QString&, const QString&, bool) override {
        return std::nullopt;
    }
    int exec(QDialog&) override { return 0; }
    QStringList shown;
};

const QString kOverflow = QStringLiteral("abs(-9223372036854775807 - 1)");

QStringList cellsOf(const Grid& g) {
    QStringList out;
    for (int r = 0; r < g.Rows(); ++r)
        for (int c = 0; c < g.Cols(); ++c)
            out << g.TextMatrix(r, c);
    return out;
}

// The header and every cell of `sql` as a fresh read gives them.
QStringList cellsOf(const QString& sql) {
    QString m;
    RecordsetPtr rs = ExecuteSql(sql, m);
    if (!rs)
        return {m};
    QStringList out = rs->FieldNames();
    for (int r = 0; r < rs->RecordCount(); ++r)
        for (int c = 0; c < rs->FieldCount(); ++c)
            out << Recordset::Text(rs->ValueAt(r, c));
    return out;
}
} // namespace

class TestGridReload : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void reload_data();
    void reload();
    void reloadsShowExactRows();
};

void TestGridReload::reload_data() {
    QTest::addColumn<QString>("condition");
    QTest::addColumn<int>("rows"); // data rows after the reload
    QTest::addColumn<bool>("error");
    QTest::newRow("finds some") << " where [企业编号] <= 2" << 2 << false;
    QTest::newRow("fails on its first row") << QStringLiteral(" where %1 > 0").arg(kOverflow) << 20 << true;
    // Past its first row the old rows are gone: the list is empty, never a part of the result.
    QTest::newRow("fails after some rows")
        << QStringLiteral(" where case when [企业编号] > 5 then %1 else 1 end").arg(kOverflow) << 0 << true;
}

void TestGridReload::reload() {
    QFETCH(QString, condition);
    QFETCH(int, rows);
    QFETCH(bool, error);
    TempHome home(TempHome::Demo);
    QVERIFY(home.ok());
    Boxes boxes;
    Grid grid;
    FillGrid(grid, QStringLiteral(" [企业]"), QString());
    QCOMPARE(grid.Rows(), 21);
    const QStringList before = cellsOf(grid);

    FillGrid(grid, QStringLiteral(" [企业]"), condition);
    QCOMPARE(grid.Rows(), rows + 1);
    QCOMPARE(boxes.shown.size(), error ? 1 : 0);
    if (error)
        QVERIFY2(boxes.shown.first().startsWith(QStringLiteral("错误:查询错误: ")),
                 qPrintable(boxes.shown.first()));
    if (rows == 20)
        QCOMPARE(cellsOf(grid), before);
    else if (rows > 0)
        QCOMPARE(grid.TextMatrix(2, 0), QStringLiteral("2"));
}

// Rows of many lengths, Nulls among them; reloads that grow, shrink and change the rows each
// write into the memory of the rows before.
void TestGridReload::reloadsShowExactRows() {
    TempHome home;
    QVERIFY(home.ok());
    QString e;
    QVERIFY2(
        home.raw(QStringLiteral(
                     "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 3000) "
                     "INSERT INTO [企业] ([企业名称],[名称首拼],[企业性质],[企业行业],[企业地址],[企业电话]) "
                     "SELECT '公司' || x, 'GS', '民营企业', '软件', "
                     "CASE WHEN x % 3 = 0 THEN NULL ELSE substr(hex(randomblob(300)), 1, x % 500) END, "
                     "CASE WHEN x % 5 = 0 THEN '' ELSE '010-' || x END FROM n;"),
                 &e),
        qPrintable(e));
    Boxes boxes;
    Grid grid;
    const QString whole = QStringLiteral("select * from [企业]");
    FillGrid(grid, QStringLiteral(" [企业]"), QString());
    QCOMPARE(grid.Rows(), 3001);
    QCOMPARE(cellsOf(grid), cellsOf(whole));

    const QString few = QStringLiteral(" where [企业编号] % 7 = 0");
    FillGrid(grid, QStringLiteral(" [企业]"), few);
    QCOMPARE(grid.Rows(), 3000 / 7 + 1);
    QCOMPARE(cellsOf(grid), cellsOf(whole + few));

    QVERIFY2(
        home.raw(QStringLiteral("UPDATE [企业] SET [企业地址] = [企业地址] || [企业地址] "
                                "WHERE [企业编号] % 2 = 0; DELETE FROM [企业] WHERE [企业编号] % 11 = 0;"),
                 &e),
        qPrintable(e));
    FillGrid(grid, QStringLiteral(" [企业]"), QString());
    QCOMPARE(grid.Rows(), 3001 - 3000 / 11);
    QCOMPARE(cellsOf(grid), cellsOf(whole));
    QVERIFY(boxes.shown.isEmpty());
}

QTEST_MAIN(TestGridReload)
#include "tst_GridReload.moc"
