/*
 * Shows a centred title and message with a support button in place of a deck's cards, and answers
 * the window's view calls as a view without cards. The constructor builds and wires the widgets;
 * clicking the support button hands the logged messages to customer support. Entering the version
 * browser disables both buttons, and leaving it enables them again.
 */
#include "LWErrorStateViewController.h"

#include "LWLocalizedStrings.h"
#include "PMCustomerSupportController.h"
#include "PMLogger.h"

#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The texts of the view come from the application's default string table.
QString localized(const char* key)
{
    return LWLocalizationTools::localizedString(QStringLiteral("Localizable"), QLatin1String(key));
}

} // namespace

LWErrorStateViewController::LWErrorStateViewController(QWidget* parent)
    : LWDeckRepresentationViewController(parent)
    , m_contactSupportButton(new QPushButton(localized("ErrorStateContactSupportButton"), this))
    , m_messageTextField(new QLabel(localized("ErrorStateMessage"), this))
    , m_titleTextField(new QLabel(localized("ErrorStateTitle"), this))
    , m_browseVersionsButton(new QPushButton(localized("ErrorStateBrowseVersionsButton"), this))
{
    QFont titleFont = m_titleTextField->font();
    titleFont.setPixelSize(18);
    titleFont.setBold(true);
    m_titleTextField->setFont(titleFont);
    m_titleTextField->setAlignment(Qt::AlignCenter);
    m_titleTextField->setWordWrap(true);
    m_messageTextField->setAlignment(Qt::AlignCenter);
    m_messageTextField->setWordWrap(true);
    m_messageTextField->setMaximumWidth(480);
    // Hidden from the start, so preferredFirstResponder picks the support button for as long as
    // nothing shows this one.
    m_browseVersionsButton->setVisible(false);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_contactSupportButton);
    buttons->addWidget(m_browseVersionsButton);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addStretch();
    layout->addWidget(m_titleTextField);
    layout->addWidget(m_messageTextField, 0, Qt::AlignHCenter);
    layout->addSpacing(12);
    layout->addLayout(buttons);
    layout->addStretch();

    connect(m_contactSupportButton, &QPushButton::clicked, this, &LWErrorStateViewController::contactSupport);
}

LWErrorStateViewController::~LWErrorStateViewController() = default;

bool LWErrorStateViewController::isErrorState() const
{
    return true;
}

QWidget* LWErrorStateViewController::preferredFirstResponder()
{
    // isVisibleTo asks whether the button would show if this view did, so the answer holds even
    // before the view or its window is on screen; isVisible would be false then.
    return m_browseVersionsButton->isVisibleTo(this) ? m_browseVersionsButton : m_contactSupportButton;
}

// There are no cards to select here, so a selection carried over from the previous view is
// dropped.
void LWErrorStateViewController::selectCards(const std::optional<LWCardList>&, bool) { }

void LWErrorStateViewController::willEnterVersionBrowser()
{
    setButtonsEnabled(false);
}

void LWErrorStateViewController::didExitVersionBrowser()
{
    setButtonsEnabled(true);
}

void LWErrorStateViewController::setButtonsEnabled(bool enabled)
{
    // Both buttons are set, hidden or not, so the two cannot get out of step.
    m_contactSupportButton->setEnabled(enabled);
    m_browseVersionsButton->setEnabled(enabled);
}

void LWErrorStateViewController::contactSupport()
{
    PMCustomerSupportController().reportErrorWithLogEntries(
        PMLogger::sharedInstance().messageBacklog(), localized("BrokenVersionEmailTitle"));
}
