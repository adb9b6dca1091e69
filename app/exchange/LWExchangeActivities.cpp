/*
 * Runs the deck window's import and upload tasks. Each activity first asks the user something in a
 * sheet, then creates a progress window controller and starts an operation with it; the upload
 * skips its question when there is no account name. The completion is called directly when the
 * user declines or the window has gone, and otherwise passes to the operation's completion block,
 * so each path must end in exactly one of the two. Blocks that run later hold the window
 * controller by a weak pointer and test it before use.
 */
#include "LWExchangeActivities.h"

#include "Alert.h"
#include "LWDeckWindowServices.h"
#include "LWLocalizedStrings.h"
#include "LWMainBundleStrings.h"
#include "LWStudyTexts.h"
#include "LWTextFieldPrompt.h"
#include "PMStringAdditions.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QClipboard>
#include <pwd.h>
#include <unistd.h>

namespace {

QString text(const char* key)
{
    return LWMainBundleLocalizedString(QString::fromLatin1(key));
}

// The default is filled in once, when the activity is made, so later code can call its opener
// without testing it.
LWURLOpener openerOrDesktop(LWURLOpener opener)
{
    if (opener)
        return opener;
    return [](const QUrl& url) { QDesktopServices::openUrl(url); };
}

QWidget* windowOf(LWDeckWindowServices* controller)
{
    return controller ? controller->deckWindow() : nullptr;
}

// The block that inserts downloaded cards into the deck of the window, when it is still there.
template <class CardList>
std::function<void(const CardList&, const QMap<QString, QByteArray>&)> insertInto(
    LWDeckWindowServices* windowController)
{
    // A download can outlast its window. The weak pointer lets the block drop the cards in that
    // case instead of calling a controller that no longer exists.
    LWDeckWindowServicesPointer weak(windowController);
    return [weak](const CardList& cards, const QMap<QString, QByteArray>& images) {
        if (!weak)
            return;
        // Study cards and plain cards arrive in different list types, but addExternalCards() takes
        // one, so the list is rebuilt card by card.
        LWCardList list;
        for (const auto& card : cards)
            list.append(card);
        weak->addExternalCards(list, images, text("UndoActionImportingCards"));
    };
}

} // namespace

// --- Cram and Quizlet ---------------------------------------------------------------------------------

LWImportCardsFromCramOrQuizletActivity::LWImportCardsFromCramOrQuizletActivity(
    bool importFromCram, LWServiceEndpoints endpoints, LWURLOpener opener)
    : m_importFromCram(importFromCram)
    , m_endpoints(std::move(endpoints))
    , m_opener(openerOrDesktop(std::move(opener)))
{
}

