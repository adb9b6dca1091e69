/*
 * Decides at each instrumented call whether it should fail, and keeps one shared record per call
 * site. shouldFail looks up or adds the record under the mutex, reads the atomic switches, then
 * fills the error and raises the count on the calling thread. Signals about records and failures
 * are queued to the simulator's own thread, so the caller does not wait for their receivers.
 */
#include "QVErrorSimulator.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QThread>

// The identity is built from the members because the parameter has been moved from by then;
// m_methodName and m_sourceLine must therefore stay declared before m_uniqueId.
QVErrorSimulatedError::QVErrorSimulatedError(
    QString methodName, QString sourceFile, qint64 sourceLine, std::optional<QString> errorMessage)
    : m_sourceFile(std::move(sourceFile))
    , m_sourceLine(sourceLine)
    , m_methodName(std::move(methodName))
    , m_errorMessage(std::move(errorMessage))
    , m_uniqueId(QStringLiteral("%1/%2").arg(m_methodName).arg(m_sourceLine))
{
}

QString QVErrorSimulatedError::sourceFileName() const
{
    return QStringLiteral("%1:%2").arg(QFileInfo(m_sourceFile).fileName()).arg(m_sourceLine);
}

QVErrorSimulator& QVErrorSimulator::sharedInstance()
{
    // Made on first use; a static local is initialised once, whichever thread asks first.
    static QVErrorSimulator* const instance = [] {
        auto* simulator = new QVErrorSimulator;
        // Queued calls run on the thread the object lives in, so a simulator first requested by a
        // background thread is handed to the application's thread.
        if (QCoreApplication* app = QCoreApplication::instance())
            simulator->moveToThread(app->thread());
        return simulator;
    }();
    return *instance;
}

QVErrorSimulator::QVErrorSimulator() = default;

bool QVErrorSimulator::shouldFail(Error* error, const std::optional<QString>& errorMessage, const QString& sourceFile,
    const QString& methodName, qint64 sourceLine)
{
    auto candidate = std::make_shared<QVErrorSimulatedError>(methodName, sourceFile, sourceLine, errorMessage);
    // The row stays -1 when the site is not recorded.
    int row = -1;
    bool added = false;
    const std::shared_ptr<QVErrorSimulatedError> record = _findExistingOrAddErrorLike(candidate, &row, &added);
    if (added)
        QMetaObject::invokeMethod(this, [this, row] { emit simulatedErrorAdded(row); }, Qt::QueuedConnection);
    // An unrecorded candidate is new and has doSimulate off, so only simulateNextErrors can make
    // it fail.
    if (!record->doSimulate() && !simulateNextErrors())
        return false;
    if (error)
        *error = Error::make(kErrorDomain, kErrorCode, errorMessage.value_or(kDefaultErrorMessage));
    record->m_simulationCount.fetch_add(1);
    _didJustSimulateError(row);
    return true;
}

std::shared_ptr<QVErrorSimulatedError> QVErrorSimulator::_findExistingOrAddErrorLike(
    const std::shared_ptr<QVErrorSimulatedError>& error, int* row, bool* added)
{
    std::lock_guard lock(m_mutex);
    for (size_t i = 0; i < m_simulatedErrors.size(); ++i) {
        if (*m_simulatedErrors[i] == *error) {
            *row = int(i);
            return m_simulatedErrors[i];
        }
    }
    // Search and insertion share one lock, so two threads meeting the same new site cannot both
    // add it.
    if (m_keepsRecords.load()) {
        m_simulatedErrors.push_back(error);
        *row = int(m_simulatedErrors.size() - 1);
        *added = true;
    }
    return error;
}

void QVErrorSimulator::_didJustSimulateError(int row)
{
    // The count is already up; the window (with its sound) follows on the main thread, without waiting.
    QMetaObject::invokeMethod(
        this,
        [this, row] {
            // Without a row there is no count to refresh, but the failure itself is still
            // announced.
            if (row >= 0)
                emit simulationCountChanged(row);
            emit errorSimulated();
        },
        Qt::QueuedConnection);
}

void QVErrorSimulator::setSimulateNextErrors(bool simulate)
{
    // The exchange returns the old value in the same atomic step, so setting the current value
    // again emits nothing.
    if (m_simulateNextErrors.exchange(simulate) != simulate)
        emit simulateNextErrorsChanged(simulate);
}

std::vector<std::shared_ptr<QVErrorSimulatedError>> QVErrorSimulator::simulatedErrors() const
{
    std::lock_guard lock(m_mutex);
    // The list is copied but the records are shared, so setDoSimulate on a copied entry affects
    // the live site.
    return m_simulatedErrors;
}

void QVErrorSimulator::removeAllSimulatedErrors()
{
    std::lock_guard lock(m_mutex);
    m_simulatedErrors.clear();
}
