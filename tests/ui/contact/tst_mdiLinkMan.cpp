/*
 * Checks the contact list window mdiLinkMan: its listing, field queries with text, number and date
 * keywords, keyword trimming, add, edit and delete round trips, header sorting, visit hooks, links
 * to the company window and the main menu, and layout. Each test gets a fresh TempHome database
 * and a FakePrompt that records message boxes and drives modal dialogs. init resets AppSettings,
 * GridFillEnabled and both visit hooks. cleanup closes and deletes any subwindows of the main
 * window so the next test starts with none. Most tests seed kContacts and read column 1 of the
 * grid to see which contacts are listed and in what order.
 */
#include "core/AppSettings.h"
#include "core/Prompt.h"
#include "core/Sound.h"
#include "core/ui/Grid.h"
#include "tests/support/DbRows.h"
#include "tests/support/SoundRecorder.h"
#include "tests/support/TempHome.h"
#include "tests/support/gui/FakePrompt.h"
#include "tests/support/gui/Gui.h"
#include "tests/ui/contact/ContactRows.h"
#include "ui/company/mdiCompany.h"
#include "ui/contact/ContactMenu.h"
#include "ui/contact/frmAddLinkMan.h"
#include "ui/contact/frmEditLinkMan.h"
#include "ui/contact/mdiLinkMan.h"
#include "ui/main/mdiTobrin.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>
#include <algorithm>

namespace {
// Six contacts: two of company 12, text that breaks careless SQL, a leap-day birthday.
const char* kContacts = "INSERT INTO "
                        "\"联系人\"(\"姓名\",\"姓名首拼\",\"生日提醒\",\"企业编号\",\"所属企业\",\"生日\","
                        "\"爱好\",\"城市\") VALUES"
                        "('张三','ZS-stored','提醒',12,'十二公司','1985-06-01','看书 游泳','北京'),"
                        "('王五','WW','不提醒',12,'十二公司',NULL,NULL,NULL),"
                        "('O''Brien','OB','不提醒',3,'三公司',NULL,NULL,NULL),"
                        "('100%_纯','C','不提醒',NULL,NULL,NULL,NULL,NULL),"
                        "('张三丰','ZSF','不提醒',7,'七公司',NULL,NULL,NULL),"
                        "('王小明','WXM','不提醒',NULL,NULL,'2000-02-29',NULL,NULL);";
// The names of kContacts in insertion order, which is the list's order when the Sort setting is
// off.
const QStringList kNames = {"张三", "王五", "O'Brien", "100%_纯", "张三丰", "王小明"};

QPushButton* button(QWidget& w, const char* name) {
    return gui::need<QPushButton>(w, name);
}
QComboBox* items(QWidget& w) {
    return gui::need<QComboBox>(w, QStringLiteral("cboQueryItem"));
}
QLineEdit* keyword(QWidget& w) {
    return gui::need<QLineEdit>(w, QStringLiteral("txtKeyword"));
}

// An empty item gives index -1, so no query field is selected. findText also returns -1 for a text
// that is not listed.
void chooseItem(QWidget& w, const QString& item) {
    items(w)->setCurrentIndex(item.isEmpty() ? -1 : items(w)->findText(item));
}

// Row 0 is the header, so a found name has a row above 0. QVERIFY2 fails the test and returns from
// this helper.
void selectName(mdiLinkMan& w, const QString& name) {
    const int row = gui::rowOf(*w.grid(), 1, name);
    QVERIFY2(row > 0, qPrintable(name));
    w.grid()->SetRow(row);
}
} // namespace

class tst_mdiLinkMan : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void opensWithAllContactsAndFields();
    void sortSetting_data();
    void sortSetting();
    void query_data();
    void query();
    void keywordTrimmedOnLeaving_data();
    void keywordTrimmedOnLeaving();
    void clearButton();
    void deleteContact();
    void deleteRefused();
    void editFromList();
    void headerSorts_data();
    void headerSorts();
    void writesKeepSearchAndSelection();
    void addFromElsewhereRefreshes();
    void doubleClickFollowsClickEdit();
    void visitHooks();
    void companyNeedsContact();
    void menuItems();
    void companyOfContact();
    void staffFromCompanyList();
    void layout();
};

void tst_mdiLinkMan::init() {
    // Reset before each test because tests change Sort and ClickEdit.
    AppSettings = AppSettingsRecord();
    GridFillEnabled = true;
    // With both hooks null the visit buttons start disabled, as visitHooks checks.
    mdiLinkMan::ShowVisits = nullptr;
    mdiLinkMan::AddVisit = nullptr;
}

