/*
 * Turns a deck's nested card lists into model indexes, index paths and plain texts, and edits
 * those lists under the matching row announcements. A model index carries the card's address, and
 * m_parents, filled by noteSubtree, tells whether that address is still in the tree, so lookups
 * test it there before they touch the card. Steps upward read m_parents, steps downward read the
 * lists, and rowOfCard joins the two. Row insertions and removals raise the revision, announce
 * themselves, edit the list and then bring the tables up to date. Row hints, texts and the key
 * table fill on demand and are checked at use.
 */
#include "LWDeckTreeModel.h"

#include "LWCardWalk.h"
#include "LWHtmlToPlainTextValueTransformer.h"
#include "LWStudyCard.h"
#include "LWTopicCard.h"
#include "PMLogger.h"

#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <vector>

namespace {

// Inline formatting inside a word, as a card page shows it: the word stays whole ("Ka<b>tz</b>e" reads
// "Katze"), as the page's own search finds it.
QString withoutInlineTags(const QString& html)
{
    // After the tag name only white space, a slash or ">" may follow, so "<b>" and "<b class=x>"
    // match but "<br>" does not: line breaks and block tags stay for the transformer to turn into
    // text.
    static const QRegularExpression inlineTag(QStringLiteral(
                                                  "</?(?:b|i|u|s|em|strong|sub|sup|span|font|a|mark|small|big|code|"
                                                  "tt|strike|del|ins|abbr|q|cite|kbd|var|samp)(?:\\s[^>]*)?/?>"),
        QRegularExpression::CaseInsensitiveOption);
    return html.contains(QLatin1Char('<')) ? QString(html).remove(inlineTag) : html;
}

// The pointer is borrowed from the shared one and lives no longer than the card. Null stands for
// both a null card and a card of another kind, so callers need one test only.
LWTopicCard* asTopic(const std::shared_ptr<LWCard>& card)
{
    return card && card->isTopicCard() ? static_cast<LWTopicCard*>(card.get()) : nullptr;
}

// Null elements would have no identity to stand for them in the model.
void removeNullCards(LWCardList& cards)
{
    // A work list instead of recursion, so deeply nested topics do not use up the call stack. Each
    // list loses its nulls before its topics are queued.
    std::vector<LWCardList*> lists { &cards };
    while (!lists.empty()) {
        LWCardList* list = lists.back();
        lists.pop_back();
        list->removeAll(nullptr);
        for (const std::shared_ptr<LWCard>& card : *list) {
            if (LWTopicCard* topic = asTopic(card))
                lists.push_back(&topic->mutableCards());
        }
    }
}

QString pathText(const PMIndexPath& path)
{
    QStringList parts;
    for (quint64 index : path)
        parts << QString::number(index);
    return QLatin1Char('[') + parts.join(QLatin1Char(',')) + QLatin1Char(']');
}

} // namespace

LWDeckTreeModel::LWDeckTreeModel(QObject* parent)
    : QAbstractItemModel(parent)
{
}

LWDeckTreeModel::~LWDeckTreeModel() = default;

void LWDeckTreeModel::setContent(std::shared_ptr<LWDeck> deck)
{
    beginResetModel();
    ++m_revision;
    // The old cards may be freed here. The tables below still hold their addresses until they are
    // cleared, which reads the keys but never the cards.
    m_deck = std::move(deck);
    m_parents.clear();
    m_plainTexts.clear();
    m_searchTexts.clear();
    m_cardsByKey.clear();
    m_cardsByKeyIsBuilt = false;
    m_rowHints.clear();
    if (m_deck) {
        // Must come before noteSubtree, which dereferences each card it is given.
        removeNullCards(m_deck->mutableCards());
        for (const std::shared_ptr<LWCard>& card : m_deck->cards())
            noteSubtree(card, nullptr);
    }
    endResetModel();
}

