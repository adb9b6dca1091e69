/*
 * Feeds custom URLs to the command handler and checks their effects in three places: the stored
 * defaults, a delegate that records its calls, and the captured system log. A settings link runs
 * from a question to a write and an alert, a download link from a new document to an import, and a
 * refused address ends in a warning. The fixture swaps the process-wide log sink and level before
 * each test and has to put both back afterwards.
 */
#include "LWFlashcardsDocument.h"
#include "LWURLCommandHandler.h"
#include "LWUserDefaultsKeys.h"
#include "PMLogger.h"
#include "SystemLog.h"
#include "UserDefaults.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>

namespace {

// Plays both the user and the document layer. Two switches script its answers and start at the
// obliging value, so a test sets only the one it wants to fail; the lists keep the calls in the
// order they came.
class FakeURLCommandDelegate : public LWURLCommandDelegate {
public:
    void showSettingsCommandAlert(const QString& messageKey) override { alerts << messageKey; }
    bool askToChangeSetting(const QString& title, const QString& value) override
    {
        // Title and value are joined so that one list comparison checks wording, value and order
        // together.
        questions << title + QStringLiteral(" = ") + value;
        return agrees;
    }
    Document* openUntitledDocumentAndDisplay(Error* error) override
    {
        // Counted before the failure switch is read, so a failed attempt is a request too.
        ++documentsRequested;
        if (failToMakeDocument) {
            // The domain "Test" and the code 7 turn up again in the presented error and the log
            // line, which shows that this error was passed on and not replaced by another.
            setOutError(error, Error::make(QStringLiteral("Test"), 7, QStringLiteral("no room")));
            return nullptr;
        }
        // The document is a member and stays owned by this delegate: callers must not delete it,
        // and a second request returns the same one.
        return &document;
    }
    void presentError(const Error& error) override { presentedErrors << error; }
    void beginImportingCardsFromSharedDeck(Document* into, const QString& identifier) override
    {
        // The import has to go into the very document handed out above, so addresses are compared.
        EXPECT_EQ(into, &document);
        imports << identifier;
    }

    bool failToMakeDocument = false;
    bool agrees = true;
    QStringList questions;
    QStringList alerts;
    int documentsRequested = 0;
    QList<Error> presentedErrors;
    QStringList imports;
    LWFlashcardsDocument document;
};

// Each case runs on fresh defaults and sees the log lines the command wrote (all levels).
class LWURLCommandHandlerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The logger is shared by the whole process. Without saving and restoring its level, later
        // tests would run with debug output on.
        m_savedLevel = PMLogger::sharedInstance().maxLogLevel();
        // Lets the DEBUG line of the download command through to the sink.
        PMLogger::sharedInstance().setMaxLogLevel(PMLogLevelDebug);
        // The sink captures this fixture, so it must be taken out again before the fixture is
        // destroyed; the call returns the sink to put back.
        m_previousSink = setSystemLogSink([this](const QString& line) { logLines << line; });
    }
    void TearDown() override
    {
        setSystemLogSink(m_previousSink);
        PMLogger::sharedInstance().setMaxLogLevel(m_savedLevel);
    }

    // The lines after the "Custom url" line every event writes.
    QStringList commandLogLines() const { return logLines.mid(1); }

    QTemporaryDir dir;
    UserDefaults defaults { dir.filePath(QStringLiteral("defaults.json")) };
    FakeURLCommandDelegate delegate;
    // Declared after the defaults and the delegate because members are built in declaration order
    // and the handler is given both.
    LWURLCommandHandler handler { defaults, delegate };
    QStringList logLines;

private:
    qint32 m_savedLevel = 2;
    SystemLogSink m_previousSink;
};

