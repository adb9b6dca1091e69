// Each family of the application's controls drawn offscreen in a light and a dark palette at scale 1
// and 2, compared with a small reference picture (reference/<family>-<light|dark>@<scale>x.png) with
// a tolerance for anti-aliasing and font differences. LW_UPDATE_REFERENCE_IMAGES=1 writes the
// pictures anew (look at them before committing).
#include "LWBoxes.h"
#include "LWButtons.h"
#include "LWIndicatorTextField.h"
#include "LWPointyButton.h"
#include "LWScopeBarControl.h"
#include "LWSourceListRows.h"
#include "LWTabSegmentedControl.h"
#include "LWTemperatureSlider.h"
#include "PMBadgeImageView.h"
#include "PMShadowSeparatorView.h"
#include "PMStarRatingTextField.h"
#include "PMTitleBarWindow.h"

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QImage>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QStyleFactory>
#include <QVBoxLayout>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Colours are given role by role so that the pictures do not follow the desktop's theme. No colour
// group is named, so each colour holds for the active, inactive and disabled states alike, and it
// does not matter that an offscreen widget is never the active window. A role left unset here is
// still resolved from outside this palette.
QPalette lightPalette()
{
    QPalette p;
    p.setColor(QPalette::Window, QColor(0xef, 0xef, 0xef));
    p.setColor(QPalette::WindowText, Qt::black);
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::Text, Qt::black);
    p.setColor(QPalette::Button, QColor(0xf4, 0xf4, 0xf4));
    p.setColor(QPalette::ButtonText, Qt::black);
    p.setColor(QPalette::Highlight, QColor(0x30, 0x8c, 0xc6));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Mid, QColor(0xb8, 0xb8, 0xb8));
    p.setColor(QPalette::Midlight, QColor(0xe3, 0xe3, 0xe3));
    p.setColor(QPalette::Shadow, QColor(0x76, 0x76, 0x76));
    return p;
}

// Sets the same eleven roles as lightPalette(). A role added to one belongs in the other too, or
// one look would take that colour from the surroundings.
QPalette darkPalette()
{
    QPalette p;
    p.setColor(QPalette::Window, QColor(0x2b, 0x2b, 0x2b));
    p.setColor(QPalette::WindowText, QColor(0xe6, 0xe6, 0xe6));
    p.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
    p.setColor(QPalette::Text, QColor(0xe6, 0xe6, 0xe6));
    p.setColor(QPalette::Button, QColor(0x3a, 0x3a, 0x3a));
    p.setColor(QPalette::ButtonText, QColor(0xe6, 0xe6, 0xe6));
    p.setColor(QPalette::Highlight, QColor(0x2a, 0x82, 0xda));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Mid, QColor(0x5a, 0x5a, 0x5a));
    p.setColor(QPalette::Midlight, QColor(0x48, 0x48, 0x48));
    p.setColor(QPalette::Shadow, Qt::black);
    return p;
}

// Draws the widget without showing it. Showing is what normally polishes a widget and lays it out,
// so both are done by hand before the picture is taken.
QImage render(QWidget& widget, const QPalette& palette, qreal scale)
{
    // setStyle() does not take ownership, so one static style serves all the widgets and outlives
    // each of them. A widget's style is not passed on to its children, hence the loop; the palette
    // is passed on, so it is set once.
    static QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"));
    widget.setStyle(fusion);
    for (QWidget* child : widget.findChildren<QWidget*>())
        child->setStyle(fusion);
    widget.setPalette(palette);
    widget.ensurePolished();
    // Boxes whose children are placed with setGeometry() have no layout, and then there is nothing
    // to activate.
    if (auto* layout = widget.layout())
        layout->activate();
    // The image is sized in device pixels while painting stays in logical ones: a 140 x 100 box at
    // scale 2 gives 280 x 200 pixels. The fill is needed because a new QImage holds undefined
    // pixels and DrawChildren alone leaves out the widget's own background.
    QImage image(widget.size() * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(palette.color(QPalette::Window));
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    // difference() reads the scan lines as QRgb, which needs plain, not premultiplied, ARGB32.
    return image.convertToFormat(QImage::Format_ARGB32);
}

// Share of pixels whose channels differ by more than 48, and the mean difference per channel.
std::pair<double, double> difference(const QImage& a, const QImage& b)
{
    // Both images must be ARGB32 and of equal size, since b is read with a's width and height;
    // compareWithReference() sees to both before the call.
    qint64 far = 0;
    double total = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* pa = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* pb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            // A pixel counts with its largest channel difference. (200, 100, 50) against (140,
            // 100, 50) gives 60, which adds 60 to the total and is one far pixel.
            const int d = std::max({ std::abs(qRed(pa[x]) - qRed(pb[x])), std::abs(qGreen(pa[x]) - qGreen(pb[x])),
                std::abs(qBlue(pa[x]) - qBlue(pb[x])), std::abs(qAlpha(pa[x]) - qAlpha(pb[x])) });
            total += d;
            far += d > 48;
        }
    }
    const double pixels = double(a.width()) * a.height();
    return { far / pixels, total / pixels };
}

