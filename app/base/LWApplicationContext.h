#pragma once
// LWApplicationContext: what the parts of the application ask of the running application without
// knowing how it is made: this launch's temporary folder, the window in front, whether a deck window
// shows its study screen. The application delegate is the context of a running program; without
// one (tests, tools) shared() is nullptr and each caller does without.
//
// The implementation makes itself the shared context once it is ready to answer (becomeShared) and
// leaves that place when it goes. Main thread only, except LWSessionTemporaryDirectoryPath(), which
// any thread may call.

#include <QString>
#include <QUrl>
#include <optional>

class QWidget;

class LWApplicationContext {
public:
    // The living context that last became shared, or nullptr.
    static LWApplicationContext* shared();

    // This launch's session temporary folder; nothing before launching or when it could not be
    // made. Any thread.
    virtual std::optional<QUrl> sessionTemporaryDirectoryURL() const = 0;
    // The window that last became active, while it exists.
    virtual QWidget* mainDocumentWindow() const = 0;
    // Whether some open document's deck window shows its study screen.
    virtual bool hasAtLeastOneDocumentWindowInStudyMode() const = 0;
    // The folder of a new cloud container: there are none on Linux.
    virtual std::optional<QUrl> debugNewiCloudContainerURL() const { return std::nullopt; }

protected:
    LWApplicationContext() = default;
    virtual ~LWApplicationContext();
    LWApplicationContext(const LWApplicationContext&) = delete;
    LWApplicationContext& operator=(const LWApplicationContext&) = delete;

    // Called by the implementation at the end of its construction, and at the start of its
    // destruction (so no thread reaches a context that is half gone).
    void becomeShared();
    void resignShared();
};

// The path of the shared context's session temporary folder; nothing without a context or folder.
// Any thread.
std::optional<QString> LWSessionTemporaryDirectoryPath();
