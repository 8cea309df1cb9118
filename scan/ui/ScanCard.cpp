/*
 * Takes one card from input to form. It asks for a file when given neither a path nor an image,
 * and reads the card on a worker thread behind a modal progress box. It reports a read error or a
 * card without text; otherwise it extracts the fields using the stored company names and shows
 * them in frmScanLinkMan. WireScanMenu routes mdiLinkMan::ScanCard and the main window's menu
 * entry to this path.
 */
#include "scan/ui/ScanCard.h"

#include "core/Prompt.h"
#include "export/ui/cFileDialog.h"
#include "records/CompanyRecord.h"
#include "scan/CardReader.h"
#include "scan/ui/frmScanLinkMan.h"
#include "ui/contact/mdiLinkMan.h"
#include "ui/main/mdiTobrin.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QPointer>
#include <QProgressDialog>
#include <QStandardPaths>
#include <QThread>
#include <memory>

namespace ScanCard {
namespace {
const QString kCaption = QStringLiteral("扫描名片");

// One reader for the program: its recogniser takes a while to load and is kept for the next card.
Scan::CardReader& reader() {
    // A function-local static, made on first use and shared by every scan until the program ends.
    static Scan::CardReader r;
    return r;
}

// Reads on a thread of its own while the progress box runs; nothing when cancelled.
std::optional<Scan::CardText> readCard(QWidget* parent, const QString& path, const QImage& image) {
    Scan::CardReader& r = reader();
    QProgressDialog box(QStringLiteral("正在识别名片上的文字…"), QStringLiteral("取消"), 0, 100, parent);
    box.setObjectName(QStringLiteral("frmScanProgress"));
    box.setWindowTitle(kCaption);
    box.setWindowModality(Qt::ApplicationModal);
    box.setMinimumDuration(0);
    box.setAutoClose(false);
    box.setAutoReset(false);
    box.setValue(0);

    Scan::CardText result;
    QEventLoop loop;
    QPointer<QProgressDialog> progressBox(&box);
    // The callback runs on the reading thread, so each update is queued to the box's thread. The
    // QPointer drops updates once the box is gone, updates after a cancel are ignored, and values
    // are held to 1–99.
    r.setProgress([progressBox](int percent) {
        QMetaObject::invokeMethod(
            progressBox,
            [progressBox, percent] {
                if (progressBox && !progressBox->wasCanceled())
                    progressBox->setValue(qBound(1, percent, 99));
            },
            Qt::QueuedConnection);
    });
    // The captures are by reference; they stay valid because readCard does not return until the
    // thread has finished and been waited for.
    std::unique_ptr<QThread> worker(QThread::create([&] {
        QString error;
        if (!r.ready(&error)) {
            result.error = error;
            return;
        }
        // An empty path means the given image is read instead of a file.
        result = path.isEmpty() ? r.read(image) : r.readFile(path);
    }));
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
    QObject::connect(&box, &QProgressDialog::canceled, &box, [&] {
        box.setLabelText(QStringLiteral("正在取消…"));
        // A cancel after the read would stop the next card instead.
        if (worker->isRunning())
            r.cancel();
    });
    box.show();
    worker->start();
    // Runs until the worker's finished signal quits it, keeping the progress box responsive; the
    // wait then makes sure the thread is done before `result` is read.
    loop.exec();
    worker->wait();
    // Cleared so that no later read calls into this box.
    r.setProgress({});
    const bool cancelled = box.wasCanceled();
    box.close();
    // A cancel from either the box or the reader returns nothing and shows no message.
    if (cancelled || r.wasCancelled())
        return std::nullopt;
    return result;
}

// The stored companies by name, for the extraction and the form.
QHash<QString, qint64> companies() {
    QHash<QString, qint64> byName;
    QString error;
    const Records::Table& t = Records::CompanyRecord::definition();
    // Without the list the card is still read; its company is then typed as a new one.
    Records::readColumns(
        t, {0},
        [&](qint64 key, const QVector<Records::Text>& values) {
            // Names are trimmed; empty ones are skipped, and a repeated name keeps the key it was
            // first seen with.
            if (values[0] && !values[0]->trimmed().isEmpty() && !byName.contains(values[0]->trimmed()))
                byName.insert(values[0]->trimmed(), key);
        },
        &error);
    return byName;
}
} // namespace

QString chooseFile(QWidget* parent) {
    cFileDialog dialog;
    dialog.setHWnd(parent);
    dialog.setDialogTitle(QStringLiteral("选择名片的照片或扫描件"));
    dialog.setFlags(cFileDialog::FileMustExist | cFileDialog::HideReadOnly);
    dialog.setFilter(
        QStringLiteral("图像文件 (*.jpg *.jpeg *.png *.bmp *.tif *.tiff *.gif *.webp)|*.jpg *.jpeg "
                       "*.png *.bmp *.tif *.tiff *.gif *.webp|所有文件 (*)|*"));
    dialog.setInitDir(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation));
    // Empty when the dialog is closed without a file.
    if (!dialog.ShowOpen())
        return QString();
    return dialog.FileName();
}

void run(QWidget* parent, const QString& givenPath, const QImage& image) {
    QString path = givenPath;
    // The file dialog opens only when neither a path nor an image was given; choosing nothing ends
    // the scan.
    if (path.isEmpty() && image.isNull()) {
        path = chooseFile(parent);
        if (path.isEmpty())
            return;
    }
    const auto text = readCard(parent, path, image);
    if (!text)
        return;
    if (!text->error.isEmpty()) {
        Prompt::message(text->error, kCaption, Prompt::Icon::Warning);
        return;
    }
    if (text->lines.isEmpty()) {
        Prompt::message(QStringLiteral("没有在图像中找到文字。请换一张清晰、光线均匀的名片照片再试。"),
                        kCaption, Prompt::Icon::Information);
        return;
    }
    // Companies are read only for a card that has text. Their names go to the extraction, and the
    // name-to-key map goes to the form.
    const QHash<QString, qint64> stored = companies();
    const Scan::CardFields fields = Scan::extractFields(text->lines, stored.keys());
    frmScanLinkMan form(parent, text->image, fields, stored);
    Prompt::exec(form);
}

} // namespace ScanCard

// Sets the function that mdiLinkMan calls to scan, and wires the menu entry to open the contact
// list and start its scan.
void WireScanMenu(mdiTobrin& window) {
    mdiLinkMan::ScanCard = [](QWidget* parent, const QString& path, const QImage& image) {
        ScanCard::run(parent, path, image);
    };
    // The list shows the new contact once it is saved.
    window.wire(QStringLiteral("mnuLinkmanScan"),
                [] { mdiTobrin::instance()->showChild<mdiLinkMan>()->scan(); });
}
