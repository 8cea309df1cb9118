/*
 * Builds the add-contact dialog for a scanned card. The constructor places the card view and a
 * hint label beside the inherited form. fill() then puts each read field into its column, or into
 * 备注, and records in m_sources the card rectangle each box came from. mark() colours boxes that
 * need checking or that name an unknown company, and the constructor reads those marks back to
 * choose which hints to show. focusMoved(), wired to the application's focus changes, outlines on
 * the card the rectangle of the focused box, and save() stores the contact with the card image
 * stamped with the current time.
 */
#include "scan/ui/frmScanLinkMan.h"

#include "core/Clock.h"
#include "scan/ui/CardPicture.h"
#include "ui/contact/CardView.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace {
// The form's column (1…24) for a field; 0 for those that go into 备注.
int columnOf(Scan::Field f) {
    // Every enumerator is listed, so Web and Note are the only fields without a box; the return
    // after the switch only serves a value outside the enumeration.
    switch (f) {
    case Scan::Field::Name:
        return 1;
    case Scan::Field::Address:
        return 4;
    case Scan::Field::PostCode:
        return 5;
    case Scan::Field::Mobile:
        return 7;
    case Scan::Field::Email:
        return 8;
    case Scan::Field::Im:
        return 13;
    case Scan::Field::Company:
        return 19;
    case Scan::Field::Department:
        return 20;
    case Scan::Field::Title:
        return 21;
    case Scan::Field::Phone:
        return 22;
    case Scan::Field::Fax:
        return 23;
    case Scan::Field::Web:
    case Scan::Field::Note:
        return 0;
    }
    return 0;
}

// Captions prefix the lines fill() writes into 备注: a second Mobile value "123" becomes "手机：123",
// while a Note, whose caption is empty, keeps its bare text.
QString captionOf(Scan::Field f) {
    switch (f) {
    case Scan::Field::Name:
        return QStringLiteral("姓名");
    case Scan::Field::Company:
        return QStringLiteral("单位");
    case Scan::Field::Department:
        return QStringLiteral("部门");
    case Scan::Field::Title:
        return QStringLiteral("职务");
    case Scan::Field::Mobile:
        return QStringLiteral("手机");
    case Scan::Field::Phone:
        return QStringLiteral("电话");
    case Scan::Field::Fax:
        return QStringLiteral("传真");
    case Scan::Field::Email:
        return QStringLiteral("邮箱");
    case Scan::Field::Web:
        return QStringLiteral("网址");
    case Scan::Field::PostCode:
        return QStringLiteral("邮编");
    case Scan::Field::Address:
        return QStringLiteral("地址");
    case Scan::Field::Im:
        return QStringLiteral("QQ/微信");
    case Scan::Field::Note:
        return QString();
    }
    return QString();
}

// The company number column, filled only when the card's company name is a key of `companies`.
constexpr int kColCompanyId = 18;
// The marks' colours: a field to check, a company not yet in 企业.
constexpr char kUnsure[] = "#fff2b3";
constexpr char kNew[] = "#dcebff";
// The 备注 column, which collects every value that has no column or whose column is already taken.
constexpr int kColNote = 24;
} // namespace

frmScanLinkMan::frmScanLinkMan(QWidget* parent, const QImage& card, const Scan::CardFields& fields,
                               const QHash<QString, qint64>& companies)
    : frmAddLinkMan(parent), m_card(card), m_view(new CardView(this)) {
    setObjectName(QStringLiteral("frmScanLinkMan"));
    setWindowTitle(QStringLiteral("添加联系人信息（扫描名片）"));
    m_view->setImage(card);
    m_view->setToolTip(QStringLiteral("扫描的名片：框出的是当前字段识别自的位置"));
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("fraCard"));
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_view);
    m_hint = new QLabel(panel);
    m_hint->setObjectName(QStringLiteral("lblScanHint"));
    m_hint->setWordWrap(true);
    column->addWidget(m_hint);
    column->addStretch();
    // About 400 px beside the fields keeps the whole dialog within 1280 px.
    // A card standing upright is shown smaller rather than making the form taller.
    m_view->setFixedSize(400, qMin(m_view->heightForWidth(400), 420));
    panel->setFixedWidth(400);
    addBeside(panel);
    // The fields keep the room they have without the card, within a 1280 px screen.
    const QSize natural = sizeHint();
    resize(qMin(1240, natural.width() + 160), natural.height());
    // Filling must come before the hint scan below, which reads the scanMark property that mark()
    // sets during fill.
    fill(fields, companies);
    // The colours explained, for those used.
    QStringList hints;
    bool unsure = false, newCompany = false;
    // Any child still carrying either colour turns on that colour's hint; the comparison is by
    // string against the same constants mark() was given.
    for (QWidget* w : findChildren<QWidget*>()) {
        const QString mark = w->property("scanMark").toString();
        unsure = unsure || mark == QLatin1String(kUnsure);
        newCompany = newCompany || mark == QLatin1String(kNew);
    }
    if (unsure)
        hints << QStringLiteral("黄色的字段请核对：识别结果可能不准确。");
    if (newCompany)
        hints << QStringLiteral("蓝色的单位还不在企业列表中。");
    m_hint->setText(hints.join(QLatin1Char('\n')));
    // With no marks the label is hidden, so it takes no room under the card.
    m_hint->setVisible(!hints.isEmpty());
    // The focus signal is application-wide, so focusMoved filters out other windows; passing this
    // as the context object ends the connection when the dialog is destroyed.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { focusMoved(now); });
}

