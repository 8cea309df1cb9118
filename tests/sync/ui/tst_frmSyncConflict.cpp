// The conflict window: choices per field and per card, across several conflicts, what is left
// open; the delete question's words and answers; and a conflict answered in the window reaching
// both sides through the runner's worker thread (a real Radicale).
#include "core/Database.h"
#include "core/modDBCommand.h"
#include "records/ContactRecord.h"
#include "sync/SyncRunner.h"
#include "sync/SyncState.h"
#include "sync/ui/SyncQuestions.h"
#include "sync/ui/frmSyncConflict.h"
#include "tests/support/Radicale.h"
#include "tests/support/TempHome.h"
#include "tests/support/gui/FakePrompt.h"
#include "tests/support/gui/Gui.h"

#include <QComboBox>
#include <QLabel>
#include <QSignalSpy>
#include <QTableWidget>
#include <QtTest>

using gui::need;
using Sync::Conflict;

namespace {

// Builds one card with three fields where 姓名 agrees and 手机号码 and 职务 differ between the local and
// server sides. Every choice starts as Open, so a card is undecided until its differing fields are
// chosen.
Conflict conflict(const QString& title, qint64 key) {
    Conflict c;
    c.localKey = key;
    c.title = title;
    c.fields = {QStringLiteral("姓名"), QStringLiteral("手机号码"), QStringLiteral("职务")};
    c.local = {title, QStringLiteral("13700000000"), QStringLiteral("经理")};
    c.server = {title, QStringLiteral("13900000000"), QStringLiteral("总监")};
    // Only fields marked as differing get a choice box. Because index 0 is false, the window has
    // no cboChoice0, which choicesApplied checks.
    c.differs = {false, true, true};
    c.choices = QVector<Conflict::Choice>(3, Conflict::Open);
    return c;
}

// Selects the choice by setting the row's combo index to the enum's numeric value, so the combo's
// items must follow the order of Conflict::Choice. Only a differing row has a combo to find.
void choose(const QDialog& d, int row, Conflict::Choice choice) {
    need<QComboBox>(d, QStringLiteral("cboChoice%1").arg(row))->setCurrentIndex(int(choice));
}

} // namespace

class tst_frmSyncConflict : public QObject {
    Q_OBJECT

private slots:
    // Side by side, the differing fields with a choice; per field on the first card, 全部用服务器
    // on the second; 确定 gives the choices back.
    void choicesApplied() {
        // Catches any message box. choicesApplied expects none, because both cards are fully
        // decided before 确定.
        FakePrompt prompt;
        frmSyncConflict d({conflict(QStringLiteral("张三"), 1), conflict(QStringLiteral("李四"), 2)});
        d.show();
        auto* grid = need<QTableWidget>(d, QStringLiteral("grdFields"));
        // There is one row per field, including the agreeing 姓名. Column 1 holds the local value
        // and column 2 the server's.
        QCOMPARE(grid->rowCount(), 3);
        QCOMPARE(grid->item(1, 1)->text(), QStringLiteral("13700000000"));
        QCOMPARE(grid->item(1, 2)->text(), QStringLiteral("13900000000"));
        QVERIFY(!d.findChild<QComboBox*>(QStringLiteral("cboChoice0"))); // 姓名 agrees
        QVERIFY(gui::text(d, QStringLiteral("lblTitle")).contains(QStringLiteral("1 / 2：张三")));
        // Focus is compared only after the window is active. The first differing row's combo is
        // expected to take focus, since row 0 has no combo.
        QVERIFY(QTest::qWaitForWindowActive(&d));
        QCOMPARE(QApplication::focusWidget(), d.findChild<QComboBox*>(QStringLiteral("cboChoice1")));

        choose(d, 1, Conflict::Server);
        choose(d, 2, Conflict::Local);
        // Moving to the second card must keep the first card's choices, which the return to it
        // below confirms.
        gui::click(d, QStringLiteral("cmdNext"));
        QVERIFY(gui::text(d, QStringLiteral("lblTitle")).contains(QStringLiteral("2 / 2：李四")));
        // 全部用服务器 sets both differing fields of the second card to Server, as out[1] shows.
        gui::click(d, QStringLiteral("cmdAllServer"));
        // Back on the first card its choices are still there.
        gui::click(d, QStringLiteral("cmdPrevious"));
        QCOMPARE(need<QComboBox>(d, QStringLiteral("cboChoice1"))->currentIndex(), int(Conflict::Server));
        gui::click(d, QStringLiteral("cmdOK"));
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QVERIFY(prompt.records.isEmpty());
        // The cards come back in the order they were given, each carrying its choices.
        const QList<Conflict>& out = d.conflicts();
        QCOMPARE(out[0].choices[1], Conflict::Server);
        QCOMPARE(out[0].choices[2], Conflict::Local);
        QVERIFY(out[0].resolved());
        QCOMPARE(out[1].choices[1], Conflict::Server);
        QCOMPARE(out[1].choices[2], Conflict::Server);
    }

