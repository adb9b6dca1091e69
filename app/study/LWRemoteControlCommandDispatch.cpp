/*
 * Turns a remote control word and the state of the study screen into an action value, without
 * carrying anything out. The dispatcher first drops commands the screen may not obey, then
 * compares the word case by case and returns at the first match; words tied to one method yield
 * Ignore under another. The second function maps in the other direction, from the current method
 * to the word that is sent back.
 */
#include "LWRemoteControlCommandDispatch.h"

#include "RemoteControlAPICommands.h"

namespace {

using Action = LWRemoteControlCommandAction;
using Kind = LWRemoteControlCommandAction::Kind;

Action call(const QVariantList& items)
{
    return Action { Kind::CallStudyMethod, {}, items };
}

// Asking for the current method yields the default action, Ignore. With no current method the
// comparison fails and the switch goes ahead.
Action switchTo(const QString& type, const LWRemoteControlScreenState& state)
{
    if (state.studyMethodType == type)
        return {};
    return Action { Kind::SwitchStudyMode, type, {} };
}

} // namespace

LWRemoteControlCommandAction LWDispatchRemoteControlCommand(const QString& c, const LWRemoteControlScreenState& state)
{
    namespace W = RemoteControlAPICommands;
    if (!state.isMainDocumentWindow || !state.isPageReady)
        return {};
    // Both flags are false when there is no current method, so answer letters and typing are then
    // ignored.
    const bool multipleChoice = state.studyMethodType == LWStudyMethodTypes::kMultipleChoice;
    const bool typing = state.studyMethodType == LWStudyMethodTypes::kBlurred;
    if (c == W::GetCurrentStudyMode)
        return Action { Kind::SendStudyMode, {}, {} };
    if (c == W::Previous)
        return Action { Kind::PreviousCard, {}, {} };
    if (c == W::Next)
        return Action { Kind::NextCard, {}, {} };
    if (c == W::MemorizeStudyMode)
        return switchTo(LWStudyMethodTypes::kMemorize, state);
    if (c == W::TypeStudyMode)
        return switchTo(LWStudyMethodTypes::kBlurred, state);
    if (c == W::MultipleChoiceStudyMode)
        return switchTo(LWStudyMethodTypes::kMultipleChoice, state);
    if (c == W::Reveal)
        return call({ QStringLiteral("reveal") });
    if (c == W::A || c == W::B || c == W::C || c == W::D || c == W::E || c == W::F)
        return multipleChoice ? call({ QStringLiteral("toggleAnswerWithLetter"), c }) : Action {};
    if (c == W::Easy)
        return call({ QStringLiteral("rateCard"), QStringLiteral("easy") });
    if (c == W::Unsure)
        return call({ QStringLiteral("rateCard"), QStringLiteral("unsure") });
    if (c == W::Hard)
        return call({ QStringLiteral("rateCard"), QStringLiteral("hard") });
    // Matches by prefix, unlike the comparisons around it: a word tested further down that began
    // with this prefix would not be reached.
    if (c.startsWith(W::TypeLetter)) {
        if (!typing)
            return {};
        QString text = c.mid(W::TypeLetter.size());
        // The limit counts UTF-16 units. If the unit at index 1999 is the first half of a pair,
        // the text is cut to 1999 units instead of 2000.
        if (text.size() > kLWRemoteControlMaxTypedLength) {
            // Never half a character.
            const bool splitsPair = text.at(kLWRemoteControlMaxTypedLength - 1).isHighSurrogate();
            text.truncate(kLWRemoteControlMaxTypedLength - (splitsPair ? 1 : 0));
        }
        return call({ QStringLiteral("typeLetter"), text });
    }
    if (c == W::DeleteBackward)
        return typing ? call({ QStringLiteral("deleteBackward") }) : Action {};
    return Action { Kind::Unsupported, {}, {} };
}

// Must stay in step with the switchTo() cases above. A missing type equals none of the three words
// and falls through to no word.
std::optional<QString> LWRemoteControlModeWordForStudyMethodType(const std::optional<QString>& type)
{
    if (type == LWStudyMethodTypes::kMemorize)
        return RemoteControlAPICommands::MemorizeStudyMode;
    if (type == LWStudyMethodTypes::kBlurred)
        return RemoteControlAPICommands::TypeStudyMode;
    if (type == LWStudyMethodTypes::kMultipleChoice)
        return RemoteControlAPICommands::MultipleChoiceStudyMode;
    return std::nullopt;
}
