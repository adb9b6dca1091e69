/*
 * Turns a deck into text first, then asks for a path and writes the finished bytes inside a
 * document activity. Since the panel answers later, its callbacks carry the bytes by value and
 * watch the window and document through weak pointers. Cancelling, success and failure each lead
 * to activityDone, which must run for the activity to end.
 */
#include "LWExportCardsAsTSVFileActivity.h"

#include "LWCsvParserWrapper.h"
#include "LWExchangePanels.h"
#include "LWFlashcardsDocument.h"
#include "LWHtmlToPlainTextValueTransformer.h"
#include "LWMainBundleStrings.h"
#include "LWStudyCard.h"
#include "LWTopicCard.h"

#include <QPointer>
#include <QSaveFile>
#include <QWidget>

QString LWExportCardsAsTSVFileActivity::tabSeparatedTextForCards(const LWCardList& cards)
{
    LWStudyCardList studyCards;
    // Flattens topics into one list, so the loop below meets study cards only.
    LWTopicCard::findAllStudyCardsIn(cards, studyCards);
    LWHtmlToPlainTextValueTransformer transformer;
    transformer.setPreserveLineBreaks(true);
    transformer.setUsePrettyLists(true);
    QString text;
    for (const std::shared_ptr<LWStudyCard>& card : std::as_const(studyCards)) {
        // Fields are quoted one by one, before the separators are added: a side reading say "hi"
        // becomes "say ""hi""", and a tab inside a side cannot pass for the column break.
        text += LWCsvParserWrapper::delimitedField(transformer.transformedValue(card->top()).value_or(QString()), QLatin1Char('\t'));
        text += QLatin1Char('\t');
        text += LWCsvParserWrapper::delimitedField(transformer.transformedValue(card->bottom()).value_or(QString()), QLatin1Char('\t'));
        text += QLatin1Char('\n');
    }
    return text;
}

void LWExportCardsAsTSVFileActivity::performActivityWithSynchronousWaitingFor(
    LWFlashcardsDocument* document, QWidget* window)
{
    // Leaves before any activity has begun, so there is nothing to end here.
    if (!document || !document->deck())
        return;
    const QByteArray bytes = tabSeparatedTextForCards(document->deck()->cards()).toUtf8();
    const QString proposedName = document->derivedFileBaseName() + QStringLiteral(".tsv");
    QPointer<QWidget> parent(window);
    QPointer<LWFlashcardsDocument> owner(document);
    document->performActivityWithSynchronousWaiting(true, [bytes, proposedName, parent, owner](auto activityDone) {
        const LWExchangePanels& panels = LWExchangePanels::shared();
        panels.chooseSavePath(parent, LWMainBundleLocalizedString(QStringLiteral("ExportCardsPrompt")),
            QStringLiteral("tsv"), proposedName, [bytes, parent, owner, activityDone](std::optional<QString> path) {
                if (!path) {
                    activityDone();
                    return;
                }
                QSaveFile file(*path);
                // The order matters: a short write counts as failure, and only commit() replaces
                // the target. If an earlier step fails, the file object discards its temporary
                // data and an existing file keeps its content.
                if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit()) {
                    activityDone();
                    return;
                }
                Error error = Error::make(QStringLiteral("LWExportErrorDomain"), 1,
                    QObject::tr("The cards could not be exported to “%1”.").arg(*path));
                error.setUserInfoValue(Error::kLocalizedRecoverySuggestionKey, file.errorString());
                // The document may be gone by now; the error is then shown without its changes.
                if (owner)
                    error = owner->willPresentError(error);
                // Passing activityDone as the dismissal callback keeps the activity open until the
                // alert has closed.
                LWExchangePanels::shared().presentError(parent, error, activityDone);
            });
    });
}
