/*
 * Runs the pairing sheet: a stack of three pages, waiting, pick and paired, that follows the
 * receiver's signals. The constructor builds the pages, and windowDidLoad() shows the current
 * state and connects the signals. Discovered services lead to the pick page, or straight to a
 * connection when the single one found was confirmed earlier; pairing records a chosen device's
 * address and shows the paired page; a stop switches the receiver on again. Because of that last
 * step, observation has to end before the sheet itself switches the receiver off.
 */
#include "RCReceiverConnectionWindowController.h"

#include "Sound.h"

#include "LWMainBundleStrings.h"
#include "LWStudyTexts.h"
#include "LWWifiNetworkName.h"
#include "LocalNetworkAddress.h"
#include "RCAnimationImageView.h"
#include "RemoteControlLog.h"
#include "RemoteControlReceiver.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QResizeEvent>
#include <QHash>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The devices the user confirmed in this run: name -> the address their connection reached.
QHash<QString, QString>& confirmedDevices()
{
    // One table for all sheets, outliving each of them. It holds one address per name, so a later
    // confirmation of the same name replaces the earlier one.
    static QHash<QString, QString> addresses;
    return addresses;
}

// Peer-supplied text is never read as markup.
QLabel* plainLabel(QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

// The object name is the page's key: the show functions find the page by it and selectedTab()
// turns it back into an identifier, so it has to be the untranslated rawText().
QWidget* page(QStackedWidget* stack, const QString& name)
{
    auto* widget = new QWidget(stack);
    widget->setObjectName(name);
    stack->addWidget(widget);
    return widget;
}

} // namespace

QString RCReceiverConnectionWindowController::rawText(TabIdentifier identifier)
{
    switch (identifier) {
    case TabIdentifier::Pick:
        return QStringLiteral("Pick");
    case TabIdentifier::Waiting:
        return QStringLiteral("Waiting");
    case TabIdentifier::Paired:
        return QStringLiteral("Paired");
    }
    return QString();
}

// Compares with rawText(), so the two directions cannot disagree; a text that matches none gives
// nullopt. A new identifier has to be added to this list as well as to the switch.
std::optional<RCReceiverConnectionWindowController::TabIdentifier>
RCReceiverConnectionWindowController::tabIdentifierFromRawText(const QString& text)
{
    for (TabIdentifier identifier : { TabIdentifier::Pick, TabIdentifier::Waiting, TabIdentifier::Paired })
        if (rawText(identifier) == text)
            return identifier;
    return std::nullopt;
}

std::optional<QString> RCReceiverConnectionWindowController::confirmedAddress(const QString& name)
{
    const auto it = confirmedDevices().constFind(name);
    return it == confirmedDevices().cend() ? std::nullopt : std::optional<QString>(*it);
}

void RCReceiverConnectionWindowController::forgetConfirmedDevices()
{
    confirmedDevices().clear();
}