// Runs make() for each look and scale, four times in all, so no style, palette or layout state
// carries over from one picture to the next. A failed ASSERT leaves this function, and the
// remaining pictures of the family are then not compared.
void compareWithReference(const char* family, const std::function<std::unique_ptr<QWidget>()>& make)
{
    const QDir references(QStringLiteral(LW_REFERENCE_IMAGE_DIR));
    // An unset variable reads as 0, so comparing is the default.
    const bool update = qEnvironmentVariableIntValue("LW_UPDATE_REFERENCE_IMAGES") == 1;
    const struct {
        const char* name;
        QPalette palette;
    } looks[] = { { "light", lightPalette() }, { "dark", darkPalette() } };
    for (const auto& look : looks) {
        for (const int scale : { 1, 2 }) {
            std::unique_ptr<QWidget> widget = make();
            const QImage image = render(*widget, look.palette, scale);
            const QString file = references.filePath(QStringLiteral("%1-%2@%3x.png").arg(QLatin1String(family), QLatin1String(look.name)).arg(scale));
            SCOPED_TRACE(file.toStdString());
            // In this mode nothing is compared; the test passes if the pictures can be saved.
            if (update) {
                ASSERT_TRUE(image.save(file));
                continue;
            }
            // A file that is missing or cannot be read gives a null image, which stays null
            // through the conversion and is caught by the next check.
            const QImage reference = QImage(file).convertToFormat(QImage::Format_ARGB32);
            ASSERT_FALSE(reference.isNull()) << "no reference picture";
            ASSERT_EQ(image.size(), reference.size());
            const auto [farShare, mean] = difference(image, reference);
            // The two limits catch different changes. The share finds a small area that changed
            // strongly: of the 14000 pixels of a 140 x 100 box, 419 may be far off but not 420.
            // The mean finds a faint change all over, such as every pixel being off by 6, where no
            // pixel counts as far.
            EXPECT_LT(farShare, 0.03);
            EXPECT_LT(mean, 6.0);
            // The failing picture keeps its reference's file name, so looks and scales do not
            // overwrite each other and the pair is easy to compare by eye.
            if (farShare >= 0.03 || mean >= 6.0)
                image.save(QDir::temp().filePath(QFileInfo(file).fileName()));
        }
    }
}

} // namespace

TEST(LWControlsRender, TabsAndScopeBar)
{
    compareWithReference("tabs", [] {
        auto box = std::make_unique<QWidget>();
        // The controls are created without a parent; adding them to this layout makes them
        // children of the box, which then deletes them.
        auto* layout = new QVBoxLayout(box.get());
        auto* tabs = new LWTabSegmentedControl;
        tabs->setLabels({ QStringLiteral("Editor"), QStringLiteral("Ratings"), QStringLiteral("Study") });
        tabs->setSelectedSegment(1);
        tabs->setFixedSize(240, 24);
        auto* scope = new LWScopeBarControl;
        for (const char* title : { "All", "Due", "New" })
            scope->addScopeButton(QString::fromLatin1(title));
        scope->setSelectedSegment(1);
        layout->addWidget(tabs);
        layout->addWidget(scope);
        // The fixed size decides the size of the picture, here 260 x 80 and 520 x 160, so changing
        // it calls for new reference pictures.
        box->setFixedSize(260, 80);
        return box;
    });
}

