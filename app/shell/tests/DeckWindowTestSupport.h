#pragma once
// Test helpers for the deck window: stand-in views that record what the window controller asks of
// them, a recording window shell, registries of stand-ins, and deck files written to a temporary
// folder.

#include "LWDeckRepresentationViewController.h"
#include "LWDeckViewRegistry.h"
#include "LWDeckWindowShell.h"
#include "LWDocumentFileTags.h"
#include "LWFlashcardsDocument.h"
#include "LWStudyScreenOperations.h"
#include "LWTopicCard.h"
#include "LWUndoTarget.h"
#include "LWZipBackedBinaryDocumentPersistence.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

// The calls of every stand-in and of the shell, in one list, in the order they came.
struct CallLog {
    QStringList calls;
    QStringList take() { return std::exchange(calls, {}); }
};

inline QString countText(const std::optional<LWCardList>& cards)
{
    return cards ? QString::number(cards->size()) : QStringLiteral("nil");
}

// A view that records the controller's calls under its name; its answers are set by the test.
class StubView : public LWDeckRepresentationViewController {
public:
    StubView(QString name, CallLog& log)
        : m_name(std::move(name))
        , m_log(log)
    {
    }

    void setDeck(std::shared_ptr<LWDeck> deck) override
    {
        record(QStringLiteral("setDeck"));
        LWDeckRepresentationViewController::setDeck(std::move(deck));
    }
    void setCards(std::optional<LWCardList> cards) override
    {
        record(QStringLiteral("setCards(%1)").arg(countText(cards)));
        LWDeckRepresentationViewController::setCards(std::move(cards));
    }
    void setZoomLevel(double zoomLevel) override { record(QStringLiteral("setZoomLevel(%1)").arg(zoomLevel)); }
    void willSwitchToAnotherTopLevelView() override { record(QStringLiteral("willSwitch")); }
    void didSwitchToAnotherTopLevelView() override { record(QStringLiteral("didSwitch")); }
    std::optional<LWCardList> cardsForStudyingBasedOnSelection() override { return basedOnSelection; }
    std::optional<LWCardList> cardsForStudyingSelectedCardsOnly() override { return selection; }
    std::optional<LWCardList> selectedCards() override { return selection; }
    void selectCards(const std::optional<LWCardList>& cards, bool animate) override
    {
        record(QStringLiteral("selectCards(%1,%2)").arg(countText(cards), animate ? "YES" : "NO"));
    }
    QWidget* preferredFirstResponder() override { return responder; }
    void documentWindowWillClose() override { record(QStringLiteral("documentWindowWillClose")); }
    void windowDidBecomeMain() override { record(QStringLiteral("windowDidBecomeMain")); }
    void windowDidResignMain() override { record(QStringLiteral("windowDidResignMain")); }

    std::optional<LWCardList> basedOnSelection;
    std::optional<LWCardList> selection;
    QWidget* responder = nullptr;

protected:
    void record(const QString& call) { m_log.calls << m_name + QLatin1Char('.') + call; }

private:
    QString m_name;
    CallLog& m_log;
};

// A study screen stand-in: a session runs until stopped; then its summary shows until restarted.
class StubStudyScreen : public StubView, public LWStudyScreenOperations {
public:
    StubStudyScreen(CallLog& log)
        : StubView(QStringLiteral("study"), log)
    {
        setCanZoom(true);
        setCanFind(true);
    }
    bool isShowingSessionSummary() const override { return showingSummary; }
    void restartStudySession() override
    {
        record(QStringLiteral("restartStudySession"));
        showingSummary = false;
    }
    void stopAndShowSessionSummary() override
    {
        record(QStringLiteral("stopAndShowSessionSummary"));
        showingSummary = true;
    }
    LWUndoTarget* webViewUndoManager() override { return &pageUndo; }

    bool showingSummary = false;
    LWInertUndoTarget pageUndo;
};

// Records the window changes the switch makes; views are named by the object name the registry gives.
class RecordingShell : public LWDeckWindowShell {
public:
    explicit RecordingShell(CallLog& log)
        : m_log(log)
    {
    }
    void setSelectedSegment(int segment) override
    {
        selectedSegment = segment;
        m_log.calls << QStringLiteral("shell.segment(%1)").arg(segment);
    }
    void setContentView(LWDeckRepresentationViewController* view) override
    {
        contentView = view;
        m_log.calls << QStringLiteral("shell.content(%1)").arg(view->objectName());
    }
    void makeFirstResponder(QWidget* responder) override
    {
        m_log.calls << QStringLiteral("shell.firstResponder(%1)").arg(responder ? responder->objectName() : "nil");
    }
    void setStudySegmentShowsSecondaryIcon(bool secondary) override { studyIconIsSecondary = secondary; }

    int selectedSegment = -99;
    LWDeckRepresentationViewController* contentView = nullptr;
    bool studyIconIsSecondary = false;

private:
    CallLog& m_log;
};

