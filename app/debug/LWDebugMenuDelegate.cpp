/*
 * Builds the debug menu and carries out its items. One delegate object, owned by the menu,
 * receives the items' signals. It keeps a guarded pointer to the window and a plain reference to
 * the user defaults, which therefore have to outlive the menu, and it asks for the message centre
 * anew at each reset. The share test waits for its answer in a nested event loop, while the size
 * change is finished in the sheet's callback.
 */
#include "LWDebugMenuDelegate.h"

#include "PMAlertAdditions.h"
#include "PMLogger.h"
#include "PMMessageCenter.h"
#include "PMStringAdditions.h"
#include "QVErrorSimulatorWindow.h"
#include "TextNumbers.h"
#include "UserDefaults.h"

#include <QEventLoop>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

LWDebugMenuDelegate::LWDebugMenuDelegate(
    QWidget* window, UserDefaults& defaults, MessageCenterSource messageCenter, QObject* parent)
    : QObject(parent)
    , m_window(window)
    , m_defaults(defaults)
    , m_messageCenter(std::move(messageCenter))
{
}

QMenu* LWDebugMenuDelegate::makeDebugMenu(QWidget* window, UserDefaults& defaults, MessageCenterSource messageCenter,
    QWidget* parent, const QList<LWDeveloperCommand>& developerCommands)
{
    auto* menu = new QMenu(tr("&Debug"), parent);
    menu->setObjectName(QStringLiteral("debugMenu"));
    // With the menu as parent, the delegate lives exactly as long as the items that call it.
    auto* delegate = new LWDebugMenuDelegate(window, defaults, std::move(messageCenter), menu);
    menu->addAction(tr("Error Simulator…"), delegate, &LWDebugMenuDelegate::showErrorSimulatorWindow);
    menu->addSeparator();
    menu->addAction(tr("Share Test"), delegate, &LWDebugMenuDelegate::shareOnFacebook);
    menu->addAction(tr("Reset Release Notes Viewer"), delegate, &LWDebugMenuDelegate::resetReleaseNotesViewer);
    menu->addAction(tr("Reset Message Centre"), delegate, &LWDebugMenuDelegate::resetMessageCenter);
    if (!developerCommands.isEmpty()) {
        menu->addSeparator();
        // Each action holds its own copy of the command, so the caller's list need not outlive
        // this call.
        for (const LWDeveloperCommand& command : developerCommands)
            menu->addAction(command.title, delegate, [delegate, command] { delegate->runDeveloperCommand(command); });
    }
    menu->addSeparator();
    menu->addAction(tr("Change Window Size…"), delegate, &LWDebugMenuDelegate::changeWindowSize);
    menu->addSeparator();
    QMenu* emptied = menu->addMenu(tr("Emptied When Opened"));
    emptied->setObjectName(QStringLiteral("debugDelegateMenu"));
    emptied->addAction(tr("No-op"), delegate, &LWDebugMenuDelegate::debugNoOp);
    delegate->setAsDelegateOf(emptied);
    return menu;
}

void LWDebugMenuDelegate::menuNeedsUpdate(QMenu* menu)
{
    // Clearing also deletes actions that the menu owns, so the placeholder is gone for good after
    // the first opening.
    if (menu)
        menu->clear();
}

void LWDebugMenuDelegate::setAsDelegateOf(QMenu* menu)
{
    // The guarded pointer turns null if the menu is destroyed, and menuNeedsUpdate accepts null.
    QPointer<QMenu> target(menu);
    connect(menu, &QMenu::aboutToShow, this, [this, target] { menuNeedsUpdate(target); });
}

void LWDebugMenuDelegate::showErrorSimulatorWindow()
{
    QVErrorSimulatorWindow::showSharedWindow();
}

QUrl LWDebugMenuDelegate::shareTestURL(const QUrl& baseURL)
{
    QString base = baseURL.toString(QUrl::FullyEncoded);
    // A base ending in one slash or several gives the same address as one without, since the
    // appended path brings its own.
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    // The title holds a slash, spaces and non-ASCII letters, so it is encoded before it goes into
    // the strictly parsed address. arg() applies to the query literal alone, before the base is
    // joined on; an escape such as %20 in the base is therefore not taken for a placeholder.
    return QUrl(base + QStringLiteral("/fb/study-session/api/share/")
            + QStringLiteral("?st=2&dt=%1&pcm=90&pch=17&tcr=444&e=2&u=5&h=6&lang=en")
                  .arg(pmStringByEncodingAsUrlParameterValue(kShareTestDeckTitle)),
        QUrl::StrictMode);
}

