#pragma once
// LWDataStoreUpgrade_v1_to_v2_WindowController: the small window with a progress bar that start-up
// runs modally, before any other window, while the first-version deck library becomes study-deck
// packages (LWDataStoreUpgradeV1ToV2 does the work on a worker thread). The work starts once, when
// the window is first shown; the window closes itself when the work is done, or after its failure
// alert, which names every deck that could not be converted with the reason.
//
// When decks fail, the alert offers "Skip for Now" (the next start tries again) and "Don't Ask Again"
// (start-up no longer converts that library; File ▸ Import Old Deck Library… still does).
//
// The progress bar shows each deck's progress, and turns indeterminate when a second passes without
// news (a large deck). Main thread, except the work. The window does not close while the work runs.

#include "LWDataStoreUpgradeV1ToV2.h"

#include <QDialog>
#include <QFutureWatcher>
#include <QTimer>
#include <optional>

class QProgressBar;
class UserDefaults;

class LWDataStoreUpgrade_v1_to_v2_WindowController : public QDialog {
    Q_OBJECT
public:
    // "Don't Ask Again": the application-data folders whose first-version library start-up leaves alone.
    static inline const QString kStopAskingFoldersKey = QStringLiteral("LWDataStoreUpgradeV1StopAskingFolders");
    // Whether start-up was asked to leave the library in this application-data folder alone.
    static bool isDeclined(const UserDefaults& defaults, const QString& versionOneApplicationDataFolderPath);

    explicit LWDataStoreUpgrade_v1_to_v2_WindowController(QWidget* parent = nullptr);
    ~LWDataStoreUpgrade_v1_to_v2_WindowController() override;

    // Where "Don't Ask Again" is kept; the standard defaults unless set.
    void setDefaults(UserDefaults* defaults) { m_defaults = defaults; }

    void setVersionOneApplicationDataFolderPath(const QString& path) { m_versionOnePath = path; }
    void setVersionTwoDeckDocumentsStorePath(const QString& path) { m_versionTwoPath = path; }
    const QString& versionOneApplicationDataFolderPath() const { return m_versionOnePath; }
    const QString& versionTwoDeckDocumentsStorePath() const { return m_versionTwoPath; }
    qint64 percentComplete() const { return m_percentComplete; }
    QProgressBar* progressIndicator() const { return m_progressIndicator; }
    // The outcome, once the work has finished.
    const std::optional<LWDataStoreUpgradeV1ToV2::Result>& result() const { return m_result; }

    void updatePercentComplete(qint64 percent);
    // The alert's message for the decks that failed ("DataStoreUpgradeDetailedReopenMessageFormat"
    // with one line per deck and its reason), or the general one.
    static QString failureMessage(const LWDataStoreUpgradeV1ToV2::Result& result, const QString& storePath);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

public slots:
    // Escape and the window's close button both end here: ignored while the work runs.
    void reject() override;

private:
    void startOnce();
    void finished();
    void _makeIndeterminate();

    UserDefaults* m_defaults = nullptr;
    QString m_versionOnePath;
    QString m_versionTwoPath;
    qint64 m_percentComplete = 0;
    QProgressBar* m_progressIndicator;
    QTimer m_indeterminateTimer;
    bool m_started = false;
    bool m_running = false;
    QFutureWatcher<LWDataStoreUpgradeV1ToV2::Result> m_watcher;
    std::optional<LWDataStoreUpgradeV1ToV2::Result> m_result;
};
