/*
 * Lets tests drive the editor core without a web page, a dialog or a user: the fixture wires a
 * real document, tree controller and card operations to fakes that write down what they are told
 * or hand back preset answers. A test usually selects cards, runs an operation, then compares the
 * recorded page calls and the tree written as text with expected strings. The fixture owns the
 * fakes and passes their addresses to the controller and operations, so these are torn down before
 * the document and the fakes. Opening a deck and selecting cards both empty the page's call list,
 * which leaves only the calls of the step under test.
 */
#pragma once
// Test helpers for the card editor's native core: a card page that records the calls it gets, fakes
// of the editor view's delegate and alert presenter, small card trees, and a fixture with an open
// deck document, a tree controller and the card operations.

#include "LWCardsPage.h"
#include "LWDeckEditorDelegate.h"
#include "LWDeckTreeController.h"
#include "LWEditorAlertPresenter.h"
#include "LWFindResult.h"
#include "LWFlashcardsDocument.h"
#include "LWStudyCard.h"
#include "LWTableOfContentsCardOperations.h"
#include "LWTableOfContentsViewController.h"
#include "LWTestPrinters.h"
#include "LWTopicCard.h"
#include "UndoManager.h"
#include "UserDefaults.h"

#include <QItemSelectionModel>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <ostream>

// Records every call as "name(arguments)": cards by their page identifier, lists as [a,b], absent
// values as null, Booleans as true/false.
class LWRecordingCardsPage : public LWCardsPage {
public:
    // In the order received. It grows until takeCalls, openDeck or select empties it.
    QStringList calls;
    // The HTML of the latest loadCards call, kept here because the recorded entry is just
    // "loadCards()".
    QString loadedCardsHtml;
    // What findText answers; empty: it keeps the completion for the test to call.
    std::optional<bool> findAnswer = false;
    // Set only when findText runs with an empty findAnswer; a further unanswered search replaces
    // it.
    LWFindCompletion pendingFindCompletion;

    // An absent value and the string "null" give the same text. Pass a QString here, not a plain
    // string literal: a char pointer converts to bool before it converts to QString, so the
    // overload below would be chosen and "true" recorded.
    static QString text(const std::optional<QString>& value) { return value.value_or(QStringLiteral("null")); }
    static QString text(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }
    // Items are joined by a bare comma while record puts ", " between arguments, so moving cards 2
    // and 3 before card 4 reads "moveCardsBeforeCardWithId([2,3], 4)".
    static QString text(const QStringList& values)
    {
        return QLatin1Char('[') + values.join(QLatin1Char(',')) + QLatin1Char(']');
    }

    // Nothing is quoted or escaped, so an argument that itself contains ", " looks like two. With
    // no arguments the brackets stay, as in "clearFocus()".
    void record(const QString& name, const QStringList& arguments = {})
    {
        calls << name + QLatin1Char('(') + arguments.join(QStringLiteral(", ")) + QLatin1Char(')');
    }
    // Hands over the list and leaves an empty one, so the next check sees only the calls made
    // after this one.
    QStringList takeCalls() { return std::exchange(calls, {}); }

