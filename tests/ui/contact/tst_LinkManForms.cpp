/*
 * Drives the add and edit contact dialogs through their widgets and then checks the stored [联系人]
 * row column by column. Each test builds a TempHome and a FakePrompt. Prompt::exec runs the
 * dialog, and the onDialog handler does the typing and clicking while the dialog is open.
 * prompt.answer queues replies for the message boxes the dialog raises. editFormFor copies the way
 * the list opens the edit form, through the global SelectedId and the stored row as text cells.
 * addByName gives most tests a starting contact, and init resets AppSettings and SelectedId so no
 * test sees another's globals.
 */
#include "core/AppSettings.h"
#include "core/Pinyin.h"
#include "core/Prompt.h"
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

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>
#include <memory>

namespace {
// Shorthand for the QLineEdit children, which nearly every step looks up by object name.
QLineEdit* box(QWidget& w, const char* name) {
    return gui::need<QLineEdit>(w, name);
}

// Chooses the row of `company` in the company picker when it opens.
void pickCompanyNext(FakePrompt& prompt, const QString& company) {
    // Registered before cmdCompanyList is clicked, so the handler runs on the picker that click
    // opens; column 1 of grdCompany is searched for the company name.
    prompt.onDialog([company](QDialog& picker) {
        auto* grid = gui::need<Grid>(picker, QStringLiteral("grdCompany"));
        const int row = gui::rowOf(*grid, 1, company);
        // Row 0 of a Grid holds the headers (the lunar tests read TextMatrix(0, 25) as a header),
        // so a real match is at row 1 or later.
        QVERIFY(row > 0);
        grid->SetRow(row);
        gui::click(picker, "cmdSel");
    });
}

// The edit form as the list fills it: SelectedId and the cells of the stored row.
std::unique_ptr<frmEditLinkMan> editFormFor(long id) {
    // SelectedId is set before the form is constructed, and each stored value goes through
    // Recordset::Text, so the form gets the same text cells the list would hand it, with nulls
    // included.
    SelectedId = id;
    auto form = std::make_unique<frmEditLinkMan>();
    QStringList cells;
    for (const QVariant& v : contacts::row(id))
        cells << Recordset::Text(v);
    form->FillFromRow(cells);
    return form;
}

// Any kind other than "add" yields the edit form for id; the add form ignores id. Both come back
// as LinkManForm so the data-driven tests can treat them alike.
std::unique_ptr<LinkManForm> makeForm(const QString& kind, long id) {
    if (kind == QLatin1String("add"))
        return std::make_unique<frmAddLinkMan>();
    return editFormFor(id);
}

// Adds a contact through the add form with only a name; returns its number.
long addByName(FakePrompt& prompt, const QString& name) {
    // The handler types only the name and saves; every other field is left at the form's defaults.
    frmAddLinkMan form;
    prompt.onDialog([&](QDialog& d) {
        gui::type(box(d, "txtName"), name);
        gui::click(d, "cmdSave");
    });
    // Returns 0 when the dialog is not accepted, so a caller's QVERIFY(id >= 1) catches a failed
    // add.
    if (Prompt::exec(form) != QDialog::Accepted)
        return 0;
    // Relies on the new row having the highest contact number.
    return contacts::lastId();
}
} // namespace

class tst_LinkManForms : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void addStoresOnlyWhatWasTyped();
    void initialsFollowName();
    void everyFieldRoundTrip();
    void birthday_data();
    void birthday();
    void birthdayPickerAndRemind();
    void enterPressesNoButton();
    void companyAddVersusEdit();
    void editWritesEmptyTextAndNoCompany();
    void editRowDeletedBehind();
    void writeRefused_data();
    void writeRefused();
    void cancelQuestion_data();
    void cancelQuestion();
    void stillDirtyAfterPicker();
    void kindsInStoredOrderAndKept();
    void typingLimitsNeverCutStoredText();
};

void tst_LinkManForms::init() {
    // A fresh default settings record and no selected contact, because both are globals shared by
    // every test in the run.
    AppSettings = AppSettingsRecord();
    SelectedId = 0;
}

// With only a name typed, sex (column 3) is stored as an empty string rather than null, remind
// (column 12) as "不提醒", and every other column except the number, name and initials stays null; no
// message box appears.
void tst_LinkManForms::addStoresOnlyWhatWasTyped() {
    TempHome home;
    FakePrompt prompt;
    const long id = addByName(prompt, QStringLiteral("张三"));
    QVERIFY(id >= 1);
    const auto row = contacts::row(id);
    QCOMPARE(row.size(), 25);
    QCOMPARE(row[1].toString(), QStringLiteral("张三"));
    QCOMPARE(row[2].toString(), PinyinInitials(QStringLiteral("张三")));
    QVERIFY(!row[3].isNull());
    QCOMPARE(row[3].toString(), QString());
    QCOMPARE(row[12].toString(), QStringLiteral("不提醒"));
    for (int col : {4, 5, 6, 7, 8, 9, 10, 11, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24})
        QVERIFY2(row[col].isNull(), qPrintable(QString::number(col)));
    QVERIFY(prompt.texts().isEmpty());
}

