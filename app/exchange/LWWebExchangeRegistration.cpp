/*
 * Fills the service table with closures that create their objects only when called. The import and
 * upload closures keep a pointer to the settings and build fresh endpoints for each activity. The
 * two print closures share makeJob, which creates a controller and wraps the caller's completion
 * so that running it also schedules the controller's deletion.
 */
#include "LWWebExchangeRegistration.h"

#include "LWDeckPrintController.h"
#include "LWExchangeActivities.h"
#include "LWExchangeServices.h"
#include "UserDefaults.h"

#include <QPointer>

namespace {

// A print job lives until its completion has run, then goes in a later turn of the event loop (the
// completion runs inside the controller's own callbacks).
LWDeckPrintController* makeJob(LWFlashcardsDocument* document, std::function<void(bool)> completion,
    LWDeckPrintController::Completion* jobCompletion)
{
    auto* job = new LWDeckPrintController(document);
    // The wrapper can outlive the job, for instance if the caller's completion leads to its
    // destruction; the guard is then null and nothing is deleted twice.
    QPointer<LWDeckPrintController> guard(job);
    *jobCompletion = [guard, completion = std::move(completion)](bool success) {
        // An empty completion is allowed; the job is still released below.
        if (completion)
            completion(success);
        if (guard)
            guard->deleteLater();
    };
    return job;
}

} // namespace

void LWRegisterWebExchangeServices(LWExchangeServices& services, UserDefaults& defaults)
{
    // The closures outlive this call, so they copy a pointer to the settings and do not refer to
    // the local parameter.
    UserDefaults* settings = &defaults;
    services.makeCramOrQuizletImportActivity = [settings](bool importFromCram) -> std::shared_ptr<LWDocumentModalActivity> {
        return std::make_shared<LWImportCardsFromCramOrQuizletActivity>(
            importFromCram, LWServiceEndpoints::fromUserDefaults(*settings));
    };
    services.makeSharedDeckImportActivity
        = [settings](const std::optional<QString>& shortId) -> std::shared_ptr<LWDocumentModalActivity> {
        return std::make_shared<LWImportCardsFromSharedDeckActivity>(LWServiceEndpoints::fromUserDefaults(*settings), shortId);
    };
    services.makeUploadActivity = [settings](const QSet<QString>& names) -> std::shared_ptr<LWDocumentModalActivity> {
        return std::make_shared<LWUploadAndCopyLinkActivity>(LWServiceEndpoints::fromUserDefaults(*settings), names);
    };
    services.printDeck = [](LWFlashcardsDocument* document, QWidget* window, std::function<void(bool)> completion) {
        // makeJob fills this in, since the wrapper needs the job's pointer before it can be built.
        // It is then moved into the print call, which must run it for the job to be released.
        LWDeckPrintController::Completion done;
        LWDeckPrintController* job = makeJob(document, std::move(completion), &done);
        job->printWhenReadyRunModalIn(window, std::move(done));
    };
    services.saveDeckAsPDF = [](LWFlashcardsDocument* document, bool lectureNotes, const QString& path,
                                 const std::optional<QString>& coverImagePath, std::function<void(bool)> completion) {
        LWDeckPrintController::Completion done;
        LWDeckPrintController* job = makeJob(document, std::move(completion), &done);
        if (lectureNotes)
            job->saveAsLectureNotesPDFtoURL(path, coverImagePath, std::move(done));
        else
            job->saveAsPDFtoURL(path, coverImagePath, std::move(done));
    };
}
