// `tobrin import` as a user runs it: the built program in a process of its own on a temporary
// home, its exit status, its report and what it left in the file.
#include "core/Database.h"
#include "records/Migrations.h"
#include "security/PasswordCodec.h"
#include "tests/support/RunTobrin.h"
#include "tests/support/SchemaPeek.h"
#include "tests/support/TempHome.h"

#include <QFile>
#include <QLockFile>
#include <QTest>

namespace {

// Writes the bytes into the temporary home and returns the full path. If the file cannot be opened
// or the write is short, it returns an empty string, and the import is then given that empty path.
QString write(const TempHome& home, const QString& name, const QByteArray& bytes) {
    QFile f(home.file(name));
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return QString();
    return f.fileName();
}

// Full path of a sample file shipped with the tests, read in place and never copied into the home.
QString data(const QString& name) {
    return QStringLiteral(TOBRIN_TEST_DATA "/") + name;
}

// Returns the first value of the first column the query returns, as an int. An empty result
// becomes 0, because the value of a missing row converts to 0.
int count(const TempHome& home, const QString& sql) {
    return SchemaPeek::column(home.db(), sql).value(0).toInt();
}

// Two contacts, and only the first names a company, so the report expects one new company and no
// skips.
const QByteArray kCsv = "姓名,手机号码,所属单位\n张伟,13800138000,华东贸易\n李娜,13911112222,\n";

} // namespace

class tst_CommandLine : public QObject {
    Q_OBJECT
private slots:
    // TOBRIN_BIN must point at the built program, since every test runs it as a child process.
    void initTestCase() { QVERIFY(QFile::exists(qEnvironmentVariable("TOBRIN_BIN"))); }

    void importsThenNothingNew() {
        TempHome home;
        const QString csv = write(home, QStringLiteral("客户.csv"), kCsv);
        // Database::closeShared is called before each child run in this file, after any setup in
        // the home.
        Database::closeShared();
        TobrinRun r = runTobrin({QStringLiteral("import"), csv, QStringLiteral("--home"), home.path()});
        QCOMPARE(r.status, 0);
        QVERIFY2(r.out.contains(QStringLiteral("导入 2 位联系人，1 家企业，跳过 0 条")), qPrintable(r.out));
        QVERIFY(r.out.contains(QStringLiteral("新建企业：1")));
        QCOMPARE(count(home, QStringLiteral("select count(*) from 联系人")), 2);
        // Each import that writes adds one row to 导入记录.
        QCOMPARE(count(home, QStringLiteral("select count(*) from 导入记录")), 1);

        // The same file again: both are duplicates, skipped by default; nothing imported is 1.
        r = runTobrin({QStringLiteral("import"), csv, QStringLiteral("--home=") + home.path()});
        // This run uses the --home=path form. Exit status 1 means the run worked but imported
        // nothing; errors use 2.
        QCOMPARE(r.status, 1);
        QVERIFY(r.out.contains(QStringLiteral("可能重复：2（跳过）")));
        QCOMPARE(count(home, QStringLiteral("select count(*) from 联系人")), 2);

        // Asking to import duplicates brings both contacts in again, so 4 rows in all.
        r = runTobrin({QStringLiteral("import"), csv, QStringLiteral("--home"), home.path(),
                       QStringLiteral("--on-duplicate"), QStringLiteral("import")});
        QCOMPARE(r.status, 0);
        QCOMPARE(count(home, QStringLiteral("select count(*) from 联系人")), 4);
    }

    void dryRunWritesNothing() {
        TempHome home;
        const QString csv = write(home, QStringLiteral("a.csv"), kCsv);
        Database::closeShared();
        // A digest of the database file is taken before the run; the same digest after the run
        // proves the dry run wrote nothing.
        const QByteArray before = SchemaPeek::digest(home.db());
        const TobrinRun r = runTobrin({QStringLiteral("import"), csv, QStringLiteral("--dry-run"),
                                       QStringLiteral("--home"), home.path()});
        QCOMPARE(r.status, 0);
        QVERIFY(r.out.contains(QStringLiteral("可导入的联系人：2")));
        QVERIFY(r.out.contains(QStringLiteral("没有写入")));
        QCOMPARE(SchemaPeek::digest(home.db()), before);
    }

