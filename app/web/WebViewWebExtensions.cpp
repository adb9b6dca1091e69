/*
 * Turns selectors into page names by text alone, and runs one expression in a page so that its
 * value, a thrown error and a missing page all reach the callback in the same optional form.
 */
#include "WebViewWebExtensions.h"

#include <QCoreApplication>
#include <QTimer>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineScript>

namespace {

const QString kScriptPrefix = QStringLiteral("js_");

std::optional<QString> resultText(const QVariant& result)
{
    // Goes by the exact type, so an empty text stays a text, while an invalid value, a list or a
    // map gives nothing.
    switch (result.metaType().id()) {
    case QMetaType::QString:
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Double:
        return result.toString();
    default:
        return std::nullopt;
    }
}

} // namespace

std::optional<QString> WebViewWebExtensions::webScriptNameForSelector(const QString& selector)
{
    if (!selector.startsWith(kScriptPrefix))
        return std::nullopt;
    QString name = selector;
    name.remove(QLatin1Char(':'));
    return name.mid(kScriptPrefix.size());
}

bool WebViewWebExtensions::isSelectorExcludedFromWebScript(const std::optional<QString>& selector)
{
    return !selector || !selector->startsWith(kScriptPrefix);
}

void stringByEvaluatingSingleJavaScriptFunction(QWebEnginePage* page, const QString& expression,
    const std::function<void(const std::optional<QString>& result)>& completion)
{
    if (!page) {
        // Answers from the event loop, so the callback does not run inside this call.
        if (completion)
            QTimer::singleShot(0, QCoreApplication::instance(), [completion] { completion(std::nullopt); });
        return;
    }
    // The try does not catch a syntax error in the expression, since the whole script then fails
    // to parse.
    const QString script = QStringLiteral("(function(){ try {return %1;} catch(e) { if (window.console) "
                                          "console.log('JS Error: ' + e);return null;} })();")
                               .arg(expression);
    page->runJavaScript(script, QWebEngineScript::ApplicationWorld, [completion](const QVariant& result) {
        if (completion)
            completion(resultText(result));
    });
}
