#pragma once
// LWCardsPageLoadGate: holds the card page's function calls back while the page loads.
//
// The page is built from a snapshot of the cards taken when the content is set; every call made
// after that snapshot describes a change the page has not seen. A page whose script is not ready
// would lose such a call, so while the gate is closed every page function call is queued, and
// open() replays the queue in the order the calls were made before letting calls through directly.
// The operations on the hosting view (loadCards, setPageVisible, findText) are never held back.
//
// Closed at construction. discardQueuedCalls() forgets the queue, for a new snapshot that already
// holds those changes. Without a target page, calls made while the gate is open go nowhere (and
// findText answers "not found").
//
// Main thread only. The target page is not owned.

#include "LWCardsPage.h"
#include "LWFindResult.h"

#include <QList>

class LWCardsPageLoadGate : public LWCardsPage {
public:
    explicit LWCardsPageLoadGate(LWCardsPage* target = nullptr);

    LWCardsPage* target() const { return m_target; }
    void setTarget(LWCardsPage* target) { m_target = target; }

    bool isOpen() const { return m_open; }
    // Replays the queued calls, then lets calls through.
    void open();
    // Queues calls from now on.
    void close() { m_open = false; }
    void discardQueuedCalls() { m_queue.clear(); }
    qsizetype queuedCallCount() const { return m_queue.size(); }

    void insertCard(
        const std::shared_ptr<LWCard>& card, qint64 position, bool updateSequenceNumbers, double zoomLevel) override;
    void insertCards(
        const LWCardList& cards, qint64 position, bool updateSequenceNumbers, double zoomLevel) override;
    void updateCardSequenceNumbers() override;
    void selectCardWithId(const std::optional<QString>& cardId, bool animate) override;
    void beginEditingCardWithId(const std::optional<QString>& cardId, bool topSide, bool animateScrolling) override;
    void beginEditingCoverCard() override;
    void moveCardsBeforeCardWithId(const QStringList& cardIds, const std::optional<QString>& targetCardId) override;
    void moveCardsAfterCardWithId(const QStringList& cardIds, const std::optional<QString>& targetCardId) override;
    void deleteCardsWithIds(const QStringList& cardIds, bool updateSequenceNumbers) override;
    void updatePendingImage(const QString& pendingImageId, const QString& imageSource, qint64 width, qint64 height,
        qint64 maxWidth) override;
    void clearFocus() override;
    void setZoomLevel(double zoomLevel) override;
    void setEditorContentsForCard(
        const QString& cardId, const QString& editorKey, const std::optional<QString>& html) override;
    void setCoverStyle(
        const QString& colorClass, const QString& iconClass, const std::optional<QString>& customImageLink) override;
    void setSearchResultSelectionStyle(bool found) override;
    void setDeckProgressInPercent(double progress) override;
    void insertCleanedContent(qint64 requestId, const QString& html) override;
    void execFormattingCommand(const QString& command) override;
    void setAlignmentOfSelectedImage(const QString& alignment) override;
    void toggleRightMultipleChoiceAnswerOfTextUnderCursor(bool selected) override;
    void toggleWrongMultipleChoiceAnswerOfTextUnderCursor(bool selected) override;
    void insertHtmlAtCaret(const QString& html) override;
    void fixInvalidListDivTags() override;

    void loadCards(const QString& cardsHtml) override;
    void setPageVisible(bool visible) override;
    void findText(const QString& text, bool forward, LWFindCompletion completion) override;

private:
    using Call = std::function<void(LWCardsPage& page)>;
    void send(Call call);

    LWCardsPage* m_target;
    bool m_open = false;
    QList<Call> m_queue;
};
