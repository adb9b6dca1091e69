/*
 * CSV content is written to numbered files, and a test hands such a path to the commands through
 * `chosenPath`, which the replaced panel callbacks return without showing a panel. SetUp swaps the
 * shared panels and the cards page first, then builds document, controller and window in that
 * order; TearDown takes them down the other way round and puts the saved panels back. A test
 * therefore sets `chosenPath` before it runs a command, and afterwards reads `offeredSuffixes`,
 * `proposedSaveName` and `presentedErrors`.
 */
#pragma once
// Test helpers for the imports and exports: text files in a temporary folder, and a deck window over
// the deck T1[a b] c whose editor shows the recording card page, with the exchange panels answered by
// the test.

#include "../../editor/tests/LWEditorTestSupport.h"
#include "LWExchangePanels.h"
#include "LWFlashcardsDocumentWindow.h"
#include "LWFlashcardsDocumentWindowController.h"
#include "LWTableOfContentsViewController.h"

#include <QDialog>
#include <QFile>
#include <QTemporaryDir>

// The files live as long as this object, because the temporary folder is removed with it; keep it
// alive while a sheet may still read one of its paths.
class CsvFiles {
public:
    QString write(const QByteArray& bytes)
    {
        // The counter gives each call a new name (cards0.csv, cards1.csv), so one test can hold
        // several files at once.
        const QString path = m_folder.filePath(QStringLiteral("cards%1.csv").arg(m_count++));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // The QFile closes when it leaves scope, so the bytes are flushed before the caller opens
        // the path.
        file.write(bytes);
        return path;
    }
    QString write(const QString& text) { return write(text.toUtf8()); }
    QString folder() const { return m_folder.path(); }

private:
    QTemporaryDir m_folder;
    int m_count = 0;
};

// A deck window over the deck T1[a b] c (keys T1 1, a 2, b 3, c 4), its editor on the recording page;
// the file panels answer with `chosenPath`, errors are recorded.
class DeckWindowImportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Copied before the callbacks are replaced. The lambdas below capture `this`, so they must
        // not stay in the shared panels after the test.
        m_savedPanels = LWExchangePanels::shared();
        LWExchangePanels::shared().chooseFileToOpen
            = [this](QWidget*, const QString&, const QStringList& suffixes, LWExchangePanels::PathChosen chosen) {
                  offeredSuffixes = suffixes;
                  // Answers before the panel call returns; without a value in `chosenPath` the
                  // panel counts as cancelled.
                  chosen(chosenPath);
              };
        LWExchangePanels::shared().chooseSavePath = [this](QWidget*, const QString&, const QString& suffix,
                                                        const QString& proposedName, LWExchangePanels::PathChosen chosen) {
            offeredSuffixes = { suffix };
            proposedSaveName = proposedName;
            chosen(chosenPath);
        };
        LWExchangePanels::shared().presentError = [this](QWidget*, const Error& error, std::function<void()> dismissed) {
            presentedErrors << error.localizedDescription().value_or(QString());
            dismissed();
        };
        lwUseRecordingCardsPage(page);
        auto deck = std::make_shared<LWDeck>();
        deck->setCards({ lwTestTopic(QStringLiteral("T1"), { lwTestStudyCard("a"), lwTestStudyCard("b") }),
            lwTestStudyCard("c") });
        document = std::make_unique<LWFlashcardsDocument>();
        document->setUserDefaults(&defaults);
        // An hour is longer than any test runs, so no autosave comes in between.
        document->setAutosavingDelay(std::chrono::hours(1));
        ASSERT_TRUE(document->initWithLegacyDeck(deck));
        controller = std::make_unique<LWFlashcardsDocumentWindowController>(document.get());
        window = controller->window();
        window->show();
        editor = dynamic_cast<LWTableOfContentsViewController*>(controller->_tableOfContentsViewController());
        ASSERT_NE(editor, nullptr);
        editor->deckTreeController()->didLoadCards();
    }

    void TearDown() override
    {
        // Both pointers can be null here: SetUp may have stopped at an assertion, and a test may
        // have cleared `window` itself.
        if (window)
            window->close();
        // The controller works on a raw pointer to the document, so it goes before the document is
        // closed.
        controller.reset();
        if (document)
            document->close();
        LWTableOfContentsViewController::setDefaultCardsPageFactory({});
        LWExchangePanels::shared() = m_savedPanels;
    }

    QString tree() const { return lwTreeText(document->deck()->cards()); }
    std::shared_ptr<LWCard> card(qint64 key) const
    {
        return editor->deckTreeController()->model()->findCardWithPrimaryKey(key);
    }
    QDialog* openSheet() const
    {
        // A dialog that is hidden but still a child of the window does not count as open.
        for (QDialog* dialog : window->findChildren<QDialog*>()) {
            if (dialog->objectName() == QStringLiteral("ImportCsvSheetController") && dialog->isVisible())
                return dialog;
        }
        return nullptr;
    }

    CsvFiles files;
    QTemporaryDir folder;
    // Declared after `folder`, whose path it needs while the members are initialised.
    UserDefaults defaults { folder.filePath(QStringLiteral("defaults.json")) };
    LWRecordingCardsPage page;
    std::unique_ptr<LWFlashcardsDocument> document;
    std::unique_ptr<LWFlashcardsDocumentWindowController> controller;
    LWFlashcardsDocumentWindow* window = nullptr;
    LWTableOfContentsViewController* editor = nullptr;
    std::optional<QString> chosenPath;
    QStringList offeredSuffixes;
    QString proposedSaveName;
    QStringList presentedErrors;

private:
    LWExchangePanels m_savedPanels;
};

