#pragma once
// LWFirstLaunchSlidesViewController: the first page of the canvas on the very first launch, before the
// welcome page. Three native slides (the third shows a card whose answer a cover hides and reveals)
// and, when the maker's web server offers one, a fourth slide with its web page: it is used only once
// the page has loaded and holds an element with the id "slide". Moving past the last slide hands that
// page the application's identifier and version and the event "FirstLaunchWindowWillClose", then
// completes the page.
//
// Keys: Return and Enter (and the right arrow, forwarded by the canvas) go to the next slide; Escape
// skips the slides (completes the page) when the canvas may be closed.
//
// The web slide is a remote page: it runs in its own profile with no bridge to the application; only
// loads started here are followed, and its links open in the browser (http, https and mailto only).
// Its address is <web service base URL>/dp2/?al=<language>; the base is the user default
// LWWebServiceBaseURL (https only). Page script runs asynchronously: the answer whether the page is a
// slide, and the end of the closing script, arrive later through the script runner; an answer that
// arrives after the page completed is ignored. The page completes without the closing script's answer
// when the web slide's renderer ends first or the answer takes longer than kSubmitTimeout.
//
// Main thread only.

#include "LWCanvasEmbeddedViewController.h"

#include <QUrl>
#include <QVariant>
#include <chrono>
#include <functional>

class QLabel;
class QPropertyAnimation;
class QPushButton;
class QStackedWidget;
class QWebEngineView;
class UserDefaults;

class LWFirstLaunchSlidesViewController : public LWCanvasEmbeddedViewController {
    Q_OBJECT
public:
    static inline const QString kWebServiceBaseURLKey = QStringLiteral("LWWebServiceBaseURL");
    static inline const QString kDefaultWebServiceBaseURL = QStringLiteral("https://www.lernwick.com");
    static void registerDefaults(UserDefaults& defaults);

    // Runs script in the web slide's page; `result` gets the script's value (may be invalid).
    using ScriptRunner = std::function<void(const QString& script, std::function<void(const QVariant&)> result)>;

    explicit LWFirstLaunchSlidesViewController(UserDefaults& defaults, QWidget* parent = nullptr);
    ~LWFirstLaunchSlidesViewController() override;

    // The web slide's address for a base URL and a language code; nothing unless the base is https.
    static std::optional<QUrl> webSlideURL(const QString& baseURL, const QString& languageCode);
    // The first of the bundle's preferred localizations, "en" when there is none.
    static QString currentAppLanguageCode();

    qint64 currentTabIndex() const { return m_currentTabIndex; }
    qint64 numberOfTabViewItems() const { return m_numberOfTabViewItems; }
    bool submitWhenDone() const { return m_submitWhenDone; }
    bool isCompleted() const { return m_completed; }
    // Where the cover of the third slide is going (its y in its container).
    int coverTargetY() const { return m_coverTargetY; }
    QWidget* coverCardView() const { return m_coverCardView; }

    void nextAction();
    void revealCard();
    void hideCard();
    bool moveRight() override;

    // The web slide's main frame finished loading (ok or not). Public for tests, which also replace
    // the script runner and keep the web slide from loading.
    void webSlideDidFinishLoad(bool ok);
    void setScriptRunner(ScriptRunner runner) { m_scriptRunner = std::move(runner); }
    void setLoadsWebSlide(bool loads) { m_loadsWebSlide = loads; }
    // How long the closing script may take before the page completes without its answer.
    static constexpr std::chrono::milliseconds kSubmitTimeout { 3000 };
    void setSubmitTimeout(std::chrono::milliseconds timeout) { m_submitTimeout = timeout; }

protected:
    void viewDidLoad() override;

private:
    void showTabViewAtIndex(qint64 index);
    void moveCoverTo(int y);
    void submitIfNeededAndComplete();
    void skip();
    QWidget* makeSlide(const QString& title, const QString& text, QWidget* extra = nullptr);

    UserDefaults& m_defaults;
    QStackedWidget* m_tabView = nullptr;
    QWebEngineView* m_webView = nullptr;
    QWidget* m_cardContainer = nullptr;
    QWidget* m_coverCardView = nullptr;
    QPropertyAnimation* m_coverAnimation = nullptr;
    QPushButton* m_nextButton = nullptr;
    ScriptRunner m_scriptRunner;
    bool m_loadsWebSlide = true;
    qint64 m_currentTabIndex = 0;
    qint64 m_numberOfTabViewItems = 3;
    bool m_submitWhenDone = false;
    bool m_completed = false;
    bool m_submitting = false;
    int m_coverTargetY = 0;
    std::chrono::milliseconds m_submitTimeout = kSubmitTimeout;
};
