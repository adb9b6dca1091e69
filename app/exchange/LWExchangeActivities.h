#pragma once
// The document-modal activities of the web imports and the deck upload. Each asks first (the address
// of a set, the link of a shared deck, whether the account name may be shown), then runs its
// operation behind the progress sheet on the deck window; cards come back through the window
// controller's addExternalCards, as one undoable change named "Importing Cards". Each calls its
// completion exactly once, on the main thread: at once when the user declines, else when the progress
// sheet has closed.
//
// Links and sites are opened through the URL opener given (the desktop's browser by default).
//
// Ownership: the deck window controller holds the activity until its completion ran; the activity
// holds its progress sheet controller. Main thread only.

#include "LWDocumentModalActivity.h"
#include "LWExchangeOperations.h"
#include "LWProgressOperationWindowController.h"
#include "LWServiceEndpoints.h"
#include "LWTextFieldPrompt.h"

#include <QPointer>
#include <QSet>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

class LWDeckWindowServices;

using LWURLOpener = std::function<void(const QUrl& url)>;

// Cram or Quizlet: the prompt asks for the address of a set; its second button opens the service's
// site. An address of the other service runs the other service's download.
class LWImportCardsFromCramOrQuizletActivity : public LWDocumentModalActivity {
public:
    LWImportCardsFromCramOrQuizletActivity(bool importFromCram, LWServiceEndpoints endpoints, LWURLOpener opener = {});

    void performActivityFor(LWDeckWindowServices* windowController, std::function<void()> completion) override;

    bool importFromCram() const { return m_importFromCram; }
    LWTextFieldPrompt* prompt() const { return m_prompt; }
    LWProgressOperationWindowController* progressWindowController() const { return m_progressWindowController.get(); }

private:
    bool m_importFromCram;
    LWServiceEndpoints m_endpoints;
    LWURLOpener m_opener;
    QPointer<LWTextFieldPrompt> m_prompt;
    std::unique_ptr<LWProgressOperationWindowController> m_progressWindowController;
};

// A shared deck by its link. With a short identifier (the "downloaddeck" link command) the prompt
// comes filled in with the deck's link and says that a link asks for the import: nothing is imported
// before the user agrees.
class LWImportCardsFromSharedDeckActivity : public LWDocumentModalActivity {
public:
    LWImportCardsFromSharedDeckActivity(LWServiceEndpoints endpoints, std::optional<QString> sharedDeckShortId = std::nullopt);

    void performActivityFor(LWDeckWindowServices* windowController, std::function<void()> completion) override;

    const std::optional<QString>& sharedDeckShortId() const { return m_sharedDeckShortId; }
    LWTextFieldPrompt* prompt() const { return m_prompt; }
    LWProgressOperationWindowController* progressWindowController() const { return m_progressWindowController.get(); }

private:
    LWServiceEndpoints m_endpoints;
    std::optional<QString> m_sharedDeckShortId;
    QPointer<LWTextFieldPrompt> m_prompt;
    std::unique_ptr<LWProgressOperationWindowController> m_progressWindowController;
};

// The upload: asks whether the account name may be shown with the deck, uploads, then copies the
// share link to the clipboard, shows it in the sheet and opens it in the browser.
class LWUploadAndCopyLinkActivity : public LWDocumentModalActivity {
public:
    LWUploadAndCopyLinkActivity(LWServiceEndpoints endpoints, QSet<QString> cardImageNames, LWURLOpener opener = {});

    void performActivityFor(LWDeckWindowServices* windowController, std::function<void()> completion) override;

    // The short name of the user's account, as the upload would show it.
    static QString accountName();
    LWProgressOperationWindowController* progressWindowController() const { return m_progressWindowController.get(); }

private:
    void upload(LWDeckWindowServices* windowController, std::optional<QString> authorName,
        std::function<void()> completion);

    LWServiceEndpoints m_endpoints;
    QSet<QString> m_cardImageNames;
    LWURLOpener m_opener;
    std::unique_ptr<LWProgressOperationWindowController> m_progressWindowController;
};
