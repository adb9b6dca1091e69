/*
 * Covers helpers around QUrl: reading a raw query value, asking for facts about local files, and
 * building a network request. The file helpers look at the real file system, so the test creates
 * its own files and also passes missing paths and web addresses, which must give no date or false.
 */
#include "PMURLAdditions.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(PMURLAdditions, QueryParameterIsTheFirstMatchUndecoded)
{
    // The first match wins and its percent-encoding is kept. A name with "=" but no value gives an
    // empty string, whereas a name without "=" counts as absent, just like one that does not
    // occur.
    const QList<std::tuple<QString, QString, std::optional<QString>>> cases {
        { "lernwick://import?url=http%3A%2F%2Fx.org%2Fa&url=second", "url", QStringLiteral("http%3A%2F%2Fx.org%2Fa") },
        { "lernwick://import?a=1&ab=2&b=", "ab", QStringLiteral("2") },
        { "lernwick://import?a=1&ab=2&b=", "b", QString() },
        { "lernwick://import?a=1&ab=2", "c", std::nullopt },
        { "lernwick://import?ab", "ab", std::nullopt },
        { "lernwick://import", "a", std::nullopt },
        { "lernwick://import?a=x%20y+z", "a", QStringLiteral("x%20y+z") },
    };
    for (const auto& [url, name, expected] : cases)
        EXPECT_EQ(pmValueForQueryParameter(QUrl(url), name), expected) << url.toStdString();
}

TEST(PMURLAdditions, FileFactsForFileUrlsOnly)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString visible = dir.filePath(QStringLiteral("deck.flashcards"));
    const QString hidden = dir.filePath(QStringLiteral(".deck.flashcards"));
    for (const QString& path : { visible, hidden }) {
        QFile f(path);
        // Opening for writing creates the empty file, and f closes it at the end of the iteration.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const QUrl visibleUrl = QUrl::fromLocalFile(visible);
    const QUrl missingUrl = QUrl::fromLocalFile(dir.filePath(QStringLiteral("missing")));
    const QUrl webUrl(QStringLiteral("https://example.org/deck.flashcards"));

    const auto modified = pmLastModifiedDate(visibleUrl);
    ASSERT_TRUE(modified.has_value());
    // Allows a minute either way, as file time stamps can be coarser than the clock.
    EXPECT_LE(qAbs(modified->secsTo(QDateTime::currentDateTime())), 60);
    EXPECT_FALSE(pmLastModifiedDate(missingUrl).has_value());
    EXPECT_FALSE(pmLastModifiedDate(webUrl).has_value());

    EXPECT_TRUE(pmIsHidden(QUrl::fromLocalFile(hidden)));
    EXPECT_FALSE(pmIsHidden(visibleUrl));
    // A leading dot is not enough: the file must exist to count as hidden.
    EXPECT_FALSE(pmIsHidden(QUrl::fromLocalFile(dir.filePath(QStringLiteral(".missing")))));
    EXPECT_FALSE(pmIsHidden(QUrl(QStringLiteral("https://example.org/.hidden"))));

    EXPECT_TRUE(pmIsVolume(QUrl::fromLocalFile(QDir::rootPath())));
    EXPECT_FALSE(pmIsVolume(visibleUrl));
    EXPECT_FALSE(pmIsVolume(missingUrl));
    EXPECT_FALSE(pmIsVolume(QUrl(QStringLiteral("https://example.org/"))));
}

TEST(PMURLAdditions, RequestIsPlain)
{
    const QUrl url(QStringLiteral("https://example.org/decks?id=1"));
    const QNetworkRequest request = pmURLRequest(url);
    EXPECT_EQ(request.url(), url);
    // An attribute that was never set reads as an invalid QVariant, so the request leaves Qt's
    // default cache behaviour in force.
    EXPECT_FALSE(request.attribute(QNetworkRequest::CacheLoadControlAttribute).isValid());
    // In Qt a transfer timeout of zero means none, so a positive value shows that a stalled
    // request will end.
    EXPECT_GT(request.transferTimeout(), 0);
}
