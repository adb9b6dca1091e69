#pragma once
// The application-wide user-defaults keys that start-up and the URL commands register, write or
// read. Their meaning and registered values are documented where they are registered
// (LWAppDelegate::applicationWillFinishLaunching) and written (LWURLCommandHandler).

#include <QString>

namespace LWUserDefaultsKeys {
inline const QString kStudyModeUseAnimations = QStringLiteral("LWStudyModeUseAnimations");
inline const QString kShowWelcomeRecentDecks = QStringLiteral("LWShowWelcomeRecentDecks");
inline const QString kShowLegacyAllDecksToolbarItem = QStringLiteral("LWShowLegacyAllDecksToolbarItem");
inline const QString kFirstLaunchTime = QStringLiteral("LWFirstLaunchTime");
inline const QString kFirstLaunchDone = QStringLiteral("FirstLaunchDone");
inline const QString kDidShowWhatsNewIn20 = QStringLiteral("DidShowWhatsNewIn20");
inline const QString kShowDebugMenu = QStringLiteral("ShowDebugMenu");
inline const QString kRemoteIncludePeerToPeer = QStringLiteral("LWRemoteIncludePeerToPeer");
inline const QString kNumberOfLeitnerBoxes = QStringLiteral("LWNumberOfLeitnerBoxes");
} // namespace LWUserDefaultsKeys
