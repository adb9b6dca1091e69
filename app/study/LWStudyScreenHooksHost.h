#pragma once
// LWStudyScreenHooksHost: what the study screen's remote-control hooks and special-characters panel
// (LWStudyRemoteControl, LWStudySpecialCharacters) ask of the study screen. The screen implements it
// and outlives the hooks it owns. Main thread only.

#include <QString>
#include <QVariantList>
#include <functional>
#include <optional>

class QWidget;
class RemoteControlReceiver;

class LWStudyScreenHooksHost {
public:
    virtual ~LWStudyScreenHooksHost() = default;

    // The type word of the current method ("memorize", "blurred", "multiplechoice"); none without one.
    virtual std::optional<QString> currentStudyMethodType() const = 0;
    // Whether the study page has finished loading and takes calls.
    virtual bool isStudyPageReady() const = 0;
    // Whether the screen's deck window is the one that last became main.
    virtual bool isMainDocumentWindow() const = 0;
    virtual void nextCard() = 0;
    virtual void previousCard() = 0;
    // A new method of that type on the same cards.
    virtual void selectStudyMethod(const QString& studyMethodType) = 0;
    // Calls a function of a page object ("StudyMethod", "RemoteControlButton"): the function name
    // first, then its arguments, each encoded as JSON by the page bridge. `didRun` (may be empty)
    // runs once the page has run the call, or once it is known that it never will.
    virtual void callStudyPage(
        const QString& objectName, const QVariantList& items, const std::function<void()>& didRun = {})
        = 0;
    // Shows the pairing sheet for the receiver as an activity of the deck's document; `sheetDidEnd`
    // runs once when the sheet has ended (also when it could not be shown).
    virtual void presentPairingSheet(RemoteControlReceiver& receiver, std::function<void()> sheetDidEnd) = 0;
    // The study window, below which the special-characters panel is placed; may be null.
    virtual QWidget* studyWindow() const = 0;
};
