#include "LWCard.h"

#include "TextNumbers.h"

#include <typeinfo>

LWCard::LWCard() = default;

LWCard::~LWCard() = default;

QString LWCard::primaryKeyAsString() const
{
    return QStringLiteral("c") + QString::number(m_primaryKey);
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
    if (m_versionHistory.isEmpty() || m_versionHistory.last() != *stamp)
        m_versionHistory.append(*stamp);
    if (m_versionHistory.size() > kMaxVersionHistory)
        m_versionHistory.remove(0, m_versionHistory.size() - kMaxVersionHistory);
}

QString LWCard::description() const
{
    const QString className = rv::typeName(typeid(*this));
    // The key is shown as an unsigned number, as earlier versions logged it.
    return QStringLiteral("<%1: 0x%2> primary key: %3")
        .arg(className, QString::number(quintptr(this), 16), QString::number(quint64(m_primaryKey)));
}
