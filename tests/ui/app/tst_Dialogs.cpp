// Every dialog at its default size: no text cut off, no button that Enter in a box would press,
// and a size that fits a normal screen. With TOBRIN_SHOTS=DIR a picture of each is saved there.
#include "calendar/ui/frmCalendar.h"
#include "calendar/ui/frmFestival.h"
#include "export/ui/frmToExcel.h"
#include "scan/ui/frmScanLinkMan.h"
#include "security/ui/frmEditPassword.h"
#include "tests/support/TempHome.h"
#include "tests/support/gui/FakePrompt.h"
#include "tray/ui/frmOption.h"
#include "ui/company/frmCompanyForm.h"
#include "ui/company/frmSelectCompany.h"
#include "ui/contact/frmAddLinkMan.h"
#include "ui/contact/frmEditLinkMan.h"
#include "ui/contact/frmSelectLinkMan.h"
#include "ui/lists/frmCKind.h"
#include "ui/lists/frmIndustry.h"
#include "ui/lists/frmLKind.h"
#include "ui/main/frmAbout.h"
#include "ui/visit/frmAddVisit.h"
#include "ui/visit/frmEditVisit.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QtTest>
#include <functional>
#include <memory>

namespace {
using Factory = std::function<std::unique_ptr<QDialog>(QWidget* opener)>;

// Builds a factory that ignores the opener and default-constructs T. Rows whose dialog needs the
// opener or extra arguments use their own lambda instead.
template <typename T> Factory make() {
    return [](QWidget*) { return std::make_unique<T>(); };
}

// Gives the class name then the object name, for example "QPushButton cmdSave", so a failure list
// names each control.
QString nameOf(const QWidget* w) {
    return QStringLiteral("%1 %2").arg(QString::fromLatin1(w->metaObject()->className()), w->objectName());
}

// Text a control shows that does not fit the room it was given.
QStringList clippedTexts(const QWidget& root) {
    // Collects one entry per offending control, as "class name: text", so an empty list means
    // nothing was cut off.
    QStringList out;
    // findChildren walks all descendants, not just direct children. Controls hidden relative to
    // the dialog are skipped because their geometry says nothing about what the user sees.
    for (const QWidget* w : root.findChildren<QWidget*>()) {
        if (!w->isVisibleTo(&root))
            continue;
        // Each widget's own font metrics and style are used, since a control may set a font that
        // differs from the dialog's.
        const QFontMetrics fm = w->fontMetrics();
        QStyle* style = w->style();
        if (const auto* l = qobject_cast<const QLabel*>(w)) {
            // Empty labels have nothing to clip. Rich text is skipped because its laid-out size is
            // not what measuring the plain string gives.
            if (l->text().isEmpty() || Qt::mightBeRichText(l->text()))
                continue;
            const QRect room = l->contentsRect();
            // A wrapping label is judged by height alone: it fails when its current height is less
            // than what heightForWidth needs at its current width.
            if (l->wordWrap()) {
                if (l->height() < l->heightForWidth(l->width()))
                    out << nameOf(l) + QStringLiteral(": ") + l->text();
                continue;
            }
            // Measures inside a 4000×4000 box so nothing wraps. TextShowMnemonic keeps the '&'
            // marker out of the width, and line breaks count toward the height.
            const QSize need =
                fm.boundingRect(QRect(0, 0, 4000, 4000), Qt::TextShowMnemonic, l->text()).size();
            if (room.width() < need.width() || room.height() < need.height())
                out << nameOf(l) + QStringLiteral(": ") + l->text();
        } else if (const auto* b = qobject_cast<const QAbstractButton*>(w)) {
            // The mnemonic marker is removed before measuring, since it is drawn as an underline,
            // not a character.
            QString text = b->text();
            text.remove(QLatin1Char('&'));
            if (text.isEmpty())
                continue;
            // Four pixels of slack for every button. Check boxes and radio buttons add their
            // indicator and the gap after it; an icon adds its width plus four. For example, an
            // indicator of 13 and a spacing of 6 make extra 23.
            int extra = 4;
            if (qobject_cast<const QCheckBox*>(b) || qobject_cast<const QRadioButton*>(b))
                extra += style->pixelMetric(QStyle::PM_IndicatorWidth) +
                         style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing);
            if (!b->icon().isNull())
                extra += b->iconSize().width() + 4;
            if (b->width() < fm.horizontalAdvance(text) + extra)
                out << nameOf(b) + QStringLiteral(": ") + text;
        } else if (const auto* e = qobject_cast<const QLineEdit*>(w)) {
            // A hint must show whole, and a box taking only a few characters (a date) must show them all.
            QString sample = e->placeholderText();
            // A box limited to at most 12 characters and longer than its hint is measured as that
            // many zeros. For example, maxLength 10 with no hint gives "0000000000". A box at
            // QLineEdit's default 32767 limit is checked on its hint only.
            if (e->maxLength() <= 12 && e->maxLength() > sample.size())
                sample = QString(e->maxLength(), QLatin1Char('0'));
            // The usable width is the contents rect less a frame on each side and four more
            // pixels.
            const int room =
                e->contentsRect().width() - 2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth) - 4;
            if (!sample.isEmpty() && room < fm.horizontalAdvance(sample))
                out << nameOf(e) + QStringLiteral(": ") + sample;
        } else if (const auto* g = qobject_cast<const QGroupBox*>(w)) {
            // A group box title needs its text width plus 8 pixels.
            if (g->width() < fm.horizontalAdvance(g->title()) + 8)
                out << nameOf(g) + QStringLiteral(": ") + g->title();
        }
    }
    return out;
}
} // namespace

