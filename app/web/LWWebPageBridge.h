#pragma once
// LWWebPageBridge: sets a page up so that its own scripts and native bridge objects can talk.
//
// Page to native: each bridge object (a QObject) is published through a QWebChannel under its
// name ("LWApp", and "console" where a page routes its log lines to native code) and becomes
// window[name] for the page's scripts once the channel is up. Page script can call the object's
// public slots and Q_INVOKABLE methods, read its properties (and write those with a setter), and
// connect to its signals. A bridge object therefore declares as public slots only the page-callable
// methods, named by the rule of WebViewWebExtensions, and returns plain values, never QObject
// pointers (QWebChannel would publish those too). Of QObject's own members the channel publishes the
// slot deleteLater, which it refuses to run for registered objects, and the property objectName,
// which nothing of ours reads; the rest of QObject is not callable. Values from the page are
// untrusted: bridge objects check them.
//
// Native to page: LWJSProxy_callJavaScriptFunction (through a LWPageCallQueue).
//
// Script worlds: the channel, qwebchannel.js and the page's own scripts all live in the application
// world (QWebEngineScript::ApplicationWorld). Script in the page's HTML, card HTML included, runs in
// the main world, which sees neither the channel nor the bridge objects nor the page's functions;
// pages also forbid inline script with their Content-Security-Policy. Since <script> elements would
// run in the main world, a page's own scripts are not loaded by its HTML but injected here, as
// QWebEngineScripts, which the page's policy does not block:
//   - at document creation: qwebchannel.js and a small start-up script that opens the channel,
//     assigns the objects to the window and then runs what page scripts handed to
//     window.lwWhenBridgeReady(callback) (at once when the bridge is already up);
//   - when the document is ready (DOMContentLoaded): the page's scripts, in the order given.
//
// Our pages only: both injected scripts begin by checking the document's location and stop before
// doing anything unless the document is one of our pages (LWIsOwnPageURL: "lwpage://app/..."), so a
// document of any other URL in the page (which navigation rules already keep out) never gets the
// channel or the page's handlers. On the native side, while the page's URL is not one of ours the
// bridge objects are taken off the channel (and put back when it is ours again), so no call from
// such a document reaches them.
//
// Ownership: the channel is a child of the page; the bridge objects are not owned and must outlive
// the page's use of them (deregister them, or delete the page, first). Threads: main thread only.

#include "Error.h"

#include <QList>
#include <QString>
#include <QStringList>

class QObject;
class QWebChannel;
class QWebEnginePage;
struct QMetaObject;

struct LWWebBridgeObject {
    QString name;
    QObject* object = nullptr;
};

// Publishes `objects` on `page` and injects the start-up script and the page scripts (resource
// paths such as ":/web/cards.js", read as UTF-8). Takes effect at the page's next load; calling it
// again replaces the channel and scripts of an earlier call. Answers the channel, or nullptr with an
// error (domain "NSCocoaErrorDomain", code 260) when a script resource cannot be read; the page is
// then left as it was.
QWebChannel* LWInstallWebPageBridge(QWebEnginePage* page, const QList<LWWebBridgeObject>& objects,
    const QStringList& scriptResourcePaths, Error* error = nullptr);

// The names under which page script can call methods of an object of this class, apart from those
// QObject itself publishes: its public slots and invokable methods, in declaration order.
QStringList LWWebBridgeCallableMethodNames(const QMetaObject& metaObject);