// Both operations are prepared before the prompt because the address typed there, not just the
// menu choice, settles which of them runs. The one not chosen is never started and goes away with
// the prompt's block.
void LWImportCardsFromCramOrQuizletActivity::performActivityFor(
    LWDeckWindowServices* windowController, std::function<void()> completion)
{
    auto cram = std::make_shared<LWDownloadFromCramOperation>(m_endpoints);
    auto quizlet = std::make_shared<LWDownloadFromQuizletOperation>(m_endpoints);
    const auto didDownloadCards = insertInto<LWStudyCardList>(windowController);
    cram->setDidDownloadCards(didDownloadCards);
    quizlet->setDidDownloadCards(didDownloadCards);

    const bool fromCram = m_importFromCram;
    const QString site = fromCram ? m_endpoints.cramSite : m_endpoints.quizletSite;
    const QString placeholder
        = site + (fromCram ? QStringLiteral("/flashcards/example-12345") : QStringLiteral("/12345/example-flash-cards/"));
    LWDeckWindowServicesPointer weakController(windowController);
    m_prompt = LWTextFieldPrompt::begin(windowOf(windowController),
        text(fromCram ? "CramDownloadAlertTitle" : "QuizletDownloadAlertTitle"),
        text(fromCram ? "CramDownloadAlertMessage" : "QuizletDownloadAlertMessage"), placeholder, QString(),
        { text("CramOrQuizletDownloadAlertImportButtonTitle"), fromCram ? m_endpoints.cramSiteName : m_endpoints.quizletSiteName,
            text("CramOrQuizletDownloadAlertCancelButtonTitle") },
        [this, cram, quizlet, site, weakController, completion](int response, const QString& typed) {
            // This button only opens the site. Its response is not that of the first button, so
            // the test below then ends the activity without an import.
            if (response == kAlertSecondButtonReturn)
                m_opener(QUrl(site));
            const QString address = pmStringByTrimming(typed);
            // Blanks alone trim to an empty address and count as declining. The completion has to
            // be called here, because no operation exists to do it and the window would keep its
            // activity place taken.
            if (response != kAlertFirstButtonReturn || address.isEmpty() || !weakController) {
                completion();
                return;
            }
            m_progressWindowController = std::make_unique<LWProgressOperationWindowController>();
            // The service chosen for the dialog goes in along with both domains, so the result can
            // differ from m_importFromCram when the address belongs to the other site.
            const LWCardSetService service = LWCramQuizletSets::serviceForAddress(address,
                m_importFromCram ? LWCardSetService::Cram : LWCardSetService::Quizlet, m_endpoints.cramDomain(),
                m_endpoints.quizletDomain());
            // The two branches have unrelated pointer types, so one is cast to the common base to
            // give the conditional expression a single type.
            std::shared_ptr<LWDownloadFromCardSetServiceOperation> operation
                = service == LWCardSetService::Cram ? std::static_pointer_cast<LWDownloadFromCardSetServiceOperation>(cram)
                                                    : quizlet;
            operation->setIdentifier(address);
            // From here on the operation owns the duty to report the end; calling the completion
            // in this block as well would report it twice.
            operation->setCompletionBlock(completion);
            m_progressWindowController->startOperation(operation, windowOf(weakController));
        });
}

// --- Shared decks -------------------------------------------------------------------------------------

LWImportCardsFromSharedDeckActivity::LWImportCardsFromSharedDeckActivity(
    LWServiceEndpoints endpoints, std::optional<QString> sharedDeckShortId)
    : m_endpoints(std::move(endpoints))
    , m_sharedDeckShortId(std::move(sharedDeckShortId))
{
}

// Works like the import above with a single service. The operation and its insert block are made
// first, and the prompt's block keeps them until the user answers.
void LWImportCardsFromSharedDeckActivity::performActivityFor(
    LWDeckWindowServices* windowController, std::function<void()> completion)
{
    auto operation = std::make_shared<LWDownloadFromSharedDeckOperation>(m_endpoints);
    operation->setDidDownloadCards(insertInto<LWCardList>(windowController));
    // A link from outside fills the field in; the user still decides.
    const QString link = m_sharedDeckShortId ? LWSharedDeckDownload::shareLinkForShortId(m_endpoints, *m_sharedDeckShortId)
                                             : QString();
    const QString message = m_sharedDeckShortId
        ? LWStudyFormat(LWCommonLocalizedString(QStringLiteral("SharedDeckLinkImportMessage")), { *m_sharedDeckShortId })
        : LWCommonLocalizedString(QStringLiteral("ImportFromLernwickComMessage"));
    LWDeckWindowServicesPointer weakController(windowController);
    m_prompt = LWTextFieldPrompt::begin(windowOf(windowController),
        LWCommonLocalizedString(QStringLiteral("ImportFromLernwickComTitle")), message,
        m_endpoints.sharingSite + QStringLiteral("/c/ABCDEF"), link,
        { text("CramOrQuizletDownloadAlertImportButtonTitle"), text("Cancel") },
        [this, operation, weakController, completion](int response, const QString& typed) {
            const QString address = pmStringByTrimming(typed);
            // Tested again although the window existed when the prompt opened, as it may have
            // closed since. The link filled in beforehand takes the same path as a typed one.
            if (response != kAlertFirstButtonReturn || address.isEmpty() || !weakController) {
                completion();
                return;
            }
            m_progressWindowController = std::make_unique<LWProgressOperationWindowController>();
            operation->setIdentifier(address);
            operation->setCompletionBlock(completion);
            m_progressWindowController->startOperation(operation, windowOf(weakController));
        });
}

