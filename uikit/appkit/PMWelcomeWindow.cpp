/*
 * Decides whether a welcome window is due, and builds and shows it as one shared instance that
 * lives until it is closed. The config object supplies the texts and, through its start button
 * signal, leads back to the controller. The sidebar starts as a local picture and gives way to a
 * remote page once that page has loaded and been found to hold the expected element. Closing
 * stores the check box's answer and releases the instance on a later event loop pass.
 */
#include "PMWelcomeWindow.h"

#include "BundleInfo.h"
#include "PMRemoteWebPage.h"
#include "SystemLog.h"
#include "UserDefaults.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

namespace {

bool g_loadSidebarContent = true;
QPointer<_PMWelcomeWindowController> g_shared;

// Reads at most 1 MiB as UTF-8. A file that cannot be opened gives nullopt, while an empty one
// gives an empty string; `required` only decides whether the failure is logged.
std::optional<QString> readResource(const QString& folder, const QString& name, bool required)
{
    QFile file(QDir(folder).filePath(name));
    if (!file.open(QIODevice::ReadOnly)) {
        if (required)
            systemLogLine(
                QStringLiteral("Warning: missing file for welcome window: %1/%2 (See PMWelcomeWindow for help)")
                    .arg(folder, name));
        return std::nullopt;
    }
    return QString::fromUtf8(file.read(1024 * 1024)).trimmed();
}

} // namespace

// --- Config ----------------------------------------------------------------------------------------

_PMWelcomeWindowConfig::_PMWelcomeWindowConfig(PMWelcomeWindowDelegate* delegate, QString resourceFolder,
    std::function<QUrl(const QString&)> resourceURL, QObject* parent)
    : QObject(parent)
    , m_delegate(delegate)
    , m_resourceFolder(std::move(resourceFolder))
    , m_resourceURL(std::move(resourceURL))
{
    // Tests and copies the members, as the parameters have been moved from. The captured copy of
    // the folder keeps the function independent of this object's lifetime.
    if (!m_resourceURL)
        m_resourceURL = [folder = m_resourceFolder](const QString& name) {
            return QUrl::fromLocalFile(QFileInfo(QDir(folder).filePath(name)).absoluteFilePath());
        };
}

QString _PMWelcomeWindowConfig::resourceText(const QString& name) const
{
    return readResource(m_resourceFolder, name, true).value_or(QString());
}

QString _PMWelcomeWindowConfig::appName() const
{
    // An empty name from the delegate still wins; only a missing one falls through to the
    // bundle's.
    if (m_delegate)
        if (const std::optional<QString> name = m_delegate->customAppName())
            return *name;
    return BundleInfo::string(QStringLiteral("CFBundleName")).value_or(QString());
}

QString _PMWelcomeWindowConfig::title() const
{
    return QStringLiteral("Welcome to ") + appName();
}

QString _PMWelcomeWindowConfig::subtitle() const
{
    if (m_delegate)
        if (const std::optional<QString> subtitle = m_delegate->customSubTitle())
            return *subtitle;
    return resourceText(QStringLiteral("subtitle.html"));
}

QString _PMWelcomeWindowConfig::description() const
{
    return resourceText(QStringLiteral("description.html"));
}

QString _PMWelcomeWindowConfig::startButtonLabel() const
{
    return QStringLiteral("Start ") + appName();
}

QString _PMWelcomeWindowConfig::appIcon() const
{
    // Always an address the page can load: the folder's icon, else the bundle's icon file (with its
    // extension added when it has none); empty when there is neither.
    if (QFileInfo::exists(QDir(m_resourceFolder).filePath(QStringLiteral("app-icon.png"))))
        return m_resourceURL(QStringLiteral("app-icon.png")).toString();
    if (std::optional<QString> icon = BundleInfo::string(QStringLiteral("CFBundleIconFile"))) {
        // The value "logo" becomes "logo.png", while "logo.icns" stays as it is. Either counts
        // only if that file exists in the resource folder.
        if (QFileInfo(*icon).suffix().isEmpty())
            *icon += QStringLiteral(".png");
        if (QFileInfo::exists(QDir(m_resourceFolder).filePath(*icon)))
            return m_resourceURL(*icon).toString();
    }
    return QString();
}

