#pragma once
// RemoteNetService: one network service found by a browser (a phone offering the remote control).
// Two services are equal when name, type and domain are. makeStreamPair() gives a new pair of
// streams to the service that resolves and connects when opened, or null when the service cannot
// give any. Values are shared (std::shared_ptr) between the browser, the lists and the sheet.
// Main thread.

#include "ByteStreamPair.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

struct RemoteNetService {
    QString name;
    QString type;
    QString domain;
    // Known once resolved; none before.
    std::optional<QString> hostName;
    qint64 port = -1;
    bool includesPeerToPeer = false;
    std::function<std::unique_ptr<ByteStreamPair>()> streamFactory;

    std::unique_ptr<ByteStreamPair> makeStreamPair() const { return streamFactory ? streamFactory() : nullptr; }
    bool isEqual(const RemoteNetService& other) const
    {
        return name == other.name && type == other.type && domain == other.domain;
    }
};

using RemoteNetServicePtr = std::shared_ptr<RemoteNetService>;
using RemoteNetServiceList = QList<RemoteNetServicePtr>;
