#pragma once
// PMMessageListSerializer: the message list's dictionary form (as read from and written to a property
// list) and the message records.
//
// List:      { "moddate": date, "v": 1, "m": [ message, ... ] }   (messages in display order)
// Message:   "v" version (only 1 is accepted), "id", "s" subject, "m" text, "i" wants input,
//            "st" sticky, "l" live, "ic" icon URL, "dal"/"dau" first button label/URL,
//            "aal"/"aau" second button label/URL, "u" user-defaults key, "co" conditions
// Condition: "k" key, "o" operation (0 equal ... 4 key absent), "ro" right operand
//
// Reading skips, without a word, a message whose version is not 1 or that lacks "id", "s" or "m", and
// drops a condition without "k" (logged). The optional texts are trimmed of spaces and tabs, and an
// empty one counts as absent. A value of the wrong kind anywhere (a label that is not a text, conditions
// that are not a list of dictionaries, ...) makes the whole list empty and is logged: texts must be
// texts, "ro" a text, number or date, and the numeric and Boolean keys numbers, Booleans or texts.
//
// Stateless; any thread.

#include "PMMessage.h"

#include <QList>
#include <QVariantMap>

class PMMessageListSerializer {
public:
    QList<PMMessage> messagesFromDictionary(const QVariantMap& list) const;

    // {"v": 1, "m": [...]} with every key of every message ("n/a" for a missing identifier, subject
    // or text, "" for the other missing texts); no "moddate" (the publisher stamps the list).
    QVariantMap serializedMessageList(const QList<PMMessage>& messages) const;
};
