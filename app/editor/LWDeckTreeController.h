#pragma once
// LWDeckTreeController: keeps the card editor's two views of the deck in step, the outline (a tree
// model of the cards with a selection) and the card page (every card as editable HTML). Every
// insertion, removal, move and selection change made through the controller is mirrored into the
// page; the page reports its own events (focus, typed text, load, inventory, broken lists) through
// the page callbacks below, which store typed text into the cards as undoable changes.
//
// The page is asynchronous (LWCardsPage); nothing here waits for it. Native mirrors and completion
// callbacks: the editing flags mirror the page's focus callbacks; findAndHighlightNextText answers
// through a completion.
//
// Loading: setContent hands the page a snapshot of the cards and hides it until the page calls
// didLoadCards. Meanwhile every page call is queued (LWCardsPageLoadGate) and replayed in order on
// the load report, so no change made during the load is lost; two requests keep only their latest
// value instead: the card to edit first (edited on its question side 50 ms after the load report,
// then the page is shown) and the deck progress (-1: none waiting).
//
// Callbacks from the page are untrusted input: arguments arrive as JSON values and are checked for
// type and form; an identifier that names no card is logged and ignored.
//
// Typed text: each change is stored through the document's undo manager. Changes of one side of one
// card that follow each other without a pause of kTypingBurstPause and without any other undo step
// in between form one undo step; every further change in such a burst still marks the document
// changed, so a save that captured the burst's start never hides its end. The typed change itself
// sends nothing to the page, which already shows it; undo and redo send the restored text.
//
// Ownership: the controller owns its model, its selection model and the load gate; the page, the
// delegate and the alert presenter are not owned and must outlive the controller or be unset first.
// Undo steps registered here stay valid after the controller is gone (they then change the card and
// the document only). Main thread only.

#include "LWCard.h"
#include "LWCardsPageLoadGate.h"
#include "LWDeck.h"
#include "LWDeckTreeModel.h"
#include "LWFindResult.h"
#include "PMIndexPathAdditions.h"

#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QSizeF>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class LWCoverStyle;
class LWDeckEditorDelegate;
class LWEditorAlertPresenter;
class LWFlashcardsDocument;
class QItemSelectionModel;
class QItemSelectionRange;
class QMenu;
class UndoManager;

