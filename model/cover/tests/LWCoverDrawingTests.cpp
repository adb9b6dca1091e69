/*
 * Tests how a deck's cover is laid out and painted. The drawing tests set up a style or view, let
 * it draw into an off-screen image, then read pixels back, either as single probes against an
 * expected colour or as counts of matching pixels in an area. Where the image starts out
 * transparent, alpha alone tells what was painted. Expected positions follow from the layout rules
 * pinned by the first test, such as a pie one eighth as wide as its cover, so a change to those
 * rules also moves the probes of later tests.
 */
#include "LWCoverDrawing.h"
#include "TestImages.h"
#include "LWInnerShadow.h"
#include "LWPieSliceView.h"
#include "LWStyledDeckView.h"

#include <QBuffer>
#include <QThreadPool>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>

namespace {

QImage transparentImage(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised memory. Without the fill, checks for untouched pixels
    // (alpha 0) would read garbage.
    image.fill(Qt::transparent);
    return image;
}

QImage paint(int width, int height, const std::function<void(QPainter&)>& draw)
{
    QImage image = transparentImage(width, height);
    QPainter painter(&image);
    draw(painter);
    // Painting ends before the image is handed out, so no painter is still active on it when the
    // caller reads pixels.
    painter.end();
    return image;
}

::testing::AssertionResult isNear(const QImage& image, int x, int y, const QColor& expected, int tolerance = 3)
{
    // pixelColor undoes the premultiplication, so the channels compare as plain colour. The
    // tolerance counts per channel and is inclusive: with 3, an expected 128 accepts 125 to 131.
    const QColor actual = image.pixelColor(x, y);
    if (std::abs(actual.red() - expected.red()) <= tolerance && std::abs(actual.green() - expected.green()) <= tolerance
        && std::abs(actual.blue() - expected.blue()) <= tolerance
        && std::abs(actual.alpha() - expected.alpha()) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel " << x << "," << y << " is "
                                         << actual.name(QColor::HexArgb).toStdString() << ", expected "
                                         << expected.name(QColor::HexArgb).toStdString();
}

int countPixels(const QImage& image, const QRect& area, const std::function<bool(const QColor&)>& matches)
{
    int count = 0;
    // QRect's bottom and right are the last row and column inside the rectangle, hence the
    // inclusive comparison: QRect(177, 110, 100, 100) covers columns 177 to 276. The area must lie
    // within the image.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            count += matches(image.pixelColor(x, y)) ? 1 : 0;
    return count;
}

// Matches the opaque black of the icon but neither the gradient nor the red test picture: the
// default start colour sums to 57 + 150 + 249 = 456, the end colour to 613 and pure red to 255,
// all above the limit of 150.
bool isDark(const QColor& c)
{
    return c.alpha() == 255 && c.red() + c.green() + c.blue() < 150;
}

// The small slack per channel admits red that went through JPEG, while a pixel blended with the
// blue gradient at the picture's edge soon falls outside it.
bool isRed(const QColor& c)
{
    return c.red() > 240 && c.green() < 15 && c.blue() < 15 && c.alpha() == 255;
}

QByteArray pngOfSolidColor(int width, int height, const QColor& color)
{
    return lwTestPngOfSolidColor(width, height, color);
}

// The same values as the texts #3996f9 and #97d1fd of LWCoverStyle::defaultStyle(). If the default
// style changes, these must change with it.
const QColor kDefaultStart(0x39, 0x96, 0xf9);
const QColor kDefaultEnd(0x97, 0xd1, 0xfd);

} // namespace

TEST(LWCoverDrawingTest, LayoutTable)
{
    struct Row {
        double width;
        double height;
        double pieDiameter;
        double pieMargin;
        qint64 lineWidth;
    };
    // The heights agree with width x 720 / 1024, rounded: 300 gives 210.94, so 211. The diameters
    // agree with width / 8 and the margins with diameter / 4. The rows for 300 and 301 enclose the
    // width at which the outline grows from 1 to 2.
    const Row rows[] = {
        { 455, 320, 57, 14, 2 }, // 56.875 and 14.25
        { 1024, 720, 128, 32, 2 }, { 16, 11, 2, 1, 1 }, // margin 0.5 rounds away from zero
        { 100, 70, 13, 3, 1 }, // diameter 12.5 rounds up
        { 80, 56, 10, 3, 1 }, // margin 2.5
        { 300, 211, 38, 10, 1 }, // the widest cover with a thin outline
        { 301, 212, 38, 10, 2 }, { 3.99999992, 3, 1, 0, 1 }, // 0.49999999 becomes 0.5 in single precision
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.width);
        EXPECT_EQ(LWCoverDrawing::thumbnailHeightForWidth(row.width), row.height);
        // The margin is taken from the rounded diameter, not from the cover width: 80 / 8 = 10,
        // then 10 / 4 = 2.5, which rounds to 3. Exact comparison of doubles works here because the
        // results are whole numbers.
        const double diameter = LWCoverDrawing::pieDiameterForCoverWidth(row.width);
        EXPECT_EQ(diameter, row.pieDiameter);
        EXPECT_EQ(LWCoverDrawing::pieMarginForDiameter(diameter), row.pieMargin);
        EXPECT_EQ(LWCoverDrawing::pieBorderLineWidthForCoverWidth(row.width), row.lineWidth);
    }

