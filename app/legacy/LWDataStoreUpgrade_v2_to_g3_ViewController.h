#pragma once
// LWDataStoreUpgrade_v2_to_g3_ViewController: the canvas page that turns the second version's study
// decks (the "decks" folder) into deck documents, in three steps:
//  1. Finding: lists the decks found, with "Continue", "Skip for Now" (the page ends; it comes back
//     at the next launch) and "Don't Ask Again" (the page ends and launches stop offering this folder; the
//     decks stay where they are, and File ▸ Import Old Deck Library… still converts them);
//  2. Choosing: the folder the documents go to (remembered under LWg3UpgradeLocalOutputFolderPath);
//  3. Converting: each deck in turn (LWg3UpgradeRun on a worker thread), marked ✓ or ✗; the originals
//     go to a backup folder in the application-data folder. When any deck failed, an alert names
//     each one with the reason and "decks" keeps its name; otherwise "decks" takes its upgraded name.
//     The last button opens the output folder and ends the page.
//
// Linux has no cloud containers or bookmarks: only local decks are found and only the path is
// remembered. The folder panel, the opening of folders and the recent-documents list are seams that
// tests replace. Main thread, except the scan and the conversion.

#include "LWCanvasEmbeddedViewController.h"
#include "LWg3UpgradeRun.h"

#include <QFutureWatcher>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class LWDotsProgressView;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTableWidget;
class UserDefaults;

class LWDataStoreUpgrade_v2_to_g3_ViewController : public LWCanvasEmbeddedViewController {
    Q_OBJECT
public:
    static inline const QString kLocalOutputFolderBookmarkDataKey = QStringLiteral("LWg3UpgradeLocalOutputFolderBookmarkData");
    static inline const QString kLocalOutputFolderPathKey = QStringLiteral("LWg3UpgradeLocalOutputFolderPath");
    // Set by earlier builds' "Don't Ask Again" for every library; still read for the application's own.
    static inline const QString kStopAskingKey = QStringLiteral("LWg3UpgradeStopAsking");
    // "Don't Ask Again": the "decks" folders no longer offered, each on its own (an imported folder
    // declined does not hide the application's own decks).
    static inline const QString kStopAskingFoldersKey = QStringLiteral("LWg3UpgradeStopAskingFolders");

    // Whether launching offers the upgrade: the legacy "decks" folder exists and the user did not
    // ask to stop for it.
    static bool needsToUpgrade(const UserDefaults& defaults);
    static bool needsToUpgrade();

    // `applicationDataPath` receives the backup folder; `decksPath` is the folder of study decks.
    LWDataStoreUpgrade_v2_to_g3_ViewController(
        UserDefaults& defaults, QString applicationDataPath, QString decksPath, QWidget* parent = nullptr);
    ~LWDataStoreUpgrade_v2_to_g3_ViewController() override;

    qint64 numberOfPrefixDots() const { return m_numberOfPrefixDots; }
    void setNumberOfPrefixDots(qint64 count) { m_numberOfPrefixDots = count; }
    bool hadErrorShowAgainNextTime() const { return m_hadErrorShowAgainNextTime; }
    const QList<LWg3UpgradeDeckEntry>& stepOneTableEntries() const { return m_entries; }
    const std::optional<QString>& localOutputFolderPath() const { return m_localOutputFolderPath; }
    LWg3UpgradeRun& run() { return *m_run; }

    // Seams: the folder panel (nothing when cancelled), opening a folder, noting a recent document.
    void setFolderChooser(std::function<std::optional<QString>(QWidget* parent, const QString& start)> chooser)
    {
        m_chooseFolder = std::move(chooser);
    }
    void setFolderOpener(std::function<void(const QString&)> opener) { m_openFolder = std::move(opener); }
    void setRecentDocumentNoter(std::function<void(const QString&)> noter) { m_noteRecent = std::move(noter); }

    // The page's parts, for the canvas and tests.
    QStackedWidget* tabView() const { return m_tabView; }
    QPushButton* stepOneActionButton() const { return m_stepOneActionButton; }
    QPushButton* skipForNowButton() const { return m_skipButton; }
    QPushButton* stopAskingButton() const { return m_stopAskingButton; }
    QPushButton* chooseOutputFolderButton() const { return m_chooseOutputFolderButton; }
    QPushButton* stepTwoActionButton() const { return m_stepTwoActionButton; }
    QPushButton* stepThreeActionButton() const { return m_stepThreeActionButton; }
    QTableWidget* stepThreeTableView() const { return m_stepThreeTableView; }
    QLabel* stepThreeOutputFolderTextField() const { return m_stepThreeOutputFolderTextField; }
    LWDotsProgressView* dotProgress(int step) const { return m_dots[step]; }

    // The button actions.
    void showStepTwo();
    void chooseOutputFolder();
    void showStepThree();
    void showOutputFolderInFinder();
    void skipForNow();
    void stopAsking();

signals:
    // Step 1 found what there is (the entries are set).
    void scanFinished();
    // Step 3 ended (alert shown when something failed).
    void conversionFinished(bool failed);

protected:
    void viewDidLoad() override;
    void showEvent(QShowEvent* event) override;

private:
    void _beginStepOne();
    void fillTable(QTableWidget* table);
    void updateRow(qsizetype index);
    void conversionDone(bool failed);

    UserDefaults& m_defaults;
    QString m_applicationDataPath;
    std::unique_ptr<LWg3UpgradeRun> m_run;
    qint64 m_numberOfPrefixDots = 0;
    bool m_hadErrorShowAgainNextTime = false;
    bool m_stepOneStarted = false;
    QList<LWg3UpgradeDeckEntry> m_entries;
    std::optional<QString> m_localOutputFolderPath;

    std::function<std::optional<QString>(QWidget*, const QString&)> m_chooseFolder;
    std::function<void(const QString&)> m_openFolder;
    std::function<void(const QString&)> m_noteRecent;

    QStackedWidget* m_tabView = nullptr;
    QPushButton* m_stepOneActionButton = nullptr;
    QPushButton* m_skipButton = nullptr;
    QPushButton* m_stopAskingButton = nullptr;
    QWidget* m_stepOneStatusBox = nullptr;
    QTableWidget* m_stepOneTableView = nullptr;
    QPushButton* m_chooseOutputFolderButton = nullptr;
    QLabel* m_outputFolderName = nullptr;
    QPushButton* m_stepTwoActionButton = nullptr;
    QLabel* m_stepThreeOutputFolderTextField = nullptr;
    QTableWidget* m_stepThreeTableView = nullptr;
    QPushButton* m_stepThreeActionButton = nullptr;
    LWDotsProgressView* m_dots[3] = { nullptr, nullptr, nullptr };

    QFutureWatcher<std::pair<QList<LWg3UpgradeDeckEntry>, bool>> m_scanWatcher;
    QFutureWatcher<bool> m_convertWatcher;
};
