/*
 * Input widgets for the visit form. DatePicker is a button that drops down a calendar and reports
 * the chosen date. The limited line and text boxes refuse text beyond a character limit, and
 * makeFixedList makes a list whose text can be chosen but not typed. The limited boxes reckon room
 * as the limit minus the text that stays once the selection is replaced, and apply it to each way
 * text gets in: typed keys, input-method commits, pasting and, for the line box, the context menu.
 * Both limited boxes trim surrounding spaces when the focus leaves, unless a popup took the focus.
 */
#include "ui/visit/VisitWidgets.h"

#include "core/Clock.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QScreen>
#include <QVBoxLayout>

namespace VisitUi {

namespace {
// True when the key would put `e->text()` into the box (not a shortcut or a control key).
bool insertsText(const QKeyEvent* e, bool multiLine) {
    // Keys with Ctrl, Alt or Meta are shortcuts, and they are left to the base class.
    if (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    // In a multi-line box Return and Enter insert a line break, so they count as text.
    if (multiLine && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter))
        return true;
    const QString t = e->text();
    if (t.isEmpty())
        return false;
    for (const QChar c : t)
        if (!c.isPrint())
            return false;
    return true;
}

// The event with its committed text cut to `room` characters.
void cutCommit(QInputMethodEvent& cut, const QInputMethodEvent* e, int room) {
    // The preedit text and attributes are kept. Only the committed part is shortened, and a
    // negative room becomes 0.
    cut.setCommitString(e->commitString().left(qMax(0, room)), e->replacementStart(), e->replacementLength());
}

// Opens the list when the read-only text part of a fixed list is clicked.
class OpenOnClick final : public QObject {
public:
    explicit OpenOnClick(QComboBox* box) : QObject(box), m_box(box) {}
    bool eventFilter(QObject* o, QEvent* e) override {
        // The press is consumed, so the read-only text part opens the list instead of placing a
        // cursor. A disabled box does not open.
        if (e->type() == QEvent::MouseButtonPress && m_box->isEnabled()) {
            m_box->showPopup();
            return true;
        }
        return QObject::eventFilter(o, e);
    }

private:
    QComboBox* m_box;
};
} // namespace

// The calendar lives in a child widget with the Qt::Popup flag, so it floats over other windows
// and closes when the user clicks outside it.
DatePicker::DatePicker(QWidget* parent) : QToolButton(parent), m_popup(new QWidget(this, Qt::Popup)) {
    setArrowType(Qt::DownArrow);
    setFocusPolicy(Qt::StrongFocus);
    setToolTip(QStringLiteral("选择日期"));
    m_calendar = new QCalendarWidget(m_popup);
    m_calendar->setGridVisible(true);
    auto* layout = new QVBoxLayout(m_popup);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_calendar);
    connect(this, &QToolButton::clicked, this, &DatePicker::openCalendar);
    connect(m_calendar, &QCalendarWidget::clicked, this, &DatePicker::choose);
    connect(m_calendar, &QCalendarWidget::activated, this, &DatePicker::choose);
}

// Invalid dates are ignored, so the picker keeps its last valid day.
void DatePicker::setDate(const QDate& d) {
    if (d.isValid())
        m_date = d;
}

void DatePicker::openCalendar() {
    // The calendar opens on the last chosen date, or on today when there is none.
    m_calendar->setSelectedDate(m_date.isValid() ? m_date : Clock::get().today());
    m_popup->adjustSize();
    // The popup's right edge lines up with the button's right edge, just under the button.
    QPoint at = mapToGlobal(QPoint(width() - m_popup->width(), height()));
    // Keep the calendar on the screen: left edge inside, above the button when no room below.
    if (const QScreen* s = screen()) {
        const QRect r = s->availableGeometry();
        // Example: available x from 0 to 1919 and a popup 300 wide. A start of -50 becomes 0, and
        // a start of 1700 becomes 1619.
        at.setX(qBound(r.left(), at.x(), qMax(r.left(), r.right() - m_popup->width())));
        if (at.y() + m_popup->height() > r.bottom())
            at.setY(qMax(r.top(), mapToGlobal(QPoint(0, 0)).y() - m_popup->height()));
    }
    m_popup->move(at);
    m_popup->show();
    m_calendar->setFocus(Qt::PopupFocusReason);
}

void DatePicker::choose(const QDate& d) {
    if (!d.isValid())
        return;
    // The chosen date is kept and the focus goes back to the button, so opening the calendar again
    // starts on this date.
    m_date = d;
    m_popup->hide();
    setFocus(Qt::OtherFocusReason);
    Q_EMIT picked(d);
}

LimitedLineEdit::LimitedLineEdit(int limit, QWidget* parent) : QLineEdit(parent), m_limit(limit) {
    // Dropped text would bypass the limit.
    setAcceptDrops(false);
}

int LimitedLineEdit::room() const {
    // Example: limit 50, text 48 characters, 3 of them selected. The room is 50 - 45 = 5, because
    // typing replaces the selection.
    return m_limit - (text().size() - selectedText().size());
}

void LimitedLineEdit::pasteLimited() {
    if (isReadOnly())
        return;
    QString clip = QApplication::clipboard()->text();
    // Carriage returns are dropped and line feeds become spaces, so text copied over several lines
    // fits on one line.
    clip.replace(QLatin1Char('\r'), QString()).replace(QLatin1Char('\n'), QLatin1Char(' '));
    const int r = room();
    if (r > 0 && !clip.isEmpty())
        insert(clip.left(r));
}