QString frmScanLinkMan::unsureTip() {
    return QStringLiteral("请核对：识别结果可能不准确");
}

void frmScanLinkMan::mark(QWidget* box, const QString& tip, const QString& colour) {
    // The colour is kept as a property as well as in the style sheet, so the constructor can test
    // for it without parsing styles.
    box->setProperty("scanMark", colour);
    box->setStyleSheet(QStringLiteral("background-color: %1;").arg(colour));
    box->setToolTip(tip);
    // Once the user has corrected it, the mark has served.
    if (auto* line = qobject_cast<QLineEdit*>(box))
        connect(line, &QLineEdit::textEdited, box, [box] {
            box->setStyleSheet(QString());
            box->setToolTip(QString());
            box->setProperty("scanMark", QVariant());
        });
}

void frmScanLinkMan::fill(const Scan::CardFields& fields, const QHash<QString, qint64>& companies) {
    QStringList notes;
    QList<QRect> noteBoxes;
    bool noteUnsure = false;
    // Columns already taken: the first non-empty value for a column wins, and later ones go to 备注
    // instead of overwriting it.
    QSet<int> filled;
    for (const Scan::FoundField& f : fields.fields) {
        const QString value = f.value.trimmed();
        // Blank values neither fill a box nor claim its column.
        if (value.isEmpty())
            continue;
        const int col = columnOf(f.field);
        if (col == 0 || filled.contains(col)) {
            // 备注 takes what has no box of its own, and a second number or address.
            const QString caption = captionOf(f.field);
            // A second Phone value "010-1" adds the line "电话：010-1"; the lines are joined with
            // newlines after the loop.
            notes << (caption.isEmpty() ? value : caption + QStringLiteral("：") + value);
            noteBoxes << f.box;
            noteUnsure = noteUnsure || f.unsure;
            continue;
        }
        filled.insert(col);
        QWidget* box = control(col);
        setFieldText(col, value);
        // Keyed by the widget, which is what focusMoved receives when focus lands on it.
        m_sources.insert(box, f.box);
        if (f.field == Scan::Field::Company) {
            const auto it = companies.constFind(value);
            if (it != companies.cend()) {
                // The number column gets the same card rectangle, so focusing it outlines the
                // company name.
                setFieldText(kColCompanyId, QString::number(*it));
                m_sources.insert(control(kColCompanyId), f.box);
            } else {
                // Not in 企业 yet: the name is kept as the contact's 所属企业 text.
                mark(box,
                     QStringLiteral(
                         "企业列表中没有“%1”：保存后只记下单位名称；也可以点“...”从企业列表中选择。")
                         .arg(value),
                     QString::fromLatin1(kNew));
                // The continue skips the unsure mark, so a new company shows only the blue mark
                // and its tip rather than having them overwritten by the yellow one.
                continue;
            }
        }
        if (f.unsure)
            mark(box, unsureTip(), QString::fromLatin1(kUnsure));
    }
    if (!notes.isEmpty()) {
        setFieldText(kColNote, notes.join(QLatin1Char('\n')));
        // 备注 outlines the union of every rectangle it took a value from; uniting with the
        // initially empty QRect yields the other rectangle, so the first one starts the union.
        QRect all;
        for (const QRect& r : noteBoxes)
            all = all.united(r);
        m_sources.insert(control(kColNote), all);
        // One unsure contributor is enough to mark the whole 备注 box.
        if (noteUnsure)
            mark(control(kColNote), unsureTip(), QString::fromLatin1(kUnsure));
    }
}

void frmScanLinkMan::focusMoved(QWidget* now) {
    // Focus moving to another window, or to nothing, leaves the current outline as it is.
    if (!now || now->window() != this)
        return;
    // A box inside a compound control (the date picker) counts as that control.
    QRect box;
    // Walks up from the focused widget towards the dialog; when nothing matches, the empty
    // rectangle clears the outline.
    for (QWidget* w = now; w && w != this; w = w->parentWidget()) {
        if (m_sources.contains(w)) {
            box = m_sources.value(w);
            break;
        }
    }
    m_view->setHighlight(box);
}

bool frmScanLinkMan::save() {
    Records::ContactRecord r = record(Blank::Null);
    // The card image is encoded together with the current time from Clock, formatted as text.
    const Records::CardImage card =
        CardPicture::encode(m_card, Clock::get().now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    // A card that cannot be encoded still leaves the contact to be saved.
    if (!card.data.isEmpty())
        r.setCardImage(card);
    return report(Records::ContactStore().insert(r));
}
