// tobrin export on a database file: the three formats written, and every misuse answered with
// status 2 and a message, the files left as they were.
#include "app/ExportCommand.h"
#include "interop/VCard.h"
#include "records/ContactRecord.h"
#include "tests/support/TempHome.h"

#include <QFile>
#include <QTest>

namespace {

// Yields an empty array when the file cannot be opened, so a missing output file fails the later
// prefix or equality checks rather than the open.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Holds what one command run returned; status starts at -1, so a run that never set it is
// distinguishable from the 0 and 2 the tests expect.
struct Run {
    int status = -1;
    QString out, err;
};

// Runs the command with both text streams writing into the returned strings.
Run run(const QStringList& args) {
    Run r;
    QTextStream out(&r.out), err(&r.err);
    r.status = ExportCommand::run(args, out, err);
    // QTextStream buffers its writes, so both streams are flushed before `r` is returned;
    // otherwise `r.out` and `r.err` could still be short when the assertions read them.
    out.flush();
    err.flush();
    return r;
}

} // namespace

// Every test starts from a fresh temporary home holding exactly three contacts, set up in init and
// removed in cleanup.
class tst_ExportCommand : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void writes_data();
    void writes();
    void misuse_data();
    void misuse();
    void replaceOnlyWhenAsked();
    void lunarBirthdayFromTheStore();

private:
    QString file(const QString& name) const { return m_home->file(name); }
    // Arguments with FILE standing for a file in the temporary home.
    QStringList withFile(QStringList args, const QString& name) const {
        // The replacement works on substrings, so the inline form is covered too: "--vcard=FILE"
        // becomes "--vcard=<home>/out.file".
        for (QString& a : args)
            a.replace(QLatin1String("FILE"), file(name));
        return args;
    }

    // Recreated by init and released by cleanup, so no files or rows carry over from one test to
    // the next.
    std::unique_ptr<TempHome> m_home;
    // Keys in insertion order: [0] 张三, [1] 李四, [2] 王五; writes and lunarBirthdayFromTheStore depend
    // on this order.
    QList<qint64> m_keys;
};

void tst_ExportCommand::init() {
    m_home = std::make_unique<TempHome>();
    QVERIFY(m_home->ok());
    m_keys.clear();
    // All three contacts get the same birthday and a reminder value, so each one adds a yearly
    // birthday event to an iCalendar export.
    for (const QString& name : {QStringLiteral("张三"), QStringLiteral("李四"), QStringLiteral("王五")}) {
        Records::ContactRecord c;
        c.setName(name);
        c.setBirthday(QStringLiteral("1990-03-15"));
        c.setBirthdayRemind(QStringLiteral("提醒"));
        const auto w = Records::ContactStore().insert(c);
        // Fails the set-up with the store's own message when an insert is refused, before any test
        // relies on the keys.
        QVERIFY2(w.ok, qPrintable(w.message));
        m_keys << w.key;
    }
}

void tst_ExportCommand::cleanup() {
    m_home.reset();
}

// Each row gives the arguments, a substring expected on standard output, and the first bytes the
// written file must have.
void tst_ExportCommand::writes_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("said");
    QTest::addColumn<QByteArray>("starts");
    QTest::newRow("vcard, all") << QStringList{"--vcard", "FILE"} << QStringLiteral("已导出 3 位联系人到")
                                << QByteArray("BEGIN:VCARD\r\nVERSION:4.0\r\n");
    QTest::newRow("vcard, inline value")
        << QStringList{"--vcard=FILE"} << QStringLiteral("已导出 3 位联系人到")
        << QByteArray("BEGIN:VCARD\r\n");
    // Selecting two of the three contacts changes the reported count to 2.
    QTest::newRow("vcard, two ids") << QStringList{"--vcard", "FILE", "--ids", "IDS"}
                                    << QStringLiteral("已导出 2 位联系人到") << QByteArray("BEGIN:VCARD\r\n");
    // Only the text after the count is checked, so this row does not fix how many calendar events
    // are written.
    QTest::newRow("ical") << QStringList{"--ical", "FILE", "--years", "2"} << QStringLiteral("个日历事件到")
                          << QByteArray("BEGIN:VCALENDAR\r\n");
    // An xlsx file is a zip archive, and zip files begin with the bytes "PK".
    QTest::newRow("xlsx") << QStringList{"--xlsx", "FILE"} << QStringLiteral("联系人 3 条")
                          << QByteArray("PK");
}

