/*
 * Tests of FillGrid loading SQL query results into a Grid, header-click sorting, PaintGradient and
 * ShapeFromPicture. Each test builds a TempHome database, which is empty or holds the demo data,
 * and a FakePrompt that records any message boxes. It then fills a Grid and checks its cells,
 * cursor and sort state through Grid's own accessors. The sorting tests show the widget and click
 * real header sections, because sorting is driven through the horizontal header.
 */
#include "core/AppSettings.h"
#include "core/modDBCommand.h"
#include "core/ui/FillGrid.h"
#include "core/ui/Grid.h"
#include "core/ui/Painting.h"
#include "tests/support/TempHome.h"
#include "tests/support/gui/FakePrompt.h"
#include "tests/support/gui/Gui.h"

#include <QHeaderView>

#include <QImage>
#include <QWidget>
#include <QtTest>

class TestGrid : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void fillWholeTable();
    void fillDisabledDoesNothing();
    void noDataMessageOnlyWithCondition();
    void failedQueryKeepsGrid();
    void headerClickSorts_data();
    void headerClickSorts();
    void sortFollowsSelectionAndSurvivesReload();
    void gradient();
    void shape_data();
    void shape();
};

// The demo table gives 21 rows, which is the header row 0 plus 20 records. The cursor starts on
// row 1, the first record, and column 0 holds the key.
void TestGrid::fillWholeTable() {
    TempHome home(TempHome::Demo);
    FakePrompt prompt;
    Grid grid;
    FillGrid(grid, QStringLiteral(" [企业]"), QString());
    QCOMPARE(grid.Rows(), 21);
    QCOMPARE(grid.Cols(), 11);
    QCOMPARE(grid.TextMatrix(0, 1), QStringLiteral("企业名称"));
    QCOMPARE(grid.Row(), 1);
    grid.SetCol(0);
    QCOMPARE(grid.Text(), QStringLiteral("1"));
    grid.SetRow(3);
    grid.SetCol(1);
    QCOMPARE(grid.Text(), QStringLiteral("广州南粤物流有限公司"));
    QVERIFY(prompt.records.isEmpty());
    // A second fill on the same grid with a condition replaces its rows, leaving only the header
    // and one record.
    FillGrid(grid, QStringLiteral(" 企业"), QStringLiteral(" where [企业编号]=2"));
    QCOMPARE(grid.Rows(), 2);
}

void TestGrid::fillDisabledDoesNothing() {
    TempHome home(TempHome::Demo);
    FakePrompt prompt;
    Grid grid;
    FillGrid(grid, QStringLiteral(" [企业]"), QStringLiteral(" where [企业编号]=1"));
    // FillGrid must return before it touches SqlText or the grid, so the grid keeps the one-record
    // result of the earlier fill.
    GridFillEnabled = false;
    SqlText = QStringLiteral("untouched");
    FillGrid(grid, QStringLiteral(" [联系人]"), QString());
    // The flag is restored before the checks, because a failing QCOMPARE returns at once and would
    // leave the global disabled for later tests.
    GridFillEnabled = true;
    QCOMPARE(SqlText, QStringLiteral("untouched"));
    QCOMPARE(grid.Rows(), 2);
    QCOMPARE(grid.Cols(), 11);
}

// Runs on an empty home, so every query finds nothing. The notice appears only when the condition
// holds a where clause, not when it is empty or only an order by.
void TestGrid::noDataMessageOnlyWithCondition() {
    TempHome home;
    FakePrompt prompt;
    Grid grid;
    FillGrid(grid, QStringLiteral(" [企业]"), QString());
    FillGrid(grid, QStringLiteral(" [企业]"), QStringLiteral(" order by [企业名称]"));
    QVERIFY(prompt.records.isEmpty());
    FillGrid(grid, QStringLiteral(" [企业]"), QStringLiteral(" where [企业名称]='无'"));
    QCOMPARE(prompt.texts(), QStringList{QStringLiteral("没有找到任何数据！")});
    QCOMPARE(prompt.last()->caption, QStringLiteral("提示"));
    QCOMPARE(prompt.last()->icon, Prompt::Icon::Information);
    // After the notice the grid holds just its header, and the cursor sits on row 0 because there
    // is no record to select.
    QCOMPARE(grid.Rows(), 1);
    QCOMPARE(grid.Row(), 0);
}

