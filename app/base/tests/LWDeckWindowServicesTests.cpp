// A deck window held weakly by what runs after a sheet or a download: it lets go with the window
// controller, as a QPointer on the controller did.
#include "LWDeckWindowServices.h"

#include <QObject>
#include <gtest/gtest.h>
#include <memory>

namespace {

class StandInDeckWindow : public QObject, public LWDeckWindowServices {
public:
    QObject* deckWindowObject() override { return this; }
    LWFlashcardsDocument* flashcardsDocument() const override { return nullptr; }
    QWidget* deckWindow() override { return nullptr; }
    void switchToEditor() override { ++switches; }
    void addExternalCards(const LWCardList&, const QMap<QString, QByteArray>&, const std::optional<QString>&) override { }
    void copyCardsToPasteboard(const LWCardList&) override { }
    void beginEditingTopOfCard(const std::shared_ptr<LWCard>&) override { }
    void beginEditingBottomOfCard(const std::shared_ptr<LWCard>&) override { }
    void startStudyingContextMenuCards(const std::optional<LWCardList>&) override { }
    void showNextUnreadMessage(PMMessageCenter*) override { }

    int switches = 0;
};

} // namespace

TEST(LWDeckWindowServicesPointer, FollowsTheWindowControllerUntilItIsDestroyed)
{
    auto window = std::make_unique<StandInDeckWindow>();
    const LWDeckWindowServicesPointer held(window.get());
    const LWDeckWindowServicesPointer copy = held;
    ASSERT_EQ(held.get(), window.get());
    copy->switchToEditor();
    EXPECT_EQ(window->switches, 1);

    window.reset();
    EXPECT_EQ(held.get(), nullptr);
    EXPECT_FALSE(copy);
    EXPECT_FALSE(LWDeckWindowServicesPointer());
}
