/*
 * Turns an object name and a mixed list of values into one script and runs it in a page.
 * LWJSProxy_functionCall splits the values into a function name and converted arguments, script()
 * writes them into the template, and LWJSProxy_callJavaScriptFunction hands the text to the page.
 * Where no call can be made, a zero-delay timer answers the callback instead, so callers deal with
 * one asynchronous pattern.
 */
#include "LWJSProxy.h"

#include "PMLogger.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <cmath>

namespace {

// A missing window object or function gives undefined, as a missing method would; an exception
// thrown by the function propagates, so that the page reports it, and the result is undefined too.
const QString kCallTemplate
    = QStringLiteral("(function(c){var o=window[c[0]];if(o===undefined||o===null)return undefined;"
                     "var f=o[c[1]];if(typeof f!=='function')return undefined;return f.apply(o,c[2]);})(%1);");

// QJsonDocument holds only an array or an object at its top; any other value would come out as
// "{}", so callers pass only those two.
QString jsonText(const QJsonValue& value)
{
    const QJsonDocument document = value.isArray() ? QJsonDocument(value.toArray()) : QJsonDocument(value.toObject());
    return QString::fromUtf8(document.toJson(QJsonDocument::Compact));
}

// Compares the stored type instead of asking whether the value converts to text: a number converts
// too and would be taken for the function name.
bool isText(const QVariant& value)
{
    return value.metaType().id() == QMetaType::QString;
}

// Delivers "no result" the way a page would: later, from the event loop.
void deliverNoResult(QWebEnginePage* page, const LWJSResultCallback& result)
{
    if (!result)
        return;
    // With the page as context, the pending answer is dropped if the page is destroyed first.
    QObject* context = page ? static_cast<QObject*>(page) : QCoreApplication::instance();
    QTimer::singleShot(0, context, [result] { result(QVariant()); });
}

} // namespace

QString LWJSFunctionCall::script() const
{
    const QJsonArray call { objectName, functionName, arguments };
    // The inserted JSON is not scanned again, so a "%1" inside an argument stays as it is.
    return kCallTemplate.arg(jsonText(call));
}

QJsonValue LWJSProxy_pageArgument(const QVariant& value)
{
    // Must precede the conversions: a typed null, such as an int variant without a value, would
    // otherwise become 0.
    if (!value.isValid() || value.isNull())
        return QJsonValue::Null;
    switch (value.metaType().id()) {
    case QMetaType::QString:
        return value.toString();
    case QMetaType::QVariantList:
    case QMetaType::QStringList:
        // The list 1, "a" becomes the text [1,"a"], which script() then escapes once more as a
        // JSON string.
        return jsonText(QJsonArray::fromVariantList(value.toList()));
    case QMetaType::QVariantMap:
        return jsonText(QJsonObject::fromVariantMap(value.toMap()));
    case QMetaType::QVariantHash:
        return jsonText(QJsonObject::fromVariantHash(value.toHash()));
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Float:
    case QMetaType::Double: {
        const double number = value.toDouble();
        return std::isfinite(number) ? QJsonValue(number) : QJsonValue(QJsonValue::Null);
    }
    default:
        break;
    }
    const QJsonValue converted = QJsonValue::fromVariant(value);
    return converted.isUndefined() ? QJsonValue(QJsonValue::Null) : converted;
}

std::optional<LWJSFunctionCall> LWJSProxy_functionCall(
    const std::optional<QString>& objectName, const QVariantList& items)
{
    if (!objectName)
        return std::nullopt;
    LWJSFunctionCall call;
    call.objectName = *objectName;
    bool hasFunctionName = false;
    for (const QVariant& item : items) {
        // The flag ends the search, so an empty first text counts as the name too. Items 3, "go",
        // "a" give the name "go" and the arguments [3,"a"].
        if (!hasFunctionName && isText(item)) {
            call.functionName = item.toString();
            hasFunctionName = true;
        } else {
            call.arguments.append(LWJSProxy_pageArgument(item));
        }
    }
    if (!hasFunctionName)
        return std::nullopt;
    return call;
}

void LWJSProxy_callJavaScriptFunction(QWebEnginePage* page, const std::optional<QString>& objectName,
    const QVariantList& items, const LWJSResultCallback& result)
{
    const std::optional<LWJSFunctionCall> call = LWJSProxy_functionCall(objectName, items);
    if (!call) {
        if (objectName)
            PMLOG_WARN(QStringLiteral("No javascript function name specified."));
        deliverNoResult(page, result);
        return;
    }
    if (!page) {
        deliverNoResult(page, result);
        return;
    }
    if (result)
        page->runJavaScript(call->script(), QWebEngineScript::ApplicationWorld, result);
    else
        page->runJavaScript(call->script(), QWebEngineScript::ApplicationWorld);
}
