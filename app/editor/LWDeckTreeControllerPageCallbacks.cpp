// LWDeckTreeController: the page's callbacks. Their arguments come from page script and are checked
// here before anything is done with them.

#include "LWDeckEditorDelegate.h"
#include "LWDeckTreeController.h"
#include "LWEditorAlertPresenter.h"
#include "LWLocalizedStrings.h"
#include "LWStudyCard.h"
#include "LWTopicCard.h"
#include "PMLogger.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <cmath>

namespace {

// JSON texts from the page beyond this size are not parsed.
constexpr qsizetype kMaxPageJsonLength = 16 * 1024 * 1024;
// Longer page messages are cut before they reach the log.
constexpr qsizetype kMaxLoggedMessageLength = 4096;
// Numbers above this are not integers the page can send exactly.
constexpr double kMaxExactInteger = 9007199254740992.0; // 2^53

std::optional<QString> textArgument(const QJsonValue& value)
{
    return value.isString() ? std::optional<QString>(value.toString()) : std::nullopt;
}

std::optional<bool> booleanArgument(const QJsonValue& value)
{
    return value.isBool() ? std::optional<bool>(value.toBool()) : std::nullopt;
}

std::optional<qint64> integerArgument(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (!std::isfinite(number) || std::trunc(number) != number || std::fabs(number) > kMaxExactInteger)
        return std::nullopt;
    return qint64(number);
}

void logInvalidArguments(const char* callback)
{
    PMLOG_WARN(QStringLiteral("Ignoring the card page's %1 call: unexpected arguments").arg(QLatin1String(callback)));
}

// The JSON document of a text argument, or nothing (logged) when it is no text or no JSON.
std::optional<QJsonDocument> jsonArgument(const char* callback, const QJsonValue& value)
{
    const std::optional<QString> text = textArgument(value);
    if (!text || text->size() > kMaxPageJsonLength) {
        logInvalidArguments(callback);
        return std::nullopt;
    }
    QJsonParseError error;
    QJsonDocument document = QJsonDocument::fromJson(text->toUtf8(), &error);
    if (error.error != QJsonParseError::NoError) {
        logInvalidArguments(callback);
        return std::nullopt;
    }
    return document;
}

QString loggedMessage(const QJsonValue& message)
{
    const QString text = message.isString() ? message.toString() : message.toVariant().toString();
    return text.size() > kMaxLoggedMessageLength ? text.left(kMaxLoggedMessageLength) + QStringLiteral("…") : text;
}

// The file name of an image source: the last "/"-separated part of the text after the scheme,
// taken as it is, so a "card-attachment" link and an "lwdocument" link of one image give one name.
std::optional<QString> imageFileNameOfSource(const QString& source)
{
    const qsizetype schemeEnd = source.indexOf(QLatin1Char(':'));
    if (schemeEnd <= 0)
        return std::nullopt;
    const QString name = source.mid(schemeEnd + 1).section(QLatin1Char('/'), -1);
    return name.isEmpty() ? std::nullopt : std::optional<QString>(name);
}

} // namespace

std::shared_ptr<LWCard> LWDeckTreeController::cardForPageIdentifier(const QString& cardId) const
{
    static const QRegularExpression kCardIdPattern(QStringLiteral("\\Ac-?[0-9]{1,19}\\z"));
    if (!kCardIdPattern.match(cardId).hasMatch())
        return nullptr;
    bool isNumber = false;
    const qint64 primaryKey = cardId.mid(1).toLongLong(&isNumber);
    return isNumber ? m_model->findCardWithPrimaryKey(primaryKey) : nullptr;
}

void LWDeckTreeController::log(const QJsonValue& message)
{
    PMLOG_INFO(QStringLiteral("JS: %1").arg(loggedMessage(message)));
}

void LWDeckTreeController::debug(const QJsonValue& message)
{
    PMLOG_DEBUG(QStringLiteral("JS: %1").arg(loggedMessage(message)));
}

void LWDeckTreeController::cardTopWasModifiedWithNewValueDidRecordUndoAction(
    const QJsonValue& cardId, const QJsonValue& html, const QJsonValue& didRecordUndoAction)
{
    cardWasModified(
        "cardTopWasModifiedWithNewValueDidRecordUndoAction", kTopEditorKey, cardId, html, didRecordUndoAction);
}

void LWDeckTreeController::cardBottomWasModifiedWithNewValueDidRecordUndoAction(
    const QJsonValue& cardId, const QJsonValue& html, const QJsonValue& didRecordUndoAction)
{
    cardWasModified(
        "cardBottomWasModifiedWithNewValueDidRecordUndoAction", kBottomEditorKey, cardId, html, didRecordUndoAction);
}

