/*
 * Drives the three class-list editors through one table of per-editor widget names, table columns
 * and messages, so most tests run once per editor from the same data rows. Each test builds a
 * temporary home and a fake prompt, creates the editor, acts on its widgets by object name, then
 * checks the table with direct queries. The two pickers are tested through an Opener dialog that
 * carries the fields they write into. Meanwhile the prompt's dialog hook acts as the user while
 * pick runs its modal dialog.
 */
#include "core/ui/Grid.h"
#include "tests/support/DbRows.h"
#include "tests/support/TempHome.h"
#include "tests/support/gui/FakePrompt.h"
#include "tests/support/gui/Gui.h"
#include "ui/lists/frmCKind.h"
#include "ui/lists/frmIndustry.h"
#include "ui/lists/frmLKind.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>
#include <memory>

using namespace db;
using namespace gui;

namespace {
// One editor's expected window title, table and column names, widget object names, error texts and
// picker target.
struct Editor {
    // Expected window title, which can differ from the table name, as for the contact kind editor.
    const char* caption;
    const char* table;
    const char* key;
    const char* name;
    const char* grid;
    const char* selFrame; // nullptr: no picker
    const char* selBox;
    const char* editBox;
    const char* addBox;
    const char* delBox; // nullptr: none
    const char* addMessage;
    const char* renameMessage;
    // Object name of the opener field the picker writes. Null for the contact kind editor, which
    // has no picker.
    const char* target;
};
const Editor kKind = {"企业性质",
                      "企业性质",
                      "性质编号",
                      "性质名称",
                      "grdKind",
                      "fraSelKind",
                      "txtSelKind",
                      "txtEditKind",
                      "txtAddKind",
                      nullptr,
                      "请填写性质名称后再点击确认！",
                      "请选择项目并填写性质名称后再点击确认！",
                      "txtKind"};
const Editor kIndustry = {"企业行业",
                          "企业行业",
                          "行业编号",
                          "行业名称",
                          "grdIndustry",
                          "fraSelIndustry",
                          "txtSelIndustry",
                          "txtEditIndustry",
                          "txtAddIndustry",
                          nullptr,
                          "请填写行业名称后再点击确认！",
                          "请选择项目并填写行业名称后再点击确认！",
                          "txtIndustry"};
const Editor kContactKind = {"联系人性质设置",
                             "联系人性质",
                             "性质编号",
                             "性质名称",
                             "grdKind",
                             nullptr,
                             nullptr,
                             "txtEditKind",
                             "txtAddKind",
                             "txtDelKind",
                             "请填写性质名称后再点击确认！",
                             "请选择项目并填写性质名称后再点击确认！",
                             nullptr};

// Any name other than the two checked falls back to the contact kind editor, so a misspelled data
// tag silently tests frmLKind.
const Editor& editor(const QString& which) {
    return which == QLatin1String("frmCKind")      ? kKind
           : which == QLatin1String("frmIndustry") ? kIndustry
                                                   : kContactKind;
}

// Same fallback as editor(). The opener becomes the dialog's parent, which the pick tests rely on
// to reach the opener's fields.
std::unique_ptr<ClassListEditor> make(const QString& which, QWidget* opener = nullptr) {
    if (which == QLatin1String("frmCKind"))
        return std::make_unique<frmCKind>(opener);
    if (which == QLatin1String("frmIndustry"))
        return std::make_unique<frmIndustry>(opener);
    return std::make_unique<frmLKind>(opener);
}

QString u(const char* s) {
    return QString::fromUtf8(s);
}

// Ordered by key, so a newly added name is expected at the end of the list, as in before +
// {hostile}.
QStringList names(const Editor& e) {
    QStringList out;
    for (const QStringList& r :
         rows(QStringLiteral("select [%1] from [%2] order by [%3]").arg(u(e.name), u(e.table), u(e.key))))
        out << r.value(0);
    return out;
}

// Every data-driven test gets one row per editor, tagged with the dialog's object name.
void addEditorRows() {
    QTest::addColumn<QString>("which");
    for (const char* w : {"frmCKind", "frmIndustry", "frmLKind"})
        QTest::newRow(w) << QString::fromLatin1(w);
}

// An opener with the two fields the pickers write, named like the company dialog of `tag`.
struct Opener {
    // Both line edits are children of the dialog, which owns and deletes them. The picker finds
    // them by object name.
    explicit Opener(const QString& objectName, const QString& kind = QString(),
                    const QString& industry = QString()) {
        dialog.setObjectName(objectName);
        for (auto [name, text] : {std::pair{"txtKind", kind}, std::pair{"txtIndustry", industry}}) {
            auto* e = new QLineEdit(text, &dialog);
            e->setObjectName(QString::fromLatin1(name));
        }
    }
    QString text(const char* field) const { return need<QLineEdit>(&dialog, field)->text(); }
    QDialog dialog;
};
} // namespace

