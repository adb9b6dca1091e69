// Lernwick: starts the application.
#include "BundleInfo.h"
#include "LWAppDelegate.h"
#include "DocumentController.h"
#include "LWApplicationUI.h"
#include "LWCardsPageWebView.h"
#include "LWTableOfContentsViewController.h"
#include "LWFlashcardsDocument.h"
#include "SingleInstance.h"
#include "UntitledAutosave.h"
#include "LWWebSchemes.h"
#include "UserDefaults.h"

#include <QApplication>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstring>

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

} // namespace

int main(int argc, char** argv)
{
    if (!displayIsAvailable(argc, argv)) {
        std::fputs("Lernwick needs a desktop session: neither DISPLAY nor WAYLAND_DISPLAY is set.\n"
                   "Start it from a graphical session, or set QT_QPA_PLATFORM (for example to offscreen).\n",
            stderr);
        return 1;
    }

    // QtWebEngine needs its schemes and shared OpenGL contexts before the QApplication exists.
    LWRegisterWebSchemes();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    LWAppDelegate::initialize();

    QApplication app(argc, argv);
    setApplicationIdentity();
    // The delegate decides what happens when the last window closes.
    QApplication::setQuitOnLastWindowClosed(false);

    // One running instance per user: a later start hands its files and addresses over and ends.
    SingleInstance instance(BundleInfo::identifier());
    Error instanceError;
    const QStringList openArguments = SingleInstance::argumentsForHandOver(QCoreApplication::arguments().mid(1));
    if (instance.start(openArguments, &instanceError) == SingleInstance::Outcome::HandedOver)
        return 0;

    // Unpacked copies of decks that an earlier run left behind when it crashed.
    LWFlashcardsDocument::removeStaleCachedFilePackages();

    // The card editor shows its cards in the web card page.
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
    QObject::connect(&instance, &SingleInstance::messageReceived, &delegate, [&ui, &delegate](const QStringList& arguments) {
        // A bare second start asks for the application: show it.
        if (arguments.isEmpty())
            ui.raiseSomeWindow();
        delegate.handleOpenArguments(arguments);
    });
    QObject::connect(&app, &QGuiApplication::lastWindowClosed, &delegate, &LWAppDelegate::lastWindowClosed);
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &delegate, [&documents, &delegate] {
        // Whatever is still open saves what it has before the process ends.
        documents.closeAllDocumentsAndWait();
        delegate.applicationWillTerminate();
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
