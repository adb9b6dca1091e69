#pragma once
// LWDeckTreeControllerBridge: the card page's way to native code. Published through the page's
// QWebChannel as "LWApp"; the page's script also routes its console.log and console.debug here.
//
// Its public slots are exactly the page-callable methods, named by the rule of
// WebViewWebExtensions applied to kSelectors, and forward to the deck tree controller; the two
// additions undo and redo replay the document's undo manager, because typing undo on the page must
// be the document's undo (the page never keeps an undo history of its own); the addition cleanInsertion
// hands the controller what a paste or drop would put into a card (the page inserts only the cleaned
// result); the additions cardsPageDidScroll and cardsPageDidMeasureCards go to the view's window of cards, not the controller. Arguments stay
// JSON values: the controller checks their types and forms, since page values are untrusted.
//
// HTML reported by the page carries page links for the document's attachments; they are turned back
// into stored links (LWCardsPageAttachmentLinks) before the controller sees the HTML.
//
// A bridge serves one load of the page: when the view loads the page anew, it disconnects the old
// bridge, which from then on forwards nothing, so late calls of a replaced page cannot reach the
// controller (its didLoadCards least of all).
//
// Ownership: the controller and the document are not owned; the controller must outlive the bridge
// (or the bridge be disconnected first); the document is watched and may go first. Main thread only.

#include <QJsonValue>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>

class LWDeckTreeController;
class LWFlashcardsDocument;

class LWDeckTreeControllerBridge : public QObject {
    Q_OBJECT
public:
    // The native selectors the page may call; the slots carry their page names, in this order.
    static const QStringList kSelectors;

    LWDeckTreeControllerBridge(
        LWDeckTreeController& controller, LWFlashcardsDocument* document, QObject* parent = nullptr);

    // Runs just before a load report reaches the controller (the view opens its call queue there).
    void setWillReportLoadedCards(std::function<void()> hook) { m_willReportLoadedCards = std::move(hook); }
    // The page's reports about its window of cards (LWCardsPageFeed): the scroll position and the
    // heights of the cards it holds, JSON texts that the receiver checks.
    void setWindowReports(
        std::function<void(const QJsonValue&)> didScroll, std::function<void(const QJsonValue&)> didMeasureCards)
    {
        m_didScroll = std::move(didScroll);
        m_didMeasureCards = std::move(didMeasureCards);
    }
    // Whether the page still shows the card page this bridge serves; while it answers false, nothing
    // is forwarded (no card changes, no commands), so only our own page reaches the controller.
    void setPageCheck(std::function<bool()> isShowingOwnPage) { m_isShowingOwnPage = std::move(isShowingOwnPage); }
    // From now on nothing is forwarded.
    void disconnectFromController() { m_controller = nullptr; }
    bool isConnectedToController() const { return m_controller != nullptr; }

public slots:
    void log(const QJsonValue& message);
    void debug(const QJsonValue& message);
    void cardTopWasModifiedWithNewValueDidRecordUndoAction(
        const QJsonValue& cardId, const QJsonValue& html, const QJsonValue& didRecordUndoAction);
    void cardBottomWasModifiedWithNewValueDidRecordUndoAction(
        const QJsonValue& cardId, const QJsonValue& html, const QJsonValue& didRecordUndoAction);
    void topicCardTitleWasModifiedWithNewValueDidRecordUndoAction(
        const QJsonValue& cardId, const QJsonValue& html, const QJsonValue& didRecordUndoAction);
    void cardDidReceiveFocusIsInBottomEditor(const QJsonValue& cardId, const QJsonValue& isInBottomEditor);
    void cardEditorLostFocus();
    void appendNewStudyCardAfterTab();
    void updateTextFormattingStyles(const QJsonValue& styles);
    void focusBackOnTOC();
    void didLoadCards();
    void didFindCardWithInvalidList(const QJsonValue& json);
    void didFinishImageInventory(const QJsonValue& json);
    void showMultipleChoiceHint();
    void addNewDeck();
    void blueDotStartingAtPoint(const QJsonValue& point);
    void undo();
    void redo();
    void cleanInsertion(const QJsonValue& insertion);
    void cardsPageDidScroll(const QJsonValue& json);
    void cardsPageDidMeasureCards(const QJsonValue& json);

private:
    QJsonValue cardHtml(const QJsonValue& pageHtml) const;
    bool forwards() const;

    LWDeckTreeController* m_controller;
    QPointer<LWFlashcardsDocument> m_document;
    std::function<void()> m_willReportLoadedCards;
    std::function<bool()> m_isShowingOwnPage;
    std::function<void(const QJsonValue&)> m_didScroll;
    std::function<void(const QJsonValue&)> m_didMeasureCards;
};
