// The formatting commands in the real card page (offscreen): one test per family of commands (font
// traits, baseline, text alignment, lists and indentation, image insertion and alignment,
// multiple-choice marks, the repair of broken lists). Each checks what the page does to the card
// being edited and that the change reaches the card in the model.

#include "DocumentController.h"
#include "LWCardsPageImageDrops.h"
#include "LWCardsPageWebView.h"
#include "LWEditorTestSupport.h"
#include "LWWebPage.h"
#include "LWWebView.h"
#include "TestImages.h"

#include <QClipboard>
#include <QDropEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QFile>
#include <QMimeData>
#include <QWebEngineScript>

namespace {

// Text that is not aligned otherwise counts as aligned left.
constexpr quint32 kLeft = 1u << 5;

// One study card (key 1) in an open deck document, its page loaded in an offscreen web view, and
// its answer being edited with the caret after (or the selection over) its text.
class LWFormattingPageTest : public ::testing::Test {
protected:
    // Takes things down against the order in which open() made them: the view refers to the
    // controller and the document, so it goes first. Tests that loop call this before each open(),
    // the first time with nothing open, which the null check allows for.
    void TearDown() override
    {
        view.reset();
        controller.reset();
        if (document)
            document->close();
        QCoreApplication::processEvents();
    }

    // A failed ASSERT in here returns from this function only; the calling test goes on.
    void open(const QString& answer, const QList<std::pair<QString, QByteArray>>& attachments = {})
    {
        card = lwTestStudyCard(QStringLiteral("question"), answer);
        auto deck = std::make_shared<LWDeck>();
        deck->setCards({ card });
        auto made = std::make_unique<LWFlashcardsDocument>();
        made->setUserDefaults(&defaults);
        ASSERT_TRUE(made->initWithLegacyDeck(deck));
        // The attachments are added before the page loads, so links to them can be resolved from
        // the start.
        for (const auto& [name, bytes] : attachments)
            made->addNewAttachmentWithData(bytes, name);
        // The document controller takes over ownership in the next step. The fixture keeps a plain
        // pointer that it must not delete.
        document = made.get();
        DocumentController::sharedInstance().addDocument(std::move(made));
        delegate.document = document;
        controller = std::make_unique<LWDeckTreeController>();
        view = std::make_unique<LWCardsPageWebView>(*controller, document);
        // Page and delegate are both connected before setContent(), so that what loading triggers
        // already reaches them.
        controller->setCardsPage(view.get());
        controller->setEditorDelegate(&delegate);
        view->resize(800, 600);
        view->show();
        controller->setContent(document->deck());
        ASSERT_TRUE(QTest::qWaitFor([this] { return controller->isDoneLoadingCards(); }, 20000));
        ASSERT_TRUE(QTest::qWaitFor([this] { return view->isPageVisible(); }, 5000));
        // The page's style sheets too, which the page's script does not wait for.
        ASSERT_TRUE(QTest::qWaitFor(
            [this] { return evaluate(QStringLiteral("document.readyState")) == QStringLiteral("complete"); }, 5000));
    }

    // runJavaScript answers later through its callback, so this runs the event loop until the
    // result is there. A timeout gives the text "<timeout>", which shows up in a failed
    // comparison, unlike an invalid QVariant. The application world sees the page's DOM but has
    // script variables of its own.
    QVariant evaluate(const QString& script)
    {
        std::optional<QVariant> result;
        view->webPage()->runJavaScript(
            script, QWebEngineScript::ApplicationWorld, [&result](const QVariant& value) { result = value; });
        if (!QTest::qWaitFor([&result] { return result.has_value(); }, 10000))
            return QStringLiteral("<timeout>");
        return *result;
    }

