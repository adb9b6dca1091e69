// The simple welcome window: the e-mail test, the sign-up body, the answers of a stand-in service,
// and the recommended applications' positions.
#include "PMSimpleWelcomeWindowController.h"

#include <QEventLoop>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>

TEST(PMSimpleWelcomeWindow, EmailAddresses)
{
    // The refused cases mark the edges of the rule: a last label of one letter or of digits, a
    // missing part on either side of the @, and text after a good address, so the match has to
    // cover the whole string.
    const struct {
        const char* text;
        bool valid;
    } cases[] = {
        { "anna@example.org", true },
        { "anna+news@mail.example.co", true },
        { "anna@my-host.example", true },
        { "anna@example.c", false },
        { "anna@example.12", false },
        { "@example.org", false },
        { "anna@", false },
        { "anna example.org", false },
        { "anna@example.org trailing", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(PMSimpleWelcomeWindowController::isValidEmailAddress(QString::fromLatin1(c.text)), c.valid) << c.text;
    // The plus must become %2B, because a bare plus in form data is read as a space. The space
    // itself is sent as %20.
    EXPECT_EQ(PMSimpleWelcomeWindowController::signupBody(QStringLiteral("a+b@x.org"), QStringLiteral("app welcome")),
        QByteArray("email=a%2Bb%40x.org&source=app%20welcome"));
}

TEST(PMSimpleWelcomeWindow, SignUpAgainstAStandInService)
{
    QTcpServer server;
    // Port 0 lets the system choose a free port, which serverPort() tells below, so parallel test
    // runs do not collide.
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    QByteArray answer;
    QByteArray received;
    // The answer is captured by reference and read at reply time, so each sign-up gets whatever
    // was assigned just before it.
    QObject::connect(&server, &QTcpServer::newConnection, &server, [&] {
        QTcpSocket* socket = server.nextPendingConnection();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [&, socket] {
            received += socket->readAll();
            // A request may arrive in several pieces. Nothing is answered until the end of the
            // headers and the last form field have both come in. Since the text accumulates, it
            // must be cleared before the next request, or the old one would satisfy this check too
            // early.
            if (!received.contains("\r\n\r\n") || !received.contains("source="))
                return;
            socket->write("HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: " + QByteArray::number(answer.size())
                + "\r\n\r\n" + answer);
            // disconnectFromHost() still sends the bytes waiting to be written before it closes,
            // so the reply is not cut short.
            socket->disconnectFromHost();
        });
    });

    PMSimpleWelcomeWindowController window;
    window.setAppName(QStringLiteral("Lernwick"));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Welcome to Lernwick"));
    window.setSignupSource(QStringLiteral("lernwick"));
    // Plain http is accepted for this loopback address, unlike for the other host tried further
    // down.
    window.setSignupApiURLString(QStringLiteral("http://127.0.0.1:%1/signup").arg(server.serverPort()));
    window.setFormReturnDelay(std::chrono::milliseconds(0));
    window.showWindow();

    // Runs one sign-up to its end and returns the outcome. The local loop is the connection's
    // context, so the connection ends with the call and a later signal cannot write to dead
    // locals. Use it where a request really starts: without signupFinished, exec() would not
    // return.
    const auto signUp = [&](const QString& text) {
        QEventLoop loop;
        bool ok = false;
        QObject::connect(&window, &PMSimpleWelcomeWindowController::signupFinished, &loop, [&](bool success) {
            ok = success;
            loop.quit();
        });
        window.emailField()->setText(text);
        window.signUp();
        loop.exec();
        return ok;
    };
    answer = "OK\n";
    // The blanks and the tab around the address are stripped before it is tested and sent, as the
    // body checked below shows.
    EXPECT_TRUE(signUp(QStringLiteral("  anna@my-host.example \t")));
    EXPECT_TRUE(received.contains("Content-Type: application/x-www-form-urlencoded"));
    EXPECT_TRUE(received.endsWith("\r\n\r\nemail=anna%40my-host.example&source=lernwick")) << received.toStdString();
    EXPECT_EQ(window.statusText(), QStringLiteral("All done. You should see a confirmation email in a moment."));
    EXPECT_FALSE(window.isFormVisible());

    window.showWindow();
    received.clear();
    // The status is still 200, but the body is empty. Success therefore depends on the text of the
    // answer and not on the HTTP status alone.
    answer = "";
    EXPECT_FALSE(signUp(QStringLiteral("anna@example.org")));
    EXPECT_EQ(window.statusText(), QStringLiteral("Oops, something did not quite work out. Please try again."));

    // An address that fails the test is cleared and nothing is sent; so is any address for a plain
    // http service elsewhere.
    window.showWindow();
    window.emailField()->setText(QStringLiteral("not an address"));
    // Called directly instead of through the helper, because no request starts and there is no
    // outcome to wait for.
    window.signUp();
    EXPECT_TRUE(window.emailField()->text().isEmpty());
    EXPECT_TRUE(window.isFormVisible());
    window.setSignupApiURLString(QStringLiteral("http://example.org/signup"));
    window.emailField()->setText(QStringLiteral("anna@example.org"));
    window.signUp();
    EXPECT_TRUE(window.isFormVisible());

    // Positions count from zero: two applications fill 0 and 1, and position 2 has nothing to
    // show.
    window.setRecommendedApps({ { QStringLiteral("One"), {}, {} }, { QStringLiteral("Two"), {}, {} } });
    EXPECT_TRUE(window.isRecommendationVisible(1));
    EXPECT_FALSE(window.isRecommendationVisible(2));
}

TEST(PMSimpleWelcomeWindow, TheApplicationIconShowsAboveTheThankYouLine)
{
    PMSimpleWelcomeWindowController window;
    window.setAppName(QStringLiteral("Lernwick"));
    // isHidden() is asked because the window is not on screen yet. isVisible() would be false here
    // whatever the state of the label.
    EXPECT_TRUE(window.appIconView()->isHidden()) << "no icon named yet";
    window.setAppIconName(QStringLiteral("BlueDot"));
    window.resize(600, 400);
    window.showWindow();
    QLabel* icon = window.appIconView();
    ASSERT_TRUE(icon->isVisible());
    EXPECT_EQ(icon->size(), QSize(PMSimpleWelcomeWindowController::kAppIconSize, PMSimpleWelcomeWindowController::kAppIconSize));
    // On screen: the icon is drawn, centred over the thank-you line.
    const QImage shot = window.grab().toImage();
    // geometry() is relative to the parent widget. Using it for window pixels and against the
    // thank-you label relies on both sitting in the window's own coordinates.
    const QRect iconRect = icon->geometry();
    // A pixel near the window's corner, away from the content, serves as the background colour.
    const QColor background = shot.pixelColor(2, 2);
    int painted = 0;
    // bottom() and right() name the last row and column inside the rectangle, hence the inclusive
    // bounds. Widget coordinates are scaled by the pixel ratio to find the pixel in the
    // screenshot.
    for (int y = iconRect.top(); y <= iconRect.bottom(); ++y)
        for (int x = iconRect.left(); x <= iconRect.right(); ++x)
            painted += shot.pixelColor(x * shot.devicePixelRatio(), y * shot.devicePixelRatio()) != background;
    // A tenth of the area is enough, since an icon may have transparent parts that show the
    // background.
    EXPECT_GT(painted, iconRect.width() * iconRect.height() / 10);
    QLabel* thanks = nullptr;
    for (QLabel* label : window.findChildren<QLabel*>())
        if (label->text().startsWith(QStringLiteral("Thank you for downloading")))
            thanks = label;
    ASSERT_NE(thanks, nullptr);
    EXPECT_LE(iconRect.bottom(), thanks->geometry().top());
    // Two points of tolerance absorb the rounding of whole-number centres.
    EXPECT_NEAR(iconRect.center().x(), window.width() / 2, 2);

    // A name without an image hides the label again, rather than keeping the earlier icon.
    window.setAppIconName(QStringLiteral("NoSuchImage"));
    EXPECT_TRUE(icon->isHidden());
}