// An empty optional in a row means that the key must have no value afterwards, so each row also
// shows that the settings it does not name were left alone.
TEST_F(LWURLCommandHandlerTest, SettingsCommandsWriteOnlyExactNamesAndValues)
{
    struct Case {
        const char* url;
        const char* alert;
        std::optional<QVariant> animations; // LWStudyModeUseAnimations afterwards
        std::optional<QVariant> peerToPeer; // LWRemoteIncludePeerToPeer
        std::optional<QVariant> leitnerBoxes; // LWNumberOfLeitnerBoxes
        const char* logged; // part of the one line logged after "Custom url", or nullptr for none
    };
    // The rows store these same pointers, and the check on the number of questions compares
    // addresses, not text. A row with a literal of its own could therefore count as invalid
    // although it reads the same.
    const char* changed = "SettingsCommandSettingsChanged";
    const char* invalid = "SettingsCommandInvalidSettings";
    // Numbers are read from their leading part: "-3x" gives -3 and "abc" gives 0. Names and on/off
    // must match exactly in lower case, and a trailing slash adds an empty fifth component, which
    // makes the link invalid.
    const Case cases[] = {
        { "lernwick://settings/studymodeuseanimations/off", changed, false, {}, {}, nullptr },
        { "lernwick://settings/studymodeuseanimations/on", changed, true, {}, {}, nullptr },
        { "lernwick://settings/remotecontrolincludepeertopeer/on", changed, {}, true, {}, nullptr },
        { "lernwick://settings/numberofleitnerboxes/50", changed, {}, {}, qint64(50), nullptr },
        { "lernwick://settings/numberofleitnerboxes/-3x", changed, {}, {}, qint64(-3), nullptr },
        { "lernwick://settings/numberofleitnerboxes/abc", changed, {}, {}, qint64(0), nullptr },
        // Percent escapes are not decoded: "%35" has no leading digits.
        { "lernwick://settings/numberofleitnerboxes/%35", changed, {}, {}, qint64(0), nullptr },
        { "lernwick://settings/studymodeuseanimations/ON", invalid, {}, {}, {}, nullptr },
        { "lernwick://settings/StudyModeUseAnimations/on", invalid, {}, {}, {}, nullptr },
        { "lernwick://settings/animations/on", invalid, {}, {}, {}, nullptr },
        { "lernwick://settings/studymodeuseanimations/on/", invalid, {}, {}, {},
            "Invalid settings URL: (lernwick, settings, studymodeuseanimations, on, )" },
        { "lernwick://settings/studymodeuseanimations", invalid, {}, {}, {}, "Invalid settings URL: " },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        // Every row gets its own defaults and delegate, so a value written by an earlier link
        // cannot satisfy a later row. The log lines belong to the fixture and are cleared by hand
        // instead.
        QTemporaryDir caseDir;
        UserDefaults caseDefaults(caseDir.filePath(QStringLiteral("defaults.json")));
        FakeURLCommandDelegate caseDelegate;
        LWURLCommandHandler caseHandler(caseDefaults, caseDelegate);
        logLines.clear();

        caseHandler.handleURLEvent(QString::fromUtf8(c.url));

        // Valid or not, a settings link ends in exactly one alert.
        EXPECT_EQ(caseDelegate.alerts, QStringList { QString::fromUtf8(c.alert) });
        // Every valid link asked first; an invalid one asked nothing.
        EXPECT_EQ(caseDelegate.questions.size(), c.alert == changed ? 1 : 0);
        EXPECT_EQ(caseDefaults.objectForKey(LWUserDefaultsKeys::kStudyModeUseAnimations), c.animations);
        EXPECT_EQ(caseDefaults.objectForKey(LWUserDefaultsKeys::kRemoteIncludePeerToPeer), c.peerToPeer);
        EXPECT_EQ(caseDefaults.objectForKey(LWUserDefaultsKeys::kNumberOfLeitnerBoxes), c.leitnerBoxes);
        const QStringList lines = commandLogLines();
        if (c.logged) {
            // Stops the test when the count is wrong, since the next lines index the list.
            ASSERT_EQ(lines.size(), 1);
            // Level names are padded to five characters, hence the space before WARN and none
            // before DEBUG.
            EXPECT_TRUE(lines[0].startsWith(QStringLiteral(" WARN| "))) << lines[0].toStdString();
            EXPECT_TRUE(lines[0].contains(QString::fromUtf8(c.logged))) << lines[0].toStdString();
        } else {
            EXPECT_TRUE(lines.isEmpty()) << lines.join(QLatin1Char('\n')).toStdString();
        }
        EXPECT_EQ(caseDelegate.documentsRequested, 0);
    }
}

TEST_F(LWURLCommandHandlerTest, ASettingsLinkChangesNothingUnlessTheUserAgrees)
{
    struct Case {
        const char* url;
        QString question;
    };
    const Case cases[] = {
        { "lernwick://settings/studymodeuseanimations/off", QStringLiteral("Animations while studying = Off") },
        { "lernwick://settings/remotecontrolincludepeertopeer/on",
            QStringLiteral("Remote control over peer-to-peer networks = On") },
        { "lernwick://settings/numberofleitnerboxes/-3x", QStringLiteral("Number of Leitner boxes = -3") },
    };
    // Starting values differ from what the links ask for (true against Off, 5 against -3), so a
    // write despite the refusal would show.
    defaults.setBool(LWUserDefaultsKeys::kStudyModeUseAnimations, true);
    defaults.setInteger(LWUserDefaultsKeys::kNumberOfLeitnerBoxes, 5);
    // A snapshot of the whole domain also catches an added key: the peer-to-peer setting is unset
    // here and must stay so.
    const QVariantMap before = defaults.persistentDomain();
    delegate.agrees = false;
    for (const Case& c : cases)
        handler.handleURLEvent(QString::fromUtf8(c.url));
    EXPECT_EQ(defaults.persistentDomain(), before);
    EXPECT_TRUE(delegate.alerts.isEmpty()) << "no \"changed\" alert after a refusal";
    QStringList expected;
    for (const Case& c : cases)
        expected << c.question;
    // The question shows the value that would be stored, -3, and not the "-3x" of the link.
    EXPECT_EQ(delegate.questions, expected);

    // The same handler now gets a yes, which shows that the refusal alone held back the earlier
    // writes. The alert list has one entry because the refused links added none.
    delegate.agrees = true;
    handler.handleURLEvent(QStringLiteral("lernwick://settings/numberofleitnerboxes/7"));
    EXPECT_EQ(defaults.integerForKey(LWUserDefaultsKeys::kNumberOfLeitnerBoxes), 7);
    EXPECT_EQ(delegate.alerts, QStringList { QStringLiteral("SettingsCommandSettingsChanged") });
}

