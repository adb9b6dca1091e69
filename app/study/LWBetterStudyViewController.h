#pragma once
// LWBetterStudyViewController: the deck window's study screen. One web page, the study page, built
// from the template "study/study-mode-base.html" around the page content of the current study
// method (LWAbstractStudyMethodController). The screen chooses and switches the method, publishes
// itself ("CardsDataSourceDelegate") and the method's page object ("CardsDataSource") in the page,
// carries the page's requests (settings, speech, zoom, method choice) to the model, records every
// rating as a change of the document at once (so autosave keeps it and closing the window loses
// none; the deck's progress is recounted a moment later, once for the ratings given meanwhile), and
// passes menu commands, keys and remote commands to the page's functions (LWJSStudyMethod).
//
// The page: an LWWebView with an LWWebPage of kind Study on the off-the-record profile the deck
// windows' pages share (LWSharedWebProfile, with the application's scheme handlers); the filled template is served as a generated page of the page
// scheme (same Content-Security-Policy and isolated script world as the card page: the page's own
// scripts and both bridge objects live in the application world, card HTML in the main world). The
// page's console lines are routed by its script to the delegate's log and debug methods.
//
// Asynchronous values: the page reads every native value through a promise over the channel (its
// script awaits the answer of each CardsDataSource and CardsDataSourceDelegate method); the one
// mirror is the page's copy of the card after the one it shows, fetched while the user looks at a
// card and shown once the rating call has returned. The screen mirrors the page's load state
// (isWebViewReady, from the page's load signals) and the summary state (isShowingSessionSummary,
// reported by the page).
//
// One page for many sessions: the memorise and typing pages stay loaded from one session to the
// next (LWAbstractStudyMethodController::keepsStudyPageAcrossSessions), and the page of the
// preferred method is loaded as soon as the screen has a deck, so a session start builds the
// session's lists and asks the page to show its first card. The page's object "CardsDataSource"
// then reaches the new method only once the page has said it began that session
// (didBeginStudySession), so nothing the page sent for the previous session reaches the new one.
// Other methods, and a switch to another method, load a fresh page.
//
// Remote control and special characters: the screen is the host (LWStudyScreenHooksHost) of its
// LWStudyRemoteControl (the shared RemoteControlReceiver) and LWStudySpecialCharacters: a session
// start searches the characters, a method switch tells the phone the mode and shows or closes the
// panel, the window becoming main tells the phone the mode, and leaving the study view or closing
// the window closes the panel and turns the receiver off once no deck window studies.
//
// Speech: made per deck by the factory set with setSpeechFactory (LWStudySpeech in the
// application), replaced when the preferred voices change; without a voice the speech items are
// disabled and a disabled item says why.
//
// Ownership: the screen owns its page, bridge objects, method and speech; the document is
// watched and may close first. Main thread only.

#include "LWDeckRepresentationViewController.h"
#include "LWStudyMethodDelegate.h"
#include "LWStudyScreenHooksHost.h"
#include "LWStudyScreenOperations.h"
#include "LWStudyScreenSpeech.h"

#include <QJsonObject>
#include <QPointer>
#include <chrono>
#include <QTimer>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class LWAbstractStudyMethodController;
class LWAbstractStudyMethodPageObject;
class LWBetterStudyPageBridge;
class LWStudyRemoteControl;
class LWStudySpecialCharacters;
class LWSwipeableView;
class LWJSPageCaller;
class LWPageCallQueue;
class LWUndoTarget;
class LWWebPage;
class LWWebView;
class QAction;
class QLabel;