    // The zoom level is left out of the record, so a test can't check it through calls. Inserting
    // card 5 at position 0 with an update reads "insertCard(5, 0, true)".
    void insertCard(const std::shared_ptr<LWCard>& card, qint64 position, bool update, double zoomLevel) override
    {
        Q_UNUSED(zoomLevel);
        record(QStringLiteral("insertCard"), { card->primaryKeyAsString(), QString::number(position), text(update) });
    }
    void updateCardSequenceNumbers() override { record(QStringLiteral("updateCardSequenceNumbers")); }
    void selectCardWithId(const std::optional<QString>& cardId, bool animate) override
    {
        record(QStringLiteral("selectCardWithId"), { text(cardId), text(animate) });
    }
    void beginEditingCardWithId(const std::optional<QString>& cardId, bool topSide, bool animate) override
    {
        record(QStringLiteral("beginEditingCardWithId"), { text(cardId), text(topSide), text(animate) });
    }
    void beginEditingCoverCard() override { record(QStringLiteral("beginEditingCoverCard")); }
    void moveCardsBeforeCardWithId(const QStringList& ids, const std::optional<QString>& target) override
    {
        record(QStringLiteral("moveCardsBeforeCardWithId"), { text(ids), text(target) });
    }
    void moveCardsAfterCardWithId(const QStringList& ids, const std::optional<QString>& target) override
    {
        record(QStringLiteral("moveCardsAfterCardWithId"), { text(ids), text(target) });
    }
    void deleteCardsWithIds(const QStringList& ids, bool update) override
    {
        record(QStringLiteral("deleteCardsWithIds"), { text(ids), text(update) });
    }
    void updatePendingImage(
        const QString& id, const QString& source, qint64 width, qint64 height, qint64 maxWidth) override
    {
        record(QStringLiteral("updatePendingImage"),
            { id, source, QString::number(width), QString::number(height), QString::number(maxWidth) });
    }
    void clearFocus() override { record(QStringLiteral("clearFocus")); }
    // QString::number drops trailing zeros and keeps six significant digits: 1.0 is recorded as
    // "1" and 1.25 as "1.25".
    void setZoomLevel(double zoomLevel) override
    {
        record(QStringLiteral("setZoomLevel"), { QString::number(zoomLevel) });
    }
    void setEditorContentsForCard(const QString& id, const QString& key, const std::optional<QString>& html) override
    {
        record(QStringLiteral("setEditorContentsForCard"), { id, key, text(html) });
    }
    void setCoverStyle(const QString& color, const QString& icon, const std::optional<QString>& link) override
    {
        record(QStringLiteral("setCoverStyle"), { color, icon, text(link) });
    }
    void setSearchResultSelectionStyle(bool found) override
    {
        record(QStringLiteral("setSearchResultSelectionStyle"), { text(found) });
    }
    void setDeckProgressInPercent(double progress) override
    {
        record(QStringLiteral("setDeckProgressInPercent"), { QString::number(progress) });
    }
    void insertCleanedContent(qint64 requestId, const QString& html) override
    {
        record(QStringLiteral("insertCleanedContent"), { QString::number(requestId), html });
    }
    void execFormattingCommand(const QString& command) override
    {
        record(QStringLiteral("execFormattingCommand"), { command });
    }
    void setAlignmentOfSelectedImage(const QString& alignment) override
    {
        record(QStringLiteral("setAlignmentOfSelectedImage"), { alignment });
    }
    void toggleRightMultipleChoiceAnswerOfTextUnderCursor(bool selected) override
    {
        record(QStringLiteral("toggleRightMultipleChoiceAnswerOfTextUnderCursor"), { text(selected) });
    }
    void toggleWrongMultipleChoiceAnswerOfTextUnderCursor(bool selected) override
    {
        record(QStringLiteral("toggleWrongMultipleChoiceAnswerOfTextUnderCursor"), { text(selected) });
    }
    void insertHtmlAtCaret(const QString& html) override { record(QStringLiteral("insertHtmlAtCaret"), { html }); }
    void fixInvalidListDivTags() override { record(QStringLiteral("fixInvalidListDivTags")); }
    void loadCards(const QString& cardsHtml) override
    {
        loadedCardsHtml = cardsHtml;
        record(QStringLiteral("loadCards"));
    }
    void setPageVisible(bool visible) override { record(QStringLiteral("setPageVisible"), { text(visible) }); }
    // The test is whether findAnswer holds a value, not whether that value is true: the default
    // false is an answer, "not found". With an answer set, the completion runs before findText
    // returns, so the caller must be ready for it at once; with none, the test calls
    // pendingFindCompletion later to play a slow search.
    void findText(const QString& searched, bool forward, LWFindCompletion completion) override
    {
        record(QStringLiteral("findText"), { searched, text(forward) });
        if (!findAnswer)
            pendingFindCompletion = std::move(completion);
        else if (completion)
            completion(*findAnswer);
    }
};

class LWFakeDeckEditorDelegate : public LWDeckEditorDelegate {
public:
    // Not owned; openDeck points it at the document it has just created.
    LWFlashcardsDocument* document = nullptr;
    double zoom = 1.0;
    QStringList calls;
    QStringList inventory;
    // The sequence number and top text of the latest report; empty as long as no invalid list was
    // reported.
    std::optional<std::pair<qint64, QString>> invalidList;
    // Every pending image handed over for download.
    QMap<QString, QString> pendingImageURLs;

    void focusTableOfContents() override { calls << QStringLiteral("focusTableOfContents"); }
    // Nothing is downloaded and nothing goes into calls. Maps from several requests are merged,
    // and a key that comes again takes the newer URL.
    void downloadRemoteImagesInBackgroundAndUpdateDeck(const QMap<QString, QString>& urls) override
    {
        pendingImageURLs.insert(urls);
    }
    void didFinishImageInventoryWithImageFileNames(const QStringList& names) override
    {
        calls << QStringLiteral("didFinishImageInventory");
        inventory = names;
    }
    // Answered from the real document's attachments, so it follows what a test adds or removes;
    // without a document the answer is false.
    bool isImagePartOfDeck(const QString& name) override
    {
        return document && document->hasCardAttachmentWithName(name);
    }
    void handleInvalidListOnCard(qint64 sequenceNumber, const QString& top) override
    {
        invalidList = std::make_pair(sequenceNumber, top);
    }
    double zoomLevel() override { return zoom; }
    LWSpeechSupport* speech = nullptr;
    LWSpeechSupport* speechSupport() override { return speech; }
    // The Boolean is formatted as a number here, giving "chooseLanguageForCardEditor(1)" or "(0)",
    // unlike the true/false of the recording page.
    void chooseLanguageForCardEditor(bool topEditor) override
    {
        calls << QStringLiteral("chooseLanguageForCardEditor(%1)").arg(topEditor);
    }
    void updateTextFormattingWithStyles(quint64 styles) override
    {
        calls << QStringLiteral("updateTextFormattingWithStyles(%1)").arg(styles);
    }
    LWFlashcardsDocument* currentFlashcardsDocument() override { return document; }
    void didStartEditingCard() override { calls << QStringLiteral("didStartEditingCard"); }
    void didStartEditingCover() override { calls << QStringLiteral("didStartEditingCover"); }
};