TEST_F(LWURLCommandHandlerTest, DownloadDeckMakesOneDocumentAndImportsIntoIt)
{
    handler.handleURLEvent(QStringLiteral("lernwick://downloaddeck/Ab_9"));

    EXPECT_EQ(delegate.documentsRequested, 1);
    // The identifier reaches the import with its case and underscore unchanged.
    EXPECT_EQ(delegate.imports, QStringList { QStringLiteral("Ab_9") });
    EXPECT_TRUE(delegate.alerts.isEmpty());
    ASSERT_EQ(commandLogLines().size(), 1);
    EXPECT_TRUE(commandLogLines()[0].startsWith(QStringLiteral("DEBUG| Downloading deck: Ab_9 |")))
        << commandLogLines()[0].toStdString();
}

// The rows share one delegate and one set of defaults, so the checks after the loop cover them all
// together.
TEST_F(LWURLCommandHandlerTest, RefusedAddressesOnlyLog)
{
    struct Case {
        QString url;
        const char* logged;
    };
    // Tests the length limit from both sides: 65 letters are refused in the table, 64 are accepted
    // at the end.
    const QString longest = QString(64, QLatin1Char('a'));
    // The message tells how far an address got. "Invalid URL" means it did not split at exactly
    // one "://", "Unsupported" that the command is unknown (it is case-sensitive, so "Settings"
    // fails), and the download message that the command matched but its identifier did not pass.
    const Case cases[] = {
        { QStringLiteral("lernwick://downloaddeck/ABC/x"), "Invalid download deck url components: " },
        { QStringLiteral("lernwick://downloaddeck"), "Invalid download deck url components: " },
        // Identifiers that would change the request made to the sharing service.
        { QStringLiteral("lernwick://downloaddeck/.."), "Invalid download deck url components: " },
        { QStringLiteral("lernwick://downloaddeck/%2e%2e"), "Invalid download deck url components: " },
        { QStringLiteral("lernwick://downloaddeck/x?cmd=1"), "Invalid download deck url components: " },
        { QStringLiteral("lernwick://downloaddeck/x#y"), "Invalid download deck url components: " },
        { QStringLiteral("lernwick://downloaddeck/"), "Invalid download deck url components: " },
        { QStringLiteral("lernwick://downloaddeck/") + longest + QLatin1Char('a'),
            "Invalid download deck url components: " },
        { QStringLiteral("lernwick://downloaddeck/\u00e9t\u00e9"), "Invalid download deck url components: " },
        { QStringLiteral("lernwick://Settings/studymodeuseanimations/on"), "Unsupported custom URL: " },
        { QStringLiteral("lernwick://"), "Unsupported custom URL: lernwick://" },
        { QStringLiteral("lernwick:settings/a/b"), "Invalid URL: lernwick:settings/a/b" },
        { QStringLiteral("a://b://settings"), "Invalid URL: " },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url.toStdString());
        logLines.clear();
        handler.handleURLEvent(c.url);
        ASSERT_EQ(commandLogLines().size(), 1);
        EXPECT_TRUE(commandLogLines()[0].startsWith(QStringLiteral(" WARN| ") + QString::fromUtf8(c.logged)))
            << commandLogLines()[0].toStdString();
    }
    // Has to come before the accepted link below, which asks for a document itself.
    EXPECT_EQ(delegate.documentsRequested, 0);
    EXPECT_TRUE(delegate.alerts.isEmpty());
    EXPECT_TRUE(defaults.persistentDomain().isEmpty());

    // The longest identifier accepted.
    handler.handleURLEvent(QStringLiteral("lernwick://downloaddeck/") + longest);
    EXPECT_EQ(delegate.imports, QStringList { longest });
}

TEST_F(LWURLCommandHandlerTest, DocumentThatCannotBeMadeIsLoggedAndPresented)
{
    delegate.failToMakeDocument = true;
    handler.handleURLEvent(QStringLiteral("lernwick://downloaddeck/ABC"));

    ASSERT_EQ(delegate.presentedErrors.size(), 1);
    EXPECT_EQ(delegate.presentedErrors[0].code(), 7);
    EXPECT_TRUE(delegate.imports.isEmpty());
    // The full log is counted here, including the line every event writes, so the warning sits at
    // index 2.
    ASSERT_EQ(logLines.size(), 3);
    EXPECT_TRUE(logLines[2].startsWith(QStringLiteral(" WARN| Error making new document: Test 7")))
        << logLines[2].toStdString();
}

} // namespace