void TestGrid::failedQueryKeepsGrid() {
    TempHome home(TempHome::Demo);
    FakePrompt prompt;
    Grid grid;
    FillGrid(grid, QStringLiteral(" [企业]"), QString());
    // A query on a missing table shows one warning. The grid still holds the 21 rows of the
    // earlier successful fill.
    FillGrid(grid, QStringLiteral(" [无此表]"), QString());
    QCOMPARE(prompt.messages().size(), 1);
    QCOMPARE(prompt.last()->caption, QStringLiteral("错误"));
    QCOMPARE(prompt.last()->icon, Prompt::Icon::Warning);
    QVERIFY(prompt.last()->text.startsWith(QStringLiteral("查询错误: ")));
    QCOMPARE(grid.Rows(), 21);
}

namespace {
// Cells of every kind a list holds: integers, reals, dates, Chinese and Latin text, Null and "".
// 编号 is the key and reads 1..8 in stored order.
void sortFixture(const TempHome& home) {
    const QStringList sql = {
        QStringLiteral(
            "CREATE TABLE [样本] ([编号] INTEGER PRIMARY KEY, [名称] TEXT, [金额] REAL, [日期] DATE, "
            "[房号] TEXT)"),
        QStringLiteral("INSERT INTO [样本] VALUES (1, '周', 10, '2024-03-01', '10号')"),
        QStringLiteral("INSERT INTO [样本] VALUES (2, '王', 2, '2023-12-31', '2号')"),
        QStringLiteral("INSERT INTO [样本] VALUES (3, '张三', -1.5, NULL, NULL)"),
        QStringLiteral("INSERT INTO [样本] VALUES (4, '阿', 100, '2024-01-15', '1号')"),
        QStringLiteral("INSERT INTO [样本] VALUES (5, 'IBM中国', NULL, '2024-03-01', NULL)"),
        QStringLiteral("INSERT INTO [样本] VALUES (6, '', 0.5, '2024-02-29', NULL)"),
        QStringLiteral("INSERT INTO [样本] VALUES (7, NULL, 2, '', NULL)"),
        QStringLiteral("INSERT INTO [样本] VALUES (8, 'abc', 10.25, '2024-03-02', NULL)"),
    };
    for (const QString& s : sql) {
        QString error;
        QVERIFY2(home.raw(s, &error), qPrintable(error));
    }
}
} // namespace

// Column 1 is 名称, 2 is 金额, 3 is 日期 and 4 is 房号. The keys are column 0 read top to bottom after the
// clicks. An odd number of clicks means ascending.
void TestGrid::headerClickSorts_data() {
    QTest::addColumn<int>("col");
    QTest::addColumn<int>("clicks");
    QTest::addColumn<QStringList>("keys");
    // Empty cells first; equal cells keep the stored order either way.
    QTest::newRow("text: pinyin, Latin after Han")
        << 1 << 1 << QStringList{"6", "7", "4", "2", "3", "1", "8", "5"};
    // Descending reverses the non-empty cells, but the empty cells 6 and 7 still keep their stored
    // order among themselves at the end.
    QTest::newRow("text descending") << 1 << 2 << QStringList{"5", "8", "1", "3", "2", "4", "6", "7"};
    QTest::newRow("third click ascending again")
        << 1 << 3 << QStringList{"6", "7", "4", "2", "3", "1", "8", "5"};
    // Ascending by value gives Null (5), -1.5 (3), 0.5 (6), 2 (2), 2 (7), 10 (1), 10.25 (8), 100
    // (4). Rows 2 and 7 tie and stay in stored order.
    QTest::newRow("numbers: 2 < 10, negative first")
        << 2 << 1 << QStringList{"5", "3", "6", "2", "7", "1", "8", "4"};
    // In descending order the tied rows 2 and 7 still appear as 2 then 7.
    QTest::newRow("numbers descending") << 2 << 2 << QStringList{"4", "8", "1", "2", "7", "6", "3", "5"};
    // Null (3) and '' (7) count as empty and come first. Then the dates run in order, with the
    // tied rows 1 and 5 kept in stored order.
    QTest::newRow("dates") << 3 << 1 << QStringList{"3", "7", "2", "4", "6", "1", "5", "8"};
    QTest::newRow("dates descending") << 3 << 2 << QStringList{"8", "1", "5", "6", "4", "2", "3", "7"};
    // The five Null cells come first, then 1号 (4), 2号 (2), 10号 (1). The numbers inside the text
    // compare by value, not character by character.
    QTest::newRow("digits inside text") << 4 << 1 << QStringList{"3", "5", "6", "7", "8", "4", "2", "1"};
    QTest::newRow("key descending") << 0 << 2 << QStringList{"8", "7", "6", "5", "4", "3", "2", "1"};
}

