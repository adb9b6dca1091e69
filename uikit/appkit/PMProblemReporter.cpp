/*
 * Runs one problem report at a time through a two-page window. Both start methods meet in
 * startNewSessionWithCustomData, which makes the folder, redirects the process's output into it,
 * writes the first files and shows page one; prepareReport adds the delegate's text, calls the
 * archiver and turns to page two once a zip file exists. The steps share m_reportPath, and while
 * it is empty captureScreenshot and prepareReport do nothing. A visible window stands for a
 * running report, so a second start is refused until it closes. Preparing, closing and starting
 * anew each call restore() on m_capture.
 */
#include "PMProblemReporter.h"

#include "BundleInfo.h"
#include "PMDesktopFiles.h"
#include "PMLogger.h"
#include "PMOutputCapture.h"
#include "PMPRSignalHandler.h"
#include "Sound.h"
#include "SystemLog.h"
#include "UserDefaults.h"
#include "_PMFileDraggingImageView.h"
#include "_PMSystemInfo.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <execinfo.h>

namespace {

// Holds neither slash nor colon, so the text can be part of a file name: 14:05:09 on 7 March 2024
// gives "14-05-09 2024-03-07".
const QString kDateFormat = QStringLiteral("HH-mm-ss yyyy-MM-dd");

QString formattedDate(const QDateTime& localTime)
{
    // The C locale keeps the names in plain digits whatever language the user has set.
    return QLocale::c().toString(localTime, kDateFormat);
}

// A setting as readable text: texts as they are, everything else as JSON.
QString settingText(const QVariant& value)
{
    // Byte arrays show just their size, so binary data stays out of the text file, and dates go to
    // UTC. Lists and maps become one line of JSON. Numbers and Booleans are neither array nor
    // object and end in toString(): 42 gives "42", while a list of 1 and 2 gives "[1,2]".
    switch (value.typeId()) {
    case QMetaType::QString:
        return value.toString();
    case QMetaType::QDateTime:
        return value.toDateTime().toUTC().toString(Qt::ISODateWithMs);
    case QMetaType::QByteArray:
        return QStringLiteral("<%1 bytes>").arg(value.toByteArray().size());
    default: {
        const QJsonValue json = QJsonValue::fromVariant(value);
        if (json.isArray())
            return QString::fromUtf8(QJsonDocument(json.toArray()).toJson(QJsonDocument::Compact));
        if (json.isObject())
            return QString::fromUtf8(QJsonDocument(json.toObject()).toJson(QJsonDocument::Compact));
        return value.toString();
    }
    }
}

QString dictionaryText(const QVariantMap& map)
{
    QStringList lines;
    // The map iterates in key order. arg() with two texts fills both places in one pass, so a "%2"
    // inside a key is left as it is. An empty map gives a single line feed.
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        lines << QStringLiteral("%1 = %2").arg(it.key(), settingText(it.value()));
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

} // namespace

PMProblemReporter& PMProblemReporter::sharedInstance()
{
    // Made on the first call, which needs an existing QApplication, and never deleted: a static
    // object would be destroyed at process exit, when the QApplication may already be gone.
    static PMProblemReporter* reporter = new PMProblemReporter;
    return *reporter;
}

// Builds both pages once; later reports reuse them and change just the texts. The child widgets
// start without a parent and get one when a layout or the stack takes them in, so this window
// deletes them. Qt::Window keeps it a window of its own even when a parent is given.
PMProblemReporter::PMProblemReporter(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint)
    , m_capture(std::make_unique<PMOutputCapture>())
{
    setWindowTitle(tr("Problem Report"));
    m_steps = new QStackedWidget;

    auto* one = new QWidget;
    m_appName = new QLabel;
    QFont bold = m_appName->font();
    bold.setBold(true);
    m_appName->setFont(bold);
    m_appVersion = new QLabel;
    m_appLocation = new QLabel;
    m_appLocation->setWordWrap(true);
    auto* explanation
        = new QLabel(tr("A report folder is being filled with what helps to find the problem. Do what led "
                        "to the problem once more now, then take screenshots if they show it, and "
                        "prepare the report. You can look over every file before you send it."));
    explanation->setWordWrap(true);
    auto* screenshots = new QPushButton(tr("Take Screenshots"));
    auto* prepare = new QPushButton(tr("Prepare Report"));
    prepare->setDefault(true);
    auto* closeOne = new QPushButton(tr("Close"));
    connect(screenshots, &QPushButton::clicked, this, &PMProblemReporter::captureScreenshot);
    connect(prepare, &QPushButton::clicked, this, &PMProblemReporter::prepareReport);
    connect(closeOne, &QPushButton::clicked, this, &PMProblemReporter::closeWindow);
    auto* oneButtons = new QHBoxLayout;
    oneButtons->addWidget(screenshots);
    oneButtons->addStretch();
    oneButtons->addWidget(closeOne);
    oneButtons->addWidget(prepare);
    auto* oneLayout = new QVBoxLayout(one);
    oneLayout->addWidget(m_appName);
    oneLayout->addWidget(m_appVersion);
    oneLayout->addWidget(m_appLocation);
    oneLayout->addWidget(explanation);
    m_packingProblem = new QLabel;
    m_packingProblem->setObjectName(QStringLiteral("packingProblem"));
    // The label shows a path: as plain text, a folder name with angle brackets is shown as it is
    // and not taken for markup.
    m_packingProblem->setTextFormat(Qt::PlainText);
    m_packingProblem->setWordWrap(true);
    m_packingProblem->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Stays hidden until packing fails; prepareReportDirectory hides it again for the next report.
    m_packingProblem->hide();
    oneLayout->addWidget(m_packingProblem);
    oneLayout->addLayout(oneButtons);

    auto* two = new QWidget;
    m_zipView = new _PMFileDraggingImageView;
    // m_reveal is looked up at the time of the call, so a revealer set after construction is used
    // too.
    m_zipView->setRevealer([this](const QString& path) { m_reveal ? m_reveal(path) : pmRevealInFileManager(path); });
    m_zipName = new QLabel;
    m_zipName->setObjectName(QStringLiteral("zipFileName"));
    m_zipName->setTextFormat(Qt::PlainText);
    m_zipName->setWordWrap(true);
    m_zipName->setAlignment(Qt::AlignHCenter);
    m_zipName->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* dragHint = new QLabel(tr("The report is ready. Drag it into a mail to support, or double-click it to "
                                   "show it in the file manager."));
    dragHint->setWordWrap(true);
    auto* closeTwo = new QPushButton(tr("Close"));
    connect(closeTwo, &QPushButton::clicked, this, &PMProblemReporter::closeWindow);
    auto* twoLayout = new QVBoxLayout(two);
    twoLayout->addWidget(m_zipView, 0, Qt::AlignHCenter);
    twoLayout->addWidget(m_zipName);
    twoLayout->addWidget(dragHint);
    twoLayout->addWidget(closeTwo, 0, Qt::AlignRight);

    m_steps->addWidget(one);
    m_steps->addWidget(two);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_steps);
}

