/*
 * Shows a compiled-in slide show in a web view and keeps the native controls in step with it.
 * Clicks on the native buttons and calls from the page's script, which arrive through the bridge,
 * meet in nextSlide() and previousSlide(); these check the range and hand over to
 * goToSlideWithIndex(), which runs the scene script and updates index, dots and the fade of the
 * back button. The native index is what counts: the page is told which slide to show and is not
 * asked where it stands. viewDidLoad() has to run before a slide can change, and a real hide takes
 * the web view down.
 */
#include "LWWhatsNewViewController.h"

#include "LWDotsProgressView.h"
#include "LWPointyButton.h"
#include "LWWebPage.h"
#include "LWWebPageBridge.h"
#include "LWWebSchemes.h"
#include "PMLogger.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QHideEvent>
#include <QVBoxLayout>
#include <QWebEngineLoadingInfo>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineView>

namespace {
const QString kPageResource = QStringLiteral("whatsnew/whats-new.html");
const QString kPageScript = QStringLiteral(":/web/whatsnew/whats-new.js");
} // namespace

LWWhatsNewBridge::LWWhatsNewBridge(LWWhatsNewViewController& controller)
    : m_controller(controller)
{
}

void LWWhatsNewBridge::log(const QString& text)
{
    PMLOG_INFO(QStringLiteral("JS: %1").arg(text));
}

void LWWhatsNewBridge::debug(const QString& text)
{
    PMLOG_DEBUG(QStringLiteral("JS: %1").arg(text));
}

void LWWhatsNewBridge::nextSlide()
{
    m_controller.nextSlide();
}

void LWWhatsNewBridge::previousSlide()
{
    m_controller.previousSlide();
}

LWWhatsNewViewController::LWWhatsNewViewController(QWidget* parent)
    : LWCanvasEmbeddedViewController(parent)
    , m_bridge(*this)
{
}

LWWhatsNewViewController::~LWWhatsNewViewController()
{
    // The page goes before its profile (a view closed on leaving may still wait for its deletion).
    delete m_webView.data();
}

// Scene names count from 1, the index from 0: index 1 moving forward gives
// showSceneNamed('Slide2', ...) with the push from right to left, and going back to index 0 gives
// 'Slide1' with the opposite push.
QString LWWhatsNewViewController::scriptForSlide(qint64 index, bool movingForward)
{
    return QStringLiteral("window.HYPE.documents['new-in-20-slides'].showSceneNamed('Slide%1', "
                          "window.HYPE.documents['new-in-20-slides'].%2, 0.6)")
        .arg(index + 1)
        .arg(movingForward ? QStringLiteral("kSceneTransitionPushRightToLeft")
                           : QStringLiteral("kSceneTransitionPushLeftToRight"));
}

