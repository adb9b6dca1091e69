/*
 * Carries out commands that arrive as URLs. The text is split into components, the second one
 * picks the command, and its handler checks the number and form of the rest before acting.
 * Questions, alerts and new documents go through the delegate, while accepted settings are written
 * to the user defaults. The free functions at the end run the settings alert and question as modal
 * dialogs.
 */
#include "LWURLCommandHandler.h"

#include "LWMainBundleStrings.h"
#include "LWUserDefaultsKeys.h"
#include "PMAlertAdditions.h"
#include "PMLogger.h"
#include "PMStringAdditions.h"
#include "TextNumbers.h"
#include "UserDefaults.h"

#include <QApplication>

namespace {

QString describe(const QStringList& components)
{
    return QLatin1Char('(') + components.join(QStringLiteral(", ")) + QLatin1Char(')');
}

} // namespace

LWURLCommandHandler::LWURLCommandHandler(UserDefaults& defaults, LWURLCommandDelegate& delegate)
    : m_defaults(defaults)
    , m_delegate(delegate)
{
}

void LWURLCommandHandler::handleURLEvent(const QString& text)
{
    PMLOG_DEBUG(QStringLiteral("Custom url: %1").arg(text));
    const QStringList components = pmSplitIntoURLComponents(text);
    // The command is component 1, so at least two components must exist before at(1) is read.
    if (components.size() <= 1) {
        PMLOG_WARN(QStringLiteral("Invalid URL: %1").arg(text));
        return;
    }
    // Compared with regard to case: "Settings" ends up in the unsupported branch.
    const QString& command = components.at(1);
    if (command == QLatin1String("settings"))
        _handleSettingsCommand(components);
    else if (command == QLatin1String("downloaddeck"))
        _handleDownloadDeckCommand(components);
    else
        PMLOG_WARN(QStringLiteral("Unsupported custom URL: %1").arg(text));
}

void LWURLCommandHandler::_handleSettingsCommand(const QStringList& components)
{
    // Exactly four are needed: component 2 is the setting's name and component 3 its value, for
    // example "studymodeuseanimations" and "on".
    if (components.size() != 4) {
        PMLOG_WARN(QStringLiteral("Invalid settings URL: %1").arg(describe(components)));
        m_delegate.showSettingsCommandAlert(kInvalidSettingsAlertKey);
        return;
    }
    const QString& name = components.at(2);
    const QString& value = components.at(3);

    // The three settings a link may change, each with the title the question shows.
    std::optional<QString> booleanKey;
    QString title;
    if (name == QLatin1String("studymodeuseanimations")) {
        booleanKey = LWUserDefaultsKeys::kStudyModeUseAnimations;
        title = QCoreApplication::translate("LWURLCommandHandler", "Animations while studying");
    } else if (name == QLatin1String("remotecontrolincludepeertopeer")) {
        booleanKey = LWUserDefaultsKeys::kRemoteIncludePeerToPeer;
        title = QCoreApplication::translate("LWURLCommandHandler", "Remote control over peer-to-peer networks");
    }

    // A key is set only for the two on/off settings, which share this branch; the number has its
    // own below.
    if (booleanKey) {
        // Checked before the question, so that the user is not asked about a value that cannot be
        // stored. Only lower-case "on" and "off" pass.
        if (value != QLatin1String("on") && value != QLatin1String("off")) {
            m_delegate.showSettingsCommandAlert(kInvalidSettingsAlertKey);
            return;
        }
        const bool on = value == QLatin1String("on");
        // A refusal returns before the write and before the closing alert, so it leaves nothing
        // but a log entry.
        if (!m_delegate.askToChangeSetting(title,
                on ? QCoreApplication::translate("LWURLCommandHandler", "On")
                   : QCoreApplication::translate("LWURLCommandHandler", "Off"))) {
            PMLOG_INFO(QStringLiteral("The user kept the setting a link asked to change: %1").arg(name));
            return;
        }
        m_defaults.setBool(*booleanKey, on);
    } else if (name == QLatin1String("numberofleitnerboxes")) {
        // The platform's "integer value" of a text: leading blanks, sign, digits, 0 without any.
        const qint64 boxes = integerValueOfText(value);
        // Shows the parsed number rather than the link's text, so the user agrees to exactly what
        // is stored; a value without digits is shown as 0.
        if (!m_delegate.askToChangeSetting(
                QCoreApplication::translate("LWURLCommandHandler", "Number of Leitner boxes"), QString::number(boxes))) {
            PMLOG_INFO(QStringLiteral("The user kept the setting a link asked to change: %1").arg(name));
            return;
        }
        m_defaults.setInteger(LWUserDefaultsKeys::kNumberOfLeitnerBoxes, boxes);
    } else {
        // An unknown name gets the same alert as a bad value, and returning here keeps the
        // "changed" alert from following it.
        m_delegate.showSettingsCommandAlert(kInvalidSettingsAlertKey);
        return;
    }
    // UserDefaults writes its file with every change: nothing further to synchronise.
    m_delegate.showSettingsCommandAlert(kSettingsChangedAlertKey);
}

