/*
 * Connects a check list, a sample player and a rate control to the model, and writes to the user
 * defaults only on OK. A changed check box goes to the model, and the list is then rebuilt from
 * it, so list rows and model rows share the same indexes. A non-null m_sample is what marks a
 * sample as playing: startSample() sets it, and both stopSample() and the finish callback clear it
 * and restore the button's label.
 */
#include "LWPreferredVoicesWindowController.h"

#include "LWSpeechSynthesizerAdditions.h"
#include "LWLocalizedStrings.h"
#include "UserDefaults.h"

#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

// The key is read as Latin-1 but the English text as UTF-8, since it may hold characters such as
// the ellipsis in "Get More Voices…".
QString text(const char* key, const char* english)
{
    return LWDeckViewLocalizedString(QString::fromLatin1(key), QString::fromUtf8(english));
}

} // namespace

LWPreferredVoicesWindowController::LWPreferredVoicesWindowController(
    LWVoiceProvider& provider, UserDefaults& defaults, QWidget* parent)
    : QDialog(parent)
    , m_provider(provider)
    , m_defaults(defaults)
    , m_model(provider.availableVoices(), LWSpeechPreferences::fromUserDefaults(defaults))
    , m_relativeSpeakingRate(LWSpeechPreferences::fromUserDefaults(defaults).speakingRate)
    , m_tableView(new QListWidget(this))
    , m_playPauseButton(new QPushButton(this))
    , m_rateControl(new QDoubleSpinBox(this))
{
    setWindowTitle(text("PreferredVoicesTitle", "Preferred Voices"));
    auto* layout = new QVBoxLayout(this);
    auto* intro = new QLabel(text("PreferredVoicesIntro", "Choose the voice for each language:"), this);
    layout->addWidget(intro);
    if (const std::optional<QString> reason = provider.unavailableReason()) {
        auto* unavailable = new QLabel(*reason, this);
        unavailable->setWordWrap(true);
        layout->addWidget(unavailable);
    }
    m_tableView->setMinimumSize(360, 300);
    layout->addWidget(m_tableView);

    auto* controls = new QHBoxLayout;
    m_playPauseButton->setText(text("PreferredVoicesPlayPauseButtonPlay", "Play Sample"));
    // Disabled until a voice row is selected; tableViewSelectionDidChange() turns it on.
    m_playPauseButton->setEnabled(false);
    controls->addWidget(m_playPauseButton);
    controls->addStretch();
    auto* rateLabel = new QLabel(text("PreferredVoicesSpeakingRate", "Speaking rate:"), this);
    controls->addWidget(rateLabel);
    // The range has to come before the value, because a spin box cuts values to its range and its
    // default maximum is 99.99: a stored rate of 150 would be lost. The value is also set before
    // the signal is connected, so filling the control does not count as a change.
    m_rateControl->setRange(50, 200);
    m_rateControl->setSingleStep(10);
    m_rateControl->setDecimals(0);
    m_rateControl->setSuffix(QStringLiteral(" %"));
    m_rateControl->setValue(m_relativeSpeakingRate);
    rateLabel->setBuddy(m_rateControl);
    controls->addWidget(m_rateControl);
    layout->addLayout(controls);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // A button with the help role neither accepts nor rejects, so the sheet stays open when it is
    // clicked.
    QPushButton* moreVoices = buttons->addButton(
        text("PreferredVoicesGetMoreVoices", "Get More Voices…"), QDialogButtonBox::HelpRole);
    layout->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::accepted, this, &LWPreferredVoicesWindowController::okAction);
    connect(buttons, &QDialogButtonBox::rejected, this, &LWPreferredVoicesWindowController::cancelAction);
    connect(moreVoices, &QPushButton::clicked, this, &LWPreferredVoicesWindowController::getMoreVoices);
    connect(m_playPauseButton, &QPushButton::clicked, this, &LWPreferredVoicesWindowController::toggleVoiceSample);
    connect(m_rateControl, &QDoubleSpinBox::valueChanged, this, &LWPreferredVoicesWindowController::setRelativeSpeakingRate);
    connect(m_tableView, &QListWidget::itemSelectionChanged, this,
        &LWPreferredVoicesWindowController::tableViewSelectionDidChange);
    // itemChanged also fires when code sets an item's font, flags or check state. Without the
    // m_reloading test, reloadRows() would treat its own work as clicks and call itself again
    // through didChangeVoiceSelection().
    connect(m_tableView, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        if (!m_reloading)
            didChangeVoiceSelection(m_tableView->row(item), item->checkState() == Qt::Checked);
    });
    reloadRows();
}

LWPreferredVoicesWindowController::LWPreferredVoicesWindowController(QWidget* parent)
    : LWPreferredVoicesWindowController(LWVoiceProvider::shared(), UserDefaults::standard(), parent)
{
}

LWPreferredVoicesWindowController::~LWPreferredVoicesWindowController()
{
    // Takes this object away as the synthesizer's delegate while it still exists. The button that
    // stopSample() relabels is alive here too, as child widgets are deleted later by the base
    // class.
    stopSample();
}

QUrl LWPreferredVoicesWindowController::getMoreVoicesURL()
{
    // The address goes through the localized strings, so a translation can name another page.
    return QUrl(text("PreferredVoicesGetMoreLanguagesURL", "https://github.com/espeak-ng/espeak-ng/blob/master/docs/languages.md"));
}

