#pragma once
// LWJSProxy: native code calls a function of an object of a page's window, such as
// cardsPage.insertCard(html, 3, true) or document.execCommand("insertHtml", "false", html).
//
// Every native-to-page call of the application goes through LWJSProxy_callJavaScriptFunction, so
// that they all travel one ordered route (QWebEnginePage::runJavaScript) and no value is ever
// pasted into script text: the script is one fixed template whose only variable part is a JSON
// array [object name, function name, [arguments]] written by QJsonDocument. JSON text is valid
// script text (Chromium accepts U+2028 and U+2029 inside string literals).
//
// The calls run in the page's application script world (QWebEngineScript::ApplicationWorld), where
// the page's own scripts and the page bridge live (LWWebPageBridge); script inside card HTML runs
// in the main world and can neither see nor replace the objects called here.
//
// Items: the function name comes first, then the arguments, in the order the page function takes
// them. The first text (QString) item becomes the function name; every other item is an argument,
// converted as follows (LWJSProxy_pageArgument):
//   text                                   -> the same text;
//   list (QVariantList, QStringList)       -> one text: the list's JSON text, which the page parses;
//   map (QVariantMap, QVariantHash)        -> one text: the map's JSON text;
//   null or invalid QVariant               -> null (so "absent" holds its place in the argument list);
//   bool                                   -> true / false;
//   whole numbers                          -> integers (64-bit integers are written exactly);
//   float, double                          -> numbers (shortest text that reads back the same value;
//                                             infinities and NaN, which JSON lacks, become null);
//   anything else                          -> what QJsonValue::fromVariant makes of it, else null.
//
// Results: the page is out of process, so a result comes back later through the callback: the
// function's return value as QWebEnginePage::runJavaScript converts it (text, number, bool, list,
// map), or an invalid QVariant when the function returned nothing, the window object or the
// function does not exist, or the function threw (the page logs the exception; the program goes
// on). When no call is made (no page, no object name, no function name) the callback still gets an
// invalid QVariant, from the event loop. The callback runs on the main thread, never before the
// call returns, at most once (not at all when the page is destroyed first).
//
// Threads: main thread only.

#include <QJsonArray>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <functional>
#include <optional>

class QWebEnginePage;

using LWJSResultCallback = std::function<void(const QVariant& result)>;

// One call as the page receives it.
struct LWJSFunctionCall {
    QString objectName;
    QString functionName;
    QJsonArray arguments;

    // The script that makes the call, returning the function's result.
    QString script() const;
};

// The page's form of one argument (table above).
QJsonValue LWJSProxy_pageArgument(const QVariant& value);

// The call that `items` describe on the window object `objectName`; nothing without an object name
// or without a function name. Logs nothing.
std::optional<LWJSFunctionCall> LWJSProxy_functionCall(
    const std::optional<QString>& objectName, const QVariantList& items);

// Calls window[objectName][functionName](arguments...) in `page`. Without an object name nothing
// happens and nothing is logged; without a function name the warning "No javascript function name
// specified." is logged. See above for `result`.
void LWJSProxy_callJavaScriptFunction(QWebEnginePage* page, const std::optional<QString>& objectName,
    const QVariantList& items, const LWJSResultCallback& result = {});
