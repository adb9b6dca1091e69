#pragma once
// LWWhereAreMyDecksWindowController: the small sheet that tells the user where the decks of earlier
// versions went once the upgrade wizard turned them into deck documents. It shows two button pairs,
// each a folder icon and a label "<folder name> (<number of decks>)": the local folder the wizard
// wrote to, and the application's cloud documents folder; clicking either button of a pair opens its
// folder in the file manager. A help button composes a support mail; "OK", the default button, closes
// the sheet (as do Escape and the window's close button), which ends it.
//
// The local folder is the one the wizard remembered (LWg3UpgradeLocalOutputFolderPath), else the
// documents folder, else ~/Documents. Linux has no cloud containers and no security-scoped
// bookmarks: the container is absent unless a caller passes one, so the cloud pair shows the text of
// "WhereAreMyFilesiCloudNotSignedIn" and both its buttons are disabled; localOutputFolderURL (the
// bookmark's folder) stays absent and the path is used.
//
// The counts start when the sheet first shows and run as two tasks of the global thread pool that
// only list folders; their results come back to the main thread, where the labels change
// (countsFinished once both did). Until then the labels show the plain names.
//
// Made for one showing: DocumentSheet::begin takes it and deletes it after it ended. Main thread,
// except the counting.

#include <QDialog>
#include <QFutureWatcher>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

class QPushButton;
class UserDefaults;

class LWWhereAreMyDecksWindowController : public QDialog {
    Q_OBJECT
public:
    // Where the folders are opened (the desktop's file manager unless replaced; tests).
    using FolderOpener = std::function<void(const QString& path)>;

    // `defaults` is read here only; `cloudContainerURL` is the application's cloud container, whose
    // folder "Documents" the cloud pair describes.
    LWWhereAreMyDecksWindowController(
        const UserDefaults& defaults, std::optional<QUrl> cloudContainerURL, QWidget* parent = nullptr);
    // With the standard user defaults and the application delegate's current cloud container.
    explicit LWWhereAreMyDecksWindowController(QWidget* parent = nullptr);
    ~LWWhereAreMyDecksWindowController() override;

    // The deck documents directly inside `folder`: items whose name ends in exactly ".flashcards",
    // hidden ones included, subfolders not searched. No folder, or one that cannot be listed: 0.
    static qint64 countDecksInFolder(const std::optional<QString>& folder);

    const QString& localOutputPath() const { return m_localOutputPath; }
    const std::optional<QUrl>& localOutputFolderURL() const { return m_localOutputFolderURL; }
    void setFolderOpener(FolderOpener opener) { m_openFolder = std::move(opener); }

    QPushButton* defaultButton() const { return m_defaultButton; }
    QPushButton* localFolderIconButton() const { return m_localFolderIconButton; }
    QPushButton* localFolderNameButton() const { return m_localFolderNameButton; }
    QPushButton* iCloudFolderIconButton() const { return m_iCloudFolderIconButton; }
    QPushButton* iCloudFolderNameButton() const { return m_iCloudFolderNameButton; }
    QPushButton* helpButton() const { return m_helpButton; }

    // The button actions.
    void closeModalSheet();
    void showLocalFolderInFinder();
    void showiCloudDocumentsFolderInFinder();
    void showHelp();

signals:
    // Both counts have set their labels.
    void countsFinished();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void windowDidLoad();
    void _asyncLoadLocalDeckCounts();
    void _asyncLoadiCloudDeckCounts();
    void countFinished();
    std::optional<QString> iCloudDocumentsFolder() const;

    QString m_localOutputPath;
    std::optional<QUrl> m_localOutputFolderURL;
    std::optional<QUrl> m_cloudContainerURL;
    FolderOpener m_openFolder;
    bool m_countsStarted = false;
    int m_countsRunning = 0;

    QPushButton* m_defaultButton;
    QPushButton* m_localFolderIconButton;
    QPushButton* m_localFolderNameButton;
    QPushButton* m_iCloudFolderIconButton;
    QPushButton* m_iCloudFolderNameButton;
    QPushButton* m_helpButton;
    QFutureWatcher<qint64> m_localCount;
    QFutureWatcher<qint64> m_iCloudCount;
};
