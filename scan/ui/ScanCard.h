#pragma once
// Scanning a business card from the windows: the card is read off the user-interface thread
// behind a progress box that can be cancelled, bad input is told in plain words, and the add
// form opens filled in from what was read.
#include <QImage>
#include <QString>

class QWidget;
class mdiTobrin;

namespace ScanCard {

// Reads the card in the file `path` (or `image` when the path is empty) and opens the filled add
// form; with neither, asks for an image file first.
void run(QWidget* parent, const QString& path, const QImage& image = QImage());
// Asks for an image file (the program's file dialog); empty when the user cancelled.
QString chooseFile(QWidget* parent);

} // namespace ScanCard

// 联系人管理 → 扫描名片… and the contact list's 扫描名片 button, drops and paste.
void WireScanMenu(mdiTobrin& window);