const LWCardList& LWDeckTreeModel::topLevelCards() const
{
    // The function answers a reference, so the empty list has to outlive the call.
    static const LWCardList kNoCards;
    return m_deck ? m_deck->cards() : kNoCards;
}

std::shared_ptr<LWCard> LWDeckTreeModel::cardAtIndexPath(const PMIndexPath& path) const
{
    const LWCardList* list = &topLevelCards();
    std::shared_ptr<LWCard> card;
    // For [2,0] the first round takes the third top-level card and its list, the second round that
    // list's first card. A further index below a card without a list ends at the null test, and an
    // empty path never enters the loop and answers null.
    for (quint64 index : path) {
        if (!list || index >= quint64(list->size()))
            return nullptr;
        card = list->at(qsizetype(index));
        list = card->cards();
    }
    return card;
}

std::optional<PMIndexPath> LWDeckTreeModel::indexPathForCard(const LWCard* card) const
{
    // Only the address is looked up, so a pointer to a card that has left the tree is turned away
    // without being read.
    if (!containsCard(card))
        return std::nullopt;
    PMIndexPath path;
    // Climbs from the card to the top level, whose null parent ends the loop. The fourth card of
    // the second top-level topic prepends 3, then 1, giving [1,3].
    for (const LWCard* node = card; node; node = m_parents.value(node)) {
        const qsizetype row = rowOfCard(node);
        if (row < 0)
            return std::nullopt;
        path.prepend(quint64(row));
    }
    return path;
}

std::shared_ptr<LWCard> LWDeckTreeModel::findCardWithPrimaryKey(qint64 primaryKey) const
{
    // The one card noted under the key, still in the tree and still with the key, is the one a walk
    // would find; anything else (no card, keys shared or changed since) takes the walk.
    if (!m_cardsByKeyIsBuilt) {
        m_cardsByKey.reserve(m_parents.size());
        // The order of this pass does not matter: a key met twice ends as null whichever card
        // comes first.
        for (auto card = m_parents.keyBegin(); card != m_parents.keyEnd(); ++card)
            noteKeyOf(*card);
        m_cardsByKeyIsBuilt = true;
    }
    const LWCard* card = m_cardsByKey.value(primaryKey);
    // The order of the tests matters. An entry noted under a key the card gave up later can
    // outlast the card, because forgetSubtree looks under the current key, so the address must be
    // found in the tree before primaryKey() is called on it.
    if (card && containsCard(card) && card->primaryKey() == primaryKey) {
        const LWTopicCard* topic = m_parents.value(card);
        // The key table holds bare addresses; the shared pointer to hand out has to be fetched
        // from the list that owns the card.
        const LWCardList& siblings = topic ? *topic->cards() : topLevelCards();
        const qsizetype row = rowOfCard(card);
        if (row >= 0)
            return siblings.at(row);
    }
    std::shared_ptr<LWCard> found;
    lwWalkCards(topLevelCards(), [&](const std::shared_ptr<LWCard>& card) {
        if (card->primaryKey() != primaryKey)
            return true;
        found = card;
        return false;
    });
    return found;
}

std::shared_ptr<LWCard> LWDeckTreeModel::cardForIndex(const QModelIndex& index) const
{
    // Another model's internal pointer need not be a card at all, so such an index is refused
    // before the pointer is used.
    if (!index.isValid() || index.model() != this)
        return nullptr;
    const auto* card = static_cast<const LWCard*>(index.internalPointer());
    if (!containsCard(card))
        return nullptr;
    const LWTopicCard* topic = m_parents.value(card);
    const LWCardList& siblings = topic ? *topic->cards() : topLevelCards();
    // The row in the index is tried first, which costs no search. It can be out of date after
    // siblings were inserted or removed, hence the identity test and the fallback to rowOfCard.
    if (index.row() < siblings.size() && siblings.at(index.row()).get() == card)
        return siblings.at(index.row());
    const qsizetype row = rowOfCard(card);
    return row < 0 ? nullptr : siblings.at(row);
}

