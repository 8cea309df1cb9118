// Scanning a card from the windows on a real database file: a drawn card dropped, pasted or
// chosen through the menu is read by the real recogniser into a filled add form; the form marks
// what to check and outlines where the focused field was read; saving keeps the contact with its
// card image, which the edit form shows and the delete takes away. Bad input gets a message.
#include "core/Prompt.h"
#include "core/ui/Grid.h"
#include "records/CardImage.h"
#include "scan/ui/CardPicture.h"
#include "scan/ui/ScanCard.h"
#include "scan/ui/frmScanLinkMan.h"
#include "tests/support/CardMaker.h"
#include "tests/support/DbRows.h"
#include "tests/support/TempHome.h"
#include "tests/support/gui/FakePrompt.h"
#include "tests/support/gui/Gui.h"
#include "ui/contact/CardView.h"
#include "ui/contact/ContactMenu.h"
#include "ui/contact/frmEditLinkMan.h"
#include "ui/contact/mdiLinkMan.h"
#include "ui/main/mdiTobrin.h"

#include <QAction>
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScreen>
#include <QTimer>
#include <QtTest>

// Registers Scan::CardFields as a metatype, so QTest::addColumn and QFETCH can carry it as a data
// column in formFilledFromFields.
Q_DECLARE_METATYPE(Scan::CardFields)

namespace {
// The company drawn on the card. formFilledFromFields also stores this name first, so the form can
// match it to an id through the map it is given.
const QString kCompany = QStringLiteral("北京华信科技有限公司");

// A plain card: the name large at the top left, the title beside it, the company, two numbers
// and a mail address below; or nothing at all.
QImage drawCard(bool blank = false) {
    // Gives a landscape canvas of 1050 × 600 pixels. For blank, the function returns after the
    // white fill and before any painter exists, which gives badInput an image with no text.
    QImage card(1050, 600, QImage::Format_RGB32);
    card.fill(Qt::white);
    if (blank)
        return card;
    QPainter p(&card);
    p.setPen(Qt::black);
    // Each call sets a fresh font, so the size and weight of every line are independent. The y
    // passed to drawText is the text baseline, so the 72-pixel name at y 250 sits well below the
    // company at y 110.
    auto line = [&](int px, bool bold, int x, int y, const QString& text) {
        QFont f(QStringLiteral("Noto Sans CJK SC"));
        f.setPixelSize(px);
        f.setBold(bold);
        p.setFont(f);
        p.drawText(x, y, text);
    };
    line(44, true, 70, 110, kCompany);
    line(72, true, 70, 250, QStringLiteral("王建国"));
    line(34, false, 420, 250, QStringLiteral("销售总监"));
    line(32, false, 70, 380, QStringLiteral("手机：139 1234 5678"));
    line(32, false, 70, 440, QStringLiteral("电话：010-6288 1234"));
    line(32, false, 70, 500, QStringLiteral("邮箱：wangjg@huaxin.com.cn"));
    return card;
}

// Builds one read field. The extra rows pass an empty QRect, which gives a value with no place on
// the card.
Scan::FoundField found(Scan::Field f, const QString& value, const QRect& box, bool unsure = false) {
    Scan::FoundField x;
    x.field = f;
    x.value = value;
    x.box = box;
    x.unsure = unsure;
    return x;
}

// Wraps the listed fields into a CardFields and leaves its other members at their defaults.
Scan::CardFields fieldsOf(std::initializer_list<Scan::FoundField> list) {
    Scan::CardFields c;
    c.fields = QList<Scan::FoundField>(list);
    return c;
}

// The rectangles are in pixels of the 1050 × 600 image from drawCard. kCompanyBox covers the top
// line and kNameBox covers the large name. focusMovesHighlight compares the view's highlight with
// these exact rectangles.
const QRect kNameBox(70, 180, 220, 80), kMobileBox(70, 350, 400, 40), kCompanyBox(70, 70, 900, 50);

// The texts the add form showed when it opened, by box.
struct Opened {
    bool seen = false;
    QMap<QString, QString> texts;
};
// Queues a handler that FakePrompt runs for a dialog that opens. The handlers run in the order
// they were queued, which is why the menu path queues the file chooser before this one.
void captureForm(FakePrompt& prompt, Opened* out) {
    prompt.onDialog([out](QDialog& d) {
        // Assigned by comparison, not set to true, so a handler that runs on any other dialog
        // leaves seen false.
        out->seen = d.objectName() == QStringLiteral("frmScanLinkMan");
        for (const char* name :
             {"txtName", "txtMPhone", "txtCompanyName", "txtCompanyID", "txtDuty", "txtEmail"})
            out->texts[QString::fromLatin1(name)] = gui::text(d, QString::fromLatin1(name));
        // With TOBRIN_SHOTS=DIR a picture of the filled form is saved there.
        if (const QString shots = qEnvironmentVariable("TOBRIN_SHOTS"); !shots.isEmpty()) {
            // Creates the folder and any missing parents. Naming the picture after the current
            // data tag keeps one picture per row.
            QDir().mkpath(shots);
            d.grab().save(QDir(shots).filePath(
                QStringLiteral("frmScanLinkMan-%1.png").arg(QString::fromLatin1(QTest::currentDataTag()))));
        }
        d.done(QDialog::Rejected); // closed unsaved without its question
    });
}

// Sends the drag-enter and the drop straight to the widget's centre, with no real mouse involved.
// QVERIFY in a void helper only returns from the helper, so after a failure the calling test
// records it and goes on.
void dropOn(QWidget& target, QMimeData* mime) {
    // Integer division picks the centre: an 800 × 500 list gets its drop at 400, 250.
    const QPointF at(target.width() / 2, target.height() / 2);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&target, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&target, &drop);
    QVERIFY(drop.isAccepted());
}

