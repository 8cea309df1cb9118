/*
 * Implements the gui helpers with QTest events and direct widget calls. Controls are found by
 * object name under a parent, and a missing one ends the whole program through qFatal. Grid
 * helpers count data rows from 1, as Grid's Rows() and TextMatrix() do, and shift to the model's
 * 0-based rows where a cell must be found on screen.
 */
#include "tests/support/gui/Gui.h"

#include "core/ui/Grid.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

namespace gui {

void missing(const QString& name) {
    qFatal("control %s not found", qPrintable(name));
}

void type(QWidget* w, const QString& text) {
    // toUcs4 gives one event per code point, so a character outside the BMP is not split into two
    // surrogate events.
    for (char32_t cp : text.toUcs4()) {
        int key = Qt::Key_unknown;
        QString one = QString::fromUcs4(&cp, 1);
        if (cp == U'\n') {
            key = Qt::Key_Return;
            one = QStringLiteral("\r");
        } else if (cp >= 0x20 && cp < 0x7f) {
            // For example 'a' becomes 'A', 0x41, which is Qt::Key_A.
            key = QChar(cp).toUpper().unicode(); // Qt's key codes of printable ASCII
        }
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key(key), one, Qt::NoModifier);
    }
}

void type(const QObject& parent, const QString& name, const QString& text) {
    type(need<QWidget>(parent, name), text);
}

// The kinds are tried in this order, so when two controls share a name, a line edit wins over a
// label.
QString text(const QObject& parent, const QString& name) {
    if (auto* e = parent.findChild<QLineEdit*>(name))
        return e->text();
    if (auto* t = parent.findChild<QPlainTextEdit*>(name))
        return t->toPlainText();
    if (auto* c = parent.findChild<QComboBox*>(name))
        return c->currentText();
    if (auto* l = parent.findChild<QLabel*>(name))
        return l->text();
    qWarning("no control %s", qPrintable(name));
    return QStringLiteral("<none>");
}

void setText(const QObject& parent, const QString& name, const QString& value) {
    if (auto* e = parent.findChild<QLineEdit*>(name))
        e->setText(value);
    else if (auto* t = parent.findChild<QPlainTextEdit*>(name))
        t->setPlainText(value);
    else if (auto* c = parent.findChild<QComboBox*>(name))
        c->setCurrentText(value);
    else
        missing(name);
}

void focus(QWidget* w) {
    // A widget takes focus only inside the active window, so the top-level window is activated
    // both ways first; processEvents then delivers the focus events.
    QWidget* top = w->window();
    top->activateWindow();
    QApplication::setActiveWindow(top);
    w->setFocus(Qt::OtherFocusReason);
    QCoreApplication::processEvents();
}

void leave(QWidget* from, QWidget* to) {
    focus(from);
    // Checks that the first focus took hold; otherwise the second move would trigger no focus-out.
    QVERIFY(from->hasFocus());
    focus(to);
}

void click(const QObject& parent, const QString& button) {
    QTest::mouseClick(need<QPushButton>(parent, button), Qt::LeftButton);
}

void doubleClick(QWidget* w, const QPoint& at) {
    QTest::mouseClick(w, Qt::LeftButton, {}, at);
    QTest::mouseDClick(w, Qt::LeftButton, {}, at);
    QTest::mouseRelease(w, Qt::LeftButton, {}, at);
}

QPoint cellCenter(Grid* g, int row, int col) {
    // Grid row 1 is model row 0. The cell is scrolled into view first, because visualRect of a
    // hidden cell lies outside the viewport and a click there would miss.
    g->scrollTo(g->model()->index(row - 1, col));
    return g->visualRect(g->model()->index(row - 1, col)).center();
}

void clickRow(Grid* g, int row) {
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, cellCenter(g, row));
}

void doubleClickRow(Grid* g, int row) {
    doubleClick(g->viewport(), cellCenter(g, row));
}

void clickHeader(Grid* g, int col) {
    g->scrollTo(g->model()->index(0, col));
    QHeaderView* h = g->horizontalHeader();
    // Middle of the section: a section at x 100 and 80 wide is clicked at x 140, halfway down the
    // header.
    const QPoint at(h->sectionViewportPosition(col) + h->sectionSize(col) / 2, h->height() / 2);
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, at);
}

QStringList column(const Grid& g, int col) {
    QStringList out;
    for (int r = 1; r < g.Rows(); ++r)
        out << g.TextMatrix(r, col);
    return out;
}

int rowOf(const Grid& g, int col, const QString& text) {
    for (int r = 1; r < g.Rows(); ++r)
        if (g.TextMatrix(r, col) == text)
            return r;
    // 0 never names a data row, so it serves as "not found".
    return 0;
}

bool pickDate(QWidget* picker, QCalendarWidget* calendar, const QDate& d) {
    QTest::mouseClick(picker, Qt::LeftButton);
    if (!calendar->isVisible())
        return false;
    // The date is set directly; Return in the calendar's item view then confirms it as the user
    // would.
    calendar->setSelectedDate(d);
    QTest::keyClick(calendar->findChild<QAbstractItemView*>(), Qt::Key_Return);
    return !calendar->isVisible();
}

void clickDay(QCalendarWidget* calendar, const QDate& day) {
    QVERIFY(calendar);
    // Selecting the day makes its cell the current index of the internal table view, which gives
    // the cell rectangle to click.
    calendar->setSelectedDate(day);
    auto* view = calendar->findChild<QTableView*>();
    QVERIFY(view);
    const QRect cell = view->visualRect(view->currentIndex());
    QVERIFY(cell.isValid());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
}

void chooseFile(QDialog& d, const QString& name) {
    if (!name.isEmpty())
        need<QLineEdit>(d, QStringLiteral("fileNameEdit"))->setText(name);
    d.accept(); // virtual: the file dialog's own accept
}

} // namespace gui