// A null card gives the invalid index, which Qt reads as the root. The callers that pass a
// top-level card's null parent topic rely on this.
QModelIndex LWDeckTreeModel::indexForCard(const LWCard* card) const
{
    const qsizetype row = containsCard(card) ? rowOfCard(card) : -1;
    return row < 0 ? QModelIndex() : createIndex(int(row), 0, card);
}

PMIndexPath LWDeckTreeModel::indexPathForIndex(const QModelIndex& index) const
{
    if (!index.isValid() || index.model() != this)
        return {};
    // An empty path stands for the root as well as for a card that is no longer in the tree.
    return indexPathForCard(static_cast<const LWCard*>(index.internalPointer())).value_or(PMIndexPath {});
}

bool LWDeckTreeModel::insertCard(const std::shared_ptr<LWCard>& card, const PMIndexPath& path)
{
    return insertCards({ card }, path);
}

bool LWDeckTreeModel::insertCards(const LWCardList& cards, const PMIndexPath& path)
{
    if (!m_deck || cards.isEmpty() || cards.contains(nullptr) || path.isEmpty()) {
        PMLOG_WARN(QStringLiteral("Cannot insert cards at %1: no deck, no card or no path").arg(pathText(path)));
        return false;
    }
    // Every card of the run with its subtree, each once and none already in the tree.
    QSet<const LWCard*> incoming;
    incoming.reserve(cards.size());
    bool refused = false;
    // Runs before anything is changed, so a refusal leaves the tree as it was. The set catches
    // what m_parents cannot know yet: a card given twice, or given both by itself and inside its
    // topic. Returning false stops the walk, which keeps `refused` from being overwritten by a
    // later card.
    lwWalkCards(cards, [&](const std::shared_ptr<LWCard>& node) {
        refused = containsCard(node.get()) || incoming.contains(node.get());
        if (refused)
            PMLOG_WARN(QStringLiteral("Cannot insert %1: it is already in the card tree").arg(node->description()));
        incoming.insert(node.get());
        return !refused;
    });
    if (refused)
        return false;
    // For [1,3] the parent path is [1] and the row is 3; for [3] the parent path is empty, which
    // means the top level.
    const PMIndexPath parentPath = path.first(path.size() - 1);
    const std::shared_ptr<LWCard> parentCard = parentPath.isEmpty() ? nullptr : cardAtIndexPath(parentPath);
    LWTopicCard* parentTopic = asTopic(parentCard);
    LWCardList* list = parentPath.isEmpty() ? &m_deck->mutableCards()
        : parentTopic                       ? &parentTopic->mutableCards()
                                            : nullptr;
    const quint64 row = path.last();
    // A row equal to the list's size is allowed and appends. The list is null when the parent path
    // names no card or a card that is not a topic.
    if (!list || row > quint64(list->size())) {
        PMLOG_WARN(QStringLiteral("Cannot insert a card at %1: no such place in the card tree").arg(pathText(path)));
        return false;
    }
    for (const std::shared_ptr<LWCard>& card : cards)
        if (LWTopicCard* topic = asTopic(card))
            removeNullCards(topic->mutableCards());
    // Raised before the announcement, so that a view answering it already sees the new revision.
    ++m_revision;
    // One announcement for the whole run: views lay out once, not once per card.
    beginInsertRows(indexForCard(parentTopic), int(row), int(row + quint64(cards.size()) - 1));
    // Opens the gap in one move and then fills it, instead of shifting the tail once per card: X
    // and Y at row 1 of A, B, C give A, null, null, B, C and then A, X, Y, B, C. The nulls are
    // gone before the views are told.
    list->insert(qsizetype(row), cards.size(), nullptr);
    std::copy(cards.cbegin(), cards.cend(), list->begin() + qsizetype(row));
    m_parents.reserve(m_parents.size() + incoming.size());
    // The new cards must be in m_parents before endInsertRows, because views then ask for their
    // indexes and parents, and a card not noted there counts as absent.
    for (const std::shared_ptr<LWCard>& card : cards)
        noteSubtree(card, parentTopic);
    endInsertRows();
    return true;
}

