// The editor's speech: the speech support that follows the deck's languages and the user's
// preferred voices, and the sheet that chooses the language of all questions or all answers.

#include "DocumentSheet.h"
#include "LWFlashcardsDocument.h"
#include "LWLocalizedStrings.h"
#include "LWMainBundleStrings.h"
#include "LWPreferredVoicesWindowController.h"
#include "LWSpeechSupport.h"
#include "LWTableOfContentsViewController.h"
#include "PMLogger.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

// Rebuilds the editor's speech object from the deck's question and answer locale identifiers, and
// lets a sheet change those identifiers. The sheet lists the languages the current speech object
// offers. Its answer is turned into a row index and passed, with that same list, to
// applySpeechLanguageChoice. That method stores the identifier in the deck first, then calls
// replaceSpeechSupport, which reads it back, and then has the document record the change. Without
// a deck there is no speech object, and the sheet does not open.
void LWTableOfContentsViewController::replaceSpeechSupport()
{
    if (m_speechSupport) {
        m_speechSupport->stopSpeaking();
        m_speechSupport->destroy();
    }
    m_speechSupport.reset();
    if (deck())
        m_speechSupport = std::make_unique<LWSpeechSupport>(
            deck()->topPreferredLocaleIdentifier(), deck()->bottomPreferredLocaleIdentifier());
}

void LWTableOfContentsViewController::chooseLanguageForCardEditor(bool forQuestions)
{
    LWFlashcardsDocument* document = flashcardsDocument();
    if (!document || !m_speechSupport)
        return;
    // Captured by value below, so the chosen row is looked up in the list the sheet was filled
    // from, even if m_speechSupport is replaced in the meantime.
    const QVariantList languages = m_speechSupport->availableLanguagesForSpeech();

    auto* dialog = new QDialog(window());
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(new QLabel(forQuestions
            ? LWDeckViewLocalizedString(
                QStringLiteral("ChooseLanguageForQuestionsTitle"), QStringLiteral("Choose a language for all questions:"))
            : LWDeckViewLocalizedString(
                QStringLiteral("ChooseLanguageForAnswerstitle"), QStringLiteral("Choose a language for all answers:")),
        dialog));
    auto* chooser = new QComboBox(dialog);
    chooser->setMinimumWidth(260);
    const QString sideKey = forQuestions ? QStringLiteral("isCurrentForTop") : QStringLiteral("isCurrentForBottom");
    int current = -1;
    for (const QVariant& entry : languages) {
        const QVariantMap language = entry.toMap();
        chooser->addItem(language.value(QStringLiteral("name")).toString());
        if (language.value(sideKey).toBool())
            current = chooser->count() - 1;
    }
    // The separator takes a row of its own: with three languages they are rows 0 to 2, the
    // separator is 3 and the last entry 4, which is the size() + 1 that applySpeechLanguageChoice
    // tests for.
    chooser->insertSeparator(chooser->count());
    chooser->addItem(
        LWDeckViewLocalizedString(QStringLiteral("MoreLanguagesEntryTitle"), QStringLiteral("More Languages…")));
    // With no language marked current for this side, -1 becomes row 0, so accepting without a
    // choice applies the first language.
    chooser->setCurrentIndex(std::max(current, 0));
    layout->addWidget(chooser);
    if (const std::optional<QString> reason = m_speechSupport->unavailableReason()) {
        auto* unavailable = new QLabel(*reason, dialog);
        unavailable->setWordWrap(true);
        layout->addWidget(unavailable);
    }
    auto* buttons = new QDialogButtonBox(dialog);
    buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(LWMainBundleLocalizedString(QStringLiteral("Cancel")), QDialogButtonBox::RejectRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(buttons);

    // The sheet's answer comes later, when this controller may be gone; the guarded pointer is
    // then null and the answer is dropped.
    QPointer<LWTableOfContentsViewController> self(this);
    DocumentSheet::begin(*document, dialog, [self, forQuestions, chooser, languages](int result) {
        if (self)
            self->applySpeechLanguageChoice(forQuestions, result == QDialog::Accepted ? chooser->currentIndex() : -1, languages);
    });
}

void LWTableOfContentsViewController::applySpeechLanguageChoice(bool forQuestions, int index, const QVariantList& languages)
{
    if (index < 0)
        return;
    // The language names, a separator, then "More Languages…".
    if (index == languages.size() + 1) {
        QDesktopServices::openUrl(LWPreferredVoicesWindowController::getMoreVoicesURL());
        return;
    }
    // value() gives an empty variant for a row outside the list, so such a row ends as an empty
    // identifier and changes nothing.
    const QString identifier = languages.value(index).toMap().value(QStringLiteral("identifier")).toString();
    LWFlashcardsDocument* document = flashcardsDocument();
    if (identifier.isEmpty() || !deck() || !document)
        return;
    if (forQuestions)
        deck()->setTopPreferredLocaleIdentifier(identifier);
    else
        deck()->setBottomPreferredLocaleIdentifier(identifier);
    // Has to follow the setters: the new speech object takes its locale identifiers from the deck
    // when it is constructed.
    replaceSpeechSupport();
    document->didUpdatePreferredLanguages_recordChange();
}