// Scans every record FakePrompt kept for a Dialog with this object name. badInput uses it to show
// that the scan form never opened.
bool hasDialog(const FakePrompt& prompt, const QString& name) {
    for (const auto& r : prompt.records)
        if (r.kind == MessagePrompt::Record::Dialog && r.dialogName == name)
            return true;
    return false;
}
} // namespace

class tst_ScanCard : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void formFilledFromFields_data();
    void formFilledFromFields();
    void focusMovesHighlight();
    void uprightCardFits();
    void savedWithImageShownAndDeleted();
    void cardToFilledForm_data();
    void cardToFilledForm();
    void badInput_data();
    void badInput();
    void cancelLeavesNothing();

private:
    // Each test gets a fresh home and database from init, and cleanup drops it, so no rows carry
    // over into the next test.
    std::unique_ptr<TempHome> m_home;
    // A folder for the card and text files that tests write and then drop or choose.
    std::unique_ptr<QTemporaryDir> m_files;
};

void tst_ScanCard::init() {
    m_home = std::make_unique<TempHome>();
    QVERIFY(m_home->ok());
    m_files = std::make_unique<QTemporaryDir>();
    // Routes the list's scan entry into the real ScanCard::run. Drops, pastes and the menu
    // therefore reach the real recogniser and the real form.
    mdiLinkMan::ScanCard = [](QWidget* parent, const QString& path, const QImage& image) {
        ScanCard::run(parent, path, image);
    };
}

void tst_ScanCard::cleanup() {
    // Cleared so that no later code calls a hook this test installed.
    mdiLinkMan::ScanCard = nullptr;
    // The existence check means a test that never used the main window does not touch it here.
    if (mdiTobrin::exists())
        mdiTobrin::instance()->mdiArea()->closeAllSubWindows();
    // The files go first and the home last, after every window has been closed.
    m_files.reset();
    m_home.reset();
}

