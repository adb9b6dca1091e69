#pragma once
// LWAbstractStudyMethodController: the native half of one way of studying a set of cards (memorise,
// blurred typing, multiple choice). A method holds the cards of one study session, answers the study
// page's questions about them, records the user's ratings on the cards and tells its delegate, the
// study screen. The screen makes one method per session (start, switch of method, start over) and
// drops it when the next replaces it.
//
// The page reaches a method through its page object (makePageObject), a QObject published in the
// study page as "CardsDataSource", whose public slots carry the page names of the method's js_
// members (WebViewWebExtensions: "js_cardAtIndex:" is cardAtIndex) and convert the page's untrusted
// JSON arguments (pageIndex, pageSeconds, ...) before calling them. The js_ members themselves are
// typed C++ and are what tests drive.
//
// Subclasses set the three capability flags, name their page content (contentHTML,
// bodyCSSClassName, documentReadyJavaScript) and their type word ("memorize", "blurred",
// "multiplechoice"), and make their page object.
//
// Ownership: methods are held by std::shared_ptr (the page object keeps a weak one, so calls that
// arrive after a switch reach nothing); the delegate is not owned. Main thread only.

#include "LWCardPageHTMLFilter.h"
#include "LWCUserDocumentSettings.h"
#include "LWStudyCard.h"
#include "LWStudyMethodEnvironment.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <functional>
#include <memory>
#include <optional>

class LWStudyMethodDelegate;

class LWAbstractStudyMethodController : public std::enable_shared_from_this<LWAbstractStudyMethodController> {
public:
    // Making a method without cards is a programming error (asserted; logged in release builds).
    LWAbstractStudyMethodController(const LWStudyCardList& cards, qint64 studyDirection,
        std::shared_ptr<LWCUserDocumentSettings> userDocumentSettings,
        LWStudyMethodEnvironment environment = LWStudyMethodEnvironment::standard());
    virtual ~LWAbstractStudyMethodController();
    LWAbstractStudyMethodController(const LWAbstractStudyMethodController&) = delete;
    LWAbstractStudyMethodController& operator=(const LWAbstractStudyMethodController&) = delete;

    // 0 question first (forward), 1 answer first (reverse), 2 both.
    qint64 studyDirection() const { return m_studyDirection; }
    void setStudyDirection(qint64 direction) { m_studyDirection = direction; }
    const std::shared_ptr<LWCUserDocumentSettings>& userDocumentSettings() const { return m_userDocumentSettings; }
    // The session's cards, all in the forward direction, each card once.
    const LWStudyCardList& normalDirectionOriginalCards() const { return m_normalDirectionOriginalCards; }
    const LWStudyMethodEnvironment& environment() const { return m_environment; }

    LWStudyMethodDelegate* delegate() const { return m_delegate; }
    void setDelegate(LWStudyMethodDelegate* delegate) { m_delegate = delegate; }

    bool canToggleCardList() const { return m_canToggleCardList; }
    bool canSpeakTop() const { return m_canSpeakTop; }
    bool canSpeakBottom() const { return m_canSpeakBottom; }

    // The study card at a position of the session; nullptr here.
    virtual std::shared_ptr<LWStudyCard> studyCardAtIndex(qint64 index) const;

    // "question" 0, "answer" 1, "both" 2; anything else logs "Unsupported study direction: %@" and
    // gives 0.
    static qint64 studyDirectionFromString(const QString& text);
    // The same mapping; anything else logs the warning and keeps the direction.
    void setStudyDirectionFromString(const QString& text);
    // The per-document setting "LWShuffleCards" (false without settings).
    static bool userWantsShuffledCards(const LWCUserDocumentSettings* settings);