void LWWhatsNewViewController::viewDidLoad()
{
    m_profile = new QWebEngineProfile(this);
    LWInstallWebSchemeHandlers(m_profile);
    m_webView = new QWebEngineView;
    auto* page = new LWWebPage(LWWebPage::Kind::Welcome, m_profile, m_webView);
    page->setBackgroundColor(Qt::transparent);
    m_webView->setPage(page);
    m_webView->setContextMenuPolicy(Qt::NoContextMenu);

    m_dots = new LWDotsProgressView;
    m_dots->setFixedHeight(16);
    // Back is an arrow that points to the slide before.
    m_previousSlideButton = new LWPointyButton(tr("Back"));
    m_previousOpacity = new QGraphicsOpacityEffect(m_previousSlideButton);
    // The first slide has nothing before it. The button is transparent rather than hidden, so it
    // keeps its place in the row; a click on it there does nothing, as previousSlide() stops at
    // index 0.
    m_previousOpacity->setOpacity(0);
    m_previousSlideButton->setGraphicsEffect(m_previousOpacity);
    auto* next = new QPushButton(tr("Next"));
    next->setDefault(true);
    connect(m_previousSlideButton, &QPushButton::clicked, this, &LWWhatsNewViewController::previousSlide);
    connect(next, &QPushButton::clicked, this, &LWWhatsNewViewController::nextSlide);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_previousSlideButton);
    buttons->addStretch();
    buttons->addWidget(m_dots, 1);
    buttons->addStretch();
    buttons->addWidget(next);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_webView, 1);
    layout->addLayout(buttons);

    // A runner set before the view loads is kept. The default one holds the page through a guarded
    // pointer, because the page is deleted with the web view while this controller may live on.
    if (!m_scriptRunner) {
        m_scriptRunner = [page = QPointer<QWebEnginePage>(page)](const QString& script) {
            if (page)
                page->runJavaScript(script, QWebEngineScript::ApplicationWorld);
        };
    }
    m_currentSlideIndex = 0;
    // The follow-up count is read only here, so it must be set before the view loads: with 2
    // follow-up dots the row has 9 + 2 = 11.
    m_dots->setNumberOfDots(kNumberOfSlides + m_numberOfFollowUpDots);
    m_dots->setSelectedDotIndex(m_currentSlideIndex);

    // Connected before the load starts, so that an early failure is logged too.
    connect(page, &QWebEnginePage::loadingChanged, this, [](const QWebEngineLoadingInfo& info) {
        if (info.status() == QWebEngineLoadingInfo::LoadFailedStatus)
            PMLOG_WARN(QStringLiteral("Failed loading What's new page. Error: %1 (%2)")
                           .arg(info.errorString())
                           .arg(info.errorCode()));
    });
    // The page is loaded only once the bridge is in place, since its script depends on it. If that
    // fails, the view stays empty and the warning is the only sign.
    Error error;
    // The page's console and its calls reach the bridge only: the page's own script logs through it.
    if (!LWInstallWebPageBridge(page,
            { { QStringLiteral("LWApp"), &m_bridge }, { QStringLiteral("console"), &m_bridge } }, { kPageScript },
            &error))
        PMLOG_WARN(QStringLiteral("Failed loading What's new page. Error: %1").arg(error.toString()));
    else if (m_loadsPage)
        page->load(LWWebPageURL(kPageResource));
}

qreal LWWhatsNewViewController::previousSlideButtonOpacity() const
{
    return m_previousOpacityTarget;
}

// Expects an index from 0 to 8, which both callers ensure. It does not wait for the script's
// result, so the index moves on even when the page shows nothing.
void LWWhatsNewViewController::goToSlideWithIndex(qint64 index, bool movingForward)
{
    m_scriptRunner(scriptForSlide(index, movingForward));
    m_currentSlideIndex = index;
    m_dots->setSelectedDotIndex(index);
    // Kept apart from the effect, whose own opacity reaches this value only after the 250 ms fade.
    m_previousOpacityTarget = index != 0 ? 1.0 : 0.0;
    // Without a start value the fade begins at the present opacity, so a quick change of direction
    // does not jump.
    auto* fade = new QPropertyAnimation(m_previousOpacity, "opacity", this);
    fade->setDuration(250);
    fade->setEndValue(m_previousOpacityTarget);
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

void LWWhatsNewViewController::nextSlide()
{
    // Before the view is loaded the dots, the effect and the script runner may not exist yet.
    if (!isViewLoaded())
        return;
    // Index 7 still moves on to 8, the ninth slide; from 8 the page completes and the index stays.
    if (m_currentSlideIndex < kNumberOfSlides - 1)
        goToSlideWithIndex(m_currentSlideIndex + 1, true);
    else
        completePage();
}

void LWWhatsNewViewController::previousSlide()
{
    if (!isViewLoaded())
        return;
    if (m_currentSlideIndex > 0)
        goToSlideWithIndex(m_currentSlideIndex - 1, false);
}

void LWWhatsNewViewController::hideEvent(QHideEvent* event)
{
    // A window that is only minimised brings the page back: only a real leave closes the web view.
    if (!event->spontaneous())
        closeWebView();
    LWCanvasEmbeddedViewController::hideEvent(event);
}

void LWWhatsNewViewController::closeWebView()
{
    // A further hide finds the pointer cleared and has nothing to close.
    if (!m_webView)
        return;
    // The renderer goes now, not when the canvas closes after the pages that follow.
    m_webView->stop();
    m_webView->hide();
    m_webView->deleteLater();
    m_webView = nullptr;
}
