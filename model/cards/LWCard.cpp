#include "LWCard.h"

#include <QRegularExpression>
#include <limits>
#include <typeinfo>

LWCard::LWCard() = default;

LWCard::~LWCard() = default;

QString LWCard::primaryKeyAsString() const
{
    return QStringLiteral("c") + QString::number(m_primaryKey);
}

qint64 LWCard::primaryKeyFromString(const QString& text)
{
    if (text.size() <= 1)
        return 0;
    // Leading white space and a sign are taken, as a C integer scan takes them; digits stop at the
    // first other character.
    static const QRegularExpression leadingInteger(QStringLiteral(R"(\A\s*([+-]?[0-9]+))"));
    const QRegularExpressionMatch match = leadingInteger.match(text.mid(1));
    if (!match.hasMatch())
        return 0;
    bool ok = false;
    const qint64 key = match.capturedView(1).toLongLong(&ok);
    if (ok)
        return key;
    // Beyond 64 bits the scan saturates.
    return match.capturedView(1).startsWith(u'-') ? std::numeric_limits<qint64>::min()
                                                  : std::numeric_limits<qint64>::max();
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