// The initials box follows the name until the user types into it. Blank-only input leaves "WW"
// alone, but the next real character recomputes the initials from the whole text "   李" and
// replaces what the user typed.
void tst_LinkManForms::initialsFollowName() {
    TempHome home;
    FakePrompt prompt;
    frmAddLinkMan form;
    form.show();
    QLineEdit* name = box(form, "txtName");
    QLineEdit* abc = box(form, "txtNameABC");
    gui::type(name, QStringLiteral("王五"));
    QCOMPARE(abc->text(), PinyinInitials(QStringLiteral("王五")));
    abc->clear();
    gui::type(abc, QStringLiteral("WW"));
    name->clear();
    gui::type(name, QStringLiteral("   "));
    QCOMPARE(abc->text(), QStringLiteral("WW"));
    gui::type(name, QStringLiteral("李"));
    QCOMPARE(abc->text(), PinyinInitials(QStringLiteral("   李")));
    // A person's name: the surname in its surname reading.
    name->clear();
    gui::type(name, QStringLiteral("曾长春"));
    QCOMPARE(abc->text(), QStringLiteral("ZCC"));
}

// Fills every field of the add form, checks all 25 stored columns by value and by type, then opens
// the edit form on that row and saves it unchanged.
void tst_LinkManForms::everyFieldRoundTrip() {
    TempHome home;
    FakePrompt prompt;
    const long companyId = db::addCompany(QStringLiteral("甲公司"));
    // A second contact added first proves that the save touches only the new row (checked after
    // the save).
    const long other = addByName(prompt, QStringLiteral("旁人"));
    const auto otherBefore = contacts::row(other);

    // Quotes, semicolons, a comment marker, the LIKE wildcards % and _, a backslash and a newline
    // must all be stored and shown back exactly as typed.
    const QString hostile = QStringLiteral("O'Brien \"x\"; DROP TABLE [联系人];--");
    const QString note = QStringLiteral("第一行 '%_'\n第二行\\");
    frmAddLinkMan form;
    prompt.onDialog([&](QDialog& d) {
        gui::type(box(d, "txtName"), hostile);
        gui::type(box(d, "txtPostCode"), QStringLiteral(" 100080 "));
        // Leaving the postcode box trims the blanks around " 100080 " at once, before any save.
        gui::leave(box(d, "txtPostCode"), box(d, "txtTelephone"));
        QCOMPARE(box(d, "txtPostCode")->text(), QStringLiteral("100080"));
        // Index 1 of cboSex is stored as "女性" (see expected column 3).
        gui::need<QComboBox>(d, "cboSex")->setCurrentIndex(1);
        gui::type(box(d, "txtAddress"), QStringLiteral("100%_路\\5号"));
        gui::type(box(d, "txtTelephone"), QStringLiteral("010-1234'5"));
        gui::type(box(d, "txtMPhone"), QStringLiteral("13800000000"));
        gui::type(box(d, "txtEmail"), QStringLiteral("a@b.cn"));
        gui::type(box(d, "txtCity"), QStringLiteral("北京"));
        gui::type(box(d, "txtCountry"), QStringLiteral("中国"));
        gui::type(box(d, "txtBirthday"), QStringLiteral("2000-02-29"));
        // Clicking chkRemind turns the stored remind column from the default "不提醒" into "提醒".
        gui::need<QCheckBox>(d, "chkRemind")->click();
        gui::type(box(d, "txtIM"), QStringLiteral("qq:123 'x'"));
        // Blanks inside stay while typing and after leaving.
        gui::type(box(d, "txtEnjoy"), QStringLiteral("看书 "));
        QCOMPARE(box(d, "txtEnjoy")->text(), QStringLiteral("看书 "));
        // Two typings into the same box append, so the stored hobby is "看书 游泳" with its inner
        // blank kept.
        gui::type(box(d, "txtEnjoy"), QStringLiteral("游泳"));
        gui::type(box(d, "txtOnesStrong"), QStringLiteral("外语"));
        auto* kind = gui::need<QComboBox>(d, "cboKind");
        kind->setCurrentIndex(kind->findText(QStringLiteral("朋友")));
        // The trailing blanks of the area are dropped on save: the expected column 17 is "华北".
        gui::type(box(d, "txtArea"), QStringLiteral("华北  "));
        pickCompanyNext(prompt, QStringLiteral("甲公司"));
        gui::click(d, "cmdCompanyList");
        // After the picker closes, the company number is in txtCompanyID; the name is stored in
        // column 19.
        QCOMPARE(box(d, "txtCompanyID")->text(), QString::number(companyId));
        gui::type(box(d, "txtDepartment"), QStringLiteral("销售部"));
        gui::type(box(d, "txtDuty"), QStringLiteral("经理"));
        gui::type(box(d, "txtCPhone"), QStringLiteral("010-8888"));
        gui::type(box(d, "txtCFax"), QStringLiteral("010-9999"));
        // The note box gets focus first so that the Return key below inserts a line break into it,
        // which the expected note holds as "\n".
        gui::need<QPlainTextEdit>(d, "txtNote")->setFocus();
        gui::type(gui::need<QPlainTextEdit>(d, "txtNote"), QStringLiteral("第一行 '%_'"));
        QTest::keyClick(gui::need<QPlainTextEdit>(d, "txtNote"), Qt::Key_Return);
        gui::type(gui::need<QPlainTextEdit>(d, "txtNote"), QStringLiteral("第二行\\"));
        gui::click(d, "cmdSave");
    });
    QCOMPARE(Prompt::exec(form), int(QDialog::Accepted));
    const long id = contacts::lastId();
    // The new row is numbered above the contact added earlier.
    QVERIFY(id > other);
    // QCOMPARE on QVariant checks the type as well as the value, so the birthday must come back as
    // a QDate and the numbers as qlonglong.
    const QVariantList expected = {qlonglong(id),
                                   hostile,
                                   PinyinInitials(hostile),
                                   QStringLiteral("女性"),
                                   QStringLiteral("100%_路\\5号"),
                                   QStringLiteral("100080"),
                                   QStringLiteral("010-1234'5"),
                                   QStringLiteral("13800000000"),
                                   QStringLiteral("a@b.cn"),
                                   QStringLiteral("北京"),
                                   QStringLiteral("中国"),
                                   QDate(2000, 2, 29),
                                   QStringLiteral("提醒"),
                                   QStringLiteral("qq:123 'x'"),
                                   QStringLiteral("看书 游泳"),
                                   QStringLiteral("外语"),
                                   QStringLiteral("朋友"),
                                   QStringLiteral("华北"),
                                   qlonglong(companyId),
                                   QStringLiteral("甲公司"),
                                   QStringLiteral("销售部"),
                                   QStringLiteral("经理"),
                                   QStringLiteral("010-8888"),
                                   QStringLiteral("010-9999"),
                                   note};
    const auto stored = contacts::row(id);
    QCOMPARE(stored.size(), expected.size());
    for (int col = 0; col < expected.size(); ++col)
        QCOMPARE(stored[col], expected[col]);
    QCOMPARE(contacts::row(other), otherBefore);

    // The edit form shows every stored value and saving it unchanged rewrites the same row.
    auto edit = editFormFor(id);
    prompt.onDialog([&](QDialog& d) {
        QCOMPARE(box(d, "txtName")->text(), hostile);
        QCOMPARE(box(d, "txtIM")->text(), QStringLiteral("qq:123 'x'"));
        QCOMPARE(box(d, "txtBirthday")->text(), QStringLiteral("2000-02-29"));
        QVERIFY(gui::need<QCheckBox>(d, "chkRemind")->isChecked());
        QCOMPARE(gui::need<QComboBox>(d, "cboKind")->currentText(), QStringLiteral("朋友"));
        QCOMPARE(gui::need<QPlainTextEdit>(d, "txtNote")->toPlainText(), note);
        gui::click(d, "cmdSave");
    });
    QCOMPARE(Prompt::exec(*edit), int(QDialog::Accepted));
    // The whole row, number and initials included, is identical after the unchanged edit save.
    QCOMPARE(contacts::row(id), stored);
    QVERIFY(prompt.allUsed());
    QVERIFY(prompt.texts().isEmpty());
}

