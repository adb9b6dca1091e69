// The study screen: its page, the sessions and the switching of methods. The page methods, the
// delegate side and the template are in LWBetterStudyViewControllerPage.cpp.
#include "LWBetterStudyViewController.h"

#include "LWMenuAndViewHelpers.h"

#include "DocumentSheet.h"
#include "LWAbstractStudyMethodController.h"
#include "LWApplicationContext.h"
#include "LWBetterStudyPageBridge.h"
#include "LWBlurredStudyMethodController.h"
#include "LWCardImageSupport.h"
#include "LWCardPageHTMLFilter.h"
#include "LWJSStudyMethod.h"
#include "LWLocalizedStrings.h"
#include "LWPageCallQueue.h"
#include "LWSpeechPreferences.h"
#include "LWStudyMethodRegistry.h"
#include "LWStudyPageUndoTarget.h"
#include "LWStudyRemoteControl.h"
#include "LWStudySpecialCharacters.h"
#include "LWTopicCard.h"
#include "LWWebPage.h"
#include "LWWebPageBridge.h"
#include "LWWebPageSchemeHandler.h"
#include "LWWebSchemes.h"
#include "LWWebView.h"
#include "PMLogger.h"
#include "RemoteControlReceiver.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QSet>
#include <QVBoxLayout>
#include <QWebEngineLoadingInfo>

namespace {

// Setting that holds the type word of the method shown last. switchToStudyMethod writes it;
// setCards and preloadStudyPage read it to choose the method.
const QString kPreferredStudyMethodKey = QStringLiteral("LWPreferredStudyMethod");

// One factory shared by all screens of the process. While it is empty, makeSpeechSupport leaves a
// screen without speech.
LWStudyScreenSpeechFactory& speechFactory()
{
    static LWStudyScreenSpeechFactory factory;
    return factory;
}

// Every living study screen, for the question whether a deck window still studies.
QSet<LWBetterStudyViewController*>& livingScreens()
{
    // The set holds plain pointers, so it relies on the constructor adding a screen and the
    // destructor taking it out.
    static QSet<LWBetterStudyViewController*> screens;
    return screens;
}

// Reads a text from the application's built-in resources. A missing one is logged and gives
// nothing, which both callers turn into an empty page.
std::optional<QString> readStudyResource(const QString& path)
{
    QFile file(QStringLiteral(":/web/") + path);
    if (!file.open(QIODevice::ReadOnly)) {
        PMLOG_WARN(QStringLiteral("Study page template not found: %1").arg(file.fileName()));
        return std::nullopt;
    }
    return QString::fromUtf8(file.readAll());
}

} // namespace

void LWBetterStudyViewController::registerDefaultSettings()
{
    LWCUserDocumentSettings::registerDefaultSettings({
        { QStringLiteral("LWAutoSpeakTop"), false },
        { QStringLiteral("LWAutoSpeakBottom"), false },
        { QStringLiteral("LWCoverAnswer"), true },
        { kLWCUserWantsShuffledCardsUserSettingKey, false },
        { LWBlurredStudyMethodController::kMatchTypeSettingKey, QStringLiteral("letter") },
        { QStringLiteral("LWStudyHideDistractions"), false },
        { kPreferredStudyMethodKey, QStringLiteral("memorize") },
    });
}

void LWBetterStudyViewController::setSpeechFactory(LWStudyScreenSpeechFactory factory)
{
    // Screens that already have speech keep it until makeSpeechSupport runs again, on a new deck
    // or a change of preferred voices.
    speechFactory() = std::move(factory);
}

bool LWBetterStudyViewController::hasAtLeastOneDocumentWindowInStudyMode()
{
    // The application asks its deck windows; a screen without an application (an embedded one)
    // asks the living screens.
    if (const LWApplicationContext* application = LWApplicationContext::shared())
        return application->hasAtLeastOneDocumentWindowInStudyMode();
    const QSet<LWBetterStudyViewController*>& screens = livingScreens();
    return std::any_of(screens.cbegin(), screens.cend(), [](const LWBetterStudyViewController* screen) {
        // The flag follows setCards and stopStudying, so a screen that merely exists does not
        // count as studying.
        return screen->m_isStudying;
    });
}

// Holds the keys given defaults in registerDefaultSettings and, in addition, the ignored
// characters of typing, which get no default there.
const QStringList& LWBetterStudyViewController::pageWritableSettingKeys()
{
    static const QStringList keys = {
        QStringLiteral("LWAutoSpeakTop"),
        QStringLiteral("LWAutoSpeakBottom"),
        QStringLiteral("LWCoverAnswer"),
        kLWCUserWantsShuffledCardsUserSettingKey,
        LWBlurredStudyMethodController::kMatchTypeSettingKey,
        QStringLiteral("LWStudyHideDistractions"),
        kPreferredStudyMethodKey,
        LWBlurredStudyMethodController::kIgnoredCharactersSettingKey,
    };
    return keys;
}