// --- Upload -------------------------------------------------------------------------------------------

LWUploadAndCopyLinkActivity::LWUploadAndCopyLinkActivity(
    LWServiceEndpoints endpoints, QSet<QString> cardImageNames, LWURLOpener opener)
    : m_endpoints(std::move(endpoints))
    , m_cardImageNames(std::move(cardImageNames))
    , m_opener(openerOrDesktop(std::move(opener)))
{
}

// Returns the login name of the user running the process. getpwuid() hands out storage that a
// later call may overwrite, so the name is copied at once. A user without an entry gives an empty
// name, which performActivityFor() takes as nothing to ask about.
QString LWUploadAndCopyLinkActivity::accountName()
{
    const passwd* entry = ::getpwuid(::getuid());
    return entry && entry->pw_name ? QString::fromLocal8Bit(entry->pw_name) : QString();
}

void LWUploadAndCopyLinkActivity::performActivityFor(
    LWDeckWindowServices* windowController, std::function<void()> completion)
{
    const QString name = accountName();
    if (name.isEmpty()) {
        upload(windowController, std::nullopt, std::move(completion));
        return;
    }
    // The account name is personal: it goes with the deck only when the user says so.
    QMessageBox* alert = makeAlert({ LWStudyFormat(text("UploadDeckAuthorNameMessage"), { name }),
                                       text("UploadDeckAuthorNameDetails"),
                                       { text("UploadDeckAuthorNameOmitButton"), text("UploadDeckAuthorNameSendButton"),
                                           text("Cancel") },
                                       0, -1, QMessageBox::Question },
        windowOf(windowController));
    // The controller is held weakly while the question is open, since the window may close before
    // the user answers.
    LWDeckWindowServicesPointer weakController(windowController);
    beginAlertSheet(alert, [this, weakController, name, completion](int response) {
        // Cancel ends the whole upload, while declining to send the name does not: that answer
        // goes on below with no name.
        if (!weakController || response == kAlertThirdButtonReturn) {
            completion();
            return;
        }
        // Only the second button, the one that agrees to send the name, passes it on. Any other
        // response that gets here uploads without it, so an unexpected value never gives the name
        // away.
        upload(weakController, response == kAlertSecondButtonReturn ? std::optional<QString>(name) : std::nullopt,
            completion);
    });
}

// Both ways through performActivityFor() end here. The controller is dereferenced for its
// document, so it must not be null.
void LWUploadAndCopyLinkActivity::upload(LWDeckWindowServices* windowController,
    std::optional<QString> authorName, std::function<void()> completion)
{
    // Kept in a member because the sheet has to outlive this method, which returns while the
    // upload is still running.
    m_progressWindowController = std::make_unique<LWProgressOperationWindowController>();
    auto operation = std::make_shared<LWUploadAndCopyLinkOperation>(m_endpoints,
        windowController->flashcardsDocument(), m_cardImageNames,
        LWDeckUpload::_apiKeyFilePath().value_or(QString()), std::move(authorName));
    operation->setIdentifier(QStringLiteral("LWUploadAndCopyLinkActivity"));
    // The sheet takes this block over (the operation keeps none of it) and lets go of the operation
    // before running it: the block holds the operation to read its link.
    LWURLOpener opener = m_opener;
    operation->setCompletionBlock([finished = operation, opener, completion] {
        // The window controller may let go of this activity during the call, so the lines after it
        // use only what the block captured; that is why the opener was copied out of the member.
        completion();
        // A failed or cancelled run leaves no link, so the clipboard keeps its contents and no
        // page is opened.
        if (const std::optional<QString> link = finished->sharedLink()) {
            if (QClipboard* clipboard = QGuiApplication::clipboard())
                clipboard->setText(*link);
            opener(QUrl(*link));
        }
    });
    m_progressWindowController->startOperation(operation, windowOf(windowController));
}
