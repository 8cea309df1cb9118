// tobrin sync as a user runs it: its statuses, the settings it keeps, conflicts listed and never
// decided, deletions from the server only with --yes, the server's refusal in plain words, --help.
#include "core/Database.h"
#include "core/modDBCommand.h"
#include "records/ContactRecord.h"
#include "sync/SyncSettings.h"
#include "sync/SyncState.h"
#include "tests/support/Radicale.h"
#include "tests/support/RunTobrin.h"
#include "tests/support/TempHome.h"

#include <QTest>

using Records::ContactRecord;
using Records::ContactStore;

class tst_SyncCommand : public QObject {
    Q_OBJECT

    std::unique_ptr<Radicale> server;
    std::unique_ptr<TempHome> home;
    QString book, passwordFile;

    // Builds the server before the home. A non-empty skip reason goes back through why, so READY()
    // skips; any later failure returns false with why empty, so READY() fails instead. The
    // password file holds the password and a newline, and the result is false when no address book
    // was made.
    bool ready(QString* why) {
        server = std::make_unique<Radicale>();
        if (!server->skipReason().isEmpty()) {
            *why = server->skipReason();
            return false;
        }
        home = std::make_unique<TempHome>(TempHome::Demo);
        if (!home->ok() || !server->start())
            return false;
        book = server->makeAddressBook(QStringLiteral("contacts"), QStringLiteral("联系人"));
        passwordFile = home->file(QStringLiteral("dav-password.txt"));
        QFile f(passwordFile);
        if (!f.open(QIODevice::WriteOnly))
            return false;
        f.write(server->password().toUtf8() + "\n");
        return !book.isEmpty();
    }

    // Each run names the test home with --home, and the test's own arguments follow it.
    TobrinRun sync(const QStringList& more = {}) {
        return runTobrin(QStringList{QStringLiteral("sync"), QStringLiteral("--home"), home->path()} + more);
    }
    // The full account a first run needs; later runs pass only --password-file and rely on the
    // saved settings.
    QStringList account() const {
        return {QStringLiteral("--url"),           server->url().toString(),
                QStringLiteral("--user"),          server->user(),
                QStringLiteral("--password-file"), passwordFile,
                QStringLiteral("--addressbook"),   book};
    }
    // Gives the href of the first resource in the address book's state linked to key; when none
    // matches it returns the lookup's error text, which is empty if the lookup succeeded.
    QString hrefOf(qint64 key) {
        QList<Sync::ResourceRecord> states;
        QString e;
        Sync::ResourceStore().ofCollection(book, &states, &e);
        for (const auto& s : states)
            if (s.local() == key)
                return *s.href();
        return e;
    }

// QSKIP and QFAIL return from the function they expand in, so READY() must sit directly in a test
// slot, not in a helper.
#define READY()                                                                                              \
    {                                                                                                        \
        QString why;                                                                                         \
        if (!ready(&why)) {                                                                                  \
            if (!why.isEmpty())                                                                              \
                QSKIP(qPrintable(why));                                                                      \
            QFAIL("no server or database");                                                                  \
        }                                                                                                    \
    }

private slots:
    // Runs after every test function, so no settings or sync state carry over; the home goes
    // before the server.
    void cleanup() {
        home.reset();
        server.reset();
    }

    void help() {
        QTemporaryDir empty; // no data file is needed
        const TobrinRun r = runTobrin(
            {QStringLiteral("sync"), QStringLiteral("--help"), QStringLiteral("--home"), empty.path()});
        QCOMPARE(r.status, 0);
        // Each word is checked on its own and given as the failure message, so a failing run names
        // the word the help lacks.
        for (const char* word : {"--url", "--user", "--password-file", "--addressbook", "--calendar", "--yes",
                                 "--home", "密钥存储", "冲突", "退出状态"})
            QVERIFY2(r.out.contains(QString::fromUtf8(word)), word);
    }

    // What a run needs and is missing, in plain words, status 2.
    void refused_data() {
        // Each row pairs the arguments after "sync --home" with text that must appear on standard
        // error.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        QTest::newRow("no server") << QStringList{} << "没有设置同步服务器";
        QTest::newRow("not a url") << QStringList{"--url", "dav.example.com"}
                                   << "应以 https:// 或 http:// 开头";
        // Server, user and address book are given but no --password-file, so the run has nowhere
        // to read a password from.
        QTest::newRow("no password") << QStringList{"--url", "http://127.0.0.1:1/", "--user",
                                                    "a",     "--addressbook",       "/a/b/"}
                                     << "没有可用的密钥存储，请用 --password-file 给出密码";
        QTest::newRow("unknown option") << QStringList{"--force"} << "不认识的参数 --force";
    }
    // No server is started: every row must be refused before any connection, so only a demo home
    // is made.
    void refused() {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        home = std::make_unique<TempHome>(TempHome::Demo);
        QVERIFY(home->ok());
        const TobrinRun r = sync(args);
        QCOMPARE(r.status, 2);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
    }