// Answers every alert at once with `response`, or keeps it open when `answerAtOnce` is false.
class LWFakeAlertPresenter : public LWEditorAlertPresenter {
public:
    QList<LWEditorAlert> alerts;
    int response = kFirstButtonReturn;
    bool answerAtOnce = true;
    // Holds the completion of the latest alert left open; the test calls it with the button code
    // to answer. Another alert presented meanwhile replaces it.
    std::function<void(int)> openAlertCompletion;

    // The alert is stored before the answer is given, because the completion may run code that
    // looks at the list or presents a further alert. With answerAtOnce the completion runs inside
    // this call.
    void presentAlert(const LWEditorAlert& alert, std::function<void(int)> completion) override
    {
        alerts << alert;
        if (answerAtOnce)
            completion(response);
        else
            openAlertCompletion = std::move(completion);
    }
};

inline std::shared_ptr<LWStudyCard> lwTestStudyCard(
    const QString& top, const QString& bottom = QStringLiteral("answer"))
{
    return LWStudyCard::studyCardWithTop(top, bottom, 0);
}

inline std::shared_ptr<LWTopicCard> lwTestTopic(const QString& title, const LWCardList& cards = {})
{
    auto topic = LWTopicCard::topicCardWithTitle(title, 0);
    topic->setCards(cards);
    return topic;
}

// Gives null when the cards hold no study card, since value(0) returns a default element instead
// of failing on an empty list.
inline std::shared_ptr<LWStudyCard> lwFirstStudyCard(const LWCardList& cards)
{
    LWStudyCardList studyCards;
    LWTopicCard::findAllStudyCardsIn(cards, studyCards);
    return studyCards.value(0);
}

// The tree as text: study cards by their question, topics as "title[children]".
inline QString lwTreeText(const LWCardList& cards)
{
    // Each card becomes one part and a topic's children are written by the same function, so a
    // topic T1 with a and b, followed by c, gives "T1[a b] c", and a topic without children gives
    // "T1[]". Titles and tops are copied unescaped, so test decks should use short texts without
    // spaces or brackets.
    QStringList parts;
    for (const std::shared_ptr<LWCard>& card : cards) {
        // The casts below are unchecked: a card that isn't a topic is taken to be a study card.
        if (card->isTopicCard()) {
            const auto& topic = static_cast<const LWTopicCard&>(*card);
            parts << topic.title().value_or(QString()) + QLatin1Char('[') + lwTreeText(*topic.cards())
                    + QLatin1Char(']');
        } else {
            // A new card's empty top shows as "∅".
            const QString top = static_cast<const LWStudyCard&>(*card).top().value_or(QString());
            parts << (top.isEmpty() ? QStringLiteral("∅") : top);
        }
    }
    return parts.join(QLatin1Char(' '));
}

