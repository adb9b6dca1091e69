// Special characters of a study session: which characters are found, how the panel is sized and
// placed, that a stale or orphaned search reports to nobody, and what a click types.

#include "LWSpecialCharacters.h"
#include "LWSpecialCharactersPanelController.h"
#include "LWSpecialCharactersSearch.h"
#include "LWStudyCard.h"
#include "LWStudyHooksTestSupport.h"
#include "LWStudySpecialCharacters.h"

#include <QCoreApplication>
#include <QImage>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Runs the background searches to their end and delivers their results.
void finishSearches()
{
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

TEST(LWSpecialCharacters, FindsEachCharacterBeyondAsciiOnceInCollationOrder)
{
    const QString combined = QStringLiteral("e\u0301"); // a letter with a combining accent: one character
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80"); // two UTF-16 units
    struct Case {
        QStringList texts;
        QStringList characters;
    };
    const Case cases[] = {
        { { "<b>café</b>", "Ärger" }, { "Ä", "é" } },
        { { "plain <i>ASCII</i> &eacute;", "" }, {} },
        // Both forms of é are kept apart; the collation finds them equal, so code units order them.
        { { "x" + combined + "y" + combined, "é" }, { combined, "é" } },
        { { emoji + "!" + emoji }, { emoji } },
        // The user's collation, not code points: ß sorts as "ss" (by code point it would come first).
        { { "ü ß à" }, { "à", "ß", "ü" } },
    };
    const QLocale previous;
    QLocale::setDefault(QLocale(QStringLiteral("en_US")));
    for (const Case& c : cases)
        EXPECT_EQ(LWSpecialCharactersInTexts(c.texts), c.characters) << c.texts.join('|').toStdString();
    QLocale::setDefault(previous);
}

TEST(LWSpecialCharacters, SizesAndPlacesThePanel)
{
    const std::pair<qsizetype, QSize> sizes[] = { { 0, { 168, 0 } }, { 3, { 168, 42 } }, { 4, { 168, 42 } },
        { 12, { 504, 42 } }, { 13, { 504, 84 } }, { 25, { 504, 126 } }, { 108, { 504, 378 } }, { 109, { 504, 420 } },
        { 130, { 504, 420 } } };
    for (const auto& [count, size] : sizes)
        EXPECT_EQ(LWSpecialCharactersPanelContentSize(count), size) << count;

    const QRect screen(0, 0, 1920, 1080);
    // Centred under the window, 2 below it.
    EXPECT_EQ(LWSpecialCharactersPanelOrigin({ 168, 42 }, { 100, 100, 800, 600 }, screen), QPoint(416, 702));
    // (801 - 168) / 2 = 316.5 rounds away from zero.
    EXPECT_EQ(LWSpecialCharactersPanelOrigin({ 168, 42 }, { 100, 100, 801, 600 }, screen), QPoint(417, 702));
    // Near the screen's bottom the panel rests on it, over the window.
    EXPECT_EQ(LWSpecialCharactersPanelOrigin({ 504, 126 }, { 0, 400, 1000, 600 }, screen), QPoint(248, 954));
    EXPECT_EQ(LWSpecialCharactersPanelOrigin({ 504, 42 }, { 0, 0, 1000, 1036 }, screen), QPoint(248, 1038));
}

struct LWRecordingPanelDelegate : LWSpecialCharactersPanelDelegate {
    void specialCharactersPanelDidSelectSpecialCharacter(const QString& character) override { chosen << character; }
    QStringList chosen;
};

// How many distinct colours the image has inside the rectangle: a drawn glyph gives many.
int colourCount(const QImage& image, const QRect& rect)
{
    QSet<QRgb> colours;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            colours.insert(image.pixel(x, y));
    return int(colours.size());
}

TEST(LWSpecialCharactersPanel, ALargeSetScrollsWithFullSizedButtonsThatStayClickable)
{
    struct Case {
        const char* name;
        QStringList characters;
    };
    QStringList chinese;
    for (char16_t c = 0x4E00; chinese.size() < 480; ++c)
        chinese << QString(QChar(c));
    QStringList cyrillic;
    for (char16_t c = 0x0400; c <= 0x04FF; ++c)
        cyrillic << QString(QChar(c));
    const Case cases[] = { { "480 Chinese", chinese }, { "256 Cyrillic", cyrillic } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        window.setGeometry(100, 100, 800, 500);
        window.show();
        LWRecordingPanelDelegate delegate;
        LWSpecialCharactersPanelController panel(&delegate, &window);
        panel.attachBelow(&window);
        panel.setSpecialCharacters(c.characters);
        panel.showWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));

        const QList<QToolButton*> buttons = panel.findChildren<QToolButton*>();
        ASSERT_EQ(buttons.size(), c.characters.size());
        for (QToolButton* button : buttons)
            ASSERT_EQ(button->size(), QSize(42, 42)) << button->text().toStdString();
        EXPECT_EQ(panel.height(), 420);
        QScrollArea* area = panel.scrollArea();
        EXPECT_TRUE(area->verticalScrollBar()->isVisible());
        EXPECT_GT(area->verticalScrollBar()->maximum(), 0);
        EXPECT_GE(area->viewport()->width(), 12 * 42) << "all twelve columns keep their width";

        // Scrolled to the end, the last character is whole inside the panel, drawn and clickable.
        area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
        QCoreApplication::processEvents();
        QToolButton* last = buttons.last();
        for (QToolButton* button : buttons)
            if (button->text() == c.characters.last())
                last = button;
        const QRect inPanel(last->mapTo(&panel, QPoint(0, 0)), last->size());
        EXPECT_TRUE(QRect(area->viewport()->mapTo(&panel, QPoint(0, 0)), area->viewport()->size()).contains(inPanel))
            << inPanel.x() << "," << inPanel.y();
        const QImage shot = panel.grab().toImage();
        const qreal scale = shot.devicePixelRatio();
        const QRect glyph(QPoint(int((inPanel.x() + 10) * scale), int((inPanel.y() + 10) * scale)),
            QSize(int(22 * scale), int(22 * scale)));
        EXPECT_GT(colourCount(shot, glyph), 3) << "the character is drawn on its button";
        QTest::mouseClick(last, Qt::LeftButton);
        EXPECT_EQ(delegate.chosen, QStringList { c.characters.last() });
    }
}