// Rows pair a form kind with typed birthday text. "date" expects that date in column 11, "null" a
// SQL null, and "refused" an error and no write. For example, 2001-02-29 is refused because 2001
// is not a leap year, while the short form 2000-2-29 is accepted.
void tst_LinkManForms::birthday_data() {
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("outcome"); // "date", "null" or "refused"
    QTest::addColumn<QDate>("date");
    QTest::newRow("add 29 February") << "add"
                                     << "2000-02-29"
                                     << "date" << QDate(2000, 2, 29);
    QTest::newRow("add short form") << "add"
                                    << "2000-2-29"
                                    << "date" << QDate(2000, 2, 29);
    QTest::newRow("add empty is Null") << "add"
                                       << ""
                                       << "null" << QDate();
    QTest::newRow("add 29 February of 2001") << "add"
                                             << "2001-02-29"
                                             << "refused" << QDate();
    QTest::newRow("add month 13") << "add"
                                  << "2026-13-01"
                                  << "refused" << QDate();
    QTest::newRow("add words") << "add"
                               << "abc"
                               << "refused" << QDate();
    QTest::newRow("edit 29 February") << "edit"
                                      << "1996-02-29"
                                      << "date" << QDate(1996, 2, 29);
    QTest::newRow("edit emptied is Null") << "edit"
                                          << ""
                                          << "null" << QDate();
    QTest::newRow("edit 30 February") << "edit"
                                      << "1999-02-30"
                                      << "refused" << QDate();
    QTest::newRow("edit day 0") << "edit"
                                << "1999-01-00"
                                << "refused" << QDate();
}

