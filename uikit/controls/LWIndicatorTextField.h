#pragma once
// LWIndicatorTextField: a label whose text is always centred and which can show a small square image
// (the indicator) right after the text; a click on the indicator opens indicatorMenu.
//
// Layout, for a field W wide and a text w × h: x0 = round((W − w) / 2); without the indicator the text
// is (x0, 0, w, h). With it, the indicator is a square of side h after the text: the room on the
// right is W − (x0 + w), the text gives up max(0, h − room) of its width (then measured again, cut
// with an ellipsis) and the indicator is (text x + text width, 0, h, h).
// The indicator shows only while showIndicator is on and a menu is set. A press on it highlights it,
// the release takes the highlight away wherever it is, and a release on it opens the menu. With the
// focus, Space or the menu key opens it too. Main thread only.

#include <QIcon>
#include <QMenu>
#include <QPointer>
#include <QWidget>
#include <functional>

class LWIndicatorTextField : public QWidget {
    Q_OBJECT
public:
    struct Layout {
        QRect text;
        QRect indicator; // empty without the indicator
    };
    // `measure` gives the width a text needs within a width (the narrowed text measured again).
    static Layout layoutFor(int fieldWidth, const QSize& textSize, bool showIndicator, const std::function<int(int)>& measure);

    explicit LWIndicatorTextField(QWidget* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);
    QMenu* indicatorMenu() const { return m_indicatorMenu; }
    void setIndicatorMenu(QMenu* menu);
    bool showIndicator() const { return m_showIndicator; }
    void setShowIndicator(bool show);
    QString indicatorImageName() const { return m_indicatorImageName; }
    void setIndicatorImageName(const QString& name);

    // Whether the indicator is drawn: showIndicator and a menu.
    bool isIndicatorVisible() const { return m_showIndicator && m_indicatorMenu; }
    bool isIndicatorHighlighted() const { return m_highlighted; }
    QRect indicatorRect() const;
    // Opens the menu under the indicator (tests replace it).
    void setMenuOpenerForTesting(std::function<void(QMenu*, QPoint)> opener) { m_openMenu = std::move(opener); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void openMenu();
    Layout currentLayout() const;

    QString m_text;
    QPointer<QMenu> m_indicatorMenu;
    bool m_showIndicator = false;
    bool m_highlighted = false;
    QString m_indicatorImageName;
    std::function<void(QMenu*, QPoint)> m_openMenu;
};