TEST(LWSpecialCharactersSearch, DropsTheResultOfASearchThatANewerOneReplaced)
{
    LWSpecialCharactersSearch search;
    QSignalSpy found(&search, &LWSpecialCharactersSearch::found);
    search.start({ "café" });
    search.start({ "Ärger" });
    finishSearches();
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0][0].toStringList(), QStringList { "Ä" });

    search.start({ "naïve" });
    search.cancel();
    finishSearches();
    EXPECT_EQ(found.size(), 1);

    // A search whose owner is gone finishes on its own copy and reports to nobody.
    auto* orphan = new LWSpecialCharactersSearch;
    orphan->start(QStringList(2000, QStringLiteral("ünïcödé ")));
    delete orphan;
    finishSearches();
}

TEST(LWStudySpecialCharacters, ShowsThePanelForTypingAndTypesTheCharacterClicked)
{
    LWFakeStudyScreen screen;
    screen.methodType = "blurred";
    screen.window.resize(600, 400);
    LWStudySpecialCharacters characters(screen);
    auto card = std::make_shared<LWStudyCard>();
    card->setTop(QStringLiteral("café"));
    card->setBottom(QStringLiteral("Ärger"));

    characters.startSession({ card });
    EXPECT_TRUE(characters.specialCharacters().isEmpty()) << "cleared when the session starts";
    // A switch before the search ends closes the panel by the (empty) list found so far.
    characters.studyMethodDidChange();
    EXPECT_FALSE(characters.panel());
    finishSearches();
    ASSERT_TRUE(characters.panel());
    EXPECT_TRUE(characters.panel()->isVisible());
    EXPECT_EQ(characters.panel()->specialCharacters(), (QStringList { "Ä", "é" }));
    EXPECT_EQ(characters.panel()->size(), QSize(168, 42));

    characters.panel()->didSelectSpecialCharacter(QStringLiteral("é"));
    ASSERT_EQ(screen.pageCalls.size(), 1);
    EXPECT_EQ(screen.pageCalls[0].first, "StudyMethod");
    EXPECT_EQ(screen.pageCalls[0].second, (QVariantList { "insertSpecialCharactersAsTypedText", "é" }));

    screen.methodType = "memorize";
    characters.specialCharactersPanelDidSelectSpecialCharacter(QStringLiteral("Ä"));
    EXPECT_EQ(screen.pageCalls.size(), 1) << "only the typing method types";
    characters.studyMethodDidChange();
    EXPECT_FALSE(characters.panel());

    // A search that ends after a switch tests the method current at its end.
    characters.startSession({ card });
    finishSearches();
    EXPECT_FALSE(characters.panel());
    screen.methodType = "blurred";
    characters.studyMethodDidChange();
    EXPECT_TRUE(characters.panel());
}

} // namespace
