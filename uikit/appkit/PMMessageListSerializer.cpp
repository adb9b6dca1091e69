/*
 * Turns a dictionary of variants into message records and back. Reading goes from the outside in:
 * the list gives up its array, each item must be a dictionary and becomes a message, and its
 * conditions are read the same way one level down. The readers share one convention: a missing key
 * gives an empty optional, zero or false, while a value of the wrong kind throws WrongKind, which
 * is caught in messagesFromDictionary. Writing is a single pass without checks that spells absent
 * optional texts as "", which the reader takes as absent again.
 */
#include "PMMessageListSerializer.h"

#include "SystemLog.h"
#include "UserDefaults.h"

namespace {

// A value of the wrong kind somewhere in the list: reading stops and the list counts as empty.
struct WrongKind {
    // The key the bad value stood under, for the log line. A bad item of an array is reported
    // under the array's own key, such as "co".
    QString where;
};

// Strips spaces and tabs only, so a line break survives and also shields what stands before it: "
// \tOK\n " becomes "OK\n". A text of blanks alone moves start up to end, the second loop does not
// run, and the result is empty.
QString trimmedOfSpacesAndTabs(const QString& text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (start < end && blank(text.at(start)))
        ++start;
    while (end > start && blank(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

// The gate of integerOf and boolOf. A text passes whatever it says, since only the kind is checked
// here; its value is left to the UserDefaults conversion.
bool isLooseNumber(const QVariant& value)
{
    return UserDefaults::isNumber(value) || pmMessageValueIsText(value);
}

// Throws for a wrong kind but not for a missing key: it is messageFromDictionary that skips the
// message then. A text that is present but empty is returned as it is and counts as present.
std::optional<QString> requiredText(const QVariantMap& dictionary, const QString& key)
{
    const auto it = dictionary.constFind(key);
    if (it == dictionary.cend())
        return std::nullopt;
    if (!pmMessageValueIsText(*it))
        throw WrongKind { key };
    return it->toString();
}

// Goes through requiredText, so a wrong kind throws here too. Callers cannot tell a blank text
// from a missing key.
std::optional<QString> optionalText(const QVariantMap& dictionary, const QString& key)
{
    const std::optional<QString> text = requiredText(dictionary, key);
    if (!text)
        return std::nullopt;
    QString trimmed = trimmedOfSpacesAndTabs(*text);
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

// A missing key reads as 0. For "v" this means the message is skipped, for "o" it selects
// operation 0.
qint64 integerOf(const QVariantMap& dictionary, const QString& key)
{
    const auto it = dictionary.constFind(key);
    if (it == dictionary.cend())
        return 0;
    if (!isLooseNumber(*it))
        throw WrongKind { key };
    return UserDefaults::integerFromVariant(*it);
}

bool boolOf(const QVariantMap& dictionary, const QString& key)
{
    const auto it = dictionary.constFind(key);
    if (it == dictionary.cend())
        return false;
    if (!isLooseNumber(*it))
        throw WrongKind { key };
    return UserDefaults::boolFromVariant(*it);
}

QVariantMap dictionaryOf(const QVariant& value, const QString& where)
{
    // The type is compared before converting because toMap() quietly gives an empty map for a
    // value that is no map, which would hide the wrong kind.
    if (value.typeId() != QMetaType::QVariantMap)
        throw WrongKind { where };
    return value.toMap();
}

QVariantList arrayOf(const QVariant& value, const QString& where)
{
    // The exact type is wanted, so a QStringList is refused although toList() could convert it.
    if (value.typeId() != QMetaType::QVariantList)
        throw WrongKind { where };
    return value.toList();
}

std::optional<PMMessageCondition> conditionFromDictionary(const QVariantMap& dictionary)
{
    const std::optional<QString> key = requiredText(dictionary, QStringLiteral("k"));
    const qint64 operation = integerOf(dictionary, QStringLiteral("o"));
    // Stays invalid, meaning no right operand, when "ro" is missing or a blank text.
    QVariant right;
    const auto it = dictionary.constFind(QStringLiteral("ro"));
    if (it != dictionary.cend()) {
        if (pmMessageValueIsText(*it)) {
            const QString trimmed = trimmedOfSpacesAndTabs(it->toString());
            if (!trimmed.isEmpty())
                right = trimmed;
        } else if (UserDefaults::isNumber(*it) || pmMessageValueIsDate(*it)) {
            // Numbers and dates keep their own variant type; only texts are trimmed.
            right = *it;
        } else {
            throw WrongKind { QStringLiteral("ro") };
        }
    }
    // The key is handed on even when it is absent. An empty result makes the caller leave this
    // condition out and keep the message.
    return PMMessageCondition::conditionWithKey(key, operation, right);
}

std::optional<PMMessage> messageFromDictionary(const QVariantMap& dictionary)
{
    // Every value is checked for its kind before a message is skipped, so that a wrong kind anywhere
    // empties the list whatever the message's version.
    const qint64 version = integerOf(dictionary, QStringLiteral("v"));
    PMMessage message;
    const std::optional<QString> identifier = requiredText(dictionary, QStringLiteral("id"));
    const std::optional<QString> subject = requiredText(dictionary, QStringLiteral("s"));
    const std::optional<QString> text = requiredText(dictionary, QStringLiteral("m"));
    message.wantsInput = boolOf(dictionary, QStringLiteral("i"));
    message.isSticky = boolOf(dictionary, QStringLiteral("st"));
    message.isLive = boolOf(dictionary, QStringLiteral("l"));
    message.iconUrl = optionalText(dictionary, QStringLiteral("ic"));
    message.defaultActionLabel = optionalText(dictionary, QStringLiteral("dal"));
    message.defaultActionUrl = optionalText(dictionary, QStringLiteral("dau"));
    message.alternateActionLabel = optionalText(dictionary, QStringLiteral("aal"));
    message.alternateActionUrl = optionalText(dictionary, QStringLiteral("aau"));
    message.userDefaultsKey = optionalText(dictionary, QStringLiteral("u"));
    // A list names settings of its own only; another key (the list's address, say) is ignored.
    if (message.userDefaultsKey && !pmMessageCenterOwnsChoiceKey(*message.userDefaultsKey))
        message.userDefaultsKey.reset();
    const auto conditions = dictionary.constFind(QStringLiteral("co"));
    if (conditions != dictionary.cend()) {
        // A missing "co" leaves the conditions empty, but one that is present must be a list, and
        // each item a dictionary, or the whole read ends here.
        for (const QVariant& item : arrayOf(*conditions, QStringLiteral("co"))) {
            if (std::optional<PMMessageCondition> condition
                = conditionFromDictionary(dictionaryOf(item, QStringLiteral("co"))))
                message.conditions.append(*condition);
        }
    }
    // Must stay below the last read, since returning earlier would leave later values unchecked.
    // Only presence is tested, so an empty subject is accepted.
    if (version != 1 || !identifier || !subject || !text)
        return std::nullopt;
    message.identifier = *identifier;
    message.subject = *subject;
    message.message = *text;
    return message;
}

} // namespace

QList<PMMessage> PMMessageListSerializer::messagesFromDictionary(const QVariantMap& list) const
{
    QList<PMMessage> messages;
    try {
        // In the list "m" is the array of messages, inside a message it is the text. A list
        // without it gives no messages and logs nothing. The list's own "v" is not looked at.
        const auto items = list.constFind(QStringLiteral("m"));
        if (items == list.cend())
            return {};
        for (const QVariant& item : arrayOf(*items, QStringLiteral("m"))) {
            if (std::optional<PMMessage> message = messageFromDictionary(dictionaryOf(item, QStringLiteral("m"))))
                messages.append(std::move(*message));
        }
    } catch (const WrongKind& wrong) {
        systemLogLine(
            QStringLiteral("Error deserializing messages: a value of the wrong kind under \"%1\"").arg(wrong.where));
        // Messages gathered before the throw are dropped as well: with two good messages and a bad
        // third, the caller gets none.
        return {};
    }
    return messages;
}

QVariantMap PMMessageListSerializer::serializedMessageList(const QList<PMMessage>& messages) const
{
    // An ordinary text to the reader, so a message written without an identifier comes back with
    // "n/a" as its identifier instead of being skipped.
    const QString notAvailable = QStringLiteral("n/a");
    QVariantList items;
    for (const PMMessage& message : messages) {
        QVariantList conditions;
        for (const PMMessageCondition& condition : message.conditions) {
            // An invalid right operand is written as an empty text, which conditionFromDictionary
            // turns back into an invalid one.
            conditions.append(QVariantMap {
                { QStringLiteral("k"), condition.key },
                { QStringLiteral("o"), QVariant::fromValue(condition.operation) },
                { QStringLiteral("ro"),
                    condition.rightOperand.isValid() ? condition.rightOperand : QVariant(QString()) },
            });
        }
        // Tests for null, not for empty: a subject set to "" is written as "".
        const auto orNotAvailable = [&](const QString& text) { return text.isNull() ? notAvailable : text; };
        // The version has to stay 1, as messageFromDictionary skips a message with another one.
        items.append(QVariantMap {
            { QStringLiteral("v"), QVariant::fromValue(qint64(1)) },
            { QStringLiteral("id"), orNotAvailable(message.identifier) },
            { QStringLiteral("s"), orNotAvailable(message.subject) },
            { QStringLiteral("m"), orNotAvailable(message.message) },
            { QStringLiteral("i"), message.wantsInput },
            { QStringLiteral("st"), message.isSticky },
            { QStringLiteral("l"), message.isLive },
            { QStringLiteral("ic"), message.iconUrl.value_or(QString()) },
            { QStringLiteral("dal"), message.defaultActionLabel.value_or(QString()) },
            { QStringLiteral("dau"), message.defaultActionUrl.value_or(QString()) },
            { QStringLiteral("aal"), message.alternateActionLabel.value_or(QString()) },
            { QStringLiteral("aau"), message.alternateActionUrl.value_or(QString()) },
            { QStringLiteral("u"), message.userDefaultsKey.value_or(QString()) },
            { QStringLiteral("co"), conditions },
        });
    }
    return QVariantMap { { QStringLiteral("v"), QVariant::fromValue(qint64(1)) }, { QStringLiteral("m"), items } };
}
