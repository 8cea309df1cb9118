// Lunar birthdays in the contact dialogs and the contact list: the 公历/农历 choice, entry of only
// the lunar dates the birth year has, the note on leap months and short months, the proposal from
// a stored Gregorian birthday, and the list's text beside the date.
#include "core/AppSettings.h"
#include "core/Recordset.h"
#include "core/ui/Grid.h"
#include "tests/support/DbRows.h"
#include "tests/support/FakeClock.h"
#include "tests/support/TempHome.h"
#include "tests/support/gui/FakePrompt.h"
#include "tests/support/gui/Gui.h"
#include "tests/ui/contact/ContactRows.h"
#include "ui/contact/frmAddLinkMan.h"
#include "ui/contact/frmEditLinkMan.h"
#include "ui/contact/mdiLinkMan.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QtTest>
#include <memory>

namespace {
// Finds the lunar birthday widgets of a form by object name once, so each test reads them the same
// way.
struct Lunar {
    QRadioButton* solar;
    QRadioButton* lunar;
    QSpinBox* year;
    QComboBox* month;
    QCheckBox* leap;
    QComboBox* day;
    QLabel* note;
    QLineEdit* birthday;
    explicit Lunar(QWidget& form)
        : solar(gui::need<QRadioButton>(form, "optSolarBirthday")),
          lunar(gui::need<QRadioButton>(form, "optLunarBirthday")),
          year(gui::need<QSpinBox>(form, "txtLunarYear")), month(gui::need<QComboBox>(form, "cboLunarMonth")),
          leap(gui::need<QCheckBox>(form, "chkLunarLeap")), day(gui::need<QComboBox>(form, "cboLunarDay")),
          note(gui::need<QLabel>(form, "lblLunarNote")), birthday(gui::need<QLineEdit>(form, "txtBirthday")) {
    }
    // Month and day are 1-based, so they become combo indexes by subtracting 1. The leap box is
    // clicked only when l is true, so it must start unchecked, which is why
    // onlyDatesOfTheBirthYear unchecks it first. The day is set last because the day list depends
    // on the year and month.
    void choose(int y, int m, bool l, int d) {
        year->setValue(y);
        month->setCurrentIndex(m - 1);
        if (l)
            QTest::mouseClick(leap, Qt::LeftButton);
        day->setCurrentIndex(d - 1);
    }
};

// SelectedId and the stored row turned into text cells, the same way the list opens the edit form.
std::unique_ptr<frmEditLinkMan> editFormFor(long id) {
    SelectedId = id;
    auto form = std::make_unique<frmEditLinkMan>();
    QStringList cells;
    for (const QVariant& v : contacts::row(id))
        cells << Recordset::Text(v);
    form->FillFromRow(cells);
    return form;
}

// Reads the [农历生日] row of one contact: year, month, leap flag, day and the Gregorian date it was
// entered for. The result is empty when the contact has none.
QVector<QVariant> side(long id) {
    return db::record(
        QStringLiteral("select [农历年],[农历月],[闰月],[农历日],[公历生日] from [农历生日] where "
                       "[联系人编号]=%1")
            .arg(id));
}
} // namespace

class tst_LunarBirthdayForms : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { AppSettings = AppSettingsRecord(); }
    void addLunarBirthdayInLeapMonth();
    void onlyDatesOfTheBirthYear_data();
    void onlyDatesOfTheBirthYear();
    void convertStoredBirthdayAndBack();
    void listShowsLunarText();
};

