/*
 * Builds the lunar calendar dialog. Year and month combo boxes, month buttons, a today button and
 * a goto field sit above a LunarMonthView, with a framed panel below that describes the selected
 * day. CalendarRows reads the database once, in the constructor; its festivals feed both the grid
 * and the panel, and its reminders fill the last label. The controls work by setting the grid's
 * selection or page, and the grid's signals then refresh the panel through showDay.
 * keepPageInRange holds the page within FirstYear ... LastYear and keeps the combo boxes in step.
 */
#include "calendar/ui/frmCalendar.h"

#include "calendar/LunarDateText.h"
#include "calendar/MonthDay.h"
#include "calendar/clsdate.h"
#include "calendar/ui/CalendarRows.h"
#include "calendar/ui/LunarMonthView.h"
#include "core/Clock.h"
#include "core/Prompt.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// The weekday is Chinese like the rest of the window, whatever the system's language.
QString dateLine(const QDate& day) {
    // 2026-09-25 followed by the Chinese weekday name.
    return day.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ') + clsdate::weekdayName(day);
}

// The same lunar text as the reminder popup (year of the lunar date, leap mark), then festival and term.
QString lunarLine(const QDate& day) {
    // A date outside clsdate's span leaves the instance empty, so the festival and term texts are
    // then empty.
    clsdate info;
    info.用公历对类进行初始化(day);
    return LunarDateText(day) + QLatin1Char(' ') + info.返回农历节日() + info.返回农历节气();
}

// A busy day names its first items and counts the rest, so the window keeps its height.
QString listLine(const QString& caption, const QStringList& items) {
    // With eight items, the first six are joined by 、 and " 等共8项" follows. With none, the line
    // reads 无.
    constexpr int Shown = 6;
    if (items.isEmpty())
        return caption + QStringLiteral("无");
    if (items.size() <= Shown)
        return caption + items.join(QStringLiteral("、"));
    return caption + items.mid(0, Shown).join(QStringLiteral("、")) +
           QStringLiteral(" 等共%1项").arg(items.size());
}

QLabel* wrappingLabel(const QString& name, QWidget* parent) {
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    l->setWordWrap(true);
    // The panel's text can be selected for copying.
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}

} // namespace

