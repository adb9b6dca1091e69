#pragma once
// Test support: a document whose model is one text, saved as a plain text file, with switches for
// failing, refusing and slow writes.

#include "Document.h"
#include "TestGate.h"
#include "UndoManager.h"

#include <QFile>
#include <QSaveFile>
#include <QTest>
#include <atomic>
#include <stdexcept>

// Generous: only a broken save waits this long.
inline constexpr int kTestTimeoutMs = 20000;

using Gate = TestGate;

inline QString readTextFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("<missing>");
    return QString::fromUtf8(file.readAll());
}

inline void writeTextFile(const QString& path, const QString& text)
{
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(text.toUtf8());
        file.commit();
    }
}

class TextDocument : public Document {
public:
    enum class Failure { None, WithError, WithoutError, Throws };

    QString text; // the model: main thread, and the write before its unblock point

    std::atomic<Failure> failure { Failure::None };
    std::atomic<bool> refuseSaving { false };
    Gate* gate = nullptr; // set before a save starts: the write waits on it after unblocking
    std::function<void()> whileCapturing; // saving thread, before the unblock point
    // Saving thread: the new file is written beside the old one and about to replace it.
    std::function<void()> beforeReplacing;
    // Saving thread: the new file has just replaced the old one; the save has not answered yet.
    std::function<void()> afterReplacing;

    std::atomic<int> writesStarted { 0 };
    std::atomic<int> writesFinished { 0 };
    std::atomic<bool> waitingAtGate { false };

    void setText(const QString& newText)
    {
        text = newText;
        updateChangeCount(DocumentChangeType::ChangeDone);
    }

    void setTextUndoably(const QString& newText)
    {
        const QString old = text;
        text = newText;
        undoManager()->registerUndo([this, old] { setTextUndoably(old); });
    }

protected:
    bool readFromURL(const QString& path, const QString& type, Error* error) override
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            setOutError(error, Error::make(QStringLiteral("Test"), 1, QStringLiteral("unreadable")));
            return false;
        }
        text = QString::fromUtf8(file.readAll());
        return true;
    }

    bool writeToURL(const QString& path, const QString& type, const std::optional<QString>& originalContentsPath,
        Error* error) override
    {
        ++writesStarted;
        const QString captured = text;
        if (whileCapturing)
            whileCapturing();
        switch (failure.load()) {
        case Failure::None:
            break;
        case Failure::WithError:
            setOutError(error, Error::make(QStringLiteral("Test"), 2, QStringLiteral("disk full")));
            return false;
        case Failure::WithoutError:
            return false;
        case Failure::Throws:
            throw std::runtime_error("write exploded");
        }
        unblockUserInteraction();
        if (gate) {
            waitingAtGate = true;
            gate->wait();
            waitingAtGate = false;
        }
        // As a careful writer does: a temporary file, compared with what may be replaced, renamed.
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(captured.toUtf8()) < 0 || !file.flush()) {
            setOutError(error, Error::make(QStringLiteral("Test"), 4, QStringLiteral("cannot write")));
            return false;
        }
        if (beforeReplacing)
            beforeReplacing();
        const std::optional<FileIdentity> toReplace = fileIdentityToReplace();
        if (toReplace && FileIdentity::ofPath(path) != *toReplace) {
            file.cancelWriting();
            setOutError(error, Error::make(QStringLiteral("Test"), 5, QStringLiteral("changed by others")));
            return false;
        }
        noteWrittenFileIdentity(FileIdentity::ofDescriptor(file.handle()));
        if (!file.commit()) {
            setOutError(error, Error::make(QStringLiteral("Test"), 4, QStringLiteral("cannot write")));
            return false;
        }
        if (afterReplacing)
            afterReplacing();
        ++writesFinished;
        return true;
    }

    bool canSave(Error* error) const override
    {
        if (!refuseSaving)
            return true;
        setOutError(error, Error::make(QStringLiteral("Test"), 3, QStringLiteral("error state")));
        return false;
    }
};