class TestFrmClassLists : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void plainEditor_data() { addEditorRows(); }
    void plainEditor();
    void addRenameDelete_data() { addEditorRows(); }
    void addRenameDelete();
    void addWithUnloadCloses_data() { addEditorRows(); }
    void addWithUnloadCloses();
    void refusedInput_data() { addEditorRows(); }
    void refusedInput();
    void renameByKeyLeavesTwinsAndCompanies();
    void writesRefused_data();
    void writesRefused();
    void pickerReturnsName_data();
    void pickerReturnsName();
    void pickerChoiceRules_data();
    void pickerChoiceRules();
};

// The grid needs one header row plus one row per table row. The column widths are integer
// quotients: 800/15 gives 53 and 1545/15 gives 103.
void TestFrmClassLists::plainEditor() {
    QFETCH(QString, which);
    const Editor& e = editor(which);
    TempHome home;
    FakePrompt prompt;
    auto d = make(which);
    QCOMPARE(d->objectName(), which);
    QCOMPARE(d->windowTitle(), u(e.caption));
    d->show();
    QVERIFY(QTest::qWaitForWindowExposed(d.get()));
    auto* grid = need<Grid>(d.get(), e.grid);
    QCOMPARE(grid->Rows(), names(e).size() + 1);
    QCOMPARE(grid->columnWidth(0), 800 / 15);
    QCOMPARE(grid->columnWidth(1), 1545 / 15);
    QVERIFY(need<QLabel>(d.get(), "Label1")->isVisible());
    if (e.selFrame) {
        QVERIFY(!need<QGroupBox>(d.get(), e.selFrame)->isEnabled());
    } else {
        QVERIFY(!d->findChild<QPushButton*>(QStringLiteral("cmdSel")));
        QVERIFY(!d->findChild<QGroupBox*>(QStringLiteral("fraSelKind")));
    }
    // Showing the editor must put the focus in the add box.
    QCOMPARE(QApplication::focusWidget(), need<QLineEdit>(d.get(), e.addBox));
    // Double-clicking only selects the row here.
    doubleClickRow(grid, 2);
    QVERIFY(d->isVisible());
    QCOMPARE(need<QLineEdit>(d.get(), e.editBox)->text(), grid->TextMatrix(2, 1));
    if (e.selBox)
        QCOMPARE(need<QLineEdit>(d.get(), e.selBox)->text(), QString());
    QVERIFY(prompt.records.isEmpty());
}