    const LWCoverDrawing drawing(LWCoverStyle::defaultStyle(), 0, {});
    // The fractional width shows two different roundings. 100.9 is cut down to 100 pixels across,
    // yet the height still comes from the full 100.9: 70.95 rounds to 71, where a width of 100
    // would give 70.
    for (const auto& [width, size] : { std::pair { 455.0, QSize(455, 320) }, { 1024.0, QSize(1024, 720) },
             { 16.0, QSize(16, 11) }, { 100.9, QSize(100, 71) } }) {
        const std::optional<QImage> thumbnail = drawing.makeThumbnailImageOfSize(width);
        // Must be an ASSERT, since the next lines dereference the optional.
        ASSERT_TRUE(thumbnail) << width;
        EXPECT_EQ(thumbnail->size(), size) << width;
        EXPECT_EQ(thumbnail->devicePixelRatio(), 1.0);
    }
    // A width that is not finite, or leaves no whole pixel, gives no image rather than an empty
    // one: 0.5 is cut down to 0.
    for (double width : { 0.0, 0.5, -10.0, std::nan(""), HUGE_VAL })
        EXPECT_FALSE(drawing.makeThumbnailImageOfSize(width)) << width;
}

// The slice runs clockwise from twelve o'clock plus the offset; probes sit halfway out in each
// quarter, well inside the outline.
TEST(LWCoverDrawingTest, PieSliceFillsTheQuartersItCovers)
{
    // Bit flags, so that one row can name several quarters and the loop below can test each with a
    // mask.
    enum Quarter { TopRight = 1, BottomRight = 2, BottomLeft = 4, TopLeft = 8 };
    struct Row {
        double size;
        double offset;
        int filled;
    };
    // For example, size 270 with offset 180 starts at six o'clock and runs clockwise through
    // bottom left, top left and top right, which leaves only bottom right empty.
    const Row rows[] = {
        { 90, 0, TopRight },
        { 90, 90, BottomRight },
        { 180, 0, TopRight | BottomRight },
        { 270, 180, BottomLeft | TopLeft | TopRight },
        { 360, 0, TopRight | BottomRight | BottomLeft | TopLeft },
        { 0, 0, 0 },
    };
    // The probes sit on the diagonals. The angles in the table are multiples of 90, so each probe
    // is 45 degrees away from the nearest possible slice edge.
    const std::pair<Quarter, QPoint> probes[] = { { TopRight, { 68, 32 } }, { BottomRight, { 68, 68 } },
        { BottomLeft, { 32, 68 } }, { TopLeft, { 32, 32 } } };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.size << "/" << row.offset);
        // A fresh view for each row keeps the slice of the previous row from influencing this one.
        LWPieSliceView pie(QRectF(0, 0, 100, 100));
        pie.setCustomColor(QColor(Qt::black));
        pie.setSlizeSize(row.size, row.offset);
        const QImage image = paint(100, 100, [&](QPainter& painter) { pie.drawRect(painter); });
        for (const auto& [quarter, point] : probes) {
            // Filled means fully opaque; a pixel that is merely tinted by antialiasing counts as
            // empty.
            const bool filled = image.pixelColor(point).alpha() == 255;
            EXPECT_EQ(filled, (row.filled & quarter) != 0) << "quarter " << quarter;
        }
    }

    // The edges of a quarter slice lie at twelve and three o'clock.
    LWPieSliceView pie(QRectF(0, 0, 100, 100));
    pie.setCustomColor(QColor(Qt::black));
    pie.setSlizeSize(90, 0);
    const QImage image = paint(100, 100, [&](QPainter& painter) { pie.drawRect(painter); });
    // The centre lines run at 50, and the probes stand about three pixels to either side of them,
    // clear of the antialiased edge. A slice turned by a few degrees or running the wrong way
    // would fail here even if the diagonal probes passed.
    EXPECT_EQ(image.pixelColor(53, 20).alpha(), 255);
    EXPECT_EQ(image.pixelColor(47, 20).alpha(), 0);
    EXPECT_EQ(image.pixelColor(80, 47).alpha(), 255);
    EXPECT_EQ(image.pixelColor(80, 53).alpha(), 0);
}

