#include "LWCUniqueId.h"

#include <QUuid>

QString LWCUniqueId::makeUniqueId()
{
    // Qt 6 draws version-4 UUIDs from QRandomGenerator::system().
    return QString::fromLatin1(QUuid::createUuid().toRfc4122().toHex());
}
