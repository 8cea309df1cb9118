#pragma once
// Business cards drawn from known fields, for the card reading tests and bench: the card text in
// the CJK font in a few layouts, sizes and turns, a slight skew, noise and a tinted background.
// The same seed always gives the same card. Needs a QGuiApplication (fonts).
#include <QImage>
#include <QList>
#include <QString>

namespace CardMaker {

enum class Layout {
    Left,      // company on top, the name large on the left, the title beside it
    Centred,   // everything centred, two numbers on one line
    RightLogo, // a logo block on the left, the text in a column on the right
    Bilingual, // Chinese with an English name and company line
    English,   // English only
};

struct Options {
    Layout layout = Layout::Left;
    int width = 1050;   // the card's longer side in pixels before the turn (a photo adds a margin)
    int rotation = 0;   // 0, 90, 180, 270: how far the finished card is turned clockwise
    double skew = 0;    // degrees, a few either way
    int noise = 0;      // 0 … 30: grey levels of random noise and a few specks
    bool tint = false;  // a light coloured card instead of white
    bool photo = false; // a darker table around the card, as on a phone photo
    quint32 seed = 1;
};

struct Card {
    QImage image;
    Options options;
    // The truth: empty when the card does not show the field.
    QString name, englishName, title, company, department;
    QString mobile, phone, fax, email, web, address, postCode, im;
    QString describe() const; // layout, size and turn in a few words, for test output
};

Card make(const Options& options);

// The fixed set the accuracy test and the bench read: every layout at the three sizes (photo
// 3000 px with a margin, scan 1050 px, small 600 px), all four turns, skew, noise and tints. Another
// `firstSeed` draws other people and companies in the same shapes: a check that a change to the
// reader helps cards it was not tuned on.
QList<Options> standardSet(quint32 firstSeed = 1000);

// The digits of a number as drawn or read, to compare numbers whatever their spaces and dashes.
QString digitsOf(const QString& s);

} // namespace CardMaker

// main() of a test that draws cards: they need fonts, so a GUI application (offscreen unless the
// caller chose a platform); no window is shown.
#define CARD_TEST_MAIN(TestClass)                                                                            \
    int main(int argc, char** argv) {                                                                        \
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))                                                  \
            qputenv("QT_QPA_PLATFORM", "offscreen");                                                         \
        QGuiApplication app(argc, argv);                                                                     \
        TestClass test;                                                                                      \
        return QTest::qExec(&test, argc, argv);                                                              \
    }
