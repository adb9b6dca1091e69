/*
 * Describes the test record classes to the record format and gives their properties the tag
 * numbers used on the wire. Each rvClassInfo builds its description on the first call and returns
 * that same object afterwards, so the schema constructors can hold its address and need no set-up
 * order. A property is tied together by its name: the string registered with the class is the one
 * a schema maps to a number. Those numbers appear as bytes in the tests' hex streams, so changing
 * one here breaks the expected bytes there. Two helpers convert between bytes and spaced hex text.
 */
#include "RVTestFixtures.h"

// The identifier is registered on the base class, and LWCardsTestSchema gives it no tag of its
// own.
const rv::ClassInfo& LWCard::rvClassInfo()
{
    // A local static is initialized once even if several threads arrive together, and its address
    // stays valid until the program ends.
    static const rv::ClassInfo info
        = rv::ClassBuilder<LWCard>(QStringLiteral("LWCard"))
              .property(QStringLiteral("identifier"), &LWCard::identifier, &LWCard::setIdentifier)
              .build();
    return info;
}

const rv::ClassInfo& LWStudyStats::rvClassInfo()
{
    static const rv::ClassInfo info
        = rv::ClassBuilder<LWStudyStats>(QStringLiteral("LWStudyStats"))
              .property(QStringLiteral("lastStudied"), &LWStudyStats::lastStudied, &LWStudyStats::setLastStudied)
              .property(QStringLiteral("pastResultsBinaryData"), &LWStudyStats::pastResultsBinaryData,
                  &LWStudyStats::setPastResultsBinaryData)
              .build();
    return info;
}

const rv::ClassInfo& LWStudyCard::rvClassInfo()
{
    static const rv::ClassInfo info
        = rv::ClassBuilder<LWStudyCard>(QStringLiteral("LWStudyCard"))
              .property(QStringLiteral("top"), &LWStudyCard::top, &LWStudyCard::setTop)
              .property(QStringLiteral("bottom"), &LWStudyCard::bottom, &LWStudyCard::setBottom)
              .property(QStringLiteral("studyStats"), &LWStudyCard::studyStats, &LWStudyCard::setStudyStats)
              .property(QStringLiteral("reverseStudyStats"), &LWStudyCard::reverseStudyStats,
                  &LWStudyCard::setReverseStudyStats)
              .build();
    return info;
}

// The cards are registered as a mutable array, in step with the mutable-array mapping the schema
// uses for tag 15.
const rv::ClassInfo& LWTopicCard::rvClassInfo()
{
    static const rv::ClassInfo info
        = rv::ClassBuilder<LWTopicCard>(QStringLiteral("LWTopicCard"))
              .property(QStringLiteral("title"), &LWTopicCard::title, &LWTopicCard::setTitle)
              .mutableArray(QStringLiteral("cards"), &LWTopicCard::cards, &LWTopicCard::setCards)
              .build();
    return info;
}

// A link's next is another link, which lets tests nest one class to a chosen depth. Two levels are
// 0B 0A 00 00 00: the next tag, an inner link with a zero-length label and its end byte, then the
// outer end byte.
const rv::ClassInfo& LWChainLink::rvClassInfo()
{
    static const rv::ClassInfo info
        = rv::ClassBuilder<LWChainLink>(QStringLiteral("LWChainLink"))
              .property(QStringLiteral("label"), &LWChainLink::label, &LWChainLink::setLabel)
              .property(QStringLiteral("next"), &LWChainLink::next, &LWChainLink::setNext)
              .build();
    return info;
}

const rv::ClassInfo& LWAllKinds::rvClassInfo()
{
    using C = LWAllKinds;
    // The fields are public members, so a member pointer serves as the getter and assignTo makes
    // the matching setter from the same pointer.
    static const rv::ClassInfo info
        = rv::ClassBuilder<C>(QStringLiteral("LWAllKinds"))
              .property(QStringLiteral("text"), &C::text, assignTo<&C::text>())
              .array(QStringLiteral("words"), &C::words, assignTo<&C::words>())
              .mutableArray(QStringLiteral("things"), &C::things, assignTo<&C::things>())
              .property(QStringLiteral("ratio"), &C::ratio, assignTo<&C::ratio>())
              .property(QStringLiteral("smallRatio"), &C::smallRatio, assignTo<&C::smallRatio>())
              .property(QStringLiteral("count"), &C::count, assignTo<&C::count>())
              .property(QStringLiteral("smallCount"), &C::smallCount, assignTo<&C::smallCount>())
              .property(QStringLiteral("size"), &C::size, assignTo<&C::size>())
              .property(QStringLiteral("smallSize"), &C::smallSize, assignTo<&C::smallSize>())
              .property(QStringLiteral("tinyCount"), &C::tinyCount, assignTo<&C::tinyCount>())
              .property(QStringLiteral("oneByte"), &C::oneByte, assignTo<&C::oneByte>())
              .property(QStringLiteral("direction"), &C::direction, assignTo<&C::direction>())
              .property(QStringLiteral("when"), &C::when, assignTo<&C::when>())
              .property(QStringLiteral("enabled"), &C::enabled, assignTo<&C::enabled>())
              .property(QStringLiteral("blob"), &C::blob, assignTo<&C::blob>())
              .property(QStringLiteral("anything"), &C::anything, assignTo<&C::anything>())
              .property(QStringLiteral("nestedText"), &C::nestedText, assignTo<&C::nestedText>())
              .build();
    return info;
}