    // Focuses the answer and selects the text the script's function picks from its editor `e`
    // (a node and offsets), then waits until the controller knows the answer is edited.
    void selectInAnswer(const QString& rangeScript)
    {
        // The passed script replaces %1 and has to set up the range `r`. The editor is focused
        // before the selection is set, since focusing can move the caret itself.
        EXPECT_EQ(evaluate(QStringLiteral("(function(){ var e = document.querySelector('#c1 .bottom.editor');"
                                          " e.focus(); var r = document.createRange(); %1;"
                                          " var s = getSelection(); s.removeAllRanges(); s.addRange(r);"
                                          " return true; })()")
                               .arg(rangeScript)),
            true);
        EXPECT_TRUE(QTest::qWaitFor([this] { return controller->isEditingBottomPart(); }, 5000));
    }
    void selectWholeAnswer() { selectInAnswer(QStringLiteral("r.selectNodeContents(e)")); }

    // Waits until the card's answer, as stored, matches.
    bool answerBecomes(const QString& pattern)
    {
        // The pattern is searched for anywhere in the stored HTML, so callers that mean the whole
        // answer add ^ and $ and escape characters such as parentheses. Changes travel from the
        // page to the model asynchronously, hence the polling. A card without an answer counts as
        // empty text.
        const QRegularExpression expected(pattern);
        return QTest::qWaitFor(
            [&] { return expected.match(card->bottom().value_or(QString())).hasMatch(); }, 5000);
    }
    // The mask the page reported last; nothing when it reported none.
    std::optional<quint64> lastMask() const
    {
        const QString prefix = QStringLiteral("updateTextFormattingWithStyles(");
        for (auto call = delegate.calls.crbegin(); call != delegate.calls.crend(); ++call) {
            // Cuts the number out of the recorded text: "updateTextFormattingWithStyles(32)"
            // becomes "32)" and then 32.
            if (call->startsWith(prefix))
                return call->mid(prefix.size()).chopped(1).toULongLong();
        }
        return std::nullopt;
    }
    // The widget Chromium draws into, where keys arrive as the window system delivers them.
    QWidget* input() const { return view->webView()->focusProxy() ? view->webView()->focusProxy() : view->webView(); }

    // Waits until the page reports the mask.
    bool maskReported(quint64 mask)
    {
        // The whole number must match, so one extra bit makes the wait fail. A report from earlier
        // in the recording counts too, not just the latest one.
        const QString call = QStringLiteral("updateTextFormattingWithStyles(%1)").arg(mask);
        return QTest::qWaitFor([&] { return delegate.calls.contains(call); }, 5000);
    }

    // The folder must be declared before the defaults, whose initializer asks it for a path.
    QTemporaryDir folder;
    UserDefaults defaults { folder.filePath(QStringLiteral("defaults.json")) };
    LWFakeDeckEditorDelegate delegate;
    LWFlashcardsDocument* document = nullptr;
    // The same object that sits in the deck, so reading it shows what has reached the model.
    std::shared_ptr<LWStudyCard> card;
    std::unique_ptr<LWDeckTreeController> controller;
    std::unique_ptr<LWCardsPageWebView> view;
};

} // namespace

TEST_F(LWFormattingPageTest, BoldItalicAndUnderline)
{
    open(QStringLiteral("plain words"));
    selectWholeAnswer();
    // Each command applies inside the markup of the one before, which gives the nesting bold,
    // italic, underline that the pattern expects.
    for (const char* command : { "bold", "italic", "underline" })
        view->execFormattingCommand(QLatin1String(command));
    EXPECT_TRUE(answerBecomes(QStringLiteral("<(b|strong)><i><u>plain words</u></i></(b|strong)>")))
        << card->bottom()->toStdString();
    // 0b111 is 7 and kLeft is 32, so the call waited for carries 39.
    EXPECT_TRUE(maskReported(0b111 | kLeft)) << delegate.calls.join(' ').toStdString();

    // An unknown command does nothing; bold again takes bold away.
    view->execFormattingCommand(QStringLiteral("insertHTML"));
    view->execFormattingCommand(QStringLiteral("bold"));
    // The anchors also cover the unknown command: had it inserted anything, the answer would no
    // longer be just the two elements around the words.
    EXPECT_TRUE(answerBecomes(QStringLiteral("^<i[^>]*><u[^>]*>plain words</u></i>$"))) << card->bottom()->toStdString();
}

