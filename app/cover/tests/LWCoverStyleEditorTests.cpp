// The cover editor sheet over a real deck window whose deck is saved to a file: colour and icon
// clicks change the cover as undoable steps that the card page and the sheet's controls follow,
// a picture of one's own is stored scaled and survives a colour change, files that cannot be used
// change nothing, and every change is saved and read back.
#include "../../editor/tests/LWEditorTestSupport.h"
#include "LWCoverPreviewView.h"
#include "LWCoverSegmentedControl.h"
#include "LWCoverStyle.h"
#include "LWCoverStyleBehavior.h"
#include "LWImageContent.h"
#include "LWCoverStyleSheet.h"
#include "LWFlashcardsDocumentWindow.h"
#include "LWFlashcardsDocumentWindowController.h"
#include "LWTableOfContentsViewController.h"
#include "TestImages.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolButton>

namespace {

using Controller = LWFlashcardsDocumentWindowController;

constexpr int kTimeoutMs = 20000;

struct SavedCover {
    std::optional<QString> start, end, icon, customImageName;
    std::optional<QImage> customImage;
};

class CoverStyleSheetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        lwUseRecordingCardsPage(page);
        auto deck = std::make_shared<LWDeck>();
        deck->setCards({ lwTestStudyCard("a") });
        document = std::make_unique<LWFlashcardsDocument>();
        document->setUserDefaults(&defaults);
        document->setAutosavingDelay(std::chrono::hours(1));
        ASSERT_TRUE(document->initWithLegacyDeck(deck));
        path = folder.filePath(QStringLiteral("Deck.flashcards"));
        save();

        controller = std::make_unique<Controller>(document.get(), registry);
        controller->window()->show();
        editor = dynamic_cast<LWTableOfContentsViewController*>(controller->_tableOfContentsViewController());
        ASSERT_NE(editor, nullptr);
        editor->deckTreeController()->didLoadCards();
        page.calls.clear();

        // The cover sidebar page's button opens the sheet.
        LWCoverStyleSheet::installOpeningButton(*editor);
        auto* button = editor->findChild<QPushButton*>(QStringLiteral("editCoverButton"));
        ASSERT_NE(button, nullptr);
        button->click();
        ASSERT_TRUE(QTest::qWaitFor(
            [this] {
                sheet = controller->window()->findChild<LWCoverStyleSheet*>();
                return sheet && sheet->isVisible();
            },
            kTimeoutMs));
        behavior()->setImageFileChooser([this](QWidget*, auto chosen) { chosen(chosenFile); });
    }

    void TearDown() override
    {
        if (sheet)
            sheet->accept();
        if (controller)
            controller->window()->close();
        controller.reset();
        if (document)
            document->close();
        LWTableOfContentsViewController::setDefaultCardsPageFactory({});
    }

    LWCoverStyleBehavior* behavior() const { return dynamic_cast<LWCoverStyleBehavior*>(editor->coverStyleBehavior()); }

    void save()
    {
        bool saved = false;
        document->saveToURL(
            path, LWFlashcardsDocument::flashcardsDocumentUTI(), [&saved](const std::optional<Error>& error) {
                EXPECT_FALSE(error) << error->toString().toStdString();
                saved = true;
            });
        ASSERT_TRUE(QTest::qWaitFor([&saved] { return saved; }, kTimeoutMs));
    }

    // Ends the sheet, waits for the save its end lets run, and reads the file into a fresh document.
    SavedCover savedCover()
    {
        sheet->accept();
        QTest::qWait(0);
        save();
        LWFlashcardsDocument reopened;
        reopened.setUserDefaults(&defaults);
        Error error;
        EXPECT_TRUE(reopened.initWithContentsOfURL(path, LWFlashcardsDocument::flashcardsDocumentUTI(), &error))
            << error.toString().toStdString();
        SavedCover cover;
        if (const auto style = reopened.coverStyle()) {
            cover = { style->startHexColor(), style->endHexColor(), style->iconName(), style->customImageName(), {} };
            if (style->customImageName())
                if (const auto bytes = reopened.dataForAttachmentWithName(*style->customImageName()))
                    cover.customImage = QImage::fromData(*bytes);
        }
        reopened.close();
        return cover;
    }

    static void click(LWCoverSegmentedControl* control, int segment) { control->segmentButton(segment)->click(); }

    QString writeFile(const QString& name, const QByteArray& bytes) const
    {
        QFile file(folder.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }

    QString undoName() const { return document->undoManager()->undoActionName(); }

    QTemporaryDir folder;
    UserDefaults defaults { folder.filePath(QStringLiteral("defaults.json")) };
    LWRecordingCardsPage page;
    LWDeckViewRegistry registry = LWDeckViewRegistry::sharedRegistry();
    QString path;
    std::unique_ptr<LWFlashcardsDocument> document;
    std::unique_ptr<Controller> controller;
    LWTableOfContentsViewController* editor = nullptr;
    QPointer<LWCoverStyleSheet> sheet;
    std::optional<QString> chosenFile;
};