// One run of numbers is shared by the three classes, because a record carries no class name: a
// leading 0E makes a topic and a leading 0A a study card. A tag must therefore belong to one
// property of one class within a schema.
LWCardsTestSchema::LWCardsTestSchema()
{
    mapNSStringProperty(QStringLiteral("top"), 10, &LWStudyCard::rvClassInfo());
    mapNSStringProperty(QStringLiteral("bottom"), 11, &LWStudyCard::rvClassInfo());
    mapObjectProperty(QStringLiteral("studyStats"), 12, &LWStudyCard::rvClassInfo());
    mapObjectProperty(QStringLiteral("reverseStudyStats"), 13, &LWStudyCard::rvClassInfo());
    mapNSStringProperty(QStringLiteral("title"), 14, &LWTopicCard::rvClassInfo());
    mapNSMutableArrayProperty(QStringLiteral("cards"), 15, &LWTopicCard::rvClassInfo());
    mapNSDateWithSecondsPrecisionProperty(QStringLiteral("lastStudied"), 16, &LWStudyStats::rvClassInfo());
    mapNSDataProperty(QStringLiteral("pastResultsBinaryData"), 17, &LWStudyStats::rvClassInfo());
}

// Tags are local to a schema, so 10 and 11 are used again here. The byte 0A is a link's label in
// this schema and a card's top in the one above.
LWChainTestSchema::LWChainTestSchema()
{
    mapNSStringProperty(QStringLiteral("label"), 10, &LWChainLink::rvClassInfo());
    mapObjectProperty(QStringLiteral("next"), 11, &LWChainLink::rvClassInfo());
}

// The tags follow their own order, not that of registration: things is registered third but has
// tag 16. Fifteen of the seventeen registered properties get a tag here; tinyCount and oneByte do
// not.
LWAllKindsTestSchema::LWAllKindsTestSchema()
{
    const rv::ClassInfo* c = &LWAllKinds::rvClassInfo();
    mapNSStringProperty(QStringLiteral("text"), 10, c);
    mapNSArrayProperty(QStringLiteral("words"), 11, c);
    mapDoubleProperty(QStringLiteral("ratio"), 12, c);
    mapNSIntegerProperty(QStringLiteral("count"), 13, c);
    mapNSUIntegerProperty(QStringLiteral("size"), 14, c);
    mapNSDateWithSecondsPrecisionProperty(QStringLiteral("when"), 15, c);
    mapNSMutableArrayProperty(QStringLiteral("things"), 16, c);
    mapObjectProperty(QStringLiteral("anything"), 17, c);
    mapBOOLProperty(QStringLiteral("enabled"), 18, c);
    mapNSDataProperty(QStringLiteral("blob"), 19, c);
    mapDoubleProperty(QStringLiteral("smallRatio"), 20, c);
    mapNSIntegerProperty(QStringLiteral("smallCount"), 21, c);
    mapNSUIntegerProperty(QStringLiteral("smallSize"), 22, c);
    mapNSIntegerProperty(QStringLiteral("direction"), 23, c);
    mapObjectProperty(QStringLiteral("nestedText"), 24, c);
}

// Spaces are there for readability, so "0A 01 51" gives three bytes. QByteArray::fromHex skips
// characters that are not hex digits, so a typing mistake in a test changes the bytes without an
// error.
QByteArray hexBytes(const char* spaced)
{
    return QByteArray::fromHex(QByteArray(spaced).replace(' ', QByteArray()));
}

// Writes upper-case pairs separated by single spaces, the form hexBytes reads, so output from a
// failed comparison can be pasted back into a test.
QString hexOf(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toHex(' ').toUpper());
}
