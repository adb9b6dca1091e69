#pragma once
// LWCard: the base of the cards of a deck. Cards form a tree: study cards (a question and an answer,
// both HTML) and topic cards (a title over child cards, nested to any depth). LWReversedStudyCard shows a
// study card in the reverse direction.
//
// Every card has a primary key within its deck (0 is the cover card; real cards get 1 upward from the
// deck; a reversed proxy carries its card's key negated), an optional legacy identifier (old deck stores
// and shared-deck JSON), and a history of its earlier versionstamps (at most 25, oldest first), which is
// neither stored in documents nor copied.
//
// Cards are held by std::shared_ptr and compared by identity; copy() makes a new card of the same class.
// A topic card owns its child list; a study card its two statistics objects. A card tree is used by one
// thread at a time (the main thread, or the background task that builds a deck before handing it over).
//
// Change stamps (LWChangeStamp.h): every setter of a property that documents store gives the card a
// fresh stamp, so that a save can tell the cards it has to encode again from those it encoded before.

#include "LWChangeStamp.h"
#include "RVObject.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <limits>
#include <memory>
#include <optional>

class LWCard;
using LWCardList = QList<std::shared_ptr<LWCard>>;

class LWCard : public rv::Object {
public:
    // The most versionstamps a card remembers.
    static constexpr qsizetype kMaxVersionHistory = 25;

    LWCard();
    ~LWCard() override;
    LWCard(const LWCard&) = delete;
    LWCard& operator=(const LWCard&) = delete;

    qint64 primaryKey() const { return m_primaryKey != kHeldApart ? m_primaryKey : m_rarities->primaryKey; }
    void setPrimaryKey(qint64 primaryKey) { setPacked(m_primaryKey, primaryKey, &Rarities::primaryKey); }
    const std::optional<QString>& legacyIdentifier() const;
    void setLegacyIdentifier(std::optional<QString> identifier);
    const QStringList& versionHistory() const;
    // Replaces the history, as a deck file that stores it is read (the newest kMaxVersionHistory kept).
    void setVersionHistory(QStringList history);

    // "c" followed by the decimal key: the element id of the card in card pages ("c0" is the cover).
    QString primaryKeyAsString() const;
    // The key of such a text: the first character is dropped and the leading decimal integer of the
    // rest is read (0 when there is none). Texts of one character or less give 0.
    static qint64 primaryKeyFromString(const QString& text);

    virtual bool isTopicCard() const { return false; }
    virtual bool isStudyCard() const { return false; }

    // A digest of the card's contents; nothing when the card has no contents to digest.
    virtual std::optional<QString> versionstamp() const = 0;
    // Appends the current versionstamp when there is one and it differs from the latest entry, then keeps
    // only the newest kMaxVersionHistory entries.
    void recordVersionIfNeeded();

    // The class and address of the card followed by " primary key: " and the key, for logs.
    QString description() const;

    // The child list of a topic card; nullptr for every other card.
    virtual const LWCardList* cards() const { return nullptr; }

    // A new card of the same class (see each class for what is copied).
    std::shared_ptr<LWCard> copy() const { return makeCopy(); }

    // The card's change stamp: new whenever a stored property changes (a study card's sides and
    // statistics, the statistics' own changes included; a topic's title, and its child list when set
    // as a whole). Keys, sequence numbers and version histories are not stored and leave it alone. A
    // topic's stamp does not cover its children, nor edits of its list through mutableCards(): whoever
    // needs those walks the tree.
    virtual quint64 changeStamp() const { return m_changeStamp; }
    // The stamp of the card's own stored properties only (its sides or title, and which statistics it
    // holds), without the statistics' own changes. One object's stamp: equal means unchanged, whatever
    // thread changed it (LWChangeStamp.h).
    quint64 ownChangeStamp() const { return m_changeStamp; }
    // Asks the processor to load what changeStamp() reads beyond the card itself, ahead of a walk
    // that compares the stamps of many cards (only a hint: nothing is read or changed).
    virtual void prefetchChangeStamp() const { }

protected:
    // Memory: a big deck holds a million cards, so numbers that fit 32 bits in practice (keys,
    // sequence numbers) are held in 32 bits, and only a value that does not fit is held apart, with
    // the rarities (kHeldApart in its place).
    static constexpr qint32 kHeldApart = std::numeric_limits<qint32>::min();
    // What few cards have (cards of old deck stores, numbers beyond 32 bits): kept apart, so that the
    // many cards without them pay one pointer.
    struct Rarities {
        std::optional<QString> legacyIdentifier;
        QStringList versionHistory;
        qint64 primaryKey = 0;
        qint64 sequenceNumber = 0;
    };
    Rarities& rarities();
    const Rarities& heldApart() const { return *m_rarities; }
    // Sets a packed number: in place when it fits, else held apart in `apart` of the rarities.
    void setPacked(qint32& packed, qint64 value, qint64 Rarities::* apart)
    {
        if (value > kHeldApart && value <= std::numeric_limits<qint32>::max()) {
            packed = qint32(value);
            return;
        }
        rarities().*apart = value;
        packed = kHeldApart;
    }

    virtual std::shared_ptr<LWCard> makeCopy() const = 0;
    // Gives the card a fresh change stamp; every setter of a stored property calls it.
    void noteChange() { m_changeStamp = lwNextChangeStamp(); }

private:
    quint64 m_changeStamp = lwNextChangeStamp();
    std::unique_ptr<Rarities> m_rarities;
    // Last, so that a subclass may place a 32-bit member of its own in the padding after it.
    qint32 m_primaryKey = 0;
};
