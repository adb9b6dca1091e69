#include "LWErrorStateViewController.h"

#include "LWLocalizedStrings.h"
#include "PMCustomerSupportController.h"
#include "PMLogger.h"

#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// The texts of the view come from the application's default string table.
QString localized(const char* key)
{
    return LWLocalizationTools::localizedString(QStringLiteral("Localizable"), QLatin1String(key));
}

// The explanation wraps in a column no wider than this, for lines that read well.
constexpr int kTextColumnWidth = 480;
constexpr int kTitlePixelSize = 18;

} // namespace

LWErrorStateViewController::LWErrorStateViewController(QWidget* parent)
    : LWDeckRepresentationViewController(parent)
    , m_contactSupportButton(new QPushButton(localized("ErrorStateContactSupportButton")))
    , m_messageTextField(new QLabel(localized("ErrorStateMessage")))
    , m_titleTextField(new QLabel(localized("ErrorStateTitle")))
    , m_browseVersionsButton(new QPushButton(localized("ErrorStateBrowseVersionsButton")))
{
    QFont titleFont = m_titleTextField->font();
    titleFont.setPixelSize(kTitlePixelSize);
    titleFont.setBold(true);
    m_titleTextField->setFont(titleFont);
    for (QLabel* label : { m_titleTextField, m_messageTextField }) {
        label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        label->setWordWrap(true);
        label->setMaximumWidth(kTextColumnWidth);
    }
    m_browseVersionsButton->setVisible(false);

    // The texts wrap in a column in the middle. Each sits in a row between stretches rather than
    // carrying an alignment of its own: a layout gives an aligned item its preferred width but asks
    // its height for the whole width, which cuts a wrapped text short.
    auto* content = new QWidget;
    m_content = content;
    auto* column = new QVBoxLayout(content);
    column->addStretch();
    for (QWidget* text : { static_cast<QWidget*>(m_titleTextField), static_cast<QWidget*>(m_messageTextField) }) {
        auto* row = new QHBoxLayout;
        row->addStretch();
        row->addWidget(text, 1);
        row->addStretch();
        column->addLayout(row);
    }
    column->addSpacing(12);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_contactSupportButton);
    buttons->addWidget(m_browseVersionsButton);
    buttons->addStretch();
    column->addLayout(buttons);
    column->addStretch();

    // A window too small for the whole explanation scrolls it instead of cutting it.
    auto* scroller = new QScrollArea(this);
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setWidgetResizable(true);
    scroller->setWidget(content);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroller);

    connect(m_contactSupportButton, &QPushButton::clicked, this, &LWErrorStateViewController::contactSupport);
}

LWErrorStateViewController::~LWErrorStateViewController() = default;

QSize LWErrorStateViewController::minimumSizeHint() const
{
    // The deck window's minimum leaves room for the whole explanation in its full-width column;
    // only a window capped lower by a small screen scrolls.
    const QMargins margins = m_content->layout()->contentsMargins();
    const int width = kTextColumnWidth + margins.left() + margins.right();
    return QSize(LWDeckRepresentationViewController::minimumSizeHint().width(), m_content->heightForWidth(width));
}

bool LWErrorStateViewController::isErrorState() const
{
    return true;
}

QWidget* LWErrorStateViewController::preferredFirstResponder()
{
    return m_browseVersionsButton->isVisibleTo(this) ? m_browseVersionsButton : m_contactSupportButton;
}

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
    m_contactSupportButton->setEnabled(enabled);
    m_browseVersionsButton->setEnabled(enabled);
}

void LWErrorStateViewController::contactSupport()
{
    PMCustomerSupportController().reportErrorWithLogEntries(
        PMLogger::sharedInstance().messageBacklog(), localized("BrokenVersionEmailTitle"));
}
