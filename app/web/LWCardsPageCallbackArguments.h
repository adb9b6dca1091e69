#pragma once
// LWCardsPageCallbackArguments: the checks of the arguments that the card page's callbacks receive.
//
// Page values come from script and are untrusted: each check gives the value in the form the deck
// tree controller uses, or nothing when the arguments do not have the expected JSON kinds and forms
// (the controller then logs the call and ignores it). JSON texts longer than kMaxPageJsonLength are
// not parsed. Kept apart from the controller so the checks can be exercised without a page, a
// document or a web engine.
//
// Class operations only; pure, any thread.

#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <optional>

class LWCardsPageCallbackArguments {
public:
    LWCardsPageCallbackArguments() = delete;

    // JSON texts from the page beyond this size are not parsed.
    static constexpr qsizetype kMaxPageJsonLength = 16 * 1024 * 1024;
    // Longer page messages are cut before they reach the log.
    static constexpr qsizetype kMaxLoggedMessageLength = 4096;
    // Numbers above this are not integers the page can send exactly (2^53).
    static constexpr double kMaxExactInteger = 9007199254740992.0;

    // A text value.
    static std::optional<QString> text(const QJsonValue& value);
    // A Boolean value.
    static std::optional<bool> boolean(const QJsonValue& value);
    // A number that is a whole number the page can send exactly.
    static std::optional<qint64> integer(const QJsonValue& value);

    // The primary key named by a page card identifier: "c", an optional "-", 1 to 19 digits, and a
    // value that fits a qint64.
    static std::optional<qint64> cardPrimaryKey(const QString& cardId);

    // A log message as text (other JSON values in their variant form), cut after
    // kMaxLoggedMessageLength characters with "…".
    static QString loggedMessage(const QJsonValue& message);

    // The arguments of the three "was modified" callbacks: card identifier, HTML, and whether the
    // page recorded the undo itself.
    struct CardModification {
        QString cardId;
        QString html;
        bool didRecordUndoAction = false;
    };
    static std::optional<CardModification> cardModification(
        const QJsonValue& cardId, const QJsonValue& html, const QJsonValue& didRecordUndoAction);

    // The arguments of cardDidReceiveFocus: a card identifier and which editor has the focus.
    struct CardFocus {
        QString cardId;
        bool isInBottomEditor = false;
    };
    static std::optional<CardFocus> cardFocus(const QJsonValue& cardId, const QJsonValue& isInBottomEditor);

    // The bit mask of updateTextFormattingStyles: a whole number, not negative.
    static std::optional<quint64> textFormattingStyles(const QJsonValue& styles);

    // didFindCardWithInvalidList: a JSON text of an object {"sequence": integer, "top": text}.
    struct InvalidListReport {
        qint64 sequence = 0;
        QString top;
    };
    static std::optional<InvalidListReport> invalidListReport(const QJsonValue& json);

    // didFinishImageInventory: a JSON text of an array of image source texts; the result holds the
    // file name of each source (the last "/"-separated part after the scheme), in order, leaving out
    // the entries that name no file.
    static std::optional<QStringList> imageInventoryFileNames(const QJsonValue& json);

    // The file name of one image source, or nothing when it names no file.
    static std::optional<QString> imageFileNameOfSource(const QString& source);
};
