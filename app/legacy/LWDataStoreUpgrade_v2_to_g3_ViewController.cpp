/*
 * Leads the user through three pages that find old study decks, ask for an output folder and
 * convert the decks into it. The first show builds the pages and starts a scan on a worker thread;
 * its result fills m_entries and enables the buttons of the first page. Choosing a folder enables
 * the conversion, which runs on a second worker over its own copy of the entries and posts changed
 * rows back to the main thread. A scan error is remembered and makes the final outcome count as
 * failed. The buttons that leave the page end in completePage().
 */
#include "LWDataStoreUpgrade_v2_to_g3_ViewController.h"

#include "LWApplicationFolders.h"
#include "DocumentController.h"
#include "LWDotsProgressView.h"
#include "LWLegacyAlerts.h"
#include "LWMainBundleStrings.h"
#include "PMFileSystem.h"
#include "PMLogger.h"
#include "UserDefaults.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMetaObject>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <QtConcurrent>

namespace {

QString text(const QString& key)
{
    return LWMainBundleLocalizedString(key);
}

// Builds the table used by the first and third pages: the title column takes the spare width, and
// the status column is as wide as its text. It starts without rows; fillTable() sets their number.
QTableWidget* makeTable(QWidget* parent)
{
    auto* table = new QTableWidget(0, 2, parent);
    table->setHorizontalHeaderLabels({ QObject::tr("Deck"), QString() });
    table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    table->verticalHeader()->hide();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    return table;
}

// Hands back the page's layout and its dots through the reference parameters. The dots are created
// here but not yet placed: the caller adds them after its own widgets, so that they end up at the
// bottom.
QWidget* makeStep(QWidget* parent, const QString& heading, LWDotsProgressView*& dots, QVBoxLayout*& layout)
{
    auto* step = new QWidget(parent);
    layout = new QVBoxLayout(step);
    auto* title = new QLabel(heading, step);
    QFont font = title->font();
    font.setPointSizeF(font.pointSizeF() * 1.4);
    font.setBold(true);
    title->setFont(font);
    title->setWordWrap(true);
    layout->addWidget(title);
    dots = new LWDotsProgressView(step);
    dots->setMinimumHeight(16);
    return step;
}

} // namespace

// Four conditions must hold: a legacy decks folder is known, the upgrader finds work in it, the
// general stop flag is unset, and this particular folder has not been declined. The folder is
// tested first because the other checks on it need its path.
bool LWDataStoreUpgrade_v2_to_g3_ViewController::needsToUpgrade(const UserDefaults& defaults)
{
    const std::optional<QUrl> decks = LWApplicationFolders::legacyStudydecksDirectoryURL();
    return decks && LWg3DeckUpgrader(decks->toLocalFile()).needsToUpgrade() && !defaults.boolForKey(kStopAskingKey)
        && !LWLegacyFolderIsDeclined(defaults, kStopAskingFoldersKey, decks->toLocalFile());
}

bool LWDataStoreUpgrade_v2_to_g3_ViewController::needsToUpgrade()
{
    return needsToUpgrade(UserDefaults::standard());
}

// The application data path is copied into its own member and then moved into the run. Members are
// initialised in the order of their declaration, so m_applicationDataPath has to be declared
// before m_run, or it would copy a string already moved from.
LWDataStoreUpgrade_v2_to_g3_ViewController::LWDataStoreUpgrade_v2_to_g3_ViewController(
    UserDefaults& defaults, QString applicationDataPath, QString decksPath, QWidget* parent)
    : LWCanvasEmbeddedViewController(parent)
    , m_defaults(defaults)
    , m_applicationDataPath(applicationDataPath)
    , m_run(std::make_unique<LWg3UpgradeRun>(std::move(applicationDataPath), std::move(decksPath)))
    , m_chooseFolder([](QWidget* window, const QString& start) -> std::optional<QString> {
        const QString folder = QFileDialog::getExistingDirectory(window, tr("Choose a Folder for Your Decks"), start);
        // The dialog returns an empty string when it is cancelled; nullopt lets
        // chooseOutputFolder() tell that from a choice.
        return folder.isEmpty() ? std::nullopt : std::optional<QString>(folder);
    })
    , m_openFolder([](const QString& path) { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); })
    , m_noteRecent([](const QString& path) { DocumentController::sharedInstance().noteNewRecentDocumentURL(path); })
{
    setWantsBackground(true);
    connect(&m_scanWatcher, &QFutureWatcherBase::finished, this, [this] {
        const auto [entries, hadError] = m_scanWatcher.result();
        m_entries = entries;
        // Once set, the flag stays set. It keeps showStepTwo() from deleting the decks folder and
        // sends conversionDone() down its failure branch even if the decks found were converted.
        m_hadErrorShowAgainNextTime = m_hadErrorShowAgainNextTime || hadError;
        fillTable(m_stepOneTableView);
        // The cast relies on viewDidLoad() having put a QLabel into m_stepOneStatusBox.
        if (m_entries.isEmpty()) {
            // Say what was looked for, rather than an empty table.
            static_cast<QLabel*>(m_stepOneStatusBox)
                ->setText(tr("No decks of the earlier version were found in “%1”. There is nothing to bring over.")
                              .arg(QDir::toNativeSeparators(m_run->upgrader().legacyStudydecksDirectoryPath())));
            m_stepOneTableView->hide();
        } else {
            m_stepOneStatusBox->hide();
        }
        // Enabled for an empty list too, since showStepTwo() then closes the page. Declining for
        // good is offered just when there are decks to decline.
        m_stepOneActionButton->setEnabled(true);
        m_stepOneActionButton->setDefault(true);
        m_skipButton->setEnabled(true);
        m_stopAskingButton->setEnabled(!m_entries.isEmpty());
        emit scanFinished();
    });
}

