#pragma once
// LWTextEncodingGuesser: guesses the text encoding of a file's bytes for the delimited-text import and
// lists the encodings the user may choose. Encodings are named by their IANA names ("UTF-8",
// "windows-1252"); they are never stored, only used for decoding through Qt (ICU).
//
// The guess, in this order:
//   1. A byte-order mark decides (UTF-8, UTF-32 LE/BE, UTF-16 LE/BE); the mark is not part of the text.
//   2. UTF-16 without a mark: every other byte zero, as Latin-script text in UTF-16 has, and a strict
//      decode. (Before the suggestions: such bytes are valid UTF-8 too, as NUL characters.)
//   3. The suggested encodings, in order, each decoded strictly: the first that decodes without error.
//   4. uchardet's guess, when it names an encoding Qt can decode and the bytes decode strictly in it.
//   5. With the from-Windows hint, windows-1252, decoded lossily (undecodable bytes replaced).
//   6. Otherwise nothing.
// Empty data gives nothing.
//
// Pure; any thread.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

struct LWDecodedText {
    QString text;
    QString encoding; // IANA name
    bool lossy = false;
};

class LWTextEncodingGuesser {
public:
    static std::optional<LWDecodedText> guess(
        const QByteArray& data, const QStringList& suggestedEncodings, bool fromWindows);

    // The encoding named by the data's byte-order mark, if any.
    static std::optional<QString> encodingOfByteOrderMark(const QByteArray& data);

    // The data decoded in `encoding`, undecodable bytes replaced (lossy set); absent for an encoding
    // Qt does not know. A byte-order mark of that encoding is dropped.
    static std::optional<LWDecodedText> decode(const QByteArray& data, const QString& encoding);

    // Every encoding with an IANA name that ICU offers and Qt decodes, in ICU's order, without repeats.
    static QStringList availableEncodings();
    // The IANA name for a name given in any case ("utf-8" → "UTF-8"); absent when unknown.
    static std::optional<QString> encodingForName(const QString& name);
};