LWBetterStudyViewController::LWBetterStudyViewController(QWidget* parent)
    : LWDeckRepresentationViewController(parent)
{
    setCanZoom(true);
    setCanFind(true);
    m_webView = new LWWebView(this);
    // The card page's profile: the study page, loaded with the deck window, takes no renderer of its own.
    m_page = new LWWebPage(LWWebPage::Kind::Study, LWSharedWebProfile(), this);
    // The page is a child of the screen and not of the view, which lets the destructor delete the
    // view first and the page after it.
    m_webView->setPage(m_page);
    // Nothing can be dropped on the study page.
    m_webView->setAcceptDrops(false);
    // Script calls pass through this queue, which holds them while the page is not ready. A
    // session can therefore be started right after a load was asked for.
    m_calls = std::make_unique<LWPageCallQueue>(m_page);
    m_bridge = std::make_unique<LWBetterStudyPageBridge>(this);
    m_webViewUndoManager = new LWStudyPageUndoTarget(m_page, this);
    // Focus given to the screen lands in the web view, where the page handles its own keys.
    setFocusProxy(m_webView);

    // A horizontal two-finger swipe (or a touch-screen swipe) over the page moves between cards.
    m_swipeArea = new LWSwipeableView(this);
    auto* swipeLayout = new QVBoxLayout(m_swipeArea);
    swipeLayout->setContentsMargins(0, 0, 0, 0);
    swipeLayout->addWidget(m_webView);
    connect(m_swipeArea, &LWSwipeableView::didSwipeLeft, this, &LWBetterStudyViewController::didSwipeLeft);
    connect(m_swipeArea, &LWSwipeableView::didSwipeRight, this, &LWBetterStudyViewController::didSwipeRight);

    // Why a side could not be spoken, under the page while it matters.
    m_speechStatusLine = new QLabel(this);
    m_speechStatusLine->setObjectName(QStringLiteral("speechStatusLine"));
    // A reason containing "<" or "&" is shown literally and not read as markup.
    m_speechStatusLine->setTextFormat(Qt::PlainText);
    m_speechStatusLine->setWordWrap(true);
    m_speechStatusLine->setContentsMargins(12, 6, 12, 6);
    m_speechStatusLine->setAutoFillBackground(true);
    m_speechStatusLine->setBackgroundRole(QPalette::ToolTipBase);
    m_speechStatusLine->setForegroundRole(QPalette::ToolTipText);
    m_speechStatusLine->hide();
    m_speechStatusTimer.setSingleShot(true);
    m_speechStatusTimer.setInterval(kSpeechStatusShowTime);
    connect(&m_speechStatusTimer, &QTimer::timeout, m_speechStatusLine, &QWidget::hide);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_swipeArea);
    layout->addWidget(m_speechStatusLine);

    // Two states move together here. m_isWebViewReady gates the card commands, which are dropped
    // while it is false, and the queue's state decides whether script calls are held. A failed
    // load sets neither back to true, so calls stay held until a later load succeeds or loadPage
    // discards them.
    connect(m_page, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo& info) {
        switch (info.status()) {
        case QWebEngineLoadingInfo::LoadStartedStatus:
            m_isWebViewReady = false;
            m_calls->setReady(false);
            break;
        case QWebEngineLoadingInfo::LoadSucceededStatus:
            m_isWebViewReady = true;
            m_calls->setReady(true);
            refreshActionStates();
            // Readiness is set before the signal, so a receiver can already send commands to the
            // page.
            emit pageDidBecomeReady();
            break;
        case QWebEngineLoadingInfo::LoadFailedStatus:
            PMLOG_DEBUG(
                QStringLiteral("Failed loading page: %1. Error:%2'").arg(info.url().toString(), info.errorString()));
            break;
        default:
            break;
        }
    });
    // A page whose renderer went away is not kept: the next session loads a new one.
    connect(m_page, &QWebEnginePage::renderProcessTerminated, this, [this] {
        // An empty type equals no method's type word, so showStudyMethodInPage loads again instead
        // of starting a session on the dead page.
        m_keptPageType.clear();
        m_isWebViewReady = false;
        m_calls->setReady(false);
    });
    m_remoteControl = new LWStudyRemoteControl(*this, RemoteControlReceiver::sharedInstance(), this);
    m_specialCharacters = new LWStudySpecialCharacters(*this, this);
    // New preferences take effect through new voices.
    connect(&LWSpeechNotifications::sharedInstance(), &LWSpeechNotifications::preferredVoicesDidChange, this,
        &LWBetterStudyViewController::makeSpeechSupport);
    livingScreens().insert(this);
    // This ends with a refresh of the item states, which asks the remote control for its receiver,
    // so the remote control has to exist by now.
    buildActions();
    // Ratings are reported after a delay. Where the deck or the screen goes away, reportRatedCards
    // is called directly instead of waiting for this timer.
    m_ratingReportTimer.setSingleShot(true);
    m_ratingReportTimer.setInterval(kRatingReportDelay);
    connect(&m_ratingReportTimer, &QTimer::timeout, this, &LWBetterStudyViewController::reportRatedCards);
}

LWBetterStudyViewController::~LWBetterStudyViewController()
{
    livingScreens().remove(this);
    // Ratings still waiting for the timer would be lost with the screen, so they go out first,
    // while the other members still exist.
    reportRatedCards();
    // The panel and the search go before the rest of the screen they ask.
    delete m_specialCharacters;
    m_specialCharacters = nullptr;
    if (m_speech)
        m_speech->stopSpeaking();
    // The scheme handler keeps the registered page until told otherwise, so the last path is given
    // back here.
    if (!m_generatedPagePath.isEmpty())
        LWWebPageSchemeHandler::unregisterGeneratedPage(m_generatedPagePath);
    // The queue works on the page, so it goes before the page is deleted.
    m_calls.reset();
    // The view lets go of the page, and the page goes before the bridge objects.
    delete m_webView;
    delete m_page;
    // Methods are shared and may outlive the screen in another holder; the delegate is a plain
    // pointer and would dangle.
    if (m_studyMethod)
        m_studyMethod->setDelegate(nullptr);
}

