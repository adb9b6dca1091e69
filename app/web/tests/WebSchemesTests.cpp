/*
 * Checks the two custom URL schemes, the mapping from page URLs to resource paths and MIME types,
 * and the process-model flag in Chromium's environment variable. The mapping tests call static
 * functions on plain strings, so they need no page or profile. The scheme test relies on both
 * schemes being registered before it runs, since it only looks them up. The flag test changes the
 * process environment and restores it afterwards.
 */
#include "LWWebPageSchemeHandler.h"
#include "LWWebSchemes.h"

#include <QWebEngineUrlScheme>
#include <gtest/gtest.h>

TEST(WebSchemes, BothSchemesAreRegisteredAsSecureLocalSchemes)
{
    for (const char* name : { "lwdocument", "lwpage" }) {
        // For an unregistered name Qt returns a default scheme with an empty name, so the name
        // comparison below also proves the registration.
        const QWebEngineUrlScheme scheme = QWebEngineUrlScheme::schemeByName(name);
        EXPECT_EQ(scheme.name(), QByteArray(name));
        EXPECT_TRUE(scheme.flags() & QWebEngineUrlScheme::SecureScheme) << name;
        EXPECT_TRUE(scheme.flags() & QWebEngineUrlScheme::LocalScheme) << name;
    }
    EXPECT_EQ(
        LWWebPageURL(QStringLiteral("test/bridge.html")).toString(), QStringLiteral("lwpage://app/test/bridge.html"));
}

TEST(WebSchemes, PageURLsNameOnlyFilesBelowTheWebFolder)
{
    // A result without a value means the URL names no file. QUrl lowercases scheme and host, which
    // is why the upper-case row still maps, while the query and fragment are dropped. Paths are
    // judged after percent-decoding: "%2E%2E/strings/..." becomes "../strings/...", which would
    // climb out of :/web, and %5C and %00 stand for a backslash and a NUL.
    const std::pair<const char*, std::optional<QString>> cases[] = {
        { "lwpage://app/cards.html", QStringLiteral(":/web/cards.html") },
        { "lwpage://app/test/bridge.html?x=1#top", QStringLiteral(":/web/test/bridge.html") },
        { "LWPAGE://APP/test/bridge.html", QStringLiteral(":/web/test/bridge.html") },
        { "lwpage://app/a%20b.css", QStringLiteral(":/web/a b.css") },
        { "lwpage://app/", std::nullopt },
        { "lwpage://app", std::nullopt },
        { "lwpage://app/%2E%2E/strings/LWDeckView.en.json", std::nullopt },
        { "lwpage://app/test/%2e%2e%2F..%2Fx", std::nullopt },
        { "lwpage://app/test//bridge.html", std::nullopt },
        { "lwpage://app/test/.", std::nullopt },
        { "lwpage://app/a%5Cb", std::nullopt },
        { "lwpage://app/a%00b", std::nullopt },
        { "lwpage://other/cards.html", std::nullopt },
        { "lwdocument://app/cards.html", std::nullopt },
    };
    for (const auto& [url, path] : cases)
        EXPECT_EQ(LWWebPageSchemeHandler::resourcePathForURL(QUrl(QString::fromLatin1(url))), path) << url;

    // The extension is matched without regard to case, as cards.JS shows, and a name without one
    // falls back to a generic binary type.
    const std::pair<const char*, const char*> types[] = {
        { ":/web/cards.html", "text/html" },
        { ":/web/cards.JS", "text/javascript" },
        { ":/web/style/cards.css", "text/css" },
        { ":/web/icons/leaf.svg", "image/svg+xml" },
        { ":/web/x.txt", "text/plain" },
        { ":/web/no-extension", "application/octet-stream" },
    };
    for (const auto& [path, type] : types)
        EXPECT_EQ(LWWebPageSchemeHandler::mimeTypeForResourcePath(QString::fromLatin1(path)), QString::fromLatin1(type))
            << path;
}

TEST(WebSchemes, ProcessModelIsAddedToTheUsersChromiumFlagsOnce)
{
    const QByteArray saved = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    const bool wasSet = qEnvironmentVariableIsSet("QTWEBENGINE_CHROMIUM_FLAGS");
    const std::pair<const char*, const char*> cases[] = {
        { "", "--process-per-site" },
        { "--disable-gpu", "--disable-gpu --process-per-site" },
        { "--process-per-site --disable-gpu", "--process-per-site --disable-gpu" },
        // The user's choice of a process model stands.
        { "--single-process", "--single-process" },
        { "--disable-gpu --process-per-site-instance", "--disable-gpu --process-per-site-instance" },
        // A flag that merely begins the same way is not a process model.
        { "--process-per-site-limit=2", "--process-per-site-limit=2 --process-per-site" },
    };
    for (const auto& [given, expected] : cases) {
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", given);
        LWConfigureWebProcessModel();
        // The second call must find the flag added by the first: "--disable-gpu" becomes
        // "--disable-gpu --process-per-site" and then stays so.
        LWConfigureWebProcessModel();
        EXPECT_EQ(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS"), QByteArray(expected)) << given;
    }
    // An unset variable is removed again rather than left behind as an empty one.
    if (wasSet)
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", saved);
    else
        qunsetenv("QTWEBENGINE_CHROMIUM_FLAGS");
}
