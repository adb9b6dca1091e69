/*
 * Turns one list of command-line arguments into requests and compares the whole result: links in
 * the app's own scheme pass through unchanged, file arguments end as absolute paths, and the rest
 * is dropped.
 */
#include "LWOpenRequests.h"

#include <gtest/gtest.h>

namespace {

TEST(LWOpenRequestsTests, ArgumentsBecomeCommandsAndAbsolutePaths)
{
    using K = LWOpenRequest::Kind;
    const QStringList arguments {
        QStringLiteral("lernwick://settings/StudyModeUseAnimations/on"), // kept byte for byte
        QStringLiteral("LERNWICK://downloaddeck/AbC"),
        QStringLiteral("file:///home/u/My%20Decks/French.flashcards"),
        QStringLiteral("../shared/German.flashcards"),
        QStringLiteral("/abs/Spanish.flashcards"),
        QStringLiteral("https://example.org/deck"),
        QStringLiteral("file://otherhost/x.flashcards"),
        QStringLiteral("--reverse"),
        QString(),
    };
    // Nine arguments give five requests, in argument order. "../shared/German.flashcards" is
    // resolved against "/work/here" and becomes "/work/shared/German.flashcards". The scheme
    // matches in either case, while the https link, the file URL with a host, the option and the
    // empty string leave no entry.
    const QList<LWOpenRequest> expected {
        { K::URLCommand, QStringLiteral("lernwick://settings/StudyModeUseAnimations/on") },
        { K::URLCommand, QStringLiteral("LERNWICK://downloaddeck/AbC") },
        { K::Document, QStringLiteral("/home/u/My Decks/French.flashcards") },
        { K::Document, QStringLiteral("/work/shared/German.flashcards") },
        { K::Document, QStringLiteral("/abs/Spanish.flashcards") },
    };
    EXPECT_EQ(
        LWOpenRequestsFromArguments(arguments, QStringLiteral("lernwick"), QStringLiteral("/work/here")), expected);
}

} // namespace