void tst_ScanCard::formFilledFromFields_data() {
    QTest::addColumn<Scan::CardFields>("fields");
    // Each entry is written as "box=value" and split at the first '='. The value may contain
    // "$company", which the test replaces with the stored company's id.
    QTest::addColumn<QStringList>("texts");  // box=text
    QTest::addColumn<QStringList>("marked"); // box=start of its tooltip
    // Every field is sure and the company is in the map, so the id box is filled and no box is
    // marked.
    QTest::newRow("sure fields, stored company")
        << fieldsOf({found(Scan::Field::Name, QStringLiteral("王建国"), kNameBox),
                     found(Scan::Field::Mobile, QStringLiteral("13912345678"), kMobileBox),
                     found(Scan::Field::Company, kCompany, kCompanyBox)})
        << QStringList{QStringLiteral("txtName=王建国"), QStringLiteral("txtMPhone=13912345678"),
                       QStringLiteral("txtCompanyName=") + kCompany, QStringLiteral("txtCompanyID=$company")}
        << QStringList{};
    // Only the unsure fields are marked. The email has no box on the card and is still marked,
    // while the sure mobile number carries no mark.
    QTest::newRow("unsure fields marked")
        << fieldsOf({found(Scan::Field::Name, QStringLiteral("王建国"), kNameBox, true),
                     found(Scan::Field::Mobile, QStringLiteral("13912345678"), kMobileBox),
                     found(Scan::Field::Email, QStringLiteral("wangjg@huaxin.com.cn"), {}, true)})
        << QStringList{QStringLiteral("txtName=王建国"), QStringLiteral("txtEmail=wangjg@huaxin.com.cn")}
        << QStringList{QStringLiteral("txtName=") + frmScanLinkMan::unsureTip(),
                       QStringLiteral("txtEmail=") + frmScanLinkMan::unsureTip()};
    // This company is not in the map given to the form. Its id box stays empty, and its name box
    // gets a tooltip that quotes the name as missing from the company list.
    QTest::newRow("company not stored yet")
        << fieldsOf({found(Scan::Field::Name, QStringLiteral("李娜"), kNameBox),
                     found(Scan::Field::Company, QStringLiteral("上海新远律师事务所"), kCompanyBox)})
        << QStringList{QStringLiteral("txtCompanyName=上海新远律师事务所"), QStringLiteral("txtCompanyID=")}
        << QStringList{QStringLiteral("txtCompanyName=企业列表中没有“上海新远律师事务所”")};
    // The first mobile number fills txtMPhone. The second one, the web address and the note go
    // into txtNote one per line, in the given order, the first two with labels. The unsure note
    // marks the whole note box, while Im and Title get boxes of their own.
    QTest::newRow("extras into the note")
        << fieldsOf({found(Scan::Field::Mobile, QStringLiteral("13912345678"), kMobileBox),
                     found(Scan::Field::Mobile, QStringLiteral("13800001111"), {}),
                     found(Scan::Field::Web, QStringLiteral("www.huaxin.com.cn"), {}),
                     found(Scan::Field::Note, QStringLiteral("Wang Jianguo"), {}, true),
                     found(Scan::Field::Im, QStringLiteral("QQ 123456"), {}),
                     found(Scan::Field::Title, QStringLiteral("销售总监"), {})})
        << QStringList{QStringLiteral("txtMPhone=13912345678"),
                       QStringLiteral("txtNote=手机：13800001111\n网址：www.huaxin.com.cn\nWang Jianguo"),
                       QStringLiteral("txtIM=QQ 123456"), QStringLiteral("txtDuty=销售总监")}
        << QStringList{QStringLiteral("txtNote=") + frmScanLinkMan::unsureTip()};
}

