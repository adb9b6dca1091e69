#pragma once
// LWCDeckPreview: a summary of a deck for lists of decks (title, identifier, cover, when its contents
// last changed, study-card count, progress, and whether a cloud transfer is pending). The deck library
// fills and keeps them; unknownPreviewForDeckWithId() is the placeholder for a deck whose summary is not
// known yet.
//
// Filled once by its creator and then read. The four object values (title, identifier, cover style,
// modification date) have atomic accessors; the numbers and the flag are plain values.

#include "LWCoverStyle.h"

#include <QDateTime>
#include <QString>
#include <memory>
#include <mutex>
#include <optional>

class LWCDeckPreview {
public:
    // The title "???", LWCoverStyle::defaultStyle(), the most distant past (0001-01-01 UTC) as the
    // modification date, count 0, progress 0, not pending.
    static std::shared_ptr<LWCDeckPreview> unknownPreviewForDeckWithId(std::optional<QString> identifier);

    std::optional<QString> title() const;
    void setTitle(std::optional<QString> title);
    std::optional<QString> identifier() const;
    void setIdentifier(std::optional<QString> identifier);
    std::shared_ptr<LWCoverStyle> coverStyle() const;
    void setCoverStyle(std::shared_ptr<LWCoverStyle> coverStyle);
    std::optional<QDateTime> contentModificationDate() const;
    void setContentModificationDate(std::optional<QDateTime> date);

    qint64 studyCardsCount() const { return m_studyCardsCount; }
    void setStudyCardsCount(qint64 count) { m_studyCardsCount = count; }
    // Percent, 0 ... 100.
    double studyProgress() const { return m_studyProgress; }
    void setStudyProgress(double progress) { m_studyProgress = progress; }
    bool isPendingiCloudUpOrDownload() const { return m_isPendingiCloudUpOrDownload; }
    void setIsPendingiCloudUpOrDownload(bool pending) { m_isPendingiCloudUpOrDownload = pending; }

private:
    mutable std::mutex m_mutex; // guards the four object values
    std::optional<QString> m_title;
    std::optional<QString> m_identifier;
    std::shared_ptr<LWCoverStyle> m_coverStyle;
    std::optional<QDateTime> m_contentModificationDate;

    qint64 m_studyCardsCount = 0;
    double m_studyProgress = 0;
    bool m_isPendingiCloudUpOrDownload = false;
};
