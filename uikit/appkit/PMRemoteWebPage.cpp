#include "PMRemoteWebPage.h"

#include <QDesktopServices>
#include <QJsonArray>
#include <QJsonDocument>

namespace {

// Stands in for a new window: its first navigation goes to the desktop, then it goes.
class BrowserHandOff : public QWebEnginePage {
public:
    using QWebEnginePage::QWebEnginePage;

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override
    {
        if (PMRemoteWebPage::isOpenableExternally(url))
            QDesktopServices::openUrl(url);
        deleteLater();
        return false;
    }
};

} // namespace

bool PMRemoteWebPage::isOpenableExternally(const QUrl& url)
{
    const QString scheme = url.scheme();
    return scheme == QLatin1String("https") || scheme == QLatin1String("http") || scheme == QLatin1String("mailto");
}

QString PMRemoteWebPage::scriptLiteral(const QString& text)
{
    const QByteArray array = QJsonDocument(QJsonArray { text }).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

bool PMRemoteWebPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    if (type == NavigationTypeLinkClicked) {
        if (isOpenableExternally(url))
            QDesktopServices::openUrl(url);
        return false;
    }
    return !isMainFrame || url.scheme() == QLatin1String("https");
}

QWebEnginePage* PMRemoteWebPage::createWindow(WebWindowType)
{
    return new BrowserHandOff(profile(), this);
}
