#include "PMStringAdditions.h"

#include "PMHTMLEntities.h"
#include "SystemLog.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QUrl>
#include <algorithm>

namespace {
constexpr qsizetype kShortestReference = 4; // "&lt;"
constexpr qsizetype kLongestReference = 10; // "&thetasym;"
constexpr qint64 kHighestReferencedUnit = 65534;

int hexDigitValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

qsizetype skipLeadingSpace(QStringView s)
{
    qsizetype i = 0;
    while (i < s.size() && s[i].isSpace())
        ++i;
    return i;
}

// Reads the whole text as a hexadecimal number: leading white space and an optional "0x" allowed.
// The text is at most a few characters long (a reference is at most 10), so no overflow check.
std::optional<qint64> readHexadecimal(QStringView s)
{
    qsizetype i = skipLeadingSpace(s);
    if (i + 1 < s.size() && s[i] == u'0' && (s[i + 1] == u'x' || s[i + 1] == u'X'))
        i += 2;
    if (i == s.size())
        return std::nullopt;
    qint64 value = 0;
    for (; i < s.size(); ++i) {
        const int d = hexDigitValue(s[i]);
        if (d < 0)
            return std::nullopt;
        value = value * 16 + d;
    }
    return value;
}

// Reads the whole text as a decimal integer: leading white space and an optional sign allowed.
std::optional<qint64> readDecimal(QStringView s)
{
    qsizetype i = skipLeadingSpace(s);
    bool negative = false;
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) {
        negative = s[i] == u'-';
        ++i;
    }
    if (i == s.size())
        return std::nullopt;
    qint64 value = 0;
    for (; i < s.size(); ++i) {
        const char16_t u = s[i].unicode();
        if (u < '0' || u > '9')
            return std::nullopt;
        value = value * 10 + (u - '0');
    }
    return negative ? -value : value;
}

// The one code unit a candidate "&...;" stands for, or nothing.
std::optional<char16_t> referencedUnit(QStringView candidate)
{
    if (candidate[1] != u'#')
        return pmHTMLNamedEntityCharacter(candidate.mid(1, candidate.size() - 2));

    const bool hex = candidate[2] == u'x' || candidate[2] == u'X';
    const std::optional<qint64> value = hex ? readHexadecimal(candidate.mid(3, candidate.size() - 4))
                                            : readDecimal(candidate.mid(2, candidate.size() - 3));
    if (!value || *value < 1 || *value > kHighestReferencedUnit)
        return std::nullopt;
    return static_cast<char16_t>(*value);
}
} // namespace

QString pmStringByEscapingHTML(const QString& text)
{
    QString s = text;
    s.replace(QLatin1Char('&'), QStringLiteral("&amp;"));
    s.replace(QLatin1Char('"'), QStringLiteral("&quot;"));
    s.replace(QLatin1Char('\''), QStringLiteral("&#x27;"));
    s.replace(QLatin1Char('>'), QStringLiteral("&gt;"));
    s.replace(QLatin1Char('<'), QStringLiteral("&lt;"));
    return s;
}

QString pmStringByUnescapingHTML(const QString& text)
{
    if (!text.contains(QLatin1Char('&')))
        return text;
    QString result = text;
    result.truncate(pmUnescapeHTMLInPlace(result.data(), result.size()));
    return result;
}

qsizetype pmUnescapeHTMLInPlace(QChar* text, qsizetype size)
{
    // One pass from the front, moving the text between references down: every candidate ends before
    // the next "&", so candidates never overlap, and a replacement (one unit for at least four) is
    // written behind the place being read, where it is never looked at again.
    const QStringView original(text, size);
    const qsizetype firstAmpersand = original.indexOf(u'&');
    if (firstAmpersand < 0)
        return size;
    qsizetype written = firstAmpersand;
    qsizetype copiedUpTo = firstAmpersand;
    // Moves the text from `copiedUpTo` to `to` down to `written` (never above where it was).
    auto moveDown = [&](qsizetype to) {
        if (written != copiedUpTo)
            std::copy(text + copiedUpTo, text + to, text + written);
        written += to - copiedUpTo;
    };
    for (qsizetype p = firstAmpersand; p >= 0; p = original.indexOf(u'&', p + 1)) {
        // Looking no further than the longest candidate keeps long runs of "&" linear.
        const qsizetype end = std::min(size, p + kLongestReference);
        qsizetype semicolon = -1;
        for (qsizetype i = p + 1; i < end && original[i] != u'&'; ++i) {
            if (original[i] == u';') {
                semicolon = i;
                break;
            }
        }
        if (semicolon < 0)
            continue;
        const qsizetype length = semicolon - p + 1;
        if (length < kShortestReference)
            continue;
        if (const auto unit = referencedUnit(original.mid(p, length))) {
            moveDown(p);
            text[written++] = QChar(*unit);
            copiedUpTo = semicolon + 1;
        }
    }
    moveDown(size);
    return written;
}

QString pmStringByEncodingAsUrlParameterValue(const QString& text)
{
    // QUrl's unreserved set is exactly letters, digits and "-._~", with upper-case hex output.
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

QStringList pmSplitIntoURLComponents(const QString& text)
{
    const QStringList halves = text.split(QStringLiteral("://"), Qt::KeepEmptyParts);
    if (halves.size() != 2)
        return {};
    QStringList parts { halves[0] };
    parts += halves[1].split(QLatin1Char('/'), Qt::KeepEmptyParts);
    return parts;
}

QString pmStringByTrimming(const QString& text)
{
    // QChar::isSpace covers the separators, U+0009-U+000D and U+0085: white space and line breaks.
    return text.trimmed();
}

QString pmUseValueIfNotEmpty(const std::optional<QString>& value, const QString& defaultValue)
{
    if (!value || value->trimmed().isEmpty())
        return defaultValue;
    return *value;
}

bool pmContainsString(const QString& text, const std::optional<QString>& needle)
{
    if (!needle || needle->isEmpty())
        return false;
    return text.contains(*needle, Qt::CaseSensitive);
}

bool pmIsAnyEnterCharacter(const QString& text)
{
    if (text.size() != 1)
        return false;
    const char16_t u = text[0].unicode();
    return u == 0x0003 || u == 0x000A || u == 0x000D;
}

void pmWriteToClipboard(const QString& text)
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        systemLogLine(QStringLiteral("pmWriteToClipboard: no clipboard without a QGuiApplication"));
        return;
    }
    // setText replaces everything on the clipboard with one plain-text entry.
    QGuiApplication::clipboard()->setText(text, QClipboard::Clipboard);
}

std::optional<QString> PMPropertyNameFromKeyPath(const std::optional<QString>& keyPath)
{
    if (!keyPath)
        return std::nullopt;
    const qsizetype dot = keyPath->lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? *keyPath : keyPath->mid(dot + 1);
}
