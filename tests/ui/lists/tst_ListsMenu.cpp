/*
 * Checks that wiring the lists menu enables its three list items, and that each item opens its
 * editor with the selection frame off, so the editor edits the list instead of picking from it.
 */
#include "tests/support/DbRows.h"
#include "tests/support/TempHome.h"
#include "tests/support/gui/FakePrompt.h"
#include "tests/support/gui/Gui.h"
#include "ui/lists/ListsMenu.h"
#include "ui/main/mdiTobrin.h"

#include <QAction>
#include <QDialog>
#include <QGroupBox>
#include <QtTest>

using namespace db;
using namespace gui;

class TestListsMenu : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void itemsOpenPlainEditors();
};

void TestListsMenu::itemsOpenPlainEditors() {
    TempHome home(TempHome::Demo);
    FakePrompt prompt;
    mdiTobrin* main = mdiTobrin::instance();
    const QList<QPair<QString, QString>> items = {
        {"mnuCompanyKind", "frmCKind"}, {"mnuIndustry", "frmIndustry"}, {"mnuLinkmanKind", "frmLKind"}};
    // Before WireListsMenu the actions exist but must be disabled.
    for (const auto& [item, dialog] : items)
        QVERIFY(!main->action(item)->isEnabled());
    WireListsMenu(*main);
    for (const auto& [item, dialog] : items) {
        QVERIFY(main->action(item)->isEnabled());
        bool selectable = true;
        // The hook runs while the triggered dialog is open. An editor with neither frame leaves
        // sel null, so selectable is false and the check passes.
        prompt.onDialog([&](QDialog& d) {
            auto* sel = d.findChild<QGroupBox*>(QStringLiteral("fraSelKind"));
            if (!sel)
                sel = d.findChild<QGroupBox*>(QStringLiteral("fraSelIndustry"));
            selectable = sel && sel->isEnabled();
        });
        main->action(item)->trigger();
        QCOMPARE(prompt.last()->dialogName, dialog);
        QVERIFY2(!selectable, qPrintable(dialog));
    }
    // Each triggered item adds exactly one prompt record, three in all.
    QCOMPARE(prompt.records.size(), 3);
    delete main;
}

QTEST_MAIN(TestListsMenu)
#include "tst_ListsMenu.moc"