TEST(LWCoverDrawingTest, DeckProgressPieSitsTopLeftAndCompletesWithCheckMark)
{
    // A cover 800 wide: pie diameter 100, margin 25, so the pie's centre is at (75, 75).
    const QRectF cover(0, 0, 800, 563);
    // Progress is a percentage from 0 to 100. Only the pie is drawn, without the cover beneath it,
    // so a pixel with any alpha belongs to the pie.
    const auto progressImage = [&](double progress) {
        const LWCoverDrawing drawing(LWCoverStyle::defaultStyle(), progress, {});
        return paint(800, 563, [&](QPainter& painter) { drawing._drawDeckProgressInRect(painter, cover); });
    };
    // Finds the check mark, which is expected in the end colour of the cover. The disc is white,
    // whose red channel is 255 against 151 here, so the disc itself does not match.
    const auto isEndColor = [](const QColor& c) {
        return c.alpha() == 255 && std::abs(c.red() - kDefaultEnd.red()) < 8
            && std::abs(c.green() - kDefaultEnd.green()) < 8 && std::abs(c.blue() - kDefaultEnd.blue()) < 8;
    };
    const QRect pieArea(25, 25, 100, 100);

    // No progress draws nothing at all, not even an empty outline.
    const QImage none = progressImage(0);
    EXPECT_EQ(countPixels(none, none.rect(), [](const QColor& c) { return c.alpha() != 0; }), 0);

    const QImage quarter = progressImage(25);
    // 25 percent is a 90 degree slice from twelve o'clock. The probe lies 18 pixels right of and
    // above the centre at 75; the three mirrored points below must stay empty.
    EXPECT_TRUE(isNear(quarter, 93, 57, Qt::white));
    for (const QPoint& empty : { QPoint(57, 57), QPoint(57, 93), QPoint(93, 93) })
        EXPECT_EQ(quarter.pixelColor(empty).alpha(), 0) << empty.x() << "," << empty.y();
    // Drops the top 130 rows; the pie ends at 25 + 100 = 125. A pie that landed at the bottom
    // because of a flipped y axis would be found here.
    EXPECT_EQ(
        countPixels(quarter, quarter.rect().adjusted(0, 130, 0, 0), [](const QColor& c) { return c.alpha() != 0; }), 0);

    const QImage complete = progressImage(100);
    // Holes in the disc; the seam at twelve o'clock where the arc meets itself is only antialiased.
    const auto holesInDisc = [](const QImage& image) {
        int transparent = 0;
        // The radius of 44 stays inside the disc's 50 and so avoids its outer edge. Adding 0.5
        // measures from the pixel's centre, and the limit of 128 lets a half covered seam pass but
        // not a real gap.
        for (int y = 30; y < 120; ++y)
            for (int x = 30; x < 120; ++x)
                if (std::hypot(x + 0.5 - 75, y + 0.5 - 75) < 44 && image.pixelColor(x, y).alpha() < 128)
                    ++transparent;
        return transparent;
    };
    EXPECT_EQ(holesInDisc(complete), 0);
    EXPECT_GT(countPixels(complete, pieArea, isEndColor), 50);

    // 99.9 percent leaves a gap of 0.36 degrees, which is about 0.28 pixels wide at radius 44, too
    // thin to count as a hole. The disc therefore looks full, but the check mark must wait for
    // 100.
    const QImage almost = progressImage(99.9);
    EXPECT_EQ(holesInDisc(almost), 0);
    EXPECT_EQ(countPixels(almost, pieArea, isEndColor), 0);
}

