// The stores against a real database file: what is written comes back exactly, Null apart from
// the empty text, filters bind their values, and a failed write leaves the file as it was.
#include "records/ClassList.h"
#include "records/ConfirmDelete.h"
#include "tests/records/RecordFixtures.h"
#include "tests/support/DbRows.h"
#include "tests/support/MessagePrompt.h"
#include "tests/support/SoundRecorder.h"
#include "tests/support/TempHome.h"

#include <QtTest>

// Registers LunarBirthday with Qt's meta-type system, so lunarBirthdayIncomplete_data can add it
// as a column and lunarBirthdayIncomplete can fetch it with QFETCH.
Q_DECLARE_METATYPE(Records::LunarBirthday)

using namespace Records;

namespace {

// The valid row of a table with one column changed, inserted and read back.
template <class R> std::optional<R> roundTrip(R r, int column, const Text& value) {
    // The record arrives by value, so only this copy gets the column under test and the caller's
    // record is left as it was.
    r.setValue(column, value);
    Store<R> store;
    const WriteResult w = store.insert(r);
    // A refused insert logs the store's message and returns an empty optional, so the caller's
    // QVERIFY(r) fails with the reason visible in the log.
    if (!w.ok) {
        qWarning("insert failed: %s", qPrintable(w.message));
        return std::nullopt;
    }
    // The row is read back by the key that insert reported; if find comes back empty, the caller's
    // QVERIFY fails here too.
    return store.find(w.key);
}

// Six texts that are awkward for SQL text handling and trimming: quotes with a statement tail,
// LIKE wildcards with a trailing backslash, an embedded NUL, 10000 repeated characters,
// bidirectional marks, and square brackets. hostileTextRoundTrip_data pairs them by index with its
// names array, so the order here matters.
QStringList hostileTexts() {
    return {QStringLiteral("O'Brien \"引号\" ''; DROP TABLE [企业];--"),     QStringLiteral("100%_完成\\"),
            QString(QStringLiteral("前")) + QChar(0) + QStringLiteral("后"), QString(10000, QChar(0x4E2D)),
            QStringLiteral("\u202E\u05D0\u05D1\u200F abc \u200E"),           QStringLiteral("[企业名称]")};
}

// Counts rows through each table's own store list(). Any name other than the two compared here
// falls through to the visit table, so a misspelt table name counts visits instead of failing.
int count(const QString& table) {
    if (table == QStringLiteral("企业"))
        return CompanyStore().list().size();
    if (table == QStringLiteral("联系人"))
        return ContactStore().list().size();
    return VisitStore().list().size();
}
} // namespace

// QtTest runs each private slot as a test function. A slot with a _data companion runs once for
// every row that companion adds.
class TestRecordStores : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void nullAndEmptyPerColumn_data();
    void nullAndEmptyPerColumn();
    void hostileTextRoundTrip_data();
    void hostileTextRoundTrip();
    void updateReplacesEveryColumn();
    void refusedRowIsNotWritten();
    void listFilters();
    void visitsOfContactByWholeName();
    void batchFailingAtThirdWritesNothing_data();
    void batchFailingAtThirdWritesNothing();
    void rowDeletedBehindStore_data();
    void rowDeletedBehindStore();
    void missingDatabaseIsReported();
    void confirmAndDeleteFlow();
    void classListsByKey();
    void lunarBirthdayFollowsItsRow();
    void lunarBirthdayIncomplete_data();
    void lunarBirthdayIncomplete();
    void lunarBirthdayAllOrNothing();
    void checkedRowWritesWhatInsertWrites();
};

// Adds a null row and an empty row for every column not skipped in each of the three tables, named
// "table column null" or "table column empty". A table with n such columns therefore yields 2n
// rows.
void TestRecordStores::nullAndEmptyPerColumn_data() {
    QTest::addColumn<QString>("table");
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("null");
    const std::pair<QString, const Table*> tables[] = {
        {QStringLiteral("企业"), &CompanyRecord::definition()},
        {QStringLiteral("联系人"), &ContactRecord::definition()},
        {QStringLiteral("拜访"), &VisitRecord::definition()}};
    // Required columns and initials (made from the name when Null) cannot be either.
    const QStringList skip = {
        QStringLiteral("企业名称"),     QStringLiteral("名称首拼"),    QStringLiteral("企业性质"),
        QStringLiteral("企业行业"),     QStringLiteral("姓名"),        QStringLiteral("姓名首拼"),
        QStringLiteral("受访人"),       QStringLiteral("责任人"),      QStringLiteral("实施人员"),
        QStringLiteral("工作开始时间"), QStringLiteral("工作结束时间")};
    // The index c is a position within Table::columns. The test function passes it both to
    // setValue and to value, so both must use the same numbering.
    for (const auto& [name, t] : tables) {
        for (int c = 0; c < t->columns.size(); ++c) {
            // Columns are skipped by name, not by index. A name in skip that a table does not have
            // is simply never matched.
            if (skip.contains(t->columns[c]))
                continue;
            for (bool null : {true, false})
                QTest::addRow("%s %s %s", qPrintable(name), qPrintable(t->columns[c]),
                              null ? "null" : "empty")
                    << name << c << null;
        }
    }
}