LWJSPageCaller& LWBetterStudyViewController::pageCaller()
{
    return *m_calls;
}

LWUndoTarget* LWBetterStudyViewController::webViewUndoManager()
{
    return m_webViewUndoManager;
}

QWidget* LWBetterStudyViewController::preferredFirstResponder()
{
    return m_webView;
}

QMenu* LWBetterStudyViewController::windowMenu()
{
    return m_windowMenu;
}

void LWBetterStudyViewController::setSecondaryIcon(bool wanted)
{
    if (iconDelegate())
        iconDelegate()->deckRepresentationViewController(this, wanted);
}

// --- The view base --------------------------------------------------------------------------------------

void LWBetterStudyViewController::setDeck(std::shared_ptr<LWDeck> deck)
{
    // The waiting ratings belong to the deck being left, so they are reported before the base
    // class replaces it.
    reportRatedCards();
    LWDeckRepresentationViewController::setDeck(std::move(deck));
    // This blocks the card commands until the next session. The queue keeps its own state, because
    // a kept page is still loaded; showStudyMethodInPage copies that state back into this flag.
    m_isWebViewReady = false;
    // The one undo target (which the window keeps bound) serves every deck and session.
    makeSpeechSupport();
    preloadStudyPage();
}

// Loads the page of the preferred method ahead of the first session, so that setCards can start on
// a page already there. A page kept from an earlier deck serves the new one too, and then there is
// nothing to do.
void LWBetterStudyViewController::preloadStudyPage()
{
    if (!deck() || !m_keptPageType.isEmpty())
        return;
    // Without a document the word stays empty, and studyMethodForType replaces it with its
    // fallback.
    const QString preferred = flashcardsDocument() && flashcardsDocument()->userDocumentSettings()
        ? flashcardsDocument()->userDocumentSettings()->stringSettingForKey(kPreferredStudyMethodKey).value_or(QString())
        : QString();
    // The page and its object come from a method; before the session's cards are known a method
    // over one blank card stands in, and the page's object reaches nothing until a session begins.
    const LWStudyCardList keepCards = std::exchange(m_studyCards, { std::make_shared<LWStudyCard>() });
    const std::shared_ptr<LWAbstractStudyMethodController> standIn = studyMethodForType(preferred);
    // studyMethodForType reads the member and not an argument, so the real cards must be back
    // before anything else looks at them.
    m_studyCards = keepCards;
    // Other methods load a fresh page for each session, so a page loaded now would be thrown away.
    if (standIn && standIn->keepsStudyPageAcrossSessions())
        reloadWebViewWithStudyMethod(standIn);
}

// Replaces the speech object by one for the two languages of the current deck. It runs on a new
// deck and on new voice preferences; speech in progress ends first. Without a deck or a factory
// m_speech stays null, which menuState reads as no speech.
void LWBetterStudyViewController::makeSpeechSupport()
{
    if (m_speech)
        m_speech->stopSpeaking();
    m_speech.reset();
    if (!this->deck() || !speechFactory())
        return;
    m_speech = speechFactory()(
        this->deck()->topPreferredLocaleIdentifier(), this->deck()->bottomPreferredLocaleIdentifier());
    if (m_speech) {
        m_speech->setDidFinishSpeaking([this] {
            // The end of speech may be reported after the deck was taken away, and then no session
            // is left to tell.
            if (this->deck())
                LWJSStudyMethod_didFinishSpeaking(*m_calls);
        });
        m_speech->setDidFailToSpeak([this](const QString& reason) {
            m_speechStatusLine->setText(reason);
            m_speechStatusLine->show();
            // Starting a running timer begins its interval anew, so the latest reason gets the
            // full time on screen.
            m_speechStatusTimer.start();
        });
    }
    refreshActionStates();
}

// Tells whether a multiple choice card is among the first `count` study cards. With a count of 6
// and a topic of two cards followed by five loose ones, the walk sees both topic cards and four
// loose ones and stops before the fifth.
bool LWBetterStudyViewController::oneOfFirstCardsIsMultipleChoice(qint64 count, const LWCardList& cards)
{
    bool found = false;
    qint64 seen = 0;
    // Walks depth first, over at most `count` study cards.
    std::function<bool(const LWCardList&)> walk = [&](const LWCardList& list) {
        // False means stop everything, because a marker was found or the count is used up. It
        // passes up through nested topics, so an outer list does not go on after an inner one
        // ended the walk.
        for (const std::shared_ptr<LWCard>& card : list) {
            if (!card)
                continue;
            if (const auto* topic = dynamic_cast<const LWTopicCard*>(card.get())) {
                if (!walk(*topic->cards()))
                    return false;
                continue;
            }
            const auto* studyCard = dynamic_cast<const LWStudyCard*>(card.get());
            if (!studyCard)
                continue;
            // The marker is looked for before the card is counted, so the last card allowed is
            // still examined.
            if (studyCard->bottom().value_or(QString()).contains(kLWMultipleChoiceCardMarker)) {
                found = true;
                return false;
            }
            if (++seen >= count)
                return false;
        }
        return true;
    };
    walk(cards);
    return found;
}

