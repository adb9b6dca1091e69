#pragma once
// LWCoverPreviewView: a deck's cover drawn natively at the size of a widget, with the same drawing
// as thumbnails and exported covers (LWCoverDrawing), so the cover editor shows what the deck will
// look like everywhere. It shows the style it was last given; the owner passes each new style.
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

    explicit LWCoverPreviewView(QWidget* parent = nullptr);

    // A null style shows the default style.
    void setCoverStyle(
        std::shared_ptr<const LWCoverStyle> coverStyle, LWAttachmentDataReader dataForAttachmentWithName);
    const std::shared_ptr<const LWCoverStyle>& coverStyle() const { return m_coverStyle; }

    QSize sizeHint() const override { return kPreferredSize; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::shared_ptr<const LWCoverStyle> m_coverStyle;
    LWAttachmentDataReader m_dataForAttachmentWithName;
};
