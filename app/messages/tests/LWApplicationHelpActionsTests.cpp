// The Help and preference commands: the due-cards tag preference, the about text, the web addresses.
#include "LWApplicationHelpActions.h"
#include "LWFlashcardsDocument.h"
#include "UserDefaults.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(LWApplicationHelpActions, TagPreferenceAboutTextAndAddresses)
{
    QTemporaryDir folder;
    UserDefaults defaults(folder.filePath(QStringLiteral("defaults.json")));
    const QString key = LWFlashcardsDocument::kPreferredTagForDecksWithUnstudiedCardsKey;
    LWStoreDueCardsTag(defaults, QStringLiteral(" \tTo study\n"));
    EXPECT_EQ(defaults.stringForKey(key), QStringLiteral("To study"));
    LWStoreDueCardsTag(defaults, QStringLiteral("  "));
    EXPECT_EQ(defaults.stringForKey(key), QString()); // stored empty: no tag
    EXPECT_TRUE(defaults.hasPersistentValue(key));

    EXPECT_TRUE(LWAboutText().startsWith(QStringLiteral("LernwickTests ")));
    EXPECT_TRUE(LWAboutText().contains(QStringLiteral("Linux")));
    EXPECT_FALSE(LWOpenLocalizedURL(QStringLiteral("NoSuchURLKey")));
}
