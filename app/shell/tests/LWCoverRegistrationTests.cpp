// The cover editor wired into the application: the card editor that the application registers
// carries the cover sheet's opening button on its cover page, in every view it makes.
#include "LWCoverRegistration.h"
#include "LWDeckViewRegistry.h"
#include "LWTableOfContentsViewController.h"

#include <QPushButton>
#include <gtest/gtest.h>
#include <memory>

TEST(LWCoverRegistration, EveryCardEditorViewHasTheCoverButtonOnItsCoverPage)
{
    LWDeckViewRegistry registry;
    LWRegisterCardEditorWithCover(registry);
    for (int view = 0; view < 2; ++view) {
        std::unique_ptr<LWDeckRepresentationViewController> made(
            registry.makeView(LWDeckViewRegistry::kTableOfContentsViewControllerClassName));
        auto* editor = dynamic_cast<LWTableOfContentsViewController*>(made.get());
        ASSERT_NE(editor, nullptr);
        QWidget* page = editor->coverStylePage();
        ASSERT_NE(page, nullptr);
        const QList<QPushButton*> buttons = page->findChildren<QPushButton*>(QStringLiteral("editCoverButton"));
        EXPECT_EQ(buttons.size(), 1) << "view " << view;
    }
}
