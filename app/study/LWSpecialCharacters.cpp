/*
 * Supplies the contents, size and position of a panel of special characters: the distinct
 * non-ASCII characters of some texts in sorted order, a grid size for their number, and an origin
 * below a window.
 */
#include "LWSpecialCharacters.h"

#include "LWCStringAdditions.h"

#include <QCollator>
#include <QSet>
#include <algorithm>
#include <cmath>

QStringList LWSpecialCharactersInTexts(const QStringList& texts)
{
    QSet<QString> found;
    for (const QString& text : texts) {
        for (const QString& character : lwFindCharactersBeyondAsciiCode(text, 127))
            found.insert(character);
    }
    // A QSet has no defined order, so the list has to be sorted to come out the same each time.
    QStringList sorted(found.cbegin(), found.cend());
    QCollator collator;
    std::sort(sorted.begin(), sorted.end(), [&](const QString& a, const QString& b) {
        const int order = collator.compare(a, b);
        // Texts the collation finds equal keep one order all the same.
        return order != 0 ? order < 0 : a < b;
    });
    return sorted;
}

QSize LWSpecialCharactersPanelContentSize(qsizetype count)
{
    // 30 characters give 12 columns and 3 rows; none give 4 columns and a height of 0.
    const qsizetype columns = std::max<qsizetype>(4, std::min<qsizetype>(count, 12));
    const qsizetype rows = (count + columns - 1) / columns;
    // The height stops at ten rows, even if more are needed.
    const qsizetype height = rows < 10 ? rows * kLWSpecialCharacterCellSize : 10 * kLWSpecialCharacterCellSize;
    return QSize(int(columns * kLWSpecialCharacterCellSize), int(height));
}

QPoint LWSpecialCharactersPanelOrigin(QSize panelSize, QRect windowFrame, QRect screenArea)
{
    const int x = windowFrame.x() + int(std::round((windowFrame.width() - panelSize.width()) * 0.5));
    int y = windowFrame.y() + windowFrame.height() + 2;
    const int screenBottom = screenArea.y() + screenArea.height();
    // With the screen bottom at 900, a 100 high panel at 852 would end at 952, so it moves up to
    // 800.
    if (y + panelSize.height() >= screenBottom)
        y = screenBottom - panelSize.height();
    return QPoint(x, y);
}