void TestRecordStores::nullAndEmptyPerColumn() {
    QFETCH(QString, table);
    QFETCH(int, column);
    QFETCH(bool, null);
    // Each data row creates its own TempHome before any store is built.
    TempHome home;
    QVERIFY(home.ok());
    // Text() is Null and Text("") is the empty text; the test checks that the store keeps the two
    // apart.
    const Text value = null ? Text() : Text(QStringLiteral(""));
    Text back;
    // Only the contact and visit branches look up the column kind. Every company column is
    // therefore expected to behave as text and to give "" back when "" is written.
    bool textColumn = true;
    if (table == QStringLiteral("企业")) {
        auto r = roundTrip(validCompany(), column, value);
        QVERIFY(r);
        back = r->value(column);
    } else if (table == QStringLiteral("联系人")) {
        textColumn = ContactRecord::definition().kinds[column] == Kind::Text;
        auto r = roundTrip(validContact(), column, value);
        QVERIFY(r);
        back = r->value(column);
    } else {
        textColumn = VisitRecord::definition().kinds[column] == Kind::Text;
        auto r = roundTrip(validVisit(), column, value);
        QVERIFY(r);
        back = r->value(column);
    }
    // A date or number column has no empty text: it is Null.
    QCOMPARE(show(back), show(null || !textColumn ? Text() : Text(QStringLiteral(""))));
}

// Row names come from the parallel names array, which must keep the same six entries in the same
// order as hostileTexts().
void TestRecordStores::hostileTextRoundTrip_data() {
    QTest::addColumn<QString>("text");
    const QStringList texts = hostileTexts();
    const char* names[] = {"quotes",           "like wildcards", "nul inside",
                           "10000 characters", "rtl marks",      "brackets"};
    for (int i = 0; i < texts.size(); ++i)
        QTest::newRow(names[i]) << texts[i];
}

void TestRecordStores::hostileTextRoundTrip() {
    QFETCH(QString, text);
    TempHome home;
    QVERIFY(home.ok());
    CompanyStore companies;
    // A neighbour that a wildcard or a cut-off text would also match.
    QVERIFY(companies.insert(validCompany(QStringLiteral("完成"))).ok);

    // The same text goes into both the name and the scope, so an Equals filter and a Contains
    // filter can each be tried on it below.
    CompanyRecord c = validCompany(text);
    c.setScope(text);
    const WriteResult w = companies.insert(c);
    QVERIFY2(w.ok, qPrintable(w.message));
    const auto found = companies.find(w.key);
    QVERIFY(found);
    // The expected values use trimmed(), so the store's trimming of outer whitespace is part of
    // what must round-trip.
    QCOMPARE(show(found->name()), text.trimmed());
    QCOMPARE(show(found->scope()), text.trimmed());
    // The text is passed to the filter as a value. Exactly one row must match on each of the two
    // columns, with the neighbour inserted above still present.
    const auto byName =
        companies.list({{{QStringLiteral("企业名称"), Condition::Equals, text.trimmed()}}, false, {}});
    QCOMPARE(byName.size(), 1);
    QCOMPARE(byName[0].key(), w.key);
    const auto containing =
        companies.list({{{QStringLiteral("经营范围"), Condition::Contains, text.trimmed()}}, false, {}});
    QCOMPARE(containing.size(), 1);

    // The contact and visit tables get the same text in their free-text columns, and each is read
    // back through a newly built store.
    ContactRecord p = validContact(text);
    p.setNote(text);
    const WriteResult pw = ContactStore().insert(p);
    QVERIFY2(pw.ok, qPrintable(pw.message));
    QCOMPARE(show(ContactStore().find(pw.key)->note()), text.trimmed());

    VisitRecord v = validVisit();
    v.setPlan(text);
    v.setImplementers(text);
    const WriteResult vw = VisitStore().insert(v);
    QVERIFY2(vw.ok, qPrintable(vw.message));
    const auto vb = VisitStore().find(vw.key);
    QCOMPARE(show(vb->plan()), text.trimmed());
    QCOMPARE(show(vb->implementers()), text.trimmed());
}