void tst_ExportCommand::writes() {
    QFETCH(QStringList, args);
    QFETCH(QString, said);
    QFETCH(QByteArray, starts);
    // IDS becomes "<王五's key>,<张三's key>", for example "3,1" for keys 1, 2 and 3. The check below
    // expects 王五 first, so the export follows the order given in --ids.
    for (QString& a : args)
        a.replace(QLatin1String("IDS"), QStringLiteral("%1,%2").arg(m_keys[2]).arg(m_keys[0]));
    // Every format writes to "out.file", so no row relies on the file's extension.
    const Run r = run(withFile(args, QStringLiteral("out.file")));
    QVERIFY2(r.status == 0, qPrintable(r.err));
    QVERIFY(r.err.isEmpty());
    QVERIFY2(r.out.contains(said), qPrintable(r.out));
    // Standard output must name the full path that was written, not only the count.
    QVERIFY(r.out.contains(file(QStringLiteral("out.file"))));
    const QByteArray written = readAll(file(QStringLiteral("out.file")));
    QVERIFY(written.startsWith(starts));
    // `args` still holds "--ids" after the IDS replacement, so only the two-ids row reaches the
    // vCard read-back.
    if (args.contains(QLatin1String("--ids"))) {
        const auto back = Interop::readVCard(written);
        QCOMPARE(back.rows.size(), 2);
        QCOMPARE(*back.rows[0].contact.name(), QStringLiteral("王五"));
    }
    // At least three, not exactly three: the three reminded birthdays must each appear, and other
    // yearly events may add more.
    if (args.contains(QLatin1String("--ical"))) // three yearly birthdays among the events
        QCOMPARE(written.count("RRULE:FREQ=YEARLY\r\n") >= 3, true);
}

// Every row must end with status 2, an error naming the problem, nothing on standard output and no
// file written.
void tst_ExportCommand::misuse_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");
    QTest::newRow("nothing") << QStringList{} << QStringLiteral("--vcard、--ical 或 --xlsx");
    QTest::newRow("no file") << QStringList{"--vcard"} << QStringLiteral("--vcard 后面缺少内容");
    // Both formats name the same file, so the refusal comes from the second format flag and not
    // from a clash of paths.
    QTest::newRow("two formats") << QStringList{"--vcard", "FILE", "--ical", "FILE"}
                                 << QStringLiteral("一次只能导出一种格式");
    QTest::newRow("ids not numbers") << QStringList{"--vcard", "FILE", "--ids", "1,x"}
                                     << QStringLiteral("“x”不是联系人编号");
    QTest::newRow("ids for ical") << QStringList{"--ical", "FILE", "--ids", "1"}
                                  << QStringLiteral("--ids 只用于 --vcard");
    // Zero falls outside the allowed range, and the message names its bounds.
    QTest::newRow("years zero") << QStringList{"--ical", "FILE", "--years", "0"}
                                << QStringLiteral("1 到 100");
    QTest::newRow("years for xlsx") << QStringList{"--xlsx", "FILE", "--years", "3"}
                                    << QStringLiteral("--years 只用于 --ical");
    QTest::newRow("unknown") << QStringList{"--vcard", "FILE", "--fast"}
                             << QStringLiteral("不认识的参数“--fast”");
    // DIR is replaced with the home folder itself, so the target exists but is a directory.
    QTest::newRow("a folder") << QStringList{"--vcard", "DIR"} << QStringLiteral("是一个文件夹");
}