// Defined here because the header only forward-declares PMOutputCapture, and the unique_ptr needs
// the complete type to delete it.
PMProblemReporter::~PMProblemReporter() = default;

int PMProblemReporter::currentStep() const
{
    // The stack counts from 0, the steps from 1.
    return m_steps->currentIndex() + 1;
}

bool PMProblemReporter::isCapturingOutput() const
{
    return m_capture->isCapturing();
}

QString PMProblemReporter::reportFolderName(const QDateTime& localTime)
{
    return QStringLiteral("Report ") + formattedDate(localTime);
}

// Tells whether a folder is meant for reports: it must exist, be writable and have one of two
// names once case, spaces and tabs are dropped. "Problem Report" becomes "problemreport" and
// passes, "Problem-Report" keeps its hyphen and fails. A path that ends in a slash has an empty
// file name and fails too. The start methods do not call this.
bool PMProblemReporter::isAcceptableProblemReportDirectory(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists() || !info.isDir() || !info.isWritable())
        return false;
    QString name = info.fileName().toLower();
    name.remove(QLatin1Char(' ')).remove(QLatin1Char('\t'));
    return name == QLatin1String("problemreport") || name == QLatin1String("problembericht");
}

QStringList PMProblemReporter::backtrace()
{
    void* frames[128];
    const int count = ::backtrace(frames, 128);
    const int first = PMPRUncaughtExceptionHandlerSkipAddressCount;
    // The frame count is cut to the report limit and never goes below 0: with nothing skipped and
    // a limit of 15, 40 frames give 15 and 6 frames give 6. As nothing is skipped, the first line
    // is this method itself.
    const int reported = std::max(0, std::min(count - first, PMPRUncaughtExceptionHandlerReportAddressCount));
    QStringList lines;
    if (reported == 0)
        return lines;
    char** symbols = ::backtrace_symbols(frames + first, reported);
    for (int i = 0; symbols && i < reported; ++i)
        lines << QString::fromUtf8(symbols[i]);
    // backtrace_symbols() returns one block for all the texts, so one free() releases them. It is
    // null when memory ran out; the loop then adds nothing and free() accepts it.
    std::free(symbols);
    return lines;
}