void TestRecordStores::updateReplacesEveryColumn() {
    TempHome home;
    QVERIFY(home.ok());
    ContactStore store;
    ContactRecord p = validContact();
    p.setBirthday(QStringLiteral("1990-2-28"));
    p.setCompanyId(QStringLiteral("3"));
    p.setCompanyName(QStringLiteral("某公司"));
    const WriteResult w = store.insert(p);
    QVERIFY(w.ok);
    ContactRecord other = validContact();
    const WriteResult w2 = store.insert(other);
    QVERIFY(w2.ok);

    auto row = store.find(w.key);
    QVERIFY(row);
    QCOMPARE(show(row->birthday()), QStringLiteral("1990-02-28"));
    QCOMPARE(show(row->companyId()), QStringLiteral("3"));
    // The setters below move columns to four different kinds of value: Null, a zero number, an
    // empty text and a padded number. This checks that update writes every column, not just the
    // non-empty ones.
    row->setBirthday(std::nullopt);
    row->setCompanyId(QStringLiteral("0"));
    row->setCompanyName(QStringLiteral(""));
    row->setMobile(QStringLiteral(" 13800000000 "));
    // update reports the key of the row it wrote, which must be the existing key and not a new
    // one.
    const WriteResult u = store.update(*row);
    QVERIFY2(u.ok, qPrintable(u.message));
    QCOMPARE(u.key, w.key);
    const auto back = store.find(w.key);
    QCOMPARE(show(back->birthday()), QStringLiteral("<null>"));
    QCOMPARE(show(back->companyId()), QStringLiteral("0"));
    QCOMPARE(show(back->companyName()), QStringLiteral(""));
    // The padding around the mobile number is trimmed on update, just as on insert.
    QCOMPARE(show(back->mobile()), QStringLiteral("13800000000"));
    // The other row is untouched.
    QCOMPARE(*store.find(w2.key), [&] {
        ContactRecord o = other;
        o.setKey(w2.key);
        return o;
    }());
}

void TestRecordStores::refusedRowIsNotWritten() {
    TempHome home;
    QVERIFY(home.ok());
    CompanyStore store;
    const int before = store.list().size();
    CompanyRecord c = validCompany();
    // A text of only spaces counts as missing for the required 企业性质 column.
    c.setKind(QStringLiteral("  "));
    const WriteResult w = store.insert(c);
    QVERIFY(!w.ok);
    // The refusal names the offending column in field and carries a fixed message.
    QCOMPARE(w.field, QStringLiteral("企业性质"));
    QCOMPARE(w.message, QStringLiteral("有*的项目为必填项目！"));
    // The row count is the same before and after, which proves nothing was written.
    QCOMPARE(store.list().size(), before);

    const WriteResult ok = store.insert(validCompany());
    QVERIFY(ok.ok);
    auto row = *store.find(ok.key);
    // Update applies the same check. Emptying the required name makes update fail, and find still
    // returns the name that validCompany() gave.
    row.setName(QStringLiteral(""));
    QVERIFY(!store.update(row).ok);
    QCOMPARE(show(store.find(ok.key)->name()), QStringLiteral("北京华信"));
}

void TestRecordStores::listFilters() {
    TempHome home;
    QVERIFY(home.ok());
    CompanyStore store;
    CompanyRecord a = validCompany(QStringLiteral("甲公司"));
    // Only a has an empty fax. The Null filter below shows that b and c keep a Null fax.
    a.setFax(QStringLiteral(""));
    CompanyRecord b = validCompany(QStringLiteral("乙_公司"));
    CompanyRecord c = validCompany(QStringLiteral("丙公司"));
    c.setKind(QStringLiteral("私营企业"));
    for (const CompanyRecord& r : {a, b, c})
        QVERIFY(store.insert(r).ok);
    auto names = [](const QVector<CompanyRecord>& rows) {
        QStringList out;
        for (const auto& r : rows)
            out << show(r.name());
        return out;
    };
    const QString fax = QStringLiteral("企业传真");
    // Equals "" matches only the empty text, and Equals std::nullopt matches only Null, so filters
    // keep the two apart just as the store does.
    QCOMPARE(names(store.list({{{fax, Condition::Equals, QStringLiteral("")}}, false, {}})),
             QStringList{QStringLiteral("甲公司")});
    // The extra parentheses around the QStringList stop the comma inside its braces from splitting
    // the QCOMPARE macro arguments.
    QCOMPARE(names(store.list({{{fax, Condition::Equals, std::nullopt}}, false, {}})),
             (QStringList{QStringLiteral("乙_公司"), QStringLiteral("丙公司")}));
    // Contains "_" matches only the name that holds a literal underscore, so the underscore is not
    // treated as a single-character wildcard.
    QCOMPARE(names(store.list(
                 {{{QStringLiteral("企业名称"), Condition::Contains, QStringLiteral("_")}}, false, {}})),
             QStringList{QStringLiteral("乙_公司")});
    // The conditions combine with AND. All three names contain 公司, but only 丙公司 is also 私营企业.
    QCOMPARE(names(store.list({{{QStringLiteral("企业性质"), Condition::Equals, QStringLiteral("私营企业")},
                                {QStringLiteral("企业名称"), Condition::Contains, QStringLiteral("公司")}},
                               false,
                               {}})),
             QStringList{QStringLiteral("丙公司")});
    QString error;
    // An unknown column yields an empty list, and through the optional error pointer a message
    // with the common error prefix.
    QVERIFY(
        store
            .list({{{QStringLiteral("没有的列"), Condition::Equals, QStringLiteral("x")}}, false, {}}, &error)
            .isEmpty());
    QVERIFY(error.startsWith(QStringLiteral("查询错误: ")));
}

