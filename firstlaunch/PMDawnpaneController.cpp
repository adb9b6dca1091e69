/*
 * Runs a dialog of slides that is presented once, until its flag in the user defaults is cleared.
 * The slides stand side by side on one wide strip; the buttons change m_currentSlideIndex, and
 * slideIndexChanged turns that into a strip position and button texts. A web page loads meanwhile
 * in the place after the last slide, and counts as a slide only if a script finds its slide
 * element before the user gets to the end. In that case m_submitWhenDone is set, and closing the
 * window sends the page the bundle's identifier and version with an event.
 */
#include "PMDawnpaneController.h"

#include "BundleInfo.h"
#include "PMDPBackgroundBox.h"
#include "PMDawnpaneWebSlidePage.h"
#include "UserDefaults.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <QtDebug>

namespace {

const QSize kContainerSize(560, 360);
const char* const kSlideElementScript = "document.getElementById('slide') != null;";
const char* const kCloseEventScript = "(function(){var e = document.createEvent('Event');"
                                      "e.initEvent('FirstLaunchWindowWillClose');document.dispatchEvent(e);})();";

// The QPointer becomes null by itself when the controller is deleted, so this never dangles.
QPointer<PMDawnpaneController>& presented()
{
    static QPointer<PMDawnpaneController> controller;
    return controller;
}

// Turns text into a quoted, escaped JavaScript string. A JSON document needs an array or object at
// its root, so the text goes into a one-element array and the brackets are cut off: a"b becomes
// ["a\"b"], then "a\"b".
QString scriptLiteral(const QString& text)
{
    const QByteArray array = QJsonDocument(QJsonArray { text }).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

QString sizeText(const QSize& size)
{
    return QStringLiteral("{%1, %2}").arg(size.width()).arg(size.height());
}

} // namespace

// Takes over the slides in both outcomes: they are deleted if the window was presented before,
// otherwise the new controller gets them. A caller must not use them after a null result.
PMDawnpaneController* PMDawnpaneController::presentWindowIfNeeded(
    const QList<QWidget*>& slides, const QString& lastSlideURL, UserDefaults& defaults)
{
    if (defaults.boolForKey(kDidPresentDawnpaneKey)) {
        qDeleteAll(slides);
        return nullptr;
    }
    defaults.setBool(kDidPresentDawnpaneKey, true);
    auto* controller = new PMDawnpaneController(slides);
    // Closing only hides the dialog, because its page may still have the closing script to run.
    // The object is released further down, when a later presentation replaces it.
    controller->setAttribute(Qt::WA_DeleteOnClose, false);
    if (!lastSlideURL.isEmpty())
        controller->setLastSlideURL(lastSlideURL);
    controller->show();
    if (QPointer<PMDawnpaneController> previous = presented())
        previous->deleteLater();
    presented() = controller;
    return controller;
}

void PMDawnpaneController::debugReset(UserDefaults& defaults)
{
    defaults.setBool(kDidPresentDawnpaneKey, false);
}

// translate() returns the key itself when it finds nothing, so an equal result means "no
// translation". The three button titles then fall back to English source texts in this class's own
// context; other keys come back unchanged.
QString PMDawnpaneController::localizedString(const QString& key)
{
    const QString translated = QCoreApplication::translate("Localizable", key.toUtf8().constData());
    if (translated != key)
        return translated;
    if (key == QLatin1String("NextButtonDefaultTitle"))
        return QCoreApplication::translate("PMDawnpaneController", "Next");
    if (key == QLatin1String("NextButtonDoneTitle"))
        return QCoreApplication::translate("PMDawnpaneController", "Done");
    if (key == QLatin1String("BackButtonTitle"))
        return QCoreApplication::translate("PMDawnpaneController", "Back");
    return key;
}

QString PMDawnpaneController::currentAppLanguageCode()
{
    const QStringList preferred = BundleInfo::preferredLocalizations();
    return preferred.isEmpty() ? QStringLiteral("en") : preferred.first();
}

PMDawnpaneController::PMDawnpaneController(const QList<QWidget*>& slides, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(BundleInfo::name());
    m_slidesContainerView = new PMDPBackgroundBox;
    m_slidesContainerView->setFixedSize(kContainerSize);
    m_backButton = new QPushButton(localizedString(QStringLiteral("BackButtonTitle")));
    m_backButton->setAutoDefault(false);
    m_nextButton = new QPushButton(localizedString(QStringLiteral("NextButtonDefaultTitle")));
    m_nextButton->setDefault(true);
    connect(m_backButton, &QPushButton::clicked, this, &PMDawnpaneController::backButtonAction);
    connect(m_nextButton, &QPushButton::clicked, this, &PMDawnpaneController::nextButtonAction);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_backButton);
    buttons->addStretch();
    buttons->addWidget(m_nextButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_slidesContainerView);
    layout->addLayout(buttons);

