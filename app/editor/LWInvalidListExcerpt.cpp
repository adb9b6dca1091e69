/*
 * Shortens a question to a quotable beginning, cutting between graphemes where it can and between
 * code points otherwise.
 */
#include "LWInvalidListExcerpt.h"

#include "PMStringAdditions.h"

#include <QTextBoundaryFinder>

QString lwPrefixOfWholeCharacters(const QString& text, qsizetype maxUnits)
{
    if (maxUnits <= 0)
        return QString();
    if (text.size() <= maxUnits)
        return text;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    // With a limit of 30 and a surrogate pair in units 29 and 30, position 30 lies inside the pair
    // and the cut moves back to 29.
    graphemes.setPosition(maxUnits);
    if (!graphemes.isAtBoundary())
        graphemes.toPreviousBoundary();
    if (graphemes.position() > 0)
        return text.left(graphemes.position());
    // One character longer than the limit: at least never half a surrogate pair.
    const qsizetype end = text.at(maxUnits - 1).isHighSurrogate() ? maxUnits - 1 : maxUnits;
    return text.left(end);
}

QString lwInvalidListExcerpt(const QString& question)
{
    const QString trimmed = pmStringByTrimming(question);
    if (trimmed.isEmpty())
        return QString();
    // The ellipsis is added even when nothing was cut.
    return QStringLiteral("\u201C%1\u2026\u201D ").arg(lwPrefixOfWholeCharacters(trimmed, kLWInvalidListExcerptLength));
}