TEST_F(CoverStyleSheetTest, ColourAndIconClicksAreUndoneAndRedoneAndTheResultIsSaved)
{
    // The controls open on the default cover: colour pair 1, the first icon.
    EXPECT_EQ(sheet->colorControl()->selectedSegment(), 1);
    EXPECT_EQ(sheet->firstIconsControl()->selectedSegment(), 0);
    EXPECT_EQ(sheet->secondIconsControl()->selectedSegment(), -1);
    const std::shared_ptr<LWCoverStyle> original = document->coverStyle();

    click(sheet->colorControl(), 4);
    const std::shared_ptr<LWCoverStyle> orange = document->coverStyle();
    EXPECT_NE(orange, original);
    EXPECT_EQ(orange->startHexColor(), QStringLiteral("#f56b0b"));
    EXPECT_EQ(orange->endHexColor(), QStringLiteral("#fdac34"));
    EXPECT_EQ(orange->iconName(), QStringLiteral("Leaf"));
    EXPECT_EQ(undoName(), QStringLiteral("Changing Cover"));
    EXPECT_EQ(page.takeCalls(), QStringList { QStringLiteral("setCoverStyle(color-f56b0b, icon-Leaf, null)") });
    EXPECT_EQ(sheet->previewView()->coverStyle(), orange);

    // Segment 3 of the second row is icon 10.
    click(sheet->secondIconsControl(), 3);
    EXPECT_EQ(document->coverStyle()->iconName(), QStringLiteral("Target"));
    EXPECT_EQ(document->coverStyle()->startHexColor(), QStringLiteral("#f56b0b"));
    EXPECT_EQ(sheet->firstIconsControl()->selectedSegment(), -1);
    EXPECT_EQ(sheet->secondIconsControl()->selectedSegment(), 3);

    // Undo inside the sheet puts back the very style objects, and the controls follow.
    sheet->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(sheet));
    QTest::keySequence(sheet, QKeySequence::Undo);
    EXPECT_EQ(document->coverStyle(), orange);
    EXPECT_EQ(sheet->firstIconsControl()->selectedSegment(), 0);
    EXPECT_EQ(sheet->secondIconsControl()->selectedSegment(), -1);
    QTest::keySequence(sheet, QKeySequence::Undo);
    EXPECT_EQ(document->coverStyle(), original);
    EXPECT_EQ(sheet->colorControl()->selectedSegment(), 1);
    EXPECT_EQ(page.calls.last(), QStringLiteral("setCoverStyle(color-3996f9, icon-Leaf, null)"));
    QTest::keySequence(sheet, QKeySequence::Redo);
    EXPECT_EQ(document->coverStyle(), orange);
    EXPECT_EQ(sheet->colorControl()->selectedSegment(), 4);
    EXPECT_TRUE(document->isDocumentEdited());

    const SavedCover saved = savedCover();
    EXPECT_EQ(saved.start, QStringLiteral("#f56b0b"));
    EXPECT_EQ(saved.end, QStringLiteral("#fdac34"));
    EXPECT_EQ(saved.icon, QStringLiteral("Leaf"));
    EXPECT_EQ(saved.customImageName, std::nullopt);
    EXPECT_EQ(editor->coverStyleBehavior(), nullptr);
}

