#pragma once
// LWCramQuizletDownload: the download of one card set from the Cram or Quizlet web service, as the
// progress sheet's operations for those services run it: the set's JSON, then every item with its
// images (downloaded, scaled to 425 pixels wide, stored under fresh names), then the study cards
// and the images handed over once, on the main thread.
//
// The request goes to <API base>/v2/sets/<id>?client_id=<id> (Cram) or
// <API base>/2.0/sets/<id>?client_id=<id> (Quizlet); its status is not judged, only its body. Image
// addresses from the reply are requested only when they are http or https. Every request has the
// time and size limits of `limits`, and a cancelled operation aborts the running request and stops
// without a further report or result. The working folder (made in `temporaryFolder`) is removed on
// every path.
//
// Log lines name the typed address and the images' addresses, never a URL carrying the client
// identifier.
//
// Threads: run() on the operation's thread (never the main thread); `didDownloadCards` runs on the
// main thread through the reporter.

#include "LWCramQuizletSets.h"
#include "LWHTTPTransfer.h"
#include "LWServiceEndpoints.h"
#include "LWStudyCard.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <functional>
#include <optional>

class LWOperationReporter;

class LWCramQuizletDownload {
public:
    using DidDownloadCards = std::function<void(const LWStudyCardList& cards, const QMap<QString, QByteArray>& images)>;

    LWCramQuizletDownload(LWCardSetService service, LWServiceEndpoints endpoints, QString identifier);

    void setDidDownloadCards(DidDownloadCards block) { m_didDownloadCards = std::move(block); }
    void setLimits(const LWHTTPLimits& limits) { m_limits = limits; }
    // The folder in which the working folder is made; the system's temporary folder when empty.
    void setTemporaryFolder(const QString& folder) { m_temporaryFolder = folder; }

    LWCardSetService service() const { return m_service; }
    const QString& identifier() const { return m_identifier; }

    // The whole download (class comment).
    void run(LWOperationReporter& reporter);

    // One image: downloads `address`, scales it and writes it into `folder` under a new name. True
    // with the bytes as stored, the file name and the image HTML; false (logged) with the outputs
    // untouched.
    static bool downloadAndPrepareImage(const QString& address, const QString& folder, const LWHTTPLimits& limits,
        const LWHTTPTransfer::CancelTest& isCancelled, QByteArray* data, QString* imageFileName, QString* imageHtml);

    // The extension of an address text as a path: the last path component's text after its last dot
    // (a query stays part of it, so "a.png?x=1" has the extension "png?x=1").
    static QString addressPathExtension(const QString& address);

private:
    QUrl setRequestURL(const QString& setIdentifier) const;

    LWCardSetService m_service;
    LWServiceEndpoints m_endpoints;
    QString m_identifier;
    DidDownloadCards m_didDownloadCards;
    LWHTTPLimits m_limits;
    QString m_temporaryFolder;
};
