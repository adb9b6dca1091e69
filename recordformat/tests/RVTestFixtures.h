#pragma once
// Small record classes and schemas for the record-format tests, shaped like the deck model's cards:
// a card base class, study cards with statistics, topic cards holding cards, plus a self-nesting chain
// link and a class with one property of every kind.

#include "LWTestPrinters.h"
#include "RVClassBuilder.h"
#include "RVDocumentSchema.h"

#include <QList>
#include <ostream>

class LWCard : public rv::Object {
public:
    const std::optional<QString>& identifier() const { return m_identifier; }
    void setIdentifier(std::optional<QString> value) { m_identifier = std::move(value); }
    static const rv::ClassInfo& rvClassInfo();

private:
    std::optional<QString> m_identifier;
};

class LWStudyStats : public rv::Object {
public:
    const std::optional<QDateTime>& lastStudied() const { return m_lastStudied; }
    void setLastStudied(std::optional<QDateTime> value) { m_lastStudied = std::move(value); }
    const std::optional<QByteArray>& pastResultsBinaryData() const { return m_pastResults; }
    void setPastResultsBinaryData(std::optional<QByteArray> value) { m_pastResults = std::move(value); }
    static const rv::ClassInfo& rvClassInfo();

private:
    std::optional<QDateTime> m_lastStudied;
    std::optional<QByteArray> m_pastResults;
};

class LWStudyCard : public LWCard {
public:
    const std::optional<QString>& top() const { return m_top; }
    void setTop(std::optional<QString> value) { m_top = std::move(value); }
    const std::optional<QString>& bottom() const { return m_bottom; }
    void setBottom(std::optional<QString> value) { m_bottom = std::move(value); }
    const std::shared_ptr<LWStudyStats>& studyStats() const { return m_studyStats; }
    void setStudyStats(std::shared_ptr<LWStudyStats> value) { m_studyStats = std::move(value); }
    const std::shared_ptr<LWStudyStats>& reverseStudyStats() const { return m_reverseStudyStats; }
    void setReverseStudyStats(std::shared_ptr<LWStudyStats> value) { m_reverseStudyStats = std::move(value); }
    static const rv::ClassInfo& rvClassInfo();

private:
    std::optional<QString> m_top;
    std::optional<QString> m_bottom;
    std::shared_ptr<LWStudyStats> m_studyStats;
    std::shared_ptr<LWStudyStats> m_reverseStudyStats;
};

// Derived from a mapped class but not mapped itself.
class LWReversedStudyCard : public LWStudyCard { };

class LWTopicCard : public LWCard {
public:
    const std::optional<QString>& title() const { return m_title; }
    void setTitle(std::optional<QString> value) { m_title = std::move(value); }
    const QList<std::shared_ptr<LWCard>>& cards() const { return m_cards; }
    void setCards(QList<std::shared_ptr<LWCard>> value) { m_cards = std::move(value); }
    static const rv::ClassInfo& rvClassInfo();

private:
    std::optional<QString> m_title;
    QList<std::shared_ptr<LWCard>> m_cards;
};

// Nests through an object property: each level of a chain costs one byte.
class LWChainLink : public rv::Object {
public:
    const std::optional<QString>& label() const { return m_label; }
    void setLabel(std::optional<QString> value) { m_label = std::move(value); }
    const std::shared_ptr<LWChainLink>& next() const { return m_next; }
    void setNext(std::shared_ptr<LWChainLink> value) { m_next = std::move(value); }
    static const rv::ClassInfo& rvClassInfo();

private:
    std::optional<QString> m_label;
    std::shared_ptr<LWChainLink> m_next;
};

// One property of each declared kind, for mapping checks and value encodings.
class LWAllKinds : public rv::Object {
public:
    enum class Direction : qint64 { Forward = 0, Backward = 1 };

    std::optional<QString> text;
    std::optional<QList<QString>> words;
    QList<rv::Value> things;
    double ratio = 0;
    float smallRatio = 0;
    qint64 count = 0;
    qint32 smallCount = 0;
    quint64 size = 0;
    quint32 smallSize = 0;
    qint16 tinyCount = 0;
    signed char oneByte = 0;
    Direction direction = Direction::Forward;
    std::optional<QDateTime> when;
    bool enabled = false;
    std::optional<QByteArray> blob;
    rv::Value anything;
    std::optional<QString> nestedText; // a string mapped as a nested object
    static const rv::ClassInfo& rvClassInfo();
};

// The cards schema of the deck model: tags 10 to 17 in this order.
class LWCardsTestSchema : public RVDocumentSchema {
public:
    LWCardsTestSchema();
};

// LWChainLink: 10 label, 11 next.
class LWChainTestSchema : public RVDocumentSchema {
public:
    LWChainTestSchema();
};

// LWAllKinds: 10 text, 11 words, 12 ratio, 13 count, 14 size, 15 when, 16 things, 17 anything,
// 18 enabled, 19 blob, 20 smallRatio, 21 smallCount, 22 smallSize, 23 direction, 24 nestedText.
class LWAllKindsTestSchema : public RVDocumentSchema {
public:
    LWAllKindsTestSchema();
};

// Test helpers.
// A setter for a public data member.
template <auto Member> auto assignTo()
{
    return [](auto& object, auto value) { object.*Member = std::move(value); };
}
// How every decoding failure's message begins.
inline const QString kParsing = QStringLiteral("Error parsing binary data: ");
QByteArray hexBytes(const char* spaced); // "0E 03 61" -> bytes
QString hexOf(const QByteArray& bytes); // bytes -> "0E 03 61"