void tst_mdiLinkMan::cleanup() {
    // Only done when the main window exists. Sending the DeferredDelete events destroys the closed
    // subwindows now, before the next test builds its own database and windows.
    if (mdiTobrin::exists()) {
        mdiTobrin::instance()->mdiArea()->closeAllSubWindows();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

void tst_mdiLinkMan::opensWithAllContactsAndFields() {
    TempHome home(TempHome::Demo);
    FakePrompt prompt;
    mdiLinkMan w;
    QCOMPARE(w.windowTitle(), QStringLiteral("联系人信息列表"));
    QCOMPARE(w.grid()->objectName(), QStringLiteral("grdLinkManList"));
    // Rows counts the header row, as deleteContact shows with 6 rows for 5 contacts, so 61 rows
    // means 60 demo contacts.
    QCOMPARE(w.grid()->Rows(), 61);
    QCOMPARE(w.grid()->Cols(), 26); // the columns of 联系人 and 农历生日
    QStringList fields;
    for (int i = 0; i < items(w)->count(); ++i)
        fields << items(w)->itemText(i);
    QCOMPARE(fields.size(), 26);
    QCOMPARE(fields.last(), QStringLiteral("全部字段"));
    // A field's combo index equals its grid column: headerSorts clicks the header at the combo
    // index of 生日 and reads 企业编号 from column 18.
    QCOMPARE(fields.value(0), QStringLiteral("联系人编号"));
    QCOMPARE(fields.value(13), QStringLiteral("ＩＭ通讯"));
    QCOMPARE(fields.value(18), QStringLiteral("企业编号"));
    // No query field is selected when the window opens.
    QCOMPARE(items(w)->currentText(), QString());
    QVERIFY(prompt.records.isEmpty());
}

void tst_mdiLinkMan::sortSetting_data() {
    QTest::addColumn<bool>("sort");
    QTest::newRow("sorted by name") << true;
    QTest::newRow("stored order") << false;
}

void tst_mdiLinkMan::sortSetting() {
    QFETCH(bool, sort);
    TempHome home;
    FakePrompt prompt;
    QVERIFY(home.raw(QString::fromUtf8(kContacts)));
    AppSettings.Sort = sort;
    // Builds the expected Sort order by comparing UTF-8 bytes. "100%_纯" (starting with '1') and
    // "O'Brien" come before every Han name, whose bytes are all higher.
    QStringList sorted = kNames;
    std::sort(sorted.begin(), sorted.end(),
              [](const QString& a, const QString& b) { return a.toUtf8() < b.toUtf8(); });
    mdiLinkMan w;
    QCOMPARE(gui::column(*w.grid(), 1), sort ? sorted : kNames);
    // A query keeps the same order (an empty keyword finds every name).
    chooseItem(w, QStringLiteral("姓名"));
    button(w, "cmdQuery")->click();
    QCOMPARE(gui::column(*w.grid(), 1), sort ? sorted : kNames);
    QVERIFY(prompt.records.isEmpty());
}

void tst_mdiLinkMan::query_data() {
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("names"); // the grid afterwards
    QTest::addColumn<QString>("message");   // expected prompt text, empty for none
    const QString numbers = QStringLiteral("只能输入数字！");
    const QString none = QStringLiteral("没有找到任何数据！");
    const QStringList twelve = {"张三", "王五"};
    // Without a selected field the keyword is ignored, so every contact stays listed and no prompt
    // appears.
    QTest::newRow("no item: all") << ""
                                  << "王" << kNames << "";
    QTest::newRow("name contains") << "姓名"
                                   << "王" << QStringList{"王五", "王小明"} << "";
    // A quote, %, and _ are matched as themselves, so each finds only the name that contains it,
    // and the quote breaks nothing.
    QTest::newRow("single quote") << "姓名"
                                  << "'" << QStringList{"O'Brien"} << "";
    QTest::newRow("quoted name exactly") << "姓名"
                                         << "O'Brien" << QStringList{"O'Brien"} << "";
    QTest::newRow("percent is itself") << "姓名"
                                       << "%" << QStringList{"100%_纯"} << "";
    QTest::newRow("underscore is itself") << "姓名"
                                          << "_" << QStringList{"100%_纯"} << "";
    QTest::newRow("inner blank kept") << "爱好"
                                      << "看书 游泳" << QStringList{"张三"} << "";
    QTest::newRow("nothing found") << "姓名"
                                   << "无此人" << QStringList{} << none;
    // Number fields accept surrounding blanks, leading zeros and a plus sign. " 12 ", "012" and
    // "+12" all find company 12.
    QTest::newRow("company between blanks") << "企业编号"
                                            << " 12 " << twelve << "";
    QTest::newRow("leading zeros") << "企业编号"
                                   << "012" << twelve << "";
    QTest::newRow("sign") << "企业编号"
                          << "+12" << twelve << "";
    QTest::newRow("fraction rounds down") << "企业编号"
                                          << "12.4" << twelve << "";
    // Fractions round half to even: 12.5 gives 12 and 11.5 also gives 12, while 12.4 rounds down
    // to 12.
    QTest::newRow("half to even, down") << "企业编号"
                                        << "12.5" << twelve << "";
    QTest::newRow("half to even, up") << "企业编号"
                                      << "11.5" << twelve << "";
    QTest::newRow("contact number") << "联系人编号"
                                    << "3" << QStringList{"O'Brien"} << "";
    // Text that is not a number, a value past 32 bits, an exponent, a &H prefix or an empty
    // keyword give "只能输入数字！". The grid is left as it was.
    QTest::newRow("letters") << "联系人编号"
                             << "abc" << kNames << numbers;
    QTest::newRow("beyond 32 bits") << "企业编号"
                                    << "99999999999" << kNames << numbers;
    QTest::newRow("exponent") << "企业编号"
                              << "1e12" << kNames << numbers;
    QTest::newRow("hex") << "企业编号"
                         << "&H10" << kNames << numbers;
    QTest::newRow("empty number") << "企业编号"
                                  << "" << kNames << numbers;
    // Both the short and the padded form of a date are accepted for the leap day.
    QTest::newRow("leap day short") << "生日"
                                    << "2000-2-29" << QStringList{"王小明"} << "";
    QTest::newRow("leap day long") << "生日"
                                   << "2000-02-29" << QStringList{"王小明"} << "";
    // A name keyword also matches the stored 姓名首拼 in any case. "zs" finds ZS-stored and ZSF, and
    // "WX" finds WXM.
    QTest::newRow("initials") << "姓名"
                              << "zs" << QStringList{"张三", "张三丰"} << "";
    QTest::newRow("initials, upper case") << "姓名"
                                          << "WX" << QStringList{"王小明"} << "";
    // 全部字段 searches every field, including city, company name and initials, with the same literal
    // matching of quotes and %.
    QTest::newRow("all fields: city") << "全部字段"
                                      << "北京" << QStringList{"张三"} << "";
    QTest::newRow("all fields: company name") << "全部字段"
                                              << "七公司" << QStringList{"张三丰"} << "";
    QTest::newRow("all fields: initials") << "全部字段"
                                          << "ob" << QStringList{"O'Brien"} << "";
    QTest::newRow("all fields: percent is itself") << "全部字段"
                                                   << "%" << QStringList{"100%_纯"} << "";
    QTest::newRow("all fields: quote") << "全部字段"
                                       << "'" << QStringList{"O'Brien"} << "";
    QTest::newRow("all fields: nothing found") << "全部字段"
                                               << "无此人" << QStringList{} << none;
    // A birthday that is not a date, or an impossible date such as 2001-02-29, leaves the grid as
    // it was. The error prompt shown for it is checked in the badDate branch.
    QTest::newRow("birthday words") << "生日"
                                    << "abc" << kNames << "";
    QTest::newRow("impossible birthday") << "生日"
                                         << "2001-02-29" << kNames << "";
}

void tst_mdiLinkMan::query() {
    QFETCH(QString, item);
    QFETCH(QString, typed);
    QFETCH(QStringList, names);
    QFETCH(QString, message);
    TempHome home;
    FakePrompt prompt;
    QVERIFY(home.raw(QString::fromUtf8(kContacts)));
    mdiLinkMan w;
    QCOMPARE(gui::column(*w.grid(), 1), kNames);
    chooseItem(w, item);
    gui::type(keyword(w), typed);
    button(w, "cmdQuery")->click();
    QCOMPARE(gui::column(*w.grid(), 1), names);
    // True only for the birthday rows whose grid stays unchanged, since no valid birthday query
    // matches all six contacts.
    const bool badDate = item == QStringLiteral("生日") && names == kNames;
    if (badDate) {
        QCOMPARE(prompt.messages().size(), 1);
        QCOMPARE(prompt.last()->caption, QStringLiteral("错误"));
        QVERIFY(prompt.last()->text.contains(typed));
    } else {
        QCOMPARE(prompt.texts(), message.isEmpty() ? QStringList() : QStringList{message});
    }
    // The digits-only message is shown as an error, not as a notice.
    if (message == QStringLiteral("只能输入数字！"))
        QCOMPARE(prompt.last()->caption, QStringLiteral("错误"));
    // No query, valid or not, changes the table.
    QCOMPARE(contacts::count(), kNames.size());
}

void tst_mdiLinkMan::keywordTrimmedOnLeaving_data() {
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("left");
    // On leaving the box, a number field's keyword becomes the integer it stands for. " 12 " gives
    // 12, "007" gives 7, and 12.5 gives 12 by half to even.
    QTest::newRow("number between blanks") << "企业编号"
                                           << " 12 "
                                           << "12";
    QTest::newRow("leading zeros go") << "联系人编号"
                                      << "007"
                                      << "7";
    QTest::newRow("fraction rounded") << "企业编号"
                                      << "12.5"
                                      << "12";
    // A value that does not fit stays exactly as typed, and a text field's keyword is trimmed only
    // at both ends.
    QTest::newRow("too big stays") << "企业编号"
                                   << "99999999999"
                                   << "99999999999";
    QTest::newRow("text keeps inner blank") << "爱好"
                                            << " 看书 游泳 "
                                            << "看书 游泳";
    QTest::newRow("digits of a text item stay") << "姓名"
                                                << "007"
                                                << "007";
}

void tst_mdiLinkMan::keywordTrimmedOnLeaving() {
    QFETCH(QString, item);
    QFETCH(QString, typed);
    QFETCH(QString, left);
    TempHome home;
    FakePrompt prompt;
    mdiLinkMan w;
    // Shown so that focus changes actually take place.
    w.show();
    chooseItem(w, item);
    gui::focus(keyword(w));
    gui::type(keyword(w), typed);
    // Nothing is trimmed while typing.
    QCOMPARE(keyword(w)->text(), typed);
    // Moving focus to the combo box is what triggers the trimming.
    gui::leave(keyword(w), items(w));
    QCOMPARE(keyword(w)->text(), left);
}

void tst_mdiLinkMan::clearButton() {
    TempHome home;
    FakePrompt prompt;
    QVERIFY(home.raw(QString::fromUtf8(kContacts)));
    mdiLinkMan w;
    chooseItem(w, QStringLiteral("姓名"));
    gui::type(keyword(w), QStringLiteral("王"));
    button(w, "cmdQuery")->click();
    // ExBtn1 clears the field and the keyword, but the grid keeps the last result.
    button(w, "ExBtn1")->click();
    QCOMPARE(items(w)->currentText(), QString());
    QCOMPARE(keyword(w)->text(), QString());
    QCOMPARE(gui::column(*w.grid(), 1), (QStringList{"王五", "王小明"}));
}

void tst_mdiLinkMan::deleteContact() {
    TempHome home;
    FakePrompt prompt;
    SoundRecorder sound;
    // Wave files must exist for the delete sound, which is WaveFiles entry 2 as checked below.
    QVERIFY(home.makeWaveFiles());
    QVERIFY(home.raw(QString::fromUtf8(kContacts)));
    mdiLinkMan w;
    selectName(w, QStringLiteral("O'Brien"));
    // With the answer set to Cancel the question is asked but nothing is deleted and no sound
    // plays.
    prompt.answer(Prompt::Answer::Cancel);
    button(w, "cmdDelLinkMan")->click();
    QCOMPARE(prompt.last()->text, QStringLiteral("你确定要删除联系人 O'Brien 的信息吗？"));
    QCOMPARE(prompt.last()->caption, QStringLiteral("提示"));
    QCOMPARE(prompt.last()->buttons, Prompt::Buttons::OkCancel);
    QCOMPARE(contacts::count(), 6);
    QVERIFY(sound.played.isEmpty());

    // This click deletes, so the queued Cancel answered the first question only.
    button(w, "cmdDelLinkMan")->click();
    QCOMPARE(contacts::count(), 5);
    // O'Brien was inserted third and so has contact number 3.
    QVERIFY(contacts::row(3).isEmpty());
    QCOMPARE(sound.played, QStringList{WaveFiles.value(2)});
    QVERIFY(WaveFiles.value(2).endsWith(QStringLiteral("Del.wav")));
    QCOMPARE(gui::rowOf(*w.grid(), 1, QStringLiteral("O'Brien")), 0);
    // Six rows are the header plus the five remaining contacts.
    QCOMPARE(w.grid()->Rows(), 6);

    // Deleted behind the list: nothing to delete, no sound, the list catches up.
    selectName(w, QStringLiteral("王五"));
    // Deletes the row behind the window's back, so the list shows a contact that is no longer
    // there.
    QVERIFY(home.raw(QStringLiteral("DELETE FROM \"联系人\" WHERE \"姓名\"='王五';")));
    button(w, "cmdDelLinkMan")->click();
    // Nothing was deleted, so no second sound plays, and the list reloads without 王五.
    QCOMPARE(sound.played.size(), 1);
    QCOMPARE(gui::rowOf(*w.grid(), 1, QStringLiteral("王五")), 0);

    // No row selected: no question.
    const int asked = prompt.records.size();
    // Row 0 means no contact is selected, so no confirmation is asked.
    w.grid()->SetRow(0);
    button(w, "cmdDelLinkMan")->click();
    QCOMPARE(prompt.records.size(), asked);
}

void tst_mdiLinkMan::deleteRefused() {
    TempHome home;
    FakePrompt prompt;
    SoundRecorder sound;
    QVERIFY(home.makeWaveFiles());
    QVERIFY(home.raw(QString::fromUtf8(kContacts)));
    // The trigger makes every delete fail with the message 不许删除.
    QVERIFY(home.raw(QStringLiteral(
        "CREATE TRIGGER keep BEFORE DELETE ON \"联系人\" BEGIN SELECT RAISE(ABORT, '不许删除'); END;")));
    mdiLinkMan w;
    selectName(w, QStringLiteral("张三"));
    button(w, "cmdDelLinkMan")->click();
    QCOMPARE(prompt.last()->caption, QStringLiteral("错误"));
    // The error prompt starts with 查询错误 and carries the database message, and the row stays.
    QVERIFY(prompt.last()->text.startsWith(QStringLiteral("查询错误")));
    QVERIFY(prompt.last()->text.contains(QStringLiteral("不许删除")));
    QVERIFY(sound.played.isEmpty());
    QCOMPARE(contacts::count(), 6);
    QVERIFY(gui::rowOf(*w.grid(), 1, QStringLiteral("张三")) > 0);
}

void tst_mdiLinkMan::editFromList() {
    TempHome home;
    FakePrompt prompt;
    QVERIFY(home.raw(QString::fromUtf8(kContacts)));
    // Sort is on to check that the reload after saving keeps the name order.
    AppSettings.Sort = true;
    mdiLinkMan w;
    selectName(w, QStringLiteral("张三"));
    prompt.onDialog([&](QDialog& d) {
        QCOMPARE(d.objectName(), QStringLiteral("frmEditLinkMan"));
        // SelectedId holds the contact number of the chosen row, and 张三 was inserted first.
        QCOMPARE(SelectedId, 1L);
        auto text = [&](const char* name) { return gui::text(d, name); };
        QCOMPARE(text("txtName"), QStringLiteral("张三"));
        // The stored initials are shown as they are stored, not worked out again from the name.
        QCOMPARE(text("txtNameABC"), QStringLiteral("ZS-stored"));
        QCOMPARE(text("txtBirthday"), QStringLiteral("1985-06-01"));
        QCOMPARE(text("txtEnjoy"), QStringLiteral("看书 游泳"));
        QCOMPARE(text("txtCompanyID"), QStringLiteral("12"));
        QCOMPARE(text("txtCompanyName"), QStringLiteral("十二公司"));
        QVERIFY(d.findChild<QCheckBox*>(QStringLiteral("chkRemind"))->isChecked());
        // Loading the fields must not mark the form as changed.
        QVERIFY(!static_cast<frmEditLinkMan&>(d).IsDirty());
        auto* city = d.findChild<QLineEdit*>(QStringLiteral("txtCity"));
        city->clear();
        // The quote checks that the saved city is stored literally.
        gui::type(city, QStringLiteral("上海'浦东"));
        d.findChild<QPushButton*>(QStringLiteral("cmdSave"))->click();
    });
    button(w, "cmdEditLinkMan")->click();
    QVERIFY(prompt.allUsed());
    // Column 9 is the city and column 2 the initials, which survive the save unchanged.
    QCOMPARE(contacts::row(1)[9].toString(), QStringLiteral("上海'浦东"));
    QCOMPARE(contacts::row(1)[2].toString(), QStringLiteral("ZS-stored"));
    const int row = gui::rowOf(*w.grid(), 1, QStringLiteral("张三"));
    QCOMPARE(w.grid()->TextMatrix(row, 9), QStringLiteral("上海'浦东"));
    // The reload keeps the name order.
    QStringList names = gui::column(*w.grid(), 1);
    QStringList sorted = names;
    std::sort(sorted.begin(), sorted.end(),
              [](const QString& a, const QString& b) { return a.toUtf8() < b.toUtf8(); });
    QCOMPARE(names, sorted);
    // The other rows are untouched.
    QCOMPARE(contacts::row(2)[9], QVariant());
}

void tst_mdiLinkMan::headerSorts_data() {
    QTest::addColumn<bool>("sortSetting");
    QTest::newRow("stored order first") << false;
    QTest::newRow("Sort setting first") << true;
}

void tst_mdiLinkMan::headerSorts() {
    QFETCH(bool, sortSetting);
    TempHome home;
    FakePrompt prompt;
    QVERIFY(home.raw(QString::fromUtf8(kContacts)));
    AppSettings.Sort = sortSetting;
    mdiLinkMan w;
    // Shown at a fixed size so header clicks land on real sections.
    w.resize(1000, 500);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    Grid* grid = w.grid();
    // Digits first, Han by pinyin (wang wu < wang xiao ming < zhang san), Latin after.
    const QStringList pinyin{"100%_纯", "王五", "王小明", "张三", "张三丰", "O'Brien"};
    gui::clickHeader(grid, 1);
    QCOMPARE(gui::column(*grid, 1), pinyin);
    gui::clickHeader(grid, 1);
    QStringList reversed = pinyin;
    std::reverse(reversed.begin(), reversed.end());
    QCOMPARE(gui::column(*grid, 1), reversed);
    // Dates by day; the empty birthdays first, in the query's order (the Sort setting's, or stored).
    const int birthday = items(w)->findText(QStringLiteral("生日"));
    gui::clickHeader(grid, birthday);
    const QStringList empty = sortSetting ? QStringList{"100%_纯", "O'Brien", "张三丰", "王五"}
                                          : QStringList{"王五", "O'Brien", "100%_纯", "张三丰"};
    QCOMPARE(gui::column(*grid, 1), empty + QStringList({"张三", "王小明"}));
    // Numbers by value: company 3 before 7 before 12.
    gui::clickHeader(grid, 18);
    QCOMPARE(gui::column(*grid, 18), (QStringList{"", "", "3", "7", "12", "12"}));
    // A search keeps the column.
    chooseItem(w, QStringLiteral("姓名"));
    gui::type(keyword(w), QStringLiteral("王"));
    button(w, "cmdQuery")->click();
    // The new result keeps column 18's ascending sort: 王小明 with no company before 王五 in company
    // 12.
    QCOMPARE(gui::column(*grid, 1), (QStringList{"王小明", "王五"}));
    QCOMPARE(gui::column(*grid, 18), (QStringList{"", "12"}));
}

void tst_mdiLinkMan::writesKeepSearchAndSelection() {
    TempHome home;
    FakePrompt prompt;
    SoundRecorder sound;
    QVERIFY(home.raw(QString::fromUtf8(kContacts)));
    mdiLinkMan w;
    chooseItem(w, QStringLiteral("姓名"));
    gui::type(keyword(w), QStringLiteral("zs"));
    button(w, "cmdQuery")->click();
    QCOMPARE(gui::column(*w.grid(), 1), (QStringList{"张三", "张三丰"}));

    // Add: the search stays and the new contact is current (listed though it does not match).
    w.grid()->SetRow(1);
    prompt.onDialog([](QDialog& d) {
        gui::type(gui::need<QLineEdit>(d, "txtName"), QStringLiteral("李四"));
        gui::click(d, "cmdSave");
    });
    button(w, "cmdAddLinkMan")->click();
    // The new contact is appended even though it does not match "zs", and it becomes row 3.
    QCOMPARE(gui::column(*w.grid(), 1), (QStringList{"张三", "张三丰", "李四"}));
    QCOMPARE(w.grid()->Row(), 3);

    // Edit: the edited row stays current.
    selectName(w, QStringLiteral("张三丰"));
    prompt.onDialog([](QDialog& d) {
        auto* city = gui::need<QLineEdit>(d, "txtCity");
        gui::type(city, QStringLiteral("武当"));
        gui::click(d, "cmdSave");
    });
    button(w, "cmdEditLinkMan")->click();
    // Editing reruns the search, so 李四, who does not match, is no longer listed.
    QCOMPARE(gui::column(*w.grid(), 1), (QStringList{"张三", "张三丰"}));
    QCOMPARE(w.grid()->TextMatrix(w.grid()->Row(), 1), QStringLiteral("张三丰"));
    QCOMPARE(w.grid()->TextMatrix(w.grid()->Row(), 9), QStringLiteral("武当"));

    // Delete: the row below takes the selection.
    selectName(w, QStringLiteral("张三"));
    button(w, "cmdDelLinkMan")->click();
    QCOMPARE(gui::column(*w.grid(), 1), QStringList{"张三丰"});
    // 张三丰 moved up to row 1 and takes the selection.
    QCOMPARE(w.grid()->Row(), 1);
    // The last matching row goes: an empty list, no notice.
    prompt.clear();
    // Deleting the last listed contact leaves only the header. The one recorded prompt is the
    // confirmation question, with no "nothing found" notice.
    button(w, "cmdDelLinkMan")->click();
    QCOMPARE(w.grid()->Rows(), 1);
    QCOMPARE(prompt.texts().size(), 1); // the question only
}

void tst_mdiLinkMan::addFromElsewhereRefreshes() {
    TempHome home;
    FakePrompt prompt;
    QVERIFY(home.raw(QString::fromUtf8(kContacts)));
    mdiLinkMan w;
    selectName(w, QStringLiteral("O'Brien"));
    // As from the menu or a company window: the add form on its own.
    frmAddLinkMan form;
    prompt.onDialog([](QDialog& d) {
        gui::type(gui::need<QLineEdit>(d, "txtName"), QStringLiteral("赵六"));
        gui::click(d, "cmdSave");
    });
    QCOMPARE(Prompt::exec(form), int(QDialog::Accepted));
    QTRY_COMPARE(w.grid()->Rows(), 8);
    // The new contact is appended at row 7 while the selection stays on O'Brien.
    QCOMPARE(w.grid()->TextMatrix(7, 1), QStringLiteral("赵六"));
    QCOMPARE(w.grid()->TextMatrix(w.grid()->Row(), 1), QStringLiteral("O'Brien"));
}

void tst_mdiLinkMan::doubleClickFollowsClickEdit() {
    TempHome home;
    FakePrompt prompt;
    QVERIFY(home.raw(QString::fromUtf8(kContacts)));
    mdiLinkMan w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    Grid* grid = w.grid();
    const QPoint cell = grid->visualRect(grid->model()->index(1, 1)).center();
    // Counts DblClick signals to prove the double click reached the grid.
    QSignalSpy clicks(grid, &Grid::DblClick);
    gui::doubleClick(grid->viewport(), cell);
    QCOMPARE(clicks.size(), 1); // the double click arrived, and did nothing
    QCOMPARE(prompt.records.size(), 0);
    // With ClickEdit on, the same double click opens the edit form. Model row 1 is 王五, contact
    // number 2.
    AppSettings.ClickEdit = true;
    gui::doubleClick(grid->viewport(), cell);
    QCOMPARE(prompt.records.size(), 1);
    QCOMPARE(prompt.records.first().dialogName, QStringLiteral("frmEditLinkMan"));
    QCOMPARE(SelectedId, 2L);
}

void tst_mdiLinkMan::visitHooks() {
    TempHome home;
    FakePrompt prompt;
    QVERIFY(
        home.raw(QStringLiteral("INSERT INTO \"联系人\"(\"姓名\",\"生日提醒\") VALUES(' 张三 ','提醒');")));
    {
        mdiLinkMan w;
        w.show();
        // With no hooks set, both visit buttons are disabled. The block destroys this window
        // before the hooks are set.
        QVERIFY(!button(w, "cmdVisitList")->isEnabled());
        QVERIFY(!button(w, "cmdVisitAdd")->isEnabled());
    }
    QStringList listed, added;
    mdiLinkMan::ShowVisits = [&](const QString& name) { listed << name; };
    mdiLinkMan::AddVisit = [&](const QString& name) { added << name; };
    mdiLinkMan w;
    w.show();
    QVERIFY(button(w, "cmdVisitList")->isEnabled());
    QVERIFY(button(w, "cmdVisitAdd")->isEnabled());
    button(w, "cmdVisitList")->click();
    button(w, "cmdVisitAdd")->click();
    QCOMPARE(listed, QStringList{"张三"});
    QCOMPARE(added, QStringList{"张三"});
    // With no row selected, neither hook is called.
    w.grid()->SetRow(0);
    button(w, "cmdVisitList")->click();
    button(w, "cmdVisitAdd")->click();
    QCOMPARE(listed.size(), 1);
    QCOMPARE(added.size(), 1);
    QVERIFY(prompt.records.isEmpty());
}

void tst_mdiLinkMan::companyNeedsContact() {
    TempHome home;
    FakePrompt prompt;
    mdiLinkMan w;
    // The database has no contacts, so no row is selected.
    QCOMPARE(w.grid()->Row(), 0);
    button(w, "cmdCompany")->click();
    QCOMPARE(prompt.texts(), QStringList{"你必须先选择一个联系人！"});
    QCOMPARE(prompt.last()->caption, QStringLiteral("错误"));
}

void tst_mdiLinkMan::menuItems() {
    TempHome home;
    FakePrompt prompt;
    QVERIFY(home.raw(QString::fromUtf8(kContacts)));
    mdiTobrin& main = *mdiTobrin::instance();
    // WireContactMenu connects the main window's contact actions, which this checks are enabled.
    WireContactMenu(main);
    for (const char* name : {"mnuLinkmanList", "mnuLinkmanAdd", "mnuLinkmanEdit", "mnuLinkmanDel"})
        QVERIFY2(main.action(QString::fromLatin1(name))->isEnabled(), name);

    // The edit action opens the list window, loaded with the six contacts plus the header.
    main.action(QStringLiteral("mnuLinkmanEdit"))->trigger();
    mdiLinkMan* list = main.child<mdiLinkMan>();
    QVERIFY(list);
    QCOMPARE(list->grid()->Rows(), 7);
    main.action(QStringLiteral("mnuLinkmanList"))->trigger();
    // Triggering the list action again reuses the open window.
    QCOMPARE(main.child<mdiLinkMan>(), list);

    prompt.onDialog([&](QDialog& d) {
        QCOMPARE(d.windowTitle(), QStringLiteral("添加联系人信息"));
        gui::type(d, QStringLiteral("txtName"), QStringLiteral("菜单新人"));
        d.findChild<QPushButton*>(QStringLiteral("cmdSave"))->click();
    });
    main.action(QStringLiteral("mnuLinkmanAdd"))->trigger();
    QCOMPARE(prompt.records.last().dialogName, QStringLiteral("frmAddLinkMan"));
    // Seven contacts are the six seeded ones plus the one added from the menu.
    QCOMPARE(contacts::count(), 7);
}

namespace {
// Companies 1 and 2; staff of 2, of 22 (not 2) and of none.
void companyFixture(const TempHome& home) {
    // addCompany returns the new company number, so the two companies get 1 and 2.
    QCOMPARE(db::addCompany(QStringLiteral("甲公司")), 1L);
    QCOMPARE(db::addCompany(QStringLiteral("乙公司")), 2L);
    // The staff of company 22 must not appear for company 2, so matching has to be exact.
    QVERIFY(home.raw(QStringLiteral(
        "INSERT INTO \"联系人\"(\"姓名\",\"生日提醒\",\"企业编号\",\"所属企业\") VALUES"
        "('员工甲','不提醒',2,'乙公司'),('外人','不提醒',22,'别家'),('员工丙','不提醒',2,'乙公司'),"
        "('自由人','不提醒',NULL,NULL);")));
}
} // namespace

void tst_mdiLinkMan::companyOfContact() {
    TempHome home;
    FakePrompt prompt;
    companyFixture(home);
    mdiTobrin& main = *mdiTobrin::instance();
    mdiLinkMan* list = main.showChild<mdiLinkMan>();
    selectName(*list, QStringLiteral("员工丙"));
    button(*list, "cmdCompany")->click();
    mdiCompany* companies = main.child<mdiCompany>();
    QVERIFY(companies);
    // Only company 2, the company of 员工丙, is listed.
    QCOMPARE(gui::column(*companies->grid(), 1), QStringList{"乙公司"});
    QVERIFY(prompt.records.isEmpty());

    // No company: an empty list with the notice, not a wrong company.
    selectName(*list, QStringLiteral("自由人"));
    button(*list, "cmdCompany")->click();
    // The open company window is reused, and it shows no rows and the notice.
    QCOMPARE(main.child<mdiCompany>(), companies);
    QCOMPARE(companies->grid()->Rows(), 1);
    QCOMPARE(prompt.texts(), QStringList{"没有找到任何数据！"});
}

void tst_mdiLinkMan::staffFromCompanyList() {
    TempHome home;
    FakePrompt prompt;
    companyFixture(home);
    mdiTobrin& main = *mdiTobrin::instance();
    // Cleared first so the check below proves that WireContactMenu sets it.
    mdiCompany::ShowStaff = nullptr;
    WireContactMenu(main);
    QVERIFY(mdiCompany::ShowStaff);
    mdiCompany* companies = main.showChild<mdiCompany>();
    auto* staff = companies->findChild<QPushButton*>(QStringLiteral("cmdPersonList"));
    QVERIFY(staff->isEnabled());
    companies->grid()->SetRow(gui::rowOf(*companies->grid(), 1, QStringLiteral("乙公司")));
    staff->click();
    mdiLinkMan* list = main.child<mdiLinkMan>();
    QVERIFY(list);
    // Only the two contacts of company 2 are listed, not the one of company 22.
    QCOMPARE(gui::column(*list->grid(), 1), (QStringList{"员工甲", "员工丙"}));
    // A company without staff: the notice and an empty list.
    companies->grid()->SetRow(gui::rowOf(*companies->grid(), 1, QStringLiteral("甲公司")));
    staff->click();
    // Company 1 has no staff, so the list keeps just its header and shows the notice.
    QCOMPARE(list->grid()->Rows(), 1);
    QCOMPARE(prompt.texts(), QStringList{"没有找到任何数据！"});
}

void tst_mdiLinkMan::layout() {
    TempHome home;
    FakePrompt prompt;
    mdiLinkMan w;
    w.show();
    // Integer division gives 562 by 300 pixels.
    QCOMPARE(w.minimumSize(), QSize(8430 / 15, 4500 / 15));
    w.resize(900, 520);
    QCoreApplication::processEvents();
    QList<QPushButton*> row;
    for (const char* name :
         {"cmdAddLinkMan", "cmdEditLinkMan", "cmdDelLinkMan", "cmdVisitList", "cmdVisitAdd"})
        row << button(w, name);
    for (int i = 1; i < row.size(); ++i)
        QVERIFY(row[i - 1]->geometry().right() < row[i]->geometry().left());
    QCOMPARE(row.first()->text(), QStringLiteral("添加联系人"));
    // The last button keeps a fixed size of 88 by 30.
    QCOMPARE(row.last()->size(), QSize(88, 30));
    // The grid takes what the window gains, the buttons stay at the right edge.
    const int gridWidth = w.grid()->width();
    const int gap = w.width() - row.last()->geometry().right();
    w.resize(1000, 600);
    QCoreApplication::processEvents();
    // The 100 extra pixels of width all go to the grid, and the gap to the right edge stays the
    // same.
    QCOMPARE(w.grid()->width(), gridWidth + 100);
    QCOMPARE(w.width() - row.last()->geometry().right(), gap);
    // The grid ends above the row of buttons.
    QVERIFY(w.grid()->geometry().bottom() < row.last()->geometry().top());
}

QTEST_MAIN(tst_mdiLinkMan)
#include "tst_mdiLinkMan.moc"
