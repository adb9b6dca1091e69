/*
 * Supplies the neutral behaviour that a deck window's views inherit. The three setters here only
 * store what they are given; they neither repaint nor emit selectionChanged(). The other
 * operations do nothing or give an empty answer, except the study order, which goes to LWDeck.
 */
#include "LWDeckRepresentationViewController.h"

LWDeckRepresentationViewController::LWDeckRepresentationViewController(QWidget* parent)
    : QWidget(parent)
{
}

LWDeckRepresentationViewController::~LWDeckRepresentationViewController() = default;

// The fields are private, so an override has to call this base setter too, or flashcardsDocument()
// keeps its old answer; the same holds for setDeck() and setCards().
void LWDeckRepresentationViewController::setFlashcardsDocument(LWFlashcardsDocument* document)
{
    m_flashcardsDocument = document;
}

// Leaves m_cards as it was: deck and card list are set separately and may briefly disagree.
void LWDeckRepresentationViewController::setDeck(std::shared_ptr<LWDeck> deck)
{
    m_deck = std::move(deck);
}

void LWDeckRepresentationViewController::setCards(std::optional<LWCardList> cards)
{
    m_cards = std::move(cards);
}

bool LWDeckRepresentationViewController::isErrorState() const
{
    return false;
}

void LWDeckRepresentationViewController::setZoomLevel(double) { }
void LWDeckRepresentationViewController::didSwitchToAnotherTopLevelView() { }
void LWDeckRepresentationViewController::willSwitchToAnotherTopLevelView() { }

// Absent is distinct from an empty list: it says that the view offers no cards, not that it offers
// zero.
std::optional<LWCardList> LWDeckRepresentationViewController::cardsForStudyingStartingAtSelectedCard()
{
    return std::nullopt;
}

std::optional<LWCardList> LWDeckRepresentationViewController::cardsForStudyingSelectedCardsOnly()
{
    return std::nullopt;
}

std::optional<LWCardList> LWDeckRepresentationViewController::cardsForStudyingBasedOnSelection()
{
    return std::nullopt;
}

std::optional<LWCardList> LWDeckRepresentationViewController::selectedCards()
{
    return std::nullopt;
}

void LWDeckRepresentationViewController::selectCards(const std::optional<LWCardList>&, bool) { }

QMenu* LWDeckRepresentationViewController::windowMenu()
{
    return nullptr;
}

QWidget* LWDeckRepresentationViewController::preferredFirstResponder()
{
    return nullptr;
}

void LWDeckRepresentationViewController::documentWindowWillClose() { }
void LWDeckRepresentationViewController::windowDidBecomeMain() { }
void LWDeckRepresentationViewController::windowDidResignMain() { }
void LWDeckRepresentationViewController::willEnterVersionBrowser() { }
void LWDeckRepresentationViewController::didExitVersionBrowser() { }

LWStudyCardList LWDeckRepresentationViewController::arrangeStudyCards(
    const LWStudyCardList& cards, const std::shared_ptr<LWStudyCard>& startingWith)
{
    // Passes both arguments on unchanged, so an override can reorder one view's session without
    // touching the shared rule.
    return LWDeck::arrangeStudyCards(cards, startingWith);
}
