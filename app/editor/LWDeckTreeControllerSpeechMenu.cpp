// The speech submenu of the card page's context menu.
//
// The page is out of process, so the menu cannot look up the element under the mouse synchronously.
// Chromium gives the focus to the editor a right click lands in, and the page reports every focus
// change; so the editor that holds the click is the focused card side when the click is in editable
// content. A topic title is editable too, but its card is a topic, which has no speech.

#include "LWDeckEditorDelegate.h"
#include "LWDeckTreeController.h"
#include "LWHtmlToPlainTextValueTransformer.h"
#include "LWLocalizedStrings.h"
#include "LWSpeechSupport.h"
#include "LWStudyCard.h"

#include <QMenu>

std::shared_ptr<LWCard> LWDeckTreeController::editingCard() const
{
    return m_isEditingCard ? m_editingCard.lock() : nullptr;
}

void LWDeckTreeController::addSpeechMenu(QMenu& menu, bool inEditableContent)
{
    const auto card = std::dynamic_pointer_cast<LWStudyCard>(editingCard());
    if (!inEditableContent || !card)
        return;
    const bool isTopEditor = !m_isEditingBottomPart;
    const std::optional<QString> html = isTopEditor ? card->top() : card->bottom();
    const QString text = LWHtmlToPlainTextValueTransformer::valueTransformerForCurrentThread()
                             .transformedValue(html)
                             .value_or(QString());

    QMenu* speech = menu.addMenu(LWDeckViewLocalizedString(QStringLiteral("SpeechMenuTitle"), QStringLiteral("Speech")));
    LWSpeechSupport* support = m_editorDelegate ? m_editorDelegate->speechSupport() : nullptr;
    const std::optional<QString> unavailable = support ? support->unavailableReason() : std::nullopt;
    const bool speaking = support && support->isSpeaking();

    QAction* start = speech->addAction(
        LWDeckViewLocalizedString(QStringLiteral("SpeechMenuStartSpeaking"), QStringLiteral("Start Speaking")));
    start->setEnabled(support && !unavailable && !speaking);
    QObject::connect(start, &QAction::triggered, this, [this, isTopEditor, text] {
        LWSpeechSupport* current = m_editorDelegate ? m_editorDelegate->speechSupport() : nullptr;
        if (!current)
            return;
        if (isTopEditor)
            current->startSpeakingTopText(text);
        else
            current->startSpeakingBottomText(text);
    });
    QAction* stop = speech->addAction(
        LWDeckViewLocalizedString(QStringLiteral("SpeechMenuStopSpeaking"), QStringLiteral("Stop Speaking")));
    stop->setEnabled(speaking);
    QObject::connect(stop, &QAction::triggered, this, [this] {
        if (LWSpeechSupport* current = m_editorDelegate ? m_editorDelegate->speechSupport() : nullptr)
            current->stopSpeaking();
    });
    if (unavailable) {
        // Why the items above cannot be chosen.
        speech->addAction(*unavailable)->setEnabled(false);
    }
    speech->addSeparator();
    QAction* language = speech->addAction(
        LWDeckViewLocalizedString(QStringLiteral("SpeechMenuChooseLanguage"), QStringLiteral("Choose Language…")));
    language->setEnabled(m_editorDelegate != nullptr);
    QObject::connect(language, &QAction::triggered, this, [this, isTopEditor] {
        if (m_editorDelegate)
            m_editorDelegate->chooseLanguageForCardEditor(isTopEditor);
    });
}