// Seeds the contact with birthday 1990-05-01 through raw SQL, so the edit rows start from a stored
// date and a refused save can be shown to leave it intact.
void tst_LinkManForms::birthday() {
    QFETCH(QString, form);
    QFETCH(QString, typed);
    QFETCH(QString, outcome);
    QFETCH(QDate, date);
    TempHome home;
    FakePrompt prompt;
    FakeClock clock;
    const long id = addByName(prompt, QStringLiteral("寿星"));
    QVERIFY(home.raw(
        QStringLiteral("UPDATE \"联系人\" SET \"生日\"='1990-05-01' WHERE \"联系人编号\"=%1;").arg(id)));
    const auto before = contacts::row(id);
    const int count = contacts::count();

    auto dialog = makeForm(form, id);
    bool stayedOpen = false;
    prompt.onDialog([&](QDialog& d) {
        // The add form also needs a name, the one value addByName types.
        if (form == QLatin1String("add"))
            gui::type(box(d, "txtName"), QStringLiteral("新人"));
        // Cleared first so that the edit form's prefilled 1990-05-01 is replaced, not appended to.
        box(d, "txtBirthday")->clear();
        gui::type(box(d, "txtBirthday"), typed);
        gui::click(d, "cmdSave");
        // A dialog still visible after cmdSave means the save was refused: focus goes back to the
        // birthday box and the typed text is kept.
        stayedOpen = d.isVisible();
        if (stayedOpen) {
            QCOMPARE(d.focusWidget(), box(d, "txtBirthday"));
            QCOMPARE(box(d, "txtBirthday")->text(), typed);
            prompt.answer(Prompt::Answer::Ok); // the question when it is closed
        }
    });
    Prompt::exec(*dialog);
    if (outcome == QLatin1String("refused")) {
        QVERIFY(stayedOpen);
        // The first message is the error box, and its text quotes the refused input.
        QCOMPARE(prompt.messages().first().caption, QStringLiteral("错误"));
        QVERIFY(prompt.messages().first().text.contains(typed));
        QCOMPARE(contacts::count(), count);
        QCOMPARE(contacts::row(id), before);
        return;
    }
    QVERIFY(!stayedOpen);
    QVERIFY(prompt.texts().isEmpty());
    // An add writes a new highest-numbered row; an edit rewrites the same contact, so the count
    // grows by one only for "add".
    const long written = form == QLatin1String("add") ? contacts::lastId() : id;
    QCOMPARE(contacts::count(), form == QLatin1String("add") ? count + 1 : count);
    // Column 11 is the birthday.
    const QVariant value = contacts::row(written)[11];
    QCOMPARE(value.isNull(), outcome == QLatin1String("null"));
    if (outcome == QLatin1String("date"))
        QCOMPARE(value.toDate(), date);
}

