#pragma once
// PMReleaseNotesViewer: shows the release notes of the running version once per version. The notes
// are a file that comes with the application, named "<short version>-...", which the application's
// resource locator turns into an address its pages are served from (the application's own scheme);
// the page that shows it comes from the application's page factory, so it has the application's
// content policy and opens clicked links in the browser. The version whose notes were shown is kept
// under PMLastReleaseNotesVersion.
//
// When the notes are shown, the online copy (<base URL>/<file>?lang=<language>) is requested as well
// and its answer ignored (https only).
//
// Main thread only.

#include <QSize>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <optional>

class QNetworkAccessManager;
class QWebEnginePage;
class QWebEngineView;
class UserDefaults;

class PMReleaseNotesViewer : public QWidget {
    Q_OBJECT
public:
    static inline const QString kLastReleaseNotesVersionKey = QStringLiteral("PMLastReleaseNotesVersion");
    using ResourceLocator = std::function<std::optional<QUrl>(const QString& fileName)>;
    using PageFactory = std::function<QWebEnginePage*(QObject* parent)>;

    PMReleaseNotesViewer(
        UserDefaults& defaults, ResourceLocator locator, PageFactory pageFactory, QWidget* parent = nullptr);
    ~PMReleaseNotesViewer() override;

    void setReleaseNotesFile(const QString& fileName);
    std::optional<QString> releaseNotesFile() const { return m_releaseNotesFile; }
    std::optional<QUrl> releaseNotesPath() const { return m_releaseNotesPath; }
    bool hasReleaseNotesForCurrentVersion() const { return m_hasReleaseNotesForCurrentVersion; }
    void setBaseURL(const QUrl& url) { m_baseURL = url; }
    void setLanguageCode(const QString& code) { m_languageCode = code; }
    void setPreferredWindowSize(const QSize& size) { m_preferredWindowSize = size; }

    void showReleaseNotesOnce();
    void doNotShowReleaseNotesForCurrentVersionAnymore();
    void showWindow();
    // Whether the menu item that shows the notes is enabled.
    bool validateShowWindowItem() const { return m_hasReleaseNotesForCurrentVersion; }

    // <base>/<file>?lang=<language>; nothing unless the base is https.
    static std::optional<QUrl> onlineURL(const QUrl& base, const QString& fileName, const QString& languageCode);
    // Tests: what requests the online copy.
    void setOnlineFetcher(std::function<void(const QUrl&)> fetcher) { m_fetchOnline = std::move(fetcher); }
    QWebEngineView* webView() const { return m_webView; }

private:
    void windowDidLoad();

    UserDefaults& m_defaults;
    ResourceLocator m_locator;
    PageFactory m_pageFactory;
    std::optional<QString> m_releaseNotesFile;
    std::optional<QUrl> m_releaseNotesPath;
    bool m_hasReleaseNotesForCurrentVersion = false;
    QUrl m_baseURL;
    QString m_languageCode = QStringLiteral("en");
    QSize m_preferredWindowSize;
    QWebEngineView* m_webView = nullptr;
    QNetworkAccessManager* m_network = nullptr;
    std::function<void(const QUrl&)> m_fetchOnline;
};
