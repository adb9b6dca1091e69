#pragma once
// The special characters of a study session, for the typing method's panel: every character as the
// user sees it (a grapheme cluster) of the cards' question and answer HTML that is longer than one
// UTF-16 unit or whose single unit is above 127, each once, sorted by the user's collation. And the
// panel's geometry: a grid of 42 × 42 cells, 4 to 12 columns, at most 420 high, centred 2 pixels
// below the study window and kept on its screen. Pure functions; any thread.

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QStringList>

// The texts to search: each card's question then answer side (absent sides count as empty).
QStringList LWSpecialCharactersInTexts(const QStringList& texts);

inline constexpr int kLWSpecialCharacterCellSize = 42;

// The panel's content size for n characters: columns = max(4, min(n, 12)), rows = ceil(n / columns);
// columns × 42 wide and rows × 42 high while rows < 10, else 420 high.
QSize LWSpecialCharactersPanelContentSize(qsizetype count);

// The panel's top-left corner (screen coordinates, y down) for a panel of `panelSize` under a window
// with the frame `windowFrame` on a screen whose available area is `screenArea`: centred under the
// window, its top 2 below the window's bottom; a panel that would reach below the screen's bottom
// rests on it instead (overlapping the window).
QPoint LWSpecialCharactersPanelOrigin(QSize panelSize, QRect windowFrame, QRect screenArea);
