#pragma once
// LWMemorizeStudyMethod: studying by memorising: the page shows a card's question, reveals its answer,
// and the user rates it easy, unsure or hard. Easy leaves the card where it is; unsure shows it again
// 7 cards later and hard 3 cards later (or, near the end of the list, earlier, wrapping around).
//
// The session list (cardsToStudy) holds study cards and reversed proxies (LWReversedStudyCard) in the
// order the page shows them; a card is known by its key (primaryKey, negated for a proxy), so a card
// and its reversal are two entries with separate ratings and records. Each rating lands on the card's
// statistics (rate: 1 easy, 3 unsure, 2 hard; a proxy rates its card's reverse statistics) and is
// reported to the delegate, which marks the document changed.
//
// Session records (_LWMemorizedCardStats) are made at a card's first rating in the session, before
// the rating reaches the card, so "never studied before this session" reads the card as it was.
//
// Ownership, threads: see LWAbstractStudyMethodController.

#include "LWAbstractStudyMethodController.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>

class LWCoverStyle;

// The session record of one card.
struct _LWMemorizedCardStats {
    bool wasNeverStudiedBeforeThisSession = false;
    bool didJustLearn = false;
    bool didConfirmAsMemorized = false;
    bool isDifficultCard = false;
    QList<qint64> studySessionTimesInSeconds;

    qint64 totalSecondsStudied() const;
};

class LWMemorizeStudyMethod : public LWAbstractStudyMethodController {
public:
    LWMemorizeStudyMethod(const LWStudyCardList& cards, qint64 studyDirection,
        std::shared_ptr<LWCoverStyle> coverStyle, std::shared_ptr<LWCUserDocumentSettings> userDocumentSettings,
        LWStudyMethodEnvironment environment = LWStudyMethodEnvironment::standard());

    // Repeat distances of unsure and hard ratings.
    static constexpr qint64 kUnsureRepeatDistance = 7;
    static constexpr qint64 kHardRepeatDistance = 3;

    const std::shared_ptr<LWCoverStyle>& coverStyle() const { return m_coverStyle; }
    const LWStudyCardList& cardsToStudy() const { return m_cardsToStudy; }
    const QSet<qint64>& cardsRatedEasy() const { return m_cardsRatedEasy; }
    const QSet<qint64>& cardsRatedUnsure() const { return m_cardsRatedUnsure; }
    const QSet<qint64>& cardsRatedHard() const { return m_cardsRatedHard; }
    const QHash<qint64, _LWMemorizedCardStats>& statisticsByCardPrimaryKey() const { return m_statistics; }
    const QDateTime& startTime() const { return m_startTime; }

    std::shared_ptr<LWStudyCard> studyCardAtIndex(qint64 index) const override;
    std::optional<QString> contentHTML() const override;
    QString bodyCSSClassName() const override { return QStringLiteral("memorize"); }
    QString documentReadyJavaScript() const override { return QStringLiteral("window.MemorizeStudyMethod.setup()"); }
    QString studyMethodType() const override { return QStringLiteral("memorize"); }
    std::unique_ptr<QObject> makePageObject() override;
    // The memorise and typing pages start each session when asked (study.js, LWStudyCards).
    bool keepsStudyPageAcrossSessions() const override { return true; }
    // The number of cards, the direction, the animations and the record of the first card.
    std::optional<QJsonObject> pageSessionStart() const override;

    // The key under which a card's ratings and record are kept.
    static qint64 keyForCard(const LWStudyCard& card);
    // Where a card at `index` goes when it is to be shown again `distance` cards later, in a list of
    // `count` entries, and whether the page then finds the next card at index + 1 (true) or at index.
    static qint64 insertionIndexForCardAtIndex(qint64 index, qint64 distance, qint64 count, bool* shouldAdvance);

