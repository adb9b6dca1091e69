#pragma once
// LWSharedDeckDownload: the import of a deck shared on the deck-sharing service, as the progress
// sheet's operation runs it. From a share link it asks the service for the deck's index
// (<site>/cards/api/?cmd=deckindex&pid=<id>), downloads the deck information, the card list and the
// listed images, builds a deck from them, turns the image links "card-attachment:_blank/<name>"
// back into "card-attachment://<name>", and hands the deck's cards and the images to the main
// thread. Only the cards are imported: title, cover and counters of the shared deck are not.
//
// Progress: 0.05 at the start, 0.1 after the index, 0.2 after the deck information, 0.3 after the
// cards, the images between 0.3 and 0.7, 0.75 after the deck is built, 0.8 after the images are read
// back. A cancellation stops at the next check without an error and without a result; the running
// request is aborted at once.
//
// Addresses from the index are requested only when they are http or https; image files are named
// by LWSharedDeckReplies::imageFileNameOfAddress (an address without a safe name is skipped, as one
// with an empty name). Every request has the limits of `limits`.
//
// Threads: run() on the operation's thread (never the main thread). The three optional blocks run
// there too; `didDownloadCards` runs on the main thread through the reporter.

#include "LWCard.h"
#include "LWHTTPTransfer.h"
#include "LWServiceEndpoints.h"

#include <QByteArray>
#include <QJsonValue>
#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class LWDeck;
class LWOperationReporter;

class LWSharedDeckDownload {
public:
    using DidDownloadCards = std::function<void(const LWCardList& cards, const QMap<QString, QByteArray>& images)>;

    LWSharedDeckDownload(LWServiceEndpoints endpoints, QString shareLink);

    // The share link of a short identifier: <sharing site>/c/<identifier>.
    static QString shareLinkForShortId(const LWServiceEndpoints& endpoints, const QString& shortId);

    void setDidDownloadCards(DidDownloadCards block) { m_didDownloadCards = std::move(block); }
    void setOnCurrentQueueDidDownloadDeck(std::function<void(const std::shared_ptr<LWDeck>&)> block)
    {
        m_onDidDownloadDeck = std::move(block);
    }
    // When set, each image goes here instead of into the images handed over.
    void setOnCurrentQueueDidDownloadImage(std::function<void(const QString& name, const QByteArray& data)> block)
    {
        m_onDidDownloadImage = std::move(block);
    }
    void setOnCurrentQueueDidFinishDownload(std::function<void()> block) { m_onDidFinishDownload = std::move(block); }
    // The folder in which the image folder is made (the session's temporary folder in the application).
    void setTemporaryFolder(const QString& folder) { m_temporaryFolder = folder; }
    void setLimits(const LWHTTPLimits& limits) { m_limits = limits; }

    const QString& identifier() const { return m_identifier; }

    void run(LWOperationReporter& reporter);

private:
    // The JSON document at `address` when it is of the kind asked for; nothing (logged) otherwise.
    std::optional<QJsonValue> _downloadJSONObjectFrom(
        const QString& address, QJsonValue::Type type, LWOperationReporter& reporter) const;
    // The paths of the downloaded images in order; empty for no addresses; nothing on a failure or
    // a cancellation.
    std::optional<QStringList> _downloadDeckImagesToTempDir(const QStringList& addresses, double startProgress,
        double endProgress, LWOperationReporter& reporter) const;

    LWServiceEndpoints m_endpoints;
    QString m_identifier;
    DidDownloadCards m_didDownloadCards;
    std::function<void(const std::shared_ptr<LWDeck>&)> m_onDidDownloadDeck;
    std::function<void(const QString&, const QByteArray&)> m_onDidDownloadImage;
    std::function<void()> m_onDidFinishDownload;
    QString m_temporaryFolder;
    LWHTTPLimits m_limits;
};
