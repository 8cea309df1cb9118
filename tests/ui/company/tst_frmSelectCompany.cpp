/*
 * Tests frmSelectCompany::pick, which shows the company list modally and writes the chosen company
 * into line edits of the opener. The Opener dialog holds the four boxes a tag can target, each
 * starting as "old", so a test sees which ones changed. The tag is matched without regard to case.
 * Contact tags set the id and name boxes, visit tags write "id:name" into the first or second
 * visit box, and unknown tags leave all four boxes alone with the picker still open. Other tests
 * cover header double-clicks, an empty table, Cancel and choosing after a sort.
 */
#include "core/ui/Grid.h"
#include "tests/support/DbRows.h"
#include "tests/support/TempHome.h"
#include "tests/support/gui/FakePrompt.h"
#include "tests/support/gui/Gui.h"
#include "ui/company/frmSelectCompany.h"

#include <QDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace db;
using namespace gui;

namespace {
// An opener with every field a tag can fill, each holding a mark the picker must replace.
struct Opener {
    // The boxes are parented to the dialog, which owns and finds them by object name.
    Opener() {
        dialog.setObjectName(QStringLiteral("opener"));
        for (const char* name : {"txtCompanyID", "txtCompanyName", "txtVisited", "txtVisit"}) {
            auto* e = new QLineEdit(QStringLiteral("old"), &dialog);
            e->setObjectName(QString::fromLatin1(name));
        }
    }
    // The four texts, always in the order id, name, first visit box, second visit box.
    QStringList fields() const {
        QStringList out;
        for (const char* name : {"txtCompanyID", "txtCompanyName", "txtVisited", "txtVisit"})
            out << need<QLineEdit>(&dialog, name)->text();
        return out;
    }
    QDialog dialog;
};
// What fields returns when the picker wrote nothing.
const QStringList kUntouched(4, QStringLiteral("old"));
} // namespace

class TestFrmSelectCompany : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void tags_data();
    void tags();
    void doubleClickChoosesRowNotHeader();
    void emptyTableAndCancel();
    void headerSortChoosesShownRow();
};

// Data row 4 of the demo list is chosen, so id is 4 and ref is "4:" followed by the name.
void TestFrmSelectCompany::tags_data() {
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QStringList>("fields");
    const QString id = QStringLiteral("4"), name = QStringLiteral("深圳创新软件有限公司");
    const QString ref = id + QLatin1Char(':') + name;
    const QString o = QStringLiteral("old");
    QTest::newRow("AddLinkMan") << "AddLinkMan" << QStringList{id, name, o, o};
    QTest::newRow("editlinkman") << "editlinkman" << QStringList{id, name, o, o};
    QTest::newRow("AddVisit1") << "AddVisit1" << QStringList{o, o, ref, o};
    QTest::newRow("ADDVISIT2") << "ADDVISIT2" << QStringList{o, o, o, ref};
    QTest::newRow("EditVisite1") << "EditVisite1" << QStringList{o, o, ref, o};
    QTest::newRow("editVISITE2") << "editVISITE2" << QStringList{o, o, o, ref};
    QTest::newRow("unknown tag") << "AddCompany" << kUntouched;
    QTest::newRow("empty tag") << "" << kUntouched;
}

void TestFrmSelectCompany::tags() {
    QFETCH(QString, tag);
    QFETCH(QStringList, fields);
    TempHome home(TempHome::Demo);
    FakePrompt prompt;
    Opener opener;
    bool openAfter = true;
    int rows = 0;
    prompt.onDialog([&](QDialog& d) {
        auto* grid = need<Grid>(&d, "grdCompany");
        rows = grid->Rows();
        // Row 0 is the header, so SetRow(4) selects the fourth company.
        grid->SetRow(4);
        need<QPushButton>(&d, "cmdSel")->click();
        openAfter = d.isVisible();
    });
    frmSelectCompany::pick(&opener.dialog, tag);
    // The first record is the picker's own, carrying its title.
    QCOMPARE(prompt.records.first().text, QStringLiteral("选择所属公司"));
    // 21 rows are the header plus the 20 demo companies.
    QCOMPARE(rows, 21);
    QCOMPARE(opener.fields(), fields);
    // A tag it does not know leaves the picker open.
    QCOMPARE(openAfter, fields == kUntouched);
}

