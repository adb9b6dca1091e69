#pragma once
// The excerpt of a card's question by which the question about a broken list names the card:
// nothing for a question that is blank, otherwise the trimmed question's beginning in curly quotes
// with an ellipsis and a space after them ("“What is…” ").
//
// The beginning is at most kLength UTF-16 units and ends at a character boundary (a grapheme
// cluster: a surrogate pair, a letter with its combining marks, a joined emoji stay whole), so the
// excerpt never holds half a character; when the first character alone is longer, it ends before
// the last whole code point that fits.
//
// Pure functions; any thread.

#include <QString>

constexpr qsizetype kLWInvalidListExcerptLength = 30;

QString lwInvalidListExcerpt(const QString& question);

// The longest beginning of `text` of at most `maxUnits` UTF-16 units that ends at a grapheme
// boundary; when none but the empty one does, the longest that ends at a code-point boundary.
QString lwPrefixOfWholeCharacters(const QString& text, qsizetype maxUnits);
