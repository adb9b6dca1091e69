/*
 * Hashes, escapes and searches text with Qt's own tools, without state that changes between calls.
 */
#include "LWCStringAdditions.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QTextBoundaryFinder>

QString lwMD5HexDigest(const QString& text)
{
    QByteArray bytes = text.toUtf8();
    const qsizetype end = bytes.indexOf('\0');
    // Cut before hashing: "ab", NUL, "c" gives the digest of "ab".
    if (end >= 0)
        bytes.truncate(end);
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

QString lwEscapeIllegalCharactersInFileName(const QString& text)
{
    static const QRegularExpression illegal(QStringLiteral(R"(<|>|:|\||"|/|\\|\?|\*)"));
    QString escaped = text;
    escaped.replace(illegal, QStringLiteral("-"));
    return escaped;
}

QStringList lwFindCharactersBeyondAsciiCode(const QString& text, qint64 code)
{
    QStringList found;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    for (qsizetype end = finder.toNextBoundary(); end != -1; end = finder.toNextBoundary()) {
        const qsizetype length = end - start;
        // With code 127, "ü" as one unit (252) is found by its value; "u" with a combining mark
        // has length 2 and is found whatever the code.
        if (length > 1 || (length == 1 && qint64(text.at(start).unicode()) > code))
            found.append(text.mid(start, length));
        start = end;
    }
    return found;
}
