/*
 * Builds a paged picture window from a flat list of image names and captions. The slides sit side
 * by side on one wide strip inside a fixed-size viewport, which shows one slide at a time.
 * Viewport clicks, arrow keys and bullets all end in setSelectedSlideIndex, which wraps the index,
 * slides the strip to its new offset and checks the matching bullet. Slide position, bullet id and
 * selected index are the same number, which addSlide keeps in step. The process-wide pointer to
 * the window empties itself once the closed window is deleted, so the next request builds a new
 * tour.
 */
#include "PMQuickTour.h"

#include "BundleInfo.h"
#include "PMNamedImages.h"
#include "PMSkinnedControls.h"
#include "SystemLog.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const QSize kViewportSize(480, 320);
// The start button's sprite: normal, pointer-over and pressed rows with caps of 14 points.
const QString kStartButtonSprite = QStringLiteral("pmqt-start-button");
constexpr qint64 kStartButtonCapWidth = 14;
constexpr int kStartButtonHeight = 32; // one row of the sprite, drawn unscaled
// The bullet row: one 28 × 24 cell per slide showing "pmqt-bullet", the selected one
// "pmqt-bullet-alt".
const QString kBulletImage = QStringLiteral("pmqt-bullet");
const QString kSelectedBulletImage = QStringLiteral("pmqt-bullet-alt");
const QSize kBulletCellSize(28, 24);
// Not an owner: the window deletes itself on close, and the QPointer then turns null, which
// showQuickTourWindowIfNeeded takes as "no tour yet".
QPointer<_PMQuickTourWindowController> g_tour;

// One cell of the bullet row: a radio-like button without title that draws its named image (the
// alternate one while checked) centred, sharp at the pixel ratio it is drawn at.
class QuickTourBullet : public QAbstractButton {
public:
    QuickTourBullet()
    {
        setCheckable(true);
        setFocusPolicy(Qt::NoFocus);
        setFixedSize(kBulletCellSize);
    }
    QSize sizeHint() const override { return kBulletCellSize; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const qreal ratio = pmPixelRatioOf(painter);
        // The ratio starts at 0, so the first paint loads both images; later paints reuse them
        // until the ratio changes, for instance on another screen. An image that was not found
        // stays empty until then, and the cell paints nothing.
        if (ratio != m_ratio) {
            m_ratio = ratio;
            m_image = pmImageNamed(kBulletImage, ratio);
            m_selectedImage = pmImageNamed(kSelectedBulletImage, ratio);
        }
        const std::optional<QPixmap>& image = isChecked() ? m_selectedImage : m_image;
        if (!image)
            return;
        const QSizeF size = image->deviceIndependentSize();
        // Centring uses the size in points, not pixels: a 20 × 20 pixel image at ratio 2 counts as
        // 10 × 10 and lands at (9, 7) in the 28 × 24 cell.
        painter.drawPixmap(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), *image);
    }

private:
    qreal m_ratio = 0;
    std::optional<QPixmap> m_image;
    std::optional<QPixmap> m_selectedImage;
};
} // namespace

void _PMQuickTourSlidesView::mousePressEvent(QMouseEvent* event)
{
    // Without a handler the click is dropped. In a viewport 480 wide, x = 240 still goes back and
    // 241 goes forward.
    if (clicked)
        clicked(clickGoesForward(event->position().x(), width()));
}

// Overshoot jumps to the opposite end whatever its size; this is not a modulo. With n = 5, both 5
// and 7 give 0, and both -1 and -3 give 4.
qsizetype _PMQuickTourWindowController::wrappedIndex(qsizetype index, qsizetype n)
{
    if (n <= 0)
        return 0;
    if (index < 0)
        return n - 1;
    if (index >= n)
        return 0;
    return index;
}