    // Each row gives the input bytes, any extra options and a piece of text that stderr must
    // contain. Every row must end with status 2 and an unchanged database.
    void errors_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("message");
        QTest::newRow("not a contacts file")
            << QByteArray("\x89PNG\r\n\x1a\n\0\0\0", 11) << QStringList() << "无法识别";
        // These two characters in UTF-8 are also valid GBK (see the encoding rows in tst_CsvRead),
        // so the encoding is unsure and the message must point to --encoding.
        QTest::newRow("unsure encoding")
            << QStringLiteral("name\n中文\n").toUtf8() << QStringList() << "--encoding";
        QTest::newRow("bad option") << kCsv << QStringList{"--fast"} << "--fast";
        // merge is not an accepted choice; the message is expected to name skip among the accepted
        // ones.
        QTest::newRow("bad duplicate choice") << kCsv << QStringList{"--on-duplicate", "merge"} << "skip";
        QTest::newRow("missing mapping file")
            << kCsv << QStringList{"--mapping", "/nonexistent/m.json"} << "列对应";
        // No column can be mapped to a name, so the error asks for the 姓名 column.
        QTest::newRow("no name column") << QByteArray("phone,city\n1,2\n") << QStringList() << "姓名";
    }
    void errors() {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, options);
        QFETCH(QString, message);
        TempHome home;
        const QString file = write(home, QStringLiteral("in.dat"), bytes);
        Database::closeShared();
        const QByteArray before = SchemaPeek::digest(home.db());
        const TobrinRun r = runTobrin(QStringList{"import", file, "--home", home.path()} + options);
        QCOMPARE(r.status, 2);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        QCOMPARE(SchemaPeek::digest(home.db()), before);
    }

    // The same bytes that were refused as unsure in errors import once --encoding names UTF-8.
    void encodingGiven() {
        TempHome home;
        const QString file =
            write(home, QStringLiteral("short.csv"), QStringLiteral("name\n中文\n").toUtf8());
        Database::closeShared();
        const TobrinRun r = runTobrin({"import", file, "--home", home.path(), "--encoding", "utf-8"});
        QCOMPARE(r.status, 0);
        QCOMPARE(SchemaPeek::column(home.db(), QStringLiteral("select 姓名 from 联系人")),
                 QStringList{"中文"});
    }

    void gbkSampleAndMapping() {
        TempHome home;
        // The saved mapping sends 职务 to 备注 instead.
        const QString mapping = write(home, QStringLiteral("m.json"),
                                      QStringLiteral(R"({"columns": {"职务": "备注"}})").toUtf8());
        Database::closeShared();
        // The saved mapping overrides only 职务. The other columns of the GBK sample are still
        // guessed, and the report names both the format and the encoding.
        const TobrinRun r = runTobrin({"import", data(QStringLiteral("contacts-gbk.csv")), "--home",
                                       home.path(), "--mapping", mapping});
        QCOMPARE(r.status, 0);
        QVERIFY2(r.out.contains(QStringLiteral("CSV，GBK")), qPrintable(r.out));
        // Sorting by the contact key gives insertion order, so the job titles appear in the
        // sample's row order.
        QCOMPARE(SchemaPeek::column(home.db(), QStringLiteral("select 备注 from 联系人 order by 联系人编号")),
                 QStringList({"销售经理", "工程师"}));
    }

    void password_data() {
        QTest::addColumn<QString>("typed"); // empty: no password file
        QTest::addColumn<int>("status");
        QTest::newRow("right") << "开门123" << 0;
        QTest::newRow("wrong") << "开门124" << 2;
        QTest::newRow("none given, no terminal") << "" << 2;
    }
    // A password is stored through PasswordCodec with 自动运行 off, so the import must check it. The
    // file holds the typed text and a newline. Without a password file and with no terminal, the
    // run fails and points to --password-file. On any failure, no contact is written.
    void password() {
        QFETCH(QString, typed);
        QFETCH(int, status);
        TempHome home;
        const auto encoded = PasswordCodec::EncodePassword(QStringLiteral("开门123"));
        QVERIFY(encoded.ok());
        QVERIFY(
            home.raw(QStringLiteral("UPDATE [参数设置] SET [密码]='%1', [自动运行]=0").arg(encoded.text)));
        const QString csv = write(home, QStringLiteral("a.csv"), kCsv);
        QStringList args{"import", csv, "--home", home.path()};
        if (!typed.isEmpty())
            args << "--password-file" << write(home, QStringLiteral("pw.txt"), typed.toUtf8() + "\n");
        Database::closeShared();
        const TobrinRun r = runTobrin(args);
        QCOMPARE(r.status, status);
        QCOMPARE(count(home, QStringLiteral("select count(*) from 联系人")), status == 0 ? 2 : 0);
        if (status != 0)
            QVERIFY(r.err.contains(typed.isEmpty() ? QStringLiteral("--password-file")
                                                   : QStringLiteral("密码错误")));
    }

    // With 自动运行 set to 1, the same stored password is not asked for, and the import succeeds
    // without a password file.
    void autoRunNeedsNoPassword() {
        TempHome home;
        const auto encoded = PasswordCodec::EncodePassword(QStringLiteral("开门123"));
        QVERIFY(
            home.raw(QStringLiteral("UPDATE [参数设置] SET [密码]='%1', [自动运行]=1").arg(encoded.text)));
        const QString csv = write(home, QStringLiteral("a.csv"), kCsv);
        Database::closeShared();
        QCOMPARE(runTobrin({"import", csv, "--home", home.path()}).status, 0);
    }

    void fileVersions() {
        TempHome home;
        const QString csv = write(home, QStringLiteral("a.csv"), kCsv);
        // An older file (the eight tables alone) is brought up to date first.
        Database::closeShared();
        // The file is turned back into version 0 before the run. After the run it must be at
        // Migrations::currentVersion() and hold the 导入记录 table.
        QVERIFY(SchemaPeek::makeVersion0(home.db()));
        TobrinRun r = runTobrin({"import", csv, "--home", home.path()});
        QCOMPARE(r.status, 0);
        QCOMPARE(count(home, QStringLiteral("PRAGMA user_version")), Migrations::currentVersion());
        QCOMPARE(count(home, QStringLiteral("select count(*) from 导入记录")), 1);
        // A newer one is refused untouched.
        QVERIFY(home.raw(QStringLiteral("PRAGMA user_version = 99;")));
        const QByteArray before = SchemaPeek::digest(home.db());
        r = runTobrin({"import", csv, "--home", home.path()});
        QCOMPARE(r.status, 2);
        QVERIFY(!r.err.isEmpty());
        QCOMPARE(SchemaPeek::digest(home.db()), before);
    }

    void whileTheWindowProgramRuns() {
        TempHome home;
        const QString csv = write(home, QStringLiteral("a.csv"), kCsv);
        Database::closeShared();
        // The window program's single-instance lock is held.
        QLockFile lock(home.file(QStringLiteral(".tobrin.lock")));
        // This test holds the lock itself; the import must still run and write its two contacts.
        QVERIFY(lock.tryLock());
        QCOMPARE(runTobrin({"import", csv, "--home", home.path()}).status, 0);
        QCOMPARE(count(home, QStringLiteral("select count(*) from 联系人")), 2);
    }

    void noDatabase() {
        // The empty temporary folder has no data file, so the run must stop with status 2. The
        // folder is removed when the test ends.
        QTemporaryDir empty;
        const TobrinRun r =
            runTobrin({"import", data(QStringLiteral("contacts-gbk.csv")), "--home", empty.path()});
        QCOMPARE(r.status, 2);
        QVERIFY(r.err.contains(QStringLiteral("找不到数据文件")));
    }
};

QTEST_GUILESS_MAIN(tst_CommandLine)
#include "tst_CommandLine.moc"
