// The command line: help and version answer without running, mistakes are refused with the usage
// exit code, and only files and links reach the opening code, "--x" included after "--".
#include "LWCommandLine.h"
#include "LWOpenRequests.h"
#include "SingleInstance.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace {

using Action = LWCommandLine::Action;

// Each row is one full argument list with the program name first, which must never turn up among
// the files to open.
TEST(LWCommandLineTests, EachArgumentListAsksForOneThing)
{
    const struct {
        QStringList arguments;
        Action action;
        QStringList openArguments;
        // Compared only for lists that end the program early. The 0 in the Run rows is a filler.
        int exitCode;
    } cases[] = {
        { { "lernwick" }, Action::Run, {}, 0 },
        { { "lernwick", "a.flashcards", "lernwick://settings/x/on" }, Action::Run,
            { "a.flashcards", "lernwick://settings/x/on" }, 0 },
        { { "lernwick", "--help" }, Action::ShowHelp, {}, 0 },
        { { "lernwick", "-h" }, Action::ShowHelp, {}, 0 },
        { { "lernwick", "a.flashcards", "--help-all" }, Action::ShowHelp, {}, 0 },
        { { "lernwick", "--version" }, Action::ShowVersion, {}, 0 },
        { { "lernwick", "-v", "a.flashcards" }, Action::ShowVersion, {}, 0 },
        { { "lernwick", "--bogus", "a.flashcards" }, Action::Fail, {}, 2 },
        { { "lernwick", "-x" }, Action::Fail, {}, 2 },
        { { "lernwick", "--help", "--bogus" }, Action::Fail, {}, 2 },
        // "--" ends the options: what follows is a file, whatever its name.
        { { "lernwick", "--", "--help", "-x" }, Action::Run, { "--help", "-x" }, 0 },
        { { "lernwick", "a.flashcards", "--", "--version" }, Action::Run, { "a.flashcards", "--version" }, 0 },
    };
    // A wrong option beats a request for help: "--help --bogus" fails with 2. A file named beside
    // "-v" or "--help-all" is dropped, so the list to open is empty unless the action is Run.
    for (const auto& c : cases) {
        const QString label = c.arguments.join(QLatin1Char(' '));
        const LWCommandLine parsed = LWParseCommandLine(c.arguments);
        EXPECT_EQ(parsed.action, c.action) << label.toStdString();
        EXPECT_EQ(parsed.openArguments, c.openArguments) << label.toStdString();
        if (parsed.action != Action::Run) {
            EXPECT_EQ(parsed.exitCode(), c.exitCode) << label.toStdString();
            // The text ends its own line, so whatever the terminal prints next starts on a new
            // one.
            EXPECT_TRUE(parsed.output.endsWith(QLatin1Char('\n'))) << label.toStdString();
        }
    }
}

TEST(LWCommandLineTests, HelpVersionAndMistakesSayWhatTheyAre)
{
    // The version belongs to the whole process, so it is put back right after the parse and before
    // any check. Later tests then don't see 3.1.4.
    const QString version = QCoreApplication::applicationVersion();
    QCoreApplication::setApplicationVersion(QStringLiteral("3.1.4"));
    const LWCommandLine shown = LWParseCommandLine({ "/usr/bin/lernwick", "--version" });
    QCoreApplication::setApplicationVersion(version);
    EXPECT_EQ(shown.output, QStringLiteral("%1 3.1.4\n").arg(QCoreApplication::applicationName()));

    // The program is given with its full path, but the usage line must show only the last part,
    // "lernwick".
    const QString help = LWParseCommandLine({ "/usr/bin/lernwick", "--help" }).output;
    EXPECT_TRUE(help.startsWith(QStringLiteral("Usage: lernwick [options]"))) << help.toStdString();
    EXPECT_TRUE(help.contains(QStringLiteral("--version"))) << help.toStdString();

    const QString mistake = LWParseCommandLine({ "/usr/bin/lernwick", "--bogus" }).output;
    // A mistake has to name the option that was refused and point to the help, so the user can
    // correct the call.
    EXPECT_TRUE(mistake.contains(QStringLiteral("bogus"))) << mistake.toStdString();
    EXPECT_TRUE(mistake.contains(QStringLiteral("lernwick --help"))) << mistake.toStdString();
}

TEST(LWCommandLineTests, AFileNamedLikeAnOptionOpensAfterTheEndOfOptions)
{
    // The way main() takes the files to the running instance and on to the opening code.
    const LWCommandLine parsed = LWParseCommandLine({ "lernwick", "--", "--x.flashcards" });
    // The "--" is gone by now, so nothing marks the name as a file any more. Joining it to the
    // folder gives "/decks/--x.flashcards", which no longer begins with a dash.
    const QStringList handedOver = SingleInstance::argumentsForHandOver(parsed.openArguments, QStringLiteral("/decks"));
    const QList<LWOpenRequest> requests
        = LWOpenRequestsFromArguments(handedOver, QStringLiteral("lernwick"), QStringLiteral("/elsewhere"));
    // The opening code is given another folder on purpose: a path that is already absolute must
    // stay under "/decks" and not be looked for in "/elsewhere".
    const QList<LWOpenRequest> expected { { LWOpenRequest::Kind::Document, QStringLiteral("/decks/--x.flashcards") } };
    EXPECT_EQ(requests, expected);
}

} // namespace
