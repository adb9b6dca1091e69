#include "LWTableOfContentsViewController.h"

#include "LWCImageInventory.h"
#include "LWHtmlToPlainTextValueTransformer.h"
#include "LWTocSplitView.h"
#include "LWTopicCard.h"

#include <QHeaderView>
#include <QRegularExpression>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

namespace {

QString plainText(const std::optional<QString>& html)
{
    return LWHtmlToPlainTextValueTransformer::valueTransformerForCurrentThread().transformedValue(html).value_or(
        QString());
}

QString outlineText(const LWCard& card)
{
    if (card.isTopicCard())
        return plainText(static_cast<const LWTopicCard&>(card).title());
    if (card.isStudyCard()) {
        const auto& study = static_cast<const LWStudyCard&>(card);
        return QStringLiteral("#%1  %2").arg(study.sequenceNumber()).arg(plainText(study.top()));
    }
    return QString();
}

} // namespace

LWTableOfContentsViewController::LWTableOfContentsViewController(QWidget* parent)
    : LWDeckRepresentationViewController(parent)
    , m_outline(new QTreeWidget)
    , m_splitView(new LWTocSplitView(m_outline, new QWidget, new QWidget, this))
{
    setCanFind(true);
    setCanZoom(true);
    setHasRightSidebar(true);

    m_outline->setHeaderHidden(true);
    m_outline->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_outline->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_outline->header()->setStretchLastSection(true);
    connect(m_outline, &QTreeWidget::itemSelectionChanged, this, &LWDeckRepresentationViewController::selectionChanged);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_splitView);
}

LWTableOfContentsViewController::~LWTableOfContentsViewController() = default;

// --- Base operations -------------------------------------------------------------------------------

void LWTableOfContentsViewController::setFlashcardsDocument(LWFlashcardsDocument* document)
{
    disconnect(m_cardTreeConnection);
    disconnect(m_cardsConnection);
    LWDeckRepresentationViewController::setFlashcardsDocument(document);
    if (!document)
        return;
    m_cardTreeConnection = connect(
        document, &LWFlashcardsDocument::cardTreeChanged, this, &LWTableOfContentsViewController::rebuildOutline);
    m_cardsConnection = connect(
        document, &LWFlashcardsDocument::cardsChanged, this, &LWTableOfContentsViewController::rebuildOutline);
}

void LWTableOfContentsViewController::setDeck(std::shared_ptr<LWDeck> deck)
{
    LWDeckRepresentationViewController::setDeck(std::move(deck));
    rebuildOutline();
}

void LWTableOfContentsViewController::setZoomLevel(double zoomLevel)
{
    m_zoomLevel = zoomLevel;
}

std::optional<LWCardList> LWTableOfContentsViewController::cardsForStudyingStartingAtSelectedCard()
{
    const QList<QTreeWidgetItem*> selected = selectedItemsInOutlineOrder();
    if (selected.isEmpty() || !deck())
        return std::nullopt;
    const std::shared_ptr<LWCard> card = m_cardsByItem.value(selected.first());
    std::shared_ptr<LWStudyCard> start = std::dynamic_pointer_cast<LWStudyCard>(card);
    if (auto topic = std::dynamic_pointer_cast<LWTopicCard>(card))
        start = topic->findFirstStudyCard();
    LWStudyCardList all;
    LWTopicCard::findAllStudyCardsIn(deck()->cards(), all);
    LWCardList result;
    for (const std::shared_ptr<LWStudyCard>& studyCard : arrangeStudyCards(all, start))
        result << studyCard;
    return result;
}

std::optional<LWCardList> LWTableOfContentsViewController::cardsForStudyingSelectedCardsOnly()
{
    std::optional<LWCardList> selected = selectedCards();
    if (!selected || selected->isEmpty())
        return std::nullopt;
    return selected;
}

std::optional<LWCardList> LWTableOfContentsViewController::cardsForStudyingBasedOnSelection()
{
    const QList<QTreeWidgetItem*> selected = selectedItemsInOutlineOrder();
    if (selected.isEmpty())
        return std::nullopt;
    QTreeWidgetItem* item = selected.first();
    std::shared_ptr<LWCard> card = m_cardsByItem.value(item);
    if (card && !card->isTopicCard() && item->parent())
        card = m_cardsByItem.value(item->parent());
    if (!card || !card->cards())
        return std::nullopt;
    return *card->cards();
}

std::optional<LWCardList> LWTableOfContentsViewController::selectedCards()
{
    if (!deck())
        return std::nullopt;
    LWCardList cards;
    for (QTreeWidgetItem* item : selectedItemsInOutlineOrder())
        cards << m_cardsByItem.value(item);
    return cards;
}

void LWTableOfContentsViewController::selectCards(const std::optional<LWCardList>& cards, bool)
{
    if (!cards)
        return;
    QList<QTreeWidgetItem*> items;
    for (const std::shared_ptr<LWCard>& card : *cards) {
        if (QTreeWidgetItem* item = m_itemsByCard.value(card.get()))
            items << item;
    }
    selectItems(items);
}

QWidget* LWTableOfContentsViewController::preferredFirstResponder()
{
    return m_outline;
}

// --- Editor operations -----------------------------------------------------------------------------

void LWTableOfContentsViewController::addExternalCards(const LWCardList&, const QMap<QString, QByteArray>&) { }

void LWTableOfContentsViewController::beginEditingTopOfCard(const std::shared_ptr<LWCard>& card)
{
    selectCards(LWCardList { card }, false);
}