// Angles are in degrees, and tiny ones skip the rotation. In the last check, a half turn about
// (50, 25) maps x to 100 - x and y to 50 - y, so x from 10 to 110 becomes -10 to 90 and y from 10
// to 60 becomes -10 to 40.
TEST(LWCoverDrawingTest, RotateRectThresholdAndPivot)
{
    const QRectF rect(0, 0, 100, 50);
    QPainterPath plain;
    plain.addRect(rect);
    // QPainterPath's own comparison is fuzzy; a rotation this small needs an exact one.
    const auto identical = [](const QPainterPath& a, const QPainterPath& b) {
        if (a.elementCount() != b.elementCount())
            return false;
        for (int i = 0; i < a.elementCount(); ++i) {
            if (a.elementAt(i).x != b.elementAt(i).x || a.elementAt(i).y != b.elementAt(i).y)
                return false;
        }
        return true;
    };
    // The threshold lies between 0.0000001 and 0.0000002 degrees and applies in both directions.
    // Just above it the corners move by less than a millionth of a unit, so the comparison must
    // not round.
    EXPECT_TRUE(identical(LWStyledDeckView::_rotateRect(rect, 0.0000001), plain));
    EXPECT_TRUE(identical(LWStyledDeckView::_rotateRect(rect, -0.0000001), plain));
    EXPECT_FALSE(identical(LWStyledDeckView::_rotateRect(rect, 0.0000002), plain));

    // Counter-clockwise on a y-up surface about (50, 25): the right edge's midpoint goes to the top.
    const QPainterPath quarterTurn = LWStyledDeckView::_rotateRect(rect, 90);
    // Turned about (50, 25), the 100 x 50 rectangle reaches 25 to each side and 50 up and down: x
    // from 25 to 75, y from -25 to 75.
    EXPECT_EQ(quarterTurn.boundingRect(), QRectF(25, -25, 50, 100));
    EXPECT_TRUE(quarterTurn.contains(QPointF(50, 70)));

    // The pivot comes from the size alone, so a rectangle away from the origin swings about (50, 25).
    EXPECT_EQ(LWStyledDeckView::_rotateRect(QRectF(10, 10, 100, 50), 180).boundingRect(), QRectF(-10, -10, 100, 50));
}