void TestGrid::headerClickSorts() {
    QFETCH(int, col);
    QFETCH(int, clicks);
    QFETCH(QStringList, keys);
    TempHome home;
    sortFixture(home);
    FakePrompt prompt;
    Grid grid;
    // The widget is shown and exposed so that gui::clickHeader can click a real header section.
    grid.resize(900, 400);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    FillGrid(grid, QStringLiteral(" [样本]"), QString());
    QCOMPARE(gui::column(grid, 0), (QStringList{"1", "2", "3", "4", "5", "6", "7", "8"}));
    // Before any click the grid keeps the query's own order and reports no sort column.
    QCOMPARE(grid.SortColumn(), -1);
    for (int i = 0; i < clicks; ++i)
        gui::clickHeader(&grid, col);
    QCOMPARE(gui::column(grid, 0), keys);
    QCOMPARE(grid.SortColumn(), col);
    const Qt::SortOrder order = clicks % 2 ? Qt::AscendingOrder : Qt::DescendingOrder;
    QCOMPARE(grid.SortOrder(), order);
    QCOMPARE(grid.horizontalHeader()->sortIndicatorSection(), col);
    QCOMPARE(grid.horizontalHeader()->sortIndicatorOrder(), order);
    // Row 0 stays the header, and cells read through the order.
    QCOMPARE(grid.TextMatrix(0, 1), QStringLiteral("名称"));
    // The record is found by its key, not by position, so the check holds for every row order.
    const int row = grid.FindRow(0, QStringLiteral("4"));
    QCOMPARE(grid.TextMatrix(row, 1), QStringLiteral("阿"));
    QCOMPARE(grid.TextMatrix(row, 3), QStringLiteral("2024-01-15"));
    QVERIFY(prompt.records.isEmpty());
}