TEST_F(CoverStyleSheetTest, ChosenPictureIsStoredScaledKeptByAColourChangeDroppedByAnIconAndSaved)
{
    chosenFile = writeFile(QStringLiteral("wide.png"), lwTestPngOfSolidColor(2000, 1000, Qt::blue));
    sheet->chooseImageButton()->click();

    const std::optional<QString> name = document->coverStyle()->customImageName();
    ASSERT_TRUE(name);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{32}\\.(png|jpg)$")).match(*name).hasMatch())
        << name->toStdString();
    const QImage stored = QImage::fromData(document->dataForAttachmentWithName(*name).value_or(QByteArray()));
    EXPECT_EQ(stored.size(), QSize(455, 228));
    // A picture of one's own shows no icon as chosen.
    EXPECT_EQ(sheet->firstIconsControl()->selectedSegment(), -1);
    EXPECT_EQ(sheet->secondIconsControl()->selectedSegment(), -1);

    click(sheet->colorControl(), 2);
    EXPECT_EQ(document->coverStyle()->customImageName(), name);
    EXPECT_EQ(document->coverStyle()->startHexColor(), QStringLiteral("#f4314a"));

    SavedCover saved = savedCover();
    EXPECT_EQ(saved.customImageName, name);
    ASSERT_TRUE(saved.customImage);
    EXPECT_EQ(saved.customImage->width(), 455);

    // Choosing an icon takes the picture off the cover.
    sheet = LWCoverStyleSheet::begin(*editor);
    ASSERT_TRUE(QTest::qWaitFor([this] { return sheet && sheet->isVisible(); }, kTimeoutMs));
    click(sheet->firstIconsControl(), 2);
    EXPECT_EQ(document->coverStyle()->iconName(), QStringLiteral("LightBulb"));
    EXPECT_EQ(document->coverStyle()->customImageName(), std::nullopt);
    saved = savedCover();
    EXPECT_EQ(saved.icon, QStringLiteral("LightBulb"));
    EXPECT_EQ(saved.customImageName, std::nullopt);
}

TEST_F(CoverStyleSheetTest, FilesThatCannotBeUsedShowTheAlertAndLeaveTheCover)
{
    const struct {
        const char* name;
        QByteArray bytes; // empty: the file does not exist
    } cases[] = {
        { "missing.png", {} },
        { "broken.png", "not an image at all" },
        { "noextension", lwTestPngOfSolidColor(8, 8, Qt::red) },
        // Larger than a picture inserted into a card may be, even of a type that is stored as it is.
        { "huge.dat", "sparse" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        chosenFile
            = c.bytes.isEmpty() ? folder.filePath(QLatin1String(c.name)) : writeFile(QLatin1String(c.name), c.bytes);
        if (c.bytes == "sparse") {
            QFile huge(*chosenFile);
            ASSERT_TRUE(huge.resize(LWImageContent::kMaxBytes + 1));
        }
        const std::shared_ptr<LWCoverStyle> before = document->coverStyle();
        sheet->chooseImageButton()->click();
        EXPECT_EQ(document->coverStyle(), before);
        QMessageBox* alert = nullptr;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                for (QWidget* widget : QApplication::topLevelWidgets())
                    if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
                        alert = box;
                return alert != nullptr;
            },
            kTimeoutMs));
        EXPECT_EQ(alert->text(), QStringLiteral("Error inserting image."));
        EXPECT_EQ(alert->informativeText(),
            QStringLiteral("The image could not be inserted, because it could not be copied into the deck."));
        alert->button(QMessageBox::Ok) ? alert->button(QMessageBox::Ok)->click() : alert->buttons().first()->click();
        QTest::qWait(0);
    }

    // A file of a type without a bitmap encoding is stored as it is.
    chosenFile = writeFile(QStringLiteral("picture.dat"), "raw bytes");
    sheet->chooseImageButton()->click();
    const std::optional<QString> name = document->coverStyle()->customImageName();
    ASSERT_TRUE(name);
    EXPECT_TRUE(name->endsWith(QStringLiteral(".dat")));
    EXPECT_EQ(document->dataForAttachmentWithName(*name), QByteArray("raw bytes"));
}

