#pragma once
// The errors of the deck document's storage, domain "LWPersistenceErrorDomain":
// - code -1 for failures of the package format and of its zip container, with the localized text
//   under the recovery-suggestion key only (no description);
// - code -1 or 260 (no such file) with the zip library's reason as description when an archive
//   cannot be opened.
// Pure values; any thread.

#include "Error.h"

#include <QString>
#include <optional>

inline const QString kLWPersistenceErrorDomain = QStringLiteral("LWPersistenceErrorDomain");
inline constexpr qint64 kLWPersistenceFailureCode = -1;
inline constexpr qint64 kLWPersistenceNoSuchFileCode = 260;

// Code -1 with the text as recovery suggestion; without a text the error has no user information.
inline Error lwPersistenceErrorWithRecoverySuggestion(const std::optional<QString>& text)
{
    Error error(kLWPersistenceErrorDomain, kLWPersistenceFailureCode);
    if (text)
        error.setUserInfoValue(Error::kLocalizedRecoverySuggestionKey, *text);
    return error;
}
