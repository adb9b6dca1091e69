#include "LWWhereAreMyDecksWindowController.h"

#include "LWApplicationContext.h"
#include "LWButtons.h"
#include "LWDataStoreUpgrade_v2_to_g3_ViewController.h"
#include "LWMainBundleStrings.h"
#include "PMCustomerSupportController.h"
#include "PMFileSystem.h"
#include "UserDefaults.h"

#include <QDesktopServices>
#include <QDir>
#include <QDirIterator>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <QtConcurrent>

namespace {

const QString kDeckSuffix = QStringLiteral(".flashcards");
const QString kICloudTitle = QStringLiteral("iCloud Drive");
constexpr int kFolderIconSize = 64;

// The last component of a folder's path ("/" stays "/"), as the labels name folders.
QString folderName(const QString& path)
{
    const QString clean = QDir::cleanPath(path);
    const QString name = clean.section(QLatin1Char('/'), -1);
    return name.isEmpty() ? clean : name;
}

// The folder's picture: a flat button that dims to its bare icon while the application is in the
// background.
QPushButton* makeFolderIconButton(QWidget* parent, const QIcon& icon)
{
    auto* button = new LWImageButton(parent);
    button->setFlat(true);
    button->setIcon(icon);
    button->setIconSize(QSize(kFolderIconSize, kFolderIconSize));
    button->setAutoDefault(false);
    return button;
}

// The help button's icon: the icon theme's, else a question mark in a round badge drawn in the
// palette's highlight colours (the style's own help icon draws as a red cross in Qt 6.4).
QIcon helpIcon(const QPalette& palette)
{
    for (const char* name : { "help-contents", "help-browser", "help-about" }) {
        const QIcon themed = QIcon::fromTheme(QString::fromLatin1(name));
        if (!themed.isNull())
            return themed;
    }
    QIcon icon;
    for (const int size : { 16, 22, 24, 32, 48, 64, 128 }) {
        for (const qreal ratio : { 1.0, 2.0 }) {
            QPixmap pixmap(QSize(size, size) * ratio);
            pixmap.setDevicePixelRatio(ratio);
            pixmap.fill(Qt::transparent);
            QPainter painter(&pixmap);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setRenderHint(QPainter::TextAntialiasing);
            const QRectF badge(0.5, 0.5, size - 1.0, size - 1.0);
            painter.setPen(Qt::NoPen);
            painter.setBrush(palette.color(QPalette::Active, QPalette::Highlight));
            painter.drawEllipse(badge);
            QFont font;
            font.setBold(true);
            font.setPixelSize(qMax(8, qRound(size * 0.72)));
            painter.setFont(font);
            painter.setPen(palette.color(QPalette::Active, QPalette::HighlightedText));
            painter.drawText(badge, Qt::AlignCenter, QStringLiteral("?"));
            painter.end();
            icon.addPixmap(pixmap);
        }
    }
    return icon;
}

// The folder's name: a button without a bezel.
QPushButton* makeFolderNameButton(QWidget* parent, const QString& title)
{
    auto* button = new LWNoBezelButton(parent);
    button->setText(title);
    button->setAutoDefault(false);
    return button;
}

} // namespace