void TestRecordStores::visitsOfContactByWholeName() {
    TempHome home;
    QVERIFY(home.ok());
    VisitStore store;
    // A failed insert returns -1 instead of stopping, so it shows up as a wrong key in the
    // comparison below.
    auto add = [&](const QString& visited, const QString& responsible, const QString& implementers) {
        VisitRecord v = validVisit();
        v.setVisitedPerson(visited);
        v.setResponsible(responsible);
        v.setImplementers(implementers);
        const WriteResult w = store.insert(v);
        return w.ok ? w.key : -1;
    };
    // 张三 appears in the visited, responsible and implementer columns of the first three visits.
    // The fourth visit lists 张三丰, which only begins with the name, and the fifth holds the literal
    // text 张%.
    const qint64 asVisited = add(QStringLiteral("张三"), QStringLiteral("甲"), QStringLiteral("乙"));
    const qint64 asResponsible = add(QStringLiteral("甲"), QStringLiteral("张三"), QStringLiteral("乙"));
    const qint64 asImplementer =
        add(QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("李四/张三/王五"));
    add(QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("张三丰/李四"));
    add(QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("张%"));
    QList<qint64> keys;
    // visitsOfContact must match the whole name within the slash-separated implementer list, so
    // 张三丰 does not count. The expected keys are listed in insertion order.
    for (const VisitRecord& v : store.list(visitsOfContact(QStringLiteral("张三"))))
        keys << v.key();
    QCOMPARE(keys, (QList<qint64>{asVisited, asResponsible, asImplementer}));
    // A name holding % is matched literally: 张% finds only the visit that stores that exact text,
    // and % alone finds none.
    QCOMPARE(store.list(visitsOfContact(QStringLiteral("张%"))).size(), 1);
    QCOMPARE(store.list(visitsOfContact(QStringLiteral("%"))).size(), 0);
}

// The third write fails in one of two ways: the store's own required-column check (byCheck), or
// the database refusing it through a trigger. In the engine case field is empty because no column
// is named.
void TestRecordStores::batchFailingAtThirdWritesNothing_data() {
    QTest::addColumn<bool>("byCheck");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("message");
    QTest::newRow("check") << true << "企业行业"
                           << "有*的项目为必填项目！";
    QTest::newRow("engine") << false << ""
                            << "查询错误: 拒绝第三家";
}

void TestRecordStores::batchFailingAtThirdWritesNothing() {
    QFETCH(bool, byCheck);
    QFETCH(QString, field);
    QFETCH(QString, message);
    TempHome home;
    QVERIFY(home.ok());
    CompanyStore store;
    const WriteResult existing = store.insert(validCompany(QStringLiteral("已有")));
    QVERIFY(existing.ok);
    // The trigger refuses only an insert named 第三家, so in the engine case the failure comes after
    // the first two writes of the batch have already run.
    QVERIFY(
        home.raw(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON [企业] WHEN NEW.[企业名称]='第三家' "
                                "BEGIN SELECT RAISE(ABORT, '拒绝第三家'); END;")));
    const QStringList names = {QStringLiteral("第一家"), QStringLiteral("第二家"), QStringLiteral("第三家"),
                               QStringLiteral("第四家"), QStringLiteral("第五家")};
    // An update before the failure is undone as well.
    CompanyRecord changed = *store.find(existing.key);
    changed.setAddress(QStringLiteral("新地址"));
    // Each Write pairs an Op with a record, and the batch runs them in list order.
    QVector<CompanyStore::Write> writes;
    writes = {{CompanyStore::Op::Insert, validCompany(names[0])},
              {CompanyStore::Op::Update, changed},
              {CompanyStore::Op::Insert,
               [&] {
                   CompanyRecord r = validCompany(names[2]);
                   // In the check case the third record lacks its required industry, so the store
                   // refuses it before the database sees it.
                   if (byCheck)
                       r.setIndustry(std::nullopt);
                   return r;
               }()},
              {CompanyStore::Op::Insert, validCompany(names[3])},
              {CompanyStore::Op::Insert, validCompany(names[4])}};

    const BatchResult b = store.write(writes);
    QVERIFY(!b.ok);
    // failedRecord counts from 1, so the third write reports 3.
    QCOMPARE(b.failedRecord, 3);
    QCOMPARE(b.field, field);
    QCOMPARE(b.message, message);
    // A failed batch returns no keys, not even for the writes that ran before the failure.
    QVERIFY(b.keys.isEmpty());
    const auto rows = store.list();
    // Only the existing row remains, and its address is still Null, so both the earlier insert and
    // the update were undone.
    QCOMPARE(rows.size(), 1);
    QCOMPARE(show(rows[0].address()), QStringLiteral("<null>"));

    // Without the failing row the same batch goes through whole.
    writes.remove(2);
    const BatchResult ok = store.write(writes);
    QVERIFY2(ok.ok, qPrintable(ok.message));
    // The update entry also yields a key, so four writes give four keys: one existing row plus
    // three new inserts make four rows.
    QCOMPARE(ok.keys.size(), 4);
    QCOMPARE(ok.keys[1], existing.key);
    QCOMPARE(store.list().size(), 4);
    QCOMPARE(show(store.find(existing.key)->address()), QStringLiteral("新地址"));
}