    m_profile = new QWebEngineProfile(this); // off the record
    m_webView = new QWebEngineView;
    m_webView->setPage(new PMDawnpaneWebSlidePage(m_profile, m_webView));
    m_webView->page()->setBackgroundColor(Qt::transparent);
    m_webView->setContextMenuPolicy(Qt::NoContextMenu);
    connect(m_webView, &QWebEngineView::loadFinished, this, &PMDawnpaneController::webViewDidFinishLoad);
    // An empty result function is allowed, as windowWillClose passes one when it has no use for
    // the answer.
    m_scriptRunner = [view = m_webView](const QString& script, std::function<void(const QVariant&)> result) {
        view->page()->runJavaScript(script, [result = std::move(result)](const QVariant& value) {
            if (result)
                result(value);
        });
    };
    // Comes last because it places the web view, created above without a parent, inside the
    // container.
    initializeSlides(slides);
}

PMDawnpaneController::~PMDawnpaneController()
{
    // The page goes before its profile.
    delete m_webView;
}

// Owns what it is given: null entries are skipped and slides beyond kMaximumSlides are deleted.
// With no slide left, the strip and its animation are not created, which slideIndexChanged checks
// for.
void PMDawnpaneController::initializeSlides(const QList<QWidget*>& slides)
{
    QList<QWidget*> connected;
    for (qsizetype i = 0; i < slides.size(); ++i) {
        if (!slides.at(i))
            continue;
        if (connected.size() < kMaximumSlides)
            connected << slides.at(i);
        else
            delete slides.at(i);
    }
    m_currentSlideIndex = 0;
    m_numSlides = connected.size();
    if (connected.isEmpty()) {
        qWarning().noquote() << "Warning: No slides configured for Dawnpane. Check the bindings.";
        m_webView->setParent(m_slidesContainerView);
        m_webView->hide();
        return;
    }
    const int w = kContainerSize.width();
    const int h = kContainerSize.height();
    m_slideshowView = new QWidget(m_slidesContainerView);
    // One place wider than the slides need, for the web page: three slides make a strip of 4 × 560
    // = 2240, with the web view at x = 1680.
    m_slideshowView->setGeometry(0, 0, int(connected.size() + 1) * w, h);
    const QSize first = connected.first()->size();
    m_webView->setParent(m_slideshowView);
    m_webView->setGeometry(
        int(connected.size()) * w, 0, first.width() > 0 ? first.width() : w, first.height() > 0 ? first.height() : h);
    for (qsizetype i = 0; i < connected.size(); ++i) {
        QWidget* slide = connected.at(i);
        if (slide->size() != kContainerSize)
            qWarning().noquote() << QStringLiteral(
                "Warning: slide #%1 size is %2, but should match container size of %3")
                                        .arg(i + 1)
                                        .arg(sizeText(slide->size()), sizeText(kContainerSize));
        slide->setParent(m_slideshowView);
        slide->move(int(i) * w, 0);
        // setParent() hides a widget, so each slide has to be shown again.
        slide->show();
    }
    m_strip = new QPropertyAnimation(m_slideshowView, "pos", this);
    m_strip->setDuration(300);
}