class LWDeckTreeController : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kInitialEditDelay { 50 };
    static constexpr std::chrono::milliseconds kTypingBurstPause { 2000 };
    // The editor keys of the three editable parts of a card.
    static inline const QString kTopEditorKey = QStringLiteral("top");
    static inline const QString kBottomEditorKey = QStringLiteral("bottom");
    static inline const QString kTitleEditorKey = QStringLiteral("title");

    explicit LWDeckTreeController(QObject* parent = nullptr);
    ~LWDeckTreeController() override;

    // --- Collaborators

    LWDeckTreeModel* model() const { return m_model; }
    QItemSelectionModel* selectionModel() const { return m_selectionModel; }
    LWCardsPage* cardsPage() const { return m_page.target(); }
    void setCardsPage(LWCardsPage* page) { m_page.setTarget(page); }
    // For page functions that other parts of the editor send (zoom, formatting): they go through the
    // same queue, so they keep their order with the controller's own calls.
    LWCardsPage& cardsPageCalls() { return m_page; }
    LWDeckEditorDelegate* editorDelegate() const { return m_editorDelegate; }
    void setEditorDelegate(LWDeckEditorDelegate* delegate) { m_editorDelegate = delegate; }
    void setAlertPresenter(LWEditorAlertPresenter* presenter) { m_alertPresenter = presenter; }

    // --- State

    bool ignoreSelectionUpdates() const { return m_ignoreSelectionUpdates; }
    void setIgnoreSelectionUpdates(bool ignore) { m_ignoreSelectionUpdates = ignore; }
    bool isEditingCard() const { return m_isEditingCard; }
    bool isEditingBottomPart() const { return m_isEditingBottomPart; }
    bool isEditingCover() const { return m_isEditingCover; }
    // While true, insertions and removals ask the page not to renumber its study cards (batches).
    bool disableUpdatingSequenceNumbers() const { return m_disableUpdatingSequenceNumbers; }
    void setDisableUpdatingSequenceNumbers(bool disable) { m_disableUpdatingSequenceNumbers = disable; }
    // While true (the default), inserted cards become the selection.
    bool selectsInsertedObjects() const { return m_selectsInsertedObjects; }
    void setSelectsInsertedObjects(bool selects) { m_selectsInsertedObjects = selects; }
    const std::optional<QString>& identifierOfCardEditedInitially() const { return m_identifierOfCardEditedInitially; }
    bool isDoneLoadingCards() const { return m_page.isOpen(); }
    double deckProgressToSetOnceDoneLoadingCards() const { return m_deckProgressToSetOnceDoneLoadingCards; }

    // --- Content

    // The deck whose top-level cards the tree shows; loads the page anew (see the class comment).
    void setContent(std::shared_ptr<LWDeck> deck);
    const std::shared_ptr<LWDeck>& content() const { return m_model->content(); }
    // Marks the page as loading, before the owner hands over another deck.
    void prepareForReloadingContent();

    // --- Changes of the tree, mirrored into the page

    // Inserts the card (and its subtree) at the path; false when the model refuses the path.
    bool insertObject(const std::shared_ptr<LWCard>& card, const PMIndexPath& path);
    // Inserts the cards one after the other, each path taken after the insertions before it; then
    // selects the inserted cards (when selectsInsertedObjects).
    void insertObjects(const LWCardList& cards, const QList<PMIndexPath>& paths);
    // Removes the cards at the paths (paths naming no card are skipped) with one page call.
    void removeObjectsAtArrangedObjectIndexPaths(const QList<PMIndexPath>& paths);
    void removeObjectAtArrangedObjectIndexPath(const std::optional<PMIndexPath>& path);
    // Moves the cards, in order, to stand at `destination` (a path of the tree before the move).
    // False, changing nothing, when a card is not in the tree, the destination names no place, or it
    // lies inside a moved topic.
    bool moveNodes(const LWCardList& cards, const PMIndexPath& destination);

    // --- Selection

    // In ascending outline order. Made once per change of the selection or of the rows (one pass
    // over the selected ranges; the paths when first asked for) and kept until the next.
    QList<PMIndexPath> selectionIndexPaths() const;
    LWCardList selectedObjects() const;
    // Whether any row is selected, without making the selection's lists.
    bool hasSelectedObjects() const;
    // Answers whether the selection changed; a change is mirrored unless ignoreSelectionUpdates.
    bool setSelectionIndexPaths(const QList<PMIndexPath>& paths, bool animate = true);
    void setSelectedObject(const std::shared_ptr<LWCard>& card);
    void setSelectedObjects(const LWCardList& cards, bool animate);
    std::optional<PMIndexPath> indexPathForModelObject(const std::shared_ptr<LWCard>& card) const;

    // --- Requests for the page

    // Absent identifier: nothing. While loading only the identifier is kept (see the class comment).
    void beginEditingCardWithIdentifier(
        const std::optional<QString>& cardId, bool defaultSide, bool animateScrolling = true);
    void beginEditingCoverCard();
    void clearFocus();
    // Ends a batch: the page renumbers its study cards once and selects the card.
    void updateCardSequenceNumbersInWebViewSelectCard(const QString& cardId);
    void updateCoverStyle(const LWCoverStyle& coverStyle);
    void setDeckProgress(double progress);
    // The empty text is not searched and counts as not found. The page shows whether something was
    // found; `completion` (may be empty) gets it too.
    void findAndHighlightNextText(const QString& text, bool direction, LWFindCompletion completion);
    void updatePendingImageWithId(
        const QString& pendingImageId, const QString& imageSource, QSizeF nativeSize, double maxWidth);

    // --- Page callbacks (named as the page calls them)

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
    // Sends "addNewStudyCard:" to the first responder (actionSentToFirstResponder).
    void appendNewStudyCardAfterTab();
    void updateTextFormattingStyles(const QJsonValue& styles);
    void focusBackOnTOC();
    void didLoadCards();
    // A JSON text of an object {"sequence": integer, "top": text}.
    void didFindCardWithInvalidList(const QJsonValue& json);
    // A JSON text of an array of image URL texts.
    void didFinishImageInventory(const QJsonValue& json);
    void showMultipleChoiceHint();
    // A paste or drop the page stopped (LWCardsPageInsertion): its content is cleaned
    // (LWPastedContentCleaner), the HTML goes back to the page under the same request number
    // (insertCleanedContent; empty when nothing is left), and pending images go to the delegate's
    // background download. A drop on the cover card's icon area is refused: logged, nothing inserted.
    // An object that is not a numbered insertion is logged and ignored.
    void cleanInsertion(const QJsonValue& insertion);
    // The page may call these two; they have no effect.
    void addNewDeck() { }
    void blueDotStartingAtPoint(const QJsonValue&) { }

    // --- Speech in the page's context menu

    // The card whose question or answer editor has the focus (a mirror of the page's focus
    // callbacks); null while no card side is edited.
    std::shared_ptr<LWCard> editingCard() const;
    // Inside a card's question or answer editor (editable content while such an editor has the focus)
    // appends the "Speech" submenu: start speaking the side's text with the delegate's speech support,
    // stop, and choose the side's language. Without a voice its speaking items are disabled and it
    // says why. Elsewhere (a topic title, the cover, outside the cards) nothing is added.
    void addSpeechMenu(QMenu& menu, bool inEditableContent);

    // --- Undoable editor values

    // Sets the card's value for the editor key and registers the undo (see the class comment).
    void _setEditorValue(const std::optional<QString>& value, const QString& key, const std::shared_ptr<LWCard>& card);
    // The next typed change starts a new undo step.
    void endTypingBurst();
    // Milliseconds of a monotonic clock, for the typing pause; tests set their own.
    void setTypingClock(std::function<qint64()> clock) { m_typingClock = std::move(clock); }