// Builds the form directly from the given fields, with no recogniser, and passes a map from
// company name to id.
void tst_ScanCard::formFilledFromFields() {
    QFETCH(Scan::CardFields, fields);
    QFETCH(QStringList, texts);
    QFETCH(QStringList, marked);
    const long company = db::addCompany(kCompany);
    QVERIFY(company > 0);
    frmScanLinkMan form(nullptr, drawCard(), fields, {{kCompany, company}});
    for (const QString& pair : texts) {
        // section(0, 0) takes the text before the first '=' and section(1) takes everything after
        // it. "txtCompanyID=$company" therefore gives the box txtCompanyID and, once the
        // placeholder is replaced, the id as text.
        const QString box = pair.section(QLatin1Char('='), 0, 0);
        QString want = pair.section(QLatin1Char('='), 1);
        want.replace(QStringLiteral("$company"), QString::number(company));
        QCOMPARE(gui::text(form, box), want);
    }
    // Every filled box that is not listed as marked carries no mark.
    QStringList markedBoxes;
    for (const QString& pair : marked) {
        const QString box = pair.section(QLatin1Char('='), 0, 0);
        markedBoxes << box;
        QWidget* w = gui::need(form, box);
        // Only the start of the tooltip is compared, because the text may go on after that prefix.
        // A non-empty style sheet is how the box shows its colour.
        QVERIFY2(w->toolTip().startsWith(pair.section(QLatin1Char('='), 1)), qPrintable(w->toolTip()));
        QVERIFY2(!w->styleSheet().isEmpty(), qPrintable(box));
    }
    // The colours used are explained beside the card, and only those.
    auto* hint = gui::need<QLabel>(form, QStringLiteral("lblScanHint"));
    // isVisibleTo is used because the form is never shown in this test. The hint shows only when
    // some box is marked.
    QCOMPARE(hint->isVisibleTo(&form), !marked.isEmpty());
    // The hint names yellow exactly when some unsure mark exists, and blue exactly when a
    // company-not-listed mark exists.
    QCOMPARE(hint->text().contains(QStringLiteral("黄色")),
             marked.join(QString()).contains(frmScanLinkMan::unsureTip()));
    QCOMPARE(hint->text().contains(QStringLiteral("蓝色")),
             marked.join(QString()).contains(QStringLiteral("企业列表中没有")));
    // Any box outside the marked list must have an empty style sheet, so a colour placed on the
    // wrong box fails here.
    for (const char* name : {"txtName", "txtMPhone", "txtEmail", "txtCompanyName", "txtNote", "txtDuty"}) {
        QWidget* w = gui::need(form, QString::fromLatin1(name));
        if (!markedBoxes.contains(QString::fromLatin1(name)))
            QVERIFY2(w->styleSheet().isEmpty(), name);
    }
}

void tst_ScanCard::focusMovesHighlight() {
    const auto fields =
        fieldsOf({found(Scan::Field::Name, QStringLiteral("王建国"), kNameBox),
                  found(Scan::Field::Mobile, QStringLiteral("13912345678"), kMobileBox, true)});
    frmScanLinkMan form(nullptr, drawCard(), fields, {});
    // The form is shown and exposed because the size, the image area and the focus changes below
    // depend on a real window.
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // The form fits a 1280 × 720 screen with the card beside the fields.
    QVERIFY2(form.width() <= 1280 && form.height() <= 720,
             qPrintable(QStringLiteral("%1×%2").arg(form.width()).arg(form.height())));
    CardView* view = form.cardView();
    QVERIFY(!view->image().isNull());
    // Checks that the card is drawn at a usable width beside the fields.
    QVERIFY(view->imageArea().width() > 200);
    // The name has the focus first.
    QTRY_COMPARE(view->highlight(), kNameBox);
    gui::focus(gui::need(form, QStringLiteral("txtMPhone")));
    QTRY_COMPARE(view->highlight(), kMobileBox);
    // The outline lands on the card where the number is, scaled with it.
    const QRect shown = view->onScreen(kMobileBox);
    QVERIFY(view->imageArea().contains(shown));
    QVERIFY(shown.width() < kMobileBox.width());
    // A box not read from the card outlines nothing.
    gui::focus(gui::need(form, QStringLiteral("txtCity")));
    QTRY_VERIFY(view->highlight().isEmpty());
    // What was read is not thrown away without a question.
    FakePrompt prompt;
    prompt.answer(Prompt::Answer::Cancel);
    form.reject();
    QVERIFY(form.isVisible());
    QCOMPARE(prompt.texts(), QStringList{QStringLiteral("你确定不保存就退出吗？")});
    // Correcting a marked box takes its mark away.
    auto* mobile = gui::need<QLineEdit>(form, QStringLiteral("txtMPhone"));
    QVERIFY(!mobile->styleSheet().isEmpty());
    // Typing a single character counts as a correction and clears both the colour and the tooltip.
    gui::type(mobile, QStringLiteral("9"));
    QVERIFY(mobile->styleSheet().isEmpty());
    QVERIFY(mobile->toolTip().isEmpty());
    // With Ok queued, the second reject closes the form.
    prompt.answer(Prompt::Answer::Ok); // leave without saving
    form.reject();
    QVERIFY(!form.isVisible());
}