void LWBetterStudyViewController::setCards(std::optional<LWCardList> cards)
{
    LWDeckRepresentationViewController::setCards(cards);
    // No list means no session. An empty list still counts as studying and shows the message page.
    m_isStudying = cards.has_value();
    // Cleared so that setSessionCards takes this list as the new original. Later calls to
    // setSessionCards that do not come through here leave the original alone.
    m_originalUnalteredCards.reset();
    QString type = flashcardsDocument() && flashcardsDocument()->userDocumentSettings()
        ? flashcardsDocument()->userDocumentSettings()->stringSettingForKey(kPreferredStudyMethodKey).value_or(QString())
        : QString();
    // Cards made for multiple choice override the stored preference, and switchToStudyMethod then
    // remembers that type for the document.
    if (cards && oneOfFirstCardsIsMultipleChoice(6, *cards))
        type = QStringLiteral("multiplechoice");
    setSessionCards(cards, type);
}

// Starts a session over the given cards, with topics flattened to their study cards. No list drops
// the method, a list without study cards shows the message page, and otherwise a method is made
// and shown.
void LWBetterStudyViewController::setSessionCards(const std::optional<LWCardList>& cards, const QString& typeWord)
{
    setSecondaryIcon(true);
    LWStudyCardList flat;
    if (cards)
        LWTopicCard::findAllStudyCardsIn(*cards, flat);
    // Fixed by the first session after setCards. If that had 10 cards and a following session gets
    // 3 of them, m_studyCards holds 3 and the original still 10; methods are given both lists.
    if (!m_originalUnalteredCards)
        m_originalUnalteredCards = flat;
    m_studyCards = flat;
    if (!cards) {
        m_studyMethod.reset();
        m_specialCharacters->closePanel();
    } else if (flat.isEmpty()) {
        m_studyMethod.reset();
        m_specialCharacters->closePanel();
        loadNoCardsMessage();
    } else {
        // The characters of the previous session go; the new ones come when the search ends.
        m_specialCharacters->startSession(flat);
        switchToStudyMethod(studyMethodForType(typeWord));
    }
    // The branches without cards do not pass through switchToStudyMethod, so the items are brought
    // up to date here as well.
    refreshActionStates();
    emit sessionDidStart();
}

// Makes a method from the screen's current cards, deck and settings without installing it.
// switchToStudyMethod does that, and preloadStudyPage uses the result merely to load a page.
std::shared_ptr<LWAbstractStudyMethodController> LWBetterStudyViewController::studyMethodForType(
    const QString& typeWord) const
{
    const LWStudyMethodRegistry& registry = LWStudyMethodRegistry::sharedRegistry();
    LWStudyMethodCreation creation;
    creation.cards = m_studyCards;
    creation.originalUnalteredCards = m_originalUnalteredCards.value_or(LWStudyCardList());
    creation.studyDirection = deck() ? deck()->preferredStudyDirection() : 0;
    creation.coverStyle = deck() ? deck()->coverStyle() : nullptr;
    creation.userDocumentSettings = flashcardsDocument() ? flashcardsDocument()->userDocumentSettings() : nullptr;
    // A method is handed a settings object even without a document; nothing on this screen keeps
    // it apart from the method.
    if (!creation.userDocumentSettings)
        creation.userDocumentSettings = std::make_shared<LWCUserDocumentSettings>();
    creation.environment = LWStudyMethodEnvironment::standard();
    // Any other word (from a file of another build, say) means multiple choice, where it exists.
    QString type = typeWord;
    if (!registry.hasStudyMethod(type))
        type = registry.hasStudyMethod(QStringLiteral("multiplechoice")) ? QStringLiteral("multiplechoice")
                                                                          : QStringLiteral("memorize");
    return registry.makeStudyMethod(type, creation);
}

// The answer for no method is "multiplechoice" too, so callers that must tell the difference test
// the pointer first.
QString LWBetterStudyViewController::typeForStudyMethod(const LWAbstractStudyMethodController* method)
{
    const QString type = method ? method->studyMethodType() : QString();
    if (type == QLatin1String("memorize") || type == QLatin1String("blurred"))
        return type;
    return QStringLiteral("multiplechoice");
}

// Installs a method and shows it. The previous one is cut off, the new one is wired to the screen
// and the document, and then the page, the remote control and the special characters are told.
// Without a method or cards a blank page is loaded instead.
void LWBetterStudyViewController::switchToStudyMethod(std::shared_ptr<LWAbstractStudyMethodController> method)
{
    // The old method may still be held elsewhere; without its delegate it can no longer report to
    // this screen.
    if (m_studyMethod)
        m_studyMethod->setDelegate(nullptr);
    m_studyMethod = std::move(method);
    if (m_studyMethod) {
        m_studyMethod->setDelegate(this);
        // The transform lives in the method, which can outlive the document, so the document is
        // held weakly. Once it is gone the HTML is still filtered, just without a document
        // identifier.
        QPointer<LWFlashcardsDocument> document(flashcardsDocument());
        m_studyMethod->setPageHTMLTransform([document](const QString& html) {
            return LWCardPageHTMLFilter::filteredCardHTML(
                html, document ? std::optional<QString>(document->transientIdentifier()) : std::nullopt);
        });
        if (auto* typing = dynamic_cast<LWBlurredStudyMethodController*>(m_studyMethod.get())) {
            QPointer<LWBetterStudyViewController> screen(this);
            typing->setDidChangeSettings([screen] {
                if (screen && screen->flashcardsDocument())
                    screen->flashcardsDocument()->didUpdateUserDocumentSettings_recordChange();
            });
        }
    }
    // The summary belonged to the session being left; a flag left set would keep the card, rating
    // and speech items disabled.
    m_isShowingSessionSummary = false;
    setSecondaryIcon(true);
    if (m_studyMethod && !m_studyCards.isEmpty()) {
        showStudyMethodInPage();
        // The type shown is stored and not the word asked for, so after a fallback the next
        // session begins with a method that exists.
        const QString type = typeForStudyMethod(m_studyMethod.get());
        // Remembered for the next session, without marking the document changed.
        if (flashcardsDocument() && flashcardsDocument()->userDocumentSettings())
            flashcardsDocument()->userDocumentSettings()->setStringSetting(type, kPreferredStudyMethodKey);
        m_remoteControl->sendStudyModeToRemoteControl();
        m_specialCharacters->studyMethodDidChange();
        emit studyMethodDidSwitch();
    } else {
        // With no scripts the blank page gets no "CardsDataSource" object, so it has no method to
        // call.
        loadPage(QString(), {});
        m_specialCharacters->closePanel();
    }
    refreshActionStates();
}