// Adds a name with surrounding spaces, renames it, then deletes it. The table, the grid and the
// text boxes are checked after each step.
void TestFrmClassLists::addRenameDelete() {
    QFETCH(QString, which);
    const Editor& e = editor(which);
    TempHome home;
    FakePrompt prompt;
    auto d = make(which);
    d->show();
    QVERIFY(QTest::qWaitForWindowExposed(d.get()));
    auto* grid = need<Grid>(d.get(), e.grid);
    auto* add = need<QLineEdit>(d.get(), e.addBox);
    auto* edit = need<QLineEdit>(d.get(), e.editBox);
    const QStringList before = names(e);
    // A quote, LIKE wildcards, brackets and a non-BMP character must all reach the table unchanged
    // after trimming.
    const QString hostile = QStringLiteral("新'%_[类]😀");

    type(add, QStringLiteral("  ") + hostile + QStringLiteral(" "));
    need<QPushButton>(d.get(), "cmdAdd")->click();
    QVERIFY(prompt.records.isEmpty());
    // Adding with valid input asks nothing, keeps the dialog open and clears the add box.
    QCOMPARE(names(e), before + QStringList{hostile});
    QVERIFY(d->isVisible());
    QCOMPARE(add->text(), QString());
    // The new row is the last grid row, and its key column holds a positive number.
    const int row = grid->Rows() - 1;
    QCOMPARE(grid->TextMatrix(row, 1), hostile);
    const QString key = grid->TextMatrix(row, 0);
    QVERIFY(key.toLong() >= 1);

    // Clicking a row fills the edit box (and the delete box where there is one) and moves the
    // focus to the edit box. The picker's selection box stays empty.
    clickRow(grid, row);
    QCOMPARE(edit->text(), hostile);
    if (e.delBox)
        QCOMPARE(need<QLineEdit>(d.get(), e.delBox)->text(), hostile);
    if (e.selBox)
        QCOMPARE(need<QLineEdit>(d.get(), e.selBox)->text(), QString()); // selection area is off
    QCOMPARE(QApplication::focusWidget(), edit);
    edit->setText(QStringLiteral("改名"));
    need<QPushButton>(d.get(), "cmdEdit")->click();
    QVERIFY(prompt.records.isEmpty());
    QCOMPARE(
        value(QStringLiteral("select [%1] from [%2] where [%3]=%4").arg(u(e.name), u(e.table), u(e.key), key))
            .toString(),
        QStringLiteral("改名"));
    QCOMPARE(names(e), before + QStringList{QStringLiteral("改名")});
    QCOMPARE(edit->text(), QString());
    if (e.delBox)
        QCOMPARE(need<QLineEdit>(d.get(), e.delBox)->text(), QString());

    grid->SetRow(row);
    // The Cancel answer declines the first delete, so the row count is still before + 1.
    prompt.answer(Prompt::Answer::Cancel);
    need<QPushButton>(d.get(), "cmdDel")->click();
    QCOMPARE(prompt.last()->text, QStringLiteral("你确定要删除 改名 吗？"));
    QCOMPARE(prompt.last()->caption, QStringLiteral("信息"));
    QCOMPARE(prompt.last()->icon, Prompt::Icon::Information);
    QCOMPARE(prompt.last()->buttons, Prompt::Buttons::OkCancel);
    QCOMPARE(names(e).size(), before.size() + 1);
    // The row is selected again before the second delete. That confirmation leads to the delete,
    // leaving two messages in all and the table and grid back to their first size.
    grid->SetRow(row);
    need<QPushButton>(d.get(), "cmdDel")->click();
    QCOMPARE(prompt.messages().size(), 2);
    QCOMPARE(names(e), before);
    QCOMPARE(grid->Rows(), before.size() + 1);
}

void TestFrmClassLists::addWithUnloadCloses() {
    QFETCH(QString, which);
    const Editor& e = editor(which);
    TempHome home;
    FakePrompt prompt;
    auto d = make(which);
    // The hook plays the user inside the modal run: with chkUnload checked, adding closes the
    // dialog as Accepted and still saves the name.
    prompt.onDialog([&](QDialog& dlg) {
        need<QLineEdit>(&dlg, e.addBox)->setText(QStringLiteral("一次"));
        need<QCheckBox>(&dlg, "chkUnload")->setChecked(true);
        need<QPushButton>(&dlg, "cmdAdd")->click();
    });
    QCOMPARE(Prompt::exec(*d), int(QDialog::Accepted));
    QVERIFY(names(e).contains(QStringLiteral("一次")));
}