void tst_ScanCard::uprightCardFits() {
    // A portrait image, taller than it is wide. The form must still fit 720 pixels of height and
    // give the card more than 200 pixels of it.
    QImage upright(600, 1000, QImage::Format_RGB32);
    upright.fill(Qt::white);
    frmScanLinkMan form(nullptr, upright,
                        fieldsOf({found(Scan::Field::Name, QStringLiteral("王建国"), kNameBox)}), {});
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QVERIFY2(form.width() <= 1280 && form.height() <= 720,
             qPrintable(QStringLiteral("%1×%2").arg(form.width()).arg(form.height())));
    QVERIFY(form.cardView()->imageArea().height() > 200);
    // done() closes the form directly, so no question is asked.
    form.done(QDialog::Rejected);
}

void tst_ScanCard::savedWithImageShownAndDeleted() {
    // A noisy photo-sized image: too big for 1 MB as it is.
    QImage photo(3000, 1800, QImage::Format_RGB32);
    // The fixed seed repeats the same pixels on every run. Random pixels compress poorly, so
    // storing the image within kMaxBytes requires reducing it.
    QRandomGenerator noise(7);
    // Each pixel is set through its scan line, with alpha forced to opaque by OR-ing 0xff000000.
    for (int y = 0; y < photo.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(photo.scanLine(y));
        for (int x = 0; x < photo.width(); ++x)
            row[x] = noise.generate() | 0xff000000u;
    }
    // The prompt exists before the save, so any message the save shows is recorded. An empty
    // record list means the save went through without asking or warning.
    FakePrompt prompt;
    {
        // The form lives in its own block and is destroyed before the database is read.
        frmScanLinkMan form(nullptr, photo,
                            fieldsOf({found(Scan::Field::Name, QStringLiteral("王建国"), kNameBox),
                                      found(Scan::Field::Mobile, QStringLiteral("13912345678"), kMobileBox)}),
                            {});
        form.show();
        gui::click(form, QStringLiteral("cmdSave"));
        QVERIFY2(prompt.records.isEmpty(), qPrintable(prompt.texts().join(QLatin1Char('\n'))));
        QVERIFY(!form.isVisible());
    }
    const qint64 id =
        db::value(QStringLiteral("SELECT [联系人编号] FROM [联系人] WHERE [姓名]='王建国'")).toLongLong();
    QVERIFY(id > 0);
    QCOMPARE(
        db::value(QStringLiteral("SELECT [手机号码] FROM [联系人] WHERE [联系人编号]=%1").arg(id)).toString(),
        QStringLiteral("13912345678"));
    // Finds the stored image by contact id. The stored size, the decoded size and the
    // width-to-height ratio are checked against each other.
    const auto card = Records::CardImageStore().find(id);
    QVERIFY(card);
    QVERIFY2(card->data.size() <= Records::CardImage::kMaxBytes,
             qPrintable(QString::number(card->data.size())));
    const QImage back = CardPicture::decode(*card);
    QVERIFY(!back.isNull());
    QCOMPARE(back.size(), QSize(card->width, card->height));
    // QCOMPARE on doubles compares fuzzily, so any shrinking must keep 3000:1800 to within that
    // tolerance.
    QCOMPARE(double(back.width()) / back.height(), 3000.0 / 1800);
    QVERIFY(!card->scanned.isEmpty());

    // The edit form offers the card; a contact without one is offered none.
    QVERIFY(db::addRow(QStringLiteral("联系人"), QStringLiteral("联系人编号"),
                       {{QStringLiteral("姓名"), QStringLiteral("李四")}}) > 0);
    mdiLinkMan list;
    list.show();
    bool offered = false, plainOffered = true;
    QImage shown;
    // Two handlers are queued in order. The first runs on the edit form and clicks its card
    // button; the second runs on the viewer that click opens.
    prompt.onDialog([&](QDialog& d) {
        auto* button = gui::need<QPushButton>(d, QStringLiteral("cmdCardImage"));
        offered = button->isVisibleTo(&d);
        button->click();
    });
    QSize viewerSize;
    prompt.onDialog([&](QDialog& d) {
        shown = gui::need<CardView>(d, QStringLiteral("picCard"))->image();
        viewerSize = d.size();
    });
    // Selects the grid row whose column 1 holds the name, because the edit and delete buttons act
    // on the selected row.
    list.grid()->SetRow(gui::rowOf(*list.grid(), 1, QStringLiteral("王建国")));
    gui::click(list, QStringLiteral("cmdEditLinkMan"));
    QVERIFY(offered);
    QCOMPARE(shown.size(), back.size());
    QVERIFY(viewerSize.width() <= 1280 && viewerSize.height() <= 720);
    // plainOffered starts true, so if this handler never runs the check below fails.
    prompt.onDialog([&](QDialog& d) {
        plainOffered = gui::need<QPushButton>(d, QStringLiteral("cmdCardImage"))->isVisibleTo(&d);
    });
    list.grid()->SetRow(gui::rowOf(*list.grid(), 1, QStringLiteral("李四")));
    gui::click(list, QStringLiteral("cmdEditLinkMan"));
    QVERIFY(!plainOffered);

    // Deleting the contact from the list takes its card image with it.
    list.grid()->SetRow(gui::rowOf(*list.grid(), 1, QStringLiteral("王建国")));
    // Answers the delete question. allUsed shows that the question was actually asked.
    prompt.answer(Prompt::Answer::Ok);
    gui::click(list, QStringLiteral("cmdDelLinkMan"));
    QVERIFY(prompt.allUsed());
    QCOMPARE(db::count(QStringLiteral("SELECT 1 FROM [联系人] WHERE [联系人编号]=%1").arg(id)), 0);
    // Only 王建国 had an image, so the table of card images must now be empty.
    QCOMPARE(db::count(QStringLiteral("SELECT 1 FROM [名片图像]")), 0);
}