// The stand-ins made by a registry, by their names ("editor", "ratings", "study", "error").
struct StubViews {
    StubView* editor = nullptr;
    StubView* ratings = nullptr;
    StubStudyScreen* study = nullptr;
    LWDeckRepresentationViewController* error = nullptr;
};

// A registry of recording stand-ins for all four classes (the error view one that overrides nothing
// but isErrorState); `withRatings` and `withStudy` leave those classes out when false.
inline LWDeckViewRegistry stubRegistry(CallLog& log, StubViews& made, bool withRatings = true, bool withStudy = true)
{
    using R = LWDeckViewRegistry;
    LWDeckViewRegistry registry;
    const auto named = [](auto* view, const char* name) {
        view->setObjectName(QLatin1String(name));
        return view;
    };
    registry.registerViewClass(R::kTableOfContentsViewControllerClassName, [&log, &made, named] {
        made.editor = named(new StubView(QStringLiteral("editor"), log), "editor");
        made.editor->setCanZoom(true);
        return made.editor;
    });
    if (withRatings) {
        registry.registerViewClass(R::kRatingsOutlineViewControllerClassName, [&log, &made, named] {
            return made.ratings = named(new StubView(QStringLiteral("ratings"), log), "ratings");
        });
    }
    if (withStudy) {
        registry.registerViewClass(R::kBetterStudyViewControllerClassName,
            [&log, &made, named] { return made.study = named(new StubStudyScreen(log), "study"); });
    }
    registry.registerViewClass(R::kErrorStateViewControllerClassName, [&made, named] {
        class ErrorStub : public LWDeckRepresentationViewController {
            bool isErrorState() const override { return true; }
        };
        return made.error = named(new ErrorStub, "error");
    });
    return registry;
}

// A topic with one study card, then two study cards at the top level.
inline std::shared_ptr<LWDeck> testDeck(const QString& firstQuestion = QStringLiteral("first question"))
{
    auto topic = LWTopicCard::topicCardWithTitle(QStringLiteral("Topic"), 0);
    topic->setCards({ LWStudyCard::studyCardWithTop(firstQuestion, QStringLiteral("first answer"), 0) });
    auto deck = std::make_shared<LWDeck>();
    deck->setCards({ topic, LWStudyCard::studyCardWithTop(QStringLiteral("second question"), QStringLiteral("b"), 0),
        LWStudyCard::studyCardWithTop(QStringLiteral("third question"), QStringLiteral("c"), 0) });
    deck->finishInitialization();
    return deck;
}

class UnblockingDelegate : public LWZipBackedBinaryDocumentPersistenceDelegate {
public:
    void isReadyToUnblockUserInteractionNow() override { }
};

// Writes a deck file as a save would, with the given per-document settings.
inline void writeDeckFile(
    const QString& path, const std::shared_ptr<LWDeck>& deck, const LWCUserDocumentSettingsDictionary& settings = {})
{
    UnblockingDelegate delegate;
    LWZipBackedBinaryDocumentPersistence storage;
    LWCUserDocumentSettings documentSettings;
    documentSettings.setSettings(settings);
    Error error;
    EXPECT_TRUE(storage.writeDeck(deck, &documentSettings, QUrl::fromLocalFile(path),
        LWFlashcardsDocument::flashcardsDocumentUTI(), std::nullopt, &delegate, &error))
        << error.toString().toStdString();
    storage.closeAndRemoveCachedFile();
}

// The message box on screen (window-modal boxes are windows of their own), or nullptr.
inline QMessageBox* visibleMessageBox()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
            return box;
    return nullptr;
}

inline void writeDamagedFile(const QString& path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("this is no deck package");
}

// A temporary folder for deck files; documents opened here autosave at once.
class DeckFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        path = m_dir.filePath(QStringLiteral("Deck.flashcards"));
    }
    void TearDown() override
    {
        for (const auto& size : { LWDocumentFileTags::kNormalThumbnailSize, LWDocumentFileTags::kLargeThumbnailSize })
            QFile::remove(LWDocumentFileTags::thumbnailPathForFileAtPath(path, size));
    }

    std::unique_ptr<LWFlashcardsDocument> openDocument()
    {
        auto document = std::make_unique<LWFlashcardsDocument>();
        document->setAutosavingDelay(std::chrono::hours(1));
        Error error;
        EXPECT_TRUE(document->initWithContentsOfURL(path, LWFlashcardsDocument::flashcardsDocumentUTI(), &error))
            << error.toString().toStdString();
        return document;
    }

    // Reads the file again into `document` and waits for the read to finish.
    void revert(LWFlashcardsDocument& document)
    {
        bool done = false;
        document.revertToContentsOfURL(
            path, LWFlashcardsDocument::flashcardsDocumentUTI(), [&](const std::optional<Error>&) { done = true; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 20000));
    }

    QString path;

private:
    QTemporaryDir m_dir;
};
