#include "RemoteControlReceiver.h"

#include <QPointer>

namespace {
QPointer<RemoteControlReceiver> g_sharedReceiver;
}

RemoteControlReceiver* RemoteControlReceiver::sharedInstance()
{
    return g_sharedReceiver.data();
}

void RemoteControlReceiver::setSharedInstance(RemoteControlReceiver* receiver)
{
    g_sharedReceiver = receiver;
}