frmCalendar::frmCalendar(QWidget* parent) : QDialog(parent), m_rows(std::make_unique<CalendarRows>()) {
    setObjectName(QStringLiteral("frmCalendar"));
    setWindowTitle(QStringLiteral("农历查找工具"));
    // The CJK faces first, so the small lunar texts never fall back to a face without them.
    QFont f = font();
    f.setFamilies({QStringLiteral("Noto Sans CJK SC"), QStringLiteral("微软雅黑"),
                   QStringLiteral("Microsoft YaHei"), f.family()});
    setFont(f);

    cboYear = new QComboBox(this);
    cboYear->setObjectName(QStringLiteral("cboYear"));
    // Item index = year - FirstYear; keepPageInRange relies on this.
    for (int y = FirstYear; y <= LastYear; ++y)
        cboYear->addItem(QStringLiteral("%1年").arg(y), y);
    cboMonth = new QComboBox(this);
    cboMonth->setObjectName(QStringLiteral("cboMonth"));
    // Item index = month - 1.
    for (int m = 1; m <= 12; ++m)
        cboMonth->addItem(QStringLiteral("%1月").arg(m), m);

    auto button = [this](const QString& name, const QString& text, const QString& tip) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(name);
        b->setToolTip(tip);
        // In a dialog, Enter in the goto field would otherwise also click an auto-default button.
        b->setAutoDefault(false);
        return b;
    };
    auto* cmdPrevMonth =
        button(QStringLiteral("cmdPrevMonth"), QStringLiteral("‹"), QStringLiteral("上个月 (PgUp)"));
    auto* cmdNextMonth =
        button(QStringLiteral("cmdNextMonth"), QStringLiteral("›"), QStringLiteral("下个月 (PgDn)"));
    auto* cmdToday =
        button(QStringLiteral("cmdToday"), QStringLiteral("今天"), QStringLiteral("回到今天 (Home)"));

    txtGotoDate = new QLineEdit(this);
    txtGotoDate->setObjectName(QStringLiteral("txtGotoDate"));
    txtGotoDate->setPlaceholderText(QStringLiteral("2026-09-25 或 农历2026年八月十五"));
    // The field is as wide as its placeholder plus a 16-pixel margin.
    txtGotoDate->setMinimumWidth(
        txtGotoDate->fontMetrics().horizontalAdvance(txtGotoDate->placeholderText()) + 16);
    auto* cmdGotoDate = button(QStringLiteral("cmdGotoDate"), QStringLiteral("转到日期"),
                               QStringLiteral("公历日期，或农历日期（不写年份时为所显示的年份）"));

    auto* header = new QHBoxLayout;
    header->addWidget(cboYear);
    header->addWidget(cboMonth);
    header->addWidget(cmdPrevMonth);
    header->addWidget(cmdNextMonth);
    header->addWidget(cmdToday);
    header->addStretch(1);
    header->addWidget(txtGotoDate);
    header->addWidget(cmdGotoDate);

    mvDate = new LunarMonthView(this);
    mvDate->setObjectName(QStringLiteral("mvDate"));
    // The grid spans whole years from FirstYear to LastYear.
    mvDate->setDateRange(QDate(FirstYear, 1, 1), QDate(LastYear, 12, 31));

    auto* Shape1 = new QFrame(this);
    Shape1->setObjectName(QStringLiteral("Shape1"));
    Shape1->setFrameShape(QFrame::Box);

    auto* Image2 = new QLabel(Shape1);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setPixmap(style()->standardIcon(QStyle::SP_FileDialogInfoView).pixmap(32, 32));
    Image2->setAlignment(Qt::AlignTop);

    Label1 = wrappingLabel(QStringLiteral("Label1"), Shape1);
    Label2 = wrappingLabel(QStringLiteral("Label2"), Shape1);
    Label3 = wrappingLabel(QStringLiteral("Label3"), Shape1);
    lblTerm = wrappingLabel(QStringLiteral("lblTerm"), Shape1);
    lblFestivals = wrappingLabel(QStringLiteral("lblFestivals"), Shape1);
    lblReminders = wrappingLabel(QStringLiteral("lblReminders"), Shape1);

    auto* lines = new QVBoxLayout;
    for (QLabel* l : {Label1, Label2, Label3, lblTerm, lblFestivals, lblReminders})
        lines->addWidget(l);
    auto* frameLayout = new QHBoxLayout(Shape1);
    frameLayout->addWidget(Image2);
    frameLayout->addLayout(lines, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(header);
    layout->addWidget(mvDate, 1);
    layout->addWidget(Shape1);

    // On failure the details go into the tooltip, and m_rowsError makes showDay print a fixed
    // message instead of the reminders. The festivals that were read are still used.
    if (!m_rows->load(&m_rowsError))
        lblReminders->setToolTip(m_rowsError);
    mvDate->setFestivals(m_rows->festivals());

    connect(mvDate, &QCalendarWidget::selectionChanged, this, [this] { showDay(mvDate->selectedDate()); });
    connect(mvDate, &QCalendarWidget::currentPageChanged, this, &frmCalendar::keepPageInRange);
    connect(mvDate, &LunarMonthView::todayRequested, this, &frmCalendar::selectToday);
    // activated fires only on a user's choice, not when keepPageInRange sets the index.
    connect(cboYear, &QComboBox::activated, this,
            [this] { showPage(cboYear->currentData().toInt(), mvDate->monthShown()); });
    connect(cboMonth, &QComboBox::activated, this,
            [this] { showPage(mvDate->yearShown(), cboMonth->currentData().toInt()); });
    // These change the page shown but not the selection. keepPageInRange then updates the combo
    // boxes.
    connect(cmdPrevMonth, &QPushButton::clicked, mvDate, &QCalendarWidget::showPreviousMonth);
    connect(cmdNextMonth, &QPushButton::clicked, mvDate, &QCalendarWidget::showNextMonth);
    connect(cmdToday, &QPushButton::clicked, this, &frmCalendar::selectToday);
    connect(cmdGotoDate, &QPushButton::clicked, this, &frmCalendar::goToDate);
    connect(txtGotoDate, &QLineEdit::returnPressed, this, &frmCalendar::goToDate);

    // Selecting today may not change the page, and then no currentPageChanged arrives, so the
    // combo boxes are filled explicitly.
    selectToday();
    keepPageInRange(mvDate->yearShown(), mvDate->monthShown());
    // At least 760 pixels wide.
    resize(sizeHint().expandedTo(QSize(760, 0)));
    mvDate->setFocus();
}

