#pragma once
// PMDawnpaneController: a window that shows a short slide show once per user: up to five slides the
// application supplies, then, when the given web page qualifies, that page as a last slide. Next and
// Back (Return and the Back button) step through the slides, the last Next closes the window, Escape
// closes it at any time. When the web slide was reachable, its page hears, as the window closes, the
// bundle identifier and version ("appBundleId", "appBundleVersion") and the event
// "FirstLaunchWindowWillClose".
//
// The web slide is a remote page in a profile of its own, without any bridge to the application; it
// qualifies when it has loaded and holds an element with the id "slide" while the user has not yet
// reached the last slide. The answer comes asynchronously and is checked against the position again
// when it arrives. Its address must be https.
//
// Main thread only. presentWindowIfNeeded keeps the controller it shows alive until the next call.

#include <QDialog>
#include <QPointer>
#include <QUrl>
#include <QVariant>
#include <functional>
#include <memory>

class QPropertyAnimation;
class QPushButton;
class QWebEngineProfile;
class QWebEngineView;
class UserDefaults;

class PMDawnpaneController : public QDialog {
    Q_OBJECT
public:
    static inline const QString kDidPresentDawnpaneKey = QStringLiteral("PMDidPresentDawnpane");
    static constexpr int kMaximumSlides = 5;

    // Shows the dialog unless PMDidPresentDawnpane is set, setting it first. `slides` are up to five
    // slides (null entries are left out), taken over by the dialog; `lastSlideURL` the web slide's
    // address (empty for none). Answers the dialog shown, or null.
    static PMDawnpaneController* presentWindowIfNeeded(
        const QList<QWidget*>& slides, const QString& lastSlideURL, UserDefaults& defaults);
    static void debugReset(UserDefaults& defaults);

    // Runs script in the web slide's page; `result` gets its value.
    using ScriptRunner = std::function<void(const QString& script, std::function<void(const QVariant&)> result)>;

    explicit PMDawnpaneController(const QList<QWidget*>& slides, QWidget* parent = nullptr);
    ~PMDawnpaneController() override;

    // Stores the address with "?al=<language>" appended and loads it (https only).
    void setLastSlideURL(const QString& address);
    QString lastSlideURL() const { return m_lastSlideURL; }
    static QString currentAppLanguageCode();
    // Button texts from the library's string table, English when it has none.
    static QString localizedString(const QString& key);

    qint64 numSlides() const { return m_numSlides; }
    qint64 currentSlideIndex() const { return m_currentSlideIndex; }
    bool submitWhenDone() const { return m_submitWhenDone; }
    QPushButton* nextButton() const { return m_nextButton; }
    QPushButton* backButton() const { return m_backButton; }
    QWebEngineView* webView() const { return m_webView; }
    // The frame that shows one slide at a time, over the slides' backdrop (a PMDPBackgroundBox).
    QWidget* slidesContainerView() const { return m_slidesContainerView; }
    // Where the slide strip goes (its x in the container).
    int slideshowTargetX() const { return m_slideshowTargetX; }

    void nextButtonAction();
    void backButtonAction();
    // The web slide's main frame finished loading (public for tests).
    void webViewDidFinishLoad(bool ok);
    // Tests replace what runs script in the page.
    void setScriptRunner(ScriptRunner runner) { m_scriptRunner = std::move(runner); }

protected:
    void closeEvent(QCloseEvent* event) override;
    void done(int result) override;

private:
    void initializeSlides(const QList<QWidget*>& slides);
    void slideIndexChanged();
    void windowWillClose();

    QWidget* m_slidesContainerView = nullptr;
    QWidget* m_slideshowView = nullptr;
    QWebEngineProfile* m_profile = nullptr;
    QWebEngineView* m_webView = nullptr;
    QPushButton* m_nextButton = nullptr;
    QPushButton* m_backButton = nullptr;
    QPropertyAnimation* m_strip = nullptr;
    ScriptRunner m_scriptRunner;
    QString m_lastSlideURL;
    qint64 m_numSlides = 0;
    qint64 m_currentSlideIndex = 0;
    bool m_submitWhenDone = false;
    bool m_closing = false;
    int m_slideshowTargetX = 0;
};