    // 确定 with a card left undecided asks; yes leaves it open, no stays in the window.
    void undecidedLeftOpen() {
        FakePrompt prompt;
        frmSyncConflict d({conflict(QStringLiteral("张三"), 1), conflict(QStringLiteral("李四"), 2)});
        d.show();
        gui::click(d, QStringLiteral("cmdAllLocal")); // the first, then on to the second
        QVERIFY(gui::text(d, QStringLiteral("lblTitle")).contains(QStringLiteral("李四")));
        // Answers are queued before the click that raises the question. This No is taken by the
        // first 确定 and the Yes below by the second.
        prompt.answer(Prompt::Answer::No);
        gui::click(d, QStringLiteral("cmdOK"));
        // No keeps the window open instead of accepting it.
        QVERIFY(d.isVisible());
        // The count is 1 because cmdAllLocal decided the first card, leaving only 李四 open.
        QVERIFY(prompt.last()->text.contains(QStringLiteral("还有 1 处冲突没有选完")));
        prompt.answer(Prompt::Answer::Yes);
        gui::click(d, QStringLiteral("cmdOK"));
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QVERIFY(d.conflicts()[0].resolved());
        QVERIFY(!d.conflicts()[1].resolved());
        QVERIFY(prompt.allUsed());
    }

    // Each message-box answer maps to one Deletions outcome: Yes to Delete, No to Keep, and Cancel
    // to Later.
    void deletionQuestion_data() {
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("expected");
        QTest::newRow("yes deletes") << int(Prompt::Answer::Yes) << int(Sync::Questions::Deletions::Delete);
        QTest::newRow("no keeps") << int(Prompt::Answer::No) << int(Sync::Questions::Deletions::Keep);
        QTest::newRow("cancel waits")
            << int(Prompt::Answer::Cancel) << int(Sync::Questions::Deletions::Later);
    }
    void deletionQuestion() {
        QFETCH(int, answer);
        QFETCH(int, expected);
        FakePrompt prompt;
        // The answer is queued before the call, because confirmDeletions gives its outcome as its
        // return value.
        prompt.answer(Prompt::Answer(answer));
        QWidget parent;
        SyncQuestions q(&parent);
        const QList<Sync::Deletion> rows{{Sync::RowKind::Contact, 1, QStringLiteral("张三")},
                                         {Sync::RowKind::Contact, 2, QStringLiteral("李四")},
                                         {Sync::RowKind::Contact, 3, QStringLiteral("王五")}};
        QCOMPARE(int(q.confirmDeletions(rows)), expected);
        const auto* m = prompt.last();
        // Three rows give the count 3 in the question. A name from the middle row must also
        // appear, so the text lists names, not only the count.
        QVERIFY(m->text.startsWith(QStringLiteral("服务器上删除了 3 位联系人，也在本机删除？")));
        QVERIFY(m->text.contains(QStringLiteral("李四")));
        QCOMPARE(m->buttons, Prompt::Buttons::YesNoCancel);
    }

