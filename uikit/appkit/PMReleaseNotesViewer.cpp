/*
 * Shows a bundled notes page in a web view that is created on first use. A file must be registered
 * through setReleaseNotesFile first; showReleaseNotesOnce then compares the stored version with
 * the running one, records it, opens the window and requests the online copy. showWindow skips the
 * version check and can be called at any time once a path is known. Unmet conditions are mostly
 * logged and otherwise leave the window closed.
 */
#include "PMReleaseNotesViewer.h"

#include "BundleInfo.h"
#include "SystemLog.h"
#include "UserDefaults.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace {
std::optional<QString> shortVersion()
{
    return BundleInfo::string(QStringLiteral("CFBundleShortVersionString"));
}
const QString kNoVersionWarning
    = QStringLiteral("WARNING: Info.plist key 'CFBundleShortVersionString' not defined. (release notes viewer)");
} // namespace

PMReleaseNotesViewer::PMReleaseNotesViewer(
    UserDefaults& defaults, ResourceLocator locator, PageFactory pageFactory, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint)
    , m_defaults(defaults)
    , m_locator(std::move(locator))
    , m_pageFactory(std::move(pageFactory))
    , m_network(new QNetworkAccessManager(this))
{
    setWindowTitle(tr("Release Notes"));
    // The default fetcher never reads the answer; the reply object deletes itself when finished,
    // whether it succeeded or failed.
    m_fetchOnline = [this](const QUrl& url) {
        QNetworkReply* reply = m_network->get(QNetworkRequest(url));
        connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
    };
}

PMReleaseNotesViewer::~PMReleaseNotesViewer()
{
    // Runs before the members and the QWidget base are destroyed, so the view goes while they
    // still exist. If the window was never loaded the pointer is null and this does nothing.
    delete m_webView;
}

void PMReleaseNotesViewer::setReleaseNotesFile(const QString& fileName)
{
    const std::optional<QString> version = shortVersion();
    if (!version) {
        systemLogLine(kNoVersionWarning);
        return;
    }
    // The dash keeps longer versions apart: for 2.1, "2.1-notes.html" passes and "2.10-notes.html"
    // is refused. A refused name leaves the previously set file, path and flag unchanged.
    const QString prefix = *version + QLatin1Char('-');
    if (!fileName.startsWith(prefix)) {
        systemLogLine(
            QStringLiteral("WARNING: Release notes file should begin with '%1', but was: %2").arg(prefix, fileName));
        return;
    }
    m_releaseNotesFile = fileName;
    // A missing locator counts as "not found": the file name is kept, but the flag stays false and
    // showReleaseNotesOnce will not open the window.
    m_releaseNotesPath = m_locator ? m_locator(fileName) : std::nullopt;
    m_hasReleaseNotesForCurrentVersion = m_releaseNotesPath.has_value();
    if (!m_releaseNotesPath)
        systemLogLine(QStringLiteral("WARNING: Releasen notes not in app: %1").arg(fileName));
}

std::optional<QUrl> PMReleaseNotesViewer::onlineURL(
    const QUrl& base, const QString& fileName, const QString& languageCode)
{
    // Also covers a base that was never set, so no online request is made then.
    if (base.scheme() != QLatin1String("https") || base.host().isEmpty())
        return std::nullopt;
    QUrl url = base;
    QString path = url.path();
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    url.setPath(path + fileName);
    // Replaces any query the base had. Encoding keeps the code a single parameter: "de&x" becomes
    // "de%26x".
    url.setQuery(QStringLiteral("lang=") + QString::fromLatin1(QUrl::toPercentEncoding(languageCode)));
    return url;
}

void PMReleaseNotesViewer::doNotShowReleaseNotesForCurrentVersionAnymore()
{
    if (const std::optional<QString> version = shortVersion())
        m_defaults.setString(kLastReleaseNotesVersionKey, *version);
}

void PMReleaseNotesViewer::showReleaseNotesOnce()
{
    const std::optional<QString> version = shortVersion();
    if (!version) {
        systemLogLine(kNoVersionWarning);
        return;
    }
    if (!m_hasReleaseNotesForCurrentVersion) {
        systemLogLine(QStringLiteral("WARNING: no release notes for current version."));
        return;
    }
    if (!m_releaseNotesFile || m_defaults.stringForKey(kLastReleaseNotesVersionKey) == *version)
        return;
    // Remembered first: a crash while showing does not show the notes again and again.
    doNotShowReleaseNotesForCurrentVersionAnymore();
    showWindow();
    if (const std::optional<QUrl> online = onlineURL(m_baseURL, *m_releaseNotesFile, m_languageCode))
        m_fetchOnline(*online);
}

void PMReleaseNotesViewer::windowDidLoad()
{
    // A size that was never set has width -1, which leaves the window's default size.
    if (m_preferredWindowSize.width() > 0)
        resize(m_preferredWindowSize);
    m_webView = new QWebEngineView;
    // The page must be in place before load, or the notes would open in the view's default page
    // instead of the factory's.
    if (m_pageFactory)
        m_webView->setPage(m_pageFactory(m_webView));
    m_webView->setContextMenuPolicy(Qt::NoContextMenu);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_webView);
    if (m_releaseNotesPath)
        m_webView->load(*m_releaseNotesPath);
}

void PMReleaseNotesViewer::showWindow()
{
    if (!m_releaseNotesPath) {
        systemLogLine(QStringLiteral("WARNING: Release notes path not set. (release notes viewer)"));
        return;
    }
    // Loads on the first call; later calls bring the existing window forward with its page as it
    // is.
    if (!m_webView)
        windowDidLoad();
    show();
    raise();
}