void TestGrid::sortFollowsSelectionAndSurvivesReload() {
    TempHome home;
    sortFixture(home);
    FakePrompt prompt;
    Grid grid;
    grid.resize(900, 400);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    FillGrid(grid, QStringLiteral(" [样本]"), QString());
    // The selected record is followed by its key through each sort, not by its row number.
    gui::clickRow(&grid, 3); // 编号 3, 张三
    gui::clickHeader(&grid, 1);
    QCOMPARE(grid.TextMatrix(grid.Row(), 0), QStringLiteral("3"));
    // In ascending name order 张三 comes fifth, after the empty cells of 6 and 7, then 阿 and 王.
    QCOMPARE(grid.Row(), 5);
    gui::clickHeader(&grid, 1);
    QCOMPARE(grid.TextMatrix(grid.Row(), 0), QStringLiteral("3"));

    // A reload (here with a condition) keeps the column and direction, and starts on row 1.
    QVERIFY(home.raw(QStringLiteral("INSERT INTO [样本] VALUES (9, '李四', 1, '2024-05-01', NULL)")));
    FillGrid(grid, QStringLiteral(" [样本]"), QStringLiteral(" where [编号]<>6"));
    // Descending by name, with row 6 excluded and row 9 李四 added. The Latin names come first, then
    // 周 张三 王 李四 阿, and the Null name of row 7 shows as "" last.
    QCOMPARE(gui::column(grid, 1), (QStringList{"IBM中国", "abc", "周", "张三", "王", "李四", "阿", ""}));
    QCOMPARE(grid.Row(), 1);
    QCOMPARE(grid.horizontalHeader()->sortIndicatorSection(), 1);
    QCOMPARE(grid.horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);

    // Nothing found: the header alone and the notice, the sort still held for the next load.
    FillGrid(grid, QStringLiteral(" [样本]"), QStringLiteral(" where [编号]=99"));
    // A fill that finds nothing leaves only the header and shows the notice once. The next fill
    // below still applies the descending sort by name.
    QCOMPARE(grid.Rows(), 1);
    QCOMPARE(prompt.texts(), QStringList{QStringLiteral("没有找到任何数据！")});
    FillGrid(grid, QStringLiteral(" [样本]"), QStringLiteral(" where [编号]<4"));
    QCOMPARE(gui::column(grid, 1), (QStringList{"周", "张三", "王"}));

    // Back to the query's own order.
    grid.SortBy(-1, Qt::AscendingOrder);
    // Column -1 clears the sort, and the rows return to key order.
    QCOMPARE(gui::column(grid, 0), (QStringList{"1", "2", "3"}));
    QCOMPARE(grid.horizontalHeader()->sortIndicatorSection(), -1);
}

void TestGrid::gradient() {
    QImage img(10, 4, QImage::Format_RGB32);
    img.fill(Qt::black);
    PaintGradient(img, 0, 128, 0, 192, 240, 192);
    QCOMPARE(QColor(img.pixel(0, 0)), QColor(0, 128, 0));
    // Line 1: 48, 156, 48; line 3: 144, 212, 144 (nearly the end colour).
    QCOMPARE(QColor(img.pixel(9, 1)), QColor(48, 156, 48));
    QCOMPARE(QColor(img.pixel(5, 3)), QColor(144, 212, 144));
    // An image of zero height has no lines, so the call must simply return.
    QImage empty(10, 0, QImage::Format_RGB32);
    PaintGradient(empty, 0, 0, 0, 255, 255, 255); // nothing to paint, no failure
}

// The key value is taken from the first pixel of the picture. Visible is the area of the mask in
// pixels, and masked says whether any mask was set.
void TestGrid::shape_data() {
    QTest::addColumn<QByteArray>("pixels"); // 4x2, row by row
    QTest::addColumn<int>("visible");
    QTest::addColumn<bool>("masked");
    QTest::newRow("frame of key colour") << QByteArray("\x07\x01\x01\x07\x07\x02\x07\x07", 8) << 3 << true;
    QTest::newRow("all key: stays unshaped")
        << QByteArray("\x05\x05\x05\x05\x05\x05\x05\x05", 8) << 0 << false;
}

void TestGrid::shape() {
    QFETCH(QByteArray, pixels);
    QFETCH(int, visible);
    QFETCH(bool, masked);
    QImage img(4, 2, QImage::Format_Grayscale8);
    for (int y = 0; y < 2; ++y)
        memcpy(img.scanLine(y), pixels.constData() + y * 4, 4);
    QWidget w;
    w.resize(4, 2);
    // key is passed in with a value that differs from the picture's first pixel. The check below
    // shows that ShapeFromPicture overwrites it with that pixel.
    unsigned char key = 1;
    ShapeFromPicture(w, img, key);
    QCOMPARE(int(key), int(uchar(pixels[0])));
    QCOMPARE(!w.mask().isEmpty(), masked);
    // The mask region is summed over its rectangles, so the count is the number of pixels left
    // visible.
    int count = 0;
    for (const QRect& r : w.mask())
        count += r.width() * r.height();
    QCOMPARE(count, visible);
}

QTEST_MAIN(TestGrid)
#include "tst_Grid.moc"
