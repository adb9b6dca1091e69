/*
 * Supplies the addresses and client identifiers of the web services from the user defaults.
 * registerDefaults has to run first; fromUserDefaults then copies the current values into a plain
 * struct, which does not follow later changes. authorityOf reduces such an address to the host and
 * port that the domain checks compare.
 */
#include "LWServiceEndpoints.h"

#include "UserDefaults.h"

#include <QUrl>
#include <QVariantMap>

void LWServiceEndpoints::registerDefaults(UserDefaults& defaults)
{
    // The sharing service is reached over HTTPS: its answers carry card HTML and the upload carries the
    // installation's key, neither of which may travel unauthenticated.
    defaults.registerDefaults(QVariantMap {
        { kCramApiBaseKey, QStringLiteral("https://api.cram.com") },
        { kCramClientIdKey, QStringLiteral("a7c2b8e15f06d94e2b7a18c5d3f90e6a") },
        { kCramSiteKey, QStringLiteral("https://www.cram.com") },
        { kCramSiteNameKey, QStringLiteral("Cram.com") },
        { kQuizletApiBaseKey, QStringLiteral("https://api.quizlet.com") },
        { kQuizletClientIdKey, QStringLiteral("WtbKoxLmPz") },
        { kQuizletSiteKey, QStringLiteral("https://quizlet.com") },
        { kQuizletSiteNameKey, QStringLiteral("Quizlet.com") },
        { kSharingSiteKey, QStringLiteral("https://www.lernwick.com") },
        { kFacebookHostKey, QStringLiteral("www.facebook.com") },
        { kFacebookAppIdKey, QStringLiteral("860219384652903") },
        { kFacebookRedirectHostKey, QStringLiteral("www.lernwick.com") },
        { kTwitterHostKey, QStringLiteral("twitter.com") },
    });
}

LWServiceEndpoints LWServiceEndpoints::fromUserDefaults(const UserDefaults& defaults)
{
    // A key with neither a stored nor a registered value gives an empty string, not an error.
    const auto text = [&defaults](const QString& key) { return defaults.stringForKey(key).value_or(QString()); };
    LWServiceEndpoints endpoints;
    endpoints.cramApiBase = text(kCramApiBaseKey);
    endpoints.cramClientId = text(kCramClientIdKey);
    endpoints.cramSite = text(kCramSiteKey);
    endpoints.cramSiteName = text(kCramSiteNameKey);
    endpoints.quizletApiBase = text(kQuizletApiBaseKey);
    endpoints.quizletClientId = text(kQuizletClientIdKey);
    endpoints.quizletSite = text(kQuizletSiteKey);
    endpoints.quizletSiteName = text(kQuizletSiteNameKey);
    endpoints.sharingSite = text(kSharingSiteKey);
    endpoints.facebookHost = text(kFacebookHostKey);
    endpoints.facebookAppId = text(kFacebookAppIdKey);
    endpoints.facebookRedirectHost = text(kFacebookRedirectHostKey);
    endpoints.twitterHost = text(kTwitterHostKey);
    return endpoints;
}

// Strict parsing rejects malformed text instead of repairing it, and text without a scheme has no
// host, so both give an empty string.
QString LWServiceEndpoints::authorityOf(const QString& siteOrBase)
{
    const QUrl url(siteOrBase, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return {};
    // The encoded form keeps an international host name in ASCII. The port is added only when the
    // address names one: port() is -1 otherwise, even where the scheme implies a port. A base on
    // localhost with port 8080 gives "localhost:8080".
    QString authority = url.host(QUrl::FullyEncoded);
    if (url.port() != -1)
        authority += QLatin1Char(':') + QString::number(url.port());
    return authority;
}
