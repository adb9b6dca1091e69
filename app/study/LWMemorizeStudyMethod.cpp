/*
 * Runs a memorising session: keeps the list of cards in study order, takes the page's ratings, and
 * answers the page's questions about cards, progress and results. A page call enters through a
 * slot of the page object, which converts its JSON values and forwards to the matching js_ method;
 * larger answers go back as JSON text. The list, the three rating sets and the statistics are
 * shared by these methods: the sets and statistics are keyed by keyForCard, while the page names
 * cards by their index in the list. Unsure and hard ratings move the card in the list, so an index
 * is good only until the next such rating, shuffle or change of direction. The delegate is told of
 * a rating or a new direction after the session's own state has been updated.
 */
#include "LWMemorizeStudyMethod.h"

#include "LWCoverStyle.h"
#include "LWHtmlToPlainTextValueTransformer.h"
#include "LWReversedStudyCard.h"
#include "LWStudyMethodDelegate.h"
#include "LWStudyTexts.h"
#include "PMArrayAdditions.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

namespace {

// Compact output holds no line breaks or indentation, so a record travels to the page as one short
// string.
QString jsonText(const QJsonObject& object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

QString jsonText(const QJsonArray& array)
{
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

// The plain text that names a card: its first side with any plain text.
std::optional<QString> plainName(const LWStudyCard& card)
{
    const std::optional<QString> text = card.plainTextTopOrBottom();
    // Empty text counts as no name, so callers need one fallback only: the card's number in the
    // statistics, the word "Card" in the table of contents.
    if (!text || text->isEmpty())
        return std::nullopt;
    return text;
}

} // namespace

// Gives 0 for a record without times. Each rating adds one entry of at least 1 second, so a rated
// card has a total above 0.
qint64 _LWMemorizedCardStats::totalSecondsStudied() const
{
    qint64 total = 0;
    for (qint64 seconds : studySessionTimesInSeconds)
        total += seconds;
    return total;
}

LWMemorizeStudyMethod::LWMemorizeStudyMethod(const LWStudyCardList& cards, qint64 studyDirection,
    std::shared_ptr<LWCoverStyle> coverStyle, std::shared_ptr<LWCUserDocumentSettings> userDocumentSettings,
    LWStudyMethodEnvironment environment)
    : LWAbstractStudyMethodController(cards, studyDirection, std::move(userDocumentSettings), std::move(environment))
    , m_coverStyle(std::move(coverStyle))
{
    // The parameters of the same names hide the accessors and have been passed to the base with
    // std::move, so this-> is needed to read the values the base now holds. The base must be set
    // up before the list can be picked, as the original cards come from it too.
    m_cardsToStudy = pickCardsToStudy(this->studyDirection(), userWantsShuffledCards(this->userDocumentSettings().get()));
    // Read from the environment's clock, the same one the summary reads later, so that the two
    // times can be compared.
    m_startTime = this->environment().now();
    setCapabilities(true, true, true);
}

// An index outside the list gives null, which cardRecordAtIndex turns into a blank record.
std::shared_ptr<LWStudyCard> LWMemorizeStudyMethod::studyCardAtIndex(qint64 index) const
{
    return isInList(index) ? m_cardsToStudy.at(index) : nullptr;
}

std::optional<QString> LWMemorizeStudyMethod::contentHTML() const
{
    return studyPageResource(QStringLiteral("memorize-study-method"));
}

// The page object gets a weak pointer, so a page that outlives the session does not keep the
// method alive. This needs the method to be owned by a shared_ptr; otherwise the weak pointer is
// empty and the slots return their fallbacks.
std::unique_ptr<QObject> LWMemorizeStudyMethod::makePageObject()
{
    return std::make_unique<LWMemorizeStudyMethodPageObject>(weak_from_this());
}

qint64 LWMemorizeStudyMethod::keyForCard(const LWStudyCard& card)
{
    // A proxy answers its card's key negated.
    return card.primaryKey();
}

LWStudyCardList LWMemorizeStudyMethod::pickCardsToStudy(qint64 direction, bool shuffle) const
{
    // The original cards are the forward list already (each card once, no proxies).
    LWStudyCardList list = direction == 0
        ? normalDirectionOriginalCards()
        : LWStudyCard::buildStudyCardListFrom(normalDirectionOriginalCards(), direction);
    // Only the local copy is shuffled. The original cards keep their order, so a later unshuffled
    // pick can restore it.
    if (shuffle) {
        LWStudyRandomBits random(environment().random);
        pmShuffle(list, random);
    }
    return list;
}

// --- Card records ---------------------------------------------------------------------------------------

QString LWMemorizeStudyMethod::currentRatingForCard(const LWStudyCard& card) const
{
    const qint64 key = keyForCard(card);
    // A key is in at most one of the three sets, as each rating removes it from the other two, so
    // the order of these tests does not affect the answer.
    if (m_cardsRatedEasy.contains(key))
        return QStringLiteral("easy");
    if (m_cardsRatedUnsure.contains(key))
        return QStringLiteral("unsure");
    if (m_cardsRatedHard.contains(key))
        return QStringLiteral("hard");
    return QStringLiteral("none");
}

// Gives nothing without a delegate or parent titles; the card record then carries a no-break space
// instead. Titles "Biology" and "Cells" become "Biology » Cells".
std::optional<QString> LWMemorizeStudyMethod::topicCrumbsForCard(const std::shared_ptr<LWStudyCard>& card) const
{
    if (!delegate())
        return std::nullopt;
    const std::optional<QStringList> titles = delegate()->titlesOfParentTopicCardsForCard(card);
    if (!titles || titles->isEmpty())
        return std::nullopt;
    const LWHtmlToPlainTextValueTransformer& transformer
        = LWHtmlToPlainTextValueTransformer::valueTransformerForCurrentThread();
    QStringList texts;
    // A title that cannot be converted stays as an empty entry, so the number of separators still
    // shows the depth of the topic.
    for (const QString& title : *titles)
        texts << transformer.transformedValue(title).value_or(QString());
    return texts.join(QStringLiteral(" \u00BB "));
}

QString LWMemorizeStudyMethod::js_cardAtIndex(qint64 index) const
{
    return jsonText(cardRecordAtIndex(index));
}

std::optional<QJsonObject> LWMemorizeStudyMethod::pageSessionStart() const
{
    QJsonObject start;
    start[QStringLiteral("numberOfCards")] = js_numberOfCards();
    start[QStringLiteral("studyDirection")] = js_studyDirection();
    start[QStringLiteral("disableAnimations")] = js_disableAnimations();
    // An empty list leaves firstCard out rather than sending the blank record, so the page can
    // tell that there is no card to show.
    if (!m_cardsToStudy.isEmpty())
        start[QStringLiteral("firstCard")] = cardRecordAtIndex(0);
    return start;
}

// Both branches fill the same seven keys, so the page can read a record without checking which
// ones exist. A new key has to be added to both.
QJsonObject LWMemorizeStudyMethod::cardRecordAtIndex(qint64 index) const
{
    QJsonObject record;
    const std::shared_ptr<LWStudyCard> card = studyCardAtIndex(index);
    if (!card) {
        record[QStringLiteral("top")] = QString();
        record[QStringLiteral("bottom")] = QString();
        record[QStringLiteral("sequence")] = 0;
        record[QStringLiteral("colorClass")] = QStringLiteral("color-");
        record[QStringLiteral("rating")] = QStringLiteral("none");
        record[QStringLiteral("reversed")] = false;
        record[QStringLiteral("topics")] = QStringLiteral("\u00A0");
        return record;
    }
    record[QStringLiteral("top")] = pageHTML(card->top().value_or(QString()));
    record[QStringLiteral("bottom")] = pageHTML(card->bottom().value_or(QString()));
    record[QStringLiteral("sequence")] = card->sequenceNumber();
    // The typing method has no cover style: its cards carry the bare prefix.
    QString color = m_coverStyle ? m_coverStyle->startHexColor().value_or(QString()) : QString();
    // The colour becomes the end of a CSS class name, where '#' would start an id selector:
    // "#FF8800" gives "color-FF8800".
    color.remove(QLatin1Char('#'));
    record[QStringLiteral("colorClass")] = QStringLiteral("color-") + color;
    record[QStringLiteral("rating")] = currentRatingForCard(*card);
    record[QStringLiteral("reversed")] = card->isReversed();
    record[QStringLiteral("topics")] = topicCrumbsForCard(card).value_or(QStringLiteral("\u00A0"));
    return record;
}

// --- Ratings --------------------------------------------------------------------------------------------

_LWMemorizedCardStats& LWMemorizeStudyMethod::statisticsForCard(const LWStudyCard& card)
{
    // Finds the card's record or makes it. The history is read only on making it, so later ratings
    // in the session do not change whether the card counts as new.
    const qint64 key = keyForCard(card);
    auto found = m_statistics.find(key);
    if (found == m_statistics.end()) {
        _LWMemorizedCardStats record;
        // A proxy's studyStats are its card's reverse statistics.
        record.wasNeverStudiedBeforeThisSession = card.studyStats()->mostRecentResult() == 0;
        record.studySessionTimesInSeconds.reserve(5);
        found = m_statistics.insert(key, record);
    }
    // The reference points into the hash. Use it before another record is inserted, since a
    // growing QHash may move its entries.
    return *found;
}

// The card keeps its place in the list, so the index stays good. An absent or out-of-range index
// changes nothing and does not reach the delegate.
void LWMemorizeStudyMethod::js_rateCardAsEasyAtIndex(std::optional<qint64> index, qint64 seconds)
{
    if (!isInList(index))
        return;
    const std::shared_ptr<LWStudyCard> card = m_cardsToStudy.at(*index);
    const qint64 key = keyForCard(*card);
    // Taking the key out of the other sets first keeps the three disjoint, which
    // js_numberOfUnratedCards depends on when it subtracts their sizes.
    m_cardsRatedHard.remove(key);
    m_cardsRatedUnsure.remove(key);
    m_cardsRatedEasy.insert(key);
    _LWMemorizedCardStats& record = statisticsForCard(*card);
    // A time of zero or less counts as one second, so each rating adds to the card's total.
    record.studySessionTimesInSeconds.append(std::max<qint64>(1, seconds));
    // A new card counts as just learned even if it was rated hard earlier in the session. A card
    // known from before that was rated hard or unsure stays difficult after an easy rating and is
    // not confirmed as memorised. At most one of the three flags is therefore set, and the summary
    // counts no card twice.
    if (record.wasNeverStudiedBeforeThisSession) {
        record.didJustLearn = true;
        record.isDifficultCard = false;
    } else if (!record.isDifficultCard) {
        record.didConfirmAsMemorized = true;
    }
    // Must follow statisticsForCard: once the card has this result, a new card could no longer be
    // told from one studied before.
    card->rate(1);
    if (delegate())
        delegate()->studyMethodDidRateCard(this, card);
}

bool LWMemorizeStudyMethod::js_rateCardAsUnsureAtIndex(std::optional<qint64> index, qint64 seconds)
{
    return rateCardAsUnsureOrHard(index, seconds, false);
}

bool LWMemorizeStudyMethod::js_rateCardAsHardAtIndex(std::optional<qint64> index, qint64 seconds)
{
    return rateCardAsUnsureOrHard(index, seconds, true);
}

// Shared path of both ratings; they differ in the set used, the repeat distance and the result
// given to the card. Returns true when the page has to move on to index + 1, and false when the
// next card has moved into the same index or when the index was refused.
bool LWMemorizeStudyMethod::rateCardAsUnsureOrHard(std::optional<qint64> index, qint64 seconds, bool hard)
{
    if (!isInList(index))
        return false;
    // Holds the card itself, because after the move below the same index may name a different
    // card.
    const std::shared_ptr<LWStudyCard> card = m_cardsToStudy.at(*index);
    const qint64 key = keyForCard(*card);
    m_cardsRatedEasy.remove(key);
    (hard ? m_cardsRatedUnsure : m_cardsRatedHard).remove(key);
    (hard ? m_cardsRatedHard : m_cardsRatedUnsure).insert(key);
    _LWMemorizedCardStats& record = statisticsForCard(*card);
    // Takes back what an earlier easy rating recorded: a new card rated easy and then hard counts
    // as difficult, not as just learned.
    record.isDifficultCard = true;
    record.didJustLearn = false;
    record.didConfirmAsMemorized = false;
    record.studySessionTimesInSeconds.append(std::max<qint64>(1, seconds));
    // Moves the card before the delegate is called, so a delegate that looks at the list finds the
    // new order.
    const bool advance = repeatCardAtIndex(*index, hard ? kHardRepeatDistance : kUnsureRepeatDistance);
    card->rate(hard ? 2 : 3);
    if (delegate())
        delegate()->studyMethodDidRateCard(this, card);
    return advance;
}

// The result is a position in the list after the card has been taken out, while `count` still
// includes the card. With 10 cards, a hard rating (distance 3) at index 2 gives 5: the three
// following cards slide down to 2, 3 and 4 and are shown first.
qint64 LWMemorizeStudyMethod::insertionIndexForCardAtIndex(
    qint64 index, qint64 distance, qint64 count, bool* shouldAdvance)
{
    // Positive when the wanted position lies past the end of the list. Index 6 of 10 with distance
    // 3 gives 0 and still fits as the last entry; index 8 gives 2 and wraps.
    const qint64 over = index + distance + 1 - count;
    if (over > 0) {
        if (shouldAdvance)
            *shouldAdvance = true;
        // In that example the card goes from 8 to 2, and the page shows 9, 0 and 1 before meeting
        // it again, which is the distance of 3. Inserting at or before the old index leaves the
        // cards behind it in place, so the page has to advance. The minimum matters in short
        // lists: with 2 cards, index 1 and distance 3, `over` is 3 and the card stays at 1.
        return std::min(index, over);
    }
    if (shouldAdvance)
        *shouldAdvance = false;
    return index + distance;
}

// Moves the one entry instead of adding a copy, so the list length and the count of unrated cards
// stay right. The index must be in the list; the rating method checks it first.
bool LWMemorizeStudyMethod::repeatCardAtIndex(qint64 index, qint64 distance)
{
    bool advance = false;
    // Worked out before the removal, because the formula expects the full count.
    const qint64 position = insertionIndexForCardAtIndex(index, distance, m_cardsToStudy.size(), &advance);
    std::shared_ptr<LWStudyCard> card = m_cardsToStudy.takeAt(index);
    // The size here is already one smaller, and a position equal to it appends the card at the
    // end.
    m_cardsToStudy.insert(std::clamp<qint64>(position, 0, m_cardsToStudy.size()), std::move(card));
    return advance;
}

// Tells the page where the card would go without moving it. It uses the same formula and distance
// as the rating itself, so the two agree as long as the list does not change in between.
qint64 LWMemorizeStudyMethod::js_insertionIndexWhenRatingCardAsUnsureAtIndex(qint64 index) const
{
    return insertionIndexForCardAtIndex(index, kUnsureRepeatDistance, m_cardsToStudy.size(), nullptr);
}

qint64 LWMemorizeStudyMethod::js_insertionIndexWhenRatingCardAsHardAtIndex(qint64 index) const
{
    return insertionIndexForCardAtIndex(index, kHardRepeatDistance, m_cardsToStudy.size(), nullptr);
}

// Right only while the rating sets are disjoint and hold keys of cards in the list: 10 cards with
// 4 easy, 2 unsure and 1 hard leave 3.
qint64 LWMemorizeStudyMethod::js_numberOfUnratedCards() const
{
    return m_cardsToStudy.size() - m_cardsRatedEasy.size() - m_cardsRatedUnsure.size() - m_cardsRatedHard.size();
}

// --- Order ----------------------------------------------------------------------------------------------

void LWMemorizeStudyMethod::js_shuffleCards(bool shuffle)
{
    // Shuffles the list as it stands. The ratings are kept by key and not by position, so they
    // survive either branch.
    if (shuffle) {
        LWStudyRandomBits random(environment().random);
        pmShuffle(m_cardsToStudy, random);
    } else {
        // Builds the list anew, which also undoes the moves made by unsure and hard ratings.
        m_cardsToStudy = pickCardsToStudy(studyDirection(), false);
    }
}

void LWMemorizeStudyMethod::js_rearrangeCardsBasedOnStudyDirection(const QString& direction, bool shuffle)
{
    // Comes first, because the list below is picked for the direction that is then in force.
    setStudyDirectionFromString(direction);
    m_cardsToStudy = pickCardsToStudy(studyDirection(), shuffle);
    // The new list can hold keys of the other sign, for which the old ratings would spoil the
    // count of unrated cards. The statistics are kept, so the summary still covers what was
    // studied before the change.
    m_cardsRatedEasy.clear();
    m_cardsRatedUnsure.clear();
    m_cardsRatedHard.clear();
    if (delegate())
        delegate()->studyMethodDidChangePreferredStudyDirection(this, studyDirection());
}

// --- Summary --------------------------------------------------------------------------------------------

QString LWMemorizeStudyMethod::js_studySessionSummary() const
{
    qint64 learned = 0;
    qint64 memorized = 0;
    qint64 difficult = 0;
    for (const _LWMemorizedCardStats& record : m_statistics) {
        // Each flag adds 0 or 1. A card and its reversal have separate records and are counted as
        // two.
        learned += record.didJustLearn;
        memorized += record.didConfirmAsMemorized;
        difficult += record.isDifficultCard;
    }
    const qint64 cards = m_statistics.size();
    // Elapsed time since the session began, including pauses, and not the sum of the rating times.
    // The absolute value keeps it from going negative if the clock was set back meanwhile.
    const double seconds = std::fabs(double(m_startTime.msecsTo(environment().now())) / 1000.0);
    const LWStudyStringLookup& text = environment().localizedString;
    // Rounded to whole seconds: 90 seconds over 4 cards is 22.5 and gives 23. The cap keeps the
    // conversion to an integer within range, and no cards give 0 instead of a division by zero.
    const qint64 average = cards > 0 ? static_cast<qint64>(std::round(std::min(seconds, 1e12) / double(cards))) : 0;

    QJsonObject summary;
    summary[QStringLiteral("title")] = LWStudyFormat(
        LWStudyCountedText(text, QStringLiteral("StudySummaryMemTitleFormat"), cards), { cards, LWStudySessionDurationText(text, seconds) });
    summary[QStringLiteral("subtitle")] = LWStudyFormat(
        LWStudyCountedText(text, QStringLiteral("StudySummaryMemSubtitle"), average), { average });
    summary[QStringLiteral("justLearnedCount")] = learned;
    // Only a count of exactly 1 takes the singular text; 0 uses the plural one.
    summary[QStringLiteral("justLearnedTitle")] = text(learned == 1
            ? QStringLiteral("StudySummaryMemJustLearnedHTMLSingular")
            : QStringLiteral("StudySummaryMemJustLearnedHTML"));
    summary[QStringLiteral("difficultCount")] = difficult;
    summary[QStringLiteral("difficultTitle")] = text(difficult == 1 ? QStringLiteral("StudySummaryMemDifficultHTMLSingular")
                                                                    : QStringLiteral("StudySummaryMemDifficultHTML"));
    summary[QStringLiteral("memorizedCount")] = memorized;
    summary[QStringLiteral("memorizedTitle")] = text(memorized == 1
            ? QStringLiteral("StudySummaryMemMemorizedHTMLSingular")
            : QStringLiteral("StudySummaryMemMemorizedHTML"));
    return jsonText(summary);
}

QString LWMemorizeStudyMethod::js_statisticsForAllCards() const
{
    // The longest total over all records, including those of cards no longer in the list after a
    // change of direction, so the longest bar shown can stay below 100.
    qint64 longest = 0;
    for (const _LWMemorizedCardStats& record : m_statistics)
        longest = std::max(longest, record.totalSecondsStudied());
    // Never below 1, so the division further down is defined even with no records.
    const double scale = longest > 1 ? double(longest) : 1.0;
    const LWStudyStringLookup& text = environment().localizedString;

    QJsonArray entries;
    for (const std::shared_ptr<LWStudyCard>& card : m_cardsToStudy) {
        // Entries follow the current list order, and cards without a record are left out. An index
        // in this array is therefore not an index in the study list.
        const auto found = m_statistics.constFind(keyForCard(*card));
        if (found == m_statistics.constEnd())
            continue;
        const _LWMemorizedCardStats& record = *found;
        // The name is plain text going into an HTML format.
        const QString name
            = plainName(*card).value_or(QStringLiteral("#%1").arg(card->sequenceNumber())).toHtmlEscaped();
        const qint64 total = record.totalSecondsStudied();
        const qint64 times = record.studySessionTimesInSeconds.size();
        // Whole-number division drops the fraction: 10 seconds over 4 ratings give 2.
        const qint64 average = times > 0 ? total / times : 0;
        QJsonObject entry;
        entry[QStringLiteral("titleHTML")] = LWStudyFormat(text(QStringLiteral("StudySummaryMemIndividualCardTitleFormatHTML")),
            { name, LWStudyCardDurationText(text, total).toHtmlEscaped() });
        entry[QStringLiteral("subtitle")] = LWStudyFormat(
            LWStudyCountedText(text, QStringLiteral("StudySummaryMemIndividualCardSubtitleFormat"), times),
            { times, LWStudyDurationText(text, {}, {}, average) });
        // Percentage of the longest total: 30 seconds against a longest of 40 gives 75.
        entry[QStringLiteral("relativeTime")] = static_cast<qint64>(std::round(double(total) / scale * 100.0));
        entry[QStringLiteral("didJustLearn")] = record.didJustLearn;
        entry[QStringLiteral("isDifficult")] = record.isDifficultCard;
        entry[QStringLiteral("didConfirmAsMemorized")] = record.didConfirmAsMemorized;
        entries.append(entry);
    }
    return jsonText(entries);
}

// Each card gets an entry, unrated ones too, so the position of an entry is also the card's index
// for the other page methods, until the list is next rearranged.
QString LWMemorizeStudyMethod::js_cardTableOfContents() const
{
    QJsonArray entries;
    for (const std::shared_ptr<LWStudyCard>& card : m_cardsToStudy) {
        QJsonObject entry;
        entry[QStringLiteral("title")] = plainName(*card).value_or(QStringLiteral("Card"));
        entry[QStringLiteral("rating")] = currentRatingForCard(*card);
        entries.append(entry);
    }
    return jsonText(entries);
}

// The choices add up: a card is kept if it carries the flag of at least one chosen group, and an
// unrated card carries none. The session list is left as it is; the delegate receives the kept
// cards in their current order, even when there are none.
void LWMemorizeStudyMethod::js_startOverWithJustLearnedCards(bool justLearned, bool difficult, bool stillMemorized)
{
    LWStudyCardList kept;
    for (const std::shared_ptr<LWStudyCard>& card : m_cardsToStudy) {
        const _LWMemorizedCardStats& record = statisticsForCard(*card);
        if ((justLearned && record.didJustLearn) || (difficult && record.isDifficultCard)
            || (stillMemorized && record.didConfirmAsMemorized))
            kept.append(card);
    }
    if (delegate())
        delegate()->studyMethodStartOverWithCards(this, kept);
}

// The page asks the opposite question to the environment's setting, hence the negation.
bool LWMemorizeStudyMethod::js_disableAnimations() const
{
    return !environment().useAnimations();
}

// --- Page object ----------------------------------------------------------------------------------------

#define LW_WITH_METHOD(fallback)                                                                                       \
    const std::shared_ptr<LWMemorizeStudyMethod> m = method<LWMemorizeStudyMethod>();                                  \
    if (!m)                                                                                                            \
    return fallback

// Each slot starts with LW_WITH_METHOD, which declares `m` and returns the given fallback when the
// method is gone. It expands to several statements, so it belongs at the start of a function body.
// `m` is a shared pointer and keeps the method alive until the slot returns, even if a delegate
// lets go of it during the call.
QVariant LWMemorizeStudyMethodPageObject::cardAtIndex(const QJsonValue& index)
{
    LW_WITH_METHOD(QVariant());
    // An unreadable index becomes -1, which is outside any list, so the page gets the blank
    // record.
    return m->js_cardAtIndex(LWAbstractStudyMethodController::pageIndex(index).value_or(-1));
}

QVariant LWMemorizeStudyMethodPageObject::numberOfCards()
{
    LW_WITH_METHOD(QVariant());
    return m->js_numberOfCards();
}

QVariant LWMemorizeStudyMethodPageObject::numberOfCardsAnswered()
{
    LW_WITH_METHOD(QVariant());
    return m->js_numberOfCardsAnswered();
}

// The index stays optional here: an unreadable one reaches the method as absent and the rating is
// dropped, rather than landing on some other card.
void LWMemorizeStudyMethodPageObject::rateCardAsEasyAtIndexStudiedSeconds(
    const QJsonValue& index, const QJsonValue& seconds)
{
    LW_WITH_METHOD();
    m->js_rateCardAsEasyAtIndex(
        LWAbstractStudyMethodController::pageIndex(index), LWAbstractStudyMethodController::pageSeconds(seconds));
}

QVariant LWMemorizeStudyMethodPageObject::rateCardAsUnsureAtIndexStudiedSeconds(
    const QJsonValue& index, const QJsonValue& seconds)
{
    // The fallback is false, the same answer a refused index gets, so the page always receives a
    // boolean.
    LW_WITH_METHOD(false);
    return m->js_rateCardAsUnsureAtIndex(
        LWAbstractStudyMethodController::pageIndex(index), LWAbstractStudyMethodController::pageSeconds(seconds));
}

QVariant LWMemorizeStudyMethodPageObject::rateCardAsHardAtIndexStudiedSeconds(
    const QJsonValue& index, const QJsonValue& seconds)
{
    LW_WITH_METHOD(false);
    return m->js_rateCardAsHardAtIndex(
        LWAbstractStudyMethodController::pageIndex(index), LWAbstractStudyMethodController::pageSeconds(seconds));
}

// An unreadable index gives an invalid QVariant, since a number could be taken for a real
// position.
QVariant LWMemorizeStudyMethodPageObject::insertionIndexWhenRatingCardAsUnsureAtIndex(const QJsonValue& index)
{
    LW_WITH_METHOD(QVariant());
    const std::optional<qint64> i = LWAbstractStudyMethodController::pageIndex(index);
    return i ? QVariant(m->js_insertionIndexWhenRatingCardAsUnsureAtIndex(*i)) : QVariant();
}

QVariant LWMemorizeStudyMethodPageObject::insertionIndexWhenRatingCardAsHardAtIndex(const QJsonValue& index)
{
    LW_WITH_METHOD(QVariant());
    const std::optional<qint64> i = LWAbstractStudyMethodController::pageIndex(index);
    return i ? QVariant(m->js_insertionIndexWhenRatingCardAsHardAtIndex(*i)) : QVariant();
}

QVariant LWMemorizeStudyMethodPageObject::numberOfEasyCards()
{
    LW_WITH_METHOD(QVariant());
    return m->js_numberOfEasyCards();
}

QVariant LWMemorizeStudyMethodPageObject::numberOfUnsureCards()
{
    LW_WITH_METHOD(QVariant());
    return m->js_numberOfUnsureCards();
}

QVariant LWMemorizeStudyMethodPageObject::numberOfHardCards()
{
    LW_WITH_METHOD(QVariant());
    return m->js_numberOfHardCards();
}

QVariant LWMemorizeStudyMethodPageObject::numberOfUnratedCards()
{
    LW_WITH_METHOD(QVariant());
    return m->js_numberOfUnratedCards();
}

void LWMemorizeStudyMethodPageObject::shuffleCards(const QJsonValue& shuffle)
{
    LW_WITH_METHOD();
    m->js_shuffleCards(LWAbstractStudyMethodController::pageBool(shuffle));
}

void LWMemorizeStudyMethodPageObject::rearrangeCardsBasedOnStudyDirectionAndShuffle(
    const QJsonValue& direction, const QJsonValue& shuffle)
{
    LW_WITH_METHOD();
    m->js_rearrangeCardsBasedOnStudyDirection(LWAbstractStudyMethodController::pageText(direction).value_or(QString()),
        LWAbstractStudyMethodController::pageBool(shuffle));
}

// The answer is a string holding JSON and not an object; the same goes for the card record, the
// statistics and the table of contents.
QVariant LWMemorizeStudyMethodPageObject::studySessionSummary()
{
    LW_WITH_METHOD(QVariant());
    return m->js_studySessionSummary();
}

QVariant LWMemorizeStudyMethodPageObject::statisticsForAllCards()
{
    LW_WITH_METHOD(QVariant());
    return m->js_statisticsForAllCards();
}

// The arguments come in the order the name gives them: just learned, difficult, still memorised.
// Three booleans in a row can be swapped without a compiler error, so keep this order in step with
// js_startOverWithJustLearnedCards.
void LWMemorizeStudyMethodPageObject::startOverWithJustLearnedCardsDifficultCardsStillMemorizedCards(
    const QJsonValue& justLearned, const QJsonValue& difficult, const QJsonValue& stillMemorized)
{
    LW_WITH_METHOD();
    m->js_startOverWithJustLearnedCards(LWAbstractStudyMethodController::pageBool(justLearned),
        LWAbstractStudyMethodController::pageBool(difficult), LWAbstractStudyMethodController::pageBool(stillMemorized));
}

QVariant LWMemorizeStudyMethodPageObject::cardTableOfContents()
{
    LW_WITH_METHOD(QVariant());
    return m->js_cardTableOfContents();
}

QVariant LWMemorizeStudyMethodPageObject::disableAnimations()
{
    LW_WITH_METHOD(QVariant());
    return m->js_disableAnimations();
}
