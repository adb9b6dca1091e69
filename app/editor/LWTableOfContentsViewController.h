#pragma once
// LWTableOfContentsViewController: the card editor of a deck window, the view its window shows
// first. It can zoom and find and has a collapsible right sidebar.
//
// Layout (an LWTocSplitView): the outline of the deck's cards on the left (LWTOCOutlineView over the
// deck tree controller's model and selection), the card page in the middle, and the sidebar on the
// right (a stack with one page for card formatting and one for the cover, switched as the page's
// focus moves between cards and the cover).
//
// It owns the deck tree controller, which keeps outline and card page in step, and the card
// operations, which make every undoable change of the tree; it is the tree controller's delegate
// and the alert presenter of both (window-modal message boxes on its window; the callers run them
// as activities of the document). Setting the deck hands it to the tree controller, which builds
// the card page anew; the view follows the document's signals: a new deck from a re-read rebuilds,
// cover-style changes go to the page, and recounts pass the deck's progress to the page.
//
// The card page: a widget made by the page factory (a static default the application sets; tests
// set their own) when the document is set, placed in the centre pane. Without a factory the view
// uses LWCardsPagePlainView, which shows no cards but reports itself loaded, so everything but the
// page itself works.
//
// Commands: the card actions (add a study card, a multiple-choice card or a topic, delete the
// selected cards, clear their statistics) are QActions of the view, by their action names
// (actionFor), with shortcuts, in the view's "Cards" menu (windowMenu, which the deck window shows
// while the view is current) and in the outline's context menu. Their enabled states follow the
// card operations' validation, recomputed as selection and focus change; all are off while the view
// is not the one its window shows. The same commands are public slots taking the sender, so actions
// sent along the responder chain (ActionRouter), such as the page's "add a card after Tab", reach
// them.
//
// Clipboard and drags (LWTableOfContentsViewControllerPasteboard.cpp, ...Drops.cpp): copy, cut and
// paste go through the clipboard in the forms LWCardClipboard makes; pasted cards bring their images
// from the document they were copied from, which must still be open. Rows dragged to another deck
// window's outline are copied there with their images, after asking what to do with cards the deck
// already has; the source document is found by its transient identifier among the documents of
// documentController().
//
// The cover editor works for the view through LWCoverStyleHost: the sidebar's cover page, the
// document, and the behaviour behind the cover controls.
//
// Ownership: the split view, its panes and the page widget are children of the view; the tree
// controller and the operations are owned; the document is held weakly (see the base). Main thread
// only.

#include "LWDeckEditorDelegate.h"
#include "LWDeckEditorOperations.h"
#include "LWDeckRepresentationViewController.h"
#include "LWCopiedCardsPasteboardInfo.h"
#include "LWCoverStyleHost.h"
#include "LWEditorAlertPresenter.h"
#include "LWFindResult.h"
#include "PMIndexPathAdditions.h"

#include <QByteArray>
#include <QHash>
#include <QMap>
#include <QPointer>
#include <QSet>
#include <functional>
#include <memory>

class DocumentController;
class LWCardsPage;
class LWDeckTreeController;
class LWSpeechSupport;
class LWFormattingBar;
class LWTOCOutlineView;
class LWTableOfContentsCardOperations;
class LWTocSplitView;
class LWViewControllerBehavior;
class QAction;
class QMenu;
class QStackedWidget;