class LWBetterStudyViewController : public LWDeckRepresentationViewController,
                                    public LWStudyScreenOperations,
                                    public LWStudyMethodDelegate,
                                    public LWStudyScreenHooksHost {
    Q_OBJECT
public:
    explicit LWBetterStudyViewController(QWidget* parent = nullptr);
    ~LWBetterStudyViewController() override;

    // The per-document defaults the screen and its methods read ("LWAutoSpeakTop" false,
    // "LWAutoSpeakBottom" false, "LWCoverAnswer" true, "LWShuffleCards" false, "LWBlurMatchType"
    // "letter", "LWStudyHideDistractions" false, "LWPreferredStudyMethod" "memorize").
    static void registerDefaultSettings();
    static void setSpeechFactory(LWStudyScreenSpeechFactory factory);
    // Whether some study screen's deck window shows its study view (the remote control stays on
    // while one does).
    static bool hasAtLeastOneDocumentWindowInStudyMode();
    // The settings the page may write through the ...ForUserDefaultsKey methods.
    static const QStringList& pageWritableSettingKeys();

    // --- The view base
    void setDeck(std::shared_ptr<LWDeck> deck) override;
    void setCards(std::optional<LWCardList> cards) override;
    void setZoomLevel(double zoomLevel) override;
    void didSwitchToAnotherTopLevelView() override;
    void documentWindowWillClose() override;
    QWidget* preferredFirstResponder() override;
    // The deck window became main while it studies: the phone learns the current method.
    void windowDidBecomeMain() override;
    QMenu* windowMenu() override;

    // --- LWStudyScreenOperations
    bool isShowingSessionSummary() const override { return m_isShowingSessionSummary; }
    void restartStudySession() override;
    void stopAndShowSessionSummary() override;
    LWUndoTarget* webViewUndoManager() override;

    // --- Actions (menus and keys)
    void nextCard() override;
    void previousCard() override;
    // A swipe over the page (LWSwipeableView around the web view): left shows the previous card,
    // right the next one.
    void didSwipeLeft() { previousCard(); }
    void didSwipeRight() { nextCard(); }
    LWSwipeableView* swipeArea() const { return m_swipeArea; }
    void speakTopEditorText();
    void speakBottomEditorText();
    // Show the answer; rate the card shown ("easy", "unsure", "hard"). Only on a ready page.
    void revealAnswer();
    void rateShownCard(const QString& rating);
    // Multiple choice: chooses (or unchooses) the answer with this letter ("A" ... "F"). Only on a ready
    // page showing the multiple-choice method.
    void chooseAnswer(const QString& letter);
    // Switches to another method on the same cards; unknown words are logged and ignored.
    void selectStudyMethod(const QString& typeWord) override;
    // Turns the shared receiver on and shows the pairing sheet (the page's button, the menu).
    void pairWithiOSRemote();

    // --- LWStudyScreenHooksHost
    std::optional<QString> currentStudyMethodType() const override;
    bool isStudyPageReady() const override { return m_isWebViewReady; }
    bool isMainDocumentWindow() const override;
    void callStudyPage(
        const QString& objectName, const QVariantList& items, const std::function<void()>& didRun = {}) override;
    void presentPairingSheet(RemoteControlReceiver& receiver, std::function<void()> sheetDidEnd) override;
    QWidget* studyWindow() const override;

    // Menu validation as a pure rule. `action` is the action's selector name ("nextCard:", ...).
    struct MenuState {
        bool hasStudyMethod = false;
        double zoomLevel = 1.0;
        bool isShowingSessionSummary = false;
        bool canSpeakTop = false;
        bool canSpeakBottom = false;
    };
    static bool validateMenuItem(const QString& action, const MenuState& state);
    MenuState menuState() const;

    // --- State
    const std::shared_ptr<LWAbstractStudyMethodController>& studyMethodController() const { return m_studyMethod; }
    const LWStudyCardList& studyCards() const { return m_studyCards; }
    const std::optional<LWStudyCardList>& originalUnalteredCards() const { return m_originalUnalteredCards; }
    bool isWebViewReady() const { return m_isWebViewReady; }
    double zoomLevel() const { return m_zoomLevel; }
    LWWebPage* webPage() const { return m_page; }
    LWWebView* webView() const { return m_webView; }
    LWJSPageCaller& pageCaller();
    LWStudyScreenSpeech* speechSupport() const { return m_speech.get(); }
    // The line under the page that says why a side could not be spoken (hidden otherwise; it goes
    // after kSpeechStatusShowTime or at the next speaking).
    QLabel* speechStatusLine() const { return m_speechStatusLine; }
    static constexpr std::chrono::milliseconds kSpeechStatusShowTime { 8000 };
    LWStudyRemoteControl& remoteControl() const { return *m_remoteControl; }
    LWStudySpecialCharacters& specialCharacters() const { return *m_specialCharacters; }
    // The type word of the study page loaded and kept for sessions; empty when the page shows
    // something else.
    const QString& keptStudyPageType() const { return m_keptPageType; }
    // The action of a menu item by its selector name ("speakTopEditorText:", ...); nullptr when none.
    QAction* menuAction(const QString& selector) const;
    // The type word of a method ("memorize", "blurred"; "multiplechoice" for any other).
    static QString typeForStudyMethod(const LWAbstractStudyMethodController* method);
    // The study page's text for a method (the template's placeholders filled, in order).
    static QString studyPageText(const QString& templateText, const LWAbstractStudyMethodController& method,
        bool remoteControlPaired, const std::function<QString(const QString&)>& localizedString);
    // Whether the first `count` study cards (depth first) hold a multiple-choice answer.
    static bool oneOfFirstCardsIsMultipleChoice(qint64 count, const LWCardList& cards);

    // --- LWStudyMethodDelegate
    void studyMethodDidRateCard(LWAbstractStudyMethodController* method, const std::shared_ptr<LWStudyCard>& card) override;
    std::optional<QStringList> titlesOfParentTopicCardsForCard(const std::shared_ptr<LWStudyCard>& card) override;
    void studyMethodStartOverWithCards(LWAbstractStudyMethodController* method, const LWStudyCardList& cards) override;
    void studyMethodDidChangePreferredStudyDirection(LWAbstractStudyMethodController* method, qint64 direction) override;

    // --- Page methods of the screen (published by LWBetterStudyPageBridge under their page names)
    void js_log(const QString& text);
    void js_debug(const QString& text);
    double js_zoomLevel() const { return m_zoomLevel; }
    // The page reports its progress after every card it shows; nothing on screen uses it.
    void js_setProgress(double progress) { emit pageDidReportProgress(progress); }
    void js_startSpeakingTopText(const QString& text);
    void js_startSpeakingBottomText(const QString& text);
    void js_stopSpeaking();
    QString js_availableLanguagesForSpeech() const;
    void js_setTextLocale(const QString& localeIdentifier, const QString& side);
    QString js_localizedLanguageForTop() const;
    QString js_localizedLanguageForBottom() const;
    bool js_didGuessLanguageForTop() const;
    bool js_didGuessLanguageForBottom() const;
    void js_selectStudyMethod(const QString& typeWord) { selectStudyMethod(typeWord); }
    void js_remoteControlButtonAction();
    bool js_boolForUserDefaultsKey(const QString& key) const;
    void js_setBool(bool value, const QString& key);
    std::optional<QString> js_stringForUserDefaultsKey(const QString& key) const;
    void js_setString(const std::optional<QString>& value, const std::optional<QString>& key);
    bool js_shouldHideDistractions() const;
    void js_setShouldHideDistractions(bool hide);
    void js_didShowSessionSummary();
    // The page began the session of that number: the page object reaches its method from now on.
    void js_didBeginStudySession(qint64 sessionNumber);

    // The template and the no-cards page, below the page scheme's root.
    static inline const QString kStudyPageTemplatePath = QStringLiteral("study/study-mode-base.html");
    static inline const QString kNoCardsPagePath = QStringLiteral("study/centered-message.html");
    static inline const QString kStudyPageScriptResource = QStringLiteral(":/web/study/study.js");
    // How long after a rating the deck's progress is recounted.
    static constexpr std::chrono::milliseconds kRatingReportDelay { 200 };

signals:
    // A study method with cards is shown (after a session start, a switch or a start-over).
    void studyMethodDidSwitch();
    // A session started on these study cards (possibly none).
    void sessionDidStart();
    // The page finished loading and is ready for the card commands.
    void pageDidBecomeReady();
    // The page showed a card (its position over the number of cards).
    void pageDidReportProgress(double progress);

private:
    void setSessionCards(const std::optional<LWCardList>& cards, const QString& typeWord);
    void switchToStudyMethod(std::shared_ptr<LWAbstractStudyMethodController> method);
    std::shared_ptr<LWAbstractStudyMethodController> studyMethodForType(const QString& typeWord) const;
    void showStudyMethodInPage();
    // The start record of a session on the kept page (empty: the page asks for its parts).
    QJsonObject pageSessionStart() const;
    // Loads the study page of `method`'s kind; its page object reaches `method` unless the page is
    // kept across sessions (then it reaches a session's method once the page began that session).
    void reloadWebViewWithStudyMethod(const std::shared_ptr<LWAbstractStudyMethodController>& method);
    void preloadStudyPage();
    void showSpeechAvailability();
    void stopStudying();
    void loadNoCardsMessage();
    // `method` makes the page object "CardsDataSource" (none: the page gets no method object).
    void loadPage(const QString& html, const QStringList& scripts,
        const std::shared_ptr<LWAbstractStudyMethodController>& method = nullptr);
    void makeSpeechSupport();
    void buildActions();
    void refreshActionStates();
    void setSecondaryIcon(bool wanted);
    // Tells the document about the ratings given since the last report (recounting its progress).
    void reportRatedCards();

    LWWebView* m_webView = nullptr;
    LWSwipeableView* m_swipeArea = nullptr;
    LWWebPage* m_page = nullptr;
    std::unique_ptr<LWPageCallQueue> m_calls;
    std::unique_ptr<LWBetterStudyPageBridge> m_bridge;
    std::unique_ptr<QObject> m_methodPageObject;
    QString m_keptPageType;
    qint64 m_sessionNumber = 0;
    bool m_isStudying = false;
    LWStudyRemoteControl* m_remoteControl = nullptr;
    LWStudySpecialCharacters* m_specialCharacters = nullptr;
    QAction* m_speechUnavailableAction = nullptr;
    QLabel* m_speechStatusLine = nullptr;
    QTimer m_speechStatusTimer;
    std::shared_ptr<LWAbstractStudyMethodController> m_studyMethod;
    LWStudyCardList m_studyCards;
    std::optional<LWStudyCardList> m_originalUnalteredCards;
    std::unique_ptr<LWStudyScreenSpeech> m_speech;
    LWUndoTarget* m_webViewUndoManager = nullptr;
    QString m_generatedPagePath;
    bool m_isWebViewReady = false;
    bool m_isShowingSessionSummary = false;
    double m_zoomLevel = 1.0;
    QMenu* m_windowMenu = nullptr;
    QList<QPair<QString, QAction*>> m_actions;
    LWCardList m_ratedCardsToReport;
    QTimer m_ratingReportTimer;
};