void tst_ScanCard::cardToFilledForm_data() {
    QTest::addColumn<QString>("way");
    QTest::newRow("file dropped on the list") << QStringLiteral("drop");
    QTest::newRow("image pasted on the list") << QStringLiteral("paste");
    QTest::newRow("menu, file chosen") << QStringLiteral("menu");
}

// CardMaker with a fixed layout and seed makes the same card on every run. Storing its company
// means the form should fill the company id as well.
void tst_ScanCard::cardToFilledForm() {
    QFETCH(QString, way);
    // A card of the reading tests' own set: name large on the left, as a scanner gives it.
    CardMaker::Options options;
    options.layout = CardMaker::Layout::Left;
    options.seed = 3;
    const CardMaker::Card made = CardMaker::make(options);
    const long company = db::addCompany(made.company);
    const QImage card = made.image;
    const QString path = m_files->filePath(QStringLiteral("名片.png"));
    QVERIFY(card.save(path));

    FakePrompt prompt;
    Opened opened;
    mdiTobrin& main = *mdiTobrin::instance();
    // The menu path wires both menus and queues the file chooser handler before the form capture,
    // which is the order the dialogs open in.
    if (way == QStringLiteral("menu")) {
        WireContactMenu(main);
        WireScanMenu(main);
        prompt.onDialog([&](QDialog& d) { gui::chooseFile(d, path); });
        captureForm(prompt, &opened);
        main.action(QStringLiteral("mnuLinkmanScan"))->trigger();
    } else {
        // The drop and paste paths need the list inside a main window that is shown and exposed,
        // with its scan button enabled.
        mdiLinkMan* list = main.showChild<mdiLinkMan>();
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        QVERIFY(gui::need<QPushButton>(*list, QStringLiteral("cmdScan"))->isEnabled());
        captureForm(prompt, &opened);
        if (way == QStringLiteral("drop")) {
            // The events only borrow the mime data, so it is deleted here after both events have
            // been sent.
            auto* mime = new QMimeData;
            mime->setUrls({QUrl::fromLocalFile(path)});
            dropOn(*list, mime);
            delete mime;
        } else {
            // Pasting needs an active window and grid focus before the Ctrl+V reaches the grid.
            QGuiApplication::clipboard()->setImage(card);
            main.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&main));
            gui::focus(list->grid());
            QTest::keyClick(list->grid(), Qt::Key_V, Qt::ControlModifier);
        }
    }
    // Allows the real recogniser up to 90 seconds to open the form.
    QTRY_VERIFY_WITH_TIMEOUT(opened.seen, 90000);
    QVERIFY2(!prompt.messages().size(), qPrintable(prompt.texts().join(QLatin1Char('\n'))));
    QCOMPARE(opened.texts.value(QStringLiteral("txtName")), made.name);
    // Only the digits are compared. "139 1234 5678" and "13912345678" both become 13912345678.
    const QRegularExpression notDigit(QStringLiteral("\\D"));
    QCOMPARE(opened.texts.value(QStringLiteral("txtMPhone")).remove(notDigit),
             QString(made.mobile).remove(notDigit));
    QCOMPARE(opened.texts.value(QStringLiteral("txtCompanyName")), made.company);
    QCOMPARE(opened.texts.value(QStringLiteral("txtCompanyID")), QString::number(company));
}

