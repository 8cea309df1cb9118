/*
 * Tests the rebuild-initials menu action on a temporary home seeded with company and contact rows
 * whose stored initials partly disagree with their names. Each test snapshots both tables as text
 * rows through rowsOf, triggers the action through the wired main window, and compares the
 * recorded prompts and the tables afterwards. Cancel must change nothing. Ok must change only the
 * initials of the four mismatched rows and refresh the open lists. A refused write must leave
 * every row as it was.
 */
#include "core/ui/Grid.h"
#include "records/CompanyRecord.h"
#include "records/ContactRecord.h"
#include "tests/support/TempHome.h"
#include "tests/support/gui/FakePrompt.h"
#include "ui/company/mdiCompany.h"
#include "ui/contact/mdiLinkMan.h"
#include "ui/lists/ListsMenu.h"
#include "ui/main/mdiTobrin.h"

#include <QAction>
#include <QtTest>

namespace {
// Every row of a table as texts, the key first and Null as "<null>".
template <class Store> QList<QStringList> rowsOf() {
    // Key and values are turned into text so whole tables compare as plain string lists, Null
    // included.
    QList<QStringList> out;
    QString error;
    for (const auto& r : Store().list({}, &error)) {
        QStringList row{QString::number(r.key())};
        for (const Records::Text& v : r.values())
            row << v.value_or(QStringLiteral("<null>"));
        out << row;
    }
    // A list failure is appended as a one-field row, so it breaks the comparison instead of
    // silently giving fewer rows.
    if (!error.isEmpty())
        out << QStringList{error};
    return out;
}
} // namespace

// 系统管理 → 重新生成拼音首拼 on a file whose initials were read character by character.
class TestRebuildInitials : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void cancelChangesNothing();
    void okChangesExactlyTheWrongRows();
    void failedWriteLeavesEveryRow();

private:
    // Four wrong rows (two companies, two contacts) among rows that are right or have no name.
    void addRows();
    QList<QStringList> everything() const {
        return rowsOf<Records::CompanyStore>() + rowsOf<Records::ContactStore>();
    }
    void trigger() { m_main->action(QStringLiteral("mnuRebuildInitials"))->trigger(); }

    std::unique_ptr<TempHome> m_home;
    std::unique_ptr<FakePrompt> m_prompt;
    mdiTobrin* m_main = nullptr;
};

// The counts follow from addRows: companies 长沙银行 and 中国银行 (NULL initials), contacts 曾志伟 and 单田芳.
// The rows whose initials match, and the rows without a usable name, are not counted.
const QString kQuestion = QStringLiteral("将有 4 条记录的拼音首拼改变（企业 2 条，联系人 2 条），是否继续？");

void TestRebuildInitials::init() {
    m_home = std::make_unique<TempHome>();
    QVERIFY(m_home->ok());
    m_prompt = std::make_unique<FakePrompt>();
    m_main = mdiTobrin::instance();
    WireListsMenu(*m_main);
    addRows();
}

// The main window goes first, then the prompt is checked and dropped, and the temporary home goes
// last.
void TestRebuildInitials::cleanup() {
    delete m_main;
    m_main = nullptr;
    // A queued answer that no prompt consumed fails the test.
    QVERIFY(!m_prompt || m_prompt->allUsed());
    m_prompt.reset();
    m_home.reset();
}

void TestRebuildInitials::addRows() {
    // 厦门航空 already matches, 中国银行 has NULL initials, and '——' has empty initials. The padded
    // address must survive untouched.
    const QString companies =
        QStringLiteral("INSERT INTO [企业] ([企业名称],[名称首拼],[企业性质],[企业行业],[企业地址]) VALUES "
                       "('长沙银行','ZSYX','民营企业','金融','  留着空格  '),"
                       "('厦门航空','XMHK','国有企业','航空',NULL),"
                       "('中国银行',NULL,'国有企业','金融',NULL),"
                       "('——','','民营企业','软件',NULL);");
    // The invalid birthday and the NULL name with initials 'ABC' must both be left as they are.
    const QString contacts = QStringLiteral("INSERT INTO [联系人] ([姓名],[姓名首拼],[生日]) VALUES "
                                            "('曾志伟','CZW','不是日期'),"
                                            "('张三','ZS',NULL),"
                                            "(NULL,'ABC',NULL),"
                                            "('单田芳','DTF',NULL);");
    QString error;
    QVERIFY2(m_home->raw(companies, &error), qPrintable(error));
    QVERIFY2(m_home->raw(contacts, &error), qPrintable(error));
}

