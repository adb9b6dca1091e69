#pragma once
// PMSimpleWelcomeWindowController: a plain welcome window: the application's icon (the named image
// appIconName, pmImageNamed; no icon shows when there is no such image), a thank-you line, up to three
// recommended applications (title, picture, link) and a newsletter sign-up.
//
// Sign-up: the trimmed address must look like an e-mail address (hyphens allowed in the domain); it
// is posted as "email=<address>&source=<source>" (form-encoded, every reserved character escaped) to
// the sign-up address, which must be https (or a loopback stand-in): addresses are personal data. The
// answer "ok" (any case, surrounded by white space) is success; anything else, or no answer, shows
// the failure text and brings the form back after 2.5 s.
//
// Main thread only.

#include <QPixmap>
#include <QUrl>
#include <QWidget>
#include <chrono>
#include <optional>

class QLabel;
class QLineEdit;
class QNetworkAccessManager;
class QPushButton;

struct PMRecommendedApp {
    QString title;
    QPixmap image;
    QString link;
};

class PMSimpleWelcomeWindowController : public QWidget {
    Q_OBJECT
public:
    explicit PMSimpleWelcomeWindowController(QWidget* parent = nullptr);
    ~PMSimpleWelcomeWindowController() override;

    void setAppName(const QString& name);
    void setRecommendedApps(const QList<PMRecommendedApp>& apps);
    static constexpr int kAppIconSize = 64;
    QString appIconName() const { return m_appIconName; }
    void setAppIconName(const QString& name);
    QLabel* appIconView() const { return m_appIconView; }
    void setSignupSource(const std::optional<QString>& source) { m_signupSource = source; }
    void setSignupApiURLString(const std::optional<QString>& url) { m_signupApiURLString = url; }
    void setFormReturnDelay(std::chrono::milliseconds delay) { m_formReturnDelay = delay; }

    // Shows the window with the form reset.
    void showWindow();
    void signUp();

    static bool isValidEmailAddress(const QString& text);
    static QByteArray signupBody(const QString& email, const QString& source);

    QLineEdit* emailField() const { return m_emailField; }
    QString statusText() const;
    bool isFormVisible() const;
    bool isRecommendationVisible(int index) const;

signals:
    // A sign-up request has ended (tests wait for it).
    void signupFinished(bool success);

private:
    void openLinkForAppAtIndex(int index);
    void setFormVisible(bool visible);

    void updateAppIcon();

    QString m_appName;
    QString m_appIconName;
    QLabel* m_appIconView = nullptr;
    QList<PMRecommendedApp> m_apps;
    std::optional<QString> m_signupSource;
    std::optional<QString> m_signupApiURLString;
    std::chrono::milliseconds m_formReturnDelay { 2500 };
    QLabel* m_thankYou = nullptr;
    QList<QWidget*> m_positions;
    QList<QLabel*> m_titles;
    QList<QLabel*> m_images;
    QList<QWidget*> m_separators;
    QWidget* m_form = nullptr;
    QLineEdit* m_emailField = nullptr;
    QLabel* m_status = nullptr;
    QNetworkAccessManager* m_network = nullptr;
};