void LWDeckTreeModel::beginAppendingTopLevelCards(qsizetype first, qsizetype count)
{
    ++m_revision;
    // Qt wants the last row inclusive: first 100 and count 50 announce rows 100 to 149.
    beginInsertRows(QModelIndex(), int(first), int(first + count - 1));
}

void LWDeckTreeModel::endAppendingTopLevelCards(qsizetype first, qsizetype count)
{
    const LWCardList& cards = topLevelCards();
    // Bounds the loop by the list as it now stands. The appended cards must not be null, since
    // noteSubtree dereferences them.
    const qsizetype end = std::min(first + count, cards.size());
    m_parents.reserve(m_parents.size() + (end - first));
    for (qsizetype i = first; i < end; ++i)
        noteSubtree(cards.at(i), nullptr);
    endInsertRows();
}

std::shared_ptr<LWCard> LWDeckTreeModel::removeCardAtIndexPath(const PMIndexPath& path)
{
    // This shared pointer keeps the card and its subtree alive once the list has let go of it, for
    // forgetSubtree and for the caller.
    std::shared_ptr<LWCard> card = cardAtIndexPath(path);
    if (!card)
        return nullptr;
    LWTopicCard* parentTopic = m_parents.value(card.get());
    LWCardList& list = parentTopic ? parentTopic->mutableCards() : m_deck->mutableCards();
    const int row = int(path.last());
    ++m_revision;
    beginRemoveRows(indexForCard(parentTopic), row, row);
    list.removeAt(row);
    // While views react to this, the card is still in m_parents but no longer in its list, so
    // rowOfCard answers -1 and an index to it yields no card.
    endRemoveRows();
    // Only now: views may still ask about the removed rows while they are told.
    forgetSubtree(card);
    return card;
}

void LWDeckTreeModel::cardsDidChange(const LWCardList& cards)
{
    ++m_revision;
    for (const std::shared_ptr<LWCard>& card : cards) {
        // Cards outside the tree give an invalid index and are passed over. No cached text is
        // dropped here; the change stamps take care of that when the view asks again.
        const QModelIndex index = indexForCard(card.get());
        if (index.isValid())
            emit dataChanged(index, index, { Qt::DisplayRole });
    }
}

QModelIndex LWDeckTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    const LWCardList* list = childListOf(parent);
    if (!list || column != 0 || row < 0 || row >= list->size())
        return QModelIndex();
    // Storing the card's address rather than its parent's lets parent() work from m_parents alone.
    return createIndex(row, 0, list->at(row).get());
}

QModelIndex LWDeckTreeModel::parent(const QModelIndex& child) const
{
    if (!child.isValid())
        return QModelIndex();
    // A top-level card has a null topic, which indexForCard turns into the invalid index, the
    // root.
    return indexForCard(m_parents.value(static_cast<const LWCard*>(child.internalPointer())));
}

int LWDeckTreeModel::rowCount(const QModelIndex& parent) const
{
    // By Qt's convention only column 0 has children.
    if (parent.column() > 0)
        return 0;
    const LWCardList* list = childListOf(parent);
    return list ? int(list->size()) : 0;
}

int LWDeckTreeModel::columnCount(const QModelIndex&) const
{
    return 1;
}

QVariant LWDeckTreeModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    const std::shared_ptr<LWCard> card = cardForIndex(index);
    // plainTextOf treats whatever is not a topic as a study card, so other kinds must be stopped
    // here.
    if (!card || !(card->isTopicCard() || card->isStudyCard()))
        return QVariant();
    return plainTextOf(*card);
}

