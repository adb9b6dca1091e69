#pragma once
// LWURLCommandHandler: the commands of the application's own URL scheme (the scheme name is the
// information key "CFBundleURLSchemes"), which any web page, mail or program can open:
//
//   <scheme>://settings/<name>/<value>       asks the user, then writes one of three user defaults
//   <scheme>://downloaddeck/<identifier>     makes a new deck and imports a shared deck into it
//
// An address is split with pmSplitIntoURLComponents: exactly one "://", then every "/" cuts, empty
// parts included. Parts are compared exactly and case-sensitively and never percent-decoded, so
// the text must arrive as it was opened, never through QUrl (which lower-cases the host part).
//
// Settings: "studymodeuseanimations" and "remotecontrolincludepeertopeer" take "on" or "off";
// "numberofleitnerboxes" stores the value's leading integer (0 without one), unchecked, since
// its reader clamps it. Any page or mail can open such a link, so nothing is written before the user
// has agreed: the setting and its new value are shown in a question (askToChangeSetting), and only
// "Change Setting" writes it. A refused or invalid link changes nothing. The user is told the outcome
// of an agreed or invalid link with an alert.
//
// A shared-deck identifier becomes part of a request to the sharing service, so only 1 to 64
// letters, digits and underscores are accepted (every identifier the service hands out); anything
// else is logged and refused before a document is made.
//
// A refused command changes no user default and makes no document. Main thread only.

#include "Error.h"

#include <QString>
#include <QStringList>

class Document;
class UserDefaults;

// What the commands need of the application. Implemented by the application delegate's wiring;
// held by reference, never owned.
class LWURLCommandDelegate {
public:
    virtual ~LWURLCommandDelegate() = default;

    // Runs the alert whose message is the localized text of `messageKey` (main bundle, default
    // table), with one "OK" button and no informative text, modally. LWRunSettingsCommandAlert
    // does exactly that.
    virtual void showSettingsCommandAlert(const QString& messageKey) = 0;
    // Asks, modally, whether the setting titled `settingTitle` may take `value` (both shown as plain
    // text); true only when the user agrees. LWRunSettingsCommandQuestion does exactly that.
    virtual bool askToChangeSetting(const QString& settingTitle, const QString& value) = 0;
    // Opens a new untitled deck document and displays it; nullptr and the error when none can be
    // made.
    virtual Document* openUntitledDocumentAndDisplay(Error* error) = 0;
    // Shows the error to the user.
    virtual void presentError(const Error& error) = 0;
    // Asked to import the shared deck into the (new) document: the application's implementation
    // (LWApplicationUI) runs the deck window's shared-deck import, which asks the user first.
    virtual void beginImportingCardsFromSharedDeck(Document* document, const QString& sharedDeckShortId) = 0;
};

class LWURLCommandHandler {
public:
    static inline const QString kSettingsChangedAlertKey = QStringLiteral("SettingsCommandSettingsChanged");
    static inline const QString kInvalidSettingsAlertKey = QStringLiteral("SettingsCommandInvalidSettings");

    LWURLCommandHandler(UserDefaults& defaults, LWURLCommandDelegate& delegate);

    // Handles the whole address as it was opened.
    void handleURLEvent(const QString& text);
    // The commands, with every component of the address (component 0 is the scheme).
    void _handleSettingsCommand(const QStringList& components);
    void _handleDownloadDeckCommand(const QStringList& components);

    // 1 to 64 ASCII letters, digits or underscores.
    static bool isValidSharedDeckShortId(const QString& identifier);

private:
    UserDefaults& m_defaults;
    LWURLCommandDelegate& m_delegate;
};

// The settings command's alert as LWURLCommandDelegate::showSettingsCommandAlert describes it
// (needs a QApplication).
void LWRunSettingsCommandAlert(const QString& messageKey);
// The settings command's question as LWURLCommandDelegate::askToChangeSetting describes it.
bool LWRunSettingsCommandQuestion(const QString& settingTitle, const QString& value);
