/*
 * Shows one message as a dialog and carries out the user's choice. The constructor builds the
 * widgets and may start an icon download; showMessageSheetModalForWindow stores the centre and the
 * completion and returns at once. Buttons and reject both lead to endWithResponse, which opens the
 * address, informs the centre, runs the completion and schedules the alert's deletion. The alert
 * must therefore be created with new.
 */
#include "PMMessageAlert.h"

#include "PMMessageCenter.h"
#include "SystemLog.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

PMMessageAlert::UrlOpener& urlOpener()
{
    static PMMessageAlert::UrlOpener opener = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    return opener;
}

constexpr qint64 kMaximumIconSize = 1024 * 1024;

} // namespace

// Returns the previous opener so that a test can put it back; an empty one restores the desktop's
// opener.
PMMessageAlert::UrlOpener PMMessageAlert::setUrlOpenerForTesting(UrlOpener opener)
{
    UrlOpener previous = urlOpener();
    urlOpener() = opener ? std::move(opener) : [](const QUrl& url) { QDesktopServices::openUrl(url); };
    return previous;
}

PMMessageAlert::PMMessageAlert(const PMMessage& message, QWidget* parent)
    : QDialog(parent)
    , m_message(message)
{
    // Only a null text gets the placeholder; an empty but non-null one is shown empty.
    const QString title = message.subject.isNull() ? QStringLiteral("<n/a>") : message.subject;
    const QString text = message.message.isNull() ? QStringLiteral("<n/a>") : message.message;
    setWindowTitle(title);

    m_iconLabel = new QLabel;
    m_iconLabel->setPixmap(QApplication::windowIcon().pixmap(64, 64));
    auto* titleLabel = new QLabel(title);
    // Without this QLabel would guess the format and could render markup in the message's text.
    titleLabel->setTextFormat(Qt::PlainText);
    QFont bold = titleLabel->font();
    bold.setBold(true);
    titleLabel->setFont(bold);
    titleLabel->setWordWrap(true);
    auto* textLabel = new QLabel(text);
    textLabel->setTextFormat(Qt::PlainText);
    textLabel->setWordWrap(true);

    auto* texts = new QVBoxLayout;
    texts->addWidget(titleLabel);
    texts->addWidget(textLabel);
    if (message.wantsInput) {
        m_inputField = new QLineEdit;
        m_inputField->setFixedSize(250, 20);
        texts->addWidget(m_inputField);
    }

    auto* buttons = new QDialogButtonBox;
    m_buttonTitles << message.defaultActionLabel.value_or(QStringLiteral("OK"));
    if (message.alternateActionLabel)
        m_buttonTitles << *message.alternateActionLabel;
    for (qsizetype i = 0; i < m_buttonTitles.size(); ++i) {
        auto* button = buttons->addButton(m_buttonTitles.at(i), QDialogButtonBox::ActionRole);
        // Push buttons in a dialog are auto-default, so Enter would press whichever has the focus;
        // switching that off leaves the first button as the one Enter triggers.
        button->setAutoDefault(false);
        button->setDefault(i == 0);
        // The code follows the button's position, so kPMMessageAlertSecondButtonReturn must be the
        // first constant plus 1 for the alternate button to find its address.
        const int response = kPMMessageAlertFirstButtonReturn + int(i);
        connect(button, &QPushButton::clicked, this, [this, response] { endWithResponse(response); });
    }
    texts->addWidget(buttons);

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(m_iconLabel, 0, Qt::AlignTop);
    layout->addLayout(texts);

    if (message.iconUrl)
        loadIcon(*message.iconUrl);
}

PMMessageAlert::~PMMessageAlert() = default;

QStringList PMMessageAlert::buttonTitles() const
{
    return m_buttonTitles;
}

