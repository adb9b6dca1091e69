// The support mail: subject, version tag, body and the length limit of the URL.
#include "BundleInfo.h"
#include "PMCustomerSupportController.h"
#include "SystemLog.h"

#include <QSysInfo>
#include <QUrlQuery>
#include <gtest/gtest.h>

namespace {

using Support = PMCustomerSupportController;

// Sets bundle keys for one test and puts the earlier values back afterwards.
class BundleKeys {
public:
    // Each key may appear only once in the list: a second entry would record the value just set by
    // the first, and the destructor, going through the list in the same order, would put that one
    // back last.
    BundleKeys(std::initializer_list<std::pair<QString, std::optional<QString>>> values)
    {
        for (const auto& [key, value] : values) {
            // Read before the new value is set, or the test's own value would be recorded as the
            // earlier one.
            m_previous.append({ key, BundleInfo::value(key) });
            BundleInfo::setValueForTesting(key, value ? std::optional<QVariant>(*value) : std::nullopt);
        }
    }
    ~BundleKeys()
    {
        for (const auto& [key, value] : m_previous)
            BundleInfo::setValueForTesting(key, value);
    }

private:
    // A key that had no value is kept as an empty optional and handed back as such.
    QList<std::pair<QString, std::optional<QVariant>>> m_previous;
};

TEST(PMCustomerSupportController, SubjectNamesTheApplicationPurposeAndVersionWithEditionMarks)
{
    // The tags are percent-encoded: "%5Bv2.1%20mas%5D" reads "[v2.1 mas]". A mark needs a whole
    // dot-separated part of the identifier, so "massive" gives none, and several marks follow one
    // another.
    const struct {
        QString identifier;
        QString tag;
    } cases[] = {
        { "com.lernwick.Lernwick", "%5Bv2.1%5D" },
        { "com.lernwick.Lernwick.mas", "%5Bv2.1%20mas%5D" },
        { "com.lernwick.web.Lernwick.free", "%5Bv2.1%20web%20free%5D" },
        { "com.lernwick.massive", "%5Bv2.1%5D" },
    };
    for (const auto& c : cases) {
        // Lives for one round of the loop, so the earlier values are back before the next
        // identifier is set.
        const BundleKeys keys { { "CFBundleIdentifier", c.identifier }, { "CFBundleShortVersionString", "2.1" },
            { "CFBundleName", "Lern Wick" }, { Support::kSupportEmailAddressKey, "help@example.org" } };
        EXPECT_EQ(Support::versionTag(), c.tag) << c.identifier.toStdString();
        EXPECT_EQ(Support()._buildFeedbackUrlWithSubject("problem"),
            "mailto:help@example.org?subject=Lern%20Wick%20problem%20" + c.tag);
    }
}

TEST(PMCustomerSupportController, BodyIsCutFromItsEndUntilTheUrlFits)
{
    const QString url = QStringLiteral("mailto:a@b.c?subject=x");
    // The characters left for the escaped body, so that a body of plain letters can be made to fit
    // exactly.
    const qsizetype room = Support::kMaximumURLLength - url.size() - QStringLiteral("&body=").size();
    const QString fits(room, QLatin1Char('a'));
    EXPECT_EQ(Support::_appendBodyText(fits, url).size(), Support::kMaximumURLLength);
    EXPECT_TRUE(Support::_appendBodyText(fits, url).endsWith(fits));

    // One character over: the last one goes; an escaped last character goes whole.
    EXPECT_EQ(Support::_appendBodyText(fits + "b", url), url + "&body=" + fits);
    // "é" becomes "%C3%A9", six characters where four are left, so it is dropped whole and the URL
    // ends short of the limit.
    const QString escapedEnd = fits.left(room - 4) + QStringLiteral("é");
    EXPECT_EQ(Support::_appendBodyText(escapedEnd, url), url + "&body=" + fits.left(room - 4));
    // A character outside the basic plane is never split.
    const QString pairAtEnd = fits.left(room - 12) + QStringLiteral("😀");
    // The emoji is a surrogate pair in the QString and twelve characters when escaped: with twelve
    // left it fits exactly, with eleven left both halves go.
    EXPECT_EQ(Support::_appendBodyText(pairAtEnd, url), url + "&body=" + fits.left(room - 12) + "%F0%9F%98%80");
    const QString pairOver = fits.left(room - 11) + QStringLiteral("😀");
    EXPECT_EQ(Support::_appendBodyText(pairOver, url), url + "&body=" + fits.left(room - 11));

    // Long log text keeps its beginning (the newest lines).
    const QString longBody = QStringLiteral("newest\n") + QString(100000, QLatin1Char('%'));
    const QString cut = Support::_appendBodyText(longBody, url);
    EXPECT_LE(cut.size(), Support::kMaximumURLLength);
    // Each "%" is escaped to the three characters "%25", so at most two places can stay unused at
    // the end.
    EXPECT_GE(cut.size(), Support::kMaximumURLLength - 2);
    EXPECT_TRUE(cut.startsWith(url + "&body=newest%0A%25"));

    // The address is never shortened: when it leaves no room, the body is empty and the result
    // keeps the full address.
    const QString hugeAddress = QStringLiteral("mailto:") + QString(3000, QLatin1Char('x'));
    EXPECT_EQ(Support::_appendBodyText(QStringLiteral("anything"), hugeAddress), hugeAddress + "&body=");
}

TEST(PMCustomerSupportController, ProblemMailsCarryMessageSystemAndLogAsText)
{
    const BundleKeys keys { { Support::kSupportEmailAddressKey, "help@example.org" } };
    QList<QUrl> opened;
    // Records the URLs in place of opening them; returning true reports success to the controller.
    const auto previous = Support::setURLOpener([&](const QUrl& url) {
        opened << url;
        return true;
    });
    Support().reportErrorWithLogEntries(std::nullopt, std::nullopt);
    Support().reportError(Error::make("Test", 1, QStringLiteral("100% broken & more")), QStringList { "l1", "l2" });
    // Put back before the assertions, since ASSERT_EQ can leave the test early and the opener
    // refers to a local list.
    Support::setURLOpener(previous);

    ASSERT_EQ(opened.size(), 2);
    const auto body
        = [](const QUrl& url) { return QUrlQuery(url).queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded); };
    // With neither message nor log only the separators remain around the system text, three line
    // breaks before it and two after, so cutting these off yields the text expected in the second
    // mail too.
    const QString system = body(opened[0]).mid(3).chopped(2);
    EXPECT_EQ(body(opened[0]), "\n\n\n" + system + "\n\n");
    EXPECT_TRUE(system.contains(QSysInfo::kernelVersion()));
    EXPECT_EQ(body(opened[1]), "\n100% broken & more\n\n" + system + "\n\nl1\nl2");
    // Checked in encoded form as well: a bare "&" would end the body parameter, and a bare "%"
    // would be taken for the start of an escape.
    EXPECT_TRUE(opened[1].toString(QUrl::FullyEncoded).contains("100%25%20broken%20%26%20more"));
}

TEST(PMCustomerSupportController, MissingAddressIsLoggedAndTheFallbackUsed)
{
    const BundleKeys keys { { Support::kSupportEmailAddressKey, std::nullopt } };
    QStringList lines;
    // Collects the log lines while the URL is built. The earlier sink returns before the
    // assertions, for the collecting one refers to a local list.
    const SystemLogSink previous = setSystemLogSink([&](const QString& line) { lines << line; });
    const QString url = Support()._buildFeedbackUrlWithSubject("problem");
    setSystemLogSink(previous);
    // Checks only the shape of the URL, leaving the fallback address itself open.
    EXPECT_TRUE(url.startsWith("mailto:") && url.contains("@") && url.contains("?subject="));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(
        lines[0].contains("no support email address found in Info.plist. Use they key 'PMSupportEmailAddress'."));
}

} // namespace