// Methods without a kept page get a fresh load, with the page object connected from the start. For
// the others a session is started by a script call, on a new load where needed. The first
// "memorize" session finds no kept type and loads; the second finds "memorize" and starts at once.
void LWBetterStudyViewController::showStudyMethodInPage()
{
    if (!m_studyMethod->keepsStudyPageAcrossSessions()) {
        reloadWebViewWithStudyMethod(m_studyMethod);
        return;
    }
    if (m_keptPageType != m_studyMethod->studyMethodType())
        reloadWebViewWithStudyMethod(m_studyMethod);
    // The page object reaches nothing until the page has begun this session (js_didBeginStudySession).
    if (auto* pageObject = dynamic_cast<LWAbstractStudyMethodPageObject*>(m_methodPageObject.get()))
        pageObject->setMethod({});
    // A loaded page takes the session at once; a loading one when it has loaded (the call waits).
    m_isWebViewReady = m_calls->isReady();
    // The number is raised for each start, so that a report about an earlier session can be told
    // from one about this session. The call comes after any load above, since loadPage discards
    // held calls.
    LWJSStudyMethod_startSession(*m_calls, ++m_sessionNumber, pageSessionStart());
}

QJsonObject LWBetterStudyViewController::pageSessionStart() const
{
    std::optional<QJsonObject> start = m_studyMethod->pageSessionStart();
    // An empty object stands for no start record: the page then asks for each part itself.
    if (!start)
        return {};
    // The settings the page would ask the screen for, as it would be answered.
    const auto setting = [this](const QString& key) { return js_boolForUserDefaultsKey(key); };
    (*start)[QStringLiteral("coverAnswer")] = setting(QStringLiteral("LWCoverAnswer"));
    (*start)[QStringLiteral("autoSpeakTop")] = setting(QStringLiteral("LWAutoSpeakTop"));
    (*start)[QStringLiteral("autoSpeakBottom")] = setting(QStringLiteral("LWAutoSpeakBottom"));
    (*start)[QStringLiteral("shuffle")] = setting(kLWCUserWantsShuffledCardsUserSettingKey);
    (*start)[QStringLiteral("zoomLevel")] = js_zoomLevel();
    return *start;
}

// Connects the page object to the current method once the page reports the session begun. Until
// then a call still under way from the previous session, a rating for instance, would act on the
// new session's cards.
void LWBetterStudyViewController::js_didBeginStudySession(qint64 sessionNumber)
{
    // If session 4 starts before the report for 3 arrives, 3 is ignored and 4 connects. The other
    // tests cover a method dropped since and a page that belongs to another type.
    if (sessionNumber != m_sessionNumber || !m_studyMethod || m_keptPageType != m_studyMethod->studyMethodType())
        return;
    if (auto* pageObject = dynamic_cast<LWAbstractStudyMethodPageObject*>(m_methodPageObject.get()))
        pageObject->setMethod(m_studyMethod);
}

// Starts a new session over the same cards with another method. Unlike studyMethodForType, it
// refuses an unknown word and leaves the current method in place.
void LWBetterStudyViewController::selectStudyMethod(const QString& typeWord)
{
    if (!LWStudyMethodRegistry::sharedRegistry().hasStudyMethod(typeWord)) {
        PMLOG_WARN(QStringLiteral("Unsupported study method: %1").arg(typeWord));
        return;
    }
    if (m_studyCards.isEmpty())
        return;
    switchToStudyMethod(studyMethodForType(typeWord));
}

void LWBetterStudyViewController::reloadWebViewWithStudyMethod(const std::shared_ptr<LWAbstractStudyMethodController>& method)
{
    const QString templateText = readStudyResource(kStudyPageTemplatePath).value_or(QString());
    const bool paired = !m_remoteControl->remoteControlButtonClass().isEmpty();
    // If the template cannot be read, the page is loaded empty.
    const QString html = templateText.isEmpty()
        ? QString()
        : studyPageText(templateText, *method, paired, LWStudyMethodEnvironment::standard().localizedString);
    QStringList scripts;
    if (const LWStudyMethodRegistry::Entry* entry
        = LWStudyMethodRegistry::sharedRegistry().entryForType(method->studyMethodType());
        entry && !entry->scriptResourcePath.isEmpty())
        scripts << entry->scriptResourcePath;
    // The screen's own script goes last: it runs the method's ready script once all are defined.
    scripts << kStudyPageScriptResource;
    loadPage(html, scripts, method);
    if (method->keepsStudyPageAcrossSessions()) {
        m_keptPageType = method->studyMethodType();
        if (auto* pageObject = dynamic_cast<LWAbstractStudyMethodPageObject*>(m_methodPageObject.get()))
            pageObject->setMethod({});
    }
}

