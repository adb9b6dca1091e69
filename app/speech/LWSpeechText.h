#pragma once
// Texts around speech: what is left of a card side to speak, and the names of locales and languages
// shown to the user. Pure functions; any thread.

#include <QString>
#include <optional>

// The text with every shortest "(...)" holding at least one character removed (across line breaks):
// "Haus (das)" is spoken "Haus ", an empty "()" stays.
QString LWSpeakableText(const QString& text);

// The name of a locale identifier ("de_AT": "German (Austria)"), or none when it names no language.
// Qt offers locale names in English or in the locale's own language only; the application's texts
// are English, so the names are English.
std::optional<QString> LWLocaleDisplayName(const QString& localeIdentifier);

// The name of the language of a locale identifier ("de_AT": "German"); "en" when it names none.
QString LWLanguageDisplayName(const std::optional<QString>& localeIdentifier);
