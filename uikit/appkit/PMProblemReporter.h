#pragma once
// PMProblemReporter: gathers a problem report into a folder the user chose, for the user to look over
// and send by hand; nothing is uploaded.
//
// Starting a report creates "Report <HH-mm-ss yyyy-MM-dd>" in the chosen folder, raises the logger to
// debug, writes the logger's recent lines, the system facts, every setting and the bundle's
// information there, copies the application's log file, installs the crash handlers (PMPRSignalHandler:
// a crash from now on leaves its signal and backtrace in the report's "stderr.txt"), and sends standard
// output and standard error into the folder. The window then offers screenshots and preparing the
// report: the application's own text is added, the folder is zipped beside itself and the capture ends;
// the zip file is shown, ready to be dragged into a mail, or, when zipping failed, the folder is shown in
// the file manager. Closing the window also ends the capture, so output never piles up in a report that
// may already be sent or deleted.
//
// Main thread only; one shared instance.

#include <QDateTime>
#include <QWidget>
#include <functional>
#include <optional>

class PMLogger;
class PMOutputCapture;
class QLabel;
class Sound;
class QStackedWidget;
class UserDefaults;
class _PMFileDraggingImageView;

// What the application adds to a report.
class PMProblemReportDelegate {
public:
    virtual ~PMProblemReportDelegate() = default;
    // The application's own diagnostic text ("custom_delegate.txt"), asked for when preparing.
    virtual QString additionalProblemReportData() = 0;
    // The application's log file, copied in when a report starts; nothing when it has none.
    virtual std::optional<QString> additionalLogFilePath() = 0;
};

class PMProblemReporter : public QWidget {
    Q_OBJECT
public:
    static PMProblemReporter& sharedInstance();
    explicit PMProblemReporter(QWidget* parent = nullptr);
    ~PMProblemReporter() override;

    void startNewSessionWithDelegate(
        PMProblemReportDelegate* delegate, const QString& reportDirectory, PMLogger* logger);
    void startNewSessionWithCustomData(
        const std::optional<QString>& customData, const QString& reportDirectory, PMLogger* logger);

    // Window actions.
    void captureScreenshot();
    void prepareReport();
    void closeWindow();

    // The report folder and the zip file beside it of the running (or last) report.
    QString reportPath() const { return m_reportPath; }
    std::optional<QString> zipPath() const { return m_zipPath; }
    int currentStep() const; // 1 gathering, 2 prepared
    bool isCapturingOutput() const;
    // The "Ping" played once the screenshots are written; made when the first report starts (nullptr
    // before, or when the application has no such sound).
    Sound* screenshotSound() const { return m_screenshotSound; }

    static QString reportFolderName(const QDateTime& localTime);
    static bool isAcceptableProblemReportDirectory(const QString& path);
    // The calling thread's stack, at most PMPRUncaughtExceptionHandlerReportAddressCount frames.
    static QStringList backtrace();

    // Zips `folder` into `zipPath` with entries "<folder name>/<file>"; the application supplies it
    // (its archive code). Without one, preparing shows the folder instead.
    using Archiver = std::function<bool(const QString& folder, const QString& zipPath)>;
    void setArchiver(Archiver archiver) { m_archiver = std::move(archiver); }
    // Tests: the clock, the settings written into the report, what reveals files.
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }
    void setUserDefaults(UserDefaults* defaults) { m_defaults = defaults; }
    void setRevealer(std::function<void(const QString&)> revealer) { m_reveal = std::move(revealer); }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    bool prepareReportDirectory(const QString& reportDirectory);
    void writeText(const QString& fileName, const QString& text) const;
    void writeReportFiles(const std::optional<QString>& customData, PMLogger* logger);
    void setupAppDetails();

    PMProblemReportDelegate* m_delegate = nullptr;
    std::unique_ptr<PMOutputCapture> m_capture;
    QString m_reportPath;
    std::optional<QString> m_zipPath;
    Archiver m_archiver;
    std::function<QDateTime()> m_clock = [] { return QDateTime::currentDateTime(); };
    std::function<void(const QString&)> m_reveal;
    UserDefaults* m_defaults = nullptr;
    QStackedWidget* m_steps = nullptr;
    QLabel* m_appName = nullptr;
    QLabel* m_appVersion = nullptr;
    QLabel* m_appLocation = nullptr;
    _PMFileDraggingImageView* m_zipView = nullptr;
    QLabel* m_zipName = nullptr; // the zip file's name and folder, under its icon
    QLabel* m_packingProblem = nullptr; // step one: the folder to send when no zip could be made
    Sound* m_screenshotSound = nullptr; // a child of this window
};
