/*
 * Builds the placeholder summary for a deck and implements the accessors for its four object
 * values. Each accessor holds the one mutex for a single read or write, so a value is consistent
 * in itself, but several calls in a row do not form one snapshot.
 */
#include "LWCDeckPreview.h"

#include <QDate>
#include <QTime>

std::shared_ptr<LWCDeckPreview> LWCDeckPreview::unknownPreviewForDeckWithId(std::optional<QString> identifier)
{
    auto preview = std::make_shared<LWCDeckPreview>();
    preview->setIdentifier(std::move(identifier));
    preview->setTitle(QStringLiteral("???"));
    preview->setCoverStyle(LWCoverStyle::defaultStyle());
    // A valid date, not a missing one, so the placeholder compares as older than later dates.
    preview->setContentModificationDate(QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC));
    return preview;
}

std::optional<QString> LWCDeckPreview::title() const
{
    std::lock_guard lock(m_mutex);
    return m_title;
}

void LWCDeckPreview::setTitle(std::optional<QString> title)
{
    std::lock_guard lock(m_mutex);
    m_title = std::move(title);
}

std::optional<QString> LWCDeckPreview::identifier() const
{
    std::lock_guard lock(m_mutex);
    return m_identifier;
}

void LWCDeckPreview::setIdentifier(std::optional<QString> identifier)
{
    std::lock_guard lock(m_mutex);
    m_identifier = std::move(identifier);
}

std::shared_ptr<LWCoverStyle> LWCDeckPreview::coverStyle() const
{
    std::lock_guard lock(m_mutex);
    // The lock covers the pointer only; callers share the style object itself.
    return m_coverStyle;
}

void LWCDeckPreview::setCoverStyle(std::shared_ptr<LWCoverStyle> coverStyle)
{
    std::lock_guard lock(m_mutex);
    m_coverStyle = std::move(coverStyle);
}

std::optional<QDateTime> LWCDeckPreview::contentModificationDate() const
{
    std::lock_guard lock(m_mutex);
    return m_contentModificationDate;
}

void LWCDeckPreview::setContentModificationDate(std::optional<QDateTime> date)
{
    std::lock_guard lock(m_mutex);
    m_contentModificationDate = std::move(date);
}