void LWBetterStudyViewController::loadNoCardsMessage()
{
    QString html = readStudyResource(kNoCardsPagePath).value_or(QString());
    // The text is escaped, so a "<" or "&" in a translation shows as itself.
    html.replace(QStringLiteral("@@MESSAGE@@"),
        LWStudyMethodEnvironment::standard().localizedString(QStringLiteral("NoCardsSelectedToStudy")).toHtmlEscaped());
    loadPage(html, {});
}

// Replaces whatever the page shows. The kept type, the readiness and the page object all describe
// the old page, so they are reset or replaced before the new load begins; a caller that keeps the
// page sets its type afterwards.
void LWBetterStudyViewController::loadPage(const QString& html, const QStringList& scripts,
    const std::shared_ptr<LWAbstractStudyMethodController>& method)
{
    m_keptPageType.clear();
    m_isWebViewReady = false;
    m_calls->setReady(false);
    // Held calls were meant for the page being left and would otherwise run on its successor.
    m_calls->discardHeldCalls();
    // The method's page object may be running the call that led here (a start-over): it goes later.
    if (QObject* previous = m_methodPageObject.release())
        previous->deleteLater();
    QList<LWWebBridgeObject> objects { { QStringLiteral("CardsDataSourceDelegate"), m_bridge.get() } };
    if (method && !scripts.isEmpty()) {
        m_methodPageObject = method->makePageObject();
        objects.append({ QStringLiteral("CardsDataSource"), m_methodPageObject.get() });
    }
    Error error;
    // Objects and scripts are installed before the load so that the new page finds them. A failure
    // is logged and the page loads all the same.
    if (!LWInstallWebPageBridge(m_page, objects, scripts, &error))
        PMLOG_WARN(QStringLiteral("Study page script not installed: %1").arg(error.toString()));
    // The new path is registered before the old one is given up, and m_generatedPagePath names the
    // one the destructor must release.
    const QString previousPath = std::exchange(
        m_generatedPagePath, LWWebPageSchemeHandler::registerGeneratedPage(html.toUtf8()));
    if (!previousPath.isEmpty())
        LWWebPageSchemeHandler::unregisterGeneratedPage(previousPath);
    m_page->load(LWWebPageURL(m_generatedPagePath));
}

void LWBetterStudyViewController::setZoomLevel(double zoomLevel)
{
    m_zoomLevel = zoomLevel;
    // Without cards there is no session to zoom; the level is remembered for menuState either way.
    if (cards())
        LWJSStudyMethod_setZoomLevel(*m_calls, zoomLevel);
    refreshActionStates();
}

void LWBetterStudyViewController::didSwitchToAnotherTopLevelView()
{
    setSecondaryIcon(false);
    // Card commands stop reaching the hidden page, while the queue stays ready because the page
    // itself remains loaded.
    m_isWebViewReady = false;
    stopStudying();
}

void LWBetterStudyViewController::stopStudying()
{
    // Cleared before the question below, so that this screen does not count itself among those
    // still studying.
    m_isStudying = false;
    m_specialCharacters->closePanel();
    m_remoteControl->studyScreenDidStopStudying(hasAtLeastOneDocumentWindowInStudyMode());
}

void LWBetterStudyViewController::documentWindowWillClose()
{
    // A closing window that studies leaves the study view as much as a switch does.
    if (m_isStudying)
        stopStudying();
    reportRatedCards();
    if (m_speech) {
        m_speech->stopSpeaking();
        m_speech->destroy();
    }
    m_speech.reset();
    if (m_studyMethod)
        m_studyMethod->setDelegate(nullptr);
    m_studyMethod.reset();
    // A load under way has no session left to serve.
    m_page->triggerAction(QWebEnginePage::Stop);
}

// Goes through setDeck and setCards, so waiting ratings are reported, speech is made anew and the
// method is chosen afresh. cards() is the list last given to setCards, so a session over fewer
// cards widens to all of them again.
void LWBetterStudyViewController::restartStudySession()
{
    setDeck(deck());
    setCards(cards());
}

void LWBetterStudyViewController::stopAndShowSessionSummary()
{
    if (!m_studyCards.isEmpty() && m_studyMethod)
        LWJSStudyMethod_stopAndShowSessionSummary(*m_calls);
}

// --- Actions --------------------------------------------------------------------------------------------

void LWBetterStudyViewController::nextCard()
{
    // Dropped and not queued: a command given during a load would otherwise move the cards once
    // the page appears.
    if (m_isWebViewReady)
        LWJSStudyMethod_nextCard(*m_calls);
}

void LWBetterStudyViewController::previousCard()
{
    if (m_isWebViewReady)
        LWJSStudyMethod_previousCard(*m_calls);
}

void LWBetterStudyViewController::revealAnswer()
{
    if (m_isWebViewReady)
        LWJSStudyMethod_reveal(*m_calls);
}

void LWBetterStudyViewController::chooseAnswer(const QString& letter)
{
    // Letters mean something for multiple choice alone. The pointer is tested as well, since
    // typeForStudyMethod names that type for no method too.
    if (m_isWebViewReady && m_studyMethod && typeForStudyMethod(m_studyMethod.get()) == QLatin1String("multiplechoice"))
        LWJSStudyMethod_toggleAnswerWithLetter(*m_calls, letter);
}

