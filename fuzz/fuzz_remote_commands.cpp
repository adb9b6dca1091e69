// Fuzz target: what the study screen makes of a command line from the remote control
// (LWDispatchRemoteControlCommand). The first byte chooses the screen's state (method, page ready,
// main window); the rest is the command as UTF-8.
// Properties: a screen that is not the main deck window or whose page is not ready does nothing; a
// page call names one of the study method's functions, and the only text from the phone that reaches
// the page is the typed text, unchanged, as an argument; a method switch names another method.

#include "LWFuzzSupport.h"
#include "LWRemoteControlCommandDispatch.h"

#include <QSet>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    lwFuzzStart(LWFuzzApplication::Core);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > 4096)
        return 0;
    static const std::optional<QString> methods[]
        = { std::nullopt, LWStudyMethodTypes::kMemorize, LWStudyMethodTypes::kBlurred, LWStudyMethodTypes::kMultipleChoice };
    const uint8_t selector = data[0];
    const LWRemoteControlScreenState state { methods[selector & 3], bool(selector & 4), bool(selector & 8) };
    const QString command = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));

    using Kind = LWRemoteControlCommandAction::Kind;
    const LWRemoteControlCommandAction action = LWDispatchRemoteControlCommand(command, state);
    if (!state.isPageReady || !state.isMainDocumentWindow)
        LW_FUZZ_CHECK(action.kind == Kind::Ignore);
    if (action.kind == Kind::SwitchStudyMode)
        LW_FUZZ_CHECK(action.studyMethodType != state.studyMethodType);
    if (action.kind == Kind::CallStudyMethod) {
        static const QSet<QString> functions { "reveal", "toggleAnswerWithLetter", "rateCard", "typeLetter", "deleteBackward" };
        LW_FUZZ_CHECK(!action.studyMethodCall.isEmpty() && action.studyMethodCall.size() <= 2);
        const QString function = action.studyMethodCall[0].toString();
        LW_FUZZ_CHECK(functions.contains(function));
        if (function == QLatin1String("typeLetter"))
            LW_FUZZ_CHECK(state.studyMethodType == LWStudyMethodTypes::kBlurred
                && action.studyMethodCall[1].toString() == command.mid(1));
        else if (action.studyMethodCall.size() == 2)
            LW_FUZZ_CHECK(action.studyMethodCall[1].toString().size() <= 6);
    }
    return 0;
}
