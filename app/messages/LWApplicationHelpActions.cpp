/*
 * Fills the Help menu and carries out its commands, which are free functions that also work
 * without the menu. Texts and addresses come from the string table or the bundle information. The
 * functions that open a page return false on failure, and their callers then fall back to a window
 * or an alert. The dialogs put together here do not block the caller and delete themselves when
 * closed, so whatever their handlers capture by reference must outlive them.
 */
#include "LWApplicationHelpActions.h"

#include "Alert.h"
#include "BundleInfo.h"
#include "LWApplicationContext.h"
#include "LWFlashcardsDocument.h"
#include "LWMainBundleStrings.h"
#include "LWProblemReportData.h"
#include "UserDefaults.h"

#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

bool LWOpenLocalizedURL(const QString& key)
{
    const QString text = LWMainBundleLocalizedString(key);
    const QUrl url(text, QUrl::StrictMode);
    // A text equal to its key counts as a missing entry. Limiting the scheme to http and https
    // keeps other kinds of address, such as file:, from reaching the desktop's URL handler.
    if (text.isEmpty() || text == key || !url.isValid()
        || (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http")))
        return false;
    return QDesktopServices::openUrl(url);
}

bool LWOpenKeyboardShortcutsReference(const QString& folder, const std::function<bool(const QUrl&)>& open)
{
    QFile page(QStringLiteral(":/help/shortcuts.html"));
    // An empty folder is refused because QDir would take it for the current directory and the copy
    // would land there.
    if (folder.isEmpty() || !page.open(QIODevice::ReadOnly))
        return false;
    // The default application cannot read compiled-in resources: it gets a copy in a folder of ours.
    const QString path = QDir(folder).filePath(QStringLiteral("shortcuts.html"));
    QFile copy(path);
    // Truncating lets a repeated call reuse the same file without leaving the tail of a longer
    // earlier copy.
    if (!copy.open(QIODevice::WriteOnly | QIODevice::Truncate) || copy.write(page.readAll()) < 0)
        return false;
    // Closing flushes the buffered text, so the other program finds the whole page on disk.
    copy.close();
    const QUrl url = QUrl::fromLocalFile(path);
    return open ? open(url) : QDesktopServices::openUrl(url);
}

QWidget* LWShowKeyboardShortcuts(
    QWidget* parent, const std::optional<QString>& folder, const std::function<bool(const QUrl&)>& open)
{
    // Without a folder, or when the copy cannot be written or opened, the page is shown in the
    // dialog below, read straight from the resource. nullptr is also the result when that resource
    // cannot be read.
    if (folder && LWOpenKeyboardShortcutsReference(*folder, open))
        return nullptr;
    QFile page(QStringLiteral(":/help/shortcuts.html"));
    if (!page.open(QIODevice::ReadOnly))
        return nullptr;
    auto* window = new QDialog(parent);
    // The returned pointer is valid only until the user closes the window; a caller that keeps it
    // needs a guarded pointer.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(QObject::tr("Keyboard Shortcuts"));
    auto* layout = new QVBoxLayout(window);
    auto* text = new QTextBrowser(window);
    text->setHtml(QString::fromUtf8(page.readAll()));
    layout->addWidget(text);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, window);
    // The Close button has the reject role, so its click arrives as rejected, not accepted.
    QObject::connect(buttons, &QDialogButtonBox::rejected, window, &QDialog::reject);
    layout->addWidget(buttons);
    window->resize(560, 640);
    window->show();
    return window;
}

void LWOpenLocalizedURLOrTell(const QString& key, QWidget* parent)
{
    if (LWOpenLocalizedURL(key))
        return;
    const QString address = LWMainBundleLocalizedString(key);
    AlertContent content;
    content.messageText = QObject::tr("The page could not be opened.");
    content.informativeText
        = QObject::tr("No program on this computer opens web pages. The page is at %1.").arg(address);
    beginAlertSheet(makeAlert(content, parent));
}

QString LWCheckForUpdatesText()
{
    return QObject::tr("%1 is installed and updated by your system's package manager. Use your "
                       "distribution's software updater to get its newest version.")
        .arg(BundleInfo::name());
}

void LWCheckForUpdates(QWidget* parent)
{
    auto* box = new QMessageBox(
        QMessageBox::Information, QObject::tr("Check for Updates"), LWCheckForUpdatesText(), QMessageBox::Ok, parent);
    // open() returns at once, so the box lives on the heap and deletes itself after the user's
    // answer.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

void LWStoreDueCardsTag(UserDefaults& defaults, const QString& text)
{
    // Only the ends are trimmed; inner white space stays, so "  due  cards " is stored as "due
    // cards".
    defaults.setString(LWFlashcardsDocument::kPreferredTagForDecksWithUnstudiedCardsKey, text.trimmed());
}

void LWShowDueCardsTagPreference(UserDefaults& defaults, QWidget* parent)
{
    auto* dialog = new QDialog(parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(LWMainBundleLocalizedString(QStringLiteral("TagPrefsTitle")));
    // The label, the field and the buttons are made without a parent; the dialog becomes their
    // owner when its layout takes them in below.
    auto* message = new QLabel(LWMainBundleLocalizedString(QStringLiteral("TagPrefsMessage")));
    message->setWordWrap(true);
    auto* field = new QLineEdit;
    field->setFixedSize(260, 22);
    field->setPlaceholderText(LWMainBundleLocalizedString(QStringLiteral("TagPrefsPlaceholder")));
    // A preference that was never set gives an empty field, in which the placeholder shows.
    field->setText(
        defaults.stringForKey(LWFlashcardsDocument::kPreferredTagForDecksWithUnstudiedCardsKey).value_or(QString()));
    auto* buttons = new QDialogButtonBox;
    // As the default button, OK is also triggered by Return in the field.
    buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(LWMainBundleLocalizedString(QStringLiteral("Cancel")), QDialogButtonBox::RejectRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    // Only accepting writes the preference; Cancel and closing the dialog end in rejected. The
    // handler runs after this function has returned: the field still exists as the dialog's child,
    // but the defaults must still be alive.
    QObject::connect(
        dialog, &QDialog::accepted, dialog, [&defaults, field] { LWStoreDueCardsTag(defaults, field->text()); });
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(message);
    layout->addWidget(field);
    layout->addWidget(buttons);
    dialog->open();
}

QString LWAboutText()
{
    const QString name = BundleInfo::name();
    const QString version = BundleInfo::string(QStringLiteral("CFBundleShortVersionString")).value_or(QString());
    const QString copyright = BundleInfo::string(QStringLiteral("NSHumanReadableCopyright")).value_or(QString());
    // Passing the four values in one arg() call fills the places in a single pass, so a "%1"
    // inside a value stays as it is. Nothing separates the third and fourth value, so any space or
    // line break between them has to come from the texts themselves.
    return QStringLiteral("%1 %2\n\n%3%4")
        .arg(name, version, copyright,
            LWMainBundleLocalizedString(QStringLiteral("AboutPanelDistributedThroughMacAppStore")));
}

void LWAddHelpActions(QMenu& help, DocumentController& documents, UserDefaults& defaults, QWidget* window,
    const std::function<void()>& showWhatsNew)
{
    // The menu may outlive the window: the guarded pointer then turns null, and the commands run
    // without a parent instead of with a dangling one.
    QPointer<QWidget> target(window);
    // The function is copied into the action. It may be empty, and calling an empty std::function
    // throws, hence the test.
    help.addAction(QObject::tr("What's New"), [showWhatsNew] {
        if (showWhatsNew)
            showWhatsNew();
    });
    help.addAction(QObject::tr("Lernwick Web Site"),
        [target] { LWOpenLocalizedURLOrTell(QStringLiteral("VisitWebsiteURL"), target); });
    help.addAction(
        QObject::tr("User Guide"), [target] { LWOpenLocalizedURLOrTell(QStringLiteral("UserGuideURL"), target); });
    // The folder is asked for when the item is chosen, not when the menu is built.
    help.addAction(QObject::tr("Keyboard Shortcuts"),
        [target] { LWShowKeyboardShortcuts(target, LWSessionTemporaryDirectoryPath()); });
    help.addAction(QObject::tr("Check for Updates…"), [target] { LWCheckForUpdates(target); });
    help.addSeparator();
    // The defaults here and the documents in the next item are held by reference, so both must
    // outlive the menu's actions.
    help.addAction(QObject::tr("Tag for Decks with Due Cards…"),
        [&defaults, target] { LWShowDueCardsTagPreference(defaults, target); });
    help.addAction(QObject::tr("Report a Problem…"), [&documents, target] { LWStartProblemReport(documents, target); });
    help.addSeparator();
    QAction* about = help.addAction(QObject::tr("About Lernwick"),
        [target] { QMessageBox::about(target, QObject::tr("About %1").arg(BundleInfo::name()), LWAboutText()); });
    // With an explicit role Qt need not guess from the item's text; on macOS the role moves it to
    // the application menu.
    about->setMenuRole(QAction::AboutRole);
}