void LWPreferredVoicesWindowController::reloadRows()
{
    m_reloading = true;
    // Read before clear(), which leaves the list without a current row.
    const int selected = m_tableView->currentRow();
    m_tableView->clear();
    for (_LWVoiceEntry* entry : m_model.voices()) {
        // Creating an item with the list as its parent appends it. One item per model entry, in
        // the same order, is what lets a list row be used as an index in m_model.row().
        auto* item = new QListWidgetItem(entry->name, m_tableView);
        if (entry->isGroup) {
            QFont font = item->font();
            font.setBold(true);
            item->setFont(font);
            // Group rows are neither selectable nor checkable, so headings get no check box and
            // cannot be chosen for a sample.
            item->setFlags(Qt::ItemIsEnabled);
        } else {
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
            item->setCheckState(entry->isSelected ? Qt::Checked : Qt::Unchecked);
        }
    }
    if (selected >= 0)
        m_tableView->setCurrentRow(selected);
    m_reloading = false;
}

void LWPreferredVoicesWindowController::didChangeVoiceSelection(int row, bool selected)
{
    // A row out of range gives a null entry, which the model ignores, as it does a group row.
    m_model.setVoiceSelected(m_model.row(row), selected);
    // The model may have unticked another voice of the group, and rebuilding the list shows that.
    reloadRows();
    m_tableView->setCurrentRow(row);
}

void LWPreferredVoicesWindowController::tableViewSelectionDidChange()
{
    const _LWVoiceEntry* entry = m_model.row(m_tableView->currentRow());
    // The order of the tests matters: entry is null when no row is current, and then currentItem()
    // must not be used. A row can be current without being selected, hence the last test.
    m_playPauseButton->setEnabled(entry && !entry->isGroup && m_tableView->currentItem()->isSelected());
}

void LWPreferredVoicesWindowController::setRelativeSpeakingRate(double percent)
{
    // Stored before the sample restarts, since startSample() reads the rate from here.
    m_relativeSpeakingRate = percent;
    {
        // The control calls here when it changes; set from elsewhere it only shows the rate.
        const QSignalBlocker quiet(m_rateControl);
        m_rateControl->setValue(percent);
    }
    // The voice is found by its identifier and not by the current row, because the selection may
    // have moved since the sample began. Group rows have no voice and cannot match. The sample
    // starts again from the beginning of its text.
    if (m_sample && m_sample->isSpeaking() && m_sampleVoice) {
        for (const _LWVoiceEntry* entry : m_model.voices()) {
            if (entry->voice == m_sampleVoice) {
                startSample(*entry);
                break;
            }
        }
    }
}

void LWPreferredVoicesWindowController::toggleVoiceSample()
{
    // While a sample plays, a click only stops it, even if another voice is selected by then; a
    // second click plays that one.
    if (m_sample) {
        stopSample();
        return;
    }
    const _LWVoiceEntry* entry = m_model.row(m_tableView->currentRow());
    if (entry && !entry->isGroup)
        startSample(*entry);
}

void LWPreferredVoicesWindowController::startSample(const _LWVoiceEntry& entry)
{
    // Ends any earlier sample first. This also clears m_sampleVoice and sets the label back, so
    // both must be assigned after it.
    stopSample();
    m_sample = m_provider.makeSynthesizer(entry.voice);
    m_sampleVoice = entry.voice;
    m_sample->setDelegate(this);
    m_playPauseButton->setText(text("PreferredVoicesPlayPauseButtonStop", "Stop"));
    // The rate, like the delegate and the label, is set before speaking starts, so the finish
    // callback can undo the label without it being overwritten afterwards.
    lwSetRelativeSpeechRate(*m_sample, m_relativeSpeakingRate);
    m_sample->startSpeaking(entry.demoText);
}

void LWPreferredVoicesWindowController::stopSample()
{
    // Returning here when nothing plays lets OK, Cancel, the destructor and startSample() call
    // this without checking.
    if (!m_sample)
        return;
    // Dropped before it is stopped, so its end reports to nobody.
    std::unique_ptr<LWSpeechSynthesizer> sample = std::move(m_sample);
    sample->setDelegate(nullptr);
    sample->stopSpeaking();
    m_sampleVoice.reset();
    m_playPauseButton->setText(text("PreferredVoicesPlayPauseButtonPlay", "Play Sample"));
}

void LWPreferredVoicesWindowController::speechSynthesizerDidFinishSpeaking(LWSpeechSynthesizer* synthesizer, bool)
{
    // Only the current sample may reset the button; a report from any other synthesizer is
    // ignored.
    if (synthesizer != m_sample.get())
        return;
    // The synthesizer is reporting from its own call: it goes once that call has returned.
    m_sample->setDelegate(nullptr);
    // Moving it out makes isPlayingSample() false at once, and a new sample can start before the
    // old one is deleted.
    m_finishedSample = std::move(m_sample);
    // The queued call runs from the event loop, after the callback has returned. If the dialog is
    // destroyed first, Qt drops the call and the member frees the synthesizer.
    QMetaObject::invokeMethod(this, [this] { m_finishedSample.reset(); }, Qt::QueuedConnection);
    m_sampleVoice.reset();
    m_playPauseButton->setText(text("PreferredVoicesPlayPauseButtonPlay", "Play Sample"));
}

void LWPreferredVoicesWindowController::okAction()
{
    stopSample();
    LWSpeechPreferences preferences;
    preferences.preferredVoices = m_model.preferredVoices();
    preferences.speakingRate = m_relativeSpeakingRate;
    preferences.save(m_defaults);
    // Sent after saving, so a listener that reads the preferences again finds the new ones.
    emit LWSpeechNotifications::sharedInstance().preferredVoicesDidChange();
    done(1);
}

void LWPreferredVoicesWindowController::cancelAction()
{
    // The ticks and the rate live only in this dialog until OK, so nothing has to be undone.
    stopSample();
    done(0);
}

void LWPreferredVoicesWindowController::getMoreVoices()
{
    QDesktopServices::openUrl(getMoreVoicesURL());
}
