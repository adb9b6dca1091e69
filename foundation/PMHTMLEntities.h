#pragma once
// The table of named HTML character references that the HTML unescaper recognises: the 252 names
// of HTML 4.01 plus "apos", each mapped to one UTF-16 code unit. Pure data; thread-safe.

#include <QStringView>
#include <optional>

// The character of a named reference, given the name without "&" and ";" (case-sensitive),
// or nothing when the name is not in the table.
std::optional<char16_t> pmHTMLNamedEntityCharacter(QStringView name);
