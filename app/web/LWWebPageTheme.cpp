/*
 * Turns the application palette into a script that sets colours on a page's root element, and
 * keeps that script current for the pages passed to follow(). The single shared object filters the
 * application's events and emits paletteChanged(); each followed page is connected to that signal
 * and gets a script built anew from the palette of that moment. The filter is installed only in
 * the constructor, so the application object must exist before the first call of sharedInstance()
 * or follow().
 */
#include "LWWebPageTheme.h"

#include <QColor>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPalette>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

namespace {

const QString kThemeScriptName = QStringLiteral("lw-page-theme");

// The colour `share` of the way from `from` to `to`.
QColor blended(const QColor& from, const QColor& to, double share)
{
    // Works on channels from 0 to 1 and leaves alpha out, so the result is opaque. From white to
    // black with a share of 0.18, each channel is 1 + (0 - 1) * 0.18 = 0.82, a light grey.
    return QColor::fromRgbF(float(from.redF() + (to.redF() - from.redF()) * share),
        float(from.greenF() + (to.greenF() - from.greenF()) * share),
        float(from.blueF() + (to.blueF() - from.blueF()) * share));
}

// Applied as early as the root element exists, so that a dark page is never first drawn light.
const QString kApplyScript = QStringLiteral(
    "(function (theme) {\n"
    "    function apply() {\n"
    "        var root = document.documentElement;\n"
    "        if (!root)\n"
    "            return;\n"
    "        Object.keys(theme.colors).forEach(function (name) { root.style.setProperty(name, theme.colors[name]); });\n"
    "        root.setAttribute('data-lw-scheme', theme.scheme);\n"
    "        root.style.colorScheme = theme.scheme;\n"
    "    }\n"
    "    if (document.documentElement)\n"
    "        apply();\n"
    "    else\n"
    "        document.addEventListener('DOMContentLoaded', apply, { once: true });\n"
    "})(%1);\n");

} // namespace

LWWebPageTheme::LWWebPageTheme()
{
    if (QCoreApplication* application = QCoreApplication::instance())
        application->installEventFilter(this);
}

LWWebPageTheme& LWWebPageTheme::sharedInstance()
{
    // Made on first use and not deleted here, so the signal's sender stays valid for every page
    // connected to it.
    static LWWebPageTheme* instance = new LWWebPageTheme;
    return *instance;
}

bool LWWebPageTheme::eventFilter(QObject* watched, QEvent* event)
{
    // The application object hears of a new application palette once (its widgets each hear it too).
    if (event->type() == QEvent::ApplicationPaletteChange && watched == QCoreApplication::instance())
        emit paletteChanged();
    // The event is only observed: the base class answers false, so the application still handles
    // it.
    return QObject::eventFilter(watched, event);
}

bool LWWebPageTheme::isDark(const QPalette& palette)
{
    // Lightness runs from 0 to 255: a window of 40 under text of 230 is dark. Equal values count
    // as light.
    return palette.color(QPalette::Window).lightness() < palette.color(QPalette::WindowText).lightness();
}

QList<std::pair<QString, QString>> LWWebPageTheme::variables(const QPalette& palette)
{
    // Asks for the Active group by name, so the colours do not depend on whether a window has the
    // focus.
    const auto color = [&palette](QPalette::ColorRole role) { return palette.color(QPalette::Active, role); };
    const QColor base = color(QPalette::Base);
    const QColor text = color(QPalette::Text);
    const std::pair<QString, QColor> colors[] = {
        { QStringLiteral("--lw-window"), color(QPalette::Window) },
        { QStringLiteral("--lw-window-text"), color(QPalette::WindowText) },
        { QStringLiteral("--lw-base"), base },
        { QStringLiteral("--lw-alternate-base"), color(QPalette::AlternateBase) },
        { QStringLiteral("--lw-text"), text },
        { QStringLiteral("--lw-button"), color(QPalette::Button) },
        { QStringLiteral("--lw-button-text"), color(QPalette::ButtonText) },
        { QStringLiteral("--lw-highlight"), color(QPalette::Highlight) },
        { QStringLiteral("--lw-highlighted-text"), color(QPalette::HighlightedText) },
        { QStringLiteral("--lw-placeholder-text"), color(QPalette::PlaceholderText) },
        { QStringLiteral("--lw-link"), color(QPalette::Link) },
        // Secondary text, and lines between parts, over the base colour.
        { QStringLiteral("--lw-mid-text"), blended(base, text, 0.55) },
        { QStringLiteral("--lw-rule"), blended(base, text, 0.18) },
    };
    QList<std::pair<QString, QString>> result;
    for (const auto& [name, value] : colors)
        result.append({ name, value.name(QColor::HexRgb) });
    return result;
}

QString LWWebPageTheme::scriptForPalette(const QPalette& palette)
{
    QJsonObject colors;
    for (const auto& [name, value] : variables(palette))
        colors.insert(name, value);
    const QJsonObject theme {
        { QStringLiteral("colors"), colors },
        { QStringLiteral("scheme"), isDark(palette) ? QStringLiteral("dark") : QStringLiteral("light") },
    };
    // The JSON text is also a valid JavaScript expression, so it can stand as the argument of the
    // function call in place of %1.
    return kApplyScript.arg(QString::fromUtf8(QJsonDocument(theme).toJson(QJsonDocument::Compact)));
}

void LWWebPageTheme::follow(QWebEnginePage* page)
{
    // The lambda holds a bare page pointer. The page is also the context object of the connection
    // below, so the connection ends with the page and the pointer is not used after that.
    const auto apply = [page](bool toShownDocument) {
        const QString source = scriptForPalette(QGuiApplication::palette());
        QWebEngineScriptCollection& scripts = page->scripts();
        // The collection can hold several scripts of one name, so the earlier one is taken out
        // first; otherwise scripts with outdated colours would pile up with each palette change.
        // find() answers a list of its own, which makes removing during the loop possible.
        for (const QWebEngineScript& script : scripts.find(kThemeScriptName))
            scripts.remove(script);
        QWebEngineScript script;
        script.setName(kThemeScriptName);
        script.setSourceCode(source);
        script.setInjectionPoint(QWebEngineScript::DocumentCreation);
        script.setWorldId(QWebEngineScript::ApplicationWorld);
        script.setRunsOnSubFrames(false);
        scripts.insert(script);
        // A script in the collection takes effect when a document is created. On a palette change,
        // the document already shown is therefore given the same source directly, in the same
        // script world.
        if (toShownDocument)
            page->runJavaScript(source, QWebEngineScript::ApplicationWorld);
    };
    apply(false);
    connect(&sharedInstance(), &LWWebPageTheme::paletteChanged, page, [apply] { apply(true); });
}
