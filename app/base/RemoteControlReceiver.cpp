/*
 * Holds the process-wide receiver and the maker of its pairing sheet; a later install replaces the
 * earlier one.
 */
#include "RemoteControlReceiver.h"

#include <QPointer>

namespace {
// Becomes null by itself when the receiver is destroyed.
QPointer<RemoteControlReceiver> g_sharedReceiver;

RemoteControlReceiver::PairingSheetMaker& pairingSheetMaker()
{
    // Constructed on first use, so installing a maker does not depend on static initialization
    // order.
    static RemoteControlReceiver::PairingSheetMaker maker;
    return maker;
}
}

RemoteControlReceiver* RemoteControlReceiver::sharedInstance()
{
    return g_sharedReceiver.data();
}

void RemoteControlReceiver::setSharedInstance(RemoteControlReceiver* receiver)
{
    g_sharedReceiver = receiver;
}

void RemoteControlReceiver::setPairingSheetMaker(PairingSheetMaker maker)
{
    pairingSheetMaker() = std::move(maker);
}

QDialog* RemoteControlReceiver::makePairingSheet(RemoteControlReceiver& receiver, QWidget* parent)
{
    const PairingSheetMaker& maker = pairingSheetMaker();
    return maker ? maker(receiver, parent) : nullptr;
}