// The address must come without a query of its own, since "?al=" and the language code are
// appended as they are.
void PMDawnpaneController::setLastSlideURL(const QString& address)
{
    m_lastSlideURL = address + QStringLiteral("?al=") + currentAppLanguageCode();
    const QUrl url(m_lastSlideURL);
    if (url.scheme() != QLatin1String("https")) {
        qWarning().noquote() << "Warning: the Dawnpane web slide is loaded only over https, not from" << address;
        return;
    }
    m_webView->load(url);
}

void PMDawnpaneController::slideIndexChanged()
{
    // The strip moves left by one container width per slide: index 2 gives x = -1120.
    m_slideshowTargetX = -int(m_currentSlideIndex) * kContainerSize.width();
    if (m_slideshowView && m_strip) {
        // Starting again from the present position lets a click in the middle of a slide change
        // carry on without a jump.
        m_strip->stop();
        m_strip->setStartValue(m_slideshowView->pos());
        m_strip->setEndValue(QPoint(m_slideshowTargetX, 0));
        m_strip->start();
    }
    m_backButton->setVisible(m_currentSlideIndex != 0);
    m_nextButton->setText(
        localizedString(m_currentSlideIndex + 1 == m_numSlides ? QStringLiteral("NextButtonDoneTitle")
                                                               : QStringLiteral("NextButtonDefaultTitle")));
}

void PMDawnpaneController::nextButtonAction()
{
    // With no slide at all Next closes as well, instead of counting up for ever.
    if (m_currentSlideIndex + 1 >= m_numSlides) {
        close();
        return;
    }
    ++m_currentSlideIndex;
    slideIndexChanged();
}

void PMDawnpaneController::backButtonAction()
{
    m_currentSlideIndex = std::max<qint64>(0, m_currentSlideIndex - 1);
    slideIndexChanged();
}

void PMDawnpaneController::webViewDidFinishLoad(bool ok)
{
    // A page can finish loading more than once; m_submitWhenDone keeps it from being counted
    // twice. On the last slide it is too late to add one, as Next closes the window there. With
    // two slides the page is asked at index 0 but not at index 1, and with a single slide it is
    // not asked at all.
    if (!ok || m_closing || m_submitWhenDone || m_currentSlideIndex >= m_numSlides - 1)
        return;
    m_scriptRunner(QString::fromLatin1(kSlideElementScript),
        [guard = QPointer<PMDawnpaneController>(this)](const QVariant& result) {
            // The user may have reached the last slide (or closed the window) while the page answered.
            if (!guard || guard->m_closing || guard->m_submitWhenDone
                || guard->m_currentSlideIndex >= guard->m_numSlides - 1)
                return;
            // Only a real boolean counts: an invalid result or the text "true" adds no slide.
            if (result.typeId() == QMetaType::Bool && result.toBool()) {
                // The web view already stands in the next place on the strip, so a higher count is
                // enough to make it reachable.
                ++guard->m_numSlides;
                guard->m_submitWhenDone = true;
            }
        });
}

// Reached twice when the window is closed, since QDialog::closeEvent goes on to done() through
// reject(). m_closing lets only the first call through, so the page gets its event once.
void PMDawnpaneController::windowWillClose()
{
    if (m_closing)
        return;
    m_closing = true;
    if (!m_submitWhenDone)
        return;
    // The page stays alive with this controller after the window is gone, so the script can finish.
    const QString script
        = QStringLiteral("window.appBundleId = %1; window.appBundleVersion = %2; %3")
              .arg(scriptLiteral(BundleInfo::identifier()),
                  scriptLiteral(BundleInfo::string(QStringLiteral("CFBundleVersion")).value_or(QString())),
                  QString::fromLatin1(kCloseEventScript));
    // The script sets both variables before it dispatches the event, so a listener in the page can
    // read them. A missing version arrives as an empty string.
    m_scriptRunner(script, {});
}

void PMDawnpaneController::closeEvent(QCloseEvent* event)
{
    windowWillClose();
    QDialog::closeEvent(event);
}

void PMDawnpaneController::done(int result)
{
    // Escape and the window's close button end here too.
    windowWillClose();
    QDialog::done(result);
}