// Each refused action must warn under caption 错误 and write nothing.
void TestFrmClassLists::refusedInput() {
    QFETCH(QString, which);
    const Editor& e = editor(which);
    TempHome home;
    FakePrompt prompt;
    auto d = make(which);
    auto* grid = need<Grid>(d.get(), e.grid);
    auto click = [&](const char* b) { need<QPushButton>(d.get(), b)->click(); };
    const QStringList before = names(e);

    need<QLineEdit>(d.get(), e.addBox)->setText(QStringLiteral("   "));
    click("cmdAdd");
    need<QLineEdit>(d.get(), e.editBox)->setText(QStringLiteral("新名"));
    // Row 0 is the grid header, so it counts as no row chosen. Here a typed name alone is refused
    // for rename.
    grid->SetRow(0);
    click("cmdEdit");
    grid->SetRow(1);
    need<QLineEdit>(d.get(), e.editBox)->setText(QStringLiteral("  "));
    click("cmdEdit");
    grid->SetRow(0);
    click("cmdDel");
    // The expected order is: a blank add, a rename with no row, a rename of a chosen row to
    // spaces, and a delete with no row.
    QCOMPARE(prompt.texts(), (QStringList{u(e.addMessage), u(e.renameMessage), u(e.renameMessage),
                                          QStringLiteral("请先选择要删除的项目！")}));
    for (const auto& m : prompt.messages()) {
        QCOMPARE(m.caption, QStringLiteral("错误"));
        QCOMPARE(m.icon, Prompt::Icon::Warning);
    }
    QCOMPARE(names(e), before);
}

// Shows that rename and delete work by key and not by name, and that company rows are never
// rewritten.
void TestFrmClassLists::renameByKeyLeavesTwinsAndCompanies() {
    TempHome home(TempHome::Demo);
    FakePrompt prompt;
    QVERIFY(home.raw(QStringLiteral("INSERT INTO [企业性质] ([性质名称]) VALUES ('国有企业')")));
    const auto companies = rows(QStringLiteral("select * from [企业]"));
    frmCKind d;
    auto* grid = need<Grid>(&d, "grdKind");
    // The inserted twin has the highest key, so it is the last grid row, and the Demo 国有企业 stays
    // first.
    const int twin = grid->Rows() - 1;
    QCOMPARE(grid->TextMatrix(twin, 1), QStringLiteral("国有企业"));
    grid->SetRow(twin);
    need<QLineEdit>(&d, "txtEditKind")->setText(QStringLiteral("国企"));
    need<QPushButton>(&d, "cmdEdit")->click();
    // Only the selected twin is renamed: one 国有企业 remains, first by key, and the renamed row is
    // last.
    QCOMPARE(names(kKind).count(QStringLiteral("国有企业")), 1);
    QCOMPARE(names(kKind).first(), QStringLiteral("国有企业"));
    QCOMPARE(names(kKind).last(), QStringLiteral("国企"));
    // Deleting the other one too: companies keep the names they copied.
    grid->SetRow(1);
    need<QPushButton>(&d, "cmdDel")->click();
    QVERIFY(!names(kKind).contains(QStringLiteral("国有企业")));
    QCOMPARE(rows(QStringLiteral("select * from [企业]")), companies);
    QVERIFY(count(QStringLiteral("select * from [企业] where [企业性质]='国有企业'")) > 0);
}

