#pragma once
// The check every page showing outside content shares: links its own script clicks open nothing,
// links the user clicks open outside (the web, mail and a new window's link), a file link nowhere,
// and the page stays where it is. The page holds four links, each a 40 px row from the top of a
// view at least 200 px wide.

#include <QList>
#include <QString>
#include <QTest>
#include <QUrl>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <gtest/gtest.h>
#include <optional>

// The page's body: a web link, a file link, a mail link and a link to a new window, on `host`.
inline QString linkGesturePageBody(const QString& host)
{
    const char* const block = "style=\"display:block;width:200px;height:40px\"";
    return QStringLiteral("<body style=\"margin:0\">"
                          "<a id=\"out\" href=\"https://%2/x\" %1>x</a>"
                          "<a id=\"file\" href=\"file:///etc/hostname\" %1>f</a>"
                          "<a id=\"mail\" href=\"mailto:a@%2\" %1>m</a>"
                          "<a id=\"new\" href=\"https://%2/new\" target=\"_blank\" %1>n</a></body>")
        .arg(QLatin1String(block), host);
}

// Runs a script in the page and waits for its answer.
inline void runPageScript(QWebEnginePage* page, const QString& script)
{
    std::optional<QVariant> result;
    page->runJavaScript(script, [&result](const QVariant& value) { result = value; });
    ASSERT_TRUE(QTest::qWaitFor([&result] { return result.has_value(); }, 15000)) << "no answer to " << script.toStdString();
}

// Clicks, new windows and location changes made by the page's script open nothing. `opened` is
// where the page's handler puts the addresses it opens outside.
inline void expectScriptGesturesOpenNothing(QWebEnginePage* page, const QList<QUrl>& opened, const QString& host)
{
    const QUrl pageURL = page->url();
    runPageScript(page,
        QStringLiteral("document.getElementById('out').click(); document.getElementById('mail').click();"
                       "document.getElementById('new').click(); window.open('https://%1/window'); true")
            .arg(host));
    runPageScript(page, QStringLiteral("location.href = 'https://%1/script'; true").arg(host));
    QTest::qWait(300);
    EXPECT_TRUE(opened.isEmpty()) << opened.value(0).toString().toStdString();
    EXPECT_EQ(page->url(), pageURL);
}

// The user's clicks open the web and mail links outside, a new window's link too; the file link nowhere.
inline void expectUserClicksOpenLinksOutside(
    QWebEngineView* view, QWebEnginePage* page, const QList<QUrl>& opened, const QString& host)
{
    const QUrl pageURL = page->url();
    const auto click = [view](int y) {
        QTest::mouseClick(view->focusProxy() ? view->focusProxy() : view, Qt::LeftButton, {}, QPoint(20, y));
    };
    click(60);
    click(20);
    ASSERT_TRUE(QTest::qWaitFor([&opened] { return !opened.isEmpty(); }, 15000));
    click(100);
    ASSERT_TRUE(QTest::qWaitFor([&opened] { return opened.size() == 2; }, 15000));
    click(140);
    ASSERT_TRUE(QTest::qWaitFor([&opened] { return opened.size() == 3; }, 15000));
    QTest::qWait(100);
    EXPECT_EQ(opened,
        (QList<QUrl> { QUrl(QStringLiteral("https://%1/x").arg(host)), QUrl(QStringLiteral("mailto:a@%1").arg(host)),
            QUrl(QStringLiteral("https://%1/new").arg(host)) }));
    EXPECT_EQ(page->url(), pageURL);
}
