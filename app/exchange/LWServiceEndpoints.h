#pragma once
// LWServiceEndpoints: where the web imports and the deck upload go, and the client identifiers they
// send. These are values of the application, not preferences the user edits: their defaults are
// registered once (registerDefaults) and the application reads them from the user defaults, so a
// test, a mirror or a peer that speaks plain HTTP can point every base elsewhere.
//
// The client identifiers are secrets of the application: they go into request URLs only, and no log
// line, error text or problem report names them or a URL that carries them. Their keys are those of
// UserDefaults::secretKeys(), the one list that problem reports and message conditions leave out.
//
// Bases are "scheme://host[:port]" (no trailing slash). Wherever an address pattern needs a site's
// "domain", its authority (host[:port]) is used, so that loopback bases with a port match too.
//
// A plain value; any thread.

#include "UserDefaults.h"

#include <QString>

struct LWServiceEndpoints {
    QString cramApiBase;
    QString cramClientId;
    QString cramSite;
    QString cramSiteName;
    QString quizletApiBase;
    QString quizletClientId;
    QString quizletSite;
    QString quizletSiteName;
    // The deck-sharing service: its share links are sharingSite + "/c/" + the short identifier.
    QString sharingSite;
    // The social networks' share dialog (LWFacebook) and post page (LWTwitter): host names, the
    // dialog's application identifier and the host its dialog returns to when done (our web site).
    QString facebookHost;
    QString facebookAppId;
    QString facebookRedirectHost;
    QString twitterHost;

    static inline const QString kCramApiBaseKey = QStringLiteral("LWCramApiBase");
    static inline const QString& kCramClientIdKey = UserDefaults::kCramClientIdKey;
    static inline const QString kCramSiteKey = QStringLiteral("LWCramSite");
    static inline const QString kCramSiteNameKey = QStringLiteral("LWCramSiteName");
    static inline const QString kQuizletApiBaseKey = QStringLiteral("LWQuizletApiBase");
    static inline const QString& kQuizletClientIdKey = UserDefaults::kQuizletClientIdKey;
    static inline const QString kQuizletSiteKey = QStringLiteral("LWQuizletSite");
    static inline const QString kQuizletSiteNameKey = QStringLiteral("LWQuizletSiteName");
    static inline const QString kSharingSiteKey = QStringLiteral("LWSharingSite");
    static inline const QString kFacebookHostKey = QStringLiteral("LWFacebookHost");
    static inline const QString& kFacebookAppIdKey = UserDefaults::kFacebookAppIdKey;
    static inline const QString kFacebookRedirectHostKey = QStringLiteral("LWFacebookRedirectHost");
    static inline const QString kTwitterHostKey = QStringLiteral("LWTwitterHost");

    // Registers the shipped values in the registration domain of `defaults`.
    static void registerDefaults(UserDefaults& defaults);
    // The values `defaults` holds now (registered ones where nothing is stored).
    static LWServiceEndpoints fromUserDefaults(const UserDefaults& defaults);

    // host[:port] of a base or site address; empty when the text is no URL with a host.
    static QString authorityOf(const QString& siteOrBase);

    // The site's domain names, as the address checks use them.
    QString cramDomain() const { return authorityOf(cramSite); }
    QString quizletDomain() const { return authorityOf(quizletSite); }
    QString sharingDomain() const { return authorityOf(sharingSite); }
};