// The solar choice is the default. Choosing lunar enables the year, moves focus to it, makes the
// birthday text read-only and disables the date picker.
void tst_LunarBirthdayForms::addLunarBirthdayInLeapMonth() {
    TempHome home;
    FakePrompt prompt;
    FakeClock clock;
    frmAddLinkMan form;
    form.show();
    Lunar l(form);
    QVERIFY(l.solar->isChecked());
    QVERIFY(!l.year->isEnabled());
    gui::type(gui::need<QLineEdit>(form, "txtName"), QStringLiteral("张三"));
    QTest::mouseClick(l.lunar, Qt::LeftButton);
    QVERIFY(l.year->isEnabled());
    QCOMPARE(form.focusWidget(), l.year);
    QVERIFY(l.birthday->isReadOnly());
    QVERIFY(!gui::need<QDateEdit>(form, "dpBirthday")->isEnabled());
    // 2020 has 闰四月: 闰四月初十 is 1 June 2020.
    l.choose(2020, 4, true, 10);
    QVERIFY(l.leap->isChecked());
    QCOMPARE(l.birthday->text(), QStringLiteral("2020-06-01"));
    QVERIFY2(l.note->text().contains(QStringLiteral("公历 2020-06-01")), qPrintable(l.note->text()));
    QVERIFY2(l.note->text().contains(QStringLiteral("没有闰四月的年份按四月提醒")),
             qPrintable(l.note->text()));
    // The longest note still fits a 1280 × 720 screen.
    QVERIFY(form.sizeHint().width() <= 1280 && form.sizeHint().height() <= 720);
    QVERIFY(l.note->width() >= l.note->minimumSizeHint().width());
    // Turns on the remind box before saving.
    QTest::mouseClick(gui::need<QCheckBox>(form, "chkRemind"), Qt::LeftButton);
    gui::click(form, "cmdSave");
    QVERIFY(prompt.records.isEmpty());
    const long id = contacts::lastId();
    QCOMPARE(db::value(QStringLiteral("select [生日] from [联系人] where rowid=%1").arg(id)).toString(),
             QStringLiteral("2020-06-01"));
    // The leap month is stored as 1, next to the Gregorian date the lunar choice gave.
    QCOMPARE(side(id), (QVector<QVariant>{2020, 4, 1, 10, QStringLiteral("2020-06-01")}));
}

// For each birth year and lunar month: whether the 闰 box is enabled and how many days the day list
// holds.
void tst_LunarBirthdayForms::onlyDatesOfTheBirthYear_data() {
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<bool>("leapOffered");
    QTest::addColumn<int>("days");
    QTest::newRow("2020 四月: 闰四月 offered") << 2020 << 4 << true << 30;
    QTest::newRow("2020 五月: no leap") << 2020 << 5 << false << 30;
    QTest::newRow("2026 四月: 29 days") << 2026 << 4 << false << 29;
    QTest::newRow("2026 三月: 30 days") << 2026 << 3 << false << 30;
    QTest::newRow("2033 冬月: 闰冬月 offered") << 2033 << 11 << true << 30;
}

void tst_LunarBirthdayForms::onlyDatesOfTheBirthYear() {
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(bool, leapOffered);
    QFETCH(int, days);
    TempHome home;
    FakePrompt prompt;
    FakeClock clock;
    frmAddLinkMan form;
    form.show();
    Lunar l(form);
    QTest::mouseClick(l.lunar, Qt::LeftButton);
    // Unchecked first because choose only ever clicks the box to turn it on.
    l.leap->setChecked(false);
    l.choose(year, month, false, 1);
    QCOMPARE(l.leap->isEnabled(), leapOffered);
    QCOMPARE(l.day->count(), days);
    // The last day: a 30th is reminded on the 29th where the month is short.
    l.day->setCurrentIndex(days - 1);
    // The note about 29-day years appears only when the chosen day is a 30th.
    QCOMPARE(l.note->text().contains(QStringLiteral("只有二十九天的年份按廿九提醒")), days == 30);
    // Moving to a year without the leap month takes the 闰 choice away.
    if (leapOffered) {
        QTest::mouseClick(l.leap, Qt::LeftButton);
        QVERIFY(l.leap->isChecked());
        // 2026 is a year without the leap month chosen above, so the 闰 box is disabled and
        // unchecked.
        l.year->setValue(2026);
        QVERIFY(!l.leap->isEnabled());
        QVERIFY(!l.leap->isChecked());
    }
}

