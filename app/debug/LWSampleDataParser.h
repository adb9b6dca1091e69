#pragma once
// LWSampleDataParser: reads study cards from a marked-up text. A line starting "[[[" opens a card,
// "===" ends its question and "]]]" its answer (the rest of a marker line is ignored); every other
// line is collected with a line feed after it. Lines end at every newline character, so CR LF gives
// an empty line between. Cards get the keys 1, 2, 3 ... in the order they open; a card left open at
// the end is dropped. Texts are taken as they stand (they may hold HTML). Any thread.

#include "LWStudyCard.h"

#include <QString>
#include <memory>
#include <optional>

class QTextDocument;

class LWSampleDataParser {
public:
    // Larger files are refused: sample files are small, and a card text is held whole in memory.
    static constexpr qint64 kMaximumFileSize = 32 * 1024 * 1024;

    // Nothing (and a log line) when the file cannot be read or is larger than kMaximumFileSize.
    static std::optional<LWStudyCardList> parseFile(const QString& path);
    static LWStudyCardList parseText(const QString& text);
    // The developer tools' sample file of that name (with its extension) among the application's
    // resources (kResourceFolder); nothing, and a log line, when there is none or the name is not a
    // plain file name.
    static std::optional<LWStudyCardList> parseResource(const QString& fileName);
    static inline const QString kResourceFolder = QStringLiteral(":/debug/");

    // A copy of `text` whose paragraphs have a line height of 1.2 and no other formatting, set in
    // kDefaultFontFamilies at kDefaultFontPointSize; each range is written to the system log as
    // "Range: {location, length} \t\t<text>". Every paragraph is a paragraph with a style here, so
    // none is left without the line height.
    static std::unique_ptr<QTextDocument> _setDefaultFontTo(const QTextDocument& text);
    // "Helvetica Neue" where it is installed, else the nearest sans serif faces of a Linux desktop.
    static inline const QStringList kDefaultFontFamilies { QStringLiteral("Helvetica Neue"),
        QStringLiteral("Helvetica"), QStringLiteral("Nimbus Sans"), QStringLiteral("Liberation Sans") };
    static constexpr qreal kDefaultFontPointSize = 16;
    static constexpr qreal kLineHeightMultiple = 1.2;
};