// With Cancel, only the question is shown (Question icon, Ok/Cancel buttons) and both tables are
// unchanged.
void TestRebuildInitials::cancelChangesNothing() {
    const auto before = everything();
    m_prompt->answer(Prompt::Answer::Cancel);
    trigger();
    QCOMPARE(m_prompt->texts(), QStringList{kQuestion});
    QCOMPARE(m_prompt->last()->icon, Prompt::Icon::Question);
    QCOMPARE(m_prompt->last()->buttons, Prompt::Buttons::OkCancel);
    QCOMPARE(everything(), before);
}

void TestRebuildInitials::okChangesExactlyTheWrongRows() {
    // Opening both lists first checks that the rebuild refreshes grids that are already on screen.
    auto* companies = m_main->showChild<mdiCompany>();
    auto* contacts = m_main->showChild<mdiLinkMan>();
    auto expected = everything();
    // Only the initials of the four rows change; the untrimmed address and the bad birthday stay.
    const QMap<QString, QString> right = {
        {"长沙银行", "CSYH"}, {"中国银行", "ZGYH"}, {"曾志伟", "ZZW"}, {"单田芳", "STF"}};
    // row[0] is the key and row[1] the name, so row[2] is taken to be the initials column of both
    // stores.
    for (QStringList& row : expected)
        if (right.contains(row[1]))
            row[2] = right[row[1]];

    m_prompt->answer(Prompt::Answer::Ok);
    trigger();
    QCOMPARE(m_prompt->texts(), (QStringList{kQuestion, QStringLiteral("已重新生成 4 条记录的拼音首拼。")}));
    QCOMPARE(everything(), expected);

    // The open lists show the new initials.
    auto column = [](Grid* g, int col) {
        QStringList out;
        // Row 0 is the grid header, so data starts at row 1.
        for (int r = 1; r < g->Rows(); ++r)
            out << g->TextMatrix(r, col);
        return out;
    };
    QVERIFY(column(companies->grid(), 2).contains(QStringLiteral("CSYH")));
    QVERIFY(column(contacts->grid(), 2).contains(QStringLiteral("STF")));

    // A second run finds nothing left to change and asks nothing.
    m_prompt->clear();
    trigger();
    QCOMPARE(m_prompt->texts(),
             QStringList{QStringLiteral("所有记录的拼音首拼都与名称相符，没有需要改变的记录。")});
    QCOMPARE(everything(), expected);
}

void TestRebuildInitials::failedWriteLeavesEveryRow() {
    // The last row of the write (the last contact) is refused after the companies were written.
    QString error;
    // The trigger aborts only the update of 单田芳. The companies are written before this contact, so
    // equal tables afterwards prove the whole write was undone.
    QVERIFY2(m_home->raw(QStringLiteral("CREATE TRIGGER stop_last BEFORE UPDATE ON [联系人] "
                                        "WHEN OLD.[姓名]='单田芳' BEGIN SELECT RAISE(ABORT,'refused'); END;"),
                         &error),
             qPrintable(error));
    const auto before = everything();
    m_prompt->answer(Prompt::Answer::Ok);
    trigger();
    const QStringList texts = m_prompt->texts();
    // The question comes first, then one warning naming the database error and saying nothing
    // changed.
    QCOMPARE(texts.size(), 2);
    QVERIFY2(texts[1].startsWith(QStringLiteral("重新生成拼音首拼失败：")) && texts[1].contains("refused") &&
                 texts[1].endsWith(QStringLiteral("数据库没有改动。")),
             qPrintable(texts[1]));
    QCOMPARE(m_prompt->last()->icon, Prompt::Icon::Warning);
    QCOMPARE(everything(), before);
}

QTEST_MAIN(TestRebuildInitials)
#include "tst_RebuildInitials.moc"
