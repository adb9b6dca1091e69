/*
 * Connects a page's scripts with native objects through a web channel. LWInstallWebPageBridge
 * reads all script sources, swaps in a new channel, replaces the injected scripts and then follows
 * the page's URL to take objects off the channel or put them back. In the page, the start-up
 * script opens the channel and puts its objects on the window. That handshake is asynchronous, so
 * page scripts that need the objects wait through lwWhenBridgeReady.
 */
#include "LWWebPageBridge.h"

#include "LWWebSchemes.h"
#include "PMLogger.h"

#include <QFile>
#include <QMetaMethod>
#include <QPointer>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

namespace {

// The two script names are also the keys by which a later installation finds and removes the
// scripts of an earlier one.
const QString kStartUpScriptName = QStringLiteral("lw-bridge-start-up");
const QString kPageScriptsName = QStringLiteral("lw-page-scripts");
const QString kWebChannelScriptPath = QStringLiteral(":/qtwebchannel/qwebchannel.js");

// Runs after qwebchannel.js, in the application world. The channel's transport object is in place
// when the document's script context is made, before this runs.
const QString kStartUpScript = QStringLiteral(R"JS(
(function () {
    'use strict';
    var waiting = [];
    var ready = false;
    window.lwWhenBridgeReady = function (callback) {
        if (ready)
            callback();
        else
            waiting.push(callback);
    };
    new QWebChannel(qt.webChannelTransport, function (channel) {
        Object.keys(channel.objects).forEach(function (name) {
            window[name] = channel.objects[name];
        });
        ready = true;
        waiting.splice(0).forEach(function (callback) {
            callback();
        });
    });
})();
)JS");

// Stops an injected script before it does anything in a document that is not one of our pages. A
// throw at the top leaves only hoisted declarations of the script, which nothing calls.
const QString kOwnPageGuard = QStringLiteral(
    "if (!(window.location.protocol === 'lwpage:' && window.location.hostname === 'app'))\n"
    "    throw new Error('Page scripts run only in the application\\'s own pages.');\n");

// An empty file gives an empty text, not nullopt; only a file that cannot be opened counts as a
// failure.
std::optional<QString> readScript(const QString& path, Error* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        const QString message = QStringLiteral("Page script not found: %1").arg(path);
        PMLOG_WARN(message);
        setOutError(error, Error::make(QStringLiteral("NSCocoaErrorDomain"), 260, message));
        return std::nullopt;
    }
    return QString::fromUtf8(file.readAll());
}

QWebEngineScript makeScript(const QString& name, const QString& source, QWebEngineScript::InjectionPoint point)
{
    QWebEngineScript script;
    script.setName(name);
    script.setSourceCode(source);
    script.setInjectionPoint(point);
    // Must be the world passed to setWebChannel, or the start-up script would find no
    // qt.webChannelTransport.
    script.setWorldId(QWebEngineScript::ApplicationWorld);
    // Only our own documents: not frames that card HTML might bring along.
    script.setRunsOnSubFrames(false);
    return script;
}

// find() returns a list of its own, so removing from the collection does not disturb the loop.
void removeScriptsNamed(QWebEngineScriptCollection& scripts, const QString& name)
{
    for (const QWebEngineScript& script : scripts.find(name))
        scripts.remove(script);
}

} // namespace

QWebChannel* LWInstallWebPageBridge(
    QWebEnginePage* page, const QList<LWWebBridgeObject>& objects, const QStringList& scriptResourcePaths, Error* error)
{
    if (!page)
        return nullptr;
    // All reading comes before the first change to the page, so a failure here or in the loop
    // below leaves an earlier channel and its scripts working.
    const std::optional<QString> webChannelScript = readScript(kWebChannelScriptPath, error);
    if (!webChannelScript)
        return nullptr;
    // One script keeps the page scripts in the given order.
    QString pageScripts;
    for (const QString& path : scriptResourcePaths) {
        const std::optional<QString> source = readScript(path, error);
        if (!source)
            return nullptr;
        // The line break ends a trailing // comment, and the semicolon keeps a file that starts
        // with "(" from being read as a call on the end of the one before. As the files form one
        // script, an exception at the top level of one also stops those after it.
        pageScripts += *source + QStringLiteral("\n;\n");
    }

    auto* channel = new QWebChannel(page);
    for (const LWWebBridgeObject& object : objects) {
        if (object.object)
            channel->registerObject(object.name, object.object);
    }
    // Fetched before setWebChannel, after which the page would answer the new channel. Only a
    // channel parented to the page is deleted; its deletion also ends the urlChanged connection
    // made with it.
    QWebChannel* previous = page->webChannel();
    page->setWebChannel(channel, QWebEngineScript::ApplicationWorld);
    if (previous && previous->parent() == page)
        previous->deleteLater();

    QWebEngineScriptCollection& scripts = page->scripts();
    // Without the removal, a second installation would leave both start-up scripts in place, each
    // opening a channel on the same transport.
    removeScriptsNamed(scripts, kStartUpScriptName);
    removeScriptsNamed(scripts, kPageScriptsName);
    // The guard comes first and shares one script with the rest, so its throw stops everything
    // after it; qwebchannel.js must precede the start-up code that uses QWebChannel.
    scripts.insert(makeScript(kStartUpScriptName,
        kOwnPageGuard + *webChannelScript + QStringLiteral("\n;\n") + kStartUpScript,
        QWebEngineScript::DocumentCreation));
    if (!pageScripts.isEmpty())
        scripts.insert(makeScript(kPageScriptsName, kOwnPageGuard + pageScripts, QWebEngineScript::DocumentReady));

    // The objects are reachable only while the page shows one of our documents.
    QList<QPair<QString, QPointer<QObject>>> published;
    for (const LWWebBridgeObject& object : objects) {
        if (object.object)
            published.append({ object.name, object.object });
    }
    // The lambda keeps its own list of guarded pointers, so an object destroyed meanwhile is
    // skipped. The channel is the context, which ends the connection with it.
    QObject::connect(page, &QWebEnginePage::urlChanged, channel, [channel, published](const QUrl& url) {
        // An empty URL counts as ours, so the objects stay registered while the page has no
        // document.
        const bool own = LWIsOwnPageURL(url) || url.isEmpty();
        const QHash<QString, QObject*> registered = channel->registeredObjects();
        for (const auto& [name, object] : published) {
            if (!object)
                continue;
            // Comparing the object as well as the name leaves alone another object registered
            // under that name since.
            if (!own && registered.value(name) == object) {
                PMLOG_WARN(QStringLiteral("Page bridge closed for a document that is not ours: %1").arg(url.toString()));
                channel->deregisterObject(object);
            } else if (own && !registered.contains(name)) {
                channel->registerObject(name, object);
            }
        }
    });
    return channel;
}

QStringList LWWebBridgeCallableMethodNames(const QMetaObject& metaObject)
{
    QStringList names;
    // Method indexes run from the base class up, so starting at QObject's count skips its own:
    // with 5 there and 8 in all, indexes 5 to 7 are read.
    for (int i = QObject::staticMetaObject.methodCount(); i < metaObject.methodCount(); ++i) {
        const QMetaMethod method = metaObject.method(i);
        // Signals are public as well, so the access test alone would let them in. A name can
        // repeat, as overloads and slots with default arguments have several entries.
        if (method.access() == QMetaMethod::Public
            && (method.methodType() == QMetaMethod::Slot || method.methodType() == QMetaMethod::Method))
            names.append(QString::fromLatin1(method.name()));
    }
    return names;
}