void PMProblemReporter::startNewSessionWithDelegate(
    PMProblemReportDelegate* delegate, const QString& reportDirectory, PMLogger* logger)
{
    // Set before the session starts, since writeReportFiles already asks the delegate for its log
    // file. The pointer is not owned and must stay valid until the report has been prepared.
    m_delegate = delegate;
    startNewSessionWithCustomData(std::nullopt, reportDirectory, logger);
}

bool PMProblemReporter::prepareReportDirectory(const QString& reportDirectory)
{
    // The name is exact to the second, and mkdir() fails for a folder that already exists, so two
    // starts within one second in the same place cannot share a folder.
    const QString path = QDir(reportDirectory).filePath(reportFolderName(m_clock()));
    // Without parents: the chosen folder must exist.
    if (!QFileInfo(reportDirectory).isDir() || !QDir().mkdir(path)) {
        const QString reason = QFileInfo(reportDirectory).isDir() ? tr("The folder could not be created.")
                                                                  : tr("The chosen folder does not exist.");
        systemLogLine(QStringLiteral("ERROR creating report directory: %1 Error: %2").arg(path, reason));
        // Shown without waiting for an answer: show() returns at once, and the box deletes itself
        // when closed.
        auto* box = new QMessageBox(QMessageBox::Warning, tr("The problem report could not be started."),
            tr("“%1” could not be created. %2").arg(QFileInfo(path).fileName(), reason));
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowModality(Qt::ApplicationModal);
        box->show();
        return false;
    }
    // Set only once the folder exists. After a failure m_reportPath and m_zipPath still describe
    // the previous report.
    m_reportPath = path;
    m_zipPath.reset();
    m_packingProblem->hide();
    return true;
}

void PMProblemReporter::writeText(const QString& fileName, const QString& text) const
{
    // Truncate replaces a file of the same name, so preparing a report twice leaves just the
    // latest custom_delegate.txt.
    QFile file(QDir(m_reportPath).filePath(fileName));
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(text.toUtf8());
}

void PMProblemReporter::startNewSessionWithCustomData(
    const std::optional<QString>& customData, const QString& reportDirectory, PMLogger* logger)
{
    // Checked before anything is touched, so a refused start leaves the running report's folder
    // and capture alone.
    if (isVisible()) {
        QApplication::beep();
        return;
    }
    if (!prepareReportDirectory(reportDirectory))
        return;
    if (logger)
        logger->setMaxLogLevel(PMLogLevelDebug);
    PMPRInstallHandlers();
    // A capture left over from an earlier report (its window closed without preparing) ends first, so
    // the descriptors kept for giving back are the process's own.
    m_capture->restore();
    systemLogLine(QStringLiteral("Redirecting stdout/stderr to: %1").arg(m_reportPath));
    m_capture->start(QDir(m_reportPath).filePath(QStringLiteral("stdout.txt")),
        QDir(m_reportPath).filePath(QStringLiteral("stderr.txt")));
    // Written with the capture already running, so whatever is printed while the facts are
    // gathered lands in the report as well.
    writeReportFiles(customData, logger);
    // Made now, so that it has loaded by the first screenshots.
    if (!m_screenshotSound)
        m_screenshotSound = Sound::named(QStringLiteral("Ping"), this).release();
    setupAppDetails();
    // The previous report may have left the window on page two.
    m_steps->setCurrentIndex(0);
    show();
    raise();
}