// Registers the std::function type so QTest::addColumn<Factory> can hold it in a data row.
Q_DECLARE_METATYPE(Factory)

class TestDialogs : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void atDefaultSize_data();
    void atDefaultSize();
};

// One row per dialog, each with the factory that builds it and whether exactly one button may
// answer Enter.
void TestDialogs::atDefaultSize_data() {
    QTest::addColumn<Factory>("factory");
    QTest::addColumn<bool>("enterCloses"); // a message-like dialog whose one button is its default
    QTest::newRow("frmAddCompany") << make<frmAddCompany>() << false;
    QTest::newRow("frmEditCompany") << make<frmEditCompany>() << false;
    // The company picker is built with the opener as its first argument.
    QTest::newRow("frmSelectCompany")
        << Factory([](QWidget* opener) { return std::make_unique<frmSelectCompany>(opener); }) << false;
    QTest::newRow("frmAddLinkMan") << make<frmAddLinkMan>() << false;
    QTest::newRow("frmEditLinkMan") << make<frmEditLinkMan>() << false;
    // The scan dialog is built from a blank white 1050×600 image, two recognised fields with their
    // boxes on the image, and an empty hash.
    QTest::newRow("frmScanLinkMan") << Factory([](QWidget*) {
        QImage card(1050, 600, QImage::Format_RGB32);
        card.fill(Qt::white);
        Scan::CardFields fields;
        fields.fields = {
            {Scan::Field::Name, QStringLiteral("王建国"), QRect(70, 180, 220, 80), true},
            {Scan::Field::Company, QStringLiteral("上海新远律师事务所"), QRect(70, 70, 900, 50)}};
        return std::make_unique<frmScanLinkMan>(nullptr, card, fields, QHash<QString, qint64>{});
    }) << false;
    // The contact picker receives the opener, 0 and a tag string.
    QTest::newRow("frmSelectLinkMan") << Factory([](QWidget* opener) {
        return std::make_unique<frmSelectLinkMan>(opener, 0, QStringLiteral("AddVisita"));
    }) << false;
    QTest::newRow("frmAddVisit") << make<frmAddVisit>() << false;
    QTest::newRow("frmEditVisit") << make<frmEditVisit>() << false;
    QTest::newRow("frmCKind") << make<frmCKind>() << false;
    QTest::newRow("frmIndustry") << make<frmIndustry>() << false;
    QTest::newRow("frmLKind") << make<frmLKind>() << false;
    QTest::newRow("frmToExcel") << make<frmToExcel>() << false;
    QTest::newRow("frmOption") << make<frmOption>() << false;
    QTest::newRow("frmEditPassword") << make<frmEditPassword>() << false;
    QTest::newRow("frmCalendar") << make<frmCalendar>() << false;
    QTest::newRow("frmFestival") << make<frmFestival>() << false;
    // Only the about box expects a default button.
    QTest::newRow("frmAbout") << make<frmAbout>() << true;
}

void TestDialogs::atDefaultSize() {
    QFETCH(Factory, factory);
    QFETCH(bool, enterCloses);
    // Each row starts from a temporary home holding the demo data, so the dialogs load real rows.
    TempHome home(TempHome::Demo);
    QVERIFY(home.ok());
    // Records every prompt the dialog raises; the check near the end requires none.
    FakePrompt prompt;
    // Declared before the dialog, so the dialog is destroyed first and never outlives its opener.
    QWidget opener;
    std::unique_ptr<QDialog> dialog = factory(&opener);
    // The dialog must be shown and exposed before measuring; until then, layouts have not given
    // the children their real sizes.
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));

    const QStringList clipped = clippedTexts(*dialog);
    // The list is printed before the bare check, so the log names the clipped controls.
    if (!clipped.isEmpty())
        qWarning() << clipped;
    QVERIFY(clipped.isEmpty());
    // The limit is 1280×720, and on failure the message gives the actual size.
    QVERIFY2(dialog->width() <= 1280 && dialog->height() <= 720,
             qPrintable(QStringLiteral("%1×%2").arg(dialog->width()).arg(dialog->height())));

    // In a QDialog, a push button is auto-default unless it turns that off. Such a button, like
    // the default one, is what Enter in a text box presses, so both kinds are collected.
    QStringList pressedByEnter;
    for (const QPushButton* b : dialog->findChildren<QPushButton*>())
        if (b->isDefault() || b->autoDefault())
            pressedByEnter << nameOf(b);
    // With enterCloses, exactly one such button is allowed; otherwise none is.
    if (enterCloses)
        QCOMPARE(pressedByEnter.size(), 1);
    else
        QCOMPARE(pressedByEnter, QStringList());
    QCOMPARE(prompt.records.size(), 0); // nothing went wrong while loading

    // When TOBRIN_SHOTS names a directory, it is created if needed and the dialog is saved there
    // under its row tag, for example frmAbout.png.
    if (const QString shots = qEnvironmentVariable("TOBRIN_SHOTS"); !shots.isEmpty()) {
        QDir().mkpath(shots);
        dialog->grab().save(QDir(shots).filePath(QString::fromLatin1(QTest::currentDataTag()) + ".png"));
    }
}

QTEST_MAIN(TestDialogs)
#include "tst_Dialogs.moc"
