/*
 * Every getter and setter holds the one mutex for a single copy or move, so a reader gets a whole
 * value of its own; values fetched by separate calls are not guaranteed to belong to the same
 * moment.
 */
#include "LWDeckSnaphot.h"

std::optional<QByteArray> LWDeckSnaphot::deckInfoData() const
{
    std::lock_guard lock(m_mutex);
    return m_deckInfoData;
}

void LWDeckSnaphot::setDeckInfoData(std::optional<QByteArray> data)
{
    std::lock_guard lock(m_mutex);
    m_deckInfoData = std::move(data);
}

std::optional<QByteArray> LWDeckSnaphot::cardsData() const
{
    std::lock_guard lock(m_mutex);
    return m_cardsData;
}

void LWDeckSnaphot::setCardsData(std::optional<QByteArray> data)
{
    std::lock_guard lock(m_mutex);
    m_cardsData = std::move(data);
}

std::optional<QByteArray> LWDeckSnaphot::firstSevenCardsData() const
{
    std::lock_guard lock(m_mutex);
    return m_firstSevenCardsData;
}

void LWDeckSnaphot::setFirstSevenCardsData(std::optional<QByteArray> data)
{
    std::lock_guard lock(m_mutex);
    m_firstSevenCardsData = std::move(data);
}
