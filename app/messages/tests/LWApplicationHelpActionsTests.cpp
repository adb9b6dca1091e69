// The Help and preference commands: the due-cards tag preference, the about text, the web addresses.
#include "LWApplicationHelpActions.h"
#include "LWFlashcardsDocument.h"
#include "UserDefaults.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QUrl>
#include <QWidget>
#include <gtest/gtest.h>

TEST(LWApplicationHelpActions, TagPreferenceAboutTextAndAddresses)
{
    QTemporaryDir folder;
    UserDefaults defaults(folder.filePath(QStringLiteral("defaults.json")));
    const QString key = LWFlashcardsDocument::kPreferredTagForDecksWithUnstudiedCardsKey;
    // Only the ends are trimmed: the space and tab before and the line break after go, the space
    // between the words stays.
    LWStoreDueCardsTag(defaults, QStringLiteral(" \tTo study\n"));
    EXPECT_EQ(defaults.stringForKey(key), QStringLiteral("To study"));
    // Blank text is stored as an empty value rather than removed. Qt treats a null and an empty
    // string as equal, so the string check alone could not tell this from a key that was never
    // set; the check for a persistent value does.
    LWStoreDueCardsTag(defaults, QStringLiteral("  "));
    EXPECT_EQ(defaults.stringForKey(key), QString()); // stored empty: no tag
    EXPECT_TRUE(defaults.hasPersistentValue(key));

    EXPECT_TRUE(LWAboutText().startsWith(QStringLiteral("LernwickTests ")));
    EXPECT_TRUE(LWAboutText().contains(QStringLiteral("Linux")));
    EXPECT_FALSE(LWOpenLocalizedURL(QStringLiteral("NoSuchURLKey")));
}

TEST(LWApplicationHelpActions, KeyboardShortcutsPageIsWrittenOutAndOpenedAndUpdatesComeFromThePackageManager)
{
    QTemporaryDir folder;
    QList<QUrl> opened;
    // Stands in for the desktop's opener: it notes the address and reports success, so no browser
    // starts.
    const auto open = [&opened](const QUrl& url) {
        opened << url;
        return true;
    };
    ASSERT_TRUE(LWOpenKeyboardShortcutsReference(folder.path(), open));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first(), QUrl::fromLocalFile(folder.filePath(QStringLiteral("shortcuts.html"))));
    QFile page(opened.first().toLocalFile());
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    EXPECT_TRUE(page.readAll().contains("Keyboard Shortcuts"));

    // The parent folder does not exist, so the page cannot be written. The opener must not be
    // called then, which is why the count stays at 1.
    EXPECT_FALSE(LWOpenKeyboardShortcutsReference(folder.filePath(QStringLiteral("missing/folder")), open));
    EXPECT_EQ(opened.size(), 1);

    EXPECT_TRUE(LWCheckForUpdatesText().contains(QStringLiteral("package manager")));
}

TEST(LWApplicationHelpActions, WithoutAProgramForThePageTheShortcutsShowInAWindowOfOurOwn)
{
    QTemporaryDir folder;
    QWidget parent;
    const auto noBrowser = [](const QUrl&) { return false; };
    // Two ways to the same fallback: the page has a folder but no program takes it, or there is no
    // folder to write it to.
    for (const std::optional<QString>& where : { std::optional<QString>(folder.path()), std::optional<QString>() }) {
        QWidget* window = LWShowKeyboardShortcuts(&parent, where, noBrowser);
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->isVisible());
        const QList<QTextBrowser*> texts = window->findChildren<QTextBrowser*>();
        ASSERT_EQ(texts.size(), 1);
        EXPECT_TRUE(texts.first()->toPlainText().contains(QStringLiteral("Save As")));
        delete window;
    }
    // Once the opener accepts the page, null tells the caller that no window was made.
    EXPECT_EQ(LWShowKeyboardShortcuts(&parent, folder.path(), [](const QUrl&) { return true; }), nullptr)
        << "the default application shows it";
}