class LWTableOfContentsViewController : public LWDeckRepresentationViewController,
                                        public LWDeckEditorOperations,
                                        public LWDeckEditorDelegate,
                                        public LWEditorAlertPresenter,
                                        public LWCoverStyleHost {
    Q_OBJECT
public:
    static inline const QString kCardsDataPasteboardType = LWCopiedCardsPasteboardInfo::kCardsDataPasteboardType;
    // Sidebar pages.
    static constexpr int kCardFormattingTab = 0;
    static constexpr int kCoverStyleTab = 1;

    // Makes the card page widget for the tree controller and the document (which may be null), and
    // sets `pageOut` to the page it implements (not owned by the caller: it lives as long as the
    // widget). A null widget or page counts as no factory.
    using CardsPageFactory = std::function<std::unique_ptr<QWidget>(
        LWDeckTreeController& deckTreeController, LWFlashcardsDocument* document, LWCardsPage*& pageOut)>;
    // Used by views whose document is set afterwards; empty: LWCardsPagePlainView.
    static void setDefaultCardsPageFactory(CardsPageFactory factory);
    static const CardsPageFactory& defaultCardsPageFactory();

    explicit LWTableOfContentsViewController(QWidget* parent = nullptr);
    ~LWTableOfContentsViewController() override;

    // --- Base operations

    // Makes the card page for the document (see the class comment) and follows its signals.
    void setFlashcardsDocument(LWFlashcardsDocument* document) override;
    // Builds the card page anew for the deck.
    void setDeck(std::shared_ptr<LWDeck> deck) override;
    // Stored; sent to the page when a deck is set.
    void setZoomLevel(double zoomLevel) override;
    void willSwitchToAnotherTopLevelView() override;
    std::optional<LWCardList> cardsForStudyingStartingAtSelectedCard() override;
    std::optional<LWCardList> cardsForStudyingSelectedCardsOnly() override;
    std::optional<LWCardList> cardsForStudyingBasedOnSelection() override;
    // The selected cards in outline order (empty when nothing is selected).
    std::optional<LWCardList> selectedCards() override;
    void selectCards(const std::optional<LWCardList>& cards, bool animate) override;
    QWidget* preferredFirstResponder() override;
    // Drops the card page, stops following the document and stops the cover-style behaviour.
    void documentWindowWillClose() override;
    void windowDidBecomeMain() override { }
    void windowDidResignMain() override { }
    QMenu* windowMenu() override;

    // --- Editor operations (LWDeckEditorOperations)

    // Gives the cards new keys, stores the images the document lacks and inserts the cards after
    // the selection as one undoable step (the caller names it); the last card is edited.
    void addExternalCards(const LWCardList& cards, const QMap<QString, QByteArray>& images) override;
    void beginEditingTopOfCard(const std::shared_ptr<LWCard>& card) override;
    void beginEditingBottomOfCard(const std::shared_ptr<LWCard>& card) override;
    void beginEditingCoverCard() override;
    // "#" and a card number (blanks around allowed) edits that study card and finds it at once; any
    // other text is searched in the card page from the current place in the direction (true
    // forward). `completion` (may be empty) gets whether something was found.
    void findAndHighlightNextText(const QString& text, bool direction, const LWFindCompletion& completion) override;
    // A beep for an empty list; otherwise replaces the clipboard's content with the cards (see the
    // class comment). When the cards cannot be encoded: a beep and a warning, the clipboard empty.
    void copyCardsToPasteboard(const LWCardList& cards) override;
    // The file names of all images the deck's cards use, read from the cards' HTML.
    virtual QSet<QString> listAllCardImageNames() const;
    void toggleRightSidebar() override;

    // --- Parts

    LWDeckTreeController* deckTreeController() const { return m_deckTreeController.get(); }
    LWTableOfContentsCardOperations* cardOperations() const { return m_cardOperations.get(); }
    LWTOCOutlineView* outlineView() const { return m_outline; }
    LWTocSplitView* splitView() const { return m_splitView; }
    QStackedWidget* formattingTabView() const { return m_formattingTabView; }
    // The card formatting controls, the sidebar's card formatting page.
    LWFormattingBar* formattingBar() const { return m_formattingBar; }
    // The page widget in the centre pane (null after the window closed).
    QWidget* cardsPageWidget() const { return m_cardsPageWidget; }
    // The card action of that action name ("addNewStudyCard:", ...), or null.
    QAction* actionFor(const QString& actionName) const { return m_actions.value(actionName); }
    // Recomputes the card actions' enabled states.
    void refreshActionStates();
    // Where source documents of pasted and dropped cards are looked up (the shared one unless set;
    // not owned).
    DocumentController& documentController() const;
    void setDocumentController(DocumentController* controller) { m_documentController = controller; }

    // The cards of this outline's drag in progress, copied (keys and statistics included), and the
    // document's transient identifier: what another deck window's outline takes when they are dropped
    // there.
    LWCardList cardsBeingDraggedAndDocumentIdentifier(QString* identifier) const;

    // --- LWCoverStyleHost

    QWidget* hostView() override { return this; }
    LWFlashcardsDocument* coverStyleDocument() const override { return flashcardsDocument(); }
    // The sidebar's cover page (kCoverStyleTab of formattingTabView).
    QWidget* coverStylePage() const override;
    // The behaviour behind the cover-style controls of the sidebar (null until one is attached). The
    // view owns it, makes itself the behaviour's extended view, then wakes it (awakeFromNib); a
    // behaviour it replaces is stopped first.
    LWViewControllerBehavior* coverStyleBehavior() const override { return m_coverStyleBehavior.get(); }
    void setCoverStyleBehavior(std::unique_ptr<LWViewControllerBehavior> behavior) override;

    // --- LWDeckEditorDelegate

    void focusTableOfContents() override;
    void downloadRemoteImagesInBackgroundAndUpdateDeck(const QMap<QString, QString>& pendingImageURLs) override;
    void didFinishImageInventoryWithImageFileNames(const QStringList& imageFileNames) override;
    bool isImagePartOfDeck(const QString& imageFileName) override;
    void handleInvalidListOnCard(qint64 sequenceNumber, const QString& top) override;
    double zoomLevel() override { return m_zoomLevel; }
    // Asks for the language of all questions (or answers) in a sheet, as an activity of the document.
    void chooseLanguageForCardEditor(bool topEditor) override;
    // Made for the deck's languages when a deck is set, made anew when the user's preferred voices
    // or a side's language change, detached when the window closes; null without a deck.
    LWSpeechSupport* speechSupport() override { return m_speechSupport.get(); }
    // What the language sheet's answer does: -1 (cancelled) nothing; the last item ("More
    // Languages…") opens the page of more voices; an entry of the language list sets that side's
    // language on the deck, remakes the speech support and marks the document changed.
    void applySpeechLanguageChoice(bool forQuestions, int index, const QVariantList& languages);
    void updateTextFormattingWithStyles(quint64 styles) override;
    LWFlashcardsDocument* currentFlashcardsDocument() override { return flashcardsDocument(); }
    void didStartEditingCard() override;
    void didStartEditingCover() override;
    // The formatting state the page last reported (0: no editor has the focus).
    quint64 textFormattingStyles() const { return m_textFormattingStyles; }

    // --- LWEditorAlertPresenter

    // A window-modal message box on the view's window; Escape and closing answer the last button.
    void presentAlert(const LWEditorAlert& alert, std::function<void(int response)> completion) override;

public slots:
    // The card commands (sender: whoever sent the action; unused).
    void addNewStudyCard(QObject* sender = nullptr);
    void addNewMultipleChoiceCard(QObject* sender = nullptr);
    void addNewTopicCard(QObject* sender = nullptr);
    void deleteSelectedCards(QObject* sender = nullptr);
    void clearStudyStatisticsForSelectedCards(QObject* sender = nullptr);
    // The clipboard: copy the selected cards; copy, then delete them; insert the clipboard's cards
    // after the selection ("Pasting Cards"), or beep when it holds none.
    void copy(QObject* sender = nullptr);
    void cut(QObject* sender = nullptr);
    void paste(QObject* sender = nullptr);
    // Escape in the outline: no row selected.
    void cancelOperation(QObject* sender = nullptr);

    // Asks for an image file in a window-modal dialog (an activity of the document) and inserts it
    // at the caret of the card being edited (insertImageFromFile).
    void letUserInsertImage(QObject* sender = nullptr);

public:
    // --- Images and lists (LWTableOfContentsViewControllerImages.cpp)

    // Stores the image file as an attachment (scaled, LWImageAttachments) and inserts its <img> at the
    // caret of the card being edited; true when it did. A file that cannot be read or stored gets the
    // error sheet "Error inserting image.", as an activity of the document.
    bool insertImageFromFile(const QString& path);
    // Where downloads may read files from (the session temporary folder); empty: no file is read.
    void setTemporaryImageFolder(const QString& folder) { m_temporaryImageFolder = folder; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void installCardsPage();
    void removeCardsPage();
    void followDocument(LWFlashcardsDocument* document);
    // Stops the current speech and makes a new one for the deck's languages (none without a deck).
    void replaceSpeechSupport();
    void passDeckProgressToPage();
    void actionSentToFirstResponder(const QString& action);

    // Commands (LWTableOfContentsViewControllerActions.cpp).
    void buildActions();
    QAction* makeCardAction(const QString& actionName, const QString& text, const QList<QKeySequence>& shortcuts,
        Qt::ShortcutContext context, void (LWTableOfContentsViewController::*slot)(QObject*));
    void showOutlineContextMenu(const QPoint& point);
    // The outline's context menu for the selection of the moment.
    void fillOutlineContextMenu();
    void outlineDidReceiveReturnKey();
    // A double-click on a row edits its card's question (or title).
    void tocOutlineViewDoubleClickAction(const QModelIndex& index);
    bool outlineDrop(const LWCardList& draggedCards, QObject* dragSource, const std::shared_ptr<LWCard>& target,
        qint64 childIndex, bool perform);
    void presentImagesNotRetrievedError();
    // copyCardsToPasteboard; true when the cards are on the clipboard.
    bool putCardsOnPasteboard(const LWCardList& cards);

    // Rows of another deck window (LWTableOfContentsViewControllerDrops.cpp).
    bool _acceptCrossDocumentDrop(QObject* dragSource, const std::shared_ptr<LWCard>& target, qint64 childIndex);
    void _loadImagesAndAddDroppedCards(
        const LWCardList& cards, const PMIndexPath& indexPath, const QString& sourceDocumentIdentifier);

    std::unique_ptr<LWDeckTreeController> m_deckTreeController;
    std::unique_ptr<LWTableOfContentsCardOperations> m_cardOperations;
    // The window's menus wait for the end of the turn to follow a changed selection.
    bool m_selectionFollowUpScheduled = false;
    std::unique_ptr<LWViewControllerBehavior> m_coverStyleBehavior;
    std::unique_ptr<LWSpeechSupport> m_speechSupport;
    LWTOCOutlineView* m_outline;
    QWidget* m_pagePane;
    QStackedWidget* m_formattingTabView;
    LWFormattingBar* m_formattingBar;
    QString m_temporaryImageFolder;
    LWTocSplitView* m_splitView;
    QPointer<QWidget> m_cardsPageWidget;
    QMenu* m_windowMenu;
    QMenu* m_contextMenu;
    QHash<QString, QAction*> m_actions;
    QList<QMetaObject::Connection> m_documentConnections;
    DocumentController* m_documentController = nullptr;
    double m_zoomLevel = 1.0;
    quint64 m_textFormattingStyles = 0;
};