// An empty provider is replaced by the one that asks this machine, so instructions() can call both
// without a test.
RCReceiverConnectionWindowController::RCReceiverConnectionWindowController(RemoteControlReceiver& receiver,
    QWidget* parent, NetworkNameProvider networkName, ConnectivityProvider isConnected)
    : QDialog(parent)
    , m_receiver(&receiver)
    , m_networkName(networkName ? std::move(networkName) : NetworkNameProvider(LWWifiNetworkName))
    , m_isConnected(isConnected ? std::move(isConnected) : ConnectivityProvider(LWIsConnectedToANetwork))
{
    setWindowTitle(tr("Remote Control"));
    auto* layout = new QVBoxLayout(this);
    m_tabView = new QStackedWidget(this);
    layout->addWidget(m_tabView);

    QWidget* pick = page(m_tabView, rawText(TabIdentifier::Pick));
    auto* pickLayout = new QVBoxLayout(pick);
    m_pickPromptTextField = plainLabel(pick);
    m_pickTableView = new QListWidget(pick);
    m_pickTableView->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pickConnectButton = new QPushButton(tr("Connect"), pick);
    auto* pickCancel = new QPushButton(tr("Cancel"), pick);
    auto* pickButtons = new QHBoxLayout;
    pickButtons->addStretch();
    pickButtons->addWidget(pickCancel);
    pickButtons->addWidget(m_pickConnectButton);
    pickLayout->addWidget(m_pickPromptTextField);
    pickLayout->addWidget(m_pickTableView);
    pickLayout->addLayout(pickButtons);

    QWidget* waiting = page(m_tabView, rawText(TabIdentifier::Waiting));
    auto* waitingLayout = new QVBoxLayout(waiting);
    m_waitingInstructionsTextField = plainLabel(waiting);
    m_discoveryProblemTextField = plainLabel(waiting);
    m_rcAnimationView = new RCAnimationImageView(waiting);
    auto* waitingCancel = new QPushButton(tr("Cancel"), waiting);
    auto* waitingButtons = new QHBoxLayout;
    waitingButtons->addStretch();
    waitingButtons->addWidget(waitingCancel);
    waitingLayout->addWidget(m_rcAnimationView, 0, Qt::AlignHCenter);
    waitingLayout->addWidget(m_waitingInstructionsTextField);
    waitingLayout->addWidget(m_discoveryProblemTextField);
    waitingLayout->addLayout(waitingButtons);

    QWidget* paired = page(m_tabView, rawText(TabIdentifier::Paired));
    auto* pairedLayout = new QVBoxLayout(paired);
    m_pairedStatusTextField = plainLabel(paired);
    m_pairedInstructionsTextField = plainLabel(paired);
    auto* disconnectButton = new QPushButton(tr("Disconnect"), paired);
    m_pairedDoneButton = new QPushButton(tr("Done"), paired);
    auto* pairedButtons = new QHBoxLayout;
    pairedButtons->addStretch();
    pairedButtons->addWidget(disconnectButton);
    pairedButtons->addWidget(m_pairedDoneButton);
    pairedLayout->addWidget(m_pairedStatusTextField);
    pairedLayout->addWidget(m_pairedInstructionsTextField);
    pairedLayout->addLayout(pairedButtons);

    connect(pickCancel, &QPushButton::clicked, this, &RCReceiverConnectionWindowController::cancelWaitingSheet);
    connect(waitingCancel, &QPushButton::clicked, this, &RCReceiverConnectionWindowController::cancelWaitingSheet);
    connect(m_pickConnectButton, &QPushButton::clicked, this,
        &RCReceiverConnectionWindowController::connectToSelectedDevice);
    connect(disconnectButton, &QPushButton::clicked, this, &RCReceiverConnectionWindowController::disconnectFromDevice);
    connect(m_pairedDoneButton, &QPushButton::clicked, this, &RCReceiverConnectionWindowController::justCloseSheet);
    // Closing the window any other way (Escape, the window's close button) stops observing too.
    connect(this, &QDialog::finished, this, &RCReceiverConnectionWindowController::stopObserving);
    windowDidLoad();
}

// The labels wrap, so the height needed depends on the width. The minimum follows the need up and
// down, but the window is only ever enlarged here: when a shorter text replaces a longer one, it
// keeps its height. The resize leads back here through resizeEvent(); by then the height suffices
// at the same width, so the recursion ends.
void RCReceiverConnectionWindowController::fitHeightToContents()
{
    QLayout* box = layout();
    if (!box || !box->hasHeightForWidth())
        return;
    // Applies pending layout changes first, such as a label just shown or given a new text.
    box->activate();
    const int needed = box->totalHeightForWidth(width());
    if (needed <= 0)
        return;
    if (minimumHeight() != needed)
        setMinimumHeight(needed);
    if (height() < needed)
        resize(width(), needed);
}

void RCReceiverConnectionWindowController::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    fitHeightToContents();
}

void RCReceiverConnectionWindowController::windowDidLoad()
{
    m_rcAnimationView->awakeFromNib();
    connect(m_pickTableView, &QListWidget::itemSelectionChanged, this,
        &RCReceiverConnectionWindowController::tableViewSelectionDidChange);
    // The signals tell of changes from now on, so the present state is read once here.
    showState();
    if (m_receiver) {
        m_isObserving = true;
        connect(m_receiver, &RemoteControlReceiver::didStop, this,
            &RCReceiverConnectionWindowController::remoteControlReceiverDidStop);
        connect(m_receiver, &RemoteControlReceiver::didBeginPairing, this,
            &RCReceiverConnectionWindowController::remoteControlReceiverDidBeginPairing);
        connect(m_receiver, &RemoteControlReceiver::didPairWithDevice, this,
            &RCReceiverConnectionWindowController::remoteControlReceiverDidPairWithDevice);
        connect(m_receiver, &RemoteControlReceiver::didDiscoverServices, this,
            &RCReceiverConnectionWindowController::remoteControlReceiverDidDiscoverServices);
        connect(m_receiver, &RemoteControlReceiver::didReceiveCommand, this,
            &RCReceiverConnectionWindowController::remoteControlReceiverDidReceiveCommand);
        connect(m_receiver, &RemoteControlReceiver::discoveryProblemChanged, this,
            &RCReceiverConnectionWindowController::showDiscoveryProblem);
    }
    // The animation view is the context object, so the call is dropped if the sheet is destroyed
    // within the half second.
    QTimer::singleShot(500, m_rcAnimationView, &RCAnimationImageView::setupAnimations);
}

