#pragma once
// LWWhatsNewViewController: the canvas page that presents what this version brings, as nine slides
// of a compiled-in web page ("whatsnew/whats-new.html", served through the application's page scheme
// under the card page's content policy), with previous and next buttons and a row of dots (nine, plus
// the follow-up dots of the pages after it). Moving past the ninth slide completes the page.
//
// Native to page: going to a slide runs the scene runtime's fixed call with the slide number and the
// push direction (no outside text enters the script). Page to native: the page's script (application
// world) reaches only the bridge LWWhatsNewBridge, published as "LWApp" and as "console": log, debug,
// nextSlide and previousSlide. A page that fails to load is logged; the native buttons still move
// through the nine indices. The arrow keys do not move the slides (the canvas beeps).
//
// Leaving: when the page is hidden (the canvas shows the next page or closes), the web view is closed
// and deleted: it loads nothing more and its renderer does not live on behind the following pages.
//
// Main thread only.

#include "LWCanvasEmbeddedViewController.h"

#include <QObject>
#include <QPointer>
#include <QWebEngineView>
#include <functional>

class LWDotsProgressView;
class LWWhatsNewViewController;
class QGraphicsOpacityEffect;
class QPushButton;
class QWebEngineProfile;
class QWebEngineView;

// What page script may call: nothing else of the controller is published.
class LWWhatsNewBridge : public QObject {
    Q_OBJECT
public:
    explicit LWWhatsNewBridge(LWWhatsNewViewController& controller);

public slots:
    void log(const QString& text);
    void debug(const QString& text);
    void nextSlide();
    void previousSlide();

private:
    LWWhatsNewViewController& m_controller;
};

class LWWhatsNewViewController : public LWCanvasEmbeddedViewController {
    Q_OBJECT
public:
    static constexpr qint64 kNumberOfSlides = 9;
    using ScriptRunner = std::function<void(const QString& script)>;

    explicit LWWhatsNewViewController(QWidget* parent = nullptr);
    ~LWWhatsNewViewController() override;

    qint64 numberOfSlides() const { return kNumberOfSlides; }
    qint64 numberOfFollowUpDots() const { return m_numberOfFollowUpDots; }
    void setNumberOfFollowUpDots(qint64 count) { m_numberOfFollowUpDots = count; }
    qint64 currentSlideIndex() const { return m_currentSlideIndex; }
    LWDotsProgressView* dotProgressView() const { return m_dots; }
    // The previous button's opacity target: 1 away from the first slide, 0 on it.
    qreal previousSlideButtonOpacity() const;
    QPushButton* previousSlideButton() const { return m_previousSlideButton; }
    QWebEngineView* webView() const { return m_webView; }

    void nextSlide();
    void previousSlide();
    // Nothing once the page has been left.

    // The script that shows slide `index` (0-based), pushing forward or back.
    static QString scriptForSlide(qint64 index, bool movingForward);
    // Tests: what runs scripts in the page (the web view by default) and whether the page is loaded.
    void setScriptRunner(ScriptRunner runner) { m_scriptRunner = std::move(runner); }
    void setLoadsPage(bool loads) { m_loadsPage = loads; }

protected:
    void viewDidLoad() override;
    void hideEvent(QHideEvent* event) override;

private:
    void closeWebView();
    void goToSlideWithIndex(qint64 index, bool movingForward);

    LWWhatsNewBridge m_bridge;
    QWebEngineProfile* m_profile = nullptr;
    QPointer<QWebEngineView> m_webView;
    LWDotsProgressView* m_dots = nullptr;
    QPushButton* m_previousSlideButton = nullptr;
    QGraphicsOpacityEffect* m_previousOpacity = nullptr;
    qreal m_previousOpacityTarget = 0;
    ScriptRunner m_scriptRunner;
    bool m_loadsPage = true;
    qint64 m_numberOfFollowUpDots = 0;
    qint64 m_currentSlideIndex = 0;
};