    // A sync on the runner's thread meets a conflict; the window answers 全部用服务器; the
    // server's value is then here and stays on the server.
    void answeredThroughTheRunner() {
        // The test is skipped when a real Radicale can't be run, and it fails if the server won't
        // start.
        Radicale server;
        if (!server.skipReason().isEmpty())
            QSKIP(qPrintable(server.skipReason()));
        QVERIFY2(server.start(), qPrintable(server.error()));
        const QString book = server.makeAddressBook(QStringLiteral("contacts"), QStringLiteral("联系人"));
        TempHome home(TempHome::Demo);
        QVERIFY(home.ok());
        const Sync::Target target{server.url(), server.user(), server.password(), book, QString()};

        FakePrompt prompt;
        QWidget window;
        Sync::Runner runner;
        SyncQuestions questions(&window);
        runner.setQuestions(&questions);
        QSignalSpy finished(&runner, &Sync::Runner::finished);
        // The first sync only brings the demo contacts to the server, so that each one gets a
        // server resource and stored sync state.
        QVERIFY(runner.start(target));
        QVERIFY(finished.wait(60000));
        QVERIFY2(runner.lastReport().ok, qPrintable(runner.lastReport().summary()));

        // Finds the first contact's server address through the sync state stored for the address
        // book, matching on the local key.
        Records::ContactRecord c = Records::ContactStore().list().first();
        QList<Sync::ResourceRecord> states;
        QString e;
        QVERIFY(Sync::ResourceStore().ofCollection(book, &states, &e));
        QString href;
        for (const auto& s : states)
            if (s.local() == c.key())
                href = *s.href();
        QByteArray card, etag;
        QCOMPARE(server.get(href, &card, &etag), 200);
        // Changes the server side: an existing TITLE value gets 服务器 in front (for example TITLE:经理
        // becomes TITLE:服务器经理), and a card without TITLE gets one added. The PUT sends the etag
        // just read and must get a 2xx status.
        card.replace("TITLE:", "TITLE:服务器");
        if (!card.contains("TITLE:"))
            card.replace("END:VCARD", "TITLE:服务器\r\nEND:VCARD");
        QCOMPARE(server.put(href, card, nullptr, etag) / 100, 2);
        // The same field now differs on both sides since the last sync, which makes the second
        // sync meet a conflict.
        c.setDuty(QStringLiteral("本机职务"));
        QVERIFY(Records::ContactStore().update(c).ok);

        QString seenTitle;
        // Runs when the conflict window is shown while the runner works on its thread. It records
        // the card's title, then answers 全部用服务器 and 确定.
        prompt.onDialog([&](QDialog& d) {
            seenTitle = gui::text(d, QStringLiteral("lblTitle"));
            gui::click(d, QStringLiteral("cmdAllServer"));
            gui::click(d, QStringLiteral("cmdOK"));
        });
        QVERIFY(runner.start(target));
        // running() being true right after start() shows that the sync goes on in the background
        // and not inside start().
        QVERIFY(runner.running());
        QVERIFY(finished.wait(60000));
        QVERIFY(prompt.allUsed());
        QVERIFY(seenTitle.contains(*c.name()));
        const Sync::Report& r = runner.lastReport();
        QVERIFY2(r.ok, qPrintable(r.summary()));
        // One conflict is met and none is left open, because the window decided it.
        QCOMPARE(r.conflicts, 1);
        QVERIFY(r.openConflicts.isEmpty());
        // The server's TITLE reaches the local duty field, so the local value has to start with
        // 服务器.
        const QString duty = *Records::ContactStore().find(c.key())->duty();
        QVERIFY2(duty.startsWith(QStringLiteral("服务器")), qPrintable(duty));
        QByteArray after;
        QCOMPARE(server.get(href, &after), 200);
        // The server card must not contain the local value, so the server's side also stayed on
        // the server.
        QVERIFY(!after.contains(QStringLiteral("本机职务").toUtf8()));
    }
};

QTEST_MAIN(tst_frmSyncConflict)
#include "tst_frmSyncConflict.moc"