std::optional<RCReceiverConnectionWindowController::TabIdentifier>
RCReceiverConnectionWindowController::selectedTab() const
{
    const QWidget* current = m_tabView->currentWidget();
    return current ? tabIdentifierFromRawText(current->objectName()) : std::nullopt;
}

QString RCReceiverConnectionWindowController::instructions() const
{
    // A known network name goes into its own sentence. Without one, connectivity is asked, and the
    // text says whether the machine is on a network at all.
    const std::optional<QString> network = m_networkName();
    QString networkText;
    if (network)
        networkText = LWStudyFormat(
            LWMainBundleLocalizedString(QStringLiteral("RemoteControlConnectedToNetworkFormat")), { *network });
    else if (m_isConnected())
        networkText = LWMainBundleLocalizedString(QStringLiteral("RemoteControlConnectedWithoutNetworkName"));
    else
        networkText = LWMainBundleLocalizedString(QStringLiteral("RemoteControlNetworkNotConnected"));
    QString text = LWMainBundleLocalizedString(QStringLiteral("RemoteControlInstructions"));
    // Replaces in one pass, so a network whose own name contains the placeholder is not expanded
    // again.
    return text.replace(QStringLiteral("NETWORK"), networkText);
}

void RCReceiverConnectionWindowController::showState()
{
    if (m_receiver && m_receiver->isPairedWithDevice())
        showPairedTab();
    else
        showWaitingTab();
}

void RCReceiverConnectionWindowController::showWaitingTab()
{
    m_waitingInstructionsTextField->setText(instructions());
    showDiscoveryProblem();
    m_tabView->setCurrentWidget(m_tabView->findChild<QWidget*>(rawText(TabIdentifier::Waiting)));
    fitHeightToContents();
}

// Runs as a slot and from showWaitingTab(). The label takes no room while hidden, so the height is
// fitted again after each change.
void RCReceiverConnectionWindowController::showDiscoveryProblem()
{
    const std::optional<QString> problem = m_receiver ? m_receiver->discoveryProblem() : std::nullopt;
    m_discoveryProblemTextField->setText(problem.value_or(QString()));
    m_discoveryProblemTextField->setVisible(problem.has_value());
    fitHeightToContents();
}

void RCReceiverConnectionWindowController::showPairedTab()
{
    m_pairedInstructionsTextField->setText(instructions());
    const std::optional<QString> name = m_receiver ? m_receiver->pairedDeviceName() : std::nullopt;
    m_pairedStatusTextField->setText(
        LWStudyFormat(LWMainBundleLocalizedString(QStringLiteral("RemoteControlStatusConnectedToFormat")),
            { name.value_or(QStringLiteral("???")) }));
    m_tabView->setCurrentWidget(m_tabView->findChild<QWidget*>(rawText(TabIdentifier::Paired)));
    // The Return key now closes the sheet and leaves the connection up.
    m_pairedDoneButton->setDefault(true);
    fitHeightToContents();
}

void RCReceiverConnectionWindowController::showPickTab(const QString& prompt)
{
    m_pickPromptTextField->setText(prompt);
    m_tabView->setCurrentWidget(m_tabView->findChild<QWidget*>(rawText(TabIdentifier::Pick)));
    fitHeightToContents();
}

void RCReceiverConnectionWindowController::tableViewSelectionDidChange()
{
    // Both are asked because a list can keep a current row after its selection has been cleared.
    m_pickConnectButton->setEnabled(m_pickTableView->currentRow() >= 0 && !m_pickTableView->selectedItems().isEmpty());
}

void RCReceiverConnectionWindowController::connectToSelectedDevice()
{
    // The row indexes m_remoteServices, which remoteControlReceiverDidDiscoverServices() replaces
    // together with the table's rows, in the same order.
    const int row = m_pickTableView->selectedItems().isEmpty() ? -1 : m_pickTableView->currentRow();
    if (row < 0 || row >= m_remoteServices.size() || !m_receiver)
        return;
    const QString name = m_remoteServices[row];
    // Trusted once the connection has reached an address (remoteControlReceiverDidPairWithDevice).
    m_deviceBeingConfirmed = name;
    // Otherwise a stop of this attempt would count as the failure of an earlier trusted connection
    // and remove that device's confirmation.
    m_trustedDeviceConnecting.reset();
    m_receiver->connectToService(name);
}

