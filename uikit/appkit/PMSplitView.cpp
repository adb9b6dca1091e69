/*
 * Replaces the splitter's handles with ones that fill themselves with a single colour. A handle
 * stores no colour but asks its splitter at each paint, so a colour change needs only a repaint of
 * the handles, and without a set colour they follow the palette.
 */
#include "PMSplitView.h"

#include "PMColorAdditions.h"

#include <QPainter>
#include <QSplitterHandle>

namespace {

class PMSplitViewHandle : public QSplitterHandle {
public:
    PMSplitViewHandle(Qt::Orientation orientation, PMSplitView* splitView)
        : QSplitterHandle(orientation, splitView)
        , m_splitView(splitView)
    {
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), m_splitView->dividerColor());
    }

private:
    // Not owned: the handle is a child of this splitter and is destroyed with it.
    PMSplitView* m_splitView;
};

} // namespace

PMSplitView::PMSplitView(QWidget* parent)
    : QSplitter(parent)
{
    setHandleWidth(1);
}

PMSplitView::PMSplitView(Qt::Orientation orientation, QWidget* parent)
    : QSplitter(orientation, parent)
{
    setHandleWidth(1);
}

// Keeps the text as given for dividerHexColor(); a later setDividerColor() changes the colour but
// not this text.
void PMSplitView::setDividerHexColor(const QString& text)
{
    m_dividerHexColor = text;
    setDividerColor(pmColorWithRGBColorSpaceHexString(text));
}

QColor PMSplitView::dividerColor() const
{
    return m_pmDividerColor.value_or(palette().color(QPalette::Mid));
}

void PMSplitView::setDividerColor(const std::optional<QColor>& color)
{
    m_pmDividerColor = color;
    for (int i = 0; i < count(); ++i)
        if (QSplitterHandle* divider = handle(i))
            divider->update();
}

// QSplitter calls this for each widget added and takes ownership of the handle.
QSplitterHandle* PMSplitView::createHandle()
{
    return new PMSplitViewHandle(orientation(), this);
}
