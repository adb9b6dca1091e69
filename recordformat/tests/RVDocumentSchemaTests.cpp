// Mapping properties to tags: the checks that stop the process, what they accept, and the next free tag.

#include "RVTestFixtures.h"

#include <gtest/gtest.h>

namespace {

// Reaches the private mapping path with a raw type number.
class RawTypeSchema : public RVDocumentSchema {
public:
    // The named mapping methods each stand for one type, so a number such as 10, outside
    // RVTagType, can only be tried through this call.
    void mapRaw(const QString& name, quint64 type, quint8 tag, const rv::ClassInfo* cls)
    {
        _mappProperty(name, type, tag, cls);
    }
};

// EXPECT_DEATH takes an extended regular expression; the messages contain its special characters.
std::string literal(const QString& text)
{
    // Puts a backslash before each special character: "LWStudyCard.nope" becomes
    // "LWStudyCard\.nope". Unescaped, the dot would match any character and the parentheses or "*"
    // of a message would change the pattern's meaning.
    std::string out;
    for (const char c : text.toStdString()) {
        if (std::string_view(".[]{}()\\*+?^$|").find(c) != std::string_view::npos)
            out.push_back('\\');
        out.push_back(c);
    }
    return out;
}

const rv::ClassInfo* studyCard()
{
    return &LWStudyCard::rvClassInfo();
}
const rv::ClassInfo* topicCard()
{
    return &LWTopicCard::rvClassInfo();
}
const rv::ClassInfo* allKinds()
{
    return &LWAllKinds::rvClassInfo();
}

// EXPECT_DEATH runs the statement in a child process and matches the pattern against what that
// process wrote to stderr. Each case therefore builds its own schema inside its lambda, and
// nothing it maps reaches the next case. The suite name ends in DeathTest so that GoogleTest runs
// it ahead of the other suites.
TEST(RVDocumentSchemaMappingDeathTest, ProgrammingErrorsLogTheMessageAndStop)
{
    struct Case {
        const char* label;
        std::function<void()> map;
        QString message;
    };
    // The number in a type message is the type that was asked for, as numbered in RVTagType, not
    // the type the property has. An inherited property and an unknown one get this same message,
    // since a mapping accepts only what the given class itself declares.
    const std::vector<Case> cases = {
        { "missing name", [] { RVDocumentSchema().mapNSStringProperty(QString(), 10, studyCard()); },
            QStringLiteral("ERROR: Property name and entity class are required") },
        { "missing class", [] { RVDocumentSchema().mapNSStringProperty(QStringLiteral("top"), 10, nullptr); },
            QStringLiteral("ERROR: Property name and entity class are required") },
        { "reserved tag", [] { RVDocumentSchema().mapNSStringProperty(QStringLiteral("top"), 9, studyCard()); },
            QStringLiteral("ERROR: The tag '9' is within the range of reserved tags and cannot be used for: "
                           "LWStudyCard/top") },
        { "duplicate tag across classes",
            [] {
                // Tags are unique within a whole schema, not within a class: 12 is taken by one
                // class and then refused for the other. The message names the earlier owner first.
                RVDocumentSchema schema;
                schema.mapObjectProperty(QStringLiteral("studyStats"), 12, studyCard());
                schema.mapNSStringProperty(QStringLiteral("title"), 12, topicCard());
            },
            QStringLiteral("ERROR: The tag '12' is already defined for: LWStudyCard/studyStats and cannot be used "
                           "for: LWTopicCard/title") },
        { "inherited property",
            [] { RVDocumentSchema().mapNSStringProperty(QStringLiteral("identifier"), 10, studyCard()); },
            QStringLiteral("ERROR: The property 'LWStudyCard.identifier' is not of type: 0!") },
        { "unknown property", [] { RVDocumentSchema().mapNSStringProperty(QStringLiteral("nope"), 10, studyCard()); },
            QStringLiteral("ERROR: The property 'LWStudyCard.nope' is not of type: 0!") },
        { "mutable array as array",
            [] { RVDocumentSchema().mapNSArrayProperty(QStringLiteral("cards"), 15, topicCard()); },
            QStringLiteral("ERROR: The property 'LWTopicCard.cards' is not of type: 1!") },
        { "array as mutable array",
            [] { RVDocumentSchema().mapNSMutableArrayProperty(QStringLiteral("words"), 11, allKinds()); },
            QStringLiteral("ERROR: The property 'LWAllKinds.words' is not of type: 6!") },
        { "16-bit integer",
            [] { RVDocumentSchema().mapNSIntegerProperty(QStringLiteral("tinyCount"), 10, allKinds()); },
            QStringLiteral("ERROR: The property 'LWAllKinds.tinyCount' is not of type: 3!") },
        { "one-byte value as Boolean",
            [] { RVDocumentSchema().mapBOOLProperty(QStringLiteral("oneByte"), 10, allKinds()); },
            QStringLiteral("ERROR: The property 'LWAllKinds.oneByte' is not of type: 8!") },
        { "signed as unsigned",
            [] { RVDocumentSchema().mapNSUIntegerProperty(QStringLiteral("count"), 10, allKinds()); },
            QStringLiteral("ERROR: The property 'LWAllKinds.count' is not of type: 4!") },
        { "number as object", [] { RVDocumentSchema().mapObjectProperty(QStringLiteral("ratio"), 10, allKinds()); },
            QStringLiteral("ERROR: The property 'LWAllKinds.ratio' is not of type: 7!") },
        { "string as data", [] { RVDocumentSchema().mapNSDataProperty(QStringLiteral("text"), 10, allKinds()); },
            QStringLiteral("ERROR: The property 'LWAllKinds.text' is not of type: 9!") },
        { "type outside 0 to 9", [] { RawTypeSchema().mapRaw(QStringLiteral("text"), 10, 10, allKinds()); },
            QStringLiteral("ERROR: The property 'LWAllKinds.text' is not of type: 10!") },
        { "wrapped next tag",
            [] {
                // Tag 255 can be mapped, but the next tag after it no longer fits a quint8 and
                // becomes 0. That value is handed on without complaint, and only the second
                // mapping stops the process, because 0 is reserved.
                RVDocumentSchema schema;
                schema.mapNSStringProperty(QStringLiteral("text"), 255, allKinds());
                schema.mapNSArrayProperty(
                    QStringLiteral("words"), schema.nextAvailableTag_useForTransientDocumentsOnly(), allKinds());
            },
            QStringLiteral("ERROR: The tag '0' is within the range of reserved tags and cannot be used for: "
                           "LWAllKinds/words") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The pattern is searched for within the output, so a logger may put other text before or
        // after the message.
        EXPECT_DEATH(c.map(), literal(c.message));
    }
}

TEST(RVDocumentSchemaMappingTest, AcceptsTheDeclaredTypesOfEachMapping)
{
    // The mapping methods share one signature, so a member pointer lets each row name the method
    // under test next to the type it must record.
    struct Case {
        const char* property;
        RVTagType type;
        void (RVDocumentSchema::*map)(const QString&, quint8, const rv::ClassInfo*);
    };
    // The properties "text", "words" and "blob" appear twice: they can be mapped by their own type
    // or as objects, and the definition keeps the type of the method used. "ratio" is accepted as
    // a double here, while the death test shows it refused as an object.
    const Case cases[] = {
        { "text", RVTagType::String, &RVDocumentSchema::mapNSStringProperty },
        { "words", RVTagType::Array, &RVDocumentSchema::mapNSArrayProperty },
        { "ratio", RVTagType::Double, &RVDocumentSchema::mapDoubleProperty },
        { "smallRatio", RVTagType::Double, &RVDocumentSchema::mapDoubleProperty },
        { "count", RVTagType::SignedInteger, &RVDocumentSchema::mapNSIntegerProperty },
        { "smallCount", RVTagType::SignedInteger, &RVDocumentSchema::mapNSIntegerProperty },
        { "direction", RVTagType::SignedInteger, &RVDocumentSchema::mapNSIntegerProperty },
        { "size", RVTagType::UnsignedInteger, &RVDocumentSchema::mapNSUIntegerProperty },
        { "smallSize", RVTagType::UnsignedInteger, &RVDocumentSchema::mapNSUIntegerProperty },
        { "when", RVTagType::DateWithSecondsPrecision, &RVDocumentSchema::mapNSDateWithSecondsPrecisionProperty },
        { "things", RVTagType::MutableArray, &RVDocumentSchema::mapNSMutableArrayProperty },
        { "anything", RVTagType::Object, &RVDocumentSchema::mapObjectProperty },
        { "text", RVTagType::Object, &RVDocumentSchema::mapObjectProperty },
        { "words", RVTagType::Object, &RVDocumentSchema::mapObjectProperty },
        { "blob", RVTagType::Object, &RVDocumentSchema::mapObjectProperty },
        { "enabled", RVTagType::Bool, &RVDocumentSchema::mapBOOLProperty },
        { "blob", RVTagType::Data, &RVDocumentSchema::mapNSDataProperty },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.property);
        // A new schema for each row keeps tag 10 free; a shared one would stop at the second row
        // with a duplicate tag.
        RVDocumentSchema schema;
        (schema.*c.map)(QString::fromLatin1(c.property), 10, allKinds());
        const RVDocumentTagDefinition* definition = schema.tagDefinitionByTag(10);
        // ASSERT rather than EXPECT, since the lines below dereference the pointer.
        ASSERT_NE(definition, nullptr);
        EXPECT_EQ(definition->type(), quint64(c.type));
        EXPECT_EQ(definition->propertyName(), QString::fromLatin1(c.property));
        EXPECT_EQ(definition->entityClass(), allKinds());
    }
}

TEST(RVDocumentSchemaMappingTest, NextAvailableTag)
{
    struct Case {
        const char* label;
        std::vector<quint8> mapped;
        quint8 expected;
    };
    // With nothing mapped the answer is 10, the first tag outside the reserved range. Mapping only
    // 200 gives 201, so the free tags below it are not offered. After 255 the quint8 result is 0,
    // which the caller gets as an ordinary value.
    const std::vector<Case> cases = {
        { "nothing mapped", {}, 10 },
        { "10 to 17", { 10, 11, 12, 13, 14, 15, 16, 17 }, 18 },
        { "only 200", { 200 }, 201 },
        { "255 wraps", { 255 }, 0 },
    };
    const QStringList properties = { QStringLiteral("text"), QStringLiteral("nestedText"), QStringLiteral("ratio"),
        QStringLiteral("smallRatio"), QStringLiteral("count"), QStringLiteral("smallCount"), QStringLiteral("size"),
        QStringLiteral("smallSize") };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        RawTypeSchema schema;
        for (size_t i = 0; i < c.mapped.size(); ++i) {
            // Must stay in step with the order of the properties list: indexes 0 and 1 are
            // strings, 2 and 3 doubles, 4 and 5 signed, 6 and 7 unsigned. A type that does not fit
            // its property would stop the process. The list has eight names, so a case can map at
            // most eight tags.
            const quint64 type = i < 2 ? 0 : i < 4 ? 2 : i < 6 ? 3 : 4;
            schema.mapRaw(properties[qsizetype(i)], type, c.mapped[i], allKinds());
        }
        EXPECT_EQ(schema.nextAvailableTag_useForTransientDocumentsOnly(), c.expected);
    }
}

