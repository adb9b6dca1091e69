#pragma once
// The application's Help and preference commands: the maker's web site and user guide (addresses
// from the string table; an empty or malformed one opens nothing), the keyboard shortcuts page, the
// update check, the preference for the tag given to decks with due cards, the about box, and the
// problem report.
//
// Updates: on Linux the distribution's package manager installs and updates Lernwick (with its
// signatures and its dependencies), so the application neither downloads nor installs anything: Check
// for Updates says where updates come from.
//
// Main thread.

#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

class DocumentController;
class QMenu;
class QWidget;
class UserDefaults;

// Opens the address that the string-table key holds; false when it is empty or not a web address.
bool LWOpenLocalizedURL(const QString& key);
// Writes the keyboard shortcuts page (the compiled-in ":/help/shortcuts.html") into `folder` as
// "shortcuts.html" and asks `open` (the user's default application by default) to show it; false
// when the page could not be written or opened.
bool LWOpenKeyboardShortcutsReference(const QString& folder, const std::function<bool(const QUrl&)>& open = {});
// Shows the keyboard shortcuts: in the user's default application (as above, in `folder`), or, when
// there is none that opens the page, in a window of our own on `parent`, which is returned (nullptr
// when the default application took it).
QWidget* LWShowKeyboardShortcuts(
    QWidget* parent, const std::optional<QString>& folder, const std::function<bool(const QUrl&)>& open = {});
// Opens the web address of the string-table key; when no program opens it, tells the user so with
// the address, in an alert on `parent`.
void LWOpenLocalizedURLOrTell(const QString& key, QWidget* parent);
// The text of the update check's message.
QString LWCheckForUpdatesText();
// Tells the user that the system's package manager brings updates.
void LWCheckForUpdates(QWidget* parent);
// Stores the due-cards tag as the preference: trimmed of white space and line breaks at both ends; an
// empty text is stored too (it turns the tag off).
void LWStoreDueCardsTag(UserDefaults& defaults, const QString& text);
// Asks for the due-cards tag (OK stores it, Cancel changes nothing).
void LWShowDueCardsTagPreference(UserDefaults& defaults, QWidget* parent);
// The about box's text: name, version and the copyright line.
QString LWAboutText();
// Adds the Help menu's items to `help`.
void LWAddHelpActions(QMenu& help, DocumentController& documents, UserDefaults& defaults, QWidget* window,
    const std::function<void()>& showWhatsNew);
