/*
 * Gives RemoteControlReceiver a maker that builds a new pairing sheet for the receiver and parent
 * passed in.
 */
#include "LWRemoteControlRegistration.h"

#include "RCReceiverConnectionWindowController.h"
#include "RemoteControlReceiver.h"

void LWRegisterRemotePairingSheet()
{
    RemoteControlReceiver::setPairingSheetMaker([](RemoteControlReceiver& receiver, QWidget* parent) -> QDialog* {
        return new RCReceiverConnectionWindowController(receiver, parent);
    });
}