    // The HTML the study page shows inside its body; nothing when its resource cannot be read.
    virtual std::optional<QString> contentHTML() const = 0;
    // The class the study page's body carries.
    virtual QString bodyCSSClassName() const = 0;
    // The script the study page runs when its document is ready ("window.<Object>.setup()").
    virtual QString documentReadyJavaScript() const = 0;
    // The study screen's name for the method: "memorize", "blurred" or "multiplechoice".
    virtual QString studyMethodType() const = 0;
    // A new page object for this method (the study screen publishes it as "CardsDataSource").
    virtual std::unique_ptr<QObject> makePageObject() = 0;
    // Whether the method's page script runs a new session on the page already loaded when the
    // screen asks (StudyMethod.startSession), so that the screen keeps the page across sessions of
    // this method and hands the page object the new method (LWAbstractStudyMethodPageObject::
    // setMethod). Without it every session loads a fresh page.
    virtual bool keepsStudyPageAcrossSessions() const { return false; }
    // What a kept page needs to show a session's first card, handed over with the start of the
    // session so that the page shows it without asking back: the page's start record (see
    // LWStudyCards.startSession in study.js). Nothing: the page asks for each part itself.
    virtual std::optional<QJsonObject> pageSessionStart() const { return std::nullopt; }

    // How card HTML is made fit for the page (the screen rewrites attachment links to the open
    // document's page links); unchanged when not set.
    void setPageHTMLTransform(std::function<QString(const QString&)> transform) { m_pageHTMLTransform = std::move(transform); }
    // Card HTML as the page gets it: the transform set (filter and image links), else filtered alone.
    QString pageHTML(const QString& html) const
    {
        return m_pageHTMLTransform ? m_pageHTMLTransform(html) : LWCardPageHTMLFilter::filteredCardHTML(html);
    }

    // Page method: "both" for 2, "answer" for 1, "question" otherwise.
    QString js_studyDirection() const;

    // The text of a study page resource (":/web/study/<name>.html", UTF-8); nothing when it cannot be
    // read.
    static std::optional<QString> studyPageResource(const QString& name);

    // Page arguments arrive as JSON numbers (doubles) or anything else a page sends. An index is a
    // finite number cut toward zero; anything else (NaN, infinities, beyond the 64-bit range, not a
    // number) is no index, which every method treats as outside its list.
    static std::optional<qint64> pageIndex(const QJsonValue& value);
    // Seconds: a finite number cut toward zero and kept within +-10^9 (about 31 years); anything
    // else counts as 0.
    static qint64 pageSeconds(const QJsonValue& value);
    // A Boolean is a JSON Boolean, or a number (non-zero is true); anything else is false.
    static bool pageBool(const QJsonValue& value);
    // A text, or nothing for null and every other kind.
    static std::optional<QString> pageText(const QJsonValue& value);

protected:
    void setCapabilities(bool canToggleCardList, bool canSpeakTop, bool canSpeakBottom)
    {
        m_canToggleCardList = canToggleCardList;
        m_canSpeakTop = canSpeakTop;
        m_canSpeakBottom = canSpeakBottom;
    }

private:
    qint64 m_studyDirection;
    std::shared_ptr<LWCUserDocumentSettings> m_userDocumentSettings;
    LWStudyCardList m_normalDirectionOriginalCards;
    LWStudyMethodEnvironment m_environment;
    LWStudyMethodDelegate* m_delegate = nullptr;
    std::function<QString(const QString&)> m_pageHTMLTransform;
    bool m_canToggleCardList = false;
    bool m_canSpeakTop = false;
    bool m_canSpeakBottom = false;
};

// The base of the page objects: holds its method weakly (a call after the method was replaced does
// nothing and answers null) and publishes the base's page method.
class LWAbstractStudyMethodPageObject : public QObject {
    Q_OBJECT
public:
    explicit LWAbstractStudyMethodPageObject(std::weak_ptr<LWAbstractStudyMethodController> method)
        : m_method(std::move(method))
    {
    }

    // The method the page's calls reach from now on (none: they reach nothing and answer null).
    void setMethod(std::weak_ptr<LWAbstractStudyMethodController> method) { m_method = std::move(method); }

public slots:
    QVariant studyDirection();

protected:
    template <typename Method> std::shared_ptr<Method> method() const
    {
        return std::dynamic_pointer_cast<Method>(m_method.lock());
    }

private:
    std::weak_ptr<LWAbstractStudyMethodController> m_method;
};