frmCalendar::~frmCalendar() = default;

void frmCalendar::selectToday() {
    const QDate today = Clock::get().today();
    mvDate->setSelectedDate(today);
    // Called directly so the panel is refreshed even when the selection itself does not change. It
    // must come before the heading line below, which showDay would otherwise overwrite.
    showDay(mvDate->selectedDate());
    // Opened, or asked for today: the heading says so; a day picked in the grid is "selected",
    // today's cell too.
    Label1->setText(QStringLiteral("今天的日期是："));
    mvDate->setFocus();
}

void frmCalendar::showDay(const QDate& day) {
    // This is reset on every call; selectToday overrides it afterwards.
    Label1->setText(QStringLiteral("您选择的日期是："));
    Label2->setText(dateLine(day));
    Label3->setText(lunarLine(day));
    lblTerm->setText(Calendar::termLine(day));
    lblFestivals->setText(
        listLine(QStringLiteral("节日："), Calendar::festivalNames(day, m_rows->festivals())));
    // After a failed load, reminders are not listed from partial data.
    lblReminders->setText(m_rowsError.isEmpty() ? listLine(QStringLiteral("提醒："), m_rows->remindersOn(day))
                                                : QStringLiteral("提醒：无法读取数据库中的生日和拜访记录"));
}

void frmCalendar::showPage(int year, int month) {
    // The selected day moves along, on the same day of the month where there is one.
    const QDate selected = mvDate->selectedDate();
    const QDate first(year, month, 1);
    // 31 January moved to February 2026 becomes 28 February. The new selection moves the page,
    // which runs keepPageInRange and then showDay through the grid's signals.
    mvDate->setSelectedDate(QDate(year, month, qMin(selected.day(), first.daysInMonth())));
    mvDate->setFocus();
}

void frmCalendar::keepPageInRange(int year, int month) {
    // The edge year when the page lies outside the range, else 0. 0 is never in range, so it means
    // nothing to correct.
    const int target = year > LastYear ? LastYear : year < FirstYear ? FirstYear : 0;
    if (target != 0) {
        // Same month and day in the edge year; 2-29 becomes 2-28 there.
        const int day = qMin(mvDate->selectedDate().day(), QDate(target, month, 1).daysInMonth());
        // This emits currentPageChanged again with an in-range year, and that call updates the
        // combo boxes.
        mvDate->setCurrentPage(target, month);
        mvDate->setSelectedDate(QDate(target, month, day));
        return;
    }
    // Blocked so that the combo boxes following the page trigger none of their signals.
    const QSignalBlocker y(cboYear), m(cboMonth);
    cboYear->setCurrentIndex(year - FirstYear);
    cboMonth->setCurrentIndex(month - 1);
}

void frmCalendar::goToDate() {
    // The year shown is passed for a lunar date written without a year.
    const Calendar::GotoResult r = Calendar::parseGotoDate(txtGotoDate->text(), mvDate->yearShown());
    // An invalid date shows the parser's message, and the text is selected for retyping.
    if (!r.date.isValid()) {
        Prompt::message(r.error, QStringLiteral("转到日期"), Prompt::Icon::Warning);
        txtGotoDate->setFocus();
        txtGotoDate->selectAll();
        return;
    }
    // Selecting moves the page and refreshes the panel through the grid's signals.
    mvDate->setSelectedDate(r.date);
    mvDate->setFocus();
}