// A double-click on the column header neither fills a box nor closes the picker. A double-click on
// data row 7 chooses that company for the first visit box.
void TestFrmSelectCompany::doubleClickChoosesRowNotHeader() {
    TempHome home(TempHome::Demo);
    FakePrompt prompt;
    Opener opener;
    QStringList afterHeader;
    bool openAfterHeader = false, openAfterRow = true;
    prompt.onDialog([&](QDialog& d) {
        auto* grid = need<Grid>(&d, "grdCompany");
        QTest::mouseDClick(grid->horizontalHeader()->viewport(), Qt::LeftButton, {},
                           QPoint(grid->columnViewportPosition(1) + 5, 5));
        afterHeader = opener.fields();
        openAfterHeader = d.isVisible();
        doubleClickRow(grid, 7);
        openAfterRow = d.isVisible();
    });
    frmSelectCompany::pick(&opener.dialog, QStringLiteral("AddVisit1"));
    QCOMPARE(afterHeader, kUntouched);
    QVERIFY(openAfterHeader);
    QVERIFY(!openAfterRow);
    QCOMPARE(opener.fields().value(2), QStringLiteral("7:武汉长江制造厂"));
}

// With no companies the grid holds only its header row. Select then does nothing and the picker
// stays open, and Cancel closes it without touching the opener.
void TestFrmSelectCompany::emptyTableAndCancel() {
    TempHome home; // no companies
    FakePrompt prompt;
    Opener opener;
    int rows = -1;
    bool openAfterSel = false;
    prompt.onDialog([&](QDialog& d) {
        rows = need<Grid>(&d, "grdCompany")->Rows();
        need<QPushButton>(&d, "cmdSel")->click();
        openAfterSel = d.isVisible();
        need<QPushButton>(&d, "cmdCancel")->click();
    });
    frmSelectCompany::pick(&opener.dialog, QStringLiteral("AddLinkMan"));
    QCOMPARE(rows, 1);
    QVERIFY(openAfterSel);
    QCOMPARE(opener.fields(), kUntouched);
    QVERIFY(prompt.messages().isEmpty()); // an unfiltered empty list says nothing
}

// Four companies are added in order, receiving keys 1 to 4. The expected ascending order is by
// pronunciation.
void TestFrmSelectCompany::headerSortChoosesShownRow() {
    TempHome home;
    for (const char* name : {"周氏公司", "王记", "阿里", "张家"})
        addCompany(QString::fromUtf8(name));
    FakePrompt prompt;
    Opener opener;
    QStringList ascending, descending;
    prompt.onDialog([&](QDialog& d) {
        // Shown and exposed first, because the header click needs the header's real geometry.
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        auto* grid = need<Grid>(&d, "grdCompany");
        clickHeader(grid, 1);
        ascending = column(*grid, 1);
        clickHeader(grid, 1);
        descending = column(*grid, 1);
        clickRow(grid, 2);
        need<QPushButton>(&d, "cmdSel")->click();
    });
    frmSelectCompany::pick(&opener.dialog, QStringLiteral("AddLinkMan"));
    QCOMPARE(ascending, (QStringList{"阿里", "王记", "张家", "周氏公司"}));
    QCOMPARE(descending, (QStringList{"周氏公司", "张家", "王记", "阿里"}));
    // After the descending sort, shown row 2 is 张家, the fourth company added. So the id comes from
    // the row's data, not its position on screen.
    QCOMPARE(opener.fields(), (QStringList{"4", "张家", "old", "old"}));
}

QTEST_MAIN(TestFrmSelectCompany)
#include "tst_frmSelectCompany.moc"
