/*
 * Runs the conversion of a first-version deck library on a worker thread behind a progress dialog.
 * The first show event starts the work, and progress reports are posted back to the main thread,
 * where they move the bar and restart the timer that turns it indeterminate. When the future
 * finishes, finished() stores the result and either accepts the dialog or shows the failure alert,
 * whose callbacks close the dialog or record the folder as declined. Both paths must be set before
 * the first show, because the worker gets copies taken at that moment.
 */
#include "LWDataStoreUpgrade_v1_to_v2_WindowController.h"

#include "LWDeckStoreV1.h"
#include "LWLegacyAlerts.h"
#include "LWMainBundleStrings.h"
#include "PMLogger.h"
#include "UserDefaults.h"

#include <QCloseEvent>
#include <QLabel>
#include <QMetaObject>
#include <QPointer>
#include <QProgressBar>
#include <QVBoxLayout>
#include <QtConcurrent>

namespace {

QString text(const char* key)
{
    return LWMainBundleLocalizedString(QString::fromLatin1(key));
}

} // namespace

// Looks the folder up under the key that finished() writes to. The answer matches an earlier
// "Don't Ask Again" only if the caller passes the same defaults that the dialog wrote to.
bool LWDataStoreUpgrade_v1_to_v2_WindowController::isDeclined(
    const UserDefaults& defaults, const QString& versionOneApplicationDataFolderPath)
{
    return LWLegacyFolderIsDeclined(defaults, kStopAskingFoldersKey, versionOneApplicationDataFolderPath);
}

LWDataStoreUpgrade_v1_to_v2_WindowController::LWDataStoreUpgrade_v1_to_v2_WindowController(QWidget* parent)
    : QDialog(parent)
    , m_progressIndicator(new QProgressBar(this))
{
    setWindowTitle(text("DataStoreUpgradeWindowTitle"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("Your decks are being brought over from the earlier version of Lernwick…"), this));
    m_progressIndicator->setRange(0, 100);
    m_progressIndicator->setValue(0);
    layout->addWidget(m_progressIndicator);
    // Single shot: the timer measures the silence since the last report, and
    // updatePercentComplete() restarts it for the next one.
    m_indeterminateTimer.setSingleShot(true);
    m_indeterminateTimer.setInterval(1000);
    connect(&m_indeterminateTimer, &QTimer::timeout, this, &LWDataStoreUpgrade_v1_to_v2_WindowController::_makeIndeterminate);
    // Connected before startOnce() sets the future, so even work that ends at once is noticed.
    connect(&m_watcher, &QFutureWatcher<LWDataStoreUpgradeV1ToV2::Result>::finished, this,
        &LWDataStoreUpgrade_v1_to_v2_WindowController::finished);
}

LWDataStoreUpgrade_v1_to_v2_WindowController::~LWDataStoreUpgrade_v1_to_v2_WindowController()
{
    // Blocks until the worker is done. The worker posts its progress to this object, so the object
    // has to exist for as long as reports can come.
    m_watcher.waitForFinished();
}

void LWDataStoreUpgrade_v1_to_v2_WindowController::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    startOnce();
}

void LWDataStoreUpgrade_v1_to_v2_WindowController::closeEvent(QCloseEvent* event)
{
    // Leaving while decks are written would end the session under the work.
    if (m_running) {
        event->ignore();
        return;
    }
    m_indeterminateTimer.stop();
    QDialog::closeEvent(event);
}

void LWDataStoreUpgrade_v1_to_v2_WindowController::reject()
{
    // QDialog's Escape calls reject(), which hides the window without a close event: the same guard.
    if (m_running)
        return;
    m_indeterminateTimer.stop();
    QDialog::reject();
}