void LWDebugMenuDelegate::shareOnFacebook()
{
    const std::optional<QString> base = m_defaults.stringForKey(kWebServiceBaseURLKey);
    const QUrl baseURL(base.value_or(QString()));
    // A text without a scheme can still be a valid relative QUrl, so validity alone is not enough
    // and the scheme is checked too.
    if (!base || !baseURL.isValid() || (baseURL.scheme() != QStringLiteral("https") && baseURL.scheme() != QStringLiteral("http"))) {
        PMLOG_WARN(QStringLiteral("Share test: no web service address (user default %1).").arg(kWebServiceBaseURLKey));
        return;
    }
    // Waits for the answer, as the test is meant to, but never longer than the time-out.
    QNetworkAccessManager network;
    // The 15 seconds are passed as 15000 milliseconds. A transfer that times out is aborted, which
    // also emits finished, so the loop below ends in that case as well.
    network.setTransferTimeout(int(std::chrono::milliseconds(kShareTestTimeout).count()));
    QNetworkReply* reply = network.get(QNetworkRequest(shareTestURL(baseURL)));
    QEventLoop loop;
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // Clicks and key presses are held back until the loop ends, so the item can't be chosen again
    // while a fetch is under way.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    const QString result = QString::fromUtf8(reply->readAll());
    const QString error = reply->error() == QNetworkReply::NoError ? QStringLiteral("(null)") : reply->errorString();
    // Both texts go in with a single arg() call: with chained calls, a "%2" inside the service's
    // answer would be replaced by the error.
    PMLOG_WARN(QStringLiteral("result: %1 error: %2").arg(result.isEmpty() ? QStringLiteral("(null)") : result, error));
    reply->deleteLater();
}

void LWDebugMenuDelegate::runDeveloperCommand(const LWDeveloperCommand& command)
{
    // Calling an empty std::function throws, so a command without an action does nothing.
    if (command.run)
        command.run(m_window);
}

QSize LWDebugMenuDelegate::windowSizeFromTexts(const QString& width, const QString& height)
{
    return { int(integerValueOfText(width)), int(integerValueOfText(height)) };
}

void LWDebugMenuDelegate::changeWindowSize()
{
    if (!m_window)
        return;
    auto* accessory = new QWidget;
    accessory->setFixedSize(160, 20);
    auto* widthField = new QLineEdit(accessory);
    auto* heightField = new QLineEdit(accessory);
    widthField->setGeometry(0, 0, 60, 20);
    heightField->setGeometry(80, 0, 60, 20);
    widthField->setAccessibleName(tr("Width"));
    heightField->setAccessibleName(tr("Height"));
    QMessageBox* alert = pmAlertWithMessageTextFirstButtonSecondButton(QStringLiteral("Set window size"),
        QStringLiteral("Change Size"), QStringLiteral("Cancel"), QStringLiteral("Enter width and height."));
    pmSetAlertAccessoryView(alert, accessory);
    QPointer<QWidget> window = m_window;
    // The callback captures the guarded window and not this object, so it needs neither the menu
    // nor its delegate to be alive when the sheet is answered. The fields are read only after the
    // first button.
    pmBeginSheetModalForWindow(alert, window, [window, widthField, heightField](QMessageBox*, qint64 code) {
        if (code != kAlertFirstButtonReturn || !window)
            return;
        // The origin stays; the numbers are taken as they are.
        window->resize(windowSizeFromTexts(widthField->text(), heightField->text()));
    });
}

void LWDebugMenuDelegate::resetReleaseNotesViewer()
{
    m_defaults.removeObjectForKey(kLastReleaseNotesVersionKey);
}

void LWDebugMenuDelegate::resetMessageCenter()
{
    // Two cases end here: no source was given, or the source has no message centre at the moment.
    PMMessageCenter* center = m_messageCenter ? m_messageCenter() : nullptr;
    if (!center)
        return;
    // The reset comes before the load, so that the fetch starts from the forgotten state and its
    // messages are not wiped afterwards.
    center->debugReset();
    center->asyncLoadMessages();
}