signals:
    // An action for the responder chain, with the controller as sender ("addNewStudyCard:").
    void actionSentToFirstResponder(const QString& action);

private:
    struct TypingBurst {
        std::weak_ptr<LWCard> card;
        QString key;
        UndoManager* undoManager = nullptr;
        qint64 lastChangeMs = 0;
    };

    LWFlashcardsDocument* document() const;
    double zoomLevel() const;
    // The page identifiers of the cards and of all their descendants, parents first, without repeats.
    static QStringList pageIdsOfCards(const LWCardList& cards);
    // Inserts the run of sibling cards (the first at `path`) into the model and their cards into the
    // page, from `pagePosition` on when it is known (the position the run's walk begins at), else from
    // the position found by walking the tree; answers the position after its last card, or nothing
    // when the run was not inserted.
    std::optional<qint64> insertAndMirror(
        const LWCardList& run, const PMIndexPath& path, std::optional<qint64> pagePosition = {});
    qint64 positionOfCardOnPage(const LWCard* card) const;
    void mirrorSelection(bool animate);
    // The first selected card in outline order, or null; without making the selection's lists.
    std::shared_ptr<LWCard> firstSelectedObject() const;
    // The cards whose rows the range holds (the rows of its parent), or null for a range that holds
    // no rows of the model.
    const LWCardList* rowsOfSelectionRange(const QItemSelectionRange& range) const;
    void selectionModelDidChange();
    void keepSelection() const;
    void initialEditTimerFired();
    // While the document still appends the cards of its open to the content, the outline and the
    // page take them as they come (one row insertion per append).
    void followCardLoading();

    void cardWasModified(const char* callback, const QString& key, const QJsonValue& cardId, const QJsonValue& html,
        const QJsonValue& didRecordUndoAction);
    std::shared_ptr<LWCard> cardForPageIdentifier(const QString& cardId) const;
    // The outline selects the card of a found match, without moving the page.
    void selectFoundCard(const LWFindResult& result);
    static void setEditorValueOfCard(LWDeckTreeController* controller, LWFlashcardsDocument* document,
        const std::optional<QString>& value, const QString& key, const std::shared_ptr<LWCard>& card);
    bool continuesTypingBurst(const std::shared_ptr<LWCard>& card, const QString& key, UndoManager* undoManager) const;
    void beginTypingBurst(const std::shared_ptr<LWCard>& card, const QString& key, UndoManager* undoManager);

    LWDeckTreeModel* m_model;
    QItemSelectionModel* m_selectionModel;
    LWCardsPageLoadGate m_page;
    LWDeckEditorDelegate* m_editorDelegate = nullptr;
    LWEditorAlertPresenter* m_alertPresenter = nullptr;

    bool m_ignoreSelectionUpdates = false;
    bool m_isEditingCard = false;
    bool m_isEditingBottomPart = false;
    bool m_isEditingCover = false;
    std::weak_ptr<LWCard> m_editingCard;
    bool m_disableUpdatingSequenceNumbers = false;
    bool m_selectsInsertedObjects = true;
    std::optional<QString> m_identifierOfCardEditedInitially;
    double m_deckProgressToSetOnceDoneLoadingCards = -1;
    // Selection changes made by the controller itself, or by tree changes, are mirrored (or not) by
    // the code that makes them, not by the selection model's signal.
    int m_quietSelectionChanges = 0;
    // The selection as rows and cards, in outline order, while m_selectionIsKept; a row is the number
    // of its parent's path in m_keptParentPaths and its own row. Paths are made from the rows when
    // first asked for (m_selectionPathsAreKept).
    struct KeptRow {
        quint32 parent;
        int row;
        const std::shared_ptr<LWCard>* card; // into the model's lists: read only while they are kept
    };
    mutable std::vector<PMIndexPath> m_keptParentPaths;
    mutable std::vector<KeptRow> m_keptRows;
    mutable QList<PMIndexPath> m_keptSelectionPaths;
    mutable LWCardList m_keptSelectedCards;
    mutable bool m_selectionPathsAreKept = false;
    mutable bool m_selectionIsKept = false;
    QTimer m_initialEditTimer;
    std::optional<QString> m_initialEditCardId;

    std::optional<TypingBurst> m_typingBurst;
    QMetaObject::Connection m_typingBurstUndoConnection;
    std::function<qint64()> m_typingClock;
    QList<QMetaObject::Connection> m_cardLoadingConnections;
};
