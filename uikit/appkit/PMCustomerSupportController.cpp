#include "PMCustomerSupportController.h"

#include "BundleInfo.h"
#include "PMLogger.h"

#include <QDesktopServices>
#include <QSysInfo>

#ifndef PM_FALLBACK_SUPPORT_EMAIL_ADDRESS
#error "PM_FALLBACK_SUPPORT_EMAIL_ADDRESS is a build setting of the library"
#endif

namespace {

// The library's own text for the subject of a support request, in URL form since the subject is
// inserted unescaped.
const QString kSubjectSuggestion = QStringLiteral("Support%20Request");
const QString kProblemSubject = QStringLiteral("problem");

PMCustomerSupportController::URLOpener& urlOpener()
{
    static PMCustomerSupportController::URLOpener opener;
    return opener;
}

// Whether the bundle identifier names the edition `mark`: ".mark." inside it or ".mark" at its end.
bool identifierHasEditionMark(const QString& identifier, const QString& mark)
{
    return identifier.contains(QLatin1Char('.') + mark + QLatin1Char('.'))
        || identifier.endsWith(QLatin1Char('.') + mark);
}

QString operatingSystemVersionText()
{
    return QStringLiteral("%1 (%2 %3)")
        .arg(QSysInfo::prettyProductName(), QSysInfo::kernelType(), QSysInfo::kernelVersion());
}

} // namespace

std::optional<QString> PMCustomerSupportController::supportEmailAddress() const
{
    const std::optional<QString> address = BundleInfo::string(kSupportEmailAddressKey);
    if (!address)
        PMLOG_WARN(QStringLiteral("Warning: no support email address found in Info.plist. Use they key '%1'.")
                       .arg(kSupportEmailAddressKey));
    return address;
}

QString PMCustomerSupportController::versionTag()
{
    QString tag
        = QStringLiteral("%5Bv") + BundleInfo::string(QStringLiteral("CFBundleShortVersionString")).value_or(QString());
    const QString identifier = BundleInfo::identifier();
    for (const char* mark : { "mas", "web", "free" }) {
        if (identifierHasEditionMark(identifier, QLatin1String(mark)))
            tag += QStringLiteral("%20") + QLatin1String(mark);
    }
    return tag + QStringLiteral("%5D");
}

QString PMCustomerSupportController::_buildFeedbackUrlWithSubject(const QString& subject) const
{
    const QString address = supportEmailAddress().value_or(QStringLiteral(PM_FALLBACK_SUPPORT_EMAIL_ADDRESS));
    QString name = BundleInfo::name();
    name.replace(QLatin1Char(' '), QStringLiteral("%20"));
    return QStringLiteral("mailto:%1?subject=%2%20%3%20%4").arg(address, name, subject, versionTag());
}

QString PMCustomerSupportController::_appendBodyText(const QString& body, const QString& feedbackUrl)
{
    const QString prefix = feedbackUrl + QStringLiteral("&body=");
    const auto withBody
        = [&](qsizetype length) { return prefix + QString::fromLatin1(QUrl::toPercentEncoding(body.left(length))); };
    if (withBody(body.size()).size() <= kMaximumURLLength)
        return withBody(body.size());
    // The escaped length grows with the length of the kept text, so the longest text that fits is
    // found by bisection rather than by dropping one character at a time.
    qsizetype fits = 0;
    qsizetype tooLong = body.size();
    while (tooLong - fits > 1) {
        const qsizetype middle = fits + (tooLong - fits) / 2;
        if (withBody(middle).size() <= kMaximumURLLength)
            fits = middle;
        else
            tooLong = middle;
    }
    // Never keep half of a surrogate pair: it would be sent as a replacement character.
    if (fits > 0 && body.at(fits - 1).isHighSurrogate())
        --fits;
    return withBody(fits);
}

QString PMCustomerSupportController::problemBody(const QString& message, const QStringList& logEntries)
{
    return QStringLiteral("\n%1\n\n%2\n\n%3")
        .arg(message, operatingSystemVersionText(), logEntries.join(QLatin1Char('\n')));
}

void PMCustomerSupportController::composeSupportRequestEmail()
{
    openURLText(_buildFeedbackUrlWithSubject(kSubjectSuggestion));
}

void PMCustomerSupportController::reportErrorWithLogEntries(
    const std::optional<QStringList>& logEntries, const std::optional<QString>& message)
{
    const QString body = problemBody(message.value_or(QString()), logEntries.value_or(QStringList()));
    openURLText(_appendBodyText(body, _buildFeedbackUrlWithSubject(kProblemSubject)));
}

void PMCustomerSupportController::reportError(const Error& error, const std::optional<QStringList>& logEntries)
{
    reportErrorWithLogEntries(logEntries, error.localizedDescription().value_or(error.toString()));
}

PMCustomerSupportController::URLOpener PMCustomerSupportController::setURLOpener(URLOpener opener)
{
    return std::exchange(urlOpener(), std::move(opener));
}

void PMCustomerSupportController::openURLText(const QString& urlText)
{
    // The text is already percent-encoded; strict parsing keeps it as it is, and a text that is no
    // valid URL opens nothing.
    const QUrl url(urlText, QUrl::StrictMode);
    if (!url.isValid())
        return;
    if (urlOpener())
        urlOpener()(url);
    else
        QDesktopServices::openUrl(url);
}