// What the preview shows in its middle: where its pixels differ from the cover's gradient with the
// page's pale disc over it (the colour of each row is read near the left edge, inside the rounded
// corners and outside the disc).
struct PreviewMiddle {
    QRect changed; // the bounding box of the pixels that differ
    int darkest = 255; // the lowest grey value among them
};

PreviewMiddle previewMiddle(const QImage& shot)
{
    PreviewMiddle middle;
    const QPointF centre(shot.width() / 2.0, shot.height() / 2.0);
    const double radius = LWCoverPreviewView::kIconFrameDiameter / 2.0;
    const int margin = LWCoverPreviewView::kCornerRadius + 2;
    for (int y = 0; y < shot.height(); ++y) {
        const QColor row = shot.pixelColor(margin, y);
        for (int x = margin; x < shot.width() - margin; ++x) {
            const double dx = x + 0.5 - centre.x(), dy = y + 0.5 - centre.y();
            const double distance = std::sqrt(dx * dx + dy * dy);
            if (std::abs(distance - radius) < 2)
                continue; // the disc's soft edge
            QColor expected = row;
            if (distance < radius) {
                const auto pale = [](int value) { return int(std::lround(value + 0.16 * (255 - value))); };
                expected = QColor(pale(row.red()), pale(row.green()), pale(row.blue()));
            }
            const QColor seen = shot.pixelColor(x, y);
            if (std::abs(seen.red() - expected.red()) + std::abs(seen.green() - expected.green())
                    + std::abs(seen.blue() - expected.blue())
                > 24) {
                middle.changed |= QRect(x, y, 1, 1);
                middle.darkest = std::min(middle.darkest, qGray(seen.rgb()));
            }
        }
    }
    return middle;
}

