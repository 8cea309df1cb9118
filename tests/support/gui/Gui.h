#pragma once
// Drives windows in tests as a user would: finds named controls, types, moves the focus, clicks
// buttons and grid rows, picks dates and answers file dialogs.
#include <QDate>
#include <QObject>
#include <QPoint>
#include <QString>
#include <QStringList>

class Grid;
class QCalendarWidget;
class QDialog;
class QWidget;

namespace gui {

[[noreturn]] void missing(const QString& name);

// A named control; aborts the test program with the name when it is missing.
template <typename T = QWidget> T* need(const QObject& parent, const QString& name) {
    T* c = parent.findChild<T*>(name);
    if (!c)
        missing(name);
    return c;
}
template <typename T = QWidget> T* need(const QObject* parent, const QString& name) {
    return need<T>(*parent, name);
}

// Types `text` into `w` key by key, each character a key event carrying its text, as a keyboard
// or an input method delivers it ("\n" is the Enter key). QTest::keyClicks knows Latin-1 only.
void type(QWidget* w, const QString& text);
void type(const QObject& parent, const QString& name, const QString& text);

// The text of a named line edit, text box, drop-down list or label; "<none>" when there is none.
QString text(const QObject& parent, const QString& name);
// Sets it as code does (no key events).
void setText(const QObject& parent, const QString& name, const QString& text);

// Gives `w` the keyboard focus inside its active window.
void focus(QWidget* w);
// Moves the focus from `from` to `to`, as the user leaving a box does.
void leave(QWidget* from, QWidget* to);

// A mouse click on the named button.
void click(const QObject& parent, const QString& button);
inline void click(const QObject* parent, const QString& button) {
    click(*parent, button);
}
// A double click as a mouse delivers it: press, release, double-click, release. The first click
// matters: a view takes a double click on an item it saw no press on as a single press.
void doubleClick(QWidget* w, const QPoint& at);

// The centre of a cell of the grid (data rows from 1), scrolled into view.
QPoint cellCenter(Grid* g, int row, int col = 1);
void clickRow(Grid* g, int row);
void doubleClickRow(Grid* g, int row);
// A mouse click on the header of column `col` (the grid sorts by it), scrolled into view.
void clickHeader(Grid* g, int col);
// Column `col` of every data row.
QStringList column(const Grid& g, int col);
// The first data row whose column `col` reads `text`; 0 when none.
int rowOf(const Grid& g, int col, const QString& text);

// Opens `calendar` with a click on `picker`, moves to `d` and presses Enter; true when the
// calendar opened and closed again.
bool pickDate(QWidget* picker, QCalendarWidget* calendar, const QDate& d);
// Clicks the cell of `day` in a calendar.
void clickDay(QCalendarWidget* calendar, const QDate& day);

// Answers an open file dialog: types `name` into its name box (empty: keeps the proposal) and
// accepts it. (selectFile would leave the box alone while it has the focus, as it has in the
// open dialog.)
void chooseFile(QDialog& d, const QString& name);

} // namespace gui