QString LWDeckTreeModel::plainTextOf(const LWCard& card) const
{
    const quint64 stamp = card.ownChangeStamp();
    const auto cached = m_plainTexts.constFind(&card);
    if (cached != m_plainTexts.cend() && cached->stamp == stamp)
        return cached->text;
    QString text = card.isTopicCard()
        ? LWHtmlToPlainTextValueTransformer::valueTransformerForCurrentThread()
              .transformedValue(static_cast<const LWTopicCard&>(card).title())
              .value_or(QString())
        : static_cast<const LWStudyCard&>(card).plainTextTopOrBottom().value_or(QString());
    // Replaces an outdated entry for the same card; bottomStart stays 0, as display texts have no
    // use for it.
    m_plainTexts.insert(&card, { stamp, text });
    return text;
}

// The reference points into m_searchTexts and holds only until that table next changes, so callers
// use it before asking for another card's text.
const QString& LWDeckTreeModel::searchTextOf(const LWCard& card) const
{
    const quint64 stamp = card.ownChangeStamp();
    const auto cached = m_searchTexts.constFind(&card);
    if (cached != m_searchTexts.cend() && cached->stamp == stamp)
        return cached->text;
    const LWHtmlToPlainTextValueTransformer& transformer
        = LWHtmlToPlainTextValueTransformer::valueTransformerForCurrentThread();
    // Inline tags go before the conversion, so the transformer is given whole words. A missing
    // side or a failed conversion counts as empty text.
    const auto plain = [&](const std::optional<QString>& html) {
        return html ? transformer.transformedValue(withoutInlineTags(*html)).value_or(QString()) : QString();
    };
    QString text;
    qsizetype bottomStart = 0;
    if (card.isTopicCard()) {
        text = plain(static_cast<const LWTopicCard&>(card).title());
    } else if (card.isStudyCard()) {
        const auto& study = static_cast<const LWStudyCard&>(card);
        // A line break between the sides: a search does not find text that runs from one into the other.
        text = plain(study.top()) + QLatin1Char('\n');
        // With "Cat" above and "Katze" below, the text is "Cat", a line break and "Katze", and the
        // answer begins at 4.
        bottomStart = text.size();
        text += plain(study.bottom());
    }
    return m_searchTexts.insert(&card, { stamp, text, bottomStart })->text;
}

bool LWDeckTreeModel::cardTextContains(const LWCard& card, const QString& text) const
{
    // An empty text is contained in any card, whereas the two functions below find no occurrence
    // of it.
    return searchTextOf(card).contains(text, Qt::CaseInsensitive);
}

qsizetype LWDeckTreeModel::cardTextMatchCount(const LWCard& card, const QString& text) const
{
    // An empty text would match at each position without moving the search on, and the loop below
    // would not end.
    if (text.isEmpty())
        return 0;
    const QString& searched = searchTextOf(card);
    qsizetype count = 0;
    // Going on behind the whole match keeps occurrences apart: "aa" in "aaaa" is found at 0 and 2,
    // so it counts twice.
    for (qsizetype at = searched.indexOf(text, 0, Qt::CaseInsensitive); at >= 0;
         at = searched.indexOf(text, at + text.size(), Qt::CaseInsensitive))
        ++count;
    return count;
}

QList<LWDeckTreeModel::TextMatch> LWDeckTreeModel::cardTextMatches(const LWCard& card, const QString& text) const
{
    QList<TextMatch> matches;
    if (text.isEmpty())
        return matches;
    const QString& searched = searchTextOf(card);
    // searchTextOf has just made or confirmed this entry, so the offset belongs to the same text.
    // Reading it does not alter the table, which keeps `searched` valid.
    const qsizetype bottomStart = m_searchTexts.value(&card).bottomStart;
    for (qsizetype at = searched.indexOf(text, 0, Qt::CaseInsensitive); at >= 0;
         at = searched.indexOf(text, at + text.size(), Qt::CaseInsensitive)) {
        // Offsets are turned from the joined text into the side's own: searching "at" in "Cat",
        // line break, "Katze" hits 1 and 5, and with bottomStart 4 these become top 1 and bottom
        // 1.
        if (card.isTopicCard())
            matches.append({ QStringLiteral("title"), at });
        else if (at < bottomStart)
            matches.append({ QStringLiteral("top"), at });
        else
            matches.append({ QStringLiteral("bottom"), at - bottomStart });
    }
    return matches;
}

