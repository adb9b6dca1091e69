#pragma once
// QVErrorSimulator: a developer tool for trying out failure paths. Code that can fail asks the
// simulator, where it would report its result, whether to fail instead (QV_INJECT_ERROR). When so,
// the simulator empties the caller's result and fills the caller's error with a simulated one
// (domain "QVErrorSimulator", code -1, the given text or "TEST: Simulated error").
//
// Each call site is recorded once as a QVErrorSimulatedError, identified by its method name and
// line, so that the simulator's window can switch failure on per site (doSimulate) or for every site
// at once (simulateNextErrors), and count the failures. Records are kept only while a window shows
// them (setKeepsRecords): without one, a site's new record is dropped again and nothing fails unless
// simulateNextErrors is on.
//
// Thread safety: call sites may run on any thread (deck saves run in the background). The list is
// guarded by a mutex and the switches are atomics, so a call never waits for the main thread; the
// signals that tell the window about new records and failures are delivered on the main thread.

#include "Error.h"

#include <QObject>
#include <QString>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class QVErrorSimulatedError {
public:
    QVErrorSimulatedError(QString methodName, QString sourceFile, qint64 sourceLine, std::optional<QString> errorMessage);

    QString sourceFile() const { return m_sourceFile; }
    qint64 sourceLine() const { return m_sourceLine; }
    QString methodName() const { return m_methodName; }
    std::optional<QString> errorMessage() const { return m_errorMessage; }
    // "<method>/<line>": the record's identity.
    QString uniqueId() const { return m_uniqueId; }
    // "<file name>:<line>".
    QString sourceFileName() const;

    qint64 simulationCount() const { return m_simulationCount.load(); }
    bool doSimulate() const { return m_doSimulate.load(); }
    void setDoSimulate(bool simulate) { m_doSimulate.store(simulate); }

    bool operator==(const QVErrorSimulatedError& other) const { return m_uniqueId == other.m_uniqueId; }

private:
    friend class QVErrorSimulator;
    QString m_sourceFile;
    qint64 m_sourceLine;
    QString m_methodName;
    std::optional<QString> m_errorMessage;
    QString m_uniqueId;
    std::atomic<qint64> m_simulationCount { 0 };
    std::atomic<bool> m_doSimulate { false };
};

class QVErrorSimulator : public QObject {
    Q_OBJECT
public:
    static inline const QString kErrorDomain = QStringLiteral("QVErrorSimulator");
    static constexpr qint64 kErrorCode = -1;
    static inline const QString kDefaultErrorMessage = QStringLiteral("TEST: Simulated error");

    // The one simulator of the process, made on first use (on the main thread's side of Qt).
    static QVErrorSimulator& sharedInstance();
    QVErrorSimulator();

    // Whether this call fails: records the site, and when it fails fills `error` (when given) and
    // counts the failure. The result is for the caller to empty (see injectNil).
    bool shouldFail(Error* error, const std::optional<QString>& errorMessage, const QString& sourceFile,
        const QString& methodName, qint64 sourceLine);

    // The specified form: empties *result (when given) and fills *error on a simulated failure;
    // answers true in every case.
    template <class T>
    bool injectNil(T* result, Error* error, const std::optional<QString>& errorMessage, const QString& sourceFile,
        const QString& methodName, qint64 sourceLine)
    {
        if (shouldFail(error, errorMessage, sourceFile, methodName, sourceLine) && result)
            *result = T {};
        return true;
    }

    bool simulateNextErrors() const { return m_simulateNextErrors.load(); }
    void setSimulateNextErrors(bool simulate);
    void toggleSimulateNext() { setSimulateNextErrors(!simulateNextErrors()); }

    bool keepsRecords() const { return m_keepsRecords.load(); }
    void setKeepsRecords(bool keep) { m_keepsRecords.store(keep); }

    // A snapshot of the recorded sites, in the order they were first met.
    std::vector<std::shared_ptr<QVErrorSimulatedError>> simulatedErrors() const;
    // Forgets every record (tests; the window's "clear").
    void removeAllSimulatedErrors();

signals:
    // Main thread.
    void simulatedErrorAdded(int row);
    void simulationCountChanged(int row);
    void simulateNextErrorsChanged(bool simulate);
    // After every simulated failure (the window beeps).
    void errorSimulated();

private:
    std::shared_ptr<QVErrorSimulatedError> _findExistingOrAddErrorLike(
        const std::shared_ptr<QVErrorSimulatedError>& error, int* row, bool* added);
    void _didJustSimulateError(int row);

    mutable std::mutex m_mutex;
    std::vector<std::shared_ptr<QVErrorSimulatedError>> m_simulatedErrors;
    std::atomic<bool> m_simulateNextErrors { false };
    std::atomic<bool> m_keepsRecords { false };
};

// Asks the shared simulator at this call site: `result` is a pointer to the caller's result (or
// nullptr), `error` a pointer to its Error (or nullptr), `message` an optional<QString>.
#define QV_INJECT_ERROR(result, error, message)                                                                        \
    QVErrorSimulator::sharedInstance().injectNil(                                                                      \
        result, error, message, QStringLiteral(__FILE__), QString::fromLatin1(Q_FUNC_INFO), __LINE__)