void LWDeckTreeController::topicCardTitleWasModifiedWithNewValueDidRecordUndoAction(
    const QJsonValue& cardId, const QJsonValue& html, const QJsonValue& didRecordUndoAction)
{
    cardWasModified(
        "topicCardTitleWasModifiedWithNewValueDidRecordUndoAction", kTitleEditorKey, cardId, html, didRecordUndoAction);
}

void LWDeckTreeController::cardDidReceiveFocusIsInBottomEditor(
    const QJsonValue& cardId, const QJsonValue& isInBottomEditor)
{
    const std::optional<QString> identifier = textArgument(cardId);
    const std::optional<bool> bottom = booleanArgument(isInBottomEditor);
    if (!identifier || !bottom) {
        logInvalidArguments("cardDidReceiveFocusIsInBottomEditor");
        return;
    }
    if (*identifier == QLatin1String("c0")) {
        m_isEditingCover = true;
        m_isEditingCard = false;
        if (m_editorDelegate)
            m_editorDelegate->didStartEditingCover();
        return;
    }
    const std::shared_ptr<LWCard> card = cardForPageIdentifier(*identifier);
    if (card && !selectedObjects().contains(card)) {
        PMLOG_DEBUG(QStringLiteral("Selecting card after HTML card received focus: %1").arg(*identifier));
        // The outline follows the page; the page already shows the card it focused.
        const bool ignored = std::exchange(m_ignoreSelectionUpdates, true);
        setSelectedObject(card);
        m_ignoreSelectionUpdates = ignored;
    }
    m_isEditingCover = false;
    m_isEditingCard = true;
    m_isEditingBottomPart = *bottom;
    if (m_editorDelegate)
        m_editorDelegate->didStartEditingCard();
}

void LWDeckTreeController::cardEditorLostFocus()
{
    m_isEditingCard = false;
    m_isEditingCover = false;
    m_isEditingBottomPart = false;
    endTypingBurst();
    if (m_editorDelegate)
        m_editorDelegate->updateTextFormattingWithStyles(0);
}

void LWDeckTreeController::appendNewStudyCardAfterTab()
{
    PMLOG_DEBUG(QStringLiteral("Append new study card after tab."));
    emit actionSentToFirstResponder(QStringLiteral("addNewStudyCard:"));
}

void LWDeckTreeController::updateTextFormattingStyles(const QJsonValue& styles)
{
    const std::optional<qint64> mask = integerArgument(styles);
    if (!mask || *mask < 0) {
        logInvalidArguments("updateTextFormattingStyles");
        return;
    }
    if (m_editorDelegate)
        m_editorDelegate->updateTextFormattingWithStyles(quint64(*mask));
}

void LWDeckTreeController::focusBackOnTOC()
{
    if (m_editorDelegate)
        m_editorDelegate->focusTableOfContents();
}

void LWDeckTreeController::didFindCardWithInvalidList(const QJsonValue& json)
{
    const std::optional<QJsonDocument> document = jsonArgument("didFindCardWithInvalidList", json);
    if (!document)
        return;
    const QJsonObject report = document->object();
    const std::optional<qint64> sequence = integerArgument(report.value(QLatin1String("sequence")));
    const std::optional<QString> top = textArgument(report.value(QLatin1String("top")));
    if (!document->isObject() || !sequence || !top) {
        logInvalidArguments("didFindCardWithInvalidList");
        return;
    }
    if (m_editorDelegate)
        m_editorDelegate->handleInvalidListOnCard(*sequence, *top);
}

void LWDeckTreeController::didFinishImageInventory(const QJsonValue& json)
{
    const std::optional<QJsonDocument> document = jsonArgument("didFinishImageInventory", json);
    if (!document)
        return;
    if (!document->isArray()) {
        logInvalidArguments("didFinishImageInventory");
        return;
    }
    QStringList imageFileNames;
    for (const QJsonValue& source : document->array()) {
        // Entries that name no file are left out.
        if (const std::optional<QString> name = imageFileNameOfSource(source.toString()))
            imageFileNames << *name;
    }
    if (m_editorDelegate)
        m_editorDelegate->didFinishImageInventoryWithImageFileNames(imageFileNames);
}

void LWDeckTreeController::showMultipleChoiceHint()
{
    LWEditorAlert alert;
    alert.messageText = LWDeckViewLocalizedString(QStringLiteral("MultipleChoiceHintTitle"),
        QStringLiteral("Multiple Choice answers have to be listed at the very beginning of the answer section."));
    alert.informativeText = LWDeckViewLocalizedString(QStringLiteral("MultipleChoiceHintText"),
        QStringLiteral("Add your multiple choice answers as bulleted list at the beginning of the answer section."));
    alert.buttonTitles = { QStringLiteral("OK") };
    LWPresentEditorAlertAsDocumentActivity(document(), this, [this] { return m_alertPresenter; }, alert, {});
}
