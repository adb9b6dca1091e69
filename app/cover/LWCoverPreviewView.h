#pragma once
// LWCoverPreviewView: the cover editor's live preview of a deck's cover, drawn as the card page
// draws its cover card (cards.css with the generated cover style sheet), so that what the sheet shows
// is what the deck window shows: the style's gradient (end colour at the top, start colour at the
// bottom) on a card with rounded corners, a pale disc of kIconFrameDiameter in the middle, and in it
// either the page's own icon picture (the pressed-in icon the build writes for the page), fitted into
// a square of kIconBoxSize, or the user's own picture, cut to the disc.
//
// It shows the style it was last given; the owner passes each new style. An icon picture that the
// program does not carry shows no icon; a picture of one's own that cannot be read shows the disc.
//
// Main thread only. The attachment reader must stay valid while the view exists.

#include "LWCoverDrawing.h"

#include <QWidget>
#include <memory>

class LWCoverPreviewView : public QWidget {
    Q_OBJECT
public:
    // Covers keep the card's ratio of 455 by 320; this is the size the editor shows.
    static constexpr QSize kPreferredSize { 273, 192 };
    // The card page's cover geometry, in pixels (cards.css: the icon box, the disc, the corners).
    static constexpr int kIconBoxSize = 84;
    static constexpr int kIconFrameDiameter = 108;
    static constexpr int kCornerRadius = 14;

    explicit LWCoverPreviewView(QWidget* parent = nullptr);

    // A null style shows the default style.
    void setCoverStyle(
        std::shared_ptr<const LWCoverStyle> coverStyle, LWAttachmentDataReader dataForAttachmentWithName);
    const std::shared_ptr<const LWCoverStyle>& coverStyle() const { return m_coverStyle; }

    QSize sizeHint() const override { return kPreferredSize; }

    // The card page's picture of an icon at the density asked for (1 or 2), or a null image.
    static QImage pageIconImage(const QString& iconName, int scale);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::shared_ptr<const LWCoverStyle> m_coverStyle;
    LWAttachmentDataReader m_dataForAttachmentWithName;
};