void TestFrmClassLists::writesRefused_data() {
    QTest::addColumn<QString>("which");
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("fixture");
    // Builds a trigger that aborts every INSERT, UPDATE or DELETE on the editor's table.
    const auto trigger = [](const char* when, const char* table) {
        return QStringLiteral("CREATE TRIGGER t BEFORE %1 ON [%2] BEGIN SELECT RAISE(ABORT, 'refused'); END")
            .arg(QLatin1String(when), QString::fromUtf8(table));
    };
    for (const QString& w :
         {QStringLiteral("frmCKind"), QStringLiteral("frmIndustry"), QStringLiteral("frmLKind")}) {
        const char* table = editor(w).table;
        const QByteArray tag = w.toLatin1();
        QTest::addRow("%s add", tag.constData()) << w << "cmdAdd" << trigger("INSERT", table);
        QTest::addRow("%s rename", tag.constData()) << w << "cmdEdit" << trigger("UPDATE", table);
        QTest::addRow("%s delete", tag.constData()) << w << "cmdDel" << trigger("DELETE", table);
        // Deletes the row with rowid 1 behind the dialog's back, so renaming the still-shown first
        // row finds nothing to update. It must report an error like a refused write.
        QTest::addRow("%s rename of a row gone", tag.constData())
            << w << "cmdEdit"
            << QStringLiteral("DELETE FROM [%1] WHERE rowid=1").arg(QString::fromUtf8(table));
    }
}

void TestFrmClassLists::writesRefused() {
    QFETCH(QString, which);
    QFETCH(QString, op);
    QFETCH(QString, fixture);
    const Editor& e = editor(which);
    TempHome home;
    FakePrompt prompt;
    auto d = make(which);
    d->show();
    // The dialog is loaded and the inputs filled before the fixture runs, so the grid still shows
    // the row that the fixture may remove.
    need<Grid>(d.get(), e.grid)->SetRow(1);
    need<QLineEdit>(d.get(), e.addBox)->setText(QStringLiteral("新增"));
    need<QLineEdit>(d.get(), e.editBox)->setText(QStringLiteral("改名"));
    QString error;
    // The error text must start with 查询错误. The table must be unchanged, and the dialog must stay
    // open with both typed texts kept so the user can retry.
    QVERIFY2(home.raw(fixture, &error), qPrintable(error));
    const QStringList before = names(e);
    need<QPushButton>(d.get(), op.toLatin1().constData())->click();
    QCOMPARE(prompt.last()->caption, QStringLiteral("错误"));
    QVERIFY2(prompt.last()->text.startsWith(QStringLiteral("查询错误")), qPrintable(prompt.last()->text));
    QCOMPARE(names(e), before);
    QVERIFY(d->isVisible());
    QCOMPARE(need<QLineEdit>(d.get(), e.addBox)->text(), QStringLiteral("新增"));
    QCOMPARE(need<QLineEdit>(d.get(), e.editBox)->text(), QStringLiteral("改名"));
}

void TestFrmClassLists::pickerReturnsName_data() {
    QTest::addColumn<QString>("which");
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("existing");
    QTest::addColumn<bool>("doubleClick");
    for (const char* w : {"frmCKind", "frmIndustry"}) {
        QTest::addRow("%s, AddCompany, empty field, double-click", w)
            << QString::fromLatin1(w) << "AddCompany"
            << "" << true;
        QTest::addRow("%s, editcompany, filled field, double-click", w)
            << QString::fromLatin1(w) << "editcompany" << QStringLiteral("已有") << true;
        QTest::addRow("%s, EDITCOMPANY, spaces only, 选择添加", w)
            << QString::fromLatin1(w) << "EDITCOMPANY" << QStringLiteral("  ") << false;
        QTest::addRow("%s, AddCompany, filled field, 选择添加", w)
            << QString::fromLatin1(w) << "AddCompany" << QStringLiteral("甲/乙") << false;
    }
}

