#pragma once
// PMWelcomeWindow: a welcome window shown once to a new user: a page of the application (title,
// subtitle, description, icon, start button) beside a sidebar whose local picture is replaced by the
// maker's remote sidebar page when that page loads and holds an element with the id "sidebar".
//
// Shown once: PMDidShowWelcomeWindow is set as the window is first shown; the delegate can force it
// (forceShowWindow) or keep it away (isVeryFirstLaunch NO). The "show again" check box decides the
// flag when the window closes: checked, the window shows again at the next opportunity.
//
// The page is the application's (PMWelcomeWindowPages: its page factory, its address on the
// application's scheme, and how a bridge object is published to it), so it has the application's
// content policy. The page reads its texts from the bridge object "welcomeWindow"
// (_PMWelcomeWindowConfig): title, subtitle, description, startButtonLabel, appIcon (always a URL the
// page can load), and calls startButtonAction() and log(text). The remote sidebar (https only) opens
// new-window requests in the browser, and only http, https and mailto addresses.
//
// Texts come from the resource folder the application names ("sidebar.png", "sidebar.url",
// "app-icon.png", "subtitle.html", "description.html").
//
// Main thread only; one shared window per process.

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <optional>

class QCheckBox;
class QLabel;
class QPushButton;
class QWebEnginePage;
class QWebEngineView;
class UserDefaults;
class _PMWelcomeWindowController;

// The delegate's optional answers: nothing means "does not answer".
class PMWelcomeWindowDelegate {
public:
    virtual ~PMWelcomeWindowDelegate() = default;
    virtual std::optional<QString> customAppName() { return std::nullopt; }
    virtual std::optional<QString> customSubTitle() { return std::nullopt; }
    virtual std::optional<bool> wantsCloseButton() { return std::nullopt; }
    virtual std::optional<bool> wantsShowAgainCheckbox() { return std::nullopt; }
    virtual std::optional<bool> forceShowWindow() { return std::nullopt; }
    virtual std::optional<bool> isVeryFirstLaunch() { return std::nullopt; }
    // Whether the delegate handles the start button (then startButtonClickedInWelcomeWindow is called).
    virtual bool answersStartButtonClicked() { return false; }
    virtual void startButtonClickedInWelcomeWindow(QWidget*) { }
};

struct PMWelcomeWindowPages {
    // Makes the page: a child of `pageParent`, on a profile that `profileOwner` (which outlives the
    // page) may own.
    std::function<QWebEnginePage*(QObject* profileOwner, QObject* pageParent)> makePage;
    std::function<void(QWebEnginePage* page, QObject* bridge)> installBridge;
    QUrl pageURL;
    QString resourceFolder; // holds sidebar.url, subtitle.html, ...
    // The address under which the page loads a file of the folder; file URLs when not given.
    std::function<QUrl(const QString& fileName)> resourceURL;
};

// The page's view of the window: read by the page, called by the page.
class _PMWelcomeWindowConfig : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString subtitle READ subtitle CONSTANT)
    Q_PROPERTY(QString description READ description CONSTANT)
    Q_PROPERTY(QString startButtonLabel READ startButtonLabel CONSTANT)
    Q_PROPERTY(QString appIcon READ appIcon CONSTANT)
public:
    _PMWelcomeWindowConfig(PMWelcomeWindowDelegate* delegate, QString resourceFolder,
        std::function<QUrl(const QString&)> resourceURL, QObject* parent = nullptr);

    void setDelegate(PMWelcomeWindowDelegate* delegate) { m_delegate = delegate; }
    QString appName() const;
    QString title() const;
    QString subtitle() const;
    QString description() const;
    QString startButtonLabel() const;
    QString appIcon() const;

public slots:
    void startButtonAction();
    void log(const QString& text);

signals:
    void startButtonClicked();

private:
    QString resourceText(const QString& name) const;

    PMWelcomeWindowDelegate* m_delegate;
    QString m_resourceFolder;
    std::function<QUrl(const QString&)> m_resourceURL;
};

class PMWelcomeWindow {
public:
    static inline const QString kDidShowWelcomeWindowKey = QStringLiteral("PMDidShowWelcomeWindow");

    // The shown-once rule; answers the window when it was shown.
    static _PMWelcomeWindowController* showWelcomeWindowIfNeeded(PMWelcomeWindowDelegate* delegate, bool presentModal,
        UserDefaults& defaults, const PMWelcomeWindowPages& pages);
    static void setLoadSidebarContent(bool load);
    static bool loadSidebarContent();
    static void enableDebugMode(UserDefaults& defaults);
    static _PMWelcomeWindowController* sharedController();
    static void resetSharedController();

    // <sidebar.url, trimmed, with a final "/"><bundle identifier>/v<short version>; nothing without a
    // version or a base, or when the base is not https.
    static std::optional<QUrl> sidebarURL(const QString& resourceFolder);
};

class _PMWelcomeWindowController : public QWidget {
    Q_OBJECT
public:
    _PMWelcomeWindowController(UserDefaults& defaults, const PMWelcomeWindowPages& pages, QWidget* parent = nullptr);
    ~_PMWelcomeWindowController() override;

    void setDelegate(PMWelcomeWindowDelegate* delegate);
    PMWelcomeWindowDelegate* delegate() const { return m_delegate; }
    _PMWelcomeWindowConfig* config() const { return m_config; }
    QCheckBox* showAgainCheckbox() const { return m_showAgain; }
    QPushButton* closeButton() const { return m_closeButton; }
    QWebEngineView* webView() const { return m_webView; }
    bool showsSidebarPage() const { return m_sidebarSwapped; }

    void windowDidLoad();
    void closeWelcomeWindow();
    // The sidebar page finished loading: swap it in when it qualifies (public for tests).
    void sidebarDidFinishLoad(bool ok);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void startButtonClicked();

    UserDefaults& m_defaults;
    PMWelcomeWindowPages m_pages;
    PMWelcomeWindowDelegate* m_delegate = nullptr;
    _PMWelcomeWindowConfig* m_config = nullptr;
    QWebEngineView* m_webView = nullptr;
    QWebEngineView* m_sidebarView = nullptr;
    QLabel* m_sidebarImage = nullptr;
    QCheckBox* m_showAgain = nullptr;
    QPushButton* m_closeButton = nullptr;
    bool m_loaded = false;
    bool m_sidebarSwapped = false;
};
