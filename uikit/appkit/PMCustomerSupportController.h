#pragma once
// PMCustomerSupportController: opens a new e-mail to support in the user's mail program, by handing
// a "mailto:" URL to the desktop (QDesktopServices). The subject names the application, the purpose
// and the version; a problem mail carries a message, the operating system's version and the newest
// log lines in its body.
//
// Mail programs refuse or cut long "mailto:" URLs, so the whole URL is kept within
// kMaximumURLLength characters: the body loses characters at its end (the oldest log lines, since
// the backlog lists the newest first) until it fits.
//
// The support address comes from the main bundle's information key PMSupportEmailAddress; without
// it a fallback address set when the library is built is used, and a warning is logged.
//
// No state: create one for each mail and drop it after the call. Main thread (it talks to the
// desktop); the URL-building operations are pure.

#include "Error.h"

#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <optional>

class PMCustomerSupportController {
public:
    static inline const QString kSupportEmailAddressKey = QStringLiteral("PMSupportEmailAddress");
    static constexpr qsizetype kMaximumURLLength = 2000;

    PMCustomerSupportController() = default;

    // The address under PMSupportEmailAddress, or nothing (logged) when the key is absent.
    std::optional<QString> supportEmailAddress() const;

    // A mail with the library's suggested subject and no body.
    void composeSupportRequestEmail();
    // A problem mail: `message` (already formatted; empty when absent), the operating system's
    // version and the log lines joined by line feeds.
    void reportErrorWithLogEntries(const std::optional<QStringList>& logEntries, const std::optional<QString>& message);
    // The same problem mail with the error's description as the message, used as plain text.
    void reportError(const Error& error, const std::optional<QStringList>& logEntries);

    // "mailto:<address>?subject=<bundle name>%20<subject>%20<version tag>"; `subject` must be in URL
    // form already (it is inserted unescaped).
    QString _buildFeedbackUrlWithSubject(const QString& subject) const;
    // `feedbackUrl` + "&body=" + the percent-escaped body, cut from its end so that the result has at
    // most kMaximumURLLength characters (the URL with an empty body when nothing fits).
    static QString _appendBodyText(const QString& body, const QString& feedbackUrl);

    // "%5Bv<short version><edition marks>%5D" for the main bundle.
    static QString versionTag();
    // The body of a problem mail: "\n<message>\n\n<operating system>\n\n<log lines>".
    static QString problemBody(const QString& message, const QStringList& logEntries);

    // Where the URLs go: QDesktopServices::openUrl unless replaced (tests). Returns the previous one;
    // an empty opener restores the default.
    using URLOpener = std::function<bool(const QUrl&)>;
    static URLOpener setURLOpener(URLOpener opener);

private:
    static void openURLText(const QString& urlText);
};