void _PMWelcomeWindowConfig::startButtonAction()
{
    emit startButtonClicked();
}

void _PMWelcomeWindowConfig::log(const QString& text)
{
    systemLogLine(QStringLiteral("js: %1").arg(text));
}

// --- Class operations --------------------------------------------------------------------------------

_PMWelcomeWindowController* PMWelcomeWindow::showWelcomeWindowIfNeeded(
    PMWelcomeWindowDelegate* delegate, bool presentModal, UserDefaults& defaults, const PMWelcomeWindowPages& pages)
{
    // A forced show skips both the stored flag and the first-launch test.
    const bool forced = delegate && delegate->forceShowWindow().value_or(false);
    if (!forced) {
        if (defaults.boolForKey(kDidShowWelcomeWindowKey))
            return nullptr;
        if (delegate && delegate->isVeryFirstLaunch() == false)
            return nullptr;
    }
    // Stored before anything is shown, so a run that ends with the window still open counts as
    // shown. closeEvent may write the flag again.
    defaults.setBool(kDidShowWelcomeWindowKey, true);
    // The defaults and pages matter only when the controller is created; a call that finds one
    // open just replaces its delegate.
    if (!g_shared)
        g_shared = new _PMWelcomeWindowController(defaults, pages);
    // Must come before windowDidLoad, which asks the delegate which controls to hide.
    g_shared->setDelegate(delegate);
    // A second modal run is not nested inside an active one; the controller is returned without
    // being shown by this call.
    if (presentModal && QApplication::activeModalWidget()) {
        QApplication::beep();
        return g_shared;
    }
    if (!g_shared->webView())
        g_shared->windowDidLoad();
    if (presentModal) {
        // Modality has no effect on a window that is already visible, so it is set before show().
        g_shared->setWindowModality(Qt::ApplicationModal);
        g_shared->show();
        QEventLoop loop;
        // Closing queues the release of the shared controller, and its destruction ends this loop.
        // The controller is gone by then, so the modal form returns null.
        QObject::connect(g_shared, &QObject::destroyed, &loop, &QEventLoop::quit);
        // The window ends the modal run when it closes (it is released on the next pass).
        loop.exec();
        return nullptr;
    }
    g_shared->show();
    g_shared->raise();
    return g_shared;
}

void PMWelcomeWindow::setLoadSidebarContent(bool load)
{
    g_loadSidebarContent = load;
}

bool PMWelcomeWindow::loadSidebarContent()
{
    return g_loadSidebarContent;
}

void PMWelcomeWindow::enableDebugMode(UserDefaults& defaults)
{
    // Clearing the flag lets the next showWelcomeWindowIfNeeded get past it. A window already
    // built keeps its context menus, as IncludeDebugMenu is read only while loading.
    defaults.setBool(kDidShowWelcomeWindowKey, false);
    defaults.setBool(QStringLiteral("WebKitDeveloperExtras"), true);
    defaults.setBool(QStringLiteral("IncludeDebugMenu"), true);
}

_PMWelcomeWindowController* PMWelcomeWindow::sharedController()
{
    return g_shared;
}

void PMWelcomeWindow::resetSharedController()
{
    // The pointer is cleared at once though the deletion comes later, so a show in between creates
    // a new controller instead of reusing the dying one.
    if (g_shared)
        g_shared->deleteLater();
    g_shared = nullptr;
}

