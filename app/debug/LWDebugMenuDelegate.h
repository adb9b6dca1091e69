#pragma once
// LWDebugMenuDelegate: the actions of the developers' debug menu, which a deck window's menu bar
// carries only while the user default "ShowDebugMenu" is on (LWApplicationUI). No state of its own:
// each action acts on the window it was made for.
//
//   Error Simulator…          the error simulator's window (QVErrorSimulatorWindow)
//   Share Test                fetches the study-session share service once and logs the answer
//   (developer tools)         the tools the application hands in (LWDeveloperCommand), between
//                             separators in the order given; the application gives the cover
//                             editor's: Produce Shadow Icons…, Produce Cover Stylesheet…, Export
//                             Thumbnail Cover Images…
//   Change Window Size…       a sheet asking for a width and a height for the window
//   Reset Release Notes Viewer  forgets which release notes were shown (PMLastReleaseNotesVersion)
//   Reset Message Centre      the message centre forgets its messages, read marks and check day and
//                             fetches the list again at once
//   Emptied When Opened ▸     a submenu whose delegate is this object: its placeholder item (No-op)
//                             is removed each time the submenu is about to be shown, so it opens
//                             empty (a check that menus are updated lazily, as they open)
//
// The share test's service address is the user default LWWebServiceBaseURL (no built-in host): it
// logs and does nothing without one. Its fetch waits at most kShareTestTimeout. Main thread only.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QUrl>
#include <chrono>
#include <functional>
#include <optional>

class PMMessageCenter;
class QMenu;
class QWidget;
class UserDefaults;

// A developer tool that the application gives the debug menu from another part of the program:
// the item's title, and what the item does for the window the menu was made for (null when that
// window is gone).
struct LWDeveloperCommand {
    QString title;
    std::function<void(QWidget* window)> run;
};

class LWDebugMenuDelegate : public QObject {
    Q_OBJECT
public:
    static inline const QString kWebServiceBaseURLKey = QStringLiteral("LWWebServiceBaseURL");
    static inline const QString kLastReleaseNotesVersionKey = QStringLiteral("PMLastReleaseNotesVersion");
    static inline const QString kShareTestDeckTitle = QStringLiteral("字/漢Hellö2 – Start Here");
    static constexpr std::chrono::seconds kShareTestTimeout { 15 };

    // The application's message centre when asked (nullptr while there is none).
    using MessageCenterSource = std::function<PMMessageCenter*()>;

    LWDebugMenuDelegate(
        QWidget* window, UserDefaults& defaults, MessageCenterSource messageCenter = {}, QObject* parent = nullptr);

    // The "Debug" menu with every item, its actions going to this delegate (which it owns); the
    // developer commands are items of their own (see the class comment).
    static QMenu* makeDebugMenu(QWidget* window, UserDefaults& defaults, MessageCenterSource messageCenter,
        QWidget* parent, const QList<LWDeveloperCommand>& developerCommands = {});

    // As the delegate of `menu` (see setAsDelegateOf): removes all its items before it is shown.
    void menuNeedsUpdate(QMenu* menu);
    // Makes this object the delegate of `menu`: menuNeedsUpdate runs each time it is about to be shown.
    void setAsDelegateOf(QMenu* menu);

    void debugNoOp() { }
    void showErrorSimulatorWindow();
    void shareOnFacebook();
    // Runs the command for the window.
    void runDeveloperCommand(const LWDeveloperCommand& command);
    void changeWindowSize();
    void resetReleaseNotesViewer();
    void resetMessageCenter();

    // The share test's address for a base address.
    static QUrl shareTestURL(const QUrl& baseURL);
    // The window size typed into the size sheet: each text's leading integer, 0 without one.
    static QSize windowSizeFromTexts(const QString& width, const QString& height);

private:
    QPointer<QWidget> m_window;
    UserDefaults& m_defaults;
    MessageCenterSource m_messageCenter;
};
