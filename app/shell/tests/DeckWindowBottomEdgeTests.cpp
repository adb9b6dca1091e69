// The bottom of a deck window: the view that shows reaches the window's bottom edge, with no empty
// bar or strip of divider lines below it. (The views of the capabilities check their own pixels.)
#include "DeckWindowTestSupport.h"
#include "DocumentController.h"
#include "DocumentWindowing.h"
#include "LWApplicationUI.h"
#include "LWFlashcardsDocumentWindow.h"
#include "UserDefaults.h"
#include "WindowController.h"

#include <QMainWindow>
#include <QStackedWidget>
#include <QTest>
#include <gtest/gtest.h>

TEST_F(DeckFileTest, TheViewsReachTheBottomEdgeOfTheWindow)
{
    QTemporaryDir settings;
    UserDefaults defaults(settings.filePath(QStringLiteral("defaults.json")));
    DocumentController controller(defaults);
    writeDeckFile(path, testDeck());
    LWApplicationUI ui(controller, defaults);
    ui.openDocumentAtPath(path);
    const QList<WindowController*> windows = ui.documentWindowing().allWindowControllers();
    ASSERT_EQ(windows.size(), 1);
    auto* window = qobject_cast<LWFlashcardsDocumentWindow*>(windows.first()->window());
    ASSERT_NE(window, nullptr);
    window->resize(1024, 720);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));

    {
        QWidget* view = window->contentStack()->currentWidget();
        ASSERT_NE(view, nullptr);
        const QRect viewRect(view->mapTo(window, QPoint()), view->size());
        EXPECT_EQ(viewRect.bottom(), window->rect().bottom()) << "the view fills the window to its bottom";
        // Nothing else of the window lies below the view's top: no bar under the content.
        for (QWidget* child : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (!child->isVisible() || child == window->contentStack() || child->isWindow())
                continue;
            const QRect rect(child->mapTo(window, QPoint()), child->size());
            EXPECT_LT(rect.bottom(), viewRect.top()) << child->metaObject()->className() << " "
                                                     << child->objectName().toStdString();
        }
        // On screen: the rows just above the bottom edge are the rows above them, not a strip.
        const QImage image = window->grab().toImage();
        const qreal ratio = image.devicePixelRatio();
        const int height = window->height();
        int differing = 0;
        for (int x = 10; x < window->width() - 10; x += 7) {
            const QColor above = image.pixelColor(QPoint(x, height - 14) * ratio);
            for (int y = height - 6; y < height - 1; ++y)
                differing += image.pixelColor(QPoint(x, y) * ratio) != above;
        }
        EXPECT_EQ(differing, 0) << "the bottom rows differ from the content above them";
    }
    window->close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return controller.documents().isEmpty(); }, 10000));
}
