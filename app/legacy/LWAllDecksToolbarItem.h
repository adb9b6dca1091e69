#pragma once
// LWAllDecksToolbarItem: the deck windows' "All Decks" toolbar item, which opens the sheet that
// tells where the decks of an earlier version went (the window controller's legacyShowAllDecksHint).
//
// The deck windows share one toolbar configuration: whether it holds the item is decided once, at
// the first deck window set up, from the user default LWShowLegacyAllDecksToolbarItem (stored YES at
// launch while an upgrade of older decks waits). Every deck window then gets the item at the start of
// its toolbar, followed by a space, unless its toolbar has it already.
//
// Qt's toolbars cannot be customised by the user, so the item's context menu offers "Remove from
// Toolbar". Removing it takes the item and its space from every deck window, removes the user default
// (written at once, so later launches and windows no longer add it) and logs at DEBUG level.
//
// Main thread only. One per process (the application's windows); the defaults must outlive it.

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

class QAction;
class QMainWindow;
class UserDefaults;

class LWAllDecksToolbarItem : public QObject {
    Q_OBJECT
public:
    static inline const QString kItemIdentifier = QStringLiteral("AllDecksToolbarItem");
    static inline const QString kSpaceIdentifier = QStringLiteral("AllDecksToolbarItemSpace");

    explicit LWAllDecksToolbarItem(UserDefaults& defaults, QObject* parent = nullptr);
    ~LWAllDecksToolbarItem() override;

    // Gives `window` the item when the shared configuration holds it (see above); `showHint` runs
    // when the item is clicked.
    void addToWindow(QMainWindow& window, std::function<void()> showHint);
    // The item of `window`, or nullptr when it has none.
    static QAction* item(const QMainWindow& window);
    // The user removed the item (its context menu): see above.
    void toolbarDidRemoveItem();

private:
    UserDefaults& m_defaults;
    std::optional<bool> m_configurationHoldsItem;
    QList<QPointer<QMainWindow>> m_windows;
};