LWDataStoreUpgrade_v2_to_g3_ViewController::~LWDataStoreUpgrade_v2_to_g3_ViewController()
{
    // Both workers must end before the members go. The conversion uses a plain pointer to the run
    // that m_run owns, and would otherwise work on a destroyed object.
    m_scanWatcher.waitForFinished();
    m_convertWatcher.waitForFinished();
}

void LWDataStoreUpgrade_v2_to_g3_ViewController::viewDidLoad()
{
    auto* layout = new QVBoxLayout(this);
    m_tabView = new QStackedWidget(this);
    layout->addWidget(m_tabView);

    QVBoxLayout* one = nullptr;
    QWidget* stepOne = makeStep(m_tabView, tr("Bring your decks from the earlier version of Lernwick"), m_dots[0], one);
    one->addWidget(new QLabel(tr("Each deck becomes a deck document that you can keep in any folder. The originals are kept."), stepOne));
    auto* status = new QLabel(tr("Looking for your decks…"), stepOne);
    // Plain text, because the label later shows a folder path, and characters in it could be taken
    // for markup.
    status->setTextFormat(Qt::PlainText);
    status->setWordWrap(true);
    m_stepOneStatusBox = status;
    one->addWidget(m_stepOneStatusBox);
    m_stepOneTableView = makeTable(stepOne);
    one->addWidget(m_stepOneTableView);
    auto* oneButtons = new QHBoxLayout;
    m_stopAskingButton = new QPushButton(tr("Don't Ask Again"), stepOne);
    m_skipButton = new QPushButton(tr("Skip for Now"), stepOne);
    m_stepOneActionButton = new QPushButton(tr("Continue"), stepOne);
    oneButtons->addWidget(m_stopAskingButton);
    oneButtons->addStretch();
    oneButtons->addWidget(m_skipButton);
    oneButtons->addWidget(m_stepOneActionButton);
    one->addLayout(oneButtons);
    one->addWidget(m_dots[0]);
    m_tabView->addWidget(stepOne);

    QVBoxLayout* two = nullptr;
    QWidget* stepTwo = makeStep(m_tabView, tr("Choose where your decks go"), m_dots[1], two);
    two->addWidget(new QLabel(tr("Choose a folder, for example your Documents folder. Your decks are saved there as "
                                 "deck documents."),
        stepTwo));
    auto* folderRow = new QHBoxLayout;
    m_chooseOutputFolderButton = new QPushButton(tr("Choose Folder…"), stepTwo);
    m_outputFolderName = new QLabel(stepTwo);
    m_outputFolderName->setTextFormat(Qt::PlainText);
    folderRow->addWidget(m_chooseOutputFolderButton);
    folderRow->addWidget(m_outputFolderName, 1);
    two->addLayout(folderRow);
    two->addStretch();
    m_stepTwoActionButton = new QPushButton(tr("Convert Decks"), stepTwo);
    two->addWidget(m_stepTwoActionButton, 0, Qt::AlignRight);
    two->addWidget(m_dots[1]);
    m_tabView->addWidget(stepTwo);

    QVBoxLayout* three = nullptr;
    QWidget* stepThree = makeStep(m_tabView, tr("Converting your decks"), m_dots[2], three);
    // FOLDER is a placeholder that showStepThree() replaces with the name of the chosen folder, so
    // translations have to keep the word as it is.
    m_stepThreeOutputFolderTextField = new QLabel(tr("Your decks are saved as deck documents in the folder “FOLDER”."), stepThree);
    m_stepThreeOutputFolderTextField->setTextFormat(Qt::PlainText);
    m_stepThreeOutputFolderTextField->setWordWrap(true);
    three->addWidget(m_stepThreeOutputFolderTextField);
    m_stepThreeTableView = makeTable(stepThree);
    three->addWidget(m_stepThreeTableView);
    m_stepThreeActionButton = new QPushButton(tr("Show Decks"), stepThree);
    three->addWidget(m_stepThreeActionButton, 0, Qt::AlignRight);
    three->addWidget(m_dots[2]);
    m_tabView->addWidget(stepThree);

    // These buttons wait for their preconditions: the first page's for the scan, "Convert Decks"
    // for a usable folder and "Show Decks" for the end of the conversion. The folder button is
    // left out because it can be used as soon as its page appears.
    for (QPushButton* button : { m_stepOneActionButton, m_skipButton, m_stopAskingButton, m_stepTwoActionButton, m_stepThreeActionButton })
        button->setEnabled(false);
    // The prefix dots stand before the three of this page's steps. With two of them, each row has
    // five dots and the steps select indexes 2, 3 and 4.
    for (int step = 0; step < 3; ++step) {
        m_dots[step]->setNumberOfDots(m_numberOfPrefixDots + 3);
        m_dots[step]->setSelectedDotIndex(m_numberOfPrefixDots + step);
    }
    connect(m_stepOneActionButton, &QPushButton::clicked, this, &LWDataStoreUpgrade_v2_to_g3_ViewController::showStepTwo);
    connect(m_skipButton, &QPushButton::clicked, this, &LWDataStoreUpgrade_v2_to_g3_ViewController::skipForNow);
    connect(m_stopAskingButton, &QPushButton::clicked, this, &LWDataStoreUpgrade_v2_to_g3_ViewController::stopAsking);
    connect(m_chooseOutputFolderButton, &QPushButton::clicked, this, &LWDataStoreUpgrade_v2_to_g3_ViewController::chooseOutputFolder);
    connect(m_stepTwoActionButton, &QPushButton::clicked, this, &LWDataStoreUpgrade_v2_to_g3_ViewController::showStepThree);
    connect(m_stepThreeActionButton, &QPushButton::clicked, this,
        &LWDataStoreUpgrade_v2_to_g3_ViewController::showOutputFolderInFinder);
}