void TestRecordStores::rowDeletedBehindStore_data() {
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("updateGone");
    QTest::addColumn<QString>("deleteGone"); // %1: the key
    // For visits, %1 is filled with the deleted row's key through arg. The company and contact
    // texts have no placeholder, so arg leaves them as they are.
    QTest::newRow("company") << "企业"
                             << "查询错误: 记录已不存在"
                             << "查询错误: 记录已不存在";
    QTest::newRow("contact") << "联系人"
                             << "这个联系人已经不在数据库中（可能已被删除），修改没有保存。"
                             << "这个联系人已经不在数据库中（可能已被删除）。";
    QTest::newRow("visit") << "拜访"
                           << "查询错误: 编号为 %1 的拜访记录已不存在，无法保存。"
                           << "查询错误: 编号为 %1 的日程信息已不存在。";
}

void TestRecordStores::rowDeletedBehindStore() {
    QFETCH(QString, table);
    QFETCH(QString, updateGone);
    QFETCH(QString, deleteGone);
    TempHome home;
    QVERIFY(home.ok());
    WriteResult update;
    DeleteResult first, second;
    qint64 key = 0;
    // A generic lambda lets one body serve all three store types. The store is taken by value and
    // used for every step, and the results go into the variables captured above.
    auto run = [&](auto store, auto record, const QString& keyColumn) {
        const WriteResult w = store.insert(record);
        QVERIFY(w.ok);
        key = w.key;
        auto row = *store.find(key);
        // Raw SQL deletes the row through the table's own key column, after find has already
        // loaded it, so the store is unaware of the deletion.
        QVERIFY(home.raw(QStringLiteral("DELETE FROM [%1] WHERE [%2]=%3").arg(table, keyColumn).arg(key)));
        // Update on the vanished row must fail with gone set; find then confirms it did not bring
        // the row back.
        update = store.update(row);
        QVERIFY(!store.find(key));
        first = store.remove(key);
        // Someone else's row must not be touched by either.
        QCOMPARE(count(table), 0);
        // A new row is then inserted and removed normally, to show the store still deletes after
        // reporting a vanished row.
        const WriteResult again = store.insert(record);
        QVERIFY(again.ok);
        second = store.remove(again.key);
    };
    if (table == QStringLiteral("企业"))
        run(CompanyStore(), validCompany(), QStringLiteral("企业编号"));
    else if (table == QStringLiteral("联系人"))
        run(ContactStore(), validContact(), QStringLiteral("联系人编号"));
    else
        run(VisitStore(), validVisit(), QStringLiteral("ID"));
    QVERIFY(!update.ok);
    QVERIFY(update.gone);
    // Both messages are filled with the key of the first insert, the row that was deleted behind
    // the store.
    QCOMPARE(update.message, updateGone.arg(key));
    QCOMPARE(first.status, DeleteStatus::AlreadyGone);
    QCOMPARE(first.message, deleteGone.arg(key));
    QCOMPARE(second.status, DeleteStatus::Deleted);
    QCOMPARE(count(table), 0);
}

void TestRecordStores::missingDatabaseIsReported() {
    TempHome home;
    QVERIFY(home.ok());
    // The database file is removed after TempHome has created it. Each store call below must
    // report this instead of writing.
    QVERIFY(QFile::remove(home.db()));
    const WriteResult w = CompanyStore().insert(validCompany());
    QVERIFY(!w.ok);
    QVERIFY2(w.message.startsWith(QStringLiteral("查询错误: 数据库文件不存在")), qPrintable(w.message));
    // On a missing file, remove reports Failed, which is distinct from AlreadyGone.
    QCOMPARE(CompanyStore().remove(1).status, DeleteStatus::Failed);
    // The file still does not exist, so neither the insert nor the remove created a new one.
    QVERIFY(!QFile::exists(home.db()));
}

