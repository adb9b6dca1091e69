// Typing in the outline selects rows: the rows reached, in the outline's order and around its end,
// and what a search costs in rows read; rows asked to show are scrolled to once a turn of the event loop.

#include "LWDeckTreeModel.h"
#include "LWEditorTestSupport.h"
#include "LWTOCOutlineView.h"

#include <QItemSelectionModel>
#include <QScrollBar>
#include <QSignalSpy>

namespace {

// Counts the rows whose text the view reads.
class CountingDeckTreeModel : public LWDeckTreeModel {
public:
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override
    {
        if (role == Qt::DisplayRole)
            ++reads;
        return LWDeckTreeModel::data(index, role);
    }
    mutable int reads = 0;
};

class LWTOCOutlineViewTest : public ::testing::Test {
protected:
    void open(const LWCardList& cards)
    {
        auto deck = std::make_shared<LWDeck>();
        deck->setCards(cards);
        model.setContent(deck);
        outline.setModel(&model);
        outline.expandAll();
        outline.setCurrentIndex(model.index(0, 0));
    }

    // Types the letters in quick succession (one burst), or as separate bursts.
    void type(const QString& letters) { outline.keyboardSearch(letters); }
    void pause() { QTest::qWait(QApplication::keyboardInputInterval() + 50); }

    QString selectedText() const
    {
        const QModelIndexList rows = outline.selectionModel()->selectedRows();
        return rows.size() == 1 ? model.data(rows.first()).toString() : QStringLiteral("<%1 rows>").arg(rows.size());
    }

    CountingDeckTreeModel model;
    LWTOCOutlineView outline;
};

} // namespace

TEST_F(LWTOCOutlineViewTest, TypingSelectsTheNextRowThatBeginsWithTheLetters)
{
    open({ lwTestStudyCard("Apple"), lwTestStudyCard("Banana"),
        lwTestTopic(QStringLiteral("Berries"), { lwTestStudyCard("blue"), lwTestStudyCard("black") }),
        lwTestStudyCard("avocado") });
    struct Key {
        QString typed;
        bool newBurst;
        QString selected;
    };
    const Key keys[] = {
        { "b", true, "Banana" },
        // The same letter again steps through the rows that begin with it, into topics and around the end.
        { "b", false, "Berries" },
        { "b", false, "blue" },
        { "b", false, "black" },
        { "b", false, "Banana" },
        // More letters narrow the beginning, from the current row on.
        { "a", true, "avocado" },
        { "p", false, "Apple" },
        // A new burst looks from the row after the current one.
        { "bl", true, "blue" },
        { "bla", true, "black" },
        // A beginning no row has leaves the selection.
        { "x", true, "black" },
    };
    for (const Key& key : keys) {
        if (key.newBurst)
            pause();
        for (const QChar letter : key.typed)
            type(letter);
        EXPECT_EQ(selectedText(), key.selected) << key.typed.toStdString();
    }
}

TEST_F(LWTOCOutlineViewTest, ASearchReadsRowsUpToItsMatchAndABeginningWithoutRowsOnce)
{
    LWCardList cards;
    for (int i = 0; i < 2000; ++i)
        cards.append(lwTestStudyCard(QStringLiteral("word %1").arg(i)));
    open(cards);

    model.reads = 0;
    for (int i = 0; i < 50; ++i)
        type(QStringLiteral("w"));
    EXPECT_EQ(selectedText(), QStringLiteral("word 50"));
    EXPECT_LE(model.reads, 50 * 2);

    // No row begins with "q": the first letter reads every row once, the letters after it none.
    pause();
    model.reads = 0;
    type(QStringLiteral("q"));
    EXPECT_LE(model.reads, 2001);
    model.reads = 0;
    for (const QChar letter : QStringLiteral("uestion"))
        type(letter);
    EXPECT_EQ(model.reads, 0);
    EXPECT_EQ(selectedText(), QStringLiteral("word 50"));

    // Once the deck changes, the beginning is looked for again.
    ASSERT_TRUE(model.insertCard(lwTestStudyCard("question"), { 1 }));
    pause();
    type(QStringLiteral("qu"));
    EXPECT_EQ(selectedText(), QStringLiteral("question"));
}

