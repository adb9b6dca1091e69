#include "LWCardsPageAttachmentLinks.h"

#include "LWCardImageSupport.h"

#include <QRegularExpression>

QString LWCardsPageAttachmentLinks::cardHtmlFromPageHtml(
    const QString& html, const std::optional<QString>& transientIdentifier)
{
    if (!transientIdentifier || transientIdentifier->isEmpty())
        return html;
    // Same boundaries as the forward rewrite: not inside a longer scheme name, the name ends where
    // an attribute value, a tag or a CSS url() ends.
    const QRegularExpression link(QStringLiteral("(?<![A-Za-z0-9+.\\-])") + kLWFlashcardsDocumentAttachmentURLScheme
        + QStringLiteral("://") + QRegularExpression::escape(*transientIdentifier)
        + QStringLiteral("/([^\"'\\s<>)/]+)(?=[\"'\\s<>)]|$)"));
    QString result;
    qsizetype copiedUpTo = 0;
    for (auto it = link.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        result += QStringView(html).mid(copiedUpTo, match.capturedStart() - copiedUpTo);
        result += *LWCardImageSupport::cardAttachmentURLForFileName(match.captured(1));
        copiedUpTo = match.capturedEnd();
    }
    result += QStringView(html).mid(copiedUpTo);
    return result;
}
