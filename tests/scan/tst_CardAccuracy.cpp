// How well a card is read end to end: the drawn card set through the reader and the field rules,
// each field compared with what was drawn. Prints the table of the fields; fails when mobile,
// e-mail or company fall below 90 %, name or title below 80 %.
#include "scan/CardReader.h"
#include "scan/CardText.h"
#include "tests/support/CardMaker.h"

#include <QGuiApplication>
#include <QRegularExpression>
#include <QtTest>

using CardMaker::digitsOf;
using Scan::Field;

namespace {

// Compared as a user would: spaces and the kind of colon do not matter, case only in names.
QString plain(const QString& s) {
    static const QRegularExpression space(QStringLiteral("\\s+"));
    return QString(s).remove(space).toCaseFolded();
}

// The IM field may say which network the number is on.
QString imAccount(const QString& s) {
    static const QRegularExpression network(QStringLiteral("^(qq|微信|wechat)[:：]?"));
    return plain(s).remove(network);
}

QString mobileDigits(const QString& s) {
    const QString d = digitsOf(s);
    return d.size() > 11 && d.startsWith(QLatin1String("86")) ? d.mid(2) : d;
}

struct Check {
    const char* name;
    Field field;
    QString CardMaker::Card::*truth;
    QString (*normal)(const QString&);
    int threshold; // percent the suite asks for; 0: only reported
};

const Check kChecks[] = {
    {"姓名 name", Field::Name, &CardMaker::Card::name, plain, 80},
    {"职务 title", Field::Title, &CardMaker::Card::title, plain, 80},
    {"企业 company", Field::Company, &CardMaker::Card::company, plain, 90},
    {"手机 mobile", Field::Mobile, &CardMaker::Card::mobile, mobileDigits, 90},
    {"邮箱 e-mail", Field::Email, &CardMaker::Card::email, plain, 90},
    {"电话 phone", Field::Phone, &CardMaker::Card::phone, digitsOf, 0},
    {"传真 fax", Field::Fax, &CardMaker::Card::fax, digitsOf, 0},
    {"部门 department", Field::Department, &CardMaker::Card::department, plain, 0},
    {"网址 web", Field::Web, &CardMaker::Card::web, plain, 0},
    {"地址 address", Field::Address, &CardMaker::Card::address, plain, 0},
    {"邮编 postcode", Field::PostCode, &CardMaker::Card::postCode, digitsOf, 0},
    {"IM", Field::Im, &CardMaker::Card::im, imAccount, 0},
};

} // namespace

class tst_CardAccuracy : public QObject {
    Q_OBJECT

private slots:
    void standardSet() {
        Scan::CardReader reader;
        QString error;
        QVERIFY2(reader.ready(&error), qPrintable(error));
        constexpr int checks = int(std::size(kChecks));
        int right[checks] = {}, total[checks] = {};
        int turnsRight = 0;
        // TOBRIN_CARD_SEED=N reads another set of the same shapes (the goals hold for the fixed one).
        const bool fixedSet = qEnvironmentVariableIsEmpty("TOBRIN_CARD_SEED");
        const QList<CardMaker::Options> set = CardMaker::standardSet(
            fixedSet ? 1000 : quint32(qEnvironmentVariableIntValue("TOBRIN_CARD_SEED")));
        for (const CardMaker::Options& options : set) {
            const CardMaker::Card card = CardMaker::make(options);
            const Scan::CardText text = reader.read(card.image);
            // TOBRIN_SHOTS=DIR keeps each card as drawn and as read, to look at a miss.
            if (const QString shots = qEnvironmentVariable("TOBRIN_SHOTS"); !shots.isEmpty()) {
                card.image.save(QStringLiteral("%1/card-%2.png").arg(shots).arg(options.seed));
                text.image.save(QStringLiteral("%1/read-%2.png").arg(shots).arg(options.seed));
            }
            QVERIFY2(text.error.isEmpty(), qPrintable(text.error));
            turnsRight += text.rotation == (360 - options.rotation) % 360;
            const Scan::CardFields fields = Scan::extractFields(text.lines);
            QStringList misses;
            for (int i = 0; i < checks; ++i) {
                const Check& c = kChecks[i];
                const QString truth = card.*c.truth;
                if (truth.isEmpty())
                    continue;
                ++total[i];
                const QString found = fields.value(c.field);
                if (c.normal(found) == c.normal(truth))
                    ++right[i];
                else
                    misses << QStringLiteral("%1 「%2」≠「%3」").arg(QString::fromUtf8(c.name), found, truth);
            }
            if (!misses.isEmpty()) {
                QStringList lines;
                for (const Scan::TextLine& line : text.lines)
                    lines << QStringLiteral("    [%1] %2").arg(int(line.confidence), 3).arg(line.text);
                qInfo("%s\n  %s\n  read:\n%s", qPrintable(card.describe()), qPrintable(misses.join(u"\n  ")),
                      qPrintable(lines.join(u'\n')));
            }
        }

        qInfo("field accuracy over %lld cards (turn found on %d):", qlonglong(set.size()), turnsRight);
        QList<int> percents;
        for (int i = 0; i < checks; ++i) {
            const int percent = total[i] ? 100 * right[i] / total[i] : 100;
            percents << percent;
            qInfo("  %-16s %3d %%  (%d of %d)%s", kChecks[i].name, percent, right[i], total[i],
                  kChecks[i].threshold ? qPrintable(QStringLiteral("  goal %1 %").arg(kChecks[i].threshold))
                                       : "");
        }
        QCOMPARE(turnsRight, set.size());
        if (!fixedSet)
            QSKIP("another set of cards: the table is to compare, the goals are for the fixed set");
        for (int i = 0; i < checks; ++i) {
            if (!kChecks[i].threshold)
                continue;
            QVERIFY2(percents[i] >= kChecks[i].threshold,
                     qPrintable(QStringLiteral("%1 below the goal").arg(QString::fromUtf8(kChecks[i].name))));
        }
    }
};

CARD_TEST_MAIN(tst_CardAccuracy)

#include "tst_CardAccuracy.moc"