void LWDataStoreUpgrade_v2_to_g3_ViewController::showEvent(QShowEvent* event)
{
    LWCanvasEmbeddedViewController::showEvent(event);
    // Has to come before the scan starts, because the scan's handler fills the table and enables
    // buttons that viewDidLoad() creates.
    loadViewIfNeeded();
    // showEvent runs at every show; the search runs once.
    if (!m_stepOneStarted) {
        m_stepOneStarted = true;
        _beginStepOne();
    }
}

void LWDataStoreUpgrade_v2_to_g3_ViewController::_beginStepOne()
{
    const QString decks = m_run->upgrader().legacyStudydecksDirectoryPath();
    // The worker gets a copy of the path and touches no member. A scan without a list is passed on
    // as an empty list with the error flag set, so it is not mistaken for a folder that holds no
    // decks.
    m_scanWatcher.setFuture(QtConcurrent::run([decks] {
        bool hadError = false;
        std::optional<QList<LWg3UpgradeDeckEntry>> entries = LWg3UpgradeRun::scanForLocalDecks(decks, &hadError);
        return std::make_pair(entries.value_or(QList<LWg3UpgradeDeckEntry> {}), hadError || !entries);
    }));
}

void LWDataStoreUpgrade_v2_to_g3_ViewController::fillTable(QTableWidget* table)
{
    // Table rows and m_entries share their indexes, which updateRow() relies on to find its row.
    table->setRowCount(int(m_entries.size()));
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        table->setItem(int(i), 0, new QTableWidgetItem(m_entries[i].displayTitle()));
        table->setItem(int(i), 1, new QTableWidgetItem(m_entries[i].statusFlag.value_or(QString())));
    }
}

