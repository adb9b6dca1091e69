#pragma once
// Whether personal or trusted data may travel to an address: https, or plain http only to this
// machine (loopback addresses and "localhost", where stand-in services run in tests and development).
// Pure; any thread.

#include <QUrl>

bool pmIsSecureOrLoopbackURL(const QUrl& url);