TEST(RVDocumentSchemaMappingTest, DefinitionsComeBackInMappingOrder)
{
    // The tags 30, 12, 20 are neither rising nor falling, so a result sorted by tag could not pass
    // for mapping order. Tag 11 belongs to another class and must not show up among them.
    RVDocumentSchema schema;
    schema.mapNSIntegerProperty(QStringLiteral("count"), 30, allKinds());
    schema.mapNSStringProperty(QStringLiteral("text"), 12, allKinds());
    schema.mapBOOLProperty(QStringLiteral("enabled"), 20, allKinds());
    schema.mapNSStringProperty(QStringLiteral("title"), 11, topicCard());

    std::vector<quint8> tags;
    for (const RVDocumentTagDefinition* definition : schema.tagDefinitionsByClass(*allKinds()))
        tags.push_back(definition->tag());
    EXPECT_EQ(tags, (std::vector<quint8> { 30, 12, 20 }));
    EXPECT_EQ(schema.tagDefinitionsByClass(*topicCard()).size(), 1u);
    // A class without mappings gives an empty list, not a failure.
    EXPECT_TRUE(schema.tagDefinitionsByClass(*studyCard()).empty());

    // Records follow the same order: count (zigzag 5), text "x", enabled.
    auto object = std::make_shared<LWAllKinds>();
    object->count = -3;
    object->text = QStringLiteral("x");
    object->enabled = true;
    // 1E, 0C and 14 are the tags 30, 12 and 20 in hexadecimal. The text is its length 01 followed
    // by 78, the letter x. Reordering the mapping calls above would therefore change the bytes
    // written.
    EXPECT_EQ(hexOf(schema.serialize(object).value()), QStringLiteral("1E 05 0C 01 78 14 01 00"));
}

