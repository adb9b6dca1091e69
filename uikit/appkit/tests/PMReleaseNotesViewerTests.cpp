// The release notes viewer: the file-name rule, once per version, the online copy's address.
#include "BundleInfo.h"
#include "PMReleaseNotesViewer.h"
#include "SystemLog.h"
#include "UserDefaults.h"

#include <QTemporaryDir>
#include <QWebEnginePage>
#include <gtest/gtest.h>

TEST(PMReleaseNotesViewer, NotesOfTheRunningVersionShowOncePerVersion)
{
    // BundleInfo's value is shared by the whole process, so the current one is kept here and put
    // back at the end. It stays an optional, so even "no value" can be restored.
    const std::optional<QVariant> version = BundleInfo::value(QStringLiteral("CFBundleShortVersionString"));
    BundleInfo::setValueForTesting(QStringLiteral("CFBundleShortVersionString"), QStringLiteral("2.1"));
    QStringList logged;
    // The sink appends to a local list by reference, so the previous sink must be back in place
    // before this test returns.
    const SystemLogSink previousSink = setSystemLogSink([&](const QString& line) { logged << line; });
    QTemporaryDir folder;
    UserDefaults defaults(folder.filePath(QStringLiteral("defaults.json")));
    // One name is known here. "2.1-missing.html" therefore passes the version prefix rule and
    // fails at the lookup, which keeps the two warnings apart.
    const auto locator = [](const QString& name) -> std::optional<QUrl> {
        if (name == QLatin1String("2.1-notes.html"))
            return QUrl(QStringLiteral("data:text/html,<title>Notes</title>"));
        return std::nullopt;
    };
    PMReleaseNotesViewer viewer(defaults, locator, [](QObject* parent) { return new QWebEnginePage(parent); });
    QList<QUrl> fetched;
    viewer.setOnlineFetcher([&](const QUrl& url) { fetched << url; });
    viewer.setBaseURL(QUrl(QStringLiteral("https://www.lernwick.com/releasenotes")));
    viewer.setLanguageCode(QStringLiteral("de"));

    viewer.showWindow();
    EXPECT_EQ(logged.value(0), QStringLiteral("WARNING: Release notes path not set. (release notes viewer)"));
    // With version 2.1 the name has to start with "2.1-". The rejected name is not stored, so the
    // file stays unset.
    viewer.setReleaseNotesFile(QStringLiteral("2.0-notes.html"));
    EXPECT_EQ(logged.value(1),
        QStringLiteral("WARNING: Release notes file should begin with '2.1-', but was: 2.0-notes.html"));
    EXPECT_FALSE(viewer.releaseNotesFile());
    viewer.setReleaseNotesFile(QStringLiteral("2.1-missing.html"));
    EXPECT_EQ(logged.value(2), QStringLiteral("WARNING: Releasen notes not in app: 2.1-missing.html"));
    EXPECT_FALSE(viewer.validateShowWindowItem());
    viewer.setReleaseNotesFile(QStringLiteral("2.1-notes.html"));
    EXPECT_TRUE(viewer.validateShowWindowItem());

    viewer.showReleaseNotesOnce();
    EXPECT_TRUE(viewer.isVisible());
    EXPECT_EQ(defaults.stringForKey(PMReleaseNotesViewer::kLastReleaseNotesVersionKey), QStringLiteral("2.1"));
    // One entry is expected: the base address, a slash, the file name and the language as a query.
    EXPECT_EQ(
        fetched, QList<QUrl> { QUrl(QStringLiteral("https://www.lernwick.com/releasenotes/2.1-notes.html?lang=de")) });
    viewer.hide();
    // The recorded version equals the running one, so the hidden window stays hidden. Removing the
    // key makes the same call show it again.
    viewer.showReleaseNotesOnce();
    EXPECT_FALSE(viewer.isVisible());
    defaults.removeObjectForKey(PMReleaseNotesViewer::kLastReleaseNotesVersionKey);
    viewer.showReleaseNotesOnce();
    EXPECT_TRUE(viewer.isVisible());
    viewer.hide();

    // A base address with plain http yields no online address at all.
    EXPECT_FALSE(PMReleaseNotesViewer::onlineURL(
        QUrl(QStringLiteral("http://www.lernwick.com/n")), QStringLiteral("a"), QStringLiteral("en")));
    setSystemLogSink(previousSink);
    BundleInfo::setValueForTesting(QStringLiteral("CFBundleShortVersionString"), version);
}
