#pragma once
// Test helper: the log lines written while a capture is alive, newest first. It raises the shared
// logger's backlog for its lifetime and finds its own lines behind a unique marker line.

#include "PMLogger.h"

#include <QStringList>
#include <QUuid>

class LWTestLogCapture {
public:
    LWTestLogCapture()
        : m_previousSize(PMLogger::sharedInstance().messageBacklogSize())
        , m_marker(QStringLiteral("capture-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
    {
        PMLogger::sharedInstance().setMessageBacklogSize(1000);
        PMLOG_DEBUG(m_marker);
    }
    ~LWTestLogCapture() { PMLogger::sharedInstance().setMessageBacklogSize(m_previousSize); }
    LWTestLogCapture(const LWTestLogCapture&) = delete;
    LWTestLogCapture& operator=(const LWTestLogCapture&) = delete;

    QStringList lines() const
    {
        const QStringList backlog = PMLogger::sharedInstance().messageBacklog();
        QStringList captured;
        for (const QString& line : backlog) {
            if (line.contains(m_marker))
                break;
            captured.append(line);
        }
        return captured;
    }

    // The captured lines that contain `text`.
    QStringList linesContaining(const QString& text) const { return lines().filter(text); }

private:
    qint64 m_previousSize;
    QString m_marker;
};
