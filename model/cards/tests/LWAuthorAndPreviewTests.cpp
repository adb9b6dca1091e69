/*
 * Checks when two authors count as equal, how an author is written to and read from JSON, and what
 * the placeholder for an unknown deck contains. The author tests build their objects with the
 * author() helper and run tables of cases, each row holding an input and the expected outcome. The
 * placeholder test reads back one preview field by field.
 */
#include "LWAuthor.h"
#include "LWCDeckPreview.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

namespace {

std::shared_ptr<LWAuthor> author(std::optional<QString> name, std::optional<QString> externalId)
{
    auto result = std::make_shared<LWAuthor>();
    result->setName(std::move(name));
    result->setExternalId(std::move(externalId));
    return result;
}

} // namespace

TEST(LWAuthor, EqualityNeedsBothTexts)
{
    const auto ann = author(QStringLiteral("Ann"), QStringLiteral("42"));
    // Each row differs from Ann/42 in at most one text, so a comparison that ignored either text
    // would fail a row.
    const struct {
        std::shared_ptr<LWAuthor> other;
        bool equal;
    } rows[] = {
        { author(QStringLiteral("Ann"), QStringLiteral("42")), true },
        { author(QStringLiteral("Ann"), QStringLiteral("43")), false },
        { author(QStringLiteral("Bob"), QStringLiteral("42")), false },
        { author(QStringLiteral("Ann"), std::nullopt), false },
        { ann, true },
    };
    for (const auto& row : rows) {
        EXPECT_EQ(ann->isEqual(row.other.get()), row.equal);
        // Asks the other way round and through the operator, so both forms must agree and the
        // order of the operands must not matter.
        EXPECT_EQ(*row.other == *ann, row.equal);
        if (row.equal) {
            // Equal authors must hash alike to work as keys of a hash container. Unequal ones may
            // collide, so their hashes are not compared.
            EXPECT_EQ(qHash(*row.other), qHash(*ann));
        }
    }
    EXPECT_FALSE(ann->isEqual(nullptr));
    // A missing text equals nothing, not even another missing one; the object itself still equals itself.
    const auto anonymous = author(std::nullopt, QStringLiteral("1"));
    EXPECT_FALSE(anonymous->isEqual(author(std::nullopt, QStringLiteral("1")).get()));
    EXPECT_TRUE(anonymous->isEqual(anonymous.get()));

    const auto copy = ann->copy();
    // Compares the pointers: the copy has to be an object of its own, though equal in content.
    EXPECT_NE(copy, ann);
    EXPECT_TRUE(copy->isEqual(ann.get()));
}

TEST(LWAuthor, JSONForm)
{
    // An absent name is written as an empty text. Reading refuses an empty name, as the second row
    // below shows, so this form does not read back as an author.
    EXPECT_EQ(author(std::nullopt, QStringLiteral("7"))->JSONDictionary(),
        (QJsonObject { { "name", "" }, { "externalId", "7" } }));

    const struct {
        const char* json;
        bool author;
    } rows[] = {
        { R"({"name": "Ann", "externalId": "42"})", true },
        { R"({"name": "", "externalId": "42"})", false },
        { R"({"name": "Ann"})", false },
        { R"({"name": "Ann", "externalId": 42})", false },
        { R"(["Ann", "42"])", false },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.json);
        const QJsonDocument document = QJsonDocument::fromJson(row.json);
        // The last row is valid JSON but an array; it is passed on as such, so that the reader
        // itself has to refuse it.
        const QJsonValue value = document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
        const auto read = LWAuthor::authorForJSONDictionary(value);
        EXPECT_EQ(read != nullptr, row.author);
        if (read) {
            EXPECT_TRUE(read->isEqual(author(QStringLiteral("Ann"), QStringLiteral("42")).get()));
        }
    }
}

TEST(LWCDeckPreview, UnknownPreviewPlaceholder)
{
    const auto preview = LWCDeckPreview::unknownPreviewForDeckWithId(QStringLiteral("deck-1"));
    EXPECT_EQ(preview->identifier(), QStringLiteral("deck-1"));
    EXPECT_EQ(preview->title(), QStringLiteral("???"));
    ASSERT_TRUE(preview->coverStyle());
    EXPECT_TRUE(preview->coverStyle()->isEqual(LWCoverStyle::defaultStyle().get()));
    const std::optional<QDateTime> date = preview->contentModificationDate();
    ASSERT_TRUE(date);
    // Compared in UTC, so the result does not depend on the time zone of the machine.
    EXPECT_EQ(date->toUTC().date(), QDate(1, 1, 1));
    EXPECT_EQ(date->toUTC().time(), QTime(0, 0));
    EXPECT_EQ(preview->studyCardsCount(), 0);
    EXPECT_EQ(preview->studyProgress(), 0.0);
    EXPECT_FALSE(preview->isPendingiCloudUpOrDownload());
}
