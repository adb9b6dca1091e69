#pragma once
// A fixture for the study screen on a deck file of the test's own: the deck is written, opened by
// the shared document controller (whose documents the page's attachment scheme serves) and shown
// in a study screen; a method's session starts with study(), and evaluate() reads the page.

#include "DocumentController.h"
#include "LWBetterStudyViewController.h"
#include "LWFlashcardsDocumentTestSupport.h"
#include "LWWebPage.h"

#include <QWebEngineScript>
#include <gtest/gtest.h>

// The study screen on a deck file with the given cards and attachments, every method one after the
// other.
class LWStudyScreenDeckTest : public LWDocumentTestFolder {
protected:
    void openDeck(const LWCardList& cards, const QList<QPair<QString, QByteArray>>& attachments)
    {
        auto deck = std::make_shared<LWDeck>();
        deck->setCards(cards);
        deck->finishInitialization();
        QMap<QString, QByteArray> files;
        for (const auto& [name, bytes] : attachments)
            files.insert(name, bytes);
        ASSERT_TRUE(writeDeckFile(path, deck, files));
        // Held by the shared document controller, whose documents the page's attachment scheme serves.
        std::unique_ptr<LWFlashcardsDocument> owned = openDocument(path);
        document = owned.get();
        DocumentController::sharedInstance().addDocument(std::move(owned));
        screen = std::make_unique<LWBetterStudyViewController>();
        screen->setFlashcardsDocument(document);
        screen->setDeck(document->deck());
        QObject::connect(screen.get(), &LWBetterStudyViewController::pageDidReportProgress, [this] { ++cardsShown; });
        screen->webPage()->setExternalURLHandler([this](const QUrl& url) { opened << url; });
        screen->resize(800, 600);
        screen->show();
    }

    void TearDown() override
    {
        if (screen)
            screen->documentWindowWillClose();
        screen.reset();
        if (document)
            document->close();
        document = nullptr;
        QCoreApplication::processEvents();
        LWDocumentTestFolder::TearDown();
    }

    // Starts a session of the method and waits until its page shows a card or question.
    void study(const QString& method)
    {
        document->userDocumentSettings()->setStringSetting(method, QStringLiteral("LWPreferredStudyMethod"));
        screen->setCards(document->deck()->cards());
        ASSERT_TRUE(waitFor([&] { return screen->isWebViewReady(); }));
        ASSERT_EQ(LWBetterStudyViewController::typeForStudyMethod(screen->studyMethodController().get()), method);
        const QString shown = method == QLatin1String("multiplechoice")
            ? QStringLiteral("document.querySelectorAll('#mc-choices li').length > 0")
            : QStringLiteral("!!document.getElementById('card-top') && document.getElementById('card-top').innerHTML.length > 0");
        ASSERT_TRUE(waitFor([&] { return evaluate(shown) == QVariant(true); })) << method.toStdString();
    }

    QVariant evaluate(const QString& script)
    {
        std::optional<QVariant> result;
        screen->webPage()->runJavaScript(
            script, QWebEngineScript::ApplicationWorld, [&result](const QVariant& value) { result = value; });
        if (!waitFor([&result] { return result.has_value(); }))
            return QStringLiteral("<timeout>");
        return *result;
    }

    // The sides of the study cards, top and bottom in order.
    static QStringList sidesOf(const LWCardList& cards)
    {
        LWStudyCardList studyCards;
        LWTopicCard::findAllStudyCardsIn(cards, studyCards);
        QStringList sides;
        for (const auto& card : studyCards)
            sides << card->top().value_or(QString()) << card->bottom().value_or(QString());
        return sides;
    }

    LWFlashcardsDocument* document = nullptr;
    std::unique_ptr<LWBetterStudyViewController> screen;
    QList<QUrl> opened;
    int cardsShown = 0;
};