void LWTableOfContentsViewController::beginEditingBottomOfCard(const std::shared_ptr<LWCard>& card)
{
    selectCards(LWCardList { card }, false);
}

void LWTableOfContentsViewController::beginEditingCoverCard() { }

void LWTableOfContentsViewController::findAndHighlightNextText(
    const QString& text, bool direction, const std::function<void(bool found)>& completion)
{
    const auto answer = [&](bool found) {
        if (completion)
            completion(found);
    };
    const QList<QTreeWidgetItem*> items = itemsInOutlineOrder();
    static const QRegularExpression sequenceNumber(QStringLiteral("^\\s*#(\\d+)\\s*$"));
    if (const QRegularExpressionMatch match = sequenceNumber.match(text); match.hasMatch()) {
        const qint64 wanted = match.captured(1).toLongLong();
        for (QTreeWidgetItem* item : items) {
            const auto study = std::dynamic_pointer_cast<LWStudyCard>(m_cardsByItem.value(item));
            if (study && study->sequenceNumber() == wanted) {
                beginEditingTopOfCard(study);
                return answer(true);
            }
        }
        return answer(false);
    }
    if (text.isEmpty() || items.isEmpty())
        return answer(false);
    // Search from the selection onwards (or backwards), wrapping around once.
    const QList<QTreeWidgetItem*> selected = selectedItemsInOutlineOrder();
    const qsizetype count = items.size();
    const qsizetype start = selected.isEmpty() ? (direction ? -1 : count) : items.indexOf(selected.first());
    for (qsizetype step = 1; step <= count; ++step) {
        const qsizetype index = ((direction ? start + step : start - step) % count + count) % count;
        if (items[index]->text(0).contains(text, Qt::CaseInsensitive)) {
            selectItems({ items[index] });
            return answer(true);
        }
    }
    answer(false);
}

void LWTableOfContentsViewController::copyCardsToPasteboard(const LWCardList&) { }

QSet<QString> LWTableOfContentsViewController::listAllCardImageNames() const
{
    QSet<QString> names;
    if (!deck())
        return names;
    LWDeck::traverseAllCards(deck()->cards(), [&](const std::shared_ptr<LWCard>& card, bool isTopicCard, bool&) {
        if (isTopicCard) {
            LWCImageInventory::findImageNamesUsedInHtml(
                static_cast<const LWTopicCard&>(*card).title().value_or(QString()), names);
        } else if (card->isStudyCard()) {
            const auto& study = static_cast<const LWStudyCard&>(*card);
            LWCImageInventory::findImageNamesUsedInHtml(study.top().value_or(QString()), names);
            LWCImageInventory::findImageNamesUsedInHtml(study.bottom().value_or(QString()), names);
        }
    });
    return names;
}

void LWTableOfContentsViewController::toggleRightSidebar()
{
    m_splitView->toggleRightSidebar();
}

// --- Outline ---------------------------------------------------------------------------------------

void LWTableOfContentsViewController::rebuildOutline()
{
    const std::optional<LWCardList> keptSelection = selectedCards();
    {
        const QSignalBlocker blocker(m_outline);
        fillOutline();
    }
    selectCards(keptSelection, false);
    // Cards of the old selection may be gone.
    emit selectionChanged();
}

void LWTableOfContentsViewController::fillOutline()
{
    m_outline->clear();
    m_cardsByItem.clear();
    m_itemsByCard.clear();
    if (!deck())
        return;
    // Trees read from files can be deep: walk with a stack of our own, never by recursion.
    struct Level {
        const LWCardList* cards;
        qsizetype next;
        QTreeWidgetItem* parent;
    };
    QList<Level> stack { { &deck()->cards(), 0, nullptr } };
    while (!stack.isEmpty()) {
        Level& level = stack.last();
        if (level.next >= level.cards->size()) {
            stack.removeLast();
            continue;
        }
        const std::shared_ptr<LWCard> card = level.cards->at(level.next++);
        if (!card)
            continue;
        auto* item = level.parent ? new QTreeWidgetItem(level.parent) : new QTreeWidgetItem(m_outline);
        item->setText(0, outlineText(*card));
        m_cardsByItem.insert(item, card);
        m_itemsByCard.insert(card.get(), item);
        if (card->isTopicCard() && card->cards())
            stack.append({ card->cards(), 0, item });
    }
    m_outline->expandAll();
}

void LWTableOfContentsViewController::selectItems(const QList<QTreeWidgetItem*>& items)
{
    m_outline->clearSelection();
    for (QTreeWidgetItem* item : items)
        item->setSelected(true);
    if (!items.isEmpty()) {
        m_outline->setCurrentItem(items.first(), 0, QItemSelectionModel::NoUpdate);
        m_outline->scrollToItem(items.first());
    }
}

QList<QTreeWidgetItem*> LWTableOfContentsViewController::itemsInOutlineOrder() const
{
    QList<QTreeWidgetItem*> items;
    for (QTreeWidgetItemIterator it(m_outline); *it; ++it)
        items << *it;
    return items;
}

QList<QTreeWidgetItem*> LWTableOfContentsViewController::selectedItemsInOutlineOrder() const
{
    QList<QTreeWidgetItem*> items;
    for (QTreeWidgetItemIterator it(m_outline, QTreeWidgetItemIterator::Selected); *it; ++it)
        items << *it;
    return items;
}
