/*
 * Hands factories to two registries, so nothing is built at this point: a study method is made
 * when its creator is called with a creation record, and the screen when the deck view registry
 * asks for its class name. The lambdas capture nothing, so they stay valid after this function has
 * returned. Each method is tied by its type word to the resource path of its page script.
 */
#include "LWStudyScreenRegistration.h"

#include "LWBetterStudyViewController.h"
#include "LWBlurredStudyMethodController.h"
#include "LWDeckViewRegistry.h"
#include "LWMemorizeStudyMethod.h"
#include "LWMultipleChoiceStudyMethod.h"
#include "LWStudyMethodRegistry.h"
#include "LWStudySpeech.h"

void LWRegisterStudyScreen(LWDeckViewRegistry& registry)
{
    LWBetterStudyViewController::registerDefaultSettings();
    LWBetterStudyViewController::setSpeechFactory(LWStudySpeech::factory());
    LWStudyMethodRegistry& methods = LWStudyMethodRegistry::sharedRegistry();
    methods.registerStudyMethod(
        QStringLiteral("memorize"),
        [](const LWStudyMethodCreation& creation) {
            return std::make_shared<LWMemorizeStudyMethod>(creation.cards, creation.studyDirection,
                creation.coverStyle, creation.userDocumentSettings, creation.environment);
        },
        QStringLiteral(":/web/study/memorize.js"));
    methods.registerStudyMethod(
        QStringLiteral("blurred"),
        [](const LWStudyMethodCreation& creation) {
            return std::make_shared<LWBlurredStudyMethodController>(
                creation.cards, creation.studyDirection, creation.userDocumentSettings, creation.environment);
        },
        QStringLiteral(":/web/study/blurred.js"));
    methods.registerStudyMethod(
        QStringLiteral("multiplechoice"),
        [](const LWStudyMethodCreation& creation) {
            // The second list may be longer than the session's cards. When the creation record
            // leaves it empty, the session's own cards take its place, so the method gets an empty
            // list here only if the session has no cards.
            return std::make_shared<LWMultipleChoiceStudyMethod>(creation.cards,
                creation.originalUnalteredCards.isEmpty() ? creation.cards : creation.originalUnalteredCards,
                creation.studyDirection, creation.userDocumentSettings, creation.environment);
        },
        QStringLiteral(":/web/study/multiple-choice.js"));
    registry.registerViewClass(
        LWDeckViewRegistry::kBetterStudyViewControllerClassName, [] { return new LWBetterStudyViewController; });
}