// Cuts every connection from the receiver to this sheet. Calling it twice does no harm, which
// happens when a button ends the sheet and finished() follows.
void RCReceiverConnectionWindowController::stopObserving()
{
    if (m_receiver)
        QObject::disconnect(m_receiver, nullptr, this, nullptr);
    m_isObserving = false;
}

// done() hides the dialog and emits finished(). Without a parent it is not called, and the window
// stays open.
void RCReceiverConnectionWindowController::endSheet(int code)
{
    if (parentWidget())
        done(code);
}

void RCReceiverConnectionWindowController::cancelWaitingSheet()
{
    // Has to come before off(): a stop reported to this sheet would run
    // remoteControlReceiverDidStop(), which switches the receiver on again.
    stopObserving();
    if (m_receiver)
        m_receiver->off();
    endSheet(0);
}

void RCReceiverConnectionWindowController::disconnectFromDevice()
{
    cancelWaitingSheet();
}

// Does not switch the receiver off, unlike a cancel; the result 1 tells the two apart, as a cancel
// gives 0.
void RCReceiverConnectionWindowController::justCloseSheet()
{
    stopObserving();
    endSheet(1);
}

void RCReceiverConnectionWindowController::remoteControlReceiverDidBeginPairing()
{
    showState();
}

void RCReceiverConnectionWindowController::remoteControlReceiverDidPairWithDevice(const QString& deviceName)
{
    // Records a device only when its name is the one picked in this sheet, under the address
    // actually reached. Picking A and then pairing with B records nothing, and neither does a
    // pairing without a known address.
    if (m_deviceBeingConfirmed == deviceName && m_receiver) {
        if (const std::optional<QString> address = m_receiver->pairedDeviceAddress())
            confirmedDevices().insert(deviceName, *address);
    }
    // Cleared whatever the outcome. A trusted name left set would make the next ordinary stop look
    // like a failed attempt, and remoteControlReceiverDidStop() would remove the confirmation.
    m_deviceBeingConfirmed.reset();
    m_trustedDeviceConnecting.reset();
    showState();
    // The sheet's "Ping", made once and kept with the sheet; none when the application ships no such sound.
    const QString name = QStringLiteral("Ping");
    Sound* ping = findChild<Sound*>(name, Qt::FindDirectChildrenOnly);
    if (!ping) {
        // The object name set below is what findChild() looks for at the next pairing; without it
        // each pairing would make another Sound.
        ping = Sound::named(name, this).release();
        if (ping)
            ping->setObjectName(name);
    }
    if (ping)
        ping->play();
}

void RCReceiverConnectionWindowController::remoteControlReceiverDidStop()
{
    // A confirmed device that could not be reached where it was confirmed: it is asked for again.
    if (m_trustedDeviceConnecting) {
        RC_LOG_INFO(QStringLiteral("A confirmed remote control device was not at its confirmed address; asking again."));
        // If the entry stayed, the next discovery of this device alone would try the same address
        // again without asking.
        confirmedDevices().remove(*m_trustedDeviceConnecting);
        m_trustedDeviceConnecting.reset();
    }
    m_deviceBeingConfirmed.reset();
    // Back to pairing while the sheet is open.
    if (m_receiver)
        m_receiver->on();
}

void RCReceiverConnectionWindowController::remoteControlReceiverDidReceiveCommand(const QString&) { }

// Connects without a question in one case: exactly one service was found and its name is
// confirmed. Two services, one of them confirmed, still lead to the pick page.
void RCReceiverConnectionWindowController::remoteControlReceiverDidDiscoverServices(const QStringList& services)
{
    if (services.size() == 1 && m_receiver) {
        if (const std::optional<QString> address = confirmedAddress(services.first())) {
            m_trustedDeviceConnecting = services.first();
            m_receiver->connectToTrustedService(services.first(), *address);
            // The table and m_remoteServices both stay as they were, so rows and names still
            // match.
            return;
        }
    }
    m_remoteServices = services;
    m_pickTableView->clear();
    for (const QString& name : services)
        m_pickTableView->addItem(name);
    if (services.size() == 1) {
        // The first connection to a device is the user's choice.
        m_pickTableView->setCurrentRow(0);
        showPickTab(LWStudyFormat(tr("Connect to “%@”?"), { services.first() }));
    } else {
        // Current row and selection are separate in Qt; both are reset, so that nothing is
        // preselected and Connect waits for a choice.
        m_pickTableView->clearSelection();
        m_pickTableView->setCurrentRow(-1);
        showPickTab(services.isEmpty() ? tr("No device found yet.") : tr("Choose the device to connect to."));
    }
    // Called by hand: when nothing was selected before or after, no signal comes, and the button
    // would stay enabled, as it is when made.
    tableViewSelectionDidChange();
}