void TestRecordStores::confirmAndDeleteFlow() {
    TempHome home;
    QVERIFY(home.ok());
    // MessagePrompt records every prompt shown and replies with the answers queued through
    // answer(); SoundRecorder records each sound played.
    MessagePrompt prompt;
    SoundRecorder sound;
    VisitStore store;
    const WriteResult w = store.insert(validVisit());
    QVERIFY(w.ok);
    const QString question = QStringLiteral("你确定要删除编号为 %1 的日程信息吗？").arg(w.key);
    // remove is handed to confirmAndDelete, which calls it only after the user confirms.
    auto remove = [&] { return store.remove(w.key); };

    prompt.answer(Prompt::Answer::Cancel);
    // Cancel returns nullopt without deleting: the visit is still found, and exactly one prompt
    // was recorded, with the question and caption.
    QCOMPARE(confirmAndDelete(question, remove), std::nullopt);
    QVERIFY(store.find(w.key));
    QCOMPARE(prompt.records.size(), 1);
    QCOMPARE(prompt.records[0].text, question);
    QCOMPARE(prompt.records[0].caption, QStringLiteral("提示"));

    prompt.answer(Prompt::Answer::Ok);
    // Ok deletes the row and plays one sound, and the prompt count rises to two.
    QCOMPARE(confirmAndDelete(question, remove), DeleteStatus::Deleted);
    QVERIFY(!store.find(w.key));
    QCOMPARE(sound.played.size(), 1);
    QCOMPARE(prompt.records.size(), 2);

    // Two answers are queued because this call shows the question and then an error prompt for the
    // row that is already gone.
    prompt.answer(Prompt::Answer::Ok);
    prompt.answer(Prompt::Answer::Ok);
    QCOMPARE(confirmAndDelete(question, remove), DeleteStatus::AlreadyGone);
    QCOMPARE(prompt.records.size(), 4);
    // The fourth recorded prompt is VisitRecord::deleteGoneMessage for the key, shown under the 错误
    // caption.
    QCOMPARE(prompt.records[3].text, VisitRecord::deleteGoneMessage(w.key));
    QCOMPARE(prompt.records[3].caption, QStringLiteral("错误"));
    prompt.answer(Prompt::Answer::Ok);
    // With GoneReport::Silent only the question is shown, so records grow by one. No sound is
    // played for AlreadyGone in either call.
    QCOMPARE(confirmAndDelete(question, remove, GoneReport::Silent), DeleteStatus::AlreadyGone);
    QCOMPARE(prompt.records.size(), 5);
    QCOMPARE(sound.played.size(), 1);
}

// A classification list: names trimmed and required, a rename or delete touches its key alone,
// an entry deleted behind the store is reported, an unknown table refused.
void TestRecordStores::classListsByKey() {
    TempHome home;
    QVERIFY(home.ok());
    // The store is bound to one list table by name. That list may already hold entries, so the
    // checks compare against the names present beforehand.
    ClassStore store(QStringLiteral("联系人性质"));
    const QStringList before = store.names();
    // Names are trimmed, and duplicates are allowed: the second insert of the same name also
    // succeeds, and both entries appear.
    const WriteResult a = store.insert(QStringLiteral("  老客户 "));
    const WriteResult b = store.insert(QStringLiteral("老客户"));
    QVERIFY2(a.ok && b.ok, qPrintable(a.message + b.message));
    QCOMPARE(store.names(), before + QStringList({QStringLiteral("老客户"), QStringLiteral("老客户")}));

    // A name of only spaces and a tab is empty once trimmed, and is refused with field 性质名称.
    const WriteResult empty = store.insert(QStringLiteral(" \t"));
    QVERIFY(!empty.ok);
    QCOMPARE(empty.field, QStringLiteral("性质名称"));
    QCOMPARE(store.names().size(), before.size() + 2);

    // Renaming by key changes only b's entry even though a carries the same name, so the key, not
    // the name, selects the row.
    const WriteResult renamed = store.rename(b.key, QStringLiteral("O'Neil 100%"));
    QVERIFY2(renamed.ok, qPrintable(renamed.message));
    QCOMPARE(store.names().mid(before.size()),
             (QStringList{QStringLiteral("老客户"), QStringLiteral("O'Neil 100%")}));

    QCOMPARE(store.remove(a.key).status, DeleteStatus::Deleted);
    // Removing the same key a second time gives AlreadyGone. A rename of that key afterwards fails
    // with gone set.
    const DeleteResult gone = store.remove(a.key);
    QCOMPARE(gone.status, DeleteStatus::AlreadyGone);
    QCOMPARE(gone.message, QStringLiteral("查询错误: 记录已不存在"));
    const WriteResult renameGone = store.rename(a.key, QStringLiteral("新名"));
    QVERIFY(!renameGone.ok && renameGone.gone);
    QCOMPARE(store.names().mid(before.size()), QStringList(QStringLiteral("O'Neil 100%")));

    // The other lists are untouched, and a table that is no list is refused.
    QVERIFY(!ClassStore::isClassList(QStringLiteral("企业")));
    // Both the static check and an insert through the constructor refuse a non-list table, and the
    // company table stays empty.
    QVERIFY(!ClassStore(QStringLiteral("企业")).insert(QStringLiteral("x")).ok);
    QCOMPARE(CompanyStore().list().size(), 0);
}

namespace {
// Builds a LunarBirthday field by field. For a valid row the tests below keep gregorian equal to
// the contact's 生日.
LunarBirthday lunar(int year, int month, bool leap, int day, const QString& gregorian) {
    LunarBirthday b;
    b.year = year;
    b.month = month;
    b.leap = leap;
    b.day = day;
    b.gregorian = gregorian;
    return b;
}

// Counts rows of the [农历生日] table directly, bypassing the stores, to see whether a side row
// exists.
int sideRows() {
    return db::count(QStringLiteral("select * from [农历生日]"));
}
} // namespace