    void wrongPassword() {
        READY();
        // WriteOnly truncates the password ready() wrote, and close() flushes the wrong one before
        // the run reads the file.
        QFile f(passwordFile);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not-the-password\n");
        f.close();
        const TobrinRun r = sync(account());
        QCOMPARE(r.status, 2);
        QVERIFY2(r.err.contains(QStringLiteral("服务器拒绝了用户名或密码")), qPrintable(r.err));
    }

    // The first run keeps the account and the address book as the settings; a later run needs
    // only the password; a conflict is listed, left alone on both sides, status 1.
    void settingsKeptAndConflictsListed() {
        READY();
        TobrinRun r = sync(account());
        QVERIFY2(r.status == 0, qPrintable(r.out + r.err));
        QVERIFY(r.out.contains(QStringLiteral("上传")));
        Sync::Settings saved;
        QString e;
        QVERIFY(Sync::readSettings(&saved, &e));
        QCOMPARE(saved.server, server->url().toString());
        QCOMPARE(saved.user, server->user());
        QCOMPARE(saved.addressBook, book);
        QVERIFY(saved.lastSuccess.isValid());

        ContactRecord c = ContactStore().list().first();
        const QString href = hrefOf(c.key());
        QByteArray card, etag;
        QCOMPARE(server->get(href, &card, &etag), 200);
        // Replaces the prefix plus the old number's UTF-8 bytes, so for an 11-digit number 14 + 11
        // = 25 bytes become the new TEL line.
        card.replace(card.indexOf("TEL;TYPE=cell:"),
                     int(strlen("TEL;TYPE=cell:")) + c.mobile()->toUtf8().size(),
                     "TEL;TYPE=cell:13911112222");
        // The stored etag goes with the write; any 2xx status counts as success.
        QCOMPARE(server->put(href, card, nullptr, etag) / 100, 2);
        c.setMobile(QStringLiteral("13700003333"));
        QVERIFY(ContactStore().update(c).ok);
        // Closes this process's shared connection before the command runs against the same
        // database.
        Database::closeShared();

        // Server, user and address book come from the settings the first run saved.
        r = sync({QStringLiteral("--password-file"), passwordFile});
        QVERIFY2(r.status == 1, qPrintable(r.out + r.err));
        QVERIFY2(r.out.contains(QStringLiteral("冲突：%1").arg(*c.name())), qPrintable(r.out));
        QVERIFY2(r.out.contains(QStringLiteral("手机号码：本机 “13700003333”，服务器 “13911112222”")),
                 qPrintable(r.out));
        // Neither side was changed by the conflict: the local mobile and the server card keep
        // their own numbers.
        QCOMPARE(ContactStore().find(c.key())->mobile(), QStringLiteral("13700003333"));
        QByteArray after;
        QCOMPARE(server->get(href, &after), 200);
        QVERIFY(after.contains("13911112222"));
    }

    // Deleted on the server: listed and kept without --yes (status 1), deleted with it.
    void deletionsOnlyWithYes() {
        READY();
        QCOMPARE(sync(account()).status, 0);
        const ContactRecord c = ContactStore().list().first();
        QCOMPARE(server->remove(hrefOf(c.key())) / 100, 2);
        Database::closeShared();
        TobrinRun r = sync({QStringLiteral("--password-file"), passwordFile});
        QVERIFY2(r.status == 1, qPrintable(r.out + r.err));
        QVERIFY2(r.out.contains(QStringLiteral("服务器上已删除，本机保留：%1").arg(*c.name())),
                 qPrintable(r.out));
        QVERIFY(ContactStore().find(c.key()));
        // The find() above used the shared connection again, so it is closed once more before the
        // next run.
        Database::closeShared();
        r = sync({QStringLiteral("--password-file"), passwordFile, QStringLiteral("--yes")});
        QVERIFY2(r.status == 0, qPrintable(r.out + r.err));
        QVERIFY(!ContactStore().find(c.key()));
    }
};

// QTEST_MAIN supplies main(); the moc include is needed because the Q_OBJECT class is defined in
// this .cpp.
QTEST_MAIN(tst_SyncCommand)
#include "tst_SyncCommand.moc"