TEST(LWCoverDrawingTest, ThumbnailOnWorkerThreadShowsGradientAndIcon)
{
    // Progress is 100 so that a pie would be plainly visible if the thumbnail drew one.
    const LWCoverDrawing drawing(LWCoverStyle::defaultStyle(), 100, {});
    std::optional<QImage> onWorker;
    QImage coverWithPieOnWorker;
    QThreadPool pool;
    pool.start([&] {
        onWorker = drawing.makeThumbnailImageOfSize(455);
        coverWithPieOnWorker = paint(
            455, 320, [&](QPainter& painter) { drawing.drawCoverInRect(painter, QRectF(0, 0, 455, 320), true); });
    });
    // The task writes to local variables captured by reference. They may be read only after this
    // wait, and must outlive the task.
    pool.waitForDone();
    ASSERT_TRUE(onWorker);
    const QImage& image = *onWorker;
    ASSERT_EQ(image.size(), QSize(455, 320));

    // Start colour along the bottom edge, end colour along the top (left of the icon).
    EXPECT_TRUE(isNear(image, 5, 319, kDefaultStart, 2));
    EXPECT_TRUE(isNear(image, 5, 0, kDefaultEnd, 2));
    // Row 160 is halfway up the 320 rows, so the gradient should show the mean of both colours:
    // (104, 179, 251).
    EXPECT_TRUE(isNear(image, 5, 160, QColor((0x39 + 0x97) / 2, (0x96 + 0xd1) / 2, (0xf9 + 0xfd) / 2), 3));
    // The black template icon (0.9 of the height) in the middle, none in the side strips.
    EXPECT_GT(countPixels(image, QRect(177, 110, 100, 100), isDark), 500);
    // The icon is 0.9 x 320 = 288 pixels wide and centred, so it spans roughly columns 84 to 371
    // and leaves both 60 pixel strips free.
    EXPECT_EQ(countPixels(image, QRect(0, 0, 60, 320), isDark), 0);
    EXPECT_EQ(countPixels(image, QRect(395, 0, 60, 320), isDark), 0);

    // The same pixels as on the main thread; the pie (with its check mark) only where asked for.
    EXPECT_EQ(drawing.makeThumbnailImageOfSize(455), image);
    EXPECT_NE(coverWithPieOnWorker, image);
    // At this width the pie has a margin of 14 and a diameter of 57, so it ends at row 71. From
    // row 100 down, the cover with the pie must equal the one without.
    EXPECT_EQ(coverWithPieOnWorker.copy(0, 100, 455, 220), image.copy(0, 100, 455, 220));
}

TEST(LWCoverDrawingTest, CustomCoverImageIsScaledToTheCoverWidth)
{
    auto style = LWCoverStyle::defaultStyle();
    style->setCustomImageName(QStringLiteral("cover.png"));
    QStringList requested;
    const LWCoverDrawing drawing(style, 0, [&](const QString& name) -> std::optional<QByteArray> {
        requested.append(name);
        return pngOfSolidColor(100, 60, Qt::red);
    });

    // 455 wide: drawn at its own 100 x 60, centred, instead of the icon.
    const QImage small = *drawing.makeThumbnailImageOfSize(455);
    // Comparing the whole list also proves that one thumbnail asks for the picture just once.
    EXPECT_EQ(requested, QStringList { QStringLiteral("cover.png") });
    // Centring gives (455 - 100) / 2 = 177.5. The picture must land on whole pixels, columns 178
    // to 277; smeared across the half pixel, it would lose its edge columns and miss the exact
    // count.
    EXPECT_EQ(countPixels(small, small.rect(), isRed), 100 * 60);
    EXPECT_TRUE(isRed(small.pixelColor(178, 131)));
    EXPECT_TRUE(isRed(small.pixelColor(277, 189)));
    EXPECT_EQ(countPixels(small, small.rect(), isDark), 0);

    // 910 wide: doubled to 200 x 120.
    const QImage large = *drawing.makeThumbnailImageOfSize(910);
    // The factor is 910 / 455 = 2. The cover is 640 high, so the picture starts at (910 - 200) / 2
    // = 355 and (640 - 120) / 2 = 260; the two probes are its first and last pixel.
    EXPECT_EQ(countPixels(large, large.rect(), isRed), 200 * 120);
    EXPECT_TRUE(isRed(large.pixelColor(355, 260)));
    EXPECT_TRUE(isRed(large.pixelColor(554, 379)));
}

