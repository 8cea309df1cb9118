/*
 * Paints the cells of a QCalendarWidget month grid itself. Each cell gets the day number in an
 * enlarged bold font and, while lunar text is on, a smaller line taken from Calendar::cellText.
 * Those texts are cached per page in m_texts, keyed by Julian day. The cache is dropped whenever
 * m_textsPage no longer matches the page shown, which happens on a page change or on new
 * festivals. The constructor also sizes the grid and filters the inner table's keys, so Home emits
 * todayRequested.
 */
#include "calendar/ui/LunarMonthView.h"

#include "core/Clock.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QTableView>

namespace {

// Weekend and Festival are the same red, so a festival's day number matches a weekend's.
const QColor Selection(0xD6, 0xE8, 0xFB);
const QColor TodayFrame(0x19, 0x76, 0xD2);
const QColor Weekend(0xD3, 0x2F, 0x2F);
const QColor Festival(0xD3, 0x2F, 0x2F);
const QColor Term(0x2E, 0x7D, 0x32);
const QColor MonthStart(0x15, 0x65, 0xC0);
const QColor LunarDay(0x60, 0x60, 0x60);

// The day number is drawn at 1.45 times the base size and bold, so a 10 pt font gives 14.5 pt.
QFont dayFont(const QFont& base) {
    QFont f = base;
    f.setPointSizeF(base.pointSizeF() * 1.45);
    f.setBold(true);
    return f;
}

// A 10 pt base gives 9 pt.
QFont smallFont(const QFont& base) {
    QFont f = base;
    f.setPointSizeF(base.pointSizeF() * 0.9);
    return f;
}

// Neighbouring months' days keep their colours, faintly.
QColor dimmed(QColor c, bool dim) {
    // An alpha of 80 out of 255 keeps the hue while the background shows through.
    if (dim)
        c.setAlpha(80);
    return c;
}

} // namespace

LunarMonthView::LunarMonthView(QWidget* parent) : QCalendarWidget(parent) {
    // Chinese day names whatever the system's language; the week starts on Monday as in China.
    setLocale(QLocale(QLocale::Chinese, QLocale::China));
    setFirstDayOfWeek(Qt::Monday);
    // The calendar window supplies its own year and month controls, so the built-in bar is hidden.
    setNavigationBarVisible(false);
    setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    setHorizontalHeaderFormat(QCalendarWidget::ShortDayNames);
    setGridVisible(true);

    // Room for the day, a four-character festival and a margin in every cell.
    const QFontMetrics big(dayFont(font())), small(smallFont(font()));
    // The minimum is seven cells each way: six week rows plus the header row, and seven weekdays.
    const int cellWidth = small.horizontalAdvance(QStringLiteral("国际和平")) + 12;
    const int cellHeight = big.height() + small.height() + 10;
    setMinimumSize(7 * cellWidth, 7 * cellHeight);

    // The inner table is found by type. Without one, the Home filter and the fixed header height
    // are skipped.
    if (auto* view = findChild<QTableView*>()) {
        view->installEventFilter(this);
        // The row of weekday names keeps its text's height; the day rows share the rest.
        const int headerHeight = QFontMetrics(font()).height() + 10;
        view->verticalHeader()->setSectionResizeMode(0, QHeaderView::Fixed);
        view->verticalHeader()->resizeSection(0, headerHeight);
    }
    // Resetting the page number makes the next cellTextOf clear the cache.
    connect(this, &QCalendarWidget::currentPageChanged, this, [this] { m_textsPage = -1; });
}

void LunarMonthView::setFestivals(const QList<Calendar::UserFestival>& festivals) {
    m_festivals = festivals;
    // The festivals change the texts, so the cache is invalidated before the repaint.
    m_textsPage = -1;
    updateCells();
}

void LunarMonthView::setLunarShown(bool shown) {
    m_lunar = shown;
    // The cache is kept; while lunar text is off, paintCell does not call cellTextOf.
    updateCells();
}

Calendar::CellText LunarMonthView::cellTextOf(const QDate& day) const {
    // Each month has its own number, for example 2026 and 9 give 24321. The month is never 0, so
    // two pages can never share a number.
    const int page = yearShown() * 12 + monthShown();
    if (page != m_textsPage) {
        m_texts.clear();
        m_textsPage = page;
    }
    // Days of the neighbouring months are cached too, under their own Julian day. The method is
    // const, so the cache fields are mutable.
    auto it = m_texts.constFind(day.toJulianDay());
    if (it == m_texts.constEnd())
        it = m_texts.insert(day.toJulianDay(), Calendar::cellText(day, m_festivals));
    return *it;
}

void LunarMonthView::paintCell(QPainter* painter, const QRect& rect, QDate date) const {
    using Kind = Calendar::CellText::Kind;
    // The first and last week rows can hold days of the neighbouring months; those are drawn
    // faint.
    const bool dim = date.year() != yearShown() || date.month() != monthShown();
    const bool weekend = date.dayOfWeek() >= 6;

    painter->save();
    painter->setClipRect(rect);
    painter->fillRect(rect, date == selectedDate() ? Selection : palette().color(QPalette::Base));

    // With lunar text off, an empty CellText means no second line, and its kind is not Festival.
    const Calendar::CellText small = m_lunar ? cellTextOf(date) : Calendar::CellText{};
    const QFont bigFont = dayFont(font()), smallFont = ::smallFont(font());
    const int bigHeight = QFontMetrics(bigFont).height(), smallHeight = QFontMetrics(smallFont).height();
    // The two lines together, centred in the cell.
    const int top = rect.top() + qMax(0, (rect.height() - bigHeight - smallHeight) / 2);
    const QRect dayRect(rect.left(), top, rect.width(), bigHeight);
    const QRect smallRect(rect.left() + 2, top + bigHeight, rect.width() - 4, smallHeight);

    painter->setFont(bigFont);
    const bool festival = small.kind == Kind::Festival;
    // dayOfWeek gives 6 and 7 for Saturday and Sunday.
    painter->setPen(dimmed(weekend || festival ? Weekend : palette().color(QPalette::Text), dim));
    painter->drawText(dayRect, Qt::AlignCenter, QString::number(date.day()));

    if (!small.text.isEmpty()) {
        painter->setFont(smallFont);
        // Festival wins, then solar term, then month start; any other kind uses the grey lunar-day
        // colour.
        const QColor colour = festival                         ? Festival
                              : small.kind == Kind::SolarTerm  ? Term
                              : small.kind == Kind::LunarMonth ? MonthStart
                                                               : LunarDay;
        painter->setPen(dimmed(colour, dim));
        // A text wider than the line is cut at the right with an ellipsis.
        const QString text =
            QFontMetrics(smallFont).elidedText(small.text, Qt::ElideRight, smallRect.width());
        painter->drawText(smallRect, Qt::AlignCenter, text);
    }

    // The 2-pixel frame is inset by one pixel so it stays inside the clip rect.
    if (date == Clock::get().today()) {
        painter->setPen(QPen(TodayFrame, 2));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(rect.adjusted(1, 1, -1, -1));
    }
    painter->restore();
}

bool LunarMonthView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Only an unmodified Home is taken; every other key and event goes on to QCalendarWidget.
        if (key->key() == Qt::Key_Home && key->modifiers() == Qt::NoModifier) {
            emit todayRequested();
            return true;
        }
    }
    return QCalendarWidget::eventFilter(watched, event);
}