TEST_F(LWFormattingPageTest, SuperscriptSubscriptAndBackToTheNormalBaseline)
{
    open(QStringLiteral("x2"));
    // Offsets 1 to 2 of the text "x2" select the "2" alone.
    selectInAnswer(QStringLiteral("r.setStart(e.firstChild, 1); r.setEnd(e.firstChild, 2)"));
    view->execFormattingCommand(QStringLiteral("superscript"));
    EXPECT_TRUE(answerBecomes(QStringLiteral("^x<sup>2</sup>$"))) << card->bottom()->toStdString();
    view->execFormattingCommand(QStringLiteral("unscript"));
    EXPECT_TRUE(answerBecomes(QStringLiteral("^x2$"))) << card->bottom()->toStdString();
    // Taking the superscript away leaves the "2" in a text node of its own. The range therefore
    // runs from the end of the first node to offset 1 of the last one; offset 2 no longer exists
    // in the first node.
    selectInAnswer(QStringLiteral("r.setStart(e.firstChild, 1); r.setEnd(e.lastChild, 1)"));
    view->execFormattingCommand(QStringLiteral("subscript"));
    EXPECT_TRUE(answerBecomes(QStringLiteral("^x<sub>2</sub>$"))) << card->bottom()->toStdString();
    // Bit 8 is 256, and with kLeft the mask is 288.
    EXPECT_TRUE(maskReported((1u << 8) | kLeft)) << delegate.calls.join(' ').toStdString();
}

TEST_F(LWFormattingPageTest, TextAlignment)
{
    open(QStringLiteral("<div>line</div>"));
    selectWholeAnswer();
    view->execFormattingCommand(QStringLiteral("justifyCenter"));
    EXPECT_TRUE(answerBecomes(QStringLiteral("text-align: center"))) << card->bottom()->toStdString();
    // The mask is exactly 64, without kLeft: a centred line no longer counts as aligned left.
    EXPECT_TRUE(maskReported(1u << 6)) << delegate.calls.join(' ').toStdString();
    view->execFormattingCommand(QStringLiteral("justifyRight"));
    EXPECT_TRUE(answerBecomes(QStringLiteral("text-align: right"))) << card->bottom()->toStdString();
}

TEST_F(LWFormattingPageTest, ListsAndTheirIndentation)
{
    open(QStringLiteral("<div>one</div><div>two</div>"));
    selectWholeAnswer();
    view->execFormattingCommand(QStringLiteral("insertUnorderedList"));
    EXPECT_TRUE(answerBecomes(QStringLiteral("<ul><li>one</li><li>two</li></ul>"))) << card->bottom()->toStdString();
    // Bit 4 is 16, and with kLeft the mask is 48.
    EXPECT_TRUE(maskReported((1u << 4) | kLeft)) << delegate.calls.join(' ').toStdString();

    // A caret in the second item, with nothing selected, makes the next command act on "two" only.
    selectInAnswer(QStringLiteral("var t = e.querySelectorAll('li')[1].firstChild; r.setStart(t, 1); r.collapse(true)"));
    view->execFormattingCommand(QStringLiteral("indent"));
    // The nested list may stand beside the first item or inside it; either form is accepted.
    EXPECT_TRUE(answerBecomes(QStringLiteral("<li>one</li><ul><li>two</li></ul>|<li>one<ul><li>two</li></ul></li>")))
        << card->bottom()->toStdString();
    view->execFormattingCommand(QStringLiteral("outdent"));
    // Moving the item back may leave a span around its text or a line break after it, so the
    // pattern allows for both.
    EXPECT_TRUE(answerBecomes(QStringLiteral("<ul><li>one</li><li>(<span[^>]*>)?two(</span>)?(<br>)?</li></ul>"))) << card->bottom()->toStdString();

    // The caret is still in "two" alone, so both items are selected again before the list changes
    // its kind.
    selectWholeAnswer();
    view->execFormattingCommand(QStringLiteral("insertOrderedList"));
    EXPECT_TRUE(answerBecomes(QStringLiteral("<ol><li>one</li><li>(<span[^>]*>)?two(</span>)?(<br>)?</li></ol>"))) << card->bottom()->toStdString();
}

