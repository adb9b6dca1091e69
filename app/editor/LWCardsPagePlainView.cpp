/*
 * Stands in for a page by answering what a caller waits for: a load is reported later through a
 * zero timer, a search at once.
 */
#include "LWCardsPagePlainView.h"

#include "LWDeckTreeController.h"

#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

LWCardsPagePlainView::LWCardsPagePlainView(LWDeckTreeController& deckTreeController, QWidget* parent)
    : QWidget(parent)
    , m_deckTreeController(deckTreeController)
    , m_note(new QLabel(tr("Select a card in the list to study or change it.")))
{
    m_note->setAlignment(Qt::AlignCenter);
    m_note->setWordWrap(true);
    m_note->setEnabled(false);
    auto* layout = new QVBoxLayout(this);
    // The note was created without a parent; adding it to the view's layout makes the view its
    // owner.
    layout->addWidget(m_note);
}

LWCardsPagePlainView::~LWCardsPagePlainView() = default;

void LWCardsPagePlainView::loadCards(const QString&)
{
    ++m_loadCount;
    const int load = m_loadCount;
    // A later load replaces this one; only the latest reports.
    QTimer::singleShot(0, this, [this, load] {
        // The second test keeps quiet when the controller has another page by now; the timer's
        // context object drops the report if this view is destroyed first.
        if (load == m_loadCount && m_deckTreeController.cardsPage() == this)
            m_deckTreeController.didLoadCards();
    });
}

void LWCardsPagePlainView::setPageVisible(bool visible)
{
    m_note->setVisible(visible);
}

void LWCardsPagePlainView::findText(const QString&, bool, LWFindCompletion completion)
{
    if (completion)
        completion(false);
}
