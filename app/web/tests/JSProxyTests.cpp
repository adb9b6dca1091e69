// Native-to-page calls as text, and the naming rule of page-callable methods.

#include "LWJSProxy.h"
#include "LWWebPageBridge.h"
#include "PMLogger.h"
#include "WebTestSupport.h"
#include "WebViewWebExtensions.h"

#include <QJsonDocument>
#include <limits>

namespace {

// Compact JSON has no spaces or line breaks, so the expected texts can be written out exactly.
QString argumentsText(const LWJSFunctionCall& call)
{
    return QString::fromUtf8(QJsonDocument(call.arguments).toJson(QJsonDocument::Compact));
}

} // namespace

// Covers how a mixed list is split: one text is taken out as the function name, and the rest keep
// their order as arguments.
TEST(JSProxy, ItemsBecomeAFunctionNameAndJSONArguments)
{
    struct Case {
        const char* name;
        QVariantList items;
        QString function;
        QString arguments;
    };
    // 9007199254740993 is the first whole number a double cannot hold; if the value passed through
    // a double on its way, the text would end in 2 instead of 3.
    const qint64 beyondDoubles = (qint64(1) << 53) + 1;
    // A list or map inside the items becomes a text holding JSON, so its quotes are escaped once
    // more; a nested list is part of that same text and is not wrapped again. A whole double loses
    // its fraction, 2.0 giving 2. The float is -0.5 because binary holds that exactly; 0.1f would
    // widen to a double with a long tail of digits.
    const Case cases[] = {
        { "no arguments", { QStringLiteral("clearFocus") }, QStringLiteral("clearFocus"), QStringLiteral("[]") },
        { "escapes", { QStringLiteral("f"), QStringLiteral("a\"b\\c\nd\u2028e") }, QStringLiteral("f"),
            QStringLiteral("[\"a\\\"b\\\\c\\nd\u2028e\"]") },
        { "list as JSON text", { QStringLiteral("f"), QStringList { QStringLiteral("c1"), QStringLiteral("c2") } },
            QStringLiteral("f"), QStringLiteral("[\"[\\\"c1\\\",\\\"c2\\\"]\"]") },
        { "nested list", { QStringLiteral("f"), QVariantList { 1, QVariantList { true } } }, QStringLiteral("f"),
            QStringLiteral("[\"[1,[true]]\"]") },
        { "map as JSON text", { QStringLiteral("f"), QVariantMap { { QStringLiteral("k"), 1 } } }, QStringLiteral("f"),
            QStringLiteral("[\"{\\\"k\\\":1}\"]") },
        { "null keeps its place", { QStringLiteral("f"), QVariant(), true, QVariant::fromValue(nullptr) },
            QStringLiteral("f"), QStringLiteral("[null,true,null]") },
        { "numbers", { QStringLiteral("f"), 7, beyondDoubles, 0.1, 2.0, -0.5f }, QStringLiteral("f"),
            QStringLiteral("[7,9007199254740993,0.1,2,-0.5]") },
        { "no JSON for infinities", { QStringLiteral("f"), std::numeric_limits<double>::infinity() },
            QStringLiteral("f"), QStringLiteral("[null]") },
        // The first text is the name, wherever it stands; later texts are arguments.
        { "name after an argument", { 1, QStringLiteral("f"), QStringLiteral("x") }, QStringLiteral("f"),
            QStringLiteral("[1,\"x\"]") },
        { "empty text is a name", { QString(), QString() }, QString(), QStringLiteral("[\"\"]") },
    };
    for (const Case& c : cases) {
        const std::optional<LWJSFunctionCall> call = LWJSProxy_functionCall(QStringLiteral("cardsPage"), c.items);
        // Must stop the test here, since the lines below read the optional.
        ASSERT_TRUE(call) << c.name;
        EXPECT_EQ(call->objectName, QStringLiteral("cardsPage")) << c.name;
        EXPECT_EQ(call->functionName, c.function) << c.name;
        EXPECT_EQ(argumentsText(*call), c.arguments) << c.name;
    }
}

// Uses names full of quotes and script to show that the object name, the function name and the
// arguments all enter the script as data.
TEST(JSProxy, TheScriptIsTheTemplateWithOneJSONArray)
{
    const std::optional<LWJSFunctionCall> call = LWJSProxy_functionCall(
        QStringLiteral("cards\"Page"), { QStringLiteral("f');alert(1);//"), QStringLiteral("x") });
    ASSERT_TRUE(call);
    const QString script = call->script();
    // The three parts form one array, with the arguments nested as its third element. The double
    // quote in the object name is escaped; the apostrophe needs no escape, because JSON texts
    // stand in double quotes.
    const QString json = QStringLiteral("[\"cards\\\"Page\",\"f');alert(1);//\",[\"x\"]]");
    // The array must be the argument of the template's closing call, so nothing from the names
    // lands in the function body before it.
    EXPECT_TRUE(script.endsWith(QStringLiteral("})(") + json + QStringLiteral(");"))) << script.toStdString();
    EXPECT_EQ(script.count(json), 1);
}

