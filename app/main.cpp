// Lernwick: starts the application.
#include "BundleInfo.h"
#include "LWAppDelegate.h"
#include "DocumentController.h"
#include "LWApplicationUI.h"
#include "LWCardsPageWebView.h"
#include "LWCommandLine.h"
#include "LWCoverRegistration.h"
#include "LWCurrentDeckWindow.h"
#include "LWFindPanelRegistration.h"
#include "LWDeckViewRegistry.h"
#include "LWRatingsViewRegistration.h"
#include "LWStudyScreenRegistration.h"
#include "AvahiServiceBrowser.h"
#include "LWRemoteControlRegistration.h"
#include "RemoteControlNetworkReceiver.h"
#include "LWTableOfContentsViewController.h"
#include "LWFlashcardsDocument.h"
#include "SingleInstance.h"
#include "UntitledAutosave.h"
#include "LWWebRendering.h"
#include "LWWebSchemes.h"
#include "UserDefaults.h"
#include "PMExceptionReportingApplication.h"

#include <QApplication>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

// Qt aborts with a terse message when it finds no display; say what is needed instead.
bool displayIsAvailable(int argc, char** argv)
{
    if (!qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        || !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return true;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
            return true;
    return false;
}

void setApplicationIdentity()
{
    QCoreApplication::setApplicationName(BundleInfo::name());
    QCoreApplication::setApplicationVersion(
        BundleInfo::string(QStringLiteral("CFBundleShortVersionString")).value_or(QString()));
    QGuiApplication::setApplicationDisplayName(
        BundleInfo::string(QStringLiteral("CFBundleDisplayName")).value_or(BundleInfo::name()));
    // "com.lernwick.Lernwick" names the organisation "lernwick.com".
    QStringList domain = BundleInfo::identifier().split(QLatin1Char('.'));
    if (domain.size() > 1) {
        domain.removeLast();
        std::reverse(domain.begin(), domain.end());
        QCoreApplication::setOrganizationDomain(domain.join(QLatin1Char('.')));
    }
    // The desktop entry (packaging/lernwick.desktop): Wayland compositors match windows to it.
    QGuiApplication::setDesktopFileName(QStringLiteral("lernwick"));
}

QStringList rawArguments(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return arguments;
}

// Help and version go to standard output, a mistake to standard error (`errorDescriptor`).
int finishWithoutRunning(const LWCommandLine& commandLine, int errorDescriptor = STDERR_FILENO)
{
    const QByteArray text = commandLine.output.toLocal8Bit();
    if (commandLine.action == LWCommandLine::Action::Fail) {
        if (::write(errorDescriptor, text.constData(), size_t(text.size())) < 0)
            return commandLine.exitCode();
    } else {
        std::fputs(text.constData(), stdout);
    }
    return commandLine.exitCode();
}

} // namespace

