// `tobrin scan-card` as a user runs it: the built program in a process of its own, no display and
// no data file. It prints the card's fields (or JSON), writes nothing, and its exit status says
// text found, none, or an error.
#include "tests/support/CardMaker.h"
#include "tests/support/RunTobrin.h"

#include <QDir>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

using CardMaker::digitsOf;

class tst_ScanCommand : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

private slots:
    void initTestCase() {
        // Without an existing program at the path in TOBRIN_BIN, every later slot would fail for a
        // reason that has nothing to do with scanning.
        QVERIFY(QFile::exists(qEnvironmentVariable("TOBRIN_BIN")));
        QVERIFY(dir.isValid());
    }

    void printsFields() {
        CardMaker::Options o;
        o.layout = CardMaker::Layout::Left;
        o.seed = 2024;
        const CardMaker::Card card = CardMaker::make(o);
        // The non-ASCII file name is passed to the command exactly as it stands.
        const QString path = dir.filePath(QStringLiteral("名片.png"));
        QVERIFY(card.image.save(path));
        // This listing is compared with a new one after the run, which shows that the command left
        // no new file beside the card.
        const QStringList before = QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

        const TobrinRun r = runTobrin({QStringLiteral("scan-card"), path});
        QCOMPARE(r.status, 0);
        const QStringList lines = r.out.split(u'\n', Qt::SkipEmptyParts);
        // Exactly one line may carry the mobile label; a second one would mean the number was
        // reported twice.
        const QStringList mobile = lines.filter(QRegularExpression(QStringLiteral("^手机号码：")));
        QCOMPARE(mobile.size(), 1);
        // Only the last 11 digits are compared, so leading digits or separators on either side do
        // not matter; for example, 8613812345678 and 13812345678 both end in 13812345678.
        QCOMPARE(digitsOf(mobile.first()).right(11), digitsOf(card.mobile).right(11));
        QVERIFY2(lines.contains(QStringLiteral("电子信箱：") + card.email), qPrintable(r.out));
        QVERIFY2(lines.contains(QStringLiteral("所属企业：") + card.company), qPrintable(r.out));
        // Every line is one field, 字段：值.
        for (const QString& line : lines)
            QVERIFY2(line.contains(u'：'), qPrintable(line));
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    }

    void json() {
        CardMaker::Options o;
        o.layout = CardMaker::Layout::Centred;
        // The card is drawn turned by 270 degrees, so the reader has to turn it back by (360 -
        // 270) % 360 = 90, the value checked below.
        o.rotation = 270;
        o.seed = 2025;
        const CardMaker::Card card = CardMaker::make(o);
        const QString path = dir.filePath(QStringLiteral("turned.jpg"));
        // Saving as JPEG at quality 92 makes the command read a lossy file as well as the PNG of
        // the first slot.
        QVERIFY(card.image.save(path, "JPG", 92));

        const TobrinRun r = runTobrin({QStringLiteral("scan-card"), QStringLiteral("--json"), path});
        QCOMPARE(r.status, 0);
        QJsonParseError error;
        // If stdout is not JSON, the object is empty; checking the parse error first makes that
        // the reported failure rather than a missing key.
        const QJsonObject o2 = QJsonDocument::fromJson(r.out.toUtf8(), &error).object();
        QCOMPARE(error.error, QJsonParseError::NoError);
        QCOMPARE(o2.value(u"rotation").toInt(), 90);
        // The file key must echo the path exactly as it was given on the command line.
        QCOMPARE(o2.value(u"file").toString(), path);
        QVERIFY(!o2.value(u"lines").toArray().isEmpty());
        QString mobile;
        for (const QJsonValue& v : o2.value(u"fields").toArray()) {
            const QJsonObject f = v.toObject();
            // Every field entry must carry a box of four values, a label and an unsure flag, not
            // only the mobile entry.
            QCOMPARE(f.value(u"box").toArray().size(), 4);
            QVERIFY(f.contains(u"unsure") && f.contains(u"label"));
            if (f.value(u"field").toString() == u"mobile")
                mobile = f.value(u"value").toString();
        }
        // If no entry is named mobile, the string stays empty and this comparison fails.
        QCOMPARE(digitsOf(mobile).right(11), digitsOf(card.mobile).right(11));
    }

    // Each row pairs the arguments with the expected exit status: 0 for help, 1 for a readable
    // image without text, and 2 for any error.
    void statuses_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("says"); // on stdout for 0 and 1, on stderr for 2
        QTest::newRow("help") << QStringList{QStringLiteral("--help")} << 0 << u"用法：tobrin scan-card"_qs;
        QTest::newRow("blank") << QStringList{QStringLiteral("blank.png")} << 1 << u"没有在图像中找到文字"_qs;
        QTest::newRow("not an image")
            << QStringList{QStringLiteral("notes.png")} << 2 << u"这个文件不是图像，无法识别"_qs;
        QTest::newRow("missing") << QStringList{QStringLiteral("nowhere.png")} << 2 << u"找不到文件"_qs;
        QTest::newRow("no file") << QStringList{} << 2 << u"缺少图像文件"_qs;
        QTest::newRow("two files") << QStringList{QStringLiteral("blank.png"), QStringLiteral("notes.png")}
                                   << 2 << u"一次只能识别一张名片"_qs;
        QTest::newRow("unknown option") << QStringList{QStringLiteral("--csv"), QStringLiteral("blank.png")}
                                        << 2 << u"不认识的选项 --csv"_qs;
    }
    void statuses() {
        QFETCH(QStringList, args);
        QFETCH(int, status);
        QFETCH(QString, says);
        // Both inputs are rewritten for every row: blank.png is a valid all-white image, and
        // notes.png is plain text under an image name.
        QImage blank(900, 540, QImage::Format_RGB32);
        blank.fill(Qt::white);
        QVERIFY(blank.save(dir.filePath(QStringLiteral("blank.png"))));
        QFile notes(dir.filePath(QStringLiteral("notes.png")));
        QVERIFY(notes.open(QIODevice::WriteOnly));
        notes.write("张伟 13812345678\n");
        notes.close();

        QStringList full{QStringLiteral("scan-card")};
        for (const QString& a : args)
            full << (a.startsWith(u'-') ? a : dir.filePath(a));
        const TobrinRun r = runTobrin(full);
        QCOMPARE(r.status, status);
        // Status 2 messages are searched for on stderr and the others on stdout; both streams are
        // printed if the match fails.
        QVERIFY2((status == 2 ? r.err : r.out).contains(says), qPrintable(r.out + r.err));
    }
};

CARD_TEST_MAIN(tst_ScanCommand)

#include "tst_ScanCommand.moc"