// An open, untitled deck document with a loaded card page, a tree controller and the operations.
// The default deck: T1[a b] c, whose keys are T1 1, a 2, b 3, c 4.
class LWEditorFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        openDeck({ lwTestTopic(QStringLiteral("T1"), { lwTestStudyCard("a"), lwTestStudyCard("b") }),
            lwTestStudyCard("c") });
    }

    void TearDown() override { closeDocument(); }

    // May be called again inside a test to replace the default deck; pointers taken from the
    // earlier controller, document or operations are then invalid.
    void openDeck(const LWCardList& cards)
    {
        closeDocument();
        auto deck = std::make_shared<LWDeck>();
        deck->setCards(cards);
        document = std::make_unique<LWFlashcardsDocument>();
        document->setUserDefaults(&defaults);
        // On failure ASSERT_TRUE leaves only this method, before the controller and operations
        // exist. When that happens during SetUp, the test body is skipped.
        ASSERT_TRUE(document->initWithLegacyDeck(deck));
        delegate.document = document.get();
        controller = std::make_unique<LWDeckTreeController>();
        controller->setCardsPage(&page);
        controller->setEditorDelegate(&delegate);
        controller->setAlertPresenter(&presenter);
        // Takes a plain pointer to the controller, so the controller has to be created first and
        // destroyed last of the two.
        operations = std::make_unique<LWTableOfContentsCardOperations>(controller.get());
        operations->setFlashcardsDocument(document.get());
        operations->setAlertPresenter(&presenter);
        controller->setContent(document->deck());
        // The recording page merely stores the HTML it is given and reports nothing back, so the
        // fixture itself tells the controller that the cards are loaded.
        controller->didLoadCards();
        // Drops the calls made while opening; loadedCardsHtml is kept.
        page.calls.clear();
    }

    // Takes things down in reverse order of their dependence: the operations point to the
    // controller, and both work on the document, which is closed before it is destroyed. Does
    // nothing if no document is open, so openDeck can call it the first time too.
    void closeDocument()
    {
        operations.reset();
        controller.reset();
        if (document) {
            document->close();
            document.reset();
        }
    }

    // Searches the controller's model, whereas tree() reads the document's deck. In the default
    // deck cardWithKey(3) is b.
    std::shared_ptr<LWCard> cardWithKey(qint64 key) const { return controller->model()->findCardWithPrimaryKey(key); }
    QString tree() const { return lwTreeText(document->deck()->cards()); }
    UndoManager& undoManager() const { return *document->undoManager(); }
    // Clears the page's calls afterwards, so what the selection itself caused isn't mixed with the
    // operation that follows.
    void select(const QList<PMIndexPath>& paths)
    {
        controller->setSelectionIndexPaths(paths);
        page.calls.clear();
    }

    // Saves the document to a new file, waits, and answers the deck read back by a fresh document.
    std::shared_ptr<LWDeck> savedAndReopenedDeck()
    {
        // The counter gives each save in a test its own file, "Deck 1.flashcards", then "Deck
        // 2.flashcards", so no save overwrites an earlier one.
        const QString path = folder.filePath(QStringLiteral("Deck %1.flashcards").arg(++m_saves));
        bool saved = false;
        document->saveToURL(
            path, LWFlashcardsDocument::flashcardsDocumentUTI(), [&saved](const std::optional<Error>& error) {
                // The flag is set even when saving failed, so the wait below ends at once and the
                // failure is reported here rather than as a timeout.
                EXPECT_FALSE(error) << error->toString().toStdString();
                saved = true;
            });
        // Keeps the event loop running while it waits, so a completion delivered through the loop
        // can arrive; gives up after 20 seconds.
        EXPECT_TRUE(QTest::qWaitFor([&saved] { return saved; }, 20000));
        LWFlashcardsDocument reopened;
        reopened.setUserDefaults(&defaults);
        Error error;
        EXPECT_TRUE(reopened.initWithContentsOfURL(path, LWFlashcardsDocument::flashcardsDocumentUTI(), &error))
            << error.toString().toStdString();
        // The shared pointer keeps the deck alive after the reopened document is closed and
        // destroyed at the end of this method.
        std::shared_ptr<LWDeck> deck = reopened.deck();
        reopenedAttachmentNames.clear();
        // Only these two names are looked up, while the document is still open; a test that uses
        // another attachment name has to add it here.
        for (const QString& name : { QStringLiteral("new.png"), QStringLiteral("existing.png") }) {
            if (reopened.hasCardAttachmentWithName(name))
                reopenedAttachmentNames << name;
        }
        reopened.close();
        return deck;
    }

    // Must stay declared before defaults, whose initializer asks it for a path. Members are
    // destroyed in reverse order, so the folder and its files go last.
    QTemporaryDir folder;
    UserDefaults defaults { folder.filePath(QStringLiteral("defaults.json")) };
    LWRecordingCardsPage page;
    LWFakeDeckEditorDelegate delegate;
    LWFakeAlertPresenter presenter;
    std::unique_ptr<LWFlashcardsDocument> document;
    std::unique_ptr<LWDeckTreeController> controller;
    std::unique_ptr<LWTableOfContentsCardOperations> operations;
    // Filled by savedAndReopenedDeck and replaced on each call.
    QStringList reopenedAttachmentNames;

private:
    int m_saves = 0;
};

// Editor views made from here on show `page` as their card page (in a plain widget), until the test
// resets the factory with setDefaultCardsPageFactory({}).
inline void lwUseRecordingCardsPage(LWRecordingCardsPage& page)
{
    // The factory keeps a reference to the page, so the page must outlive both the factory setting
    // and the views made with it. The view gets the page as a plain pointer through pageOut and
    // owns only the empty widget that is returned.
    LWTableOfContentsViewController::setDefaultCardsPageFactory(
        [&page](LWDeckTreeController&, LWFlashcardsDocument*, LWCardsPage*& pageOut) {
            pageOut = &page;
            return std::make_unique<QWidget>();
        });
}