TEST_F(LWFormattingPageTest, InsertedImagesShowTheAttachmentAndFloat)
{
    const QByteArray png = lwTestPngOfSolidColor(40, 20, Qt::magenta);
    open(QStringLiteral("before"), { { QStringLiteral("Pic.png"), png } });
    // Collapsing to the end puts the caret behind the text, so the image has to land after
    // "before".
    selectInAnswer(QStringLiteral("r.selectNodeContents(e); r.collapse(false)"));
    view->insertHtmlAtCaret(
        QStringLiteral("<img width=\"40\" height=\"20\" data-lw-native-width=\"40\" data-lw-native-height=\"20\" "
                       "src=\"card-attachment://Pic.png\">"));
    // The card stores the link as stored; the page shows the attachment's pixels.
    EXPECT_TRUE(answerBecomes(QStringLiteral("^before<img [^>]*src=\"card-attachment://Pic.png\">$")))
        << card->bottom()->toStdString();
    // naturalWidth comes from the decoded picture, not from the width attribute, and is 0 until
    // the picture has loaded. A value of 40 shows that the attachment's bytes arrived.
    EXPECT_TRUE(QTest::qWaitFor(
        [this] { return evaluate(QStringLiteral("document.querySelector('#c1 img').naturalWidth")).toInt() == 40; },
        5000));

    // The range encloses exactly the image element, which is what makes the page report a selected
    // image.
    EXPECT_EQ(evaluate(QStringLiteral("(function(){ var i = document.querySelector('#c1 img'); var r ="
                                      " document.createRange(); r.selectNode(i); var s = getSelection();"
                                      " s.removeAllRanges(); s.addRange(r); return true; })()")),
        true);
    // The mask is bit 10 alone, 1024: with an image selected, not even kLeft is added.
    EXPECT_TRUE(maskReported(1u << 10)) << delegate.calls.join(' ').toStdString();
    view->setAlignmentOfSelectedImage(QStringLiteral("left"));
    EXPECT_TRUE(answerBecomes(QStringLiteral("<img[^>]* class=\"lwImgFloatLeft\"")))
        << card->bottom()->toStdString();
    EXPECT_TRUE(maskReported(1u << 11)) << delegate.calls.join(' ').toStdString();
    view->setAlignmentOfSelectedImage(QStringLiteral("inline"));
    // The src attribute must again be directly followed by the closing bracket, so a class
    // remaining behind it would not match.
    EXPECT_TRUE(answerBecomes(QStringLiteral("^before<img [^>]*src=\"card-attachment://Pic.png\">$")))
        << card->bottom()->toStdString();
}

TEST_F(LWFormattingPageTest, MultipleChoiceMarks)
{
    open(QStringLiteral("<ul><li>wrong</li><li>right</li></ul>"));
    // The caret stands inside "right", after two letters. The command marks the whole item that
    // holds the caret.
    selectInAnswer(QStringLiteral("r.setStart(e.querySelectorAll('li')[1].firstChild, 2); r.collapse(true)"));
    view->toggleRightMultipleChoiceAnswerOfTextUnderCursor(true);
    EXPECT_TRUE(answerBecomes(QStringLiteral("^<ul class=\"__lW-mA\"><li>wrong</li><li>right \\(x\\)</li></ul>$")))
        << card->bottom()->toStdString();
    // Bit 4 is 16, bit 13 is 8192 and kLeft is 32, which makes 8240.
    EXPECT_TRUE(maskReported((1u << 4) | (1u << 13) | kLeft)) << delegate.calls.join(' ').toStdString();
    // Marking the item wrong removes its "(x)" and puts nothing in its place. The class stays on
    // the list, since it is still a multiple-choice list.
    view->toggleWrongMultipleChoiceAnswerOfTextUnderCursor(true);
    EXPECT_TRUE(answerBecomes(QStringLiteral("^<ul class=\"__lW-mA\"><li>wrong</li><li>right</li></ul>$")))
        << card->bottom()->toStdString();
}