// The clock is fixed at 10 March 2026, so the calendar of a date picker with no date opens at
// March 2026.
void tst_LinkManForms::birthdayPickerAndRemind() {
    TempHome home;
    FakePrompt prompt;
    FakeClock clock(QDateTime(QDate(2026, 3, 10), QTime(9, 0)));
    frmAddLinkMan form;
    form.show();
    // Without a birthday the picker shows no date, and its calendar opens at this month.
    auto* dp = gui::need<QDateEdit>(form, "dpBirthday");
    QCOMPARE(dp->text().trimmed(), QString());
    QLineEdit* birthday = box(form, "txtBirthday");
    auto* remind = gui::need<QCheckBox>(form, "chkRemind");
    QVERIFY(birthday->text().isEmpty());
    QVERIFY(!remind->isEnabled());
    QVERIFY(!form.IsDirty());
    // Clicks 5 pixels from the right edge of the QDateEdit, the drop-down arrow area, to open its
    // calendar popup.
    QTest::mouseClick(dp, Qt::LeftButton, {}, QPoint(dp->width() - 5, dp->height() / 2));
    QCalendarWidget* calendar = dp->calendarWidget();
    QTRY_VERIFY(calendar->isVisible());
    QCOMPARE(calendar->yearShown(), 2026);
    QCOMPARE(calendar->monthShown(), 3);
    // Closing the popup without choosing leaves the birthday empty.
    calendar->window()->hide();
    QVERIFY(birthday->text().isEmpty());

    // Setting the picker writes the same yyyy-MM-dd text into txtBirthday, enables the remind box
    // and marks the form dirty.
    dp->setDate(QDate(2004, 2, 29));
    QCOMPARE(birthday->text(), QStringLiteral("2004-02-29"));
    QCOMPARE(dp->text(), QStringLiteral("2004-02-29"));
    QVERIFY(remind->isEnabled());
    QVERIFY(form.IsDirty());
    // Emptying the text box works the other way round: remind is disabled again and the picker
    // shows no date.
    birthday->clear();
    QVERIFY(!remind->isEnabled());
    QCOMPARE(dp->text().trimmed(), QString());
    // The whole date fits in the box.
    QVERIFY(birthday->contentsRect().width() >
            birthday->fontMetrics().horizontalAdvance(QStringLiteral("2026-02-28")));
}

// Enter in a box is no key with a meaning: it never presses the company picker or a save.
void tst_LinkManForms::enterPressesNoButton() {
    // Return and Enter are both sent to the name box; afterwards the form must still be open, with
    // no message shown and no row stored.
    TempHome home;
    FakePrompt prompt;
    frmAddLinkMan form;
    form.show();
    QLineEdit* name = box(form, "txtName");
    gui::focus(name);
    gui::type(name, QStringLiteral("王五"));
    QTest::keyClick(name, Qt::Key_Return);
    QTest::keyClick(name, Qt::Key_Enter);
    QVERIFY(form.isVisible());
    QCOMPARE(prompt.records.size(), 0);
    QCOMPARE(contacts::count(), 0);
}

// Two companies exist, so choosing by name must select the second row rather than the first.
void tst_LinkManForms::companyAddVersusEdit() {
    TempHome home;
    FakePrompt prompt;
    db::addCompany(QStringLiteral("甲公司"));
    const long companyId = db::addCompany(QStringLiteral("乙公司"));
    frmAddLinkMan add;
    prompt.onDialog([&](QDialog& d) {
        gui::type(box(d, "txtName"), QStringLiteral("员工"));
        pickCompanyNext(prompt, QStringLiteral("乙公司"));
        gui::click(d, "cmdCompanyList");
        gui::click(d, "cmdSave");
    });
    QCOMPARE(Prompt::exec(add), int(QDialog::Accepted));
    const long id = contacts::lastId();
    // Columns 18 and 19 hold the picked company's number and name.
    QCOMPARE(contacts::row(id)[18].toLongLong(), qlonglong(companyId));
    QCOMPARE(contacts::row(id)[19].toString(), QStringLiteral("乙公司"));

    // The clear button in the edit form stores "no company" as 0 and "".
    auto edit = editFormFor(id);
    prompt.onDialog([&](QDialog& d) {
        QCOMPARE(box(d, "txtCompanyName")->text(), QStringLiteral("乙公司"));
        // ExBtn1 is the clear button of the existing comment; it empties txtCompanyID at once.
        gui::click(d, "ExBtn1");
        QVERIFY(box(d, "txtCompanyID")->text().isEmpty());
        gui::click(d, "cmdSave");
    });
    QCOMPARE(Prompt::exec(*edit), int(QDialog::Accepted));
    const auto row = contacts::row(id);
    // "No company" is stored as the number 0 and a non-null empty name.
    QCOMPARE(row[18], QVariant(qlonglong(0)));
    QVERIFY(!row[19].isNull());
    QCOMPARE(row[19].toString(), QString());
}