void TestFrmClassLists::pickerReturnsName() {
    QFETCH(QString, which);
    QFETCH(QString, tag);
    QFETCH(QString, existing);
    QFETCH(bool, doubleClick);
    const Editor& e = editor(which);
    TempHome home;
    FakePrompt prompt;
    // The tag is matched without regard to case, so the opener is named after the lowered tag.
    const QString openerName = tag.toLower() == QLatin1String("addcompany")
                                   ? QStringLiteral("frmAddCompany")
                                   : QStringLiteral("frmEditCompany");
    // Both opener fields start with the same text, so the untouched field can be checked against
    // it later.
    Opener opener(openerName, existing, existing);
    QString chosen;
    bool openAfter = true, frameOn = false;
    prompt.onDialog([&](QDialog& d) {
        frameOn = need<QGroupBox>(&d, e.selFrame)->isEnabled();
        auto* grid = need<Grid>(&d, e.grid);
        // Grid row 3 is the third data row. Its name is what the picker should hand back.
        chosen = grid->TextMatrix(3, 1);
        if (doubleClick) {
            doubleClickRow(grid, 3);
        } else {
            clickRow(grid, 3);
            QCOMPARE(need<QLineEdit>(&d, e.selBox)->text(), chosen);
            need<QPushButton>(&d, "cmdSel")->click();
        }
        openAfter = d.isVisible();
    });
    if (which == QLatin1String("frmCKind"))
        frmCKind::pick(&opener.dialog, tag);
    else
        frmIndustry::pick(&opener.dialog, tag);
    QVERIFY(frameOn);
    QVERIFY(!openAfter);
    // Blank or spaces-only text is replaced by the choice. Other text gets the choice appended
    // after a slash, so 甲/乙 and a chosen X give 甲/乙/X.
    const QString expected = existing.trimmed().isEmpty() ? chosen : existing + QLatin1Char('/') + chosen;
    QCOMPARE(opener.text(e.target), expected);
    // Only the editor's own target field may change.
    const char* other = QByteArray(e.target) == "txtKind" ? "txtIndustry" : "txtKind";
    QCOMPARE(opener.text(other), existing);
}

void TestFrmClassLists::pickerChoiceRules_data() {
    QTest::addColumn<QString>("which");
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("openerName");
    QTest::addColumn<bool>("written");
    // A typed name with no row chosen: the industry editor returns it, the kind editor wants a row.
    QTest::newRow("industry, typed, no row") << "frmIndustry"
                                             << "AddCompany"
                                             << "frmAddCompany" << true;
    QTest::newRow("kind, typed, no row") << "frmCKind"
                                         << "AddCompany"
                                         << "frmAddCompany" << false;
    // A tag that names no known dialog writes nothing.
    QTest::newRow("unknown tag") << "frmIndustry"
                                 << "AddLinkMan"
                                 << "frmAddCompany" << false;
    // EditCompany needs an opener named frmEditCompany. With frmAddCompany as the opener nothing
    // is written.
    QTest::newRow("tag of another dialog") << "frmIndustry"
                                           << "EditCompany"
                                           << "frmAddCompany" << false;
}

void TestFrmClassLists::pickerChoiceRules() {
    QFETCH(QString, which);
    QFETCH(QString, tag);
    QFETCH(QString, openerName);
    QFETCH(bool, written);
    const Editor& e = editor(which);
    TempHome home;
    FakePrompt prompt;
    Opener opener(openerName);
    bool openAfter = false;
    prompt.onDialog([&](QDialog& d) {
        // Row 0 is the header, so no row is chosen and only the typed name is offered.
        need<Grid>(&d, e.grid)->SetRow(0);
        // The padding must be trimmed when the name is written.
        need<QLineEdit>(&d, e.selBox)->setText(QStringLiteral(" 自定义 "));
        need<QPushButton>(&d, "cmdSel")->click();
        openAfter = d.isVisible();
    });
    if (which == QLatin1String("frmCKind"))
        frmCKind::pick(&opener.dialog, tag);
    else
        frmIndustry::pick(&opener.dialog, tag);
    // When nothing is written the picker stays open. When the name is accepted it closes.
    QCOMPARE(openAfter, !written);
    QCOMPARE(opener.text(e.target), written ? QStringLiteral("自定义") : QString());
}

QTEST_MAIN(TestFrmClassLists)
#include "tst_frmClassLists.moc"
