#pragma once
// LWCramQuizletSets: the rules of the card-set import from the Cram and Quizlet web services that
// need no network: which service and set an address names, what a set's JSON reply holds, and the
// card HTML made of one item.
//
// Replies (JSON; malformed UTF-8 is replaced, not rejected; null counts as missing; other keys are
// ignored; a value of the wrong kind, such as a number where a text is expected, counts as missing):
//   Cram:    a list of exactly one dictionary whose "cards" is a list of items with the texts
//            "front", "back", "hint" and the image addresses "image_front" (question), "image_url"
//            (answer) and "image_hint";
//   Quizlet: a dictionary whose "terms" is a list of items with "term" (front), "definition" (back)
//            and "image" -> {"url"} (answer image; an "image" that is no dictionary is no image).
// Replies are bounded by the transfer's size limit; the item count by kMaxItems.
//
// Pure functions; any thread.

#include <QByteArray>
#include <QJsonArray>
#include <QJsonValue>
#include <QString>
#include <optional>

enum class LWCardSetService { Cram, Quizlet };

struct LWCardSetItem {
    std::optional<QString> front;
    std::optional<QString> back;
    std::optional<QString> hint;
    std::optional<QString> questionImageURL;
    std::optional<QString> answerImageURL;
    std::optional<QString> hintImageURL;
};

class LWCramQuizletSets {
public:
    // Sets larger than this are refused as unreadable replies.
    static constexpr qsizetype kMaxItems = 100000;
    // Images are scaled to at most this width.
    static constexpr qint64 kImageMaxWidth = 425;

    // Cram: the word run after the last hyphen at the very end of the address ("-(\w+)$").
    static std::optional<QString> _parseCramSetIdentifier(const QString& address);
    // Quizlet: the first path segment after the domain, made of word characters and followed by a
    // slash ("<domain>/(\w+)/"). The domain is matched literally. Both patterns are case-sensitive;
    // \w takes Unicode letters and digits.
    static std::optional<QString> _parseQuizletSetIdentifier(const QString& address, const QString& quizletDomain);

    // The service that runs for an address typed into the prompt of `promptService`: Cram when the
    // lower-cased address contains the lower-cased Cram domain followed by "/", else Quizlet when it
    // contains the Quizlet domain so, else the prompt's own.
    static LWCardSetService serviceForAddress(const QString& address, LWCardSetService promptService,
        const QString& cramDomain, const QString& quizletDomain);

    // The items of a reply, or nothing for a reply of the wrong shape.
    static std::optional<QJsonArray> itemsOfReply(LWCardSetService service, const QByteArray& body);
    // One item, or nothing when it is no dictionary.
    static std::optional<LWCardSetItem> itemFromValue(LWCardSetService service, const QJsonValue& value);

    // CR LF and a lone CR become LF, then every LF becomes `replacement`; nothing for nothing.
    static std::optional<QString> fixAndReplaceLineBreaksIn(const std::optional<QString>& text, const QString& replacement);
    // A side's HTML: the text (or `defaultText` when missing) escaped, its line breaks as "<br/>\n".
    static QString sideHTML(const std::optional<QString>& text, const QString& defaultText);
    // The hint text as shown: trimmed of white space and line breaks, nothing when empty.
    static std::optional<QString> trimmedHint(const std::optional<QString>& hint);
    // The front with its hint: "<div>front</div><div>Hint: hint</div>".
    static QString frontWithHint(const QString& frontHTML, const QString& hintHTML);
    // The HTML of a stored image: its <img> element, centred.
    static QString imageHTML(const QString& fileName, double width, double height);
};