LWWhereAreMyDecksWindowController::LWWhereAreMyDecksWindowController(
    const UserDefaults& defaults, std::optional<QUrl> cloudContainerURL, QWidget* parent)
    : QDialog(parent)
    , m_cloudContainerURL(std::move(cloudContainerURL))
    , m_openFolder([](const QString& path) { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); })
{
    setObjectName(QStringLiteral("LWWhereAreMyDecksWindowController"));
    setWindowTitle(tr("Where Are My Decks?"));

    // An empty remembered path names no folder: it falls back like a missing one.
    const std::optional<QString> remembered
        = defaults.stringForKey(LWDataStoreUpgrade_v2_to_g3_ViewController::kLocalOutputFolderPathKey);
    if (remembered && !remembered->isEmpty())
        m_localOutputPath = *remembered;
    else if (const std::optional<QString> documents = PMFileSystem::documentsFolder();
             documents && !documents->isEmpty())
        m_localOutputPath = *documents;
    else
        m_localOutputPath = QDir::homePath() + QStringLiteral("/Documents");

    // The folder icon comes from the icon theme, on the main thread where icons may be made. The
    // cloud pair would carry the cloud badge on its folder; without that picture it shows the folder.
    const QIcon folderIcon = QIcon::fromTheme(QStringLiteral("folder"), style()->standardIcon(QStyle::SP_DirIcon));
    m_localFolderIconButton = makeFolderIconButton(this, folderIcon);
    m_localFolderNameButton = makeFolderNameButton(this, folderName(m_localOutputPath));
    m_iCloudFolderIconButton = makeFolderIconButton(this, folderIcon);
    m_iCloudFolderNameButton = makeFolderNameButton(this, kICloudTitle);
    m_localFolderIconButton->setObjectName(QStringLiteral("localFolderIconButton"));
    m_localFolderNameButton->setObjectName(QStringLiteral("localFolderNameButton"));
    m_iCloudFolderIconButton->setObjectName(QStringLiteral("iCloudFolderIconButton"));
    m_iCloudFolderNameButton->setObjectName(QStringLiteral("iCloudFolderNameButton"));
    m_helpButton = new QPushButton(helpIcon(palette()), tr("Help"), this);
    m_helpButton->setAutoDefault(false);
    m_defaultButton = new QPushButton(tr("OK"), this);

    auto* explanation = new QLabel(tr("Your decks from the earlier version of Lernwick are now deck files of their "
                                      "own. You find them in the folder below:"),
        this);
    explanation->setWordWrap(true);

    auto* folders = new QGridLayout;
    folders->setColumnStretch(0, 1);
    folders->setColumnStretch(1, 1);
    folders->addWidget(m_localFolderIconButton, 0, 0, Qt::AlignHCenter);
    folders->addWidget(m_localFolderNameButton, 1, 0, Qt::AlignHCenter);
    folders->addWidget(m_iCloudFolderIconButton, 0, 1, Qt::AlignHCenter);
    folders->addWidget(m_iCloudFolderNameButton, 1, 1, Qt::AlignHCenter);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_helpButton);
    buttons->addStretch(1);
    buttons->addWidget(m_defaultButton);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(explanation);
    layout->addLayout(folders);
    layout->addLayout(buttons);
    // Wide enough for both labels side by side with their counts; a long folder name widens it.
    setMinimumWidth(480);

    connect(m_localFolderIconButton, &QPushButton::clicked, this,
        &LWWhereAreMyDecksWindowController::showLocalFolderInFinder);
    connect(m_localFolderNameButton, &QPushButton::clicked, this,
        &LWWhereAreMyDecksWindowController::showLocalFolderInFinder);
    connect(m_iCloudFolderIconButton, &QPushButton::clicked, this,
        &LWWhereAreMyDecksWindowController::showiCloudDocumentsFolderInFinder);
    connect(m_iCloudFolderNameButton, &QPushButton::clicked, this,
        &LWWhereAreMyDecksWindowController::showiCloudDocumentsFolderInFinder);
    connect(m_helpButton, &QPushButton::clicked, this, &LWWhereAreMyDecksWindowController::showHelp);
    connect(m_defaultButton, &QPushButton::clicked, this, &LWWhereAreMyDecksWindowController::closeModalSheet);
    connect(&m_localCount, &QFutureWatcher<qint64>::finished, this, [this] {
        m_localFolderNameButton->setText(
            QStringLiteral("%1 (%2)").arg(folderName(m_localOutputPath), QString::number(m_localCount.result())));
        countFinished();
    });
    connect(&m_iCloudCount, &QFutureWatcher<qint64>::finished, this, [this] {
        const qint64 count = m_iCloudCount.result();
        if (count == -1) {
            m_iCloudFolderNameButton->setText(
                LWMainBundleLocalizedString(QStringLiteral("WhereAreMyFilesiCloudNotSignedIn")));
            m_iCloudFolderIconButton->setEnabled(false);
            m_iCloudFolderNameButton->setEnabled(false);
        } else {
            m_iCloudFolderNameButton->setText(QStringLiteral("%1 (%2)").arg(kICloudTitle, QString::number(count)));
        }
        countFinished();
    });
    windowDidLoad();
}