// A stored Gregorian birthday is turned into a proposed lunar date, saved as a [农历生日] row, then
// dropped again by switching back to solar.
void tst_LunarBirthdayForms::convertStoredBirthdayAndBack() {
    TempHome home;
    FakePrompt prompt;
    FakeClock clock;
    const long id = db::addRow(QStringLiteral("联系人"), QStringLiteral("联系人编号"),
                               {{"姓名", "李四"}, {"生日", "2026-04-24"}, {"生日提醒", "提醒"}});
    QVERIFY(id > 0);
    {
        auto form = editFormFor(id);
        form->show();
        Lunar l(*form);
        QVERIFY(l.solar->isChecked());
        QTest::mouseClick(l.lunar, Qt::LeftButton);
        // The stored day proposes its lunar date: 2026-04-24 is 农历三月初八.
        QCOMPARE(l.year->value(), 2026);
        QCOMPARE(l.month->currentText(), QStringLiteral("三月"));
        QCOMPARE(l.day->currentText(), QStringLiteral("初八"));
        QCOMPARE(l.birthday->text(), QStringLiteral("2026-04-24"));
        // The proposal alone makes the form dirty, so saving writes it even though nothing was
        // typed.
        QVERIFY(form->IsDirty());
        gui::click(*form, "cmdSave");
        QVERIFY(prompt.records.isEmpty());
    }
    // Leap flag 0 because 三月 here is not a leap month.
    QCOMPARE(side(id), (QVector<QVariant>{2026, 3, 0, 8, QStringLiteral("2026-04-24")}));
    {
        auto form = editFormFor(id);
        form->show();
        Lunar l(*form);
        QVERIFY(l.lunar->isChecked());
        QCOMPARE(l.day->currentText(), QStringLiteral("初八"));
        // Reopened from the stored lunar row, the form is not dirty.
        QVERIFY(!form->IsDirty());
        QTest::mouseClick(l.solar, Qt::LeftButton);
        QVERIFY(!l.birthday->isReadOnly());
        gui::click(*form, "cmdSave");
    }
    // Saving with solar chosen deletes the lunar row but keeps the Gregorian birthday.
    QVERIFY(side(id).isEmpty());
    QCOMPARE(db::value(QStringLiteral("select [生日] from [联系人] where rowid=%1").arg(id)).toString(),
             QStringLiteral("2026-04-24"));
}

// Contact a has a lunar row entered for its current birthday; b's lunar row was entered for
// 1990-05-02, not its stored 1990-05-01.
void tst_LunarBirthdayForms::listShowsLunarText() {
    TempHome home;
    FakePrompt prompt;
    const long a = db::addRow(QStringLiteral("联系人"), QStringLiteral("联系人编号"),
                              {{"姓名", "甲"}, {"生日", "2020-06-01"}, {"生日提醒", "提醒"}});
    const long b = db::addRow(QStringLiteral("联系人"), QStringLiteral("联系人编号"),
                              {{"姓名", "乙"}, {"生日", "1990-05-01"}, {"生日提醒", "提醒"}});
    QVERIFY(
        home.raw(QStringLiteral("INSERT INTO [农历生日] VALUES (%1, 2020, 4, 1, 10, '2020-06-01')").arg(a)));
    // Entered for another 生日: no longer holds, shows nothing.
    QVERIFY(
        home.raw(QStringLiteral("INSERT INTO [农历生日] VALUES (%1, 1990, 4, 0, 7, '1990-05-02')").arg(b)));
    mdiLinkMan w;
    Grid* g = w.grid();
    // 26 columns: the 25 stored columns plus the lunar text at index 25.
    QCOMPARE(g->Cols(), 26);
    QCOMPARE(g->TextMatrix(0, 25), QStringLiteral("农历生日"));
    QCOMPARE(g->TextMatrix(1, 25), QStringLiteral("农历闰四月初十"));
    QCOMPARE(g->TextMatrix(2, 25), QString());
    // Shown right after 生日.
    QCOMPARE(g->horizontalHeader()->visualIndex(25), g->horizontalHeader()->visualIndex(11) + 1);
    // A search still works on the list's columns.
    gui::need<QComboBox>(w, "cboQueryItem")->setCurrentText(QStringLiteral("姓名"));
    gui::setText(w, "txtKeyword", QStringLiteral("甲"));
    gui::click(w, "cmdQuery");
    // Two rows: the header and the single match 甲, which still shows its lunar text.
    QCOMPARE(g->Rows(), 2);
    QCOMPARE(g->TextMatrix(1, 25), QStringLiteral("农历闰四月初十"));
    QVERIFY(prompt.records.isEmpty());
}

QTEST_MAIN(tst_LunarBirthdayForms)
#include "tst_LunarBirthdayForms.moc"
