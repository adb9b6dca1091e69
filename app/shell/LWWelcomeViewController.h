#pragma once
// LWWelcomeViewController: the welcome page of the canvas window. It lists the decks the user opened
// recently, each with its cover, and offers to open one of them, to open another deck file, to make a
// new deck or to open a copy of the sample deck. Every action that leaves the page completes it (the
// welcome page is the last page of its canvas, so the canvas closes), at most once per page.
//
// Loading: when the page first shows, the recent decks' details and covers are made on a background
// thread; a loading view replaces the list only when that takes longer than 0.5 s, and a placeholder
// shows when there are no recent decks. Recent decks whose file has gone are listed greyed out. The
// list is not refreshed while the page shows.
//
// The close button and the show-again check box (bound to the user default LWShowWelcomeRecentDecks)
// fade in while the pointer is over the page and out when it leaves.
//
// Documents are opened through LWWelcomeDocumentActions, in this order with the completion:
// openSelectedDeck opens, then completes; openAnotherDeck, makeNewDeck and openSampleCards complete,
// then act; closeWelcomeWindow only completes.
//
// Ownership: the actions object and the user defaults are not owned and must outlive the page.
// Configure the page (setters below) before it loads. Main thread only.

#include "LWCanvasEmbeddedViewController.h"
#include "LWOneShotTimer.h"
#include "LWWelcomeRecentDecksModel.h"
#include "_LWRecentItem.h"

#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class LWWelcomeDocumentActions;
class QAbstractButton;
class QCheckBox;
class QLabel;
class QListView;
class QPropertyAnimation;
class QPushButton;
class QStackedWidget;
class UserDefaults;

class LWWelcomeViewController : public LWCanvasEmbeddedViewController {
    Q_OBJECT
public:
    static inline const QString kShowWelcomeRecentDecksKey = QStringLiteral("LWShowWelcomeRecentDecks");
    static constexpr std::chrono::milliseconds kLoadingViewDelay { 500 };

    // wantsBackground NO (the page draws its own background); canUserCloseWindow stays NO until set.
    explicit LWWelcomeViewController(
        LWWelcomeDocumentActions* actions, UserDefaults& defaults, QWidget* parent = nullptr);
    ~LWWelcomeViewController() override;

    // --- Configuration, before the page loads

    // Replaces the page's title.
    void setCustomTitle(std::optional<QString> title) { m_customTitle = std::move(title); }
    const std::optional<QString>& customTitle() const { return m_customTitle; }
    // Replaces the version line.
    void setCustomSubtitle(std::optional<QString> subtitle) { m_customSubtitle = std::move(subtitle); }
    const std::optional<QString>& customSubtitle() const { return m_customSubtitle; }
    // The recent deck paths, most recent first; the shared document controller's list when not set.
    void setRecentDocumentPaths(QStringList paths) { m_recentDocumentPaths = std::move(paths); }
    // Makes the delay of the loading view (QTimer when not set).
    void setTimerFactory(LWOneShotTimerFactory factory) { m_timerFactory = std::move(factory); }
    // Makes the cover pictures on the loading thread (LWDeckThumbnailProvider when not set).
    void setThumbnailMaker(_LWRecentItem::ThumbnailMaker maker) { m_thumbnailMaker = std::move(maker); }
    // Where the copy of the sample deck is written (the session's temporary folder; the system's
    // temporary folder when not set).
    void setSampleCopyFolder(QString folder) { m_sampleCopyFolder = std::move(folder); }

    // --- State and parts of the page

    const QList<_LWRecentItem>& recentDecks() const { return m_model->recentDecks(); }
    QListView* tableView() const { return m_tableView; }
    QWidget* noRecentDecksPlaceholderView() const { return m_noRecentDecksPlaceholderView; }
    QWidget* loadingView() const { return m_loadingView; }
    QLabel* titleTextField() const { return m_titleTextField; }
    QLabel* subTitleTextField() const { return m_subTitleTextField; }
    QAbstractButton* closeButton() const { return m_closeButton; }
    QCheckBox* showAgainCheckbox() const { return m_showAgainCheckbox; }
    QPushButton* openAnotherDeckButton() const { return m_openAnotherDeckButton; }
    // "New deck": Return activates it, except in the list, where Return opens the selected deck.
    QPushButton* defaultButton() const { return m_newDeckButton; }

    // --- Forwarded by the canvas: fade the close button and the check box in and out
    bool mouseDidEnter() override;
    bool mouseDidExit() override;

public slots:
    // Opens the first selected deck, then completes; nothing happens without a selection.
    void openSelectedDeck();
    // Completes, then shows the open panel.
    void openAnotherDeck();
    // Completes, then makes a new untitled deck.
    void makeNewDeck();
    // Completes, then opens an untitled copy of the sample deck (failures are logged, nothing shows).
    void openSampleCards();
    // Completes.
    void closeWelcomeWindow();

protected:
    void viewDidLoad() override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QWidget* makeSideColumn();
    QWidget* makeRecentDecksList();
    void _showLoadingView();
    void _asyncLoadDetailsForRecentDeckURLs(
        const QStringList& paths, std::function<void(QList<_LWRecentItem>)> completion);
    void recentDecksDidLoad(QList<_LWRecentItem> items);
    // Marks the page completed; false when it already was.
    bool beginCompleting();
    void fadeOptionalControls(double opacity);
    void showAgainToggled(bool checked);
    void userDefaultChanged(const QString& key);

    LWWelcomeDocumentActions* m_actions;
    UserDefaults& m_defaults;
    std::optional<QString> m_customTitle;
    std::optional<QString> m_customSubtitle;
    std::optional<QStringList> m_recentDocumentPaths;
    LWOneShotTimerFactory m_timerFactory;
    _LWRecentItem::ThumbnailMaker m_thumbnailMaker;
    QString m_sampleCopyFolder;
    std::unique_ptr<LWOneShotTimer> m_loadingTimer;
    bool m_didComplete = false;

    LWWelcomeRecentDecksModel* m_model;
    QStackedWidget* m_listStack = nullptr;
    QListView* m_tableView = nullptr;
    QWidget* m_noRecentDecksPlaceholderView = nullptr;
    QWidget* m_loadingView = nullptr;
    QLabel* m_titleTextField = nullptr;
    QLabel* m_subTitleTextField = nullptr;
    QAbstractButton* m_closeButton = nullptr;
    QCheckBox* m_showAgainCheckbox = nullptr;
    QPushButton* m_openAnotherDeckButton = nullptr;
    QPushButton* m_newDeckButton = nullptr;
    QList<QPropertyAnimation*> m_fadeAnimations; // of the close button and the check box
};