void LimitedLineEdit::keyPressEvent(QKeyEvent* e) {
    if (e->matches(QKeySequence::Paste)) {
        pasteLimited();
        e->accept();
        return;
    }
    // A key whose text fits goes to QLineEdit as usual. Only text longer than the room is cut.
    // With room 0 the key is swallowed and nothing is inserted.
    if (!isReadOnly() && insertsText(e, false) && e->text().size() > room()) {
        const int r = room();
        if (r > 0)
            insert(e->text().left(r));
        e->accept();
        return;
    }
    QLineEdit::keyPressEvent(e);
}

void LimitedLineEdit::inputMethodEvent(QInputMethodEvent* e) {
    // The characters that the commit replaces are freed, so they add to the room.
    const int r = room() + e->replacementLength();
    if (e->commitString().size() > r) {
        QInputMethodEvent cut(e->preeditString(), e->attributes());
        cutCommit(cut, e, r);
        QLineEdit::inputMethodEvent(&cut);
        return;
    }
    QLineEdit::inputMethodEvent(e);
}

void LimitedLineEdit::contextMenuEvent(QContextMenuEvent* e) {
    // The menu's paste is not virtual: undo a paste past the limit and paste the part that fits.
    const QString before = text();
    // The selection or cursor is saved so that a paste which is undone can be redone at the same
    // place.
    const int start = hasSelectedText() ? selectionStart() : cursorPosition();
    const int length = selectedText().size();
    QMenu* menu = createStandardContextMenu();
    menu->exec(e->globalPos());
    delete menu;
    // Only a menu action that made the text longer and pushed it past the limit is undone. Cut,
    // delete and a paste that fits are kept.
    if (text().size() > m_limit && text().size() > before.size()) {
        setText(before);
        setSelection(start, length);
        if (length == 0)
            setCursorPosition(start);
        pasteLimited();
    }
}

void LimitedLineEdit::focusOutEvent(QFocusEvent* e) {
    QLineEdit::focusOutEvent(e);
    // A popup such as the context menu takes focus for a moment, and trimming then would change
    // the text while the user is still editing.
    if (e->reason() == Qt::PopupFocusReason || isReadOnly())
        return;
    const QString t = text().trimmed();
    if (t != text())
        setText(t);
}

LimitedTextEdit::LimitedTextEdit(int limit, QWidget* parent) : QPlainTextEdit(parent), m_limit(limit) {
    // Tab moves to the next field instead of inserting a tab character, which would also use up
    // the room.
    setTabChangesFocus(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

int LimitedTextEdit::room() const {
    return m_limit - (toPlainText().size() - textCursor().selectedText().size());
}

void LimitedTextEdit::keyPressEvent(QKeyEvent* e) {
    if (!isReadOnly() && insertsText(e, true)) {
        // Return or Enter needs one character. Other keys need their own text length.
        const int need = (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) ? 1 : e->text().size();
        if (need > room()) {
            const int r = room();
            // When the room is too small, only text of several characters is cut to fit. A single
            // character or a line break is dropped.
            if (r > 0 && need > 1)
                insertPlainText(e->text().left(r));
            e->accept();
            return;
        }
    }
    QPlainTextEdit::keyPressEvent(e);
}

void LimitedTextEdit::inputMethodEvent(QInputMethodEvent* e) {
    const int r = room() + e->replacementLength();
    if (e->commitString().size() > r) {
        QInputMethodEvent cut(e->preeditString(), e->attributes());
        cutCommit(cut, e, r);
        QPlainTextEdit::inputMethodEvent(&cut);
        return;
    }
    QPlainTextEdit::inputMethodEvent(e);
}

void LimitedTextEdit::insertFromMimeData(const QMimeData* source) {
    // This handles both pasted and dropped text. Anything that is not text, or comes while the box
    // is read-only, inserts nothing.
    if (!source || !source->hasText() || isReadOnly())
        return;
    QMimeData cut;
    // A negative room becomes 0. The cut text is then empty and nothing is inserted.
    cut.setText(source->text().left(qMax(0, room())));
    if (!cut.text().isEmpty())
        QPlainTextEdit::insertFromMimeData(&cut);
}

void LimitedTextEdit::focusOutEvent(QFocusEvent* e) {
    QPlainTextEdit::focusOutEvent(e);
    if (e->reason() == Qt::PopupFocusReason || isReadOnly())
        return;
    const QString t = toPlainText().trimmed();
    if (t != toPlainText())
        setPlainText(t);
}

QComboBox* makeFixedList(const QString& name, const QStringList& items, QWidget* parent) {
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    // The box is editable only so that it shows its text in a line edit. With no insert policy, no
    // completer and a read-only line edit, the user can only pick one of the items.
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setCompleter(nullptr);
    box->addItems(items);
    box->lineEdit()->setReadOnly(true);
    // The filter is parented to the box, so it is deleted together with the box.
    box->lineEdit()->installEventFilter(new OpenOnClick(box));
    // No item is chosen, so the box starts empty until the opener or the user picks one.
    box->setCurrentIndex(-1);
    return box;
}

} // namespace VisitUi