void LWURLCommandHandler::_handleDownloadDeckCommand(const QStringList& components)
{
    // The count is tested first because at(2) needs three components. A bad link is only logged
    // here, whereas a bad settings link also shows an alert.
    if (components.size() != 3 || !isValidSharedDeckShortId(components.at(2))) {
        PMLOG_WARN(QStringLiteral("Invalid download deck url components: %1").arg(describe(components)));
        return;
    }
    const QString& identifier = components.at(2);
    PMLOG_DEBUG(QStringLiteral("Downloading deck: %1").arg(identifier));
    Error error;
    Document* document = m_delegate.openUntitledDocumentAndDisplay(&error);
    // Null means that no document could be opened; the error filled in by the delegate is then
    // logged and shown, and no import begins.
    if (!document) {
        PMLOG_WARN(QStringLiteral("Error making new document: %1").arg(error.toString()));
        m_delegate.presentError(error);
        return;
    }
    // Comes last because the import needs the open document to put the cards in.
    m_delegate.beginImportingCardsFromSharedDeck(document, identifier);
}

bool LWURLCommandHandler::isValidSharedDeckShortId(const QString& identifier)
{
    // Between 1 and 64 characters are accepted; the empty text needs its own test, as the loop
    // below would let it through.
    if (identifier.isEmpty() || identifier.size() > 64)
        return false;
    for (const QChar c : identifier) {
        const char16_t u = c.unicode();
        // Spelled-out ASCII ranges, because QChar's own letter test also accepts letters such as
        // "é". Separators such as "/", "." and "%" fail, and so do both halves of a surrogate
        // pair.
        const bool word = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'_';
        if (!word)
            return false;
    }
    return true;
}

void LWRunSettingsCommandAlert(const QString& messageKey)
{
    // Modal, so the call returns only after the alert has been closed.
    runAlertModal(pmAlertWithMessageTextFirstButton(
        LWMainBundleLocalizedString(messageKey), QStringLiteral("&OK"), std::nullopt, QApplication::activeWindow()));
}

bool LWRunSettingsCommandQuestion(const QString& settingTitle, const QString& value)
{
    // The two-argument arg() fills both places in one pass, so a "%1" or "%2" inside the title or
    // value stays as text.
    QMessageBox* alert = pmAlertWithMessageTextFirstButtonSecondButton(
        QCoreApplication::translate("LWURLCommandHandler", "A link asks to change a setting of Lernwick."),
        QCoreApplication::translate("LWURLCommandHandler", "Change Setting"),
        QCoreApplication::translate("LWURLCommandHandler", "Cancel"),
        QCoreApplication::translate("LWURLCommandHandler", "%1: %2").arg(settingTitle, value),
        QApplication::activeWindow());
    // Only the first button, "Change Setting", counts as consent; any other result is a no.
    return runAlertModal(alert) == kAlertFirstButtonReturn;
}
