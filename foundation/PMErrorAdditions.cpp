/*
 * Builds Error values from a domain, a code and optional texts, and either returns them or stores
 * them through an out pointer. Factories that take a failure reason or a recovery suggestion go
 * through makeError; the others call Error::make directly.
 */
#include "PMErrorAdditions.h"

namespace {
Error makeError(const QString& domain, qint64 code, const std::optional<QString>& description,
    const std::optional<QString>& failureReason, const std::optional<QString>& recoverySuggestion)
{
    Error error = Error::make(domain, code, description);
    // Only an absent text is skipped. A text that is given but empty is still passed on as an
    // entry.
    if (failureReason)
        error.setUserInfoValue(Error::kLocalizedFailureReasonKey, *failureReason);
    if (recoverySuggestion)
        error.setUserInfoValue(Error::kLocalizedRecoverySuggestionKey, *recoverySuggestion);
    return error;
}
} // namespace

Error pmErrorWithDomain(const QString& domain, qint64 code, const std::optional<QString>& localizedDescription)
{
    return Error::make(domain, code, localizedDescription);
}

Error pmErrorWithDomain(const QString& domain, qint64 code, const std::optional<QString>& localizedDescription,
    const std::optional<Error>& underlyingError)
{
    Error error = Error::make(domain, code, localizedDescription);
    error.setUnderlyingError(underlyingError);
    return error;
}

Error pmErrorWithDomainCodeLocalizedDescriptionLocalizedRecoverySuggestion(const QString& domain, qint64 code,
    const std::optional<QString>& localizedDescription, const std::optional<QString>& localizedRecoverySuggestion)
{
    // The texts share one type, so their order matters: failure reason before recovery suggestion.
    // The nullopt keeps the reason entry out.
    return makeError(domain, code, localizedDescription, std::nullopt, localizedRecoverySuggestion);
}

Error pmErrorWithDomainCodeLocalizedDescriptionLocalizedFailureReason(const QString& domain, qint64 code,
    const std::optional<QString>& localizedDescription, const std::optional<QString>& localizedFailureReason)
{
    return makeError(domain, code, localizedDescription, localizedFailureReason, std::nullopt);
}

// Overloads of this name differ by argument count: three for the plain error, four with an
// underlying error, five with both extra texts.
Error pmErrorWithDomain(const QString& domain, qint64 code, const std::optional<QString>& localizedDescription,
    const std::optional<QString>& localizedFailureReason, const std::optional<QString>& localizedRecoverySuggestion)
{
    return makeError(domain, code, localizedDescription, localizedFailureReason, localizedRecoverySuggestion);
}

bool pmSetOutError(
    Error* outError, const QString& domain, qint64 code, const std::optional<QString>& localizedDescription)
{
    setOutError(outError, pmErrorWithDomain(domain, code, localizedDescription));
    // The result is constant, so it does not tell whether an error was stored.
    return true;
}
