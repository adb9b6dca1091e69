#pragma once
// Wires the remote control's pairing sheet into the application: study screens ask the receiver
// interface for the sheet that pairs a phone, and this installs RCReceiverConnectionWindowController
// as the sheet they get. The application calls it once at start-up, before any deck window opens.
// Main thread only.

void LWRegisterRemotePairingSheet();