void tst_ExportCommand::misuse() {
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    // DIR and FILE are separate tokens, so replacing DIR first leaves FILE for withFile.
    for (QString& a : args)
        a.replace(QLatin1String("DIR"), m_home->path());
    // FILE becomes "never.vcf"; checking afterwards that it does not exist proves no row writes
    // anything before it refuses.
    const Run r = run(withFile(args, QStringLiteral("never.vcf")));
    QCOMPARE(r.status, 2);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    QVERIFY(r.out.isEmpty());
    QVERIFY(!QFile::exists(file(QStringLiteral("never.vcf"))));
}

// For each format, an existing file survives a run without --replace, and is overwritten by a run
// that has it.
void tst_ExportCommand::replaceOnlyWhenAsked() {
    for (const char* format : {"--vcard", "--ical", "--xlsx"}) {
        const QString path = file(QStringLiteral("kept"));
        {
            // The inner scope closes `f`, so "mine" is on disk before the export looks at the
            // path. It is rewritten on each pass because the previous format replaced it.
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write("mine");
        }
        // Without --replace: status 2, an error that mentions the flag, and the old bytes
        // unchanged.
        const Run kept = run({QString::fromLatin1(format), path});
        QCOMPARE(kept.status, 2);
        QVERIFY2(kept.err.contains(QStringLiteral("--replace")), qPrintable(kept.err));
        QCOMPARE(readAll(path), QByteArray("mine"));
        const Run replaced = run({QString::fromLatin1(format), path, QStringLiteral("--replace")});
        QVERIFY2(replaced.status == 0, qPrintable(replaced.err));
        // Only the change is checked; the prefixes each format writes are covered in writes.
        QVERIFY(readAll(path) != QByteArray("mine"));
    }
}

// Gives 李四 a lunar birthday in the database and checks that the command-line iCalendar export
// picks it up.
void tst_ExportCommand::lunarBirthdayFromTheStore() {
    // 李四's birthday kept by the lunar calendar: 1990-04-03 is 农历三月初八.
    Records::ContactStore store;
    auto c = store.find(m_keys[1]);
    QVERIFY(c);
    // The Gregorian birthday is set to the same day as `b.gregorian`. When the two differ, the
    // builder writes a yearly Gregorian event instead (see tst_ICalendar::lunarBirthday).
    c->setBirthday(QStringLiteral("1990-04-03"));
    Records::LunarBirthday b;
    b.year = 1990;
    b.month = 3;
    b.day = 8;
    b.gregorian = QStringLiteral("1990-04-03");
    c->setLunarBirthday(b);
    QVERIFY(store.update(*c).ok);
    // Three years of output gives three separate lunar-birthday events.
    const Run r = run({QStringLiteral("--ical"), file(QStringLiteral("l.ics")), QStringLiteral("--years"),
                       QStringLiteral("3")});
    QVERIFY2(r.status == 0, qPrintable(r.err));
    const QByteArray written = readAll(file(QStringLiteral("l.ics")));
    const QByteArray uid = "UID:contact-" + QByteArray::number(m_keys[1]);
    // Exactly one lunar event per year, and none of the yearly Gregorian kind for 李四.
    QCOMPARE(written.count(uid + "-lunar-birthday-"), 3);
    QCOMPARE(written.count(uid + "-birthday@"), 0);
    QCOMPARE(written.count(QStringLiteral("SUMMARY:李四的农历生日（农历三月初八）").toUtf8()), 3);
    // 张三 is unchanged and keeps a single yearly Gregorian birthday event.
    QCOMPARE(written.count("UID:contact-" + QByteArray::number(m_keys[0]) + "-birthday@"), 1);
}

QTEST_GUILESS_MAIN(tst_ExportCommand)
#include "tst_ExportCommand.moc"