void PMProblemReporter::writeReportFiles(const std::optional<QString>& customData, PMLogger* logger)
{
    // A null logger leaves the file out. Custom data differs: an empty text still writes an empty
    // custom.txt, and only nullopt leaves that one out.
    if (logger)
        writeText(QStringLiteral("messagebacklog.txt"), logger->messageBacklog().join(QLatin1Char('\n')));
    if (customData)
        writeText(QStringLiteral("custom.txt"), *customData);
    writeText(QStringLiteral("system.txt"), _PMSystemInfo::systemInfoText());
    UserDefaults& defaults = m_defaults ? *m_defaults : UserDefaults::standard();
    // The settings without the application's secrets (the services' client identifiers).
    writeText(QStringLiteral("userdefaults.txt"), dictionaryText(defaults.persistentDomainWithoutSecrets()));
    writeText(QStringLiteral("app.txt"), dictionaryText(BundleInfo::dictionary()));
    if (m_delegate) {
        // QFile::copy() does not overwrite, so a log with the name of a file written above, say
        // "app.txt", is not copied in.
        if (const std::optional<QString> log = m_delegate->additionalLogFilePath())
            QFile::copy(*log, QDir(m_reportPath).filePath(QFileInfo(*log).fileName()));
    }
}

void PMProblemReporter::setupAppDetails()
{
    // The display name comes first, then the bundle name, then an empty text.
    const QString name = BundleInfo::string(QStringLiteral("CFBundleDisplayName"))
                             .value_or(BundleInfo::string(QStringLiteral("CFBundleName")).value_or(QString()));
    m_appName->setText(name);
    m_appVersion->setText(
        QStringLiteral("Version %1")
            .arg(BundleInfo::string(QStringLiteral("CFBundleShortVersionString")).value_or(QString())));
    // Turns the path into a trail without its leading slash: "/opt/pm/app" becomes "opt ▸ pm ▸
    // app".
    QString location = QCoreApplication::applicationFilePath();
    if (location.startsWith(QLatin1Char('/')))
        location.remove(0, 1);
    m_appLocation->setText(location.replace(QLatin1Char('/'), QStringLiteral(" ▸ ")));
}

void PMProblemReporter::captureScreenshot()
{
    if (m_reportPath.isEmpty())
        return;
    // Taken once before the capture, so the pictures of all displays carry the same time.
    const QString stamp = formattedDate(m_clock());
    const QString folder = m_reportPath;
    // The callback holds copies of the folder and time and a QPointer to the sound, not this
    // window, so it still writes to the right folder if another report has started and skips a
    // sound that is gone.
    pmCaptureScreens([folder, stamp, ping = QPointer<Sound>(m_screenshotSound)](const QList<QImage>& images) {
        for (qsizetype i = 0; i < images.size(); ++i) {
            // A display without a picture keeps its number: if the first of two is null, the other
            // is still saved as "display 2".
            if (images.at(i).isNull())
                continue;
            const QString name = QStringLiteral("Screen shot %1 - display %2 .jpg").arg(stamp).arg(i + 1);
            images.at(i).save(QDir(folder).filePath(name), "JPEG", 20);
        }
        if (ping)
            ping->play();
    });
}

void PMProblemReporter::prepareReport()
{
    if (m_reportPath.isEmpty())
        return;
    // Must come before the archiver runs, or the zip file would lack this text.
    if (m_delegate)
        writeText(QStringLiteral("custom_delegate.txt"), m_delegate->additionalProblemReportData());
    const QString zip = m_reportPath + QStringLiteral(".zip");
    // Without an archiver this is false at once. A success reported by the archiver is not enough:
    // the file must exist too.
    const bool zipped = m_archiver && m_archiver(m_reportPath, zip) && QFileInfo::exists(zip);
    // Ends the capture whether or not zipping worked. closeEvent calls restore() again later, so
    // it has to accept a call with no capture running.
    m_capture->restore();
    if (zipped) {
        m_zipPath = zip;
        m_zipView->setFilePath(zip);
        const QFileInfo file(zip);
        m_zipName->setText(tr("%1\nin %2").arg(file.fileName(), QDir::toNativeSeparators(file.absolutePath())));
        m_steps->setCurrentIndex(1);
    } else {
        // Nothing to drag: the sheet says so and where the files are, whether or not a file
        // manager shows the folder.
        m_packingProblem->setText(tr("The report could not be packed into a zip file. Its files are in the "
                                     "folder %1: send them instead.")
                                      .arg(QDir::toNativeSeparators(m_reportPath)));
        // The window stays on page one and m_zipPath stays empty, so the user can try to prepare
        // again.
        m_packingProblem->show();
        m_reveal ? m_reveal(m_reportPath) : pmRevealInFileManager(m_reportPath);
    }
}

void PMProblemReporter::closeWindow()
{
    close();
}

void PMProblemReporter::closeEvent(QCloseEvent* event)
{
    // Reached from both Close buttons, through closeWindow, and from the window's own close
    // control.
    m_capture->restore();
    QWidget::closeEvent(event);
}