int main(int argc, char** argv)
{
    // Help and version answer before anything is set up, with or without a display. A mistake may
    // still be one of Qt's own options ("-platform"): that waits until the QApplication took them.
    setApplicationIdentity();
    const LWCommandLine early = LWParseCommandLine(rawArguments(argc, argv));
    if (early.action == LWCommandLine::Action::ShowHelp || early.action == LWCommandLine::Action::ShowVersion)
        return finishWithoutRunning(early);

    if (!displayIsAvailable(argc, argv)) {
        if (early.action == LWCommandLine::Action::Fail)
            return finishWithoutRunning(early);
        std::fputs("Lernwick needs a desktop session: neither DISPLAY nor WAYLAND_DISPLAY is set.\n"
                   "Start it from a graphical session, or set QT_QPA_PLATFORM (for example to offscreen).\n",
            stderr);
        return 1;
    }

    // Avahi's DNS-SD compatibility library would otherwise warn on every start.
    qputenv("AVAHI_COMPAT_NOWARN", "1");
    // QtWebEngine needs its schemes and shared OpenGL contexts before the QApplication exists.
    LWRegisterWebSchemes();
    // The deck window's card page and study page share one renderer process.
    LWConfigureWebProcessModel();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // Standard error may go to the log file from here on; a mistake on the command line is for the
    // caller to read, where the caller reads standard error.
    const int callerStandardError = ::dup(STDERR_FILENO);
    LWAppDelegate::initialize();

    // Exceptions escaping an event handler are reported (and land in a problem report) instead of
    // ending the application.
    PMExceptionReportingApplication app(argc, argv);
    const LWCommandLine commandLine = LWParseCommandLine(QCoreApplication::arguments());
    if (commandLine.action != LWCommandLine::Action::Run)
        return finishWithoutRunning(commandLine, callerStandardError < 0 ? STDERR_FILENO : callerStandardError);
    if (callerStandardError >= 0)
        ::close(callerStandardError);
    // The delegate decides what happens when the last window closes.
    QApplication::setQuitOnLastWindowClosed(false);

    // One running instance per user: a later start hands its files and addresses over and ends.
    SingleInstance instance(BundleInfo::identifier());
    Error instanceError;
    const QStringList openArguments = SingleInstance::argumentsForHandOver(commandLine.openArguments);
    if (instance.start(openArguments, &instanceError) == SingleInstance::Outcome::HandedOver)
        return 0;
    // Before the first web view, and only in the instance that shows windows (it asks OpenGL which
    // renderer it has): over a software OpenGL the web views draw faster without it.
    LWChooseWebRendering();

    // Unpacked copies of decks that an earlier run left behind when it crashed.
    LWFlashcardsDocument::removeStaleCachedFilePackages();

    // Deck windows make the card editor, which shows its cards in the web card page.
    LWRegisterCardEditorWithCover(LWDeckViewRegistry::sharedRegistry());
    LWRegisterStudyScreen(LWDeckViewRegistry::sharedRegistry());
    LWRegisterRatingsView(LWDeckViewRegistry::sharedRegistry());
    // The remote control: one receiver for every study screen, made before any deck window. It goes
    // quietly before the windows do, so that no observer hears of it while the process ends.
    RemoteControlNetworkReceiver remoteControlReceiver(AvahiServiceBrowser::factory(), UserDefaults::standard());
    RemoteControlReceiver::setSharedInstance(&remoteControlReceiver);
    LWRegisterRemotePairingSheet();
    LWTableOfContentsViewController::setDefaultCardsPageFactory(
        [](LWDeckTreeController& tree, LWFlashcardsDocument* document, LWCardsPage*& page) -> std::unique_ptr<QWidget> {
            auto view = std::make_unique<LWCardsPageWebView>(tree, document, nullptr);
            page = view.get();
            return view;
        });

    DocumentController& documents = DocumentController::sharedInstance();
    // New decks keep their changes where the next start finds them after a crash.
    documents.setUntitledAutosaveFolder(UntitledAutosave::defaultFolder());
    LWApplicationUI ui(documents, UserDefaults::standard());
    LWAppDelegate delegate(UserDefaults::standard(), ui, ui);
    ui.setAppDelegate(&delegate);
    // The find panel searches the deck window that was active last.
    LWCurrentDeckWindow currentDeck(ui.documentWindowing());
    LWRegisterFindPanel(currentDeck);
    QObject::connect(&instance, &SingleInstance::messageReceived, &delegate, [&ui, &delegate](const QStringList& arguments) {
        // A bare second start asks for the application: show it.
        if (arguments.isEmpty())
            ui.raiseSomeWindow();
        delegate.handleOpenArguments(arguments);
    });
    QObject::connect(&app, &QGuiApplication::lastWindowClosed, &delegate, &LWAppDelegate::lastWindowClosed);
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &delegate, [&documents, &delegate, &remoteControlReceiver] {
        // Whatever is still open saves what it has before the process ends.
        documents.closeAllDocumentsAndWait();
        delegate.applicationWillTerminate();
        remoteControlReceiver.shutDown();
    });

    delegate.applicationWillFinishLaunching();
    // Files and addresses given at launch wait until launching has finished.
    delegate.handleOpenArguments(openArguments);
    // Inside the event loop, so that modal sessions and quitting behave as they do later.
    QTimer::singleShot(0, &delegate, &LWAppDelegate::applicationDidFinishLaunching);
    // New decks a crashed run left unsaved come back as unsaved new decks.
    QTimer::singleShot(0, &ui, [&ui] { ui.reopenUntitledAutosaves(); });
    return app.exec();
}
