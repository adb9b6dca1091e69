/*
 * Builds the welcome window's widgets once in the constructor; the setters then only fill, show or
 * hide them. A click on a recommendation looks its link up by position and hands it to the
 * desktop. A sign-up runs from the form through local checks to an asynchronous post, whose reply
 * sets the status line and decides whether the form comes back. The source and the sign-up address
 * must both be set before signUp() can send anything.
 */
#include "PMSimpleWelcomeWindowController.h"

#include "PMNamedImages.h"
#include "PMSecureURL.h"
#include "SystemLog.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QVBoxLayout>

// Widgets are made without a parent and are adopted by this window, or by the widget inside it,
// when their layouts are attached, so the member pointers are plain references that need no
// delete.
PMSimpleWelcomeWindowController::PMSimpleWelcomeWindowController(QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_network(new QNetworkAccessManager(this))
{
    m_thankYou = new QLabel;
    QFont big = m_thankYou->font();
    big.setPointSizeF(big.pointSizeF() * 1.5);
    big.setBold(true);
    m_thankYou->setFont(big);
    m_appIconView = new QLabel;
    m_appIconView->setFixedSize(kAppIconSize, kAppIconSize);
    m_appIconView->setAlignment(Qt::AlignCenter);
    m_appIconView->hide();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_appIconView, 0, Qt::AlignHCenter);
    layout->addWidget(m_thankYou, 0, Qt::AlignHCenter);

    auto* apps = new QHBoxLayout;
    // All three positions exist from the start, with a separator before the second and the third:
    // m_separators[i - 1] stands to the left of m_positions[i]. setRecommendedApps() relies on
    // this offset.
    for (int i = 0; i < 3; ++i) {
        if (i > 0) {
            auto* separator = new QFrame;
            separator->setFrameShape(QFrame::VLine);
            m_separators << separator;
            apps->addWidget(separator);
        }
        auto* position = new QWidget;
        auto* column = new QVBoxLayout(position);
        auto* image = new QLabel;
        image->setAlignment(Qt::AlignCenter);
        auto* title = new QLabel;
        title->setAlignment(Qt::AlignCenter);
        auto* open = new QPushButton(tr("Learn More"));
        // Captures the position, not the link, so a later setRecommendedApps() changes what the
        // button opens without a new connection.
        connect(open, &QPushButton::clicked, this, [this, i] { openLinkForAppAtIndex(i); });
        column->addWidget(image);
        column->addWidget(title);
        column->addWidget(open);
        m_positions << position;
        m_titles << title;
        m_images << image;
        apps->addWidget(position);
    }
    layout->addLayout(apps);

    m_form = new QWidget;
    auto* formLayout = new QHBoxLayout(m_form);
    m_emailField = new QLineEdit;
    m_emailField->setPlaceholderText(tr("Your e-mail address"));
    auto* signup = new QPushButton(tr("Sign Up"));
    connect(signup, &QPushButton::clicked, this, &PMSimpleWelcomeWindowController::signUp);
    connect(m_emailField, &QLineEdit::returnPressed, this, &PMSimpleWelcomeWindowController::signUp);
    formLayout->addWidget(new QLabel(tr("Newsletter:")));
    formLayout->addWidget(m_emailField, 1);
    formLayout->addWidget(signup);
    m_status = new QLabel;
    m_status->setWordWrap(true);
    layout->addWidget(m_form);
    layout->addWidget(m_status);
    // These two calls come last because they write to the labels and index the position lists
    // filled above.
    setAppName(QString());
    setRecommendedApps({});
}

PMSimpleWelcomeWindowController::~PMSimpleWelcomeWindowController() = default;

void PMSimpleWelcomeWindowController::setAppName(const QString& name)
{
    m_appName = name;
    setWindowTitle(QStringLiteral("Welcome to ") + name);
    m_thankYou->setText(QStringLiteral("Thank you for downloading ") + name);
}

void PMSimpleWelcomeWindowController::setAppIconName(const QString& name)
{
    m_appIconName = name;
    updateAppIcon();
}