void LWDataStoreUpgrade_v1_to_v2_WindowController::startOnce()
{
    if (m_started)
        return;
    // Not reset afterwards, so hiding and showing the window again does not convert a second time.
    // m_running, in contrast, is cleared by finished().
    m_started = true;
    m_running = true;
    QPointer<LWDataStoreUpgrade_v1_to_v2_WindowController> self(this);
    const QString versionOne = m_versionOnePath;
    const QString versionTwo = m_versionTwoPath;
    m_watcher.setFuture(QtConcurrent::run([self, versionOne, versionTwo] {
        LWDataStoreUpgradeV1ToV2 upgrade(versionOne, versionTwo);
        upgrade.setProgressHandler([self](qint64 percent) {
            // Queued, not blocking: the window stays responsive and never waits for the worker.
            QMetaObject::invokeMethod(
                self.data(), [self, percent] { if (self) self->updatePercentComplete(percent); }, Qt::QueuedConnection);
        });
        return upgrade.run();
    }));
}

void LWDataStoreUpgrade_v1_to_v2_WindowController::updatePercentComplete(qint64 percent)
{
    // A report ends the indeterminate state: the range goes back to 0–100, since
    // _makeIndeterminate() may have set it to 0–0. A report of 40 shows 40 and gives the next one
    // 1000 ms to arrive; a report of 100 leaves the timer stopped.
    m_indeterminateTimer.stop();
    m_percentComplete = percent;
    m_progressIndicator->setRange(0, 100);
    m_progressIndicator->setValue(int(percent));
    if (percent < 100)
        m_indeterminateTimer.start();
}

void LWDataStoreUpgrade_v1_to_v2_WindowController::_makeIndeterminate()
{
    // An empty range of 0 to 0 makes QProgressBar show its busy indicator instead of a percentage.
    m_progressIndicator->setRange(0, 0);
}

QString LWDataStoreUpgrade_v1_to_v2_WindowController::failureMessage(
    const LWDataStoreUpgradeV1ToV2::Result& result, const QString& storePath)
{
    // Tries three sources in turn: the failed decks with their reasons, then the titles still in
    // the old store, then the general text. A deck "French" that failed with "disk full" gives the
    // line "French: disk full".
    QStringList lines;
    for (const LWDataStoreUpgradeV1ToV2::FailedDeck& failed : result.failedDecks)
        lines << QStringLiteral("%1: %2").arg(failed.title, failed.reason);
    if (lines.isEmpty())
        if (const std::optional<QStringList> titles = LWDataStoreUpgradeV1ToV2::_listDeckTitlesStillInOldDataStore(storePath))
            lines = *titles;
    if (lines.isEmpty())
        return text("DataStoreUpgradeGeneralReopenMessage");
    return text("DataStoreUpgradeDetailedReopenMessageFormat").replace(QStringLiteral("%@"), lines.join(QLatin1Char('\n')));
}

void LWDataStoreUpgrade_v1_to_v2_WindowController::finished()
{
    // Cleared before anything below runs, because reject() returns without closing while it is
    // set.
    m_running = false;
    m_indeterminateTimer.stop();
    m_result = m_watcher.result();
    if (m_result->succeeded) {
        updatePercentComplete(100);
        accept();
        return;
    }
    const QString message = failureMessage(*m_result, LWDeckStoreV1::storePathForParentPath(m_versionOnePath));
    // The alert's callbacks may run after this window is gone, so they hold a guarded pointer and
    // do nothing once it is null.
    QPointer<LWDataStoreUpgrade_v1_to_v2_WindowController> self(this);
    LWBeginUpgradeFailureAlert(this, text("DataStoreUpgradeErrorTitle"), text("DataStoreUpgradeErrorSupportButton"), message,
        text("DataStoreUpgradeErrorEmail"),
        [self] {
            if (self)
                self->reject();
        },
        [self] {
            if (!self)
                return;
            PMLOG_INFO(QStringLiteral("Upgrade of the v1 store in %1 not offered again.").arg(self->m_versionOnePath));
            // Without defaults set through setDefaults(), the choice goes to the standard ones.
            // This callback just records the folder; closing the dialog is the other callback's
            // task.
            LWLegacyDeclineFolder(self->m_defaults ? *self->m_defaults : UserDefaults::standard(), kStopAskingFoldersKey,
                self->m_versionOnePath);
        });
}