// The preview draws the cover as the card page does: the page's own (pressed-in, not black) icon
// fitted into the page's icon box in the middle of the pale disc, in the style's colours.
TEST_F(CoverStyleSheetTest, PreviewShowsTheIconAtTheSizeAndInTheColoursOfTheCardPage)
{
    const struct {
        int color, iconSegment;
        bool second;
        const char* top; // the end colour, at the top
        const char* bottom; // the start colour, at the bottom
    } cases[] = {
        { 1, 0, false, "#97d1fd", "#3996f9" }, // the default pair with the Leaf
        { 2, 3, true, "#ff728f", "#f4314a" }, // the red pair with the Target
        { 6, 6, true, "#e0e2e6", "#a4a8b6" }, // grey with the Speech Bubbles
    };
    const QRect box(QPoint(0, 0), QSize(LWCoverPreviewView::kIconBoxSize, LWCoverPreviewView::kIconBoxSize));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.top);
        click(sheet->colorControl(), c.color);
        click(c.second ? sheet->secondIconsControl() : sheet->firstIconsControl(), c.iconSegment);
        const QImage shot = sheet->previewView()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(shot.size(), LWCoverPreviewView::kPreferredSize);
        // The gradient: the end colour at the top, the start colour at the bottom.
        const auto near = [](const QColor& seen, const char* hex) {
            const QColor wanted = QColor::fromString(QLatin1String(hex));
            return std::abs(seen.red() - wanted.red()) <= 6 && std::abs(seen.green() - wanted.green()) <= 6
                && std::abs(seen.blue() - wanted.blue()) <= 6;
        };
        EXPECT_TRUE(near(shot.pixelColor(shot.width() / 2, 1), c.top)) << shot.pixelColor(shot.width() / 2, 1).name().toStdString();
        EXPECT_TRUE(near(shot.pixelColor(shot.width() / 2, shot.height() - 2), c.bottom))
            << shot.pixelColor(shot.width() / 2, shot.height() - 2).name().toStdString();

        const PreviewMiddle middle = previewMiddle(shot);
        const QRect expectedBox = box.translated(shot.rect().center() - box.center());
        ASSERT_FALSE(middle.changed.isEmpty()) << "an icon is drawn";
        EXPECT_TRUE(expectedBox.adjusted(-2, -2, 2, 2).contains(middle.changed))
            << "icon at " << middle.changed.x() << "," << middle.changed.y() << " " << middle.changed.width() << "x"
            << middle.changed.height();
        EXPECT_GE(std::max(middle.changed.width(), middle.changed.height()), LWCoverPreviewView::kIconBoxSize * 2 / 3)
            << "fitted to the box";
        EXPECT_GT(middle.darkest, 60) << "pressed into the cover, not solid black";
    }
}

// A picture of one's own fills the page's disc and nothing beyond it.
TEST_F(CoverStyleSheetTest, PreviewShowsAPictureOfOnesOwnInTheDisc)
{
    chosenFile = writeFile(QStringLiteral("own.png"), lwTestPngOfSolidColor(300, 200, Qt::red));
    sheet->chooseImageButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return document->coverStyle()->customImageName().has_value(); }, kTimeoutMs));
    const QImage shot = sheet->previewView()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const PreviewMiddle middle = previewMiddle(shot);
    const int diameter = LWCoverPreviewView::kIconFrameDiameter;
    EXPECT_NEAR(middle.changed.width(), diameter, 6); // less the soft edge left out
    EXPECT_NEAR(middle.changed.height(), diameter, 6);
    EXPECT_EQ(shot.pixelColor(shot.rect().center()), QColor(Qt::red));
}

// The controls for a style, without a document: which segments show as selected.
TEST(CoverStyleControls, SelectionFollowsTheStyle)
{
    LWCoverSegmentedControl color(7, QSize(8, 8)), first(7, QSize(8, 8)), second(7, QSize(8, 8));
    LWCoverStyleBehavior behavior;
    behavior.setCoverColorSegmentedControl(&color);
    behavior.setFirstIconsSegmentedControl(&first);
    behavior.setSecondIconsSegmentedControl(&second);
    const struct {
        const char* start;
        const char* icon;
        bool customImage;
        int color, first, second; // expected; the colour control showed segment 5 before
    } cases[] = {
        { "#6fa314", "Leaf", false, 3, 0, -1 },
        { "#123456", "Globe", false, 5, 6, -1 },
        { "#cb9801", "Target", false, 0, -1, 3 },
        { "#cb9801", "Target", true, 0, -1, -1 },
        { "#cb9801", "Lernwick", false, 0, -1, -1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.start) + " " + c.icon);
        color.setSelectedSegment(5);
        first.setSelectedSegment(1);
        LWCoverStyle style;
        style.setStartHexColor(QLatin1String(c.start));
        style.setIconName(QLatin1String(c.icon));
        if (c.customImage)
            style.setCustomImageName(QStringLiteral("own.png"));
        behavior._updateControlsWithCoverStyle(&style);
        EXPECT_EQ(color.selectedSegment(), c.color);
        EXPECT_EQ(first.selectedSegment(), c.first);
        EXPECT_EQ(second.selectedSegment(), c.second);
    }
}

} // namespace
