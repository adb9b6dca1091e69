#pragma once
// What the study screen does with a command from the remote control, decided as a pure function of
// the command and the screen's state, so that every case can be checked without a page or a network.
//
// A command is obeyed only by the deck window that last became main, and only while its study page
// is ready; otherwise it is dropped without a word. Words match exactly, with case, in this order:
// "s" reply with the mode; "p" / "n" previous / next card; "m" / "t" / "mc" switch to the memorise,
// typing or multiple-choice method (nothing when it is current); "r" reveal; "A".."F" choose an
// answer (multiple choice only); "e" / "u" / "h" rate in any method; a command starting with "l" types
// the rest of it (typing only; "l" alone types the empty text; at most kLWRemoteControlMaxTypedLength
// characters of it, the most the page's answer field holds); "d" deletes backwards (typing only);
// anything else is unsupported and logged as a warning by the caller.
//
// Page calls are returned as a function name and its arguments, for the page bridge to encode as JSON:
// text from the phone is only ever an argument, never part of script.

#include <QString>
#include <QVariantList>
#include <optional>

// The most characters one typing command hands to the page (its answer field holds no more).
inline constexpr qsizetype kLWRemoteControlMaxTypedLength = 2000;

struct LWRemoteControlCommandAction {
    enum class Kind { Ignore, SendStudyMode, PreviousCard, NextCard, SwitchStudyMode, CallStudyMethod, Unsupported };
    Kind kind = Kind::Ignore;
    // SwitchStudyMode: the type word of the method to switch to.
    QString studyMethodType;
    // CallStudyMethod: the function of the page's "StudyMethod" object, then its arguments.
    QVariantList studyMethodCall;

    bool operator==(const LWRemoteControlCommandAction&) const = default;
};

struct LWRemoteControlScreenState {
    // The type word of the current method ("memorize", "blurred", "multiplechoice"); none without one.
    std::optional<QString> studyMethodType;
    bool isPageReady = false;
    bool isMainDocumentWindow = false;
};

LWRemoteControlCommandAction LWDispatchRemoteControlCommand(const QString& command, const LWRemoteControlScreenState& state);

// The word sent to the phone for a method's type word ("memorize" -> "m", "blurred" -> "t",
// "multiplechoice" -> "mc"); none for anything else.
std::optional<QString> LWRemoteControlModeWordForStudyMethodType(const std::optional<QString>& studyMethodType);

// The type words of the three methods.
namespace LWStudyMethodTypes {
inline const QString kMemorize = QStringLiteral("memorize");
inline const QString kBlurred = QStringLiteral("blurred");
inline const QString kMultipleChoice = QStringLiteral("multiplechoice");
} // namespace LWStudyMethodTypes