Qt::ItemFlags LWDeckTreeModel::flags(const QModelIndex& index) const
{
    // Rows can be dragged; where they may be dropped is the outline's decision, not the model's.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled : Qt::NoItemFlags;
}

const LWCardList* LWDeckTreeModel::childListOf(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return &topLevelCards();
    const auto* card = static_cast<const LWCard*>(parent.internalPointer());
    // The membership test comes first because an index may outlive its card.
    return containsCard(card) ? card->cards() : nullptr;
}

// Compares addresses only and never reads the card. A hint goes stale when siblings shift: with
// hint 4 and a card inserted at row 0, position 4 holds another card, the scan finds 5 and stores
// it. The answer is -1 when the list that should hold the card does not.
qsizetype LWDeckTreeModel::rowOfCard(const LWCard* card) const
{
    const LWTopicCard* topic = m_parents.value(card);
    const LWCardList& siblings = topic ? *topic->cards() : topLevelCards();
    const qsizetype hint = m_rowHints.value(card, -1);
    if (hint >= 0 && hint < siblings.size() && siblings.at(hint).get() == card)
        return hint;
    for (qsizetype row = 0; row < siblings.size(); ++row) {
        if (siblings.at(row).get() == card) {
            m_rowHints.insert(card, row);
            return row;
        }
    }
    return -1;
}

void LWDeckTreeModel::noteSubtree(const std::shared_ptr<LWCard>& card, LWTopicCard* parent)
{
    // Most cards are study cards: no work list for them.
    if (!card->isTopicCard()) {
        m_parents.insert(card.get(), parent);
        // Until the key table is built there is nothing to keep current: the first search by key
        // gathers all cards from m_parents.
        if (m_cardsByKeyIsBuilt)
            noteKeyOf(card.get());
        return;
    }
    std::vector<std::pair<LWCard*, LWTopicCard*>> pending { { card.get(), parent } };
    while (!pending.empty()) {
        // Copied, not bound by reference, since the next line destroys the element.
        const auto [node, nodeParent] = pending.back();
        pending.pop_back();
        m_parents.insert(node, nodeParent);
        if (m_cardsByKeyIsBuilt)
            noteKeyOf(node);
        if (node->isTopicCard()) {
            auto* topic = static_cast<LWTopicCard*>(node);
            for (const std::shared_ptr<LWCard>& child : *topic->cards())
                pending.emplace_back(child.get(), topic);
        }
    }
}

void LWDeckTreeModel::forgetSubtree(const std::shared_ptr<LWCard>& card)
{
    // Walks the subtree through the cards' own lists, so it must run while they are still alive
    // and joined to their topics.
    lwWalkCards({ card }, [this](const std::shared_ptr<LWCard>& node) {
        m_parents.remove(node.get());
        m_plainTexts.remove(node.get());
        m_searchTexts.remove(node.get());
        // A key that was shared stays marked: its cards take the walk.
        if (const auto noted = m_cardsByKey.find(node->primaryKey());
            noted != m_cardsByKey.end() && *noted == node.get())
            m_cardsByKey.erase(noted);
        m_rowHints.remove(node.get());
        return true;
    });
}

// A key moves from no entry to one card, and to null when a different card is noted under it; a
// third card leaves it null. Noting the same card again changes nothing. Const because the first
// search by key, itself const, fills the table through it.
void LWDeckTreeModel::noteKeyOf(const LWCard* card) const
{
    const auto noted = m_cardsByKey.find(card->primaryKey());
    if (noted == m_cardsByKey.end())
        m_cardsByKey.insert(card->primaryKey(), card);
    else if (*noted != card)
        *noted = nullptr;
}
