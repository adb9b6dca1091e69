#pragma once
// LWJSStudyMethod: the native wrappers of the study page's functions, one per function of its window
// objects "StudyMethod" and "RemoteControlButton". Each calls the page through a LWJSPageCaller (the
// study screen's page call queue) with its values as JSON arguments, never spliced into script text,
// so texts from outside (typed letters from a remote, special characters, button titles) stay data.
// An absent text goes to the page as null. Results are dropped, except where a callback is taken.
//
// Threads: main thread only.

#include "LWJSPageCaller.h"

#include <QJsonObject>
#include <functional>
#include <optional>

void LWJSStudyMethod_nextCard(LWJSPageCaller& page);
void LWJSStudyMethod_previousCard(LWJSPageCaller& page);
void LWJSStudyMethod_reveal(LWJSPageCaller& page);
// letter "A" ... "F"
void LWJSStudyMethod_toggleAnswerWithLetter(LWJSPageCaller& page, const std::optional<QString>& letter);
void LWJSStudyMethod_typeLetter(LWJSPageCaller& page, const std::optional<QString>& text);
void LWJSStudyMethod_deleteBackward(LWJSPageCaller& page);
// rating "easy", "unsure" or "hard"
void LWJSStudyMethod_rateCard(LWJSPageCaller& page, const std::optional<QString>& rating);
void LWJSStudyMethod_didFinishSpeaking(LWJSPageCaller& page);
void LWJSStudyMethod_setZoomLevel(LWJSPageCaller& page, double zoomLevel);
void LWJSStudyMethod_speakOrPauseTopEditorText(LWJSPageCaller& page);
void LWJSStudyMethod_speakOrPauseBottomEditorText(LWJSPageCaller& page);
void LWJSStudyMethod_insertSpecialCharactersAsTypedText(LWJSPageCaller& page, const std::optional<QString>& text);
void LWJSStudyMethod_stopAndShowSessionSummary(LWJSPageCaller& page);
void LWJSStudyMethod_setWindowIsKey(LWJSPageCaller& page, bool isKey);
// A page kept across sessions begins the session of that number (it answers with the screen's
// didBeginStudySession and the number before it asks for anything). A non-empty `start` (the
// method's pageSessionStart with the screen's settings) goes along as JSON text, so that the page
// shows the first card at once instead of asking for its parts.
void LWJSStudyMethod_startSession(LWJSPageCaller& page, qint64 sessionNumber, const QJsonObject& start = {});
// The index of the card the page shows, -1 when it shows none or cannot tell (a page without the
// function, a failed call, a result that is no whole number).
void LWJSStudyMethod_indexOfCurrentlyPresentedCard(LWJSPageCaller& page, std::function<void(qint64 index)> result);

void LWJSRemoteControlButton_setStateNotConnected(LWJSPageCaller& page, const std::optional<QString>& title);
void LWJSRemoteControlButton_setStateConnectedToDevice(LWJSPageCaller& page, const std::optional<QString>& title);