TEST(LWCoverDrawingTest, CustomCoverPicturesOfEveryFormatAreDrawn)
{
    // PNG and JPEG are recognised by their first bytes, BMP and TIFF by Qt's own look at them.
    for (const char* format : { "png", "jpeg", "bmp", "tiff" }) {
        SCOPED_TRACE(format);
        QImage red(100, 60, QImage::Format_RGB32);
        red.fill(Qt::red);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        // Writing depends on Qt's image plugins, and TIFF comes from a separate Qt module. If one
        // is absent the test stops here instead of blaming the drawing.
        ASSERT_TRUE(red.save(&buffer, format, 100));
        auto style = LWCoverStyle::defaultStyle();
        // The name has no extension, so the format has to be found from the bytes.
        style->setCustomImageName(QStringLiteral("cover"));
        const LWCoverDrawing drawing(style, 0, [&](const QString&) { return bytes; });
        // The picture covers 100 x 60 pixels; losing one on each side still leaves 98 x 58 = 5684
        // red ones.
        const QImage image = *drawing.makeThumbnailImageOfSize(455);
        // JPEG may blur the picture's edge by a pixel.
        EXPECT_GE(countPixels(image, image.rect(), isRed), 98 * 58);
        EXPECT_EQ(countPixels(image, image.rect(), isDark), 0);
    }
}

TEST(LWCoverDrawingTest, UnsafeOrUnreadableCustomImageShowsTheIcon)
{
    struct Row {
        QString name;
        std::optional<QByteArray> bytes;
        // Whether the name is good enough for the look-up function to be called at all.
        bool looksUp;
    };
    // The rejected names come with a perfectly good red picture, so red pixels would appear if
    // such a name got through. The last row has the eight byte PNG signature followed by eleven
    // bytes of text: it is recognised as PNG but cannot be decoded.
    const Row rows[] = {
        { QStringLiteral("../cover.png"), pngOfSolidColor(100, 60, Qt::red), false },
        { QStringLiteral("Data/cover.png"), pngOfSolidColor(100, 60, Qt::red), false },
        { QStringLiteral(".."), pngOfSolidColor(100, 60, Qt::red), false },
        { QStringLiteral("missing.png"), std::nullopt, true },
        { QStringLiteral("broken.png"), QByteArray("\x89PNG\r\n\x1a\n not really", 19), true },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name.toStdString());
        auto style = LWCoverStyle::defaultStyle();
        style->setCustomImageName(row.name);
        int lookUps = 0;
        const LWCoverDrawing drawing(style, 0, [&](const QString&) {
            ++lookUps;
            return row.bytes;
        });
        const QImage image = *drawing.makeThumbnailImageOfSize(455);
        // A refused name must not reach the look-up, so falling back to the icon afterwards is not
        // enough.
        EXPECT_EQ(lookUps, row.looksUp ? 1 : 0);
        EXPECT_EQ(countPixels(image, image.rect(), isRed), 0);
        EXPECT_GT(countPixels(image, QRect(177, 110, 100, 100), isDark), 500);
    }
}

TEST(LWCoverDrawingTest, InvalidStyleValuesDrawTheDefaults)
{
    auto style = std::make_shared<LWCoverStyle>();
    style->setStartHexColor(QStringLiteral("#12345")); // one digit short
    // QColor itself understands the word red, so this fails if the text is handed to it without
    // first checking for the # and six digits form.
    style->setEndHexColor(QStringLiteral("red"));
    style->setIconName(QStringLiteral("NoSuchIcon"));
    const QImage image = *LWCoverDrawing(style, 0, {}).makeThumbnailImageOfSize(455);
    EXPECT_EQ(image, *LWCoverDrawing(LWCoverStyle::defaultStyle(), 0, {}).makeThumbnailImageOfSize(455));
}

