#pragma once
// What only the visit window tests need: their date pickers, answering the two pickers, and a
// few fixture rows. Everything else comes from the shared window driver.
#include "core/ui/Grid.h"
#include "tests/support/DbRows.h"
#include "tests/support/TempHome.h"
#include "tests/support/gui/FakePrompt.h"
#include "tests/support/gui/Gui.h"
#include "ui/visit/VisitWidgets.h"

#include <QDialog>
#include <QtTest>

namespace fixture {

// Opens the picker's calendar with its button, moves to `d` and presses Enter, as a user would.
inline bool pickDate(const QObject& parent, const QString& pickerName, const QDate& d) {
    auto* dp = gui::need<VisitUi::DatePicker>(parent, pickerName);
    return gui::pickDate(dp, dp->calendar(), d) && dp->date() == d;
}

// Answers the next company picker with the company numbered `id`.
inline void answerCompany(FakePrompt& prompt, const QString& id) {
    prompt.onDialog([id](QDialog& d) {
        Grid* g = gui::need<Grid>(d, QStringLiteral("grdCompany"));
        for (int r = 1; r < g->Rows(); ++r)
            if (g->TextMatrix(r, 0) == id)
                g->SetRow(r);
        gui::click(d, QStringLiteral("cmdSel"));
    });
}

// Answers the next contact picker with its data row `row`; `listed` receives the company
// numbers of every row it listed, `name` the chosen name.
inline void answerPerson(FakePrompt& prompt, int row, QStringList* listed = nullptr,
                         QString* name = nullptr) {
    prompt.onDialog([=](QDialog& d) {
        Grid* g = gui::need<Grid>(d, QStringLiteral("grdLinkMan"));
        if (listed)
            *listed << gui::column(*g, 18);
        g->SetRow(row);
        if (name)
            *name = g->TextMatrix(row, 1);
        gui::click(d, QStringLiteral("cmdSel"));
    });
}

// All rows of [拜访] in key order.
inline QVector<QVector<QVariant>> visits(const QString& where = QString()) {
    return db::records(QStringLiteral("select * from [拜访]") + where);
}

// Six visits with known persons, companies and dates.
inline bool insertVisits(const TempHome& home) {
    return home.raw(QStringLiteral(
        "INSERT INTO 拜访 (受访单位,受访人,实施单位,实施人员,责任人,登记时间,完成标志,重要程度,工作开始时间,"
        "工作结束时间,需要提醒,开始提醒时间,结束提醒时间,拜访事项,工作方案,内容结果) VALUES "
        "('1:甲公司','张三','2:乙公司','李四/"
        "王五','赵六','2026-07-20','未完成','普通','2026-08-01','2026-08-02',"
        "'不需提醒',NULL,NULL,'演示','',''),"
        "('1:甲公司','张三','','张三/"
        "李四','王五','2026-07-21','已完成','重要','2026-08-15','2026-08-16','需要提醒',"
        "'2026-08-10','2026-08-15','洽谈','',''),"
        "('3:丙''公司','王五','','王/张三/"
        "李','李四','2026-07-22','未完成','很重要','2026-08-31','2026-09-01',"
        "'不需提醒',NULL,NULL,'回访','',''),"
        "('1:甲公司','张三丰','','张三丰/"
        "李四','张三丰','2026-08-01','未完成','普通','2026-09-01','2026-09-02',"
        "'不需提醒',NULL,NULL,'','',''),"
        "('','李四','','张三','王五','2026-08-01','未完成','普通','2026-07-31','2026-07-31','不需提醒',NULL,"
        "NULL,"
        "'','',''),"
        "('','O''Brien','','50%_off','小张三','2026-08-01','未完成','普通','2026-08-10','2026-08-01','"
        "不需提醒',"
        "NULL,NULL,'','','')"));
}

// The keys listed in a grid, as "1,2,3".
inline QString keys(const Grid& g) {
    return gui::column(g, 0).join(QLatin1Char(','));
}

} // namespace fixture