std::optional<QUrl> PMWelcomeWindow::sidebarURL(const QString& resourceFolder)
{
    const std::optional<QString> version = BundleInfo::string(QStringLiteral("CFBundleShortVersionString"));
    if (!version) {
        systemLogLine(
            QStringLiteral("Warning: Info.plist is missing entry: CFBundleShortVersionString. Can't make sidebar "
                           "URL for welcome window."));
        return std::nullopt;
    }
    std::optional<QString> base = readResource(resourceFolder, QStringLiteral("sidebar.url"), true);
    if (!base || base->isEmpty())
        return std::nullopt;
    if (!base->endsWith(QLatin1Char('/')))
        *base += QLatin1Char('/');
    // A base path ending in "/side", the identifier "app.demo" and version "1.2" give a path
    // ending in "/side/app.demo/v1.2".
    const QUrl url(*base + BundleInfo::identifier() + QStringLiteral("/v") + *version);
    // An address without https or without a host gives no sidebar page, and the local picture
    // stays.
    if (url.scheme() != QLatin1String("https") || url.host().isEmpty())
        return std::nullopt;
    return url;
}

// --- Controller ----------------------------------------------------------------------------------

_PMWelcomeWindowController::_PMWelcomeWindowController(
    UserDefaults& defaults, const PMWelcomeWindowPages& pages, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_defaults(defaults)
    , m_pages(pages)
{
    // The config starts without a delegate, so the first title uses the bundle's name; setDelegate
    // sets the title again.
    m_config = new _PMWelcomeWindowConfig(nullptr, pages.resourceFolder, pages.resourceURL, this);
    connect(
        m_config, &_PMWelcomeWindowConfig::startButtonClicked, this, &_PMWelcomeWindowController::startButtonClicked);
    setWindowTitle(m_config->title());
}

_PMWelcomeWindowController::~_PMWelcomeWindowController()
{
    // The views go before the base class deletes the remaining children, as the sidebar's profile
    // is one of them and must outlive the page that uses it.
    delete m_webView;
    delete m_sidebarView;
}

void _PMWelcomeWindowController::setDelegate(PMWelcomeWindowDelegate* delegate)
{
    m_delegate = delegate;
    m_config->setDelegate(delegate);
    setWindowTitle(m_config->title());
}

void _PMWelcomeWindowController::windowDidLoad()
{
    // Builds the views and layout once; later calls return here, so changes to the delegate's
    // button answers no longer have any effect.
    if (m_loaded)
        return;
    m_loaded = true;
    m_webView = new QWebEngineView;
    // The page has to be in place before the bridge is installed on it; without makePage the
    // view's default page is used.
    if (m_pages.makePage)
        m_webView->setPage(m_pages.makePage(this, m_webView));
    const bool debugMenu = m_defaults.boolForKey(QStringLiteral("IncludeDebugMenu"));
    m_webView->setContextMenuPolicy(debugMenu ? Qt::DefaultContextMenu : Qt::NoContextMenu);
    if (m_pages.installBridge)
        m_pages.installBridge(m_webView->page(), m_config);

    m_sidebarImage = new QLabel;
    m_sidebarImage->setPixmap(QPixmap(QDir(m_pages.resourceFolder).filePath(QStringLiteral("sidebar.png"))));
    m_sidebarImage->setFixedWidth(240);
    m_sidebarView = new QWebEngineView;
    auto* sidebarProfile = new QWebEngineProfile(this); // off the record, no cache kept
    sidebarProfile->setHttpCacheType(QWebEngineProfile::NoCache);
    m_sidebarView->setPage(new PMRemoteWebPage(sidebarProfile, m_sidebarView));
    m_sidebarView->setContextMenuPolicy(debugMenu ? Qt::DefaultContextMenu : Qt::NoContextMenu);
    m_sidebarView->setFixedWidth(240);
    // Stays hidden behind the picture until sidebarDidFinishLoad has checked the page.
    m_sidebarView->hide();
    connect(m_sidebarView, &QWebEngineView::loadFinished, this, &_PMWelcomeWindowController::sidebarDidFinishLoad);

    m_showAgain = new QCheckBox(tr("Show this window at the next start"));
    m_closeButton = new QPushButton(tr("Close"));
    connect(m_closeButton, &QPushButton::clicked, this, &_PMWelcomeWindowController::closeWelcomeWindow);
    if (m_delegate && m_delegate->wantsCloseButton() == false)
        m_closeButton->hide();
    if (m_delegate && m_delegate->wantsShowAgainCheckbox() == false)
        m_showAgain->hide();

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_showAgain);
    bottom->addStretch();
    bottom->addWidget(m_closeButton);
    auto* main = new QVBoxLayout;
    main->addWidget(m_webView, 1);
    main->addLayout(bottom);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(m_sidebarImage);
    layout->addWidget(m_sidebarView);
    layout->addLayout(main, 1);
    resize(860, 560);

    // Loading comes last, when the bridge is installed and the sidebar's loadFinished is
    // connected.
    if (m_pages.pageURL.isValid())
        m_webView->load(m_pages.pageURL);
    if (PMWelcomeWindow::loadSidebarContent())
        if (const std::optional<QUrl> sidebar = PMWelcomeWindow::sidebarURL(m_pages.resourceFolder))
            m_sidebarView->load(*sidebar);
}