// Looks the image up again for the current pixel ratio, so it is called both when the name changes
// and when the window is shown. An empty name skips the lookup and, like an unknown image, hides
// the view so that the layout leaves no gap.
void PMSimpleWelcomeWindowController::updateAppIcon()
{
    const qreal ratio = devicePixelRatioF();
    std::optional<QPixmap> icon = m_appIconName.isEmpty() ? std::nullopt : pmImageNamed(m_appIconName, ratio);
    if (!icon) {
        m_appIconView->clear();
        m_appIconView->hide();
        return;
    }
    // Drawn sharp for the screen's pixels, at the icon's size in points.
    const QSize pixels = QSize(kAppIconSize, kAppIconSize) * ratio;
    // With a ratio of 2 the target is 128 × 128 pixels, so a 200 × 100 picture becomes 128 × 64.
    // Setting the ratio on the result makes it show at 64 × 32 points instead of twice that size.
    QPixmap scaled = icon->scaled(pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    scaled.setDevicePixelRatio(ratio);
    m_appIconView->setPixmap(scaled);
    m_appIconView->show();
}

// Keeps the first three entries and ignores the rest. With two applications, positions 0 and 1 and
// the separator between them show, while the last separator and position are hidden; hidden labels
// keep their former contents.
void PMSimpleWelcomeWindowController::setRecommendedApps(const QList<PMRecommendedApp>& apps)
{
    m_apps = apps.mid(0, 3);
    for (int i = 0; i < 3; ++i) {
        const bool shown = i < m_apps.size();
        m_positions[i]->setVisible(shown);
        if (i > 0)
            m_separators[i - 1]->setVisible(shown);
        if (!shown)
            continue;
        m_titles[i]->setText(m_apps[i].title);
        m_images[i]->setPixmap(m_apps[i].image);
    }
}

bool PMSimpleWelcomeWindowController::isRecommendationVisible(int index) const
{
    // isHidden() tells whether the position itself was hidden, so the answer is right even before
    // the window is shown, when isVisible() would be false for every child. isFormVisible() asks
    // the same way.
    return index >= 0 && index < 3 && !m_positions[index]->isHidden();
}

void PMSimpleWelcomeWindowController::openLinkForAppAtIndex(int index)
{
    if (index >= m_apps.size() || m_apps[index].link.isEmpty())
        return;
    const QUrl url(m_apps[index].link);
    // Links with another scheme, or with none, such as a bare host name, open nothing.
    if (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http"))
        QDesktopServices::openUrl(url);
}

bool PMSimpleWelcomeWindowController::isValidEmailAddress(const QString& text)
{
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral(".+@([A-Za-z0-9-]+\\.)+[A-Za-z]{2}[A-Za-z]*")));
    return pattern.match(text).hasMatch();
}

// Both values are escaped because "&", "=" and "+" have a meaning in a form body: "a+b" is sent as
// "a%2Bb", where a bare plus would be read as a space.
QByteArray PMSimpleWelcomeWindowController::signupBody(const QString& email, const QString& source)
{
    return "email=" + email.toUtf8().toPercentEncoding() + "&source=" + source.toUtf8().toPercentEncoding();
}

void PMSimpleWelcomeWindowController::setFormVisible(bool visible)
{
    m_form->setVisible(visible);
}

bool PMSimpleWelcomeWindowController::isFormVisible() const
{
    return !m_form->isHidden();
}

QString PMSimpleWelcomeWindowController::statusText() const
{
    return m_status->text();
}

// Brings the form back after an earlier successful sign-up, which leaves it hidden. The address
// typed before stays in the field.
void PMSimpleWelcomeWindowController::showWindow()
{
    setFormVisible(true);
    m_status->clear();
    show();
    // The window knows its screen's scale once it is shown.
    updateAppIcon();
    raise();
}

// Refusals come before any change to the form: each beeps and returns without a request and
// without signupFinished, so a caller waiting for that signal gets it only once a post has been
// made. A malformed address also empties the field.
void PMSimpleWelcomeWindowController::signUp()
{
    if (!m_signupApiURLString || !m_signupSource) {
        QApplication::beep();
        return;
    }
    const QString email = m_emailField->text().trimmed();
    if (!isValidEmailAddress(email)) {
        QApplication::beep();
        m_emailField->clear();
        return;
    }
    const QUrl url(*m_signupApiURLString);
    if (!pmIsSecureOrLoopbackURL(url)) {
        // The query is left out of the log line.
        systemLogLine(QStringLiteral("Warning: sign-ups are sent only over https, not to %1")
                          .arg(url.toString(QUrl::RemoveQuery)));
        QApplication::beep();
        return;
    }
    m_status->setText(QStringLiteral("One moment…"));
    // Hiding the form while the request runs keeps the user from submitting a second time through
    // it.
    setFormVisible(false);
    const QByteArray body = signupBody(email, *m_signupSource);
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    request.setHeader(QNetworkRequest::ContentLengthHeader, body.size());
    QNetworkReply* reply = m_network->post(request, body);
    // With this window as the context, the handler is not called once the window is gone. The
    // reply is released with deleteLater() because it is still emitting the signal here.
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        reply->deleteLater();
        // At most 4096 bytes are read, which bounds the text handled below. A network or HTTP
        // error leaves the answer empty and so counts as failure; " OK\n" is trimmed and lowered
        // to "ok" and succeeds.
        const QByteArray answer = reply->error() == QNetworkReply::NoError ? reply->read(4096) : QByteArray();
        const bool ok = QString::fromUtf8(answer).trimmed().toLower() == QLatin1String("ok");
        if (ok) {
            m_status->setText(QStringLiteral("All done. You should see a confirmation email in a moment."));
        } else {
            m_status->setText(QStringLiteral("Oops, something did not quite work out. Please try again."));
            // The failure text shows alone until the delay has passed; signupFinished is emitted
            // before that, while the form is still hidden.
            QTimer::singleShot(m_formReturnDelay, this, [this] { setFormVisible(true); });
        }
        emit signupFinished(ok);
    });
}
