#pragma once
// WebViewWebExtensions: the rule by which page script sees native methods, and a guarded evaluation
// of one script expression.
//
// Page script may call exactly those methods of a native bridge object whose selector begins "js_",
// under a page name made from the selector: every ":" removed, then the first three characters
// dropped ("js_log:" is log, "js_cardDidReceiveFocus:IsInBottomEditor:" is
// cardDidReceiveFocusIsInBottomEditor). In C++ a bridge object (a QObject published through the
// page's QWebChannel, see LWWebPageBridge) declares its page-callable methods as public slots that
// already carry the page names; its tests check those names against this rule applied to the
// selectors it implements.
//
// Class operations are pure and may run on any thread; stringByEvaluatingSingleJavaScriptFunction
// is for the main thread.

#include <QString>
#include <functional>
#include <optional>

class QWebEnginePage;

class WebViewWebExtensions {
public:
    // The page name of a selector, or nothing when it does not begin "js_".
    static std::optional<QString> webScriptNameForSelector(const QString& selector);
    // True unless the selector begins "js_"; an absent selector is hidden.
    static bool isSelectorExcludedFromWebScript(const std::optional<QString>& selector);
};

// Evaluates one script expression in `page`'s application script world, guarded: the expression is
// placed into "(function(){ try {return <expression>;} catch(e) { if (window.console)
// console.log('JS Error: ' + e);return null;} })();", so an expression that throws logs "JS Error: "
// and the error through the page's console and yields null. `completion` (may be empty) gets the
// result as text: a text result as it is, a number or Boolean in its usual text form, and nothing
// for null, undefined and results that are neither (also when the page is missing). It runs later,
// on the main thread, at most once. The expression is script text of the caller's: never build it
// from outside values (use LWJSProxy_callJavaScriptFunction for calls with arguments).
void stringByEvaluatingSingleJavaScriptFunction(QWebEnginePage* page, const QString& expression,
    const std::function<void(const std::optional<QString>& result)>& completion = {});
