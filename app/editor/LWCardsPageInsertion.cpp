/*
 * Reads the page's loosely typed JSON object member by member into a typed value; only a value
 * that is no object or has no usable request number is refused.
 */
#include "LWCardsPageInsertion.h"

#include "LWCardsPageCallbackArguments.h"

#include <QJsonArray>
#include <QJsonObject>

std::optional<LWCardsPageInsertion> LWCardsPageInsertion::fromPageValue(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const std::optional<qint64> request = LWCardsPageCallbackArguments::integer(object.value(QStringLiteral("request")));
    if (!request)
        return std::nullopt;
    LWCardsPageInsertion insertion;
    insertion.request = *request;
    insertion.targetIsCoverIcon
        = LWCardsPageCallbackArguments::boolean(object.value(QStringLiteral("coverIcon"))).value_or(false);
    insertion.content.markup = LWCardsPageCallbackArguments::text(object.value(QStringLiteral("markup")));
    insertion.content.text = LWCardsPageCallbackArguments::text(object.value(QStringLiteral("text")));
    // toArray() answers an empty array for a missing or wrongly typed member, so the insertion
    // then has no pictures.
    const QJsonArray images = object.value(QStringLiteral("images")).toArray();
    for (const QJsonValue& image : images) {
        // Counts the texts taken, not the entries seen, so skipped entries use up none of the
        // limit.
        if (insertion.content.images.size() >= LWPastedContentCleaner::kMaxImages)
            break;
        if (image.isString())
            insertion.content.images << image.toString();
    }
    return insertion;
}