TEST(JSProxy, MissingNamesMakeNoCall)
{
    EXPECT_FALSE(LWJSProxy_functionCall(std::nullopt, { QStringLiteral("clearFocus") }));
    EXPECT_FALSE(LWJSProxy_functionCall(QStringLiteral("cardsPage"), {}));
    // None of these items is a text, so there is nothing to take as the function name.
    EXPECT_FALSE(LWJSProxy_functionCall(QStringLiteral("cardsPage"), { 1, true, QVariant() }));

    // Only the missing function name is worth a warning.
    const auto warnings = [] {
        // Reads the backlog anew at each call, so counts taken before and after a step can be
        // compared.
        return PMLogger::sharedInstance().messageBacklog().filter(
            QStringLiteral("No javascript function name specified."));
    };
    PMLogger::sharedInstance().setMessageBacklogSize(100);
    // The logger is shared by the whole process and may hold such warnings already, so the checks
    // count from here instead of from zero.
    const qsizetype before = warnings().size();
    // Both names are missing here, as 1 is no text; the silence shows that a missing object name
    // settles the matter before the function name is considered.
    LWJSProxy_callJavaScriptFunction(nullptr, std::nullopt, { 1 });
    EXPECT_EQ(warnings().size(), before);
    // With an object name the same items do warn, even though there is no page to call.
    LWJSProxy_callJavaScriptFunction(nullptr, QStringLiteral("cardsPage"), { 1 });
    ASSERT_EQ(warnings().size(), before + 1);
    EXPECT_TRUE(warnings().first().contains(QStringLiteral("LWJSProxy_callJavaScriptFunction")))
        << warnings().first().toStdString();
}

// Checks both class operations on the same rows: a selector must be hidden exactly when it has no
// page name.
TEST(WebViewWebExtensions, PageNamesFollowTheSelectors)
{
    // Every row holds a selector, if only an empty one, because the loop reads it without a check;
    // the absent selector is tested after the loop. "JS_log:" is refused because the prefix is
    // compared with its case.
    const std::pair<std::optional<QString>, std::optional<QString>> cases[] = {
        { QStringLiteral("js_log:"), QStringLiteral("log") },
        { QStringLiteral("js_didLoadCards"), QStringLiteral("didLoadCards") },
        { QStringLiteral("js_focusBackOnTOC"), QStringLiteral("focusBackOnTOC") },
        { QStringLiteral("js_cardDidReceiveFocus:IsInBottomEditor:"),
            QStringLiteral("cardDidReceiveFocusIsInBottomEditor") },
        { QStringLiteral("js_cardTopWasModified:WithNewValue:DidRecordUndoAction:"),
            QStringLiteral("cardTopWasModifiedWithNewValueDidRecordUndoAction") },
        { QStringLiteral("js_nextSlide"), QStringLiteral("nextSlide") },
        { QStringLiteral("log:"), std::nullopt },
        { QStringLiteral("JS_log:"), std::nullopt },
        { QStringLiteral("setZoomLevel:"), std::nullopt },
        { QString(), std::nullopt },
    };
    for (const auto& [selector, name] : cases) {
        EXPECT_EQ(WebViewWebExtensions::webScriptNameForSelector(*selector), name) << selector->toStdString();
        EXPECT_EQ(WebViewWebExtensions::isSelectorExcludedFromWebScript(selector), !name) << selector->toStdString();
    }
    EXPECT_TRUE(WebViewWebExtensions::isSelectorExcludedFromWebScript(std::nullopt));
}

// The lists are compared in order, so kTestBridgeSelectors has to name the selectors in the order
// in which LWWebBridgeCallableMethodNames returns the slots.
TEST(WebViewWebExtensions, ABridgeObjectOffersExactlyItsRuleNamedSlots)
{
    QStringList expected;
    // Reads the name without a check, so every selector in the list must begin "js_".
    for (const QString& selector : TestBridge::kTestBridgeSelectors)
        expected.append(*WebViewWebExtensions::webScriptNameForSelector(selector));
    EXPECT_EQ(LWWebBridgeCallableMethodNames(TestBridge::staticMetaObject), expected);
}