void LWDataStoreUpgrade_v2_to_g3_ViewController::updateRow(qsizetype index)
{
    const LWg3UpgradeDeckEntry& entry = m_entries[index];
    // While a deck is in progress, an old status or failure reason is held back. Afterwards the
    // two are joined: the status "Failed" with the reason "disk full" reads "Failed disk full".
    QString status = entry.isInProgress ? tr("Converting…") : entry.statusFlag.value_or(QString());
    if (entry.failureReason && !entry.isInProgress)
        status += QLatin1Char(' ') + *entry.failureReason;
    m_stepThreeTableView->setItem(int(index), 1, new QTableWidgetItem(status));
    // Keeps the deck being worked on in view when the list is longer than the table.
    m_stepThreeTableView->scrollToItem(m_stepThreeTableView->item(int(index), 1));
    // Runs on the main thread as the rows arrive, so converted decks become recent documents one
    // by one, even if a later deck fails.
    if (entry.wasUpgraded && m_noteRecent && !entry.outputDocumentURL.isEmpty())
        m_noteRecent(entry.outputDocumentURL.toLocalFile());
}

void LWDataStoreUpgrade_v2_to_g3_ViewController::showStepTwo()
{
    if (m_entries.isEmpty()) {
        // An empty "decks" folder goes, rather than being kept under an upgraded name.
        const QString decks = m_run->upgrader().legacyStudydecksDirectoryPath();
        // The folder is deleted only if the scan had no error and nothing at all is left in it,
        // hidden and system files included. If it stays, for example because of a stray hidden
        // file, the run is finished instead and is told whether there was a scan error.
        const bool removed = !m_hadErrorShowAgainNextTime
            && QDir(decks).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot) && QDir().rmdir(decks);
        if (!removed)
            m_run->finish(true, m_hadErrorShowAgainNextTime);
        completePage();
        return;
    }
    m_tabView->setCurrentIndex(1);
    m_chooseOutputFolderButton->setDefault(true);
}

void LWDataStoreUpgrade_v2_to_g3_ViewController::skipForNow()
{
    // Nothing is stored, so needsToUpgrade() gives the same answer next time as long as the folder
    // is unchanged.
    PMLOG_INFO(QStringLiteral("g3: Upgrade of %1 studydecks skipped for now.").arg(m_entries.size()));
    completePage();
}

void LWDataStoreUpgrade_v2_to_g3_ViewController::stopAsking()
{
    PMLOG_INFO(QStringLiteral("g3: Upgrade of %1 studydecks not offered again; the decks stay in %2.")
                   .arg(m_entries.size())
                   .arg(m_run->upgrader().legacyStudydecksDirectoryPath()));
    // Stored by folder under the key that needsToUpgrade() checks, so a library in another folder
    // is still offered. The decks themselves are not touched.
    LWLegacyDeclineFolder(m_defaults, kStopAskingFoldersKey, m_run->upgrader().legacyStudydecksDirectoryPath());
    completePage();
}

void LWDataStoreUpgrade_v2_to_g3_ViewController::chooseOutputFolder()
{
    const QString start = PMFileSystem::documentsFolder().value_or(QDir::homePath());
    const std::optional<QString> folder = m_chooseFolder ? m_chooseFolder(window(), start) : std::nullopt;
    // Cancelling keeps an earlier choice and leaves the convert button as it was.
    if (!folder)
        return;
    const QFileInfo info(*folder);
    // A folder that cannot be written to is refused here, before any deck is converted. The beep
    // is the only response, and an earlier valid choice stays in force.
    if (!info.isDir() || !info.isWritable()) {
        QApplication::beep();
        return;
    }
    m_localOutputFolderPath = info.absoluteFilePath();
    m_outputFolderName->setText(info.fileName());
    m_stepTwoActionButton->setEnabled(true);
    m_stepTwoActionButton->setDefault(true);
    m_defaults.setString(kLocalOutputFolderPathKey, *m_localOutputFolderPath);
}