void LWBetterStudyViewController::rateShownCard(const QString& rating)
{
    if (m_isWebViewReady)
        LWJSStudyMethod_rateCard(*m_calls, rating);
}

// --- Remote control and special characters ------------------------------------------------------------

std::optional<QString> LWBetterStudyViewController::currentStudyMethodType() const
{
    if (!m_studyMethod)
        return std::nullopt;
    return typeForStudyMethod(m_studyMethod.get());
}

bool LWBetterStudyViewController::isMainDocumentWindow() const
{
    const LWApplicationContext* application = LWApplicationContext::shared();
    const QWidget* main = application ? application->mainDocumentWindow() : QApplication::activeWindow();
    // A sheet shown on the deck window (the pairing sheet, while the phone is already paired) leaves
    // that window the main one, as sheets do.
    while (main && main != window() && main->isWindow() && main->parentWidget())
        main = main->parentWidget()->window();
    return main && main == window();
}

void LWBetterStudyViewController::windowDidBecomeMain()
{
    // The phone follows the deck window in front.
    m_remoteControl->sendStudyModeToRemoteControl();
}

void LWBetterStudyViewController::callStudyPage(
    const QString& objectName, const QVariantList& items, const std::function<void()>& didRun)
{
    LWJSResultCallback result;
    // The caller learns that the call has run; the script's result is thrown away.
    if (didRun)
        result = [didRun](const QVariant&) { didRun(); };
    m_calls->callJavaScriptFunction(objectName, items, result);
}

QWidget* LWBetterStudyViewController::studyWindow() const
{
    return window();
}

void LWBetterStudyViewController::pairWithiOSRemote()
{
    m_remoteControl->pairWithRemote();
}

void LWBetterStudyViewController::js_remoteControlButtonAction()
{
    pairWithiOSRemote();
}

void LWBetterStudyViewController::speakTopEditorText()
{
    // Speech in progress ends before the page is asked to speak, so the two sides do not talk over
    // each other.
    js_stopSpeaking();
    LWJSStudyMethod_speakOrPauseTopEditorText(*m_calls);
}

void LWBetterStudyViewController::speakBottomEditorText()
{
    js_stopSpeaking();
    LWJSStudyMethod_speakOrPauseBottomEditorText(*m_calls);
}

bool LWBetterStudyViewController::validateMenuItem(const QString& action, const MenuState& state)
{
    if (!state.hasStudyMethod)
        return false;
    if (action == QLatin1String("zoomIn:"))
        return state.zoomLevel < 2.0;
    if (action == QLatin1String("zoomOut:") || action == QLatin1String("zoomImageToActualSize:"))
        return state.zoomLevel > 0.5;
    if (action == QLatin1String("nextCard:") || action == QLatin1String("previousCard:"))
        return !state.isShowingSessionSummary;
    if (action == QLatin1String("speakTopEditorText:"))
        return state.canSpeakTop && !state.isShowingSessionSummary;
    if (action == QLatin1String("speakBottomEditorText:"))
        return state.canSpeakBottom && !state.isShowingSessionSummary;
    return true;
}

LWBetterStudyViewController::MenuState LWBetterStudyViewController::menuState() const
{
    MenuState state;
    state.hasStudyMethod = m_studyMethod != nullptr;
    state.zoomLevel = m_zoomLevel;
    state.isShowingSessionSummary = m_isShowingSessionSummary;
    // A side speaks only with a voice to speak it.
    const bool speechWorks = m_speech && !m_speech->unavailableReason();
    state.canSpeakTop = m_studyMethod && m_studyMethod->canSpeakTop() && speechWorks;
    state.canSpeakBottom = m_studyMethod && m_studyMethod->canSpeakBottom() && speechWorks;
    return state;
}

// Items that carry a word or letter are stored with it appended, such as "chooseAnswer:B" or
// "selectStudyMethod:blurred", and must be asked for that way.
QAction* LWBetterStudyViewController::menuAction(const QString& selector) const
{
    for (const auto& [name, action] : m_actions) {
        if (name == selector)
            return action;
    }
    return nullptr;
}