void PMMessageAlert::loadIcon(const QString& address)
{
    const QUrl url(address);
    // Other schemes are not fetched, and the application's icon set by the constructor stays.
    if (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http"))
        return;
    m_network = new QNetworkAccessManager(this);
    QNetworkReply* reply = m_network->get(QNetworkRequest(url));
    QPointer<QLabel> label = m_iconLabel;
    // Counts the bytes that really arrive. Aborting finishes the reply with an error, so the
    // handler below leaves the icon as it was.
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        if (received > kMaximumIconSize)
            reply->abort();
    });
    // With the dialog as context, the handler is disconnected when the dialog goes away, and the
    // network manager, its child, goes too.
    connect(reply, &QNetworkReply::finished, this, [reply, label] {
        reply->deleteLater();
        if (reply->error() != QNetworkReply::NoError || !label)
            return;
        QImage image;
        if (image.loadFromData(reply->readAll()) && !image.isNull())
            label->setPixmap(QPixmap::fromImage(image.scaled(64, 64, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    });
}

// A response other than the two buttons, such as Rejected, has no address and opens nothing.
std::optional<QUrl> PMMessageAlert::actionUrlForResponse(const PMMessage& message, int response, const QString& input)
{
    std::optional<QString> text;
    if (response == kPMMessageAlertFirstButtonReturn)
        text = message.defaultActionUrl;
    else if (response == kPMMessageAlertSecondButtonReturn)
        text = message.alternateActionUrl;
    if (!text)
        return std::nullopt;
    QString address = *text;
    if (message.wantsInput) {
        // Escaping keeps the input inside one parameter: "a&b" added to an address ending in
        // "/poll" gives "/poll?input=a%26b", not a second parameter.
        const QString escaped = QString::fromLatin1(input.toUtf8().toPercentEncoding());
        // An address without a query gets one, so the text is not glued onto its path.
        address
            += (address.contains(QLatin1Char('?')) ? QStringLiteral("&input=") : QStringLiteral("?input=")) + escaped;
    }
    // The address counts as already encoded, and strict mode rejects malformed text instead of
    // repairing it. An address without a scheme is relative and is dropped too.
    const QUrl url = QUrl::fromEncoded(address.toUtf8(), QUrl::StrictMode);
    if (!url.isValid() || url.isRelative())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    // The address comes from the message list, so only web and mail schemes reach the desktop; a
    // "file" address, for instance, is logged and ignored.
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https") && scheme != QLatin1String("mailto")) {
        systemLogLine(QStringLiteral("WARNING: PMMessageAlert: not opening a message address with the scheme \"%1\"")
                          .arg(scheme));
        return std::nullopt;
    }
    return url;
}

void PMMessageAlert::showMessageSheetModalForWindow(
    QWidget* window, PMMessageCenter* center, std::function<void()> completion)
{
    m_center = center;
    m_completion = std::move(completion);
    // The flags are passed on because setParent without them would clear the window flag and embed
    // the dialog in the window as a plain child.
    if (window && window != parentWidget())
        setParent(window, windowFlags());
    setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    show();
}

// Escape and the window's close button arrive here, so dismissing the alert also informs the
// centre and runs the completion.
void PMMessageAlert::reject()
{
    endWithResponse(QDialog::Rejected);
}

void PMMessageAlert::endWithResponse(int response)
{
    // Lets only the first response through, so a further click or a close cannot run the
    // completion twice.
    if (m_ended)
        return;
    m_ended = true;
    hide();
    const QString input = m_inputField ? m_inputField->text() : QString();
    if (const std::optional<QUrl> url = actionUrlForResponse(m_message, response, input))
        urlOpener()(*url);
    // The centre gets a pointer to the alert's own copy of the message, which is valid only while
    // the alert exists.
    if (m_center)
        m_center->didShowMessage(&m_message, actionForResponse(response));
    if (m_completion)
        m_completion();
    QDialog::done(response);
    // Deletion waits for the event loop because this runs inside a button's clicked signal, and
    // that button is a child of the alert.
    deleteLater();
}
