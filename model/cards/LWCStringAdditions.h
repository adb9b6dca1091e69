#pragma once
// Additions to QString shared by the application and both plug-ins: the MD5 hex digest that card
// versionstamps are made of, file-name escaping, and finding characters beyond a code.
//
// Pure functions; any thread.

#include <QString>
#include <QStringList>

// MD5 of the text's UTF-8 bytes as 32 lower-case hexadecimal digits. The bytes end at the first NUL
// character, as in C strings, so texts that differ only after a NUL share a digest.
QString lwMD5HexDigest(const QString& text);

// A copy in which each of < > : | " / \ ? * is replaced by "-".
QString lwEscapeIllegalCharactersInFileName(const QString& text);

// Every composed character sequence (grapheme cluster) of the text, in order and with repeats, that is
// longer than one UTF-16 unit or whose single unit is above `code`.
QStringList lwFindCharactersBeyondAsciiCode(const QString& text, qint64 code);