void _PMWelcomeWindowController::sidebarDidFinishLoad(bool ok)
{
    // A page may finish loading more than once, and the sidebar setting may have been turned off
    // since the load began.
    if (!ok || m_sidebarSwapped || !PMWelcomeWindow::loadSidebarContent())
        return;
    // The script answers later, when the window may already be gone; the guard is then null.
    QPointer<_PMWelcomeWindowController> guard(this);
    m_sidebarView->page()->runJavaScript(
        QStringLiteral("document.getElementById('sidebar') != null;"), [guard](const QVariant& result) {
            // The flag is tested again because two loads can both have asked before the first
            // answer arrived. A result that is not a boolean leaves the picture in place.
            if (!guard || guard->m_sidebarSwapped || result.typeId() != QMetaType::Bool || !result.toBool())
                return;
            guard->m_sidebarSwapped = true;
            // A short cross-fade from the local picture to the page.
            auto* effect = new QGraphicsOpacityEffect(guard->m_sidebarView);
            // Set before show(), so the page does not flash at full opacity. The animation has no
            // start value and therefore runs from this 0.
            effect->setOpacity(0);
            guard->m_sidebarView->setGraphicsEffect(effect);
            guard->m_sidebarView->show();
            guard->m_sidebarImage->hide();
            auto* fade = new QPropertyAnimation(effect, "opacity", guard);
            fade->setDuration(400);
            fade->setEndValue(1.0);
            // Removing the effect deletes it and lets the view paint directly again once the fade
            // is over.
            QObject::connect(fade, &QPropertyAnimation::finished, guard,
                [view = guard->m_sidebarView] { view->setGraphicsEffect(nullptr); });
            fade->start(QAbstractAnimation::DeleteWhenStopped);
        });
}

void _PMWelcomeWindowController::startButtonClicked()
{
    if (!m_delegate) {
        closeWelcomeWindow();
        return;
    }
    // With a delegate, nothing here closes the window; that is left to the delegate's handler.
    if (m_delegate->answersStartButtonClicked())
        m_delegate->startButtonClickedInWelcomeWindow(this);
}

void _PMWelcomeWindowController::closeWelcomeWindow()
{
    close();
}

// Writes the flag only if the check box was built and not hidden. A ticked box stores false, so
// the next start shows the window again; an unticked one stores true.
void _PMWelcomeWindowController::closeEvent(QCloseEvent* event)
{
    // The check box decides whether the window comes again.
    if (m_showAgain && !m_showAgain->isHidden())
        m_defaults.setBool(PMWelcomeWindow::kDidShowWelcomeWindowKey, !m_showAgain->isChecked());
    QWidget::closeEvent(event);
    // The release waits for the next pass so that the controller outlives the handling of its own
    // close event. A controller that is not the shared one is left to its owner.
    if (this == PMWelcomeWindow::sharedController())
        QTimer::singleShot(0, [] { PMWelcomeWindow::resetSharedController(); });
}