// Outside thumbnail style the cover sits inside a margin, over tilted cards and a soft shadow.
TEST(LWCoverDrawingTest, WindowLookDrawsBackgroundCardsAndShadow)
{
    // The view is used without switching to thumbnail style, which is what brings in the margin,
    // the cards and the shadow.
    const auto render = [](qint64 backgroundCards) {
        LWStyledDeckView view(QRectF(0, 0, 200, 150));
        view.setNumberOfBackgroundCards(backgroundCards);
        view.setStartColor(kDefaultStart);
        view.setEndColor(kDefaultEnd);
        return paint(200, 150, [&](QPainter& painter) { view.drawRect(painter); });
    };
    // The front card: bounds inset by 12, then by 1.
    const QRect front(13, 13, 174, 124);
    // Counts the whole image and subtracts the front card, leaving what shows around it: opaque
    // pixels come from the cards behind, partly transparent ones from the shadow.
    const auto outsideFront = [&](const QImage& image, const std::function<bool(const QColor&)>& matches) {
        return countPixels(image, image.rect(), matches) - countPixels(image, front, matches);
    };
    const auto opaque = [](const QColor& c) { return c.alpha() == 255; };
    const auto shaded = [](const QColor& c) { return c.alpha() > 0 && c.alpha() < 255; };

    const QImage bare = render(0);
    // The front card covers rows 13 to 136, so rows 135 and 14 lie one row inside its edges. The
    // gradient has already moved on a little there, hence the wider tolerance.
    EXPECT_TRUE(isNear(bare, 100, 135, kDefaultStart, 6));
    EXPECT_TRUE(isNear(bare, 100, 14, kDefaultEnd, 6));
    EXPECT_EQ(outsideFront(bare, opaque), 0);
    EXPECT_GT(outsideFront(bare, shaded), 500);
    EXPECT_EQ(bare.pixelColor(0, 0).alpha(), 0);

    const QImage stacked = render(2);
    EXPECT_GT(outsideFront(stacked, opaque), 200);
    // Five cards look like two, while one card looks different, so the number drawn is capped at
    // two.
    EXPECT_EQ(render(5), stacked);
    EXPECT_NE(render(1), stacked);
}

TEST(LWCoverDrawingTest, InsetImageShadesItsUpperEdgeAndLightsTheSurfaceBelow)
{
    // A template-like image: a black square in the middle of a transparent field.
    QImage shape = transparentImage(40, 40);
    {
        // The inner scope ends this painter before the shape is used as a source image.
        QPainter painter(&shape);
        painter.fillRect(10, 10, 20, 20, Qt::black);
    }
    // Mid grey leaves room in both directions, so that darkening and lightening can both be
    // measured.
    const QColor surface(128, 128, 128);
    const auto render = [&](bool yUp) {
        QImage image(60, 70, QImage::Format_ARGB32_Premultiplied);
        image.fill(surface);
        QPainter painter(&image);
        if (yUp) {
            // A caller drawing on a y-up surface gets the same look.
            painter.translate(0, 70);
            painter.scale(1, -1);
            // Here y maps to device row 70 - y, so the rectangle from 20 to 60 lands on device
            // rows 10 to 50, the same place as in the other branch. The two results can therefore
            // be compared pixel by pixel.
            pmDrawInsetInRect(shape, painter, QRectF(10, 20, 40, 40));
        } else {
            pmDrawInsetInRect(shape, painter, QRectF(10, 10, 40, 40));
        }
        painter.end();
        return image;
    };
    // The square covers device rows and columns 20 to 39.
    const QImage image = render(false);
    const int centre = image.pixelColor(30, 30).red();
    // Row 20 is the first row of the square, where the inner shadow is strongest; row 40 is the
    // first one below it, where the light edge falls.
    const int upperEdge = image.pixelColor(30, 20).red();
    const int below = image.pixelColor(30, 40).red();
    EXPECT_LT(centre, surface.red());
    EXPECT_LT(upperEdge, centre - 10);
    EXPECT_GT(below, surface.red());
    // Row 15 is under the transparent part of the shape and row 55 is outside the rectangle;
    // neither may change the surface.
    EXPECT_EQ(image.pixelColor(30, 15), surface);
    EXPECT_EQ(image.pixelColor(30, 55), surface);
    EXPECT_EQ(render(true), image);
}