TEST_F(LWTOCOutlineViewTest, ReturnWithAnyModifierKeysAsksToEditTheCard)
{
    open({ lwTestStudyCard("Apple"), lwTestStudyCard("Banana") });
    QSignalSpy returns(&outline, &LWTOCOutlineView::returnKeyPressed);
    const struct {
        int key;
        Qt::KeyboardModifiers modifiers;
        bool edits;
    } keys[] = {
        { Qt::Key_Return, Qt::NoModifier, true },
        { Qt::Key_Return, Qt::ShiftModifier, true },
        { Qt::Key_Return, Qt::AltModifier, true },
        { Qt::Key_Enter, Qt::KeypadModifier, true },
        { Qt::Key_Space, Qt::NoModifier, false },
        { Qt::Key_Down, Qt::NoModifier, false },
    };
    for (const auto& key : keys) {
        returns.clear();
        QKeyEvent press(QEvent::KeyPress, key.key, key.modifiers);
        QApplication::sendEvent(&outline, &press);
        EXPECT_EQ(returns.size(), key.edits ? 1 : 0) << key.key << " " << key.modifiers.toInt();
    }
}

TEST_F(LWTOCOutlineViewTest, RowsAskedToShowAreScrolledToOnceBeforeTheViewPaints)
{
    LWCardList cards;
    for (int i = 0; i < 500; ++i)
        cards.append(lwTestStudyCard(QStringLiteral("word %1").arg(i)));
    open(cards);
    outline.resize(200, 300);
    outline.show();
    QCoreApplication::processEvents();
    const auto shows
        = [&](int row) { return outline.viewport()->rect().contains(outline.visualRect(model.index(row, 0))); };
    ASSERT_TRUE(shows(0));

    // Typing moves the selection at once; the scroll follows before the next frame, to the last row asked.
    int scrolls = 0;
    QObject::connect(outline.verticalScrollBar(), &QScrollBar::valueChanged, [&] { ++scrolls; });
    outline.setCurrentIndex(model.index(200, 0));
    outline.setCurrentIndex(model.index(300, 0));
    EXPECT_EQ(selectedText(), QStringLiteral("word 300"));
    EXPECT_EQ(scrolls, 0);
    QCoreApplication::processEvents();
    EXPECT_TRUE(shows(300));
    EXPECT_EQ(scrolls, 1);

    // A row removed before its scroll is not scrolled to.
    outline.scrollTo(model.index(450, 0));
    ASSERT_TRUE(model.removeCardAtIndexPath({ 450 }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(shows(300));
    EXPECT_EQ(scrolls, 1);
}

TEST_F(LWTOCOutlineViewTest, SelectAllSelectsTheShownRowsAsATreeViewDoes)
{
    // Open and closed topics, a topic inside an open one, an empty topic and a hidden row: the rows
    // of closed topics and hidden rows stay out.
    open({ lwTestStudyCard("a"),
        lwTestTopic(QStringLiteral("Open"),
            { lwTestStudyCard("b"), lwTestTopic(QStringLiteral("Inner"), { lwTestStudyCard("c") }), lwTestStudyCard("d") }),
        lwTestTopic(QStringLiteral("Closed"), { lwTestStudyCard("e") }), lwTestTopic(QStringLiteral("Empty"), {}),
        lwTestStudyCard("f"), lwTestStudyCard("hidden"), lwTestStudyCard("g") });
    outline.collapse(model.index(2, 0));
    outline.setRowHidden(5, QModelIndex(), true);
    const auto selectedTexts = [this] {
        QStringList texts;
        for (const QModelIndex& row : outline.selectionModel()->selectedRows())
            texts << model.data(row).toString();
        texts.sort();
        return texts;
    };

    outline.QTreeView::selectAll();
    const QStringList byTreeView = selectedTexts();
    outline.clearSelection();
    QSignalSpy changes(outline.selectionModel(), &QItemSelectionModel::selectionChanged);
    outline.selectAll();
    EXPECT_EQ(selectedTexts(), byTreeView);
    EXPECT_EQ(selectedTexts(), QStringList({ "Closed", "Empty", "Inner", "Open", "a", "b", "c", "d", "f", "g" }));
    // One change, with a range for each run of shown rows under one parent.
    EXPECT_EQ(changes.size(), 1);
    EXPECT_EQ(outline.selectionModel()->selection().size(), 4);

    // Ctrl+A goes the same way.
    outline.clearSelection();
    QTest::keyClick(&outline, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(selectedTexts(), byTreeView);
}
