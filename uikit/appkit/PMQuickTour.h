#pragma once
// PMQuickTour: a small window that walks the user through pictures with captions: the application's
// icon and name, a strip of slides paged with the mouse (a click right of the middle goes on, any
// other click back), the keyboard (space and the right arrow on, the left arrow back, Escape closes)
// or a row of bullets, and a start button that closes the tour. Paging wraps around at both ends.
//
// One tour window per process: a call while it exists shows it again and ignores its list.
//
// Main thread only.

#include <QPixmap>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>

class PMThreePartButton;
class QAbstractButton;
class QButtonGroup;
class QPropertyAnimation;

class _PMQuickTourSlidesView : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    std::function<void(bool forward)> clicked;
    // Whether a click at `x` (viewport coordinates) goes forward: only right of the middle.
    static bool clickGoesForward(qreal x, qreal width) { return x > width / 2; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

class _PMQuickTourWindowController : public QWidget {
    Q_OBJECT
public:
    using ImageLookup = std::function<QPixmap(const QString& name)>;
    _PMQuickTourWindowController(const QStringList& slidesAndLabels, ImageLookup images, QWidget* parent = nullptr);

    qsizetype numberOfSlides() const { return m_slideCount; }
    qsizetype selectedSlideIndex() const { return m_selectedSlideIndex; }
    void setSelectedSlideIndex(qsizetype index);
    int selectedBullet() const;
    // The bullet row's cell of that column (nullptr beyond the row).
    QAbstractButton* bullet(int column) const;
    int stripTargetX() const { return m_stripTargetX; }
    _PMQuickTourSlidesView* slideContentView() const { return m_viewport; }
    // The start button, drawn from its sprite ("pmqt-start-button"); it closes the tour.
    PMThreePartButton* startButton() const { return m_startButton; }

    // An index wrapped into 0..n-1; 0 when there is no slide.
    static qsizetype wrappedIndex(qsizetype index, qsizetype n);

    void moveLeft() { setSelectedSlideIndex(m_selectedSlideIndex - 1); }
    void moveRight() { setSelectedSlideIndex(m_selectedSlideIndex + 1); }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void addSlide(const QPixmap& image, const QString& caption);

    _PMQuickTourSlidesView* m_viewport = nullptr;
    QWidget* m_strip = nullptr;
    QButtonGroup* m_bullets = nullptr;
    QWidget* m_bulletRow = nullptr;
    PMThreePartButton* m_startButton = nullptr;
    QPropertyAnimation* m_stripAnimation = nullptr;
    qsizetype m_slideCount = 0;
    qsizetype m_selectedSlideIndex = 0;
    int m_stripTargetX = 0;
};

class PMQuickTour {
public:
    // Shows the tour (made from the list, taken in image-name/caption pairs, when there is none);
    // answers true. `images` finds a picture by name (a file or resource path by default).
    static bool showQuickTourWindowIfNeeded(
        const QStringList& slidesAndLabels, _PMQuickTourWindowController::ImageLookup images = {});
    static _PMQuickTourWindowController* sharedController();
};
