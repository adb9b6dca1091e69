// Zoom of the deck window (its steps, limits and the document setting) and the validation of its
// commands.
#include "DeckWindowTestSupport.h"
#include "LWDeckWindowMenuValidation.h"
#include "LWDeckWindowZoom.h"
#include "LWFlashcardsDocumentWindowController.h"

namespace {

using Controller = LWFlashcardsDocumentWindowController;
namespace A = LWDeckWindowAction;

std::optional<qint64> storedZoomSetting(const LWFlashcardsDocument& document)
{
    const auto& own = document.userDocumentSettings()->settings();
    const auto it = own.constFind(LWDeckWindowZoom::kZoomLevelSettingKey);
    if (it == own.cend())
        return std::nullopt;
    return LWCUserDocumentSettings::integerOfSettingValue(*it);
}

// Each case sets a start zoom through the controller, runs one command, then checks the zoom, the
// stored setting, the edited flag and what the views were told.
TEST(DeckWindowZoom, CommandsStepWithinTheLimitsAndStoreTheSettingWithoutMarkingTheDocument)
{
    struct Case {
        double from;
        std::function<void(Controller&)> command;
        double zoom;
        std::optional<qint64> stored; // absent: equal to the default, so not stored
    };
    // A step is 0.05 and stops at the limits 0.5 and 2.0: zooming in from 1.97 would give 2.02 and
    // ends at 2.0. Custom sizes are percentages, and one outside 50 to 200 is ignored rather than
    // clamped, so 40 and 250 leave 1.5 alone. Returning to 1.0 removes the stored value: 1.05 is
    // first stored as 10500, then zooming out leaves no entry.
    const Case cases[] = {
        { 1.97, [](Controller& c) { c.zoomIn(); }, 2.0, 20000 },
        { 1.5, [](Controller& c) { c.zoomIn(); }, 1.55, 15500 },
        { 0.52, [](Controller& c) { c.zoomOut(); }, 0.5, 5000 },
        { 1.05, [](Controller& c) { c.zoomOut(); }, 1.0, std::nullopt },
        { 1.5, [](Controller& c) { c.zoomToCustomSize(40); }, 1.5, 15000 },
        { 1.5, [](Controller& c) { c.zoomToCustomSize(250); }, 1.5, 15000 },
        { 1.0, [](Controller& c) { c.zoomToCustomSize(125); }, 1.25, 12500 },
        { 1.0, [](Controller& c) { c.zoomToCustomSize(50); }, 0.5, 5000 },
        { 1.0, [](Controller& c) { c.setZoomLevel(1.05); }, 1.05, 10500 },
        { 0.7, [](Controller& c) { c.zoomImageToActualSize(); }, 1.0, std::nullopt },
    };
    for (const Case& c : cases) {
        // Fresh for each case, so no stored zoom carries over. The controller keeps a pointer to
        // the document and is declared after it, so it is destroyed first.
        LWFlashcardsDocument document;
        ASSERT_TRUE(document.initWithType(LWFlashcardsDocument::flashcardsDocumentUTI()));
        CallLog log;
        StubViews views;
        const LWDeckViewRegistry registry = stubRegistry(log, views);
        RecordingShell shell(log);
        Controller controller(&document, registry);
        controller.windowDidLoad(&shell);
        // Makes a second view besides the editor, so the test can see that hidden views are told
        // of a new zoom as well.
        controller.switchToStudyMode();
        controller.setZoomLevel(c.from);
        // Drops the calls from set-up, the switch and the start zoom; only the command's own calls
        // are compared.
        log.take();

        c.command(controller);
        EXPECT_DOUBLE_EQ(controller.zoomLevel(), c.zoom) << c.from;
        EXPECT_EQ(storedZoomSetting(document), c.stored) << c.from;
        EXPECT_FALSE(document.isDocumentEdited());
        // Cases that leave the zoom as it was don't check the calls.
        if (c.zoom != c.from) {
            QStringList told = log.take();
            // Sorted, as the order in which the views are told is not fixed here.
            told.sort();
            const QString z = QString::number(c.zoom);
            EXPECT_EQ(told, QStringList({ "editor.setZoomLevel(" + z + ")", "study.setZoomLevel(" + z + ")" }));
        }
        document.close();
    }
}

TEST(DeckWindowZoom, SettingsGiveTheZoomWithinItsLimits)
{
    // Registered before the cases run, because the first one stores nothing and expects the
    // default of 1.0.
    LWDeckWindowZoom::registerDefaultSetting();
    const struct {
        std::optional<qint64> stored;
        double zoom;
    } cases[] = { { std::nullopt, 1.0 }, { 12500, 1.25 }, { 0, 0.5 }, { 900000, 2.0 } };
    // Stored values out of range are clamped, unlike custom sizes: 0 becomes 0.5, and 900000,
    // which would be 90.0, becomes 2.0.
    for (const auto& c : cases) {
        LWFlashcardsDocument document;
        ASSERT_TRUE(document.initWithType(LWFlashcardsDocument::flashcardsDocumentUTI()));
        if (c.stored)
            document.userDocumentSettings()->setIntegerSetting(*c.stored, LWDeckWindowZoom::kZoomLevelSettingKey);
        // The zoom is read from a controller that never had windowDidLoad() called, so the setting
        // has to be stored before the controller is made.
        EXPECT_DOUBLE_EQ(Controller(&document).zoomLevel(), c.zoom);
        document.close();
    }
}

// Checks the validation as a plain function of command, tag and state, with no window or document.
TEST(DeckWindowMenuValidation, RulesOfTheCommands)
{
    LWDeckWindowMenuState editor;
    editor.currentIsEditor = true;
    editor.currentCanZoom = true;
    editor.hasRatingsView = editor.hasStudyScreen = editor.hasFindPanel = true;
    LWDeckWindowMenuState study = editor;
    study.currentIsEditor = false;
    study.currentIsStudyScreen = true;
    // Takes the state by value, so each variant is a changed copy and the base states stay as they
    // are for the other cases.
    const auto with = [](LWDeckWindowMenuState state, const std::function<void(LWDeckWindowMenuState&)>& change) {
        change(state);
        return state;
    };
    const auto selected = with(editor, [](auto& s) { s.selectedCardsCount = 1; });
    const auto atMaximum = with(editor, [](auto& s) { s.zoomLevel = 2.0; });
    const auto atMinimum = with(editor, [](auto& s) { s.zoomLevel = 0.5; });
    const auto zoomless = with(editor, [](auto& s) { s.currentCanZoom = false; });

    const struct {
        const char* what;
        LWDeckWindowMenuState state;
        QString action;
        // Matters for custom sizes, where it is the percentage: tag 125 is checked at zoom 1.25,
        // tag 100 is not.
        int tag;
        bool enabled;
        // Absent means that the command has no check mark at all, which differs from false, an
        // unchecked one.
        std::optional<bool> checked;
    } cases[] = {
        { "study the deck from the editor", editor, A::kStudyDeck, 0, true, {} },
        { "not while studying", study, A::kStudyDeck, 0, false, {} },
        { "selection needed", editor, A::kStudySelectedCards, 0, false, {} },
        { "selection given", selected, A::kStudySelectedCards, 0, true, {} },
        { "from the selection", selected, A::kStudyStartingAtSelectedCard, 0, true, {} },
        { "current topic from the editor", editor, A::kStudyCardsInCurrentTopic, 0, true, {} },
        { "current topic not elsewhere", study, A::kStudyCardsInCurrentTopic, 0, false, {} },
        { "zoom in below the maximum", editor, A::kZoomIn, 0, true, {} },
        { "zoom in at the maximum", atMaximum, A::kZoomIn, 0, false, {} },
        { "zoom out at the minimum", atMinimum, A::kZoomOut, 0, false, {} },
        { "actual size at the minimum", atMinimum, A::kZoomImageToActualSize, 0, false, {} },
        { "actual size at the maximum", atMaximum, A::kZoomImageToActualSize, 0, true, {} },
        { "a view that cannot zoom", zoomless, A::kZoomIn, 0, false, {} },
        { "custom size of the zoom is checked", with(editor, [](auto& s) { s.zoomLevel = 1.25; }), A::kZoomToCustomSize,
            125, true, true },
        { "other custom sizes are not", with(editor, [](auto& s) { s.zoomLevel = 1.25; }), A::kZoomToCustomSize, 100,
            true, false },
        { "custom sizes need zoom; the check mark still follows it", zoomless, A::kZoomToCustomSize, 100, false, true },
        { "no study screen in this build", with(editor, [](auto& s) { s.hasStudyScreen = false; }), A::kStudyDeck, 0,
            false, {} },
        { "no find panel", with(editor, [](auto& s) { s.hasFindPanel = false; }), A::kShowFindPanel, 1, false, {} },
        { "undo as the target can", with(editor, [](auto& s) { s.canUndo = true; }), A::kUndo, 0, true, {} },
        { "other commands", editor, QStringLiteral("exportAllCardsAsTSV:"), 0, true, {} },
    };
    for (const auto& c : cases) {
        const LWMenuItemValidation v = LWValidateDeckWindowMenuItem(c.action, c.tag, c.state);
        EXPECT_EQ(v.enabled, c.enabled) << c.what;
        EXPECT_EQ(v.checked, c.checked) << c.what;
    }

    // Starts from a state with a selection and adds a possible undo, so commands such as studying
    // the selection or undo would be allowed if the error state did not overrule them.
    const auto broken = with(selected, [](auto& s) {
        s.isErrorState = true;
        s.canUndo = true;
    });
    // Includes a command without a rule of its own, which the table above expects to be enabled:
    // in the error state that default no longer holds.
    for (const QString& action : { A::kSwitchToEditor, A::kSwitchToRatings, A::kSwitchToStudyMode, A::kStudyDeck,
             A::kStudySelectedCards, A::kStudyStartingAtSelectedCard, A::kStudyCardsInCurrentTopic,
             A::kOpenSelectedCardsInProgressView, A::kZoomIn, A::kZoomOut, A::kZoomImageToActualSize,
             A::kZoomToCustomSize, A::kUndo, A::kRedo, A::kShowFindPanel, QStringLiteral("exportAllCardsAsTSV:") })
        EXPECT_FALSE(LWValidateDeckWindowMenuItem(action, 100, broken).enabled) << action.toStdString();
}

} // namespace