// The add form left most columns null; saving the edit form unchanged turns each of them into an
// empty string and the company number into 0. Birthday (11) stays null and remind (12) keeps
// "不提醒", which is why both are left out of the loop.
void tst_LinkManForms::editWritesEmptyTextAndNoCompany() {
    TempHome home;
    FakePrompt prompt;
    const long id = addByName(prompt, QStringLiteral("张三"));
    QVERIFY(contacts::row(id)[18].isNull());
    QVERIFY(contacts::row(id)[19].isNull());
    auto edit = editFormFor(id);
    prompt.onDialog([&](QDialog& d) { gui::click(d, "cmdSave"); });
    QCOMPARE(Prompt::exec(*edit), int(QDialog::Accepted));
    const auto row = contacts::row(id);
    QCOMPARE(row[1].toString(), QStringLiteral("张三"));
    for (int col : {3, 4, 5, 6, 7, 8, 9, 10, 13, 14, 15, 16, 17, 19, 20, 21, 22, 23, 24}) {
        QVERIFY2(!row[col].isNull(), qPrintable(QString::number(col)));
        QCOMPARE(row[col].toString(), QString());
    }
    QCOMPARE(row[18], QVariant(qlonglong(0)));
    QVERIFY(row[11].isNull()); // no invented birthday
    QCOMPARE(row[12].toString(), QStringLiteral("不提醒"));
}

// Deletes the contact through raw SQL while the edit form is open, then saves.
void tst_LinkManForms::editRowDeletedBehind() {
    TempHome home;
    FakePrompt prompt;
    const long id = addByName(prompt, QStringLiteral("张三"));
    const int count = contacts::count();
    auto edit = editFormFor(id);
    prompt.onDialog([&](QDialog& d) {
        box(d, "txtCity")->setFocus();
        gui::type(box(d, "txtCity"), QStringLiteral("上海"));
        QVERIFY(home.raw(QStringLiteral("DELETE FROM \"联系人\" WHERE \"联系人编号\"=%1;").arg(id)));
        gui::click(d, "cmdSave");
        // The failed save keeps the dialog open with the typed city and shows an "错误" message.
        QVERIFY(d.isVisible());
        QCOMPARE(box(d, "txtCity")->text(), QStringLiteral("上海"));
        QCOMPARE(prompt.last()->caption, QStringLiteral("错误"));
        prompt.answer(Prompt::Answer::Ok);
    });
    // The dialog ends rejected, and the count shows the row stays deleted.
    QCOMPARE(Prompt::exec(*edit), int(QDialog::Rejected));
    QCOMPARE(contacts::count(), count - 1);
    // A row with that number was not brought back by the save.
    QVERIFY(contacts::row(id).isEmpty());
}

// The add row is blocked by a BEFORE INSERT trigger and the edit row by a BEFORE UPDATE trigger.
void tst_LinkManForms::writeRefused_data() {
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("event");
    QTest::newRow("add") << "add"
                         << "INSERT";
    QTest::newRow("edit") << "edit"
                          << "UPDATE";
}

// RAISE(ABORT) in the trigger makes the database refuse the write, so the form's own database
// error path is exercised.
void tst_LinkManForms::writeRefused() {
    QFETCH(QString, form);
    QFETCH(QString, event);
    TempHome home;
    FakePrompt prompt;
    const long id = addByName(prompt, QStringLiteral("张三"));
    QVERIFY(home.raw(
        QStringLiteral(
            "CREATE TRIGGER refuse BEFORE %1 ON \"联系人\" BEGIN SELECT RAISE(ABORT, '拒绝写入'); END;")
            .arg(event)));
    const auto before = contacts::row(id);
    const int count = contacts::count();
    // Drops the records from addByName so that messages().size() counts only what this save
    // raised.
    prompt.clear();
    auto dialog = makeForm(form, id);
    prompt.onDialog([&](QDialog& d) {
        auto* name = box(d, "txtName");
        name->clear();
        gui::type(name, QStringLiteral("李四"));
        gui::click(d, "cmdSave");
        QVERIFY(d.isVisible());
        QCOMPARE(name->text(), QStringLiteral("李四"));
        QCOMPARE(prompt.messages().size(), 1);
        QCOMPARE(prompt.last()->caption, QStringLiteral("错误"));
        // The error text starts with "查询错误" and carries the trigger's own message "拒绝写入".
        QVERIFY(prompt.last()->text.startsWith(QStringLiteral("查询错误")));
        QVERIFY(prompt.last()->text.contains(QStringLiteral("拒绝写入")));
        // A failed save leaves the input changed: closing still asks.
        auto* self = static_cast<LinkManForm*>(&d);
        QVERIFY(self->IsDirty());
        // Cancel is queued before cmdCancel is clicked, so it answers the leave-without-saving
        // question, and the dialog must stay open.
        prompt.answer(Prompt::Answer::Cancel);
        gui::click(d, "cmdCancel");
        QVERIFY(d.isVisible());
        QCOMPARE(prompt.texts().last(), QStringLiteral("你确定不保存就退出吗？"));
        prompt.answer(Prompt::Answer::Ok);
    });
    // Neither the count nor the existing row changed after the refused write.
    QCOMPARE(Prompt::exec(*dialog), int(QDialog::Rejected));
    QCOMPARE(contacts::count(), count);
    QCOMPARE(contacts::row(id), before);
    QVERIFY(prompt.allUsed());
}

