// lw_take_screenshot: opens a deck in a deck window on the offscreen platform, lets its card page load
// and saves the window as a PNG image: the screenshot of the AppStream metadata
// (packaging/screenshots/deck-window.png, written by scripts/take-screenshot.sh).
//
// Usage: QT_QPA_PLATFORM=offscreen lw_take_screenshot <deck.flashcards> <output.png> [seconds]
// The deck is copied first (opening a deck may save it); settings go to a scratch folder.

#include "DocumentController.h"
#include "DocumentWindowing.h"
#include "LWApplicationUI.h"
#include "LWCoverRegistration.h"
#include "LWDeckViewRegistry.h"
#include "LWRatingsViewRegistration.h"
#include "LWStudyScreenRegistration.h"
#include "LWWebSchemes.h"
#include "UserDefaults.h"
#include "WindowController.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QPixmap>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <cstdio>

int main(int argc, char** argv)
{
    LWRegisterWebSchemes();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() < 3) {
        std::fprintf(stderr, "usage: lw_take_screenshot DECK.flashcards OUT.png [SECONDS]\n");
        return 2;
    }
    const int seconds = arguments.size() > 3 ? arguments.at(3).toInt() : 8;
    LWRegisterCardEditorWithCover(LWDeckViewRegistry::sharedRegistry());
    LWRegisterStudyScreen(LWDeckViewRegistry::sharedRegistry());
    LWRegisterRatingsView(LWDeckViewRegistry::sharedRegistry());

    QTemporaryDir scratch;
    const QString deck = scratch.filePath(QFileInfo(arguments.at(1)).fileName());
    if (!QFile::copy(arguments.at(1), deck)) {
        std::fprintf(stderr, "lw_take_screenshot: cannot read %s\n", qPrintable(arguments.at(1)));
        return 1;
    }
    UserDefaults defaults(scratch.filePath(QStringLiteral("defaults.json")));
    DocumentController controller(defaults);
    LWApplicationUI ui(controller, defaults);
    ui.openDocumentAtPath(deck);
    const QList<WindowController*> windows = ui.documentWindowing().allWindowControllers();
    if (windows.isEmpty() || !windows.first()->window()) {
        std::fprintf(stderr, "lw_take_screenshot: the deck opened no window\n");
        return 1;
    }
    QPointer<QWidget> window = windows.first()->window();
    window->resize(1200, 760);
    window->show();
    // The card page loads and lays out in the web engine's own processes: give it time, then take the
    // picture while the window is still up.
    bool saved = false;
    QTimer::singleShot(seconds * 1000, &app, [&] {
        saved = window && window->grab().save(arguments.at(2), "PNG");
        QCoreApplication::quit();
    });
    app.exec();
    if (!saved) {
        std::fprintf(stderr, "lw_take_screenshot: cannot write %s\n", qPrintable(arguments.at(2)));
        return 1;
    }
    return 0;
}