void tst_ScanCard::badInput_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("message");
    // Each row pairs an input with a fragment of the message it must produce.
    QTest::newRow("text file dropped") << QStringLiteral("text") << QStringLiteral("不是图像");
    QTest::newRow("blank image dropped") << QStringLiteral("blank") << QStringLiteral("没有在图像中找到文字");
    QTest::newRow("text pasted") << QStringLiteral("clipboard text") << QStringLiteral("剪贴板中没有图像");
}

void tst_ScanCard::badInput() {
    QFETCH(QString, input);
    QFETCH(QString, message);
    FakePrompt prompt;
    mdiLinkMan list;
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    if (input == QStringLiteral("clipboard text")) {
        QGuiApplication::clipboard()->setText(QStringLiteral("王建国 13912345678"));
        list.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&list));
        gui::focus(list.grid());
        QTest::keyClick(list.grid(), Qt::Key_V, Qt::ControlModifier);
    } else {
        auto* mime = new QMimeData;
        if (input == QStringLiteral("text")) {
            // A file with a .jpg name that holds only text, so its suffix alone does not make it
            // readable as an image.
            const QString path = m_files->filePath(QStringLiteral("名片.jpg"));
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("王建国 13912345678\n");
            f.close();
            mime->setUrls({QUrl::fromLocalFile(path)});
        } else {
            // Image data from a blank card is dropped directly instead of as a file. It decodes,
            // but the recogniser finds no text on it.
            mime->setImageData(drawCard(true));
        }
        dropOn(list, mime);
        delete mime;
    }
    // Waits for the first message, which must contain the fragment. Neither a form nor a contact
    // row may appear.
    QTRY_VERIFY_WITH_TIMEOUT(!prompt.messages().isEmpty(), 60000);
    QVERIFY2(prompt.messages().first().text.contains(message), qPrintable(prompt.messages().first().text));
    QVERIFY(!hasDialog(prompt, QStringLiteral("frmScanLinkMan")));
    QCOMPARE(db::count(QStringLiteral("SELECT 1 FROM [联系人]")), 0);
}

void tst_ScanCard::cancelLeavesNothing() {
    FakePrompt prompt;
    mdiLinkMan list;
    list.show();
    bool boxSeen = false;
    // Cancelled as soon as the box shows: the reader stops, nothing opens, nothing is said.
    QTimer poll;
    // A zero interval makes the timer fire on every pass of the event loop. The progress box is
    // therefore cancelled as soon as it shows while scan is running.
    connect(&poll, &QTimer::timeout, this, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QProgressDialog*>(w);
                box && box->objectName() == QStringLiteral("frmScanProgress") && box->isVisible()) {
                boxSeen = true;
                box->cancel();
            }
    });
    poll.start(0);
    // scan returns only after the reading has ended, so the timer can be stopped right after it.
    list.scan(QString(), drawCard());
    poll.stop();
    QVERIFY(boxSeen);
    QVERIFY2(prompt.records.isEmpty(), qPrintable(prompt.texts().join(QLatin1Char('\n'))));
    QCOMPARE(db::count(QStringLiteral("SELECT 1 FROM [联系人]")), 0);
    // The reader works again for the next card.
    Opened opened;
    captureForm(prompt, &opened);
    // The second scan is not cancelled. opened.seen is true directly after the call returns, which
    // shows that scan returns only once the form has come and gone.
    list.scan(QString(), drawCard());
    QVERIFY(opened.seen);
    QCOMPARE(opened.texts.value(QStringLiteral("txtName")), QStringLiteral("王建国"));
}

QTEST_MAIN(tst_ScanCard)
#include "tst_ScanCard.moc"