LWWhereAreMyDecksWindowController::LWWhereAreMyDecksWindowController(QWidget* parent)
    : LWWhereAreMyDecksWindowController(UserDefaults::standard(),
        LWApplicationContext::shared() ? LWApplicationContext::shared()->debugNewiCloudContainerURL() : std::nullopt,
        parent)
{
}

// The counts hold only copies of paths: one still running when the sheet goes finishes unnoticed.
LWWhereAreMyDecksWindowController::~LWWhereAreMyDecksWindowController() = default;

qint64 LWWhereAreMyDecksWindowController::countDecksInFolder(const std::optional<QString>& folder)
{
    if (!folder || folder->isEmpty())
        return 0;
    // Direct children only; a folder that cannot be listed yields no entries.
    QDirIterator items(*folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    qint64 count = 0;
    while (items.hasNext()) {
        items.next();
        if (items.fileName().endsWith(kDeckSuffix, Qt::CaseSensitive))
            ++count;
    }
    return count;
}

void LWWhereAreMyDecksWindowController::windowDidLoad()
{
    m_defaultButton->setDefault(true);
}

void LWWhereAreMyDecksWindowController::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (std::exchange(m_countsStarted, true))
        return;
    _asyncLoadLocalDeckCounts();
    _asyncLoadiCloudDeckCounts();
}

void LWWhereAreMyDecksWindowController::_asyncLoadLocalDeckCounts()
{
    const QString folder = m_localOutputFolderURL ? m_localOutputFolderURL->toLocalFile() : m_localOutputPath;
    ++m_countsRunning;
    m_localCount.setFuture(QtConcurrent::run([folder] { return countDecksInFolder(folder); }));
}

void LWWhereAreMyDecksWindowController::_asyncLoadiCloudDeckCounts()
{
    const std::optional<QString> folder = iCloudDocumentsFolder();
    ++m_countsRunning;
    // -1: no container (not signed in, or no cloud on this system).
    m_iCloudCount.setFuture(
        QtConcurrent::run([folder]() -> qint64 { return folder ? countDecksInFolder(folder) : -1; }));
}

void LWWhereAreMyDecksWindowController::countFinished()
{
    // A label with its count may be wider than the sheet already shown: the sheet widens.
    if (layout())
        layout()->activate();
    if (width() < minimumSizeHint().width())
        resize(minimumSizeHint().width(), height());
    if (--m_countsRunning == 0)
        emit countsFinished();
}

std::optional<QString> LWWhereAreMyDecksWindowController::iCloudDocumentsFolder() const
{
    if (!m_cloudContainerURL || !m_cloudContainerURL->isLocalFile())
        return std::nullopt;
    return QDir(m_cloudContainerURL->toLocalFile()).filePath(QStringLiteral("Documents"));
}

void LWWhereAreMyDecksWindowController::closeModalSheet()
{
    // Closing rejects the dialog, which ends the sheet and its activity.
    close();
}

void LWWhereAreMyDecksWindowController::showLocalFolderInFinder()
{
    if (m_openFolder)
        m_openFolder(m_localOutputFolderURL ? m_localOutputFolderURL->toLocalFile() : m_localOutputPath);
}

void LWWhereAreMyDecksWindowController::showiCloudDocumentsFolderInFinder()
{
    if (m_openFolder && m_cloudContainerURL && m_cloudContainerURL->isLocalFile())
        m_openFolder(m_cloudContainerURL->toLocalFile());
}

void LWWhereAreMyDecksWindowController::showHelp()
{
    PMCustomerSupportController().composeSupportRequestEmail();
}