void TestRecordStores::lunarBirthdayFollowsItsRow() {
    TempHome home;
    ContactStore store;
    ContactRecord c = validContact();
    c.setBirthday(QStringLiteral("2020-06-01"));
    // A leap month is used, so the leap flag is also part of what must come back equal.
    c.setLunarBirthday(lunar(2020, 4, true, 10, QStringLiteral("2020-06-01")));
    const WriteResult w = store.insert(c);
    QVERIFY2(w.ok, qPrintable(w.message));
    // The key is copied into c, so whole-record equality with what find and list return also
    // covers the lunar birthday.
    c.setKey(w.key);
    QVERIFY(store.find(w.key) == c);
    const QVector<ContactRecord> listed = store.list();
    QCOMPARE(listed.size(), 1);
    QVERIFY(listed.first() == c);
    // A contact without one, listed after it, does not take it over.
    QVERIFY(store.insert(validContact(QStringLiteral("李四"))).ok);
    // list() attaches lunar birthdays row by row, and the contact added second gets none.
    QVERIFY(!store.list().last().lunarBirthday());

    // 生日 changed by another program: the lunar date no longer holds and is not read.
    QVERIFY(home.raw(QStringLiteral("UPDATE [联系人] SET [生日]='2020-07-01' WHERE rowid=%1").arg(w.key)));
    // Once 生日 is out of step, find and list both drop the lunar birthday. Restoring 生日 brings it
    // back, so the match is checked on every read.
    QVERIFY(!store.find(w.key)->lunarBirthday());
    QVERIFY(!store.list().first().lunarBirthday());
    QVERIFY(home.raw(QStringLiteral("UPDATE [联系人] SET [生日]='2020-06-01' WHERE rowid=%1").arg(w.key)));
    QVERIFY(store.find(w.key)->lunarBirthday());

    // A write whose 生日 is not the lunar date's drops the side row, as does a Gregorian one.
    ContactRecord moved = c;
    moved.setBirthday(QStringLiteral("2020-06-02"));
    // The update writes a 生日 that differs from the lunar date's Gregorian date, which removes the
    // side row. Writing c again recreates it.
    QVERIFY(store.update(moved).ok);
    QCOMPARE(sideRows(), 0);
    QVERIFY(store.update(c).ok);
    QCOMPARE(sideRows(), 1);
    ContactRecord gregorian = c;
    gregorian.setLunarBirthday(std::nullopt);
    // Clearing the lunar birthday on update also removes the side row.
    QVERIFY(store.update(gregorian).ok);
    QCOMPARE(sideRows(), 0);
    QVERIFY(store.update(c).ok);
    // Deleting the contact removes its side row as well.
    QVERIFY(store.remove(w.key).status == DeleteStatus::Deleted);
    QCOMPARE(sideRows(), 0);
}

// Four ways a lunar birthday is incomplete or inconsistent: month 13, day 31, no Gregorian date in
// the lunar record, and no 生日 on the contact.
void TestRecordStores::lunarBirthdayIncomplete_data() {
    QTest::addColumn<LunarBirthday>("birthday");
    QTest::addColumn<QString>("gregorian");
    QTest::newRow("month 13") << lunar(1990, 13, false, 1, QStringLiteral("1990-03-03"))
                              << QStringLiteral("1990-03-03");
    QTest::newRow("day 31") << lunar(1990, 3, false, 31, QStringLiteral("1990-03-03"))
                            << QStringLiteral("1990-03-03");
    QTest::newRow("no Gregorian date") << lunar(1990, 3, false, 8, QString()) << QStringLiteral("1990-03-03");
    QTest::newRow("no 生日") << lunar(1990, 3, false, 8, QStringLiteral("1990-03-03")) << QString();
}

void TestRecordStores::lunarBirthdayIncomplete() {
    QFETCH(LunarBirthday, birthday);
    QFETCH(QString, gregorian);
    TempHome home;
    ContactRecord c = validContact();
    // The last data row passes an empty QString here, which is the case named no 生日.
    c.setBirthday(textOrNull(gregorian));
    c.setLunarBirthday(birthday);
    const WriteResult w = ContactStore().insert(c);
    // Each case must be refused with field 生日, leaving both the contact table and the side table
    // empty.
    QVERIFY(!w.ok);
    QCOMPARE(w.field, QStringLiteral("生日"));
    QCOMPARE(count(QStringLiteral("联系人")), 0);
    QCOMPARE(sideRows(), 0);
}

