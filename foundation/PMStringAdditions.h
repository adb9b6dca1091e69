#pragma once
// Additions to QString used throughout the system: HTML escaping and unescaping, URL parameter
// encoding, splitting command URLs, trimming, and deriving a property name from a key path.
//
// Every function is pure and may run on any thread, except pmWriteToClipboard, which uses the
// clipboard and so belongs on the main thread.

#include <QString>
#include <QStringList>
#include <optional>

// Replaces, in this order, "&", '"', "'", ">" and "<" by "&amp;", "&quot;", "&#x27;", "&gt;" and
// "&lt;". Ampersands already in the text are escaped again ("&amp;" gives "&amp;amp;").
QString pmStringByEscapingHTML(const QString& text);

// Replaces numeric references (decimal "&#65;", hexadecimal "&#x41;", values 1 to 65534) and the
// named references of HTML 4.01 plus "&apos;" by their single UTF-16 code unit. Only candidates of
// 4 to 10 characters from an "&" to the first ";" before the next "&" are considered; anything else
// stays as it is. A replacement's result is never unescaped again ("&amp;lt;" gives "&lt;").
// A reference to a surrogate value (D800-DFFF) yields that lone code unit; writers of UTF-8 must
// cope with it.
QString pmStringByUnescapingHTML(const QString& text);
// The same on the `size` units at `text`, in place (a replacement never lengthens the text): the
// length of the result, which starts at `text`.
qsizetype pmUnescapeHTMLInPlace(QChar* text, qsizetype size);

// Percent-encodes the UTF-8 bytes of the text for a URL query value: only ASCII letters, digits
// and "-._~" stay; every other byte becomes "%XX" with upper-case hexadecimal digits.
QString pmStringByEncodingAsUrlParameterValue(const QString& text);

// For "scheme://a/b/c": the scheme followed by each "/"-separated part, empty parts included.
// An empty list unless the text contains "://" exactly once.
QStringList pmSplitIntoURLComponents(const QString& text);

// The text without leading and trailing white space and line breaks.
QString pmStringByTrimming(const QString& text);

// The value as given (untrimmed), unless it is missing or holds only white space and line breaks;
// then the default.
QString pmUseValueIfNotEmpty(const std::optional<QString>& value, const QString& defaultValue);

// True when the needle is present, not empty, and occurs in the text (literal, case-sensitive).
// An empty needle is found nowhere, so it answers false (unlike QString::contains).
bool pmContainsString(const QString& text, const std::optional<QString>& needle);

// True when the text is exactly one character: U+0003 (the enter key), U+000A or U+000D.
bool pmIsAnyEnterCharacter(const QString& text);

// Puts the text on the system clipboard as its only content, as plain text. Main thread only;
// without a QGuiApplication it logs and does nothing.
void pmWriteToClipboard(const QString& text);

// The text after the last "." of a key path ("deck.coverStyle.iconName" gives "iconName"), or the
// whole text when it holds no "."; a missing key path gives nothing.
std::optional<QString> PMPropertyNameFromKeyPath(const std::optional<QString>& keyPath);
