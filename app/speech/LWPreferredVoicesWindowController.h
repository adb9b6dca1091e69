#pragma once
// LWPreferredVoicesWindowController: the sheet in which the user picks at most one voice per locale,
// listens to a voice's sample and sets the speaking rate. The rows and the choices are an
// LWPreferredVoicesModel; the sheet shows them as a list of group headings and check boxes.
//
// OK stops any sample, stores "LWPreferredVoices" (replacing it: a locale without a ticked voice loses
// its preference) and "LWPreferredSpeakingRate", tells every speech user (preferredVoicesDidChange)
// and ends the sheet with 1; Cancel stops any sample and ends with 0, storing nothing. A rate changed
// while a sample speaks restarts the sample at the new rate.
//
// Made afresh each time it is shown (a window-modal dialog, run as a document activity by its
// caller). The provider and the user defaults are not owned and must outlive the dialog. Main thread.

#include "LWPreferredVoicesModel.h"
#include "LWSpeechSynthesizer.h"

#include <QDialog>
#include <QUrl>

class QDoubleSpinBox;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class UserDefaults;

class LWPreferredVoicesWindowController : public QDialog, private LWSpeechSynthesizerDelegate {
    Q_OBJECT
public:
    LWPreferredVoicesWindowController(LWVoiceProvider& provider, UserDefaults& defaults, QWidget* parent = nullptr);
    // With the shared provider and the standard user defaults.
    explicit LWPreferredVoicesWindowController(QWidget* parent = nullptr);
    ~LWPreferredVoicesWindowController() override;

    // The page with more voices for the machine ("PreferredVoicesGetMoreLanguagesURL").
    static QUrl getMoreVoicesURL();

    const LWPreferredVoicesModel& model() const { return m_model; }
    double relativeSpeakingRate() const { return m_relativeSpeakingRate; }
    void setRelativeSpeakingRate(double percent);
    bool isPlayingSample() const { return m_sample != nullptr; }
    QListWidget* tableView() const { return m_tableView; }
    QPushButton* playPauseButton() const { return m_playPauseButton; }

    // Ticks or unticks the voice of a row (as its check box does).
    void didChangeVoiceSelection(int row, bool selected);
    void okAction();
    void cancelAction();
    void getMoreVoices();
    void toggleVoiceSample();

private:
    void reloadRows();
    void tableViewSelectionDidChange();
    void startSample(const _LWVoiceEntry& entry);
    void stopSample();
    void speechSynthesizerDidFinishSpeaking(LWSpeechSynthesizer* synthesizer, bool finishedSpeaking) override;

    LWVoiceProvider& m_provider;
    UserDefaults& m_defaults;
    LWPreferredVoicesModel m_model;
    double m_relativeSpeakingRate;
    std::unique_ptr<LWSpeechSynthesizer> m_sample;
    // A sample that ended, kept until its own call has returned.
    std::unique_ptr<LWSpeechSynthesizer> m_finishedSample;
    std::optional<QString> m_sampleVoice;
    QListWidget* m_tableView;
    QPushButton* m_playPauseButton;
    QDoubleSpinBox* m_rateControl;
    bool m_reloading = false;
};