void TestRecordStores::lunarBirthdayAllOrNothing() {
    TempHome home;
    ContactRecord c = validContact();
    c.setBirthday(QStringLiteral("1990-04-03"));
    c.setLunarBirthday(lunar(1990, 3, false, 8, QStringLiteral("1990-04-03")));
    // The side row cannot be written: the contact's row is not written either.
    QVERIFY(home.raw(QStringLiteral("CREATE TRIGGER [拒绝] BEFORE INSERT ON [农历生日] BEGIN SELECT "
                                    "RAISE(ABORT, '磁盘已满'); END")));
    const WriteResult w = ContactStore().insert(c);
    QVERIFY(!w.ok);
    // The contact row and its side row are written as one unit: the trigger's text appears in the
    // message, and no contact row remains.
    QVERIFY2(w.message.contains(QStringLiteral("磁盘已满")), qPrintable(w.message));
    QCOMPARE(count(QStringLiteral("联系人")), 0);
    // The trigger is dropped so that the batch below fails only on bad.
    QVERIFY(home.raw(QStringLiteral("DROP TRIGGER [拒绝]")));

    // A batch that fails at its second write takes the first contact's side row back with it.
    ContactRecord bad = validContact(QStringLiteral(""));
    // The stores are built on batch.db() so every write shares the batch. A false return undoes
    // all of it, and failedRecord 2 points at the insert of bad.
    const BatchResult b = writeBatch([&](Batch& batch) {
        ContactStore people(batch.db());
        // && stops at the first failing insert, so bad is tried only after c has succeeded.
        return people.insert(c, batch) && people.insert(bad, batch);
    });
    QVERIFY(!b.ok);
    QCOMPARE(b.failedRecord, 2);
    QCOMPARE(count(QStringLiteral("联系人")), 0);
    // Both c's contact row and its side row were undone with the batch.
    QCOMPARE(sideRows(), 0);
}

// A row checked once and written later from its packed form lands as the same row written
// through insert: Null apart from "", numbers and dates in stored form, hostile texts intact; a
// failing write among them undoes the batch.
void TestRecordStores::checkedRowWritesWhatInsertWrites() {
    TempHome home;
    QVERIFY(home.ok());
    const WriteResult company = CompanyStore().insert(validCompany());
    QVERIFY(company.ok);
    QVector<ContactRecord> rows;
    // Each hostile text is used as the name and, with two leading spaces, as the note, so the
    // note's trimming is compared as well.
    for (const QString& text : hostileTexts()) {
        ContactRecord r = validContact(text);
        r.setNote(QStringLiteral("  ") + text);
        rows << r;
    }
    // sparse mixes an empty note, a padded date without zero padding, and a Null duty.
    ContactRecord sparse = validContact(QStringLiteral("张三"));
    sparse.setNote(QStringLiteral(""));
    sparse.setBirthday(QStringLiteral(" 1990-2-3 "));
    sparse.setDuty(std::nullopt);
    rows << sparse;
    // The column index of 企业编号 lets the checked path put the company key in at write time instead
    // of in the record.
    const int companyColumn = ContactRecord::definition().column(QStringLiteral("企业编号"));

    QVector<qint64> viaInsert, viaChecked;
    // Each row is copied, so the company id set here does not reach rows, which are checked below
    // without it.
    for (ContactRecord r : rows) {
        r.setCompanyId(QString::number(company.key));
        const WriteResult w = ContactStore().insert(r);
        QVERIFY2(w.ok, qPrintable(w.message));
        viaInsert << w.key;
    }
    QVector<CheckedRow> checked(rows.size());
    for (int i = 0; i < rows.size(); ++i) {
        ContactRecord r = rows[i];
        // check returns a value that tests false when the row passes, and it fills checked[i] with
        // the row's packed form.
        QVERIFY(!ContactStore::check(r, &checked[i]));
    }
    const BatchResult b = writeBatch([&](Batch& batch) {
        ContactStore store(batch.db());
        for (const CheckedRow& row : checked) {
            qint64 key = 0;
            // The last two arguments put company.key into the 企业编号 column, matching what
            // setCompanyId did on the insert path.
            if (!store.insert(row, batch, &key, companyColumn, company.key))
                return false;
            viaChecked << key;
        }
        return true;
    });
    QVERIFY2(b.ok, qPrintable(b.message));
    QCOMPARE(viaChecked.size(), rows.size());
    for (int i = 0; i < rows.size(); ++i) {
        // Column by column, the row written from the packed form must show the same as the row
        // written through insert, including Null versus "".
        const auto a = ContactStore().find(viaInsert[i]), c = ContactStore().find(viaChecked[i]);
        QVERIFY(a && c);
        for (int col = 0; col < a->values().size(); ++col)
            QCOMPARE(show(c->value(col)), show(a->value(col)));
    }

    const int before = count(QStringLiteral("联系人"));
    // The trigger refuses 张三, the name of sparse, the last checked row. The failure therefore
    // comes at the final write, after the six others have run.
    QVERIFY(home.raw(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON [联系人] WHEN NEW.[姓名]='张三' "
                                    "BEGIN SELECT RAISE(ABORT, '拒绝张三'); END;")));
    const BatchResult failed = writeBatch([&](Batch& batch) {
        ContactStore store(batch.db());
        for (const CheckedRow& row : checked)
            if (!store.insert(row, batch))
                return false;
        return true;
    });
    QVERIFY(!failed.ok);
    // Six hostile rows plus sparse make seven, so failedRecord is 7.
    QCOMPARE(failed.failedRecord, int(checked.size()));
    QVERIFY(failed.message.contains(QStringLiteral("拒绝张三")));
    // Every earlier insert in the failed batch is undone, so the count equals before.
    QCOMPARE(count(QStringLiteral("联系人")), before);
}

// QTEST_GUILESS_MAIN supplies a main without a GUI application. The moc include is needed because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestRecordStores)
#include "tst_RecordStores.moc"