TEST(LWControlsRender, GaugeStarsAndPointyButton)
{
    compareWithReference("gauge", [] {
        auto box = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(box.get());
        auto* gauge = new LWTemperatureSlider;
        gauge->setTemperatureInPercent(40);
        gauge->setFixedSize(120, 20);
        // The stars are the one control here without a fixed size, so the layout sizes them.
        auto* stars = new PMStarRatingTextField;
        stars->setRating(3);
        auto* pointy = new LWPointyButton(QStringLiteral("Back"));
        pointy->setFixedSize(90, 24);
        layout->addWidget(gauge);
        layout->addWidget(stars);
        layout->addWidget(pointy);
        box->setFixedSize(140, 100);
        return box;
    });
}

TEST(LWControlsRender, BoxesRowsAndSeparator)
{
    compareWithReference("boxes", [] {
        auto box = std::make_unique<QWidget>();
        // No layout is used: the parts are stacked by hand at y = 0, 30, 60, 84 and 94, and the
        // list's 56 pixels end exactly at the box's height of 150.
        box->setFixedSize(200, 150);
        auto* bordered = new LWBorderedBox(box.get());
        bordered->setGeometry(0, 0, 200, 30);
        auto* editor = new LWEditorContentBackgroundView(box.get());
        editor->setGeometry(0, 30, 200, 30);
        auto* toolbar = new LWBottomToolbarBox(box.get());
        toolbar->setGeometry(0, 60, 200, 24);
        auto* separator = new PMShadowSeparatorView(box.get());
        separator->setGeometry(0, 84, 200, 10);
        auto* list = new QListWidget(box.get());
        // A view does not own its delegate, so the list is also made its parent.
        list->setItemDelegate(new LWSourceListTableRowView(list));
        list->addItems({ QStringLiteral("Topic"), QStringLiteral("Card") });
        // With the second row current, the picture shows a plain row and a selected one.
        list->setCurrentRow(1);
        list->setGeometry(0, 94, 200, 56);
        list->setFrameShape(QFrame::NoFrame);
        return box;
    });
}

TEST(LWControlsRender, TitleBarAndIndicator)
{
    compareWithReference("titlebar", [] {
        auto box = std::make_unique<QWidget>();
        box->setFixedSize(200, 60);
        auto* container = new _PMTitleBarView(box.get());
        container->setGeometry(0, 0, 200, 38);
        // Kinds and positions are matched by index, so the two arrays must keep the same order.
        const PMTitleBarWindowButton::Kind kinds[] = { PMTitleBarWindowButton::Close, PMTitleBarWindowButton::Minimise,
            PMTitleBarWindowButton::Zoom };
        const int xs[] = { PMTitleBarWindow::kCloseButtonX, PMTitleBarWindow::kMinimiseButtonX, PMTitleBarWindow::kZoomButtonX };
        for (int i = 0; i < 3; ++i)
            (new PMTitleBarWindowButton(kinds[i], container))->move(xs[i], PMTitleBarWindow::windowButtonY(38, 14));
        auto* field = new LWIndicatorTextField(box.get());
        field->setText(QStringLiteral("All Cards"));
        // The indicator needs both a menu and the show flag. The menu is a child of the field and
        // goes away with it.
        auto* menu = new QMenu(field);
        menu->addAction(QStringLiteral("One"));
        field->setIndicatorMenu(menu);
        field->setShowIndicator(true);
        field->setGeometry(0, 40, 200, 18);
        return box;
    });
}

TEST(LWControlsRender, BadgedButtonAndBadgeImageView)
{
    compareWithReference("badges", [] {
        auto box = std::make_unique<QWidget>();
        box->setFixedSize(120, 40);
        auto* button = new LWBadgedButton(box.get());
        button->setText(QStringLiteral("Inbox"));
        button->setGeometry(4, 4, 60, 30);
        // One badge has a single digit and the other two, so both widths of number are drawn.
        button->setBadgeValue(3);
        auto* view = new PMBadgeImageView(box.get());
        view->setGeometry(76, 4, 30, 30);
        view->setBadgeValue(12);
        return box;
    });
}
