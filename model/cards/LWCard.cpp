/*
 * Keeps a card's rarely filled values in a side object that is created by the first write that
 * needs it, and turns primary keys into page element ids and back. While that object is absent the
 * getters answer from shared empty values, so reading never allocates it. A history that is too
 * long loses entries from its front, which keeps the newest.
 */
#include "LWCard.h"

#include "TextNumbers.h"

#include <typeinfo>

LWCard::LWCard() = default;

LWCard::~LWCard() = default;

LWCard::Rarities& LWCard::rarities()
{
    if (!m_rarities)
        m_rarities = std::make_unique<Rarities>();
    return *m_rarities;
}

const std::optional<QString>& LWCard::legacyIdentifier() const
{
    static const std::optional<QString> none;
    return m_rarities ? m_rarities->legacyIdentifier : none;
}

void LWCard::setLegacyIdentifier(std::optional<QString> identifier)
{
    // Clearing the identifier of a card without rarities allocates nothing; once they exist, the
    // absent value must be written to erase the old one.
    if (identifier || m_rarities)
        rarities().legacyIdentifier = std::move(identifier);
}

const QStringList& LWCard::versionHistory() const
{
    static const QStringList none;
    return m_rarities ? m_rarities->versionHistory : none;
}

void LWCard::setVersionHistory(QStringList history)
{
    if (history.size() > kMaxVersionHistory)
        history.remove(0, history.size() - kMaxVersionHistory);
    if (!history.isEmpty() || m_rarities)
        rarities().versionHistory = std::move(history);
}

QString LWCard::primaryKeyAsString() const
{
    return QStringLiteral("c") + QString::number(primaryKey());
}

qint64 LWCard::primaryKeyFromString(const QString& text)
{
    // The first character is the "c" of primaryKeyAsString.
    if (text.size() <= 1)
        return 0;
    return integerValueOfText(QStringView(text).mid(1));
}

void LWCard::recordVersionIfNeeded()
{
    const std::optional<QString> stamp = versionstamp();
    if (!stamp)
        return;
    QStringList& history = rarities().versionHistory;
    // Only the latest entry is compared, so contents going from A to B and back to A record A
    // twice.
    if (history.isEmpty() || history.last() != *stamp)
        history.append(*stamp);
    if (history.size() > kMaxVersionHistory)
        history.remove(0, history.size() - kMaxVersionHistory);
}

QString LWCard::description() const
{
    const QString className = rv::typeName(typeid(*this));
    // The key is shown as an unsigned number, as earlier versions logged it.
    return QStringLiteral("<%1: 0x%2> primary key: %3")
        .arg(className, QString::number(quintptr(this), 16), QString::number(quint64(primaryKey())));
}