_PMQuickTourWindowController::_PMQuickTourWindowController(
    const QStringList& slidesAndLabels, ImageLookup images, QWidget* parent)
    : QWidget(parent, Qt::Window)
{
    const QString name = BundleInfo::string(QStringLiteral("CFBundleName")).value_or(QString());
    setWindowTitle(name);
    auto* icon = new QLabel;
    // An empty lookup function means the name is used directly as a file or resource path; the
    // slides below follow the same rule.
    if (const std::optional<QString> iconFile = BundleInfo::string(QStringLiteral("CFBundleIconFile")))
        icon->setPixmap(images ? images(*iconFile) : QPixmap(*iconFile));
    auto* nameLabel = new QLabel(name);
    QFont bold = nameLabel->font();
    bold.setBold(true);
    nameLabel->setFont(bold);

    m_viewport = new _PMQuickTourSlidesView;
    m_viewport->setFixedSize(kViewportSize);
    m_viewport->clicked = [this](bool forward) { forward ? moveRight() : moveLeft(); };
    m_strip = new QWidget(m_viewport);
    // The strip starts with no width, and addSlide widens it by one viewport per slide. As a child
    // of the viewport it is clipped to it, which hides the neighbouring slides.
    m_strip->setGeometry(0, 0, 0, kViewportSize.height());
    m_stripAnimation = new QPropertyAnimation(m_strip, "pos", this);
    m_stripAnimation->setDuration(300);

    m_bulletRow = new QWidget;
    auto* bulletLayout = new QHBoxLayout(m_bulletRow);
    bulletLayout->setContentsMargins(0, 0, 0, 0);
    bulletLayout->setSpacing(0);
    m_bullets = new QButtonGroup(this);
    m_bullets->setExclusive(true);
    connect(m_bullets, &QButtonGroup::idClicked, this, [this](int id) { setSelectedSlideIndex(id); });

    // Takes two entries per step. The bound i + 1 drops a last name without a caption: five
    // entries give the pairs 0/1 and 2/3.
    for (qsizetype i = 0; i + 1 < slidesAndLabels.size(); i += 2) {
        const QString& imageName = slidesAndLabels.at(i);
        const QPixmap image = images ? images(imageName) : QPixmap(imageName);
        if (image.isNull()) {
            systemLogLine(QStringLiteral("Warning: Quick tour slide not found: %1").arg(imageName));
            // A skipped picture uses up no index, so slides and bullets stay contiguous: if the
            // second of three is missing, the third becomes slide 1.
            continue;
        }
        addSlide(image, slidesAndLabels.at(i + 1));
    }
    // Has to follow the loop, since the width depends on the slides actually added: five slides
    // give 140 × 24.
    m_bulletRow->setFixedSize(int(m_slideCount) * kBulletCellSize.width(), kBulletCellSize.height());

    auto* start = new PMThreePartButton;
    start->setText(QStringLiteral("Start ") + name);
    start->setSpriteImageName(kStartButtonSprite);
    start->setCapWidth(kStartButtonCapWidth);
    start->setFixedHeight(kStartButtonHeight);
    start->prepareTiles();
    // The title stands in white on the blue sprite in light and dark themes alike.
    QPalette titleColours = start->palette();
    titleColours.setColor(QPalette::ButtonText, Qt::white);
    start->setPalette(titleColours);
    start->setDefault(true);
    m_startButton = start;
    auto* shadow = new QGraphicsDropShadowEffect(start);
    shadow->setColor(QColor(0, 0, 0, 230));
    shadow->setBlurRadius(3);
    shadow->setOffset(1, 1);
    start->setGraphicsEffect(shadow);
    connect(start, &QPushButton::clicked, this, &QWidget::close);

    auto* header = new QHBoxLayout;
    header->addWidget(icon);
    header->addWidget(nameLabel, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(header);
    layout->addWidget(m_viewport, 0, Qt::AlignHCenter);
    layout->addWidget(m_bulletRow, 0, Qt::AlignHCenter);
    layout->addWidget(start, 0, Qt::AlignHCenter);
    // Comes last because the strip, its animation and the bullets must exist. Without slides the
    // index stays 0 and no bullet is checked.
    setSelectedSlideIndex(0);
}

// Appends one slide at the strip's right end. The third slide (n = 2) widens the strip to 1440 and
// sits at x = 960, the offset setSelectedSlideIndex later scrolls to.
void _PMQuickTourWindowController::addSlide(const QPixmap& image, const QString& caption)
{
    const int w = kViewportSize.width();
    const int h = kViewportSize.height();
    const qsizetype n = m_slideCount;
    m_strip->resize(int(n + 1) * w, h);
    auto* slide = new QWidget(m_strip);
    slide->setGeometry(int(n) * w, 0, w, h);
    auto* picture = new QLabel(slide);
    picture->setPixmap(image);
    // A picture 400 wide starts at x = 40; one wider than the viewport gets a negative x and is
    // cut equally on both sides.
    picture->setGeometry((w - image.width()) / 2, 20, image.width(), image.height());
    auto* text = new QLabel(caption, slide);
    QFont bold = text->font();
    bold.setBold(true);
    bold.setPointSize(14);
    text->setFont(bold);
    text->setStyleSheet(QStringLiteral("color: #d0d0d0"));
    text->setTextInteractionFlags(Qt::NoTextInteraction);
    text->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    text->setWordWrap(true);
    // The caption starts 8 below the picture and fills the rest of the slide: for a height of 200
    // it begins at 228 and is 92 high, ending at 320.
    text->setGeometry(0, 20 + image.height() + 8, w, h - image.height() - 28);
    slide->show();

    auto* bullet = new QuickTourBullet;
    // The id must equal the slide index, because idClicked, button() and checkedId() all exchange
    // it as such.
    m_bullets->addButton(bullet, int(n));
    m_bulletRow->layout()->addWidget(bullet);
    ++m_slideCount;
}

void _PMQuickTourWindowController::setSelectedSlideIndex(qsizetype index)
{
    m_selectedSlideIndex = wrappedIndex(index, m_slideCount);
    // The strip moves left to bring a slide into view: index 2 gives -960. The target is stored at
    // once, while the strip itself arrives when the animation ends.
    m_stripTargetX = -int(m_selectedSlideIndex) * kViewportSize.width();
    // Restarting from the current position lets a page change in mid-animation continue from where
    // the strip is, without a jump.
    m_stripAnimation->stop();
    m_stripAnimation->setStartValue(m_strip->pos());
    m_stripAnimation->setEndValue(QPoint(m_stripTargetX, 0));
    m_stripAnimation->start();
    // Checking a bullet from code does not emit idClicked, so this does not call back into the
    // method. The exclusive group unchecks the previous bullet.
    if (QAbstractButton* bullet = m_bullets->button(int(m_selectedSlideIndex)))
        bullet->setChecked(true);
}

int _PMQuickTourWindowController::selectedBullet() const
{
    // Gives -1 when no bullet is checked, as in a tour without slides.
    return m_bullets->checkedId();
}

QAbstractButton* _PMQuickTourWindowController::bullet(int column) const
{
    return m_bullets->button(column);
}

void _PMQuickTourWindowController::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Right:
        moveRight();
        return;
    case Qt::Key_Left:
        moveLeft();
        return;
    case Qt::Key_Escape:
        close();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

bool PMQuickTour::showQuickTourWindowIfNeeded(
    const QStringList& slidesAndLabels, _PMQuickTourWindowController::ImageLookup images)
{
    if (!g_tour) {
        g_tour = new _PMQuickTourWindowController(slidesAndLabels, std::move(images));
        // Closing by Escape, the start button or the window frame therefore destroys the window,
        // and a later call starts again at the first slide.
        g_tour->setAttribute(Qt::WA_DeleteOnClose);
    }
    g_tour->show();
    g_tour->raise();
    return true;
}

_PMQuickTourWindowController* PMQuickTour::sharedController()
{
    return g_tour;
}