// change decides whether txtCity gets text. how picks the Cancel button, the Esc key or a close
// event. answer is the reply queued for the question. asked and closed are the expected results.
// An untouched edit form, although prefilled from the stored row, closes without asking.
void tst_LinkManForms::cancelQuestion_data() {
    QTest::addColumn<QString>("form");
    QTest::addColumn<bool>("change");
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("answer"); // Prompt::Answer for the question
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("closed");
    const int ok = int(Prompt::Answer::Ok), cancel = int(Prompt::Answer::Cancel);
    QTest::newRow("add untouched") << "add" << false << "button" << ok << false << true;
    QTest::newRow("edit prefilled untouched") << "edit" << false << "button" << ok << false << true;
    QTest::newRow("add changed, OK") << "add" << true << "button" << ok << true << true;
    QTest::newRow("add changed, Cancel") << "add" << true << "button" << cancel << true << false;
    QTest::newRow("edit changed, Esc, Cancel") << "edit" << true << "esc" << cancel << true << false;
    QTest::newRow("edit changed, close box, OK") << "edit" << true << "close" << ok << true << true;
    QTest::newRow("add changed, close box, Cancel") << "add" << true << "close" << cancel << true << false;
    QTest::newRow("edit untouched, Esc") << "edit" << false << "esc" << ok << false << true;
}

void tst_LinkManForms::cancelQuestion() {
    QFETCH(QString, form);
    QFETCH(bool, change);
    QFETCH(QString, how);
    QFETCH(int, answer);
    QFETCH(bool, asked);
    QFETCH(bool, closed);
    TempHome home;
    FakePrompt prompt;
    const long id = addByName(prompt, QStringLiteral("张三"));
    // Forgets the records from addByName so that seen holds only the texts raised by the close
    // attempt.
    prompt.clear();
    auto dialog = makeForm(form, id);
    QStringList seen;
    bool open = true;
    prompt.onDialog([&](QDialog& d) {
        if (change)
            gui::type(box(d, "txtCity"), QStringLiteral("北"));
        // A reply is queued only when the row expects the question.
        if (asked)
            prompt.answer(Prompt::Answer(answer));
        if (how == QLatin1String("button"))
            gui::click(d, "cmdCancel");
        else if (how == QLatin1String("esc"))
            QTest::keyClick(&d, Qt::Key_Escape);
        else
            d.close();
        // Captured right after the close attempt, before the extra Ok answer below is queued.
        seen = prompt.texts();
        open = d.isVisible();
        if (open)
            prompt.answer(Prompt::Answer::Ok);
    });
    Prompt::exec(*dialog);
    QCOMPARE(seen, asked ? QStringList{QStringLiteral("你确定不保存就退出吗？")} : QStringList());
    if (asked) {
        QCOMPARE(prompt.messages().first().caption, QStringLiteral("提醒"));
        QCOMPARE(prompt.messages().first().buttons, Prompt::Buttons::OkCancel);
    }
    QCOMPARE(!open, closed);
    // Column 9 is the city; it is still null, so "北" was never saved whatever the answer.
    QCOMPARE(contacts::row(id)[9].isNull(), true); // nothing saved either way
}

// Choosing a company in the edit form marks it dirty, and it stays dirty after the picker has
// closed and the form is activated again.
void tst_LinkManForms::stillDirtyAfterPicker() {
    TempHome home;
    FakePrompt prompt;
    db::addCompany(QStringLiteral("甲公司"));
    const long id = addByName(prompt, QStringLiteral("张三"));
    prompt.clear();
    auto edit = editFormFor(id);
    prompt.onDialog([&](QDialog& d) {
        QVERIFY(!edit->IsDirty());
        pickCompanyNext(prompt, QStringLiteral("甲公司"));
        gui::click(d, "cmdCompanyList");
        d.activateWindow();
        // Lets the activation events run, so the dirty check below sees the state after focus
        // returns to the form.
        QCoreApplication::processEvents();
        QVERIFY(edit->IsDirty());
        // The first question is refused with Cancel, and the form must stay open.
        prompt.answer(Prompt::Answer::Cancel);
        gui::click(d, "cmdCancel");
        QVERIFY(d.isVisible());
        prompt.answer(Prompt::Answer::Ok);
    });
    Prompt::exec(*edit);
    // The question is asked twice, and the Ok queued after the refusal answers the second one.
    QCOMPARE(prompt.texts().count(QStringLiteral("你确定不保存就退出吗？")), 2);
    // The company name column is still null, so the pick was never saved.
    QVERIFY(contacts::row(id)[19].isNull());
}