TEST_F(LWFormattingPageTest, BrokenListsAreReportedAndTheRepairReachesTheCard)
{
    // The div inside the list item is what makes this list count as broken.
    open(QStringLiteral("<ul><li><div>one</div>two</li></ul>"));
    selectWholeAnswer();
    ASSERT_TRUE(QTest::qWaitFor([this] { return delegate.invalidList.has_value(); }, 5000));
    EXPECT_EQ(delegate.invalidList, std::make_pair(qint64(1), QStringLiteral("question")));
    view->fixInvalidListDivTags();
    // The repair drops the div but keeps its line break as a <br>, so the two words do not run
    // together.
    EXPECT_TRUE(answerBecomes(QStringLiteral("^<ul><li>one<br>two</li></ul>$"))) << card->bottom()->toStdString();
    // The repair is an undoable change of the card.
    document->undoManager()->undo();
    // Compared at once and in full: the undo changes the card in the model directly, with no
    // detour through the page, and must restore the very same HTML.
    EXPECT_EQ(card->bottom(), QStringLiteral("<ul><li><div>one</div>two</li></ul>"));
}

TEST_F(LWFormattingPageTest, ImageFilesDroppedFromOtherProgramsAreAttachedWhereTheyLand)
{
    open(QStringLiteral("answer"));
    const QString image = folder.filePath(QStringLiteral("dropped.png"));
    const QString text = folder.filePath(QStringLiteral("notes.txt"));
    // The text file is there to be ignored; only the image may end up in the answer.
    for (const auto& [path, bytes] :
        { std::make_pair(image, lwTestPngOfSolidColor(30, 20, Qt::cyan)), std::make_pair(text, QByteArray("x")) }) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // A point 3 px inside the editor's right edge and 8 px below its top lies on the first line
    // past the word "answer", so the drop lands behind the text.
    const QVariantList point = evaluate(QStringLiteral("(function(){ var r = document.querySelector('#c1 .bottom.editor')"
                                                       ".getBoundingClientRect(); return [r.right - 3, r.top + 8]; })()"))
                                   .toList();
    // Also stops the test before the two elements are read when the script gave no answer.
    ASSERT_EQ(point.size(), 2);
    QWidget* content = view->webView()->focusProxy();
    ASSERT_NE(content, nullptr);
    // The script's coordinates are relative to the web view, while the events go to the child
    // widget that takes its input.
    const QPoint at = content->mapFrom(view->webView(), QPoint(point[0].toInt(), point[1].toInt()));

    // Plain text from another program is the page's to handle.
    QMimeData words;
    words.setText(QStringLiteral("words"));
    EXPECT_FALSE(LWCardsPageImageDrops::carriesImages(words));

    QMimeData files;
    // The text file comes first, so taking just the first URL would not be enough to find the
    // image.
    files.setUrls({ QUrl::fromLocalFile(text), QUrl::fromLocalFile(image) });
    // As a drag from another program arrives: it enters, then drops.
    QDragEnterEvent enter(at, Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(content, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(at), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(content, &drop);
    EXPECT_TRUE(drop.isAccepted());
    // The anchored pattern allows a single image, so the text file has left no trace. The link
    // carries a name of 32 hexadecimal digits instead of "dropped.png".
    EXPECT_TRUE(answerBecomes(QStringLiteral("^answer<img [^>]*src=\"card-attachment://[0-9a-f]{32}\\.png\">$")))
        << card->bottom()->toStdString();
    // The link in the card proves little by itself, so the name is read back from it to check that
    // the document really holds such an attachment.
    const QString name = QRegularExpression(QStringLiteral("([0-9a-f]{32}\\.png)")).match(*card->bottom()).captured(1);
    EXPECT_TRUE(document->hasCardAttachmentWithName(name));
}

TEST_F(LWFormattingPageTest, AnEmptySideTypesInTheStyleItsControlsShowNotInItsPlaceholders)
{
    // The placeholder is decoration of the page: italic as it looks, it is no style of the side. The
    // italic control shows off, and italic chosen there (or by the engine's own key) is what comes.
    const std::pair<const char*, std::function<void()>> ways[] = {
        { "button", [this] { view->execFormattingCommand(QStringLiteral("italic")); } },
        { "key", [this] { QTest::keyClick(input(), Qt::Key_I, Qt::ControlModifier); } },
    };
    for (const auto& [way, pressItalic] : ways) {
        SCOPED_TRACE(way);
        TearDown();
        // The delegate outlives each round. Without this, lastMask() and maskReported() would find
        // the masks of the round before.
        delegate.calls.clear();
        open(QString());
        selectInAnswer(QStringLiteral("r.selectNodeContents(e); r.collapse(true)"));
        // The placeholder is drawn by the ::before pseudo-element, so it is not part of the
        // editor's content. The computed value includes the quotation marks.
        EXPECT_EQ(evaluate(QStringLiteral("getComputedStyle(document.querySelector('#c1 .bottom.editor'), '::before')"
                                          ".content")).toString(),
            QStringLiteral("\"Answer…\""));
        ASSERT_TRUE(QTest::qWaitFor([this] { return lastMask().has_value(); }, 5000));
        // Only the three font trait bits are compared, because the mask may also carry an
        // alignment such as kLeft.
        EXPECT_EQ(*lastMask() & 0b111u, 0u) << delegate.calls.join(' ').toStdString();

        pressItalic();
        // Typing waits for the italic state (keys and page calls take different roads to the page).
        ASSERT_TRUE(QTest::qWaitFor(
            [this] { return evaluate(QStringLiteral("document.queryCommandState('italic')")).toBool(); }, 5000));
        QTest::keyClicks(input(), QStringLiteral("typed"));
        // The anchors make sure that neither the placeholder's text nor a second italic element
        // gets into the card.
        EXPECT_TRUE(answerBecomes(QStringLiteral("^<i>typed</i>$"))) << card->bottom()->toStdString();
        // Italic is 2 and kLeft is 32, so the mask is 34.
        EXPECT_TRUE(maskReported(0b010u | kLeft)) << delegate.calls.join(' ').toStdString();
    }
}

TEST_F(LWFormattingPageTest, APasteThatBringsABrokenListOffersItsRepair)
{
    // The card was checked when it got the focus (its list was sound then); the paste brings a
    // broken one.
    open(QStringLiteral("<ul><li>sound</li></ul>"));
    selectInAnswer(QStringLiteral("r.selectNodeContents(e.querySelector('li')); r.collapse(false)"));
    // No signal tells that a check found nothing wrong, so the check made on focus gets a fixed
    // time to report before its silence is tested.
    QTest::qWait(200);
    ASSERT_FALSE(delegate.invalidList.has_value());
    // The clipboard takes ownership of the data, which is why it is created with new and not
    // deleted here.
    auto* clipboardData = new QMimeData;
    clipboardData->setHtml(QStringLiteral("<ul><li><div>one</div>two</li></ul>"));
    QGuiApplication::clipboard()->setMimeData(clipboardData);
    QTest::keyClick(input(), Qt::Key_V, Qt::ControlModifier);
    // Not anchored: how the pasted items join the existing list does not matter here, only that
    // the div inside them reached the card.
    EXPECT_TRUE(answerBecomes(QStringLiteral("<div>one</div>"))) << card->bottom()->toStdString();
    ASSERT_TRUE(QTest::qWaitFor([this] { return delegate.invalidList.has_value(); }, 5000));
    EXPECT_EQ(delegate.invalidList, std::make_pair(qint64(1), QStringLiteral("question")));
}

TEST_F(LWFormattingPageTest, FormattingLeavesOnlyTheStylesAndClassesCardsMayHold)
{
    // Each case: the answer, the text to select or place the caret in, the commands, the answer stored.
    struct Case {
        const char* name;
        QString answer;
        QString range;
        QStringList commands;
        // A regular expression that the test puts between ^ and $, so optional parts such as
        // (<br>)? are allowed but anything else left over makes the case fail.
        QString stored;
    };
    const Case cases[] = {
        { "bold taken away", QStringLiteral("plain words"), QStringLiteral("r.selectNodeContents(e)"),
            { "bold", "italic", "underline", "bold" }, QStringLiteral("<i><u>plain words</u></i>") },
        { "outdented out of the list", QStringLiteral("<ul><li>one</li><li>two</li></ul>"),
            QStringLiteral("r.setStart(e.querySelectorAll('li')[1].firstChild, 1); r.collapse(true)"), { "outdent" },
            QStringLiteral("<ul><li>one</li></ul>(<div>)?two(<br>)?(</div>)?") },
        { "indented and outdented", QStringLiteral("<ul><li>one</li><li>two</li></ul>"),
            QStringLiteral("r.setStart(e.querySelectorAll('li')[1].firstChild, 1); r.collapse(true)"),
            { "indent", "outdent" }, QStringLiteral("<ul><li>one</li><li>two(<br>)?</li></ul>") },
        { "centred, then bold taken away", QStringLiteral("<div><b>line</b></div>"), QStringLiteral("r.selectNodeContents(e)"),
            { "justifyCenter", "bold" }, QStringLiteral("<div style=\"text-align: center;\">line</div>") },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // Each case gets a fresh document and page, so no undo step, selection or typing style
        // carries over from the case before.
        TearDown();
        open(test.answer);
        selectInAnswer(test.range);
        for (const QString& command : test.commands)
            view->execFormattingCommand(command);
        // The card holds what the page shows, and that is clean.
        const auto shown = [this] {
            return evaluate(QStringLiteral("document.querySelector('#c1 .bottom.editor').innerHTML")).toString();
        };
        // Waits for the model to catch up with the page. This check alone would pass if both held
        // the same stray style, and the pattern below alone would miss a style that only the page
        // shows, so both are needed.
        EXPECT_TRUE(QTest::qWaitFor([&] { return card->bottom() == shown(); }, 5000)) << shown().toStdString();
        EXPECT_TRUE(answerBecomes(QLatin1Char('^') + test.stored + QLatin1Char('$'))) << card->bottom()->toStdString();
    }
}

TEST_F(LWFormattingPageTest, SequenceNumbersOfSixDigitsFitTheirBadgeBesideTheText)
{
    open(QStringLiteral("answer"));
    // Each number, shown in the first card's badge: the badge holds the whole number, stays inside the
    // card and clear of the text.
    for (const char* number : { "7", "206228" }) {
        SCOPED_TRACE(number);
        // The number is written straight into the badge, so the layout can be measured without
        // changing the card. The five results are the overflow of the badge's content, its
        // distance from the card's left edge, the gap between badge and text, whether it ends
        // within the card's height, and the width of the text.
        const QVariantList box = evaluate(QStringLiteral(
            "(function(){ var c = document.getElementById('c1'); var b = c.querySelector('.sequence');"
            " b.textContent = '%1'; var r = b.getBoundingClientRect(), k = c.getBoundingClientRect(),"
            " t = c.querySelector('.top.editor').getBoundingClientRect();"
            " return [b.scrollWidth - b.clientWidth, r.left - k.left, t.left - r.right, r.bottom <= k.bottom,"
            " t.width]; })()").arg(QLatin1String(number))).toList();
        // Guards the element accesses below, which would otherwise read past the list if the
        // script timed out.
        ASSERT_EQ(box.size(), 5);
        EXPECT_LE(box[0].toDouble(), 0.0) << "the number overflows its badge";
        EXPECT_GE(box[1].toDouble(), 0.0) << "the badge leaves the card";
        EXPECT_GE(box[2].toDouble(), 2.0) << "the badge overlaps the text";
        EXPECT_TRUE(box[3].toBool());
        // The text must keep more than half of the view's 800 px, so a wide badge cannot gain its
        // room by squeezing the text.
        EXPECT_GT(box[4].toDouble(), 400.0);
    }
}
