/*
 * Builds the About dialog as one vertical stack: the logo from Background, the title, the version,
 * the data folder, a welcome line, three links and a default 确定 button. Every widget is parented
 * to the dialog, which owns and deletes it.
 */
#include "ui/main/frmAbout.h"

#include "core/ProgramFolder.h"
#include "ui/main/Background.h"
#include "ui/main/Links.h"

#include <QDir>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Pixel width that the caption and the elided folder path must fit in together.
const int kDataFolderWidth = 420;

// A label that opens its link when clicked.
QLabel* linkLabel(QWidget* parent, const QString& name, const QString& text, const QUrl& url) {
    // The link text is HTML-escaped because QLabel renders this string as rich text.
    auto* l =
        new QLabel(QStringLiteral("<a href=\"%1\">%2</a>").arg(url.toString(), text.toHtmlEscaped()), parent);
    l->setObjectName(name);
    l->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // Activation goes through Links::open, and the lambda keeps its own copy of the URL.
    QObject::connect(l, &QLabel::linkActivated, l, [url] { Links::open(url); });
    return l;
}
} // namespace

QString frmAbout::versionText() {
    // For example, major 2 and minor 10 give 程序版本：2.10.
    return QStringLiteral("程序版本：%1.%2").arg(TOBRIN_VERSION_MAJOR).arg(TOBRIN_VERSION_MINOR);
}

frmAbout::frmAbout(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("关于 Orvane商务名片管理系统"));
    auto* layout = new QVBoxLayout(this);
    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("Picture1"));
    picture->setPixmap(QPixmap::fromImage(Background::logo()));
    auto* title = new QLabel(QStringLiteral("Orvane商务名片管理系统"), this);
    title->setObjectName(QStringLiteral("lblTitle"));
    QFont f = title->font();
    f.setPointSize(16);
    f.setBold(true);
    title->setFont(f);
    auto* version = new QLabel(versionText(), this);
    version->setObjectName(QStringLiteral("lblVersion"));
    auto* welcome = new QLabel(QStringLiteral("  欢迎使用Orvane 商务名片管理系统"), this);
    welcome->setObjectName(QStringLiteral("Label6"));
    // Where Tobrin.dat, the backups and the wave files are: the user's data folder once installed.
    const QString folder = QDir::toNativeSeparators(ProgramFolder());
    auto* dataFolder = new QLabel(this);
    dataFolder->setObjectName(QStringLiteral("lblDataFolder"));
    dataFolder->setTextInteractionFlags(Qt::TextSelectableByMouse);
    dataFolder->setToolTip(folder);
    const QString caption = QStringLiteral("数据文件夹：");
    // A deep path is shortened in the middle so the box keeps its width; the tip has it whole.
    const QFontMetrics metrics(dataFolder->font());
    // The path may use 420 pixels minus the caption's advance; a path that fits is shown
    // unchanged.
    dataFolder->setText(caption + metrics.elidedText(folder, Qt::ElideMiddle,
                                                     kDataFolderWidth - metrics.horizontalAdvance(caption)));
    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName(QStringLiteral("cmdOK"));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(picture);
    layout->addWidget(title);
    layout->addWidget(version);
    layout->addWidget(dataFolder);
    layout->addWidget(welcome);
    layout->addWidget(linkLabel(this, QStringLiteral("Label3"), Links::kHomePage, QUrl(Links::kHomePage)));
    layout->addWidget(linkLabel(this, QStringLiteral("Label4"), Links::kEmail,
                                QUrl(QStringLiteral("mailto:") + Links::kEmail)));
    layout->addWidget(linkLabel(this, QStringLiteral("Label7"), Links::kEmail2,
                                QUrl(QStringLiteral("mailto:") + Links::kEmail2)));
    layout->addWidget(ok);
    // Makes Enter accept the dialog.
    ok->setDefault(true);
}