void LWDataStoreUpgrade_v2_to_g3_ViewController::showStepThree()
{
    if (!m_localOutputFolderPath)
        return;
    // Disabled before the work starts, so a second click cannot launch another conversion beside
    // this one.
    m_stepTwoActionButton->setEnabled(false);
    m_stepThreeOutputFolderTextField->setText(m_stepThreeOutputFolderTextField->text().replace(
        QStringLiteral("FOLDER"), QFileInfo(*m_localOutputFolderPath).fileName()));
    fillTable(m_stepThreeTableView);
    m_tabView->setCurrentIndex(2);

    // The worker changes this list while the main thread shows m_entries. The two meet again in
    // the finished handler, when the worker no longer writes. The shared pointer keeps the list
    // alive for whichever side needs it last.
    auto work = std::make_shared<QList<LWg3UpgradeDeckEntry>>(m_entries);
    QPointer<LWDataStoreUpgrade_v2_to_g3_ViewController> self(this);
    LWg3UpgradeRun* run = m_run.get();
    const QString output = *m_localOutputFolderPath;
    auto* watcher = &m_convertWatcher;
    // Drops a finished handler from an earlier call, which would otherwise run as well and put its
    // old list into m_entries. The new one is connected before the future is set.
    disconnect(watcher, nullptr, this, nullptr);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, work] {
        m_entries = *work;
        conversionDone(!m_convertWatcher.result());
    });
    m_convertWatcher.setFuture(QtConcurrent::run([self, run, work, output] {
        return run->convertEntries(*work, output, [self, work](qsizetype index, LWg3UpgradeRun::EntryEvent) {
            // Copied on the worker thread, so the call posted below carries a snapshot of the
            // entry and does not read the list while the conversion goes on changing it.
            const LWg3UpgradeDeckEntry entry = (*work)[index];
            QMetaObject::invokeMethod(
                self.data(),
                [self, index, entry] {
                    // The call is delivered later from the event queue, so the page is checked
                    // again at that point.
                    if (!self)
                        return;
                    self->m_entries[index] = entry;
                    self->updateRow(index);
                },
                Qt::QueuedConnection);
        });
    }));
}

void LWDataStoreUpgrade_v2_to_g3_ViewController::conversionDone(bool failed)
{
    // Writes the whole status column again from the final entries, so the table is right whatever
    // the single row updates showed last.
    for (qsizetype i = 0; i < m_entries.size(); ++i)
        m_stepThreeTableView->setItem(int(i), 1,
            new QTableWidgetItem(m_entries[i].statusFlag.value_or(QString())
                + (m_entries[i].failureReason ? QLatin1Char(' ') + *m_entries[i].failureReason : QString())));
    const qsizetype upgraded = std::count_if(
        m_entries.cbegin(), m_entries.cend(), [](const LWg3UpgradeDeckEntry& entry) { return entry.wasUpgraded; });
    // Without a backup folder the page text stays as it is, and the failure message below gains a
    // first line saying that the folder could not be made.
    const std::optional<QString> backup = m_run->backupFolderPath();
    if (backup)
        m_stepThreeOutputFolderTextField->setText(m_stepThreeOutputFolderTextField->text() + QLatin1Char(' ')
            + tr("The original decks are kept in “%1”.").arg(*backup));
    if (failed || m_hadErrorShowAgainNextTime) {
        PMLOG_INFO(QStringLiteral("g3: Upgraded only %1 of %2 studydecks.").arg(upgraded).arg(m_entries.size()));
        QStringList lines;
        // Lists the decks that were not converted, with "not converted" standing in where no
        // reason was given. With three of five decks converted, the log says 3 of 5 and the alert
        // names the other two.
        for (const LWg3UpgradeDeckEntry& entry : m_entries)
            if (!entry.wasUpgraded)
                lines << QStringLiteral("%1: %2").arg(entry.title, entry.failureReason.value_or(tr("not converted")));
        if (!backup)
            lines.prepend(tr("The folder for the original decks could not be made in %1.").arg(m_applicationDataPath));
        const QString message = text(QStringLiteral("g3UpgradeErrorMessage")) + QStringLiteral("\n\n") + lines.join(QLatin1Char('\n'));
        LWBeginUpgradeFailureAlert(window(), text(QStringLiteral("g3UpgradeErrorTitle")), text(QStringLiteral("Contact Support")),
            message, text(QStringLiteral("g3UpgradeErrorEmailBody")));
    } else {
        // Reached only when neither the scan nor the conversion reported an error; the failure
        // branch leaves the run unfinished.
        m_run->finish(true, false);
        PMLOG_INFO(QStringLiteral("g3: Upgraded all %1 studydecks.").arg(m_entries.size()));
    }
    // Enabled after a failure too, since some decks may have been converted and this button is the
    // way off the last page.
    m_stepThreeActionButton->setEnabled(true);
    m_stepThreeActionButton->setDefault(true);
    emit conversionFinished(failed || m_hadErrorShowAgainNextTime);
}

void LWDataStoreUpgrade_v2_to_g3_ViewController::showOutputFolderInFinder()
{
    // The page completes even when no folder is opened.
    if (m_localOutputFolderPath && m_openFolder)
        m_openFolder(*m_localOutputFolderPath);
    completePage();
}