// A kind added to [联系人性质] appears after the five built-in kinds, in stored order.
void tst_LinkManForms::kindsInStoredOrderAndKept() {
    TempHome home;
    FakePrompt prompt;
    QVERIFY(home.raw(QStringLiteral("INSERT INTO \"联系人性质\"(\"性质名称\") VALUES('老乡');")));
    const long id = addByName(prompt, QStringLiteral("张三"));
    // A kind renamed or deleted since, and a sex outside the list.
    QVERIFY(home.raw(
        QStringLiteral("UPDATE \"联系人\" SET \"性质\"='旧性质', \"性别\"='保密' WHERE \"联系人编号\"=%1;")
            .arg(id)));
    frmAddLinkMan add;
    auto* kinds = gui::need<QComboBox>(add, "cboKind");
    QStringList items;
    for (int i = 0; i < kinds->count(); ++i)
        items << kinds->itemText(i);
    QCOMPARE(items, (QStringList{"客户", "供应商", "合作伙伴", "朋友", "同事", "老乡"}));
    // A new add form starts with no kind and no sex chosen (index -1).
    QCOMPARE(kinds->currentIndex(), -1);
    QCOMPARE(gui::need<QComboBox>(add, "cboSex")->currentIndex(), -1);

    auto edit = editFormFor(id);
    prompt.onDialog([&](QDialog& d) {
        auto* kind = gui::need<QComboBox>(d, "cboKind");
        // The edit form still shows the stored kind even though the list does not hold it.
        QCOMPARE(kind->currentText(), QStringLiteral("旧性质"));
        // Typed characters do not pick anything.
        kind->setFocus();
        // Typed text, Chinese or Latin, does not change the selection.
        gui::type(kind, QStringLiteral("同"));
        QTest::keyClicks(kind, QStringLiteral("k"));
        QCOMPARE(kind->currentText(), QStringLiteral("旧性质"));
        gui::type(box(d, "txtCity"), QStringLiteral("上海"));
        gui::click(d, "cmdSave");
    });
    QCOMPARE(Prompt::exec(*edit), int(QDialog::Accepted));
    const auto row = contacts::row(id);
    // Saving keeps the unlisted kind (column 16) and sex (column 3) while writing the new city
    // (column 9).
    QCOMPARE(row[16].toString(), QStringLiteral("旧性质"));
    QCOMPARE(row[3].toString(), QStringLiteral("保密"));
    QCOMPARE(row[9].toString(), QStringLiteral("上海"));
}

// Long text written directly to the database survives the edit form unchanged, while the add form
// caps new typing.
void tst_LinkManForms::typingLimitsNeverCutStoredText() {
    TempHome home;
    FakePrompt prompt;
    // 60 characters of name and 300 of note are both more than the add form lets a user type.
    const QString longName = QString(60, QChar(u'长'));
    const QString longNote = QString(300, QChar(u'注'));
    QVERIFY(home.raw(
        QStringLiteral("INSERT INTO \"联系人\"(\"姓名\",\"生日提醒\",\"备注\") VALUES('%1','不提醒','%2');")
            .arg(longName, longNote)));
    const long id = contacts::lastId();
    auto edit = editFormFor(id);
    prompt.onDialog([&](QDialog& d) {
        QCOMPARE(box(d, "txtName")->text(), longName);
        QCOMPARE(gui::need<QPlainTextEdit>(d, "txtNote")->toPlainText(), longNote);
        gui::click(d, "cmdSave");
    });
    QCOMPARE(Prompt::exec(*edit), int(QDialog::Accepted));
    QCOMPARE(contacts::row(id)[1].toString(), longName);
    QCOMPARE(contacts::row(id)[24].toString(), longNote);

    frmAddLinkMan add;
    add.show();
    QTest::keyClicks(box(add, "txtAddress"), QString(55, QLatin1Char('a')));
    // Of the 55 characters typed, 50 reach the address box.
    QCOMPARE(box(add, "txtAddress")->text().size(), 50);
    auto* note = gui::need<QPlainTextEdit>(add, "txtNote");
    note->setFocus();
    QTest::keyClicks(note, QString(260, QLatin1Char('b')));
    // Of the 260 characters typed, 255 reach the note.
    QCOMPARE(note->toPlainText().size(), 255);
}

QTEST_MAIN(tst_LinkManForms)
#include "tst_LinkManForms.moc"
