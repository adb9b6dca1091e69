/*
 * Turns marked-up text into study cards in one pass over its lines, and separately restyles
 * rich-text documents. A resource name is checked and becomes a path, the file's size is checked,
 * and its text goes to parseText. Reading can fail and give nothing, whereas text without markers
 * gives an empty list.
 */
#include "LWSampleDataParser.h"

#include "LWDeck.h"
#include "LWStudyCard.h"
#include "PMLogger.h"

#include "SystemLog.h"

#include <QFile>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

std::optional<LWStudyCardList> LWSampleDataParser::parseFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        PMLOG_WARN(QStringLiteral("Error reading file: %1").arg(file.errorString()));
        return std::nullopt;
    }
    if (file.size() > kMaximumFileSize) {
        PMLOG_WARN(QStringLiteral("Error reading file: %1 is larger than %2 bytes.").arg(path).arg(kMaximumFileSize));
        return std::nullopt;
    }
    // The read is bounded as well, so a file that grows after the size check still can't bring in
    // more than the maximum.
    return parseText(QString::fromUtf8(file.read(kMaximumFileSize)));
}

LWStudyCardList LWSampleDataParser::parseText(const QString& text)
{
    // The newline characters: line feed to carriage return, NEL, line and paragraph separators.
    static const QRegularExpression newline(QStringLiteral("[\\x{000A}-\\x{000D}\\x{0085}\\x{2028}\\x{2029}]"));
    LWDeck keys; // hands out the primary keys 1, 2, 3 ...
    LWStudyCardList cards;
    std::shared_ptr<LWStudyCard> open;
    QString collected;
    // The lines "[[[", "Q", "===", "A", "]]]" give one card with top "Q\n" and bottom "A\n". Text
    // outside a card is collected too, but the next "[[[" clears it.
    for (const QString& line : text.split(newline)) {
        if (line.startsWith(QStringLiteral("[[["))) {
            // A card still open at this point is replaced and never reaches the list.
            open = LWStudyCard::studyCardWithTop(std::nullopt, std::nullopt, keys.nextAvailableCardPrimaryKey());
            collected.clear();
        } else if (line.startsWith(QStringLiteral("==="))) {
            if (open)
                open->setTop(collected);
            collected.clear();
        } else if (line.startsWith(QStringLiteral("]]]"))) {
            // Without a "===" before it, the whole text becomes the bottom and the top stays
            // unset. The exchange leaves no card open, so a repeated "]]]" adds nothing.
            if (open) {
                open->setBottom(collected);
                cards.append(std::exchange(open, nullptr));
            }
        } else {
            collected += line + QLatin1Char('\n');
        }
    }
    return cards;
}

std::optional<LWStudyCardList> LWSampleDataParser::parseResource(const QString& fileName)
{
    // A name, not a path: the tools read only their own resources.
    if (fileName.isEmpty() || fileName.contains(QLatin1Char('/')) || fileName == QLatin1String(".")
        || fileName == QLatin1String("..")) {
        PMLOG_WARN(QStringLiteral("Error reading file: %1 is not the name of a resource.").arg(fileName));
        return std::nullopt;
    }
    return parseFile(kResourceFolder + fileName);
}

std::unique_ptr<QTextDocument> LWSampleDataParser::_setDefaultFontTo(const QTextDocument& text)
{
    std::unique_ptr<QTextDocument> copy(text.clone());
    QTextCursor all(copy.get());
    all.select(QTextCursor::Document);
    // The paragraph style is all that stays: character formatting goes.
    all.setCharFormat(QTextCharFormat());
    for (QTextBlock block = copy->begin(); block.isValid(); block = block.next()) {
        // Starting from the block's own format keeps its alignment and margins; only the line
        // height changes, to 120 per cent.
        QTextBlockFormat format = block.blockFormat();
        format.setLineHeight(kLineHeightMultiple * 100, QTextBlockFormat::ProportionalHeight);
        QTextCursor(block).setBlockFormat(format);
    }
    QTextCharFormat font;
    font.setFontFamilies(kDefaultFontFamilies);
    font.setFontPointSize(kDefaultFontPointSize);
    for (QTextBlock block = copy->begin(); block.isValid(); block = block.next()) {
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            const QTextFragment piece = fragment.fragment();
            // The text is filled in last, so a percent sign followed by a digit in it is not taken
            // for a placeholder.
            systemLogLine(QStringLiteral("Range: {%1, %2} \t\t%3").arg(piece.position()).arg(piece.length()).arg(piece.text()));
        }
    }
    // The cursor still selects the whole document, as the steps between changed formats and no
    // text.
    all.setCharFormat(font);
    return copy;
}