TEST(RVDocumentSchemaMappingTest, StringDefinitionAndDefinitionIdentity)
{
    RVDocumentSchema schema;
    // A schema with no mapping calls already holds this one definition, with tag 2 and no entity
    // class. It is reachable only through stringTagDefinitions here: the lookup by tag gives null
    // for 2.
    ASSERT_EQ(schema.stringTagDefinitions().size(), 1u);
    const RVDocumentTagDefinition& string = schema.stringTagDefinitions().front();
    EXPECT_EQ(string.tag(), 2);
    EXPECT_EQ(string.type(), quint64(RVTagType::String));
    EXPECT_EQ(string.entityClass(), nullptr);
    EXPECT_EQ(schema.tagDefinitionByTag(2), nullptr);

    // Equal by tag alone; the hash is the tag.
    const auto a = RVDocumentTagDefinition::definitionWithTag(40, 0, QStringLiteral("top"), studyCard());
    // Differs from the first definition in type, property name and class, yet must equal it
    // because both have tag 40. The third repeats the first's type, name and class under tag 41
    // and must differ.
    const auto b = RVDocumentTagDefinition::definitionWithTag(40, 7, QStringLiteral("title"), topicCard());
    const auto c = RVDocumentTagDefinition::definitionWithTag(41, 0, QStringLiteral("top"), studyCard());
    EXPECT_EQ(a, b);
    EXPECT_FALSE(a == c);
    EXPECT_EQ(a.hash(), 40u);
    // Equal definitions need equal hashes, or a QHash or QSet could hold both as separate keys.
    EXPECT_EQ(qHash(a), qHash(b));
}

} // namespace
