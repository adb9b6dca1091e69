#include "LWJSStudyMethod.h"

#include <QJsonDocument>
#include <cmath>

namespace {

const QString kStudyMethod = QStringLiteral("StudyMethod");
const QString kRemoteControlButton = QStringLiteral("RemoteControlButton");

QVariant textArgument(const std::optional<QString>& text)
{
    return text ? QVariant(*text) : QVariant();
}

void callStudyMethod(LWJSPageCaller& page, const QString& function, QVariantList arguments = {},
    const LWJSResultCallback& result = {})
{
    arguments.prepend(function);
    page.callJavaScriptFunction(kStudyMethod, arguments, result);
}

} // namespace

void LWJSStudyMethod_startSession(LWJSPageCaller& page, qint64 sessionNumber, const QJsonObject& start)
{
    if (start.isEmpty()) {
        callStudyMethod(page, QStringLiteral("startSession"), { sessionNumber });
        return;
    }
    callStudyMethod(page, QStringLiteral("startSession"),
        { sessionNumber, QString::fromUtf8(QJsonDocument(start).toJson(QJsonDocument::Compact)) });
}

void LWJSStudyMethod_nextCard(LWJSPageCaller& page)
{
    callStudyMethod(page, QStringLiteral("nextCard"));
}

void LWJSStudyMethod_previousCard(LWJSPageCaller& page)
{
    callStudyMethod(page, QStringLiteral("previousCard"));
}

void LWJSStudyMethod_reveal(LWJSPageCaller& page)
{
    callStudyMethod(page, QStringLiteral("reveal"));
}

void LWJSStudyMethod_toggleAnswerWithLetter(LWJSPageCaller& page, const std::optional<QString>& letter)
{
    callStudyMethod(page, QStringLiteral("toggleAnswerWithLetter"), { textArgument(letter) });
}

void LWJSStudyMethod_typeLetter(LWJSPageCaller& page, const std::optional<QString>& text)
{
    callStudyMethod(page, QStringLiteral("typeLetter"), { textArgument(text) });
}

void LWJSStudyMethod_deleteBackward(LWJSPageCaller& page)
{
    callStudyMethod(page, QStringLiteral("deleteBackward"));
}

void LWJSStudyMethod_rateCard(LWJSPageCaller& page, const std::optional<QString>& rating)
{
    callStudyMethod(page, QStringLiteral("rateCard"), { textArgument(rating) });
}

void LWJSStudyMethod_didFinishSpeaking(LWJSPageCaller& page)
{
    callStudyMethod(page, QStringLiteral("didFinishSpeaking"));
}

void LWJSStudyMethod_setZoomLevel(LWJSPageCaller& page, double zoomLevel)
{
    callStudyMethod(page, QStringLiteral("setZoomLevel"), { zoomLevel });
}

void LWJSStudyMethod_speakOrPauseTopEditorText(LWJSPageCaller& page)
{
    callStudyMethod(page, QStringLiteral("speakOrPauseTopEditorText"));
}

void LWJSStudyMethod_speakOrPauseBottomEditorText(LWJSPageCaller& page)
{
    callStudyMethod(page, QStringLiteral("speakOrPauseBottomEditorText"));
}

void LWJSStudyMethod_insertSpecialCharactersAsTypedText(LWJSPageCaller& page, const std::optional<QString>& text)
{
    callStudyMethod(page, QStringLiteral("insertSpecialCharactersAsTypedText"), { textArgument(text) });
}

void LWJSStudyMethod_stopAndShowSessionSummary(LWJSPageCaller& page)
{
    callStudyMethod(page, QStringLiteral("stopAndShowSessionSummary"));
}

void LWJSStudyMethod_setWindowIsKey(LWJSPageCaller& page, bool isKey)
{
    callStudyMethod(page, QStringLiteral("setWindowIsKey"), { isKey });
}

void LWJSStudyMethod_indexOfCurrentlyPresentedCard(LWJSPageCaller& page, std::function<void(qint64 index)> result)
{
    callStudyMethod(page, QStringLiteral("indexOfCurrentlyPresentedCard"), {}, [result](const QVariant& value) {
        if (!result)
            return;
        bool ok = false;
        const double number = value.toDouble(&ok);
        if (!ok || !std::isfinite(number) || number != std::trunc(number) || number < -1 || number > 1e15)
            result(-1);
        else
            result(static_cast<qint64>(number));
    });
}

void LWJSRemoteControlButton_setStateNotConnected(LWJSPageCaller& page, const std::optional<QString>& title)
{
    page.callJavaScriptFunction(
        kRemoteControlButton, { QStringLiteral("setStateNotConnected"), textArgument(title) }, {});
}

void LWJSRemoteControlButton_setStateConnectedToDevice(LWJSPageCaller& page, const std::optional<QString>& title)
{
    page.callJavaScriptFunction(
        kRemoteControlButton, { QStringLiteral("setStateConnectedToDevice"), textArgument(title) }, {});
}