void LWBetterStudyViewController::buildActions()
{
    // Beside the deck window's Study menu (which starts sessions): this one runs the session shown.
    m_windowMenu = new QMenu(tr("Sess&ion"), this);
    // The keys are the page's own (so that typing an answer keeps them); the menu shows them beside
    // the commands and runs the same page functions.
    auto add = [this](const QString& selector, const QString& title, const QString& key, std::function<void()> run) {
        // Qt draws the text after a tab in the shortcut column without registering a shortcut, so
        // the key press still goes to the page.
        auto* action = m_windowMenu->addAction(key.isEmpty() ? title : title + QLatin1Char('\t') + key);
        connect(action, &QAction::triggered, this, std::move(run));
        m_actions.append({ selector, action });
        return action;
    };
    add(QStringLiteral("revealAnswer:"), tr("Show Answer"), tr("Space"), [this] { revealAnswer(); });
    add(QStringLiteral("rateEasy:"), tr("I Knew It"), QStringLiteral("1"), [this] { rateShownCard(QStringLiteral("easy")); });
    add(QStringLiteral("rateUnsure:"), tr("I Was Unsure"), QStringLiteral("2"),
        [this] { rateShownCard(QStringLiteral("unsure")); });
    add(QStringLiteral("rateHard:"), tr("I Did Not Know It"), QStringLiteral("3"),
        [this] { rateShownCard(QStringLiteral("hard")); });
    // The keys A to F of the page; the items run the same page function.
    QMenu* answers = m_windowMenu->addMenu(tr("Choose Answer"));
    for (const QChar letter : QStringLiteral("ABCDEF")) {
        QAction* action = answers->addAction(tr("Answer %1").arg(letter) + QLatin1Char('\t') + letter);
        connect(action, &QAction::triggered, this, [this, letter] { chooseAnswer(QString(letter)); });
        m_actions.append({ QStringLiteral("chooseAnswer:") + letter, action });
    }
    m_windowMenu->addSeparator();
    add(QStringLiteral("nextCard:"), tr("Next Card"), tr("Right"), [this] { nextCard(); });
    add(QStringLiteral("previousCard:"), tr("Previous Card"), tr("Left"), [this] { previousCard(); });
    m_windowMenu->addSeparator();
    add(QStringLiteral("speakTopEditorText:"), tr("Speak Question"), QString(), [this] { speakTopEditorText(); });
    add(QStringLiteral("speakBottomEditorText:"), tr("Speak Answer"), QString(), [this] { speakBottomEditorText(); });
    // Why the speech items cannot be chosen, while they cannot.
    m_speechUnavailableAction = m_windowMenu->addAction(QString());
    m_speechUnavailableAction->setEnabled(false);
    m_speechUnavailableAction->setVisible(false);
    m_windowMenu->addSeparator();
    const QList<QPair<QString, QString>> methods = {
        { QStringLiteral("memorize"), tr("Memorize") },
        { QStringLiteral("blurred"), tr("Type the Answer") },
        { QStringLiteral("multiplechoice"), tr("Multiple Choice") },
    };
    for (const auto& [word, title] : methods) {
        QAction* action = add(QStringLiteral("selectStudyMethod:") + word, title, QString(),
            [this, word = word] { selectStudyMethod(word); });
        // Qt flips the check mark when an item is chosen, even for the method already shown; the
        // refresh after the switch sets it right again.
        action->setCheckable(true);
    }
    m_windowMenu->addSeparator();
    add(QStringLiteral("stopAndShowSessionSummary:"), tr("End Session and Show Summary"), QString(),
        [this] { stopAndShowSessionSummary(); });
    m_windowMenu->addSeparator();
    add(QStringLiteral("pairWithiOSRemote:"), tr("Pair with Remote…"), QString(), [this] { pairWithiOSRemote(); });
    // The engine may come up (or go) while the screen shows.
    connect(m_windowMenu, &QMenu::aboutToShow, this, &LWBetterStudyViewController::refreshActionStates);
    refreshActionStates();
}

// Brings the menu items in line with the screen. It runs after changes of method, page, zoom or
// speech and before the menu opens. validateMenuItem gives the basic answer, and the branches add
// what depends on the item's word or the method shown.
void LWBetterStudyViewController::refreshActionStates()
{
    const MenuState state = menuState();
    // Left empty without a method, since typeForStudyMethod would say "multiplechoice" and check
    // that item.
    const QString current = m_studyMethod ? typeForStudyMethod(m_studyMethod.get()) : QString();
    for (const auto& [selector, action] : m_actions) {
        bool enabled = validateMenuItem(selector, state);
        if (selector.startsWith(QLatin1String("selectStudyMethod:"))) {
            // sizeof counts the closing null, so 19 - 1 = 18 characters are cut and
            // "selectStudyMethod:blurred" leaves "blurred".
            const QString word = selector.mid(int(sizeof("selectStudyMethod:")) - 1);
            enabled = enabled && LWStudyMethodRegistry::sharedRegistry().hasStudyMethod(word);
            action->setChecked(word == current);
        } else if (selector.startsWith(QLatin1String("chooseAnswer:"))) {
            enabled = enabled && current == QLatin1String("multiplechoice") && !state.isShowingSessionSummary;
        } else if (selector.startsWith(QLatin1String("rate")) || selector == QLatin1String("revealAnswer:")) {
            enabled = enabled && !state.isShowingSessionSummary;
        } else if (selector == QLatin1String("pairWithiOSRemote:")) {
            // Pairing needs no session, so this replaces the basic answer, which is false without
            // a method.
            enabled = m_remoteControl && m_remoteControl->receiver();
        }
        action->setEnabled(enabled);
    }
    // A screen with no speech object shows no reason, though its speech items are still disabled
    // through menuState.
    const std::optional<QString> unavailable = m_speech ? m_speech->unavailableReason() : std::nullopt;
    m_speechUnavailableAction->setText(unavailable.value_or(QString()));
    m_speechUnavailableAction->setVisible(unavailable.has_value());
}

// Shows the pairing dialog as a sheet on the deck window. sheetDidEnd is also called when no sheet
// can be shown, so a caller waiting for the end is not left hanging. How the sheet was closed is
// not passed on.
void LWBetterStudyViewController::presentPairingSheet(RemoteControlReceiver& receiver, std::function<void()> sheetDidEnd)
{
    LWFlashcardsDocument* document = flashcardsDocument();
    QDialog* dialog = document ? RemoteControlReceiver::makePairingSheet(receiver, window()) : nullptr;
    if (!dialog) {
        sheetDidEnd();
        return;
    }
    DocumentSheet::begin(*document, dialog, [sheetDidEnd = std::move(sheetDidEnd)](int) { sheetDidEnd(); });
}