    // --- Page methods
    QString js_cardAtIndex(qint64 index) const;
    // The record js_cardAtIndex gives as JSON text.
    QJsonObject cardRecordAtIndex(qint64 index) const;
    qint64 js_numberOfCards() const { return m_cardsToStudy.size(); }
    qint64 js_numberOfCardsAnswered() const { return 0; }
    void js_rateCardAsEasyAtIndex(std::optional<qint64> index, qint64 seconds);
    bool js_rateCardAsUnsureAtIndex(std::optional<qint64> index, qint64 seconds);
    bool js_rateCardAsHardAtIndex(std::optional<qint64> index, qint64 seconds);
    qint64 js_insertionIndexWhenRatingCardAsUnsureAtIndex(qint64 index) const;
    qint64 js_insertionIndexWhenRatingCardAsHardAtIndex(qint64 index) const;
    qint64 js_numberOfEasyCards() const { return m_cardsRatedEasy.size(); }
    qint64 js_numberOfUnsureCards() const { return m_cardsRatedUnsure.size(); }
    qint64 js_numberOfHardCards() const { return m_cardsRatedHard.size(); }
    qint64 js_numberOfUnratedCards() const;
    void js_shuffleCards(bool shuffle);
    void js_rearrangeCardsBasedOnStudyDirection(const QString& direction, bool shuffle);
    QString js_studySessionSummary() const;
    QString js_statisticsForAllCards() const;
    void js_startOverWithJustLearnedCards(bool justLearned, bool difficult, bool stillMemorized);
    QString js_cardTableOfContents() const;
    bool js_disableAnimations() const;

protected:
    // Subclasses with page objects of their own publish these methods too.
    std::weak_ptr<LWAbstractStudyMethodController> weakSelf() { return weak_from_this(); }

private:
    bool isInList(std::optional<qint64> index) const
    {
        return index && *index >= 0 && *index < m_cardsToStudy.size();
    }
    LWStudyCardList pickCardsToStudy(qint64 direction, bool shuffle) const;
    std::optional<QString> topicCrumbsForCard(const std::shared_ptr<LWStudyCard>& card) const;
    bool repeatCardAtIndex(qint64 index, qint64 distance);
    _LWMemorizedCardStats& statisticsForCard(const LWStudyCard& card);
    QString currentRatingForCard(const LWStudyCard& card) const;
    bool rateCardAsUnsureOrHard(std::optional<qint64> index, qint64 seconds, bool hard);

    std::shared_ptr<LWCoverStyle> m_coverStyle;
    LWStudyCardList m_cardsToStudy;
    QSet<qint64> m_cardsRatedEasy;
    QSet<qint64> m_cardsRatedUnsure;
    QSet<qint64> m_cardsRatedHard;
    QHash<qint64, _LWMemorizedCardStats> m_statistics;
    QDateTime m_startTime;
};

// The page object of the memorise method: the page names of its js_ members.
class LWMemorizeStudyMethodPageObject : public LWAbstractStudyMethodPageObject {
    Q_OBJECT
public:
    using LWAbstractStudyMethodPageObject::LWAbstractStudyMethodPageObject;

public slots:
    QVariant cardAtIndex(const QJsonValue& index);
    QVariant numberOfCards();
    QVariant numberOfCardsAnswered();
    void rateCardAsEasyAtIndexStudiedSeconds(const QJsonValue& index, const QJsonValue& seconds);
    QVariant rateCardAsUnsureAtIndexStudiedSeconds(const QJsonValue& index, const QJsonValue& seconds);
    QVariant rateCardAsHardAtIndexStudiedSeconds(const QJsonValue& index, const QJsonValue& seconds);
    QVariant insertionIndexWhenRatingCardAsUnsureAtIndex(const QJsonValue& index);
    QVariant insertionIndexWhenRatingCardAsHardAtIndex(const QJsonValue& index);
    QVariant numberOfEasyCards();
    QVariant numberOfUnsureCards();
    QVariant numberOfHardCards();
    QVariant numberOfUnratedCards();
    void shuffleCards(const QJsonValue& shuffle);
    void rearrangeCardsBasedOnStudyDirectionAndShuffle(const QJsonValue& direction, const QJsonValue& shuffle);
    QVariant studySessionSummary();
    QVariant statisticsForAllCards();
    void startOverWithJustLearnedCardsDifficultCardsStillMemorizedCards(
        const QJsonValue& justLearned, const QJsonValue& difficult, const QJsonValue& stillMemorized);
    QVariant cardTableOfContents();
    QVariant disableAnimations();
};
