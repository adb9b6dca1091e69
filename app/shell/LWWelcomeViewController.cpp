/*
 * Shows the welcome page: title and commands on the left, recent decks on the right. The
 * constructor builds both columns; viewDidLoad then starts a loading timer and a background job,
 * and recentDecksDidLoad stops the timer and fills the list. Custom title, paths, timer factory
 * and thumbnail maker are read in viewDidLoad, so they must be set before it runs. Opening a deck,
 * the open panel, a new deck, the sample cards and closing each end the page, and the shared
 * m_didComplete flag lets just one of them through.
 */
#include "LWWelcomeViewController.h"

#include "BundleInfo.h"
#include "DocumentController.h"
#include "LWButtons.h"
#include "LWDeckThumbnailProvider.h"
#include "LWLocalizedStrings.h"
#include "LWSampleCards.h"
#include "LWShadowView.h"
#include "LWWelcomeDocumentActions.h"
#include "PMLogger.h"
#include "StandardShortcuts.h"
#include "UserDefaults.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFutureWatcher>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

namespace {

// The left column with the title and the buttons; the list takes the rest.
constexpr int kSideColumnWidth = 300;
// The platform's implicit animations last a quarter second.
constexpr int kFadeDurationMs = 250;
constexpr int kTitlePixelSize = 26;

QString welcomeText(const char* key)
{
    return LWLocalizationTools::localizedString(QStringLiteral("LWWelcomeViewController"), QString::fromLatin1(key));
}

QLabel* centeredLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignCenter);
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

} // namespace

// The columns must be built first, since the fades and the check box connections below use widgets
// that makeSideColumn creates. The defaults are held by reference and must outlive the page.
LWWelcomeViewController::LWWelcomeViewController(
    LWWelcomeDocumentActions* actions, UserDefaults& defaults, QWidget* parent)
    : LWCanvasEmbeddedViewController(parent)
    , m_actions(actions)
    , m_defaults(defaults)
    , m_model(new LWWelcomeRecentDecksModel(this))
{
    setWantsBackground(false);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(makeSideColumn());
    layout->addWidget(makeRecentDecksList(), 1);

    // One animation per control, restarted from wherever it stands, so quick moves never leave two
    // fades fighting over the same control.
    // The close button hides itself once faded out, so a click cannot close the window through it
    // while it cannot be seen; the check box only fades.
    auto* checkboxOpacity = new QGraphicsOpacityEffect(m_showAgainCheckbox);
    m_showAgainCheckbox->setGraphicsEffect(checkboxOpacity);
    // The animations find their properties by name at run time. A child widget has no opacity
    // property of its own, so the check box is faded through its graphics effect, while the close
    // button is animated through its alphaValue.
    const QList<QPair<QObject*, QByteArray>> faded {
        { m_closeButton, QByteArrayLiteral("alphaValue") },
        { checkboxOpacity, QByteArrayLiteral("opacity") },
    };
    for (const auto& [target, property] : faded) {
        auto* animation = new QPropertyAnimation(target, property, this);
        animation->setDuration(kFadeDurationMs);
        animation->setEasingCurve(QEasingCurve::InOutQuad);
        m_fadeAnimations.append(animation);
    }

    // The check box mirrors the user default both ways.
    m_showAgainCheckbox->setChecked(m_defaults.boolForKey(kShowWelcomeRecentDecksKey));
    // Connected after the initial setChecked, so showing the stored value does not count as a
    // choice by the user.
    connect(m_showAgainCheckbox, &QAbstractButton::toggled, this, &LWWelcomeViewController::showAgainToggled);
    connect(&m_defaults, &UserDefaults::valueChanged, this, &LWWelcomeViewController::userDefaultChanged);
}

// Builds the left column and sets the members for the close button, labels, check box and two of
// the deck buttons, which the constructor, viewDidLoad and keyPressEvent use later. The stretches
// of 2, 1 and 2 share out the spare height above the title, below the subtitle and below the
// buttons.
QWidget* LWWelcomeViewController::makeSideColumn()
{
    auto* side = new QWidget(this);
    side->setFixedWidth(kSideColumnWidth);
    auto* layout = new QVBoxLayout(side);
    layout->setContentsMargins(16, 12, 24, 16);

    auto* closeButton = new LWAutoHideButton(side);
    closeButton->setText(QStringLiteral("\u2715"));
    closeButton->setFlat(true);
    closeButton->setToolTip(welcomeText("CloseButtonToolTip"));
    closeButton->setAccessibleName(welcomeText("CloseButtonToolTip"));
    // Hidden, it keeps its place: the title below does not move when it fades out.
    QSizePolicy policy = closeButton->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    closeButton->setSizePolicy(policy);
    // A square that grows with the font: a text height of 16 gives 28 by 28.
    closeButton->setFixedSize(closeButton->fontMetrics().height() + 12, closeButton->fontMetrics().height() + 12);
    m_closeButton = closeButton;
    layout->addWidget(m_closeButton, 0, Qt::AlignLeft);
    layout->addStretch(2);

    m_titleTextField = new QLabel(welcomeText("WelcomeTitle"), side);
    QFont titleFont = m_titleTextField->font();
    titleFont.setPixelSize(kTitlePixelSize);
    titleFont.setBold(true);
    m_titleTextField->setFont(titleFont);
    m_subTitleTextField = new QLabel(side);
    m_subTitleTextField->setForegroundRole(QPalette::PlaceholderText);
    for (QLabel* label : { m_titleTextField, m_subTitleTextField }) {
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignHCenter);
        layout->addWidget(label);
    }
    layout->addStretch(1);

    auto* newDeckButton = new QPushButton(welcomeText("NewDeckButtonTitle"), side);
    m_newDeckButton = newDeckButton;
    // Drawn as the default; a canvas is no dialog, so keyPressEvent gives it the Return key.
    newDeckButton->setDefault(true);
    m_openAnotherDeckButton = new QPushButton(welcomeText("OpenAnotherDeckButtonTitle"), side);
    auto* sampleButton = new QPushButton(welcomeText("OpenSampleCardsButtonTitle"), side);
    for (QPushButton* button : { newDeckButton, m_openAnotherDeckButton, sampleButton })
        layout->addWidget(button);
    layout->addStretch(2);

    m_showAgainCheckbox = new QCheckBox(welcomeText("ShowAgainCheckboxTitle"), side);
    layout->addWidget(m_showAgainCheckbox, 0, Qt::AlignHCenter);

    connect(m_closeButton, &QAbstractButton::clicked, this, &LWWelcomeViewController::closeWelcomeWindow);
    connect(newDeckButton, &QAbstractButton::clicked, this, &LWWelcomeViewController::makeNewDeck);
    connect(m_openAnotherDeckButton, &QAbstractButton::clicked, this, &LWWelcomeViewController::openAnotherDeck);
    connect(sampleButton, &QAbstractButton::clicked, this, &LWWelcomeViewController::openSampleCards);
    // The welcome window has no menu bar: the File menu's keys for a new and an opened deck work here too.
    const QList<QPair<QKeySequence::StandardKey, void (LWWelcomeViewController::*)()>> keys {
        { QKeySequence::New, &LWWelcomeViewController::makeNewDeck },
        { QKeySequence::Open, &LWWelcomeViewController::openAnotherDeck },
    };
    for (const auto& [key, command] : keys) {
        auto* action = withStandardShortcuts(key, new QAction(this));
        // The keys work while the focus is on the page or inside it, and not across the whole
        // window as the default context would have it.
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        connect(action, &QAction::triggered, this, command);
        addAction(action);
    }
    return side;
}

// Builds a stack of three views of which one shows at a time: the list, the loading text and the
// text for no decks. It starts on the still empty list, so a quick load never flashes the loading
// text.
QWidget* LWWelcomeViewController::makeRecentDecksList()
{
    m_listStack = new QStackedWidget(this);
    m_tableView = new QListView(m_listStack);
    m_tableView->setModel(m_model);
    // setItemDelegate does not take ownership, so the view is made the delegate's parent to have
    // it deleted with the view.
    m_tableView->setItemDelegate(new LWWelcomeRecentDeckDelegate(m_tableView));
    m_tableView->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tableView->setUniformItemSizes(true);
    m_tableView->setFrameShape(QFrame::NoFrame);
    m_loadingView = centeredLabel(welcomeText("LoadingRecentDecks"), m_listStack);
    m_noRecentDecksPlaceholderView = centeredLabel(welcomeText("NoRecentDecksPlaceholder"), m_listStack);
    for (QWidget* view : { static_cast<QWidget*>(m_tableView), m_loadingView, m_noRecentDecksPlaceholderView })
        m_listStack->addWidget(view);
    m_listStack->setCurrentWidget(m_tableView);
    return m_listStack;
}

LWWelcomeViewController::~LWWelcomeViewController() = default;

// Makes Return and Enter press the new deck button unless the list has used the key. Other keys,
// and Return with Shift or another modifier, go to the base class.
void LWWelcomeViewController::keyPressEvent(QKeyEvent* event)
{
    const bool isReturn = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Enter on the numeric keypad carries KeypadModifier, which must not count as a modifier held
    // by the user.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    // The list opens its current deck on Return and passes the key on: that Return is spent.
    const bool listTookIt = m_tableView->hasFocus() && m_tableView->currentIndex().isValid();
    if (isReturn && plain && !listTookIt && m_newDeckButton->isEnabled()) {
        m_newDeckButton->click();
        return;
    }
    LWCanvasEmbeddedViewController::keyPressEvent(event);
}

// Fills in the texts and starts loading the recent decks; the page is usable before the result
// arrives.
void LWWelcomeViewController::viewDidLoad()
{
    // The optional controls start fully transparent and appear when mouseDidEnter fades them in.
    for (QPropertyAnimation* animation : std::as_const(m_fadeAnimations))
        animation->targetObject()->setProperty(animation->propertyName().constData(), 0.0);
    if (m_customTitle)
        m_titleTextField->setText(*m_customTitle);
    // Without a custom subtitle this shows, for example, "Version 2.1" for a bundle version of
    // 2.1; a missing version leaves the bare word with a space.
    m_subTitleTextField->setText(m_customSubtitle.value_or(
        QStringLiteral("Version %1")
            .arg(BundleInfo::string(QStringLiteral("CFBundleShortVersionString")).value_or(QString()))));
    // Return, Enter and a double click (or a single click where the desktop asks for that) activate.
    connect(m_tableView, &QAbstractItemView::activated, this, &LWWelcomeViewController::openSelectedDeck);

    // The loading text appears only if the job takes longer than kLoadingViewDelay, since
    // recentDecksDidLoad stops the timer.
    m_loadingTimer = LWOneShotTimerFactoryOrDefault(m_timerFactory)();
    m_loadingTimer->start(kLoadingViewDelay, [this] { _showLoadingView(); });
    // value_or evaluates its argument first, so the document controller is asked even when paths
    // were set beforehand.
    const QStringList paths = m_recentDocumentPaths.value_or(DocumentController::sharedInstance().recentDocumentURLs());
    _asyncLoadDetailsForRecentDeckURLs(
        paths, [this](QList<_LWRecentItem> items) { recentDecksDidLoad(std::move(items)); });
}

void LWWelcomeViewController::_showLoadingView()
{
    m_listStack->setCurrentWidget(m_loadingView);
}

// Builds the list items on a thread pool thread and passes them to the completion on the main
// thread. If the page is destroyed first, the completion is not called.
void LWWelcomeViewController::_asyncLoadDetailsForRecentDeckURLs(
    const QStringList& paths, std::function<void(QList<_LWRecentItem>)> completion)
{
    // The maker runs on the worker thread, so one supplied from outside must not touch widgets or
    // other main-thread objects. The default reads the page's pixel ratio here and captures the
    // number instead of the page.
    _LWRecentItem::ThumbnailMaker maker = m_thumbnailMaker;
    if (!maker) {
        const qreal devicePixelRatio = devicePixelRatioF();
        maker = [devicePixelRatio](const QString& path, const QSize& size) {
            return LWDeckThumbnailProvider::thumbnailForFileAtPath(path, size, devicePixelRatio);
        };
    }
    // The work takes only values, so it may outlive the page; the watcher, a child of the page,
    // delivers the result on the main thread only while the page exists.
    auto* watcher = new QFutureWatcher<QList<_LWRecentItem>>(this);
    // Connected before setFuture, so that a job which finishes at once is still reported.
    connect(watcher, &QFutureWatcherBase::finished, this, [watcher, completion = std::move(completion)] {
        // The watcher is still emitting its signal, so it may not be deleted directly; deleteLater
        // waits for the event loop, which leaves result() valid on the next line.
        watcher->deleteLater();
        completion(watcher->result());
    });
    // The home prefix and icon size are worked out while the lambda is created, on the calling
    // thread, and travel as copies.
    watcher->setFuture(QtConcurrent::run(
        [paths, maker, home = _LWRecentItem::homePrefix(), size = LWDeckThumbnailProvider::recentDeckIconSize()] {
            return _LWRecentItem::itemsForPaths(paths, home, size, maker);
        }));
}

void LWWelcomeViewController::recentDecksDidLoad(QList<_LWRecentItem> items)
{
    // Stopped first, otherwise a late timer could put the loading text over the finished list.
    m_loadingTimer->stop();
    m_listStack->setCurrentWidget(m_tableView);
    m_model->setRecentDecks(std::move(items));
    // With no decks the placeholder replaces the list; otherwise the list takes the focus so that
    // the keyboard works on it straight away.
    if (m_model->rowCount() == 0)
        m_listStack->setCurrentWidget(m_noRecentDecksPlaceholderView);
    else
        m_tableView->setFocus();
}

// A one-way latch: the first call returns true and later ones false. A second click, or a shortcut
// pressed while the page is closing, therefore cannot start another command or complete the page
// twice.
bool LWWelcomeViewController::beginCompleting()
{
    if (m_didComplete)
        return false;
    m_didComplete = true;
    return true;
}

// After completePage() the canvas has closed and its owner may already have let go of it; the
// actions below therefore use locals only, never the page.

void LWWelcomeViewController::openSelectedDeck()
{
    // Only tests the flag. beginCompleting comes after the selection check, because setting it on
    // an empty selection would block every later command on the page.
    if (m_didComplete || !m_tableView->selectionModel())
        return;
    const QModelIndexList selected = m_tableView->selectionModel()->selectedRows();
    if (selected.isEmpty())
        return;
    // The order of selectedRows is not guaranteed, so the topmost row is looked for; with single
    // selection there is at most one.
    int row = selected.first().row();
    for (const QModelIndex& index : selected)
        row = std::min(row, index.row());
    const QString path = recentDecks().at(row).fileURL.toLocalFile();
    beginCompleting();
    // Unlike the other commands, this one acts before the page completes. The flag is already set,
    // so a command triggered during the opening does nothing, but openDeckAtPath must leave the
    // page alive for the completePage call that follows.
    if (m_actions)
        m_actions->openDeckAtPath(path);
    completePage();
}

void LWWelcomeViewController::openAnotherDeck()
{
    if (!beginCompleting())
        return;
    // The pointer is copied while the page still exists. When it is null, the page closes and
    // nothing else happens.
    LWWelcomeDocumentActions* actions = m_actions;
    completePage();
    if (actions)
        actions->showOpenPanel();
}

void LWWelcomeViewController::makeNewDeck()
{
    if (!beginCompleting())
        return;
    LWWelcomeDocumentActions* actions = m_actions;
    completePage();
    if (actions)
        actions->makeNewDeck();
}

// Copies the sample deck to a folder and has the copy opened as an untitled document. The actions
// pointer, folder and display name are fetched before completePage, since the members may be gone
// afterwards.
void LWWelcomeViewController::openSampleCards()
{
    if (!beginCompleting())
        return;
    LWWelcomeDocumentActions* actions = m_actions;
    const QString folder = m_sampleCopyFolder.isEmpty() ? QDir::tempPath() : m_sampleCopyFolder;
    const QString displayName
        = LWLocalizationTools::localizedString(QStringLiteral("Localizable"), QStringLiteral("SampleCardsDisplayName"));
    completePage();
    Error error;
    const std::optional<QString> copy = LWSampleCards::copyToFolder(folder, &error);
    // The page has closed by now, so a failed copy leaves just a warning in the log and no
    // document opens.
    if (!copy) {
        PMLOG_WARN(
            QStringLiteral("Could not open the sample deck: %1").arg(error.localizedDescription().value_or(QString())));
        return;
    }
    if (actions)
        actions->openUntitledCopyOf(*copy, displayName);
}

// Completes the page without asking the document actions for anything.
void LWWelcomeViewController::closeWelcomeWindow()
{
    if (beginCompleting())
        completePage();
}

bool LWWelcomeViewController::mouseDidEnter()
{
    fadeOptionalControls(1);
    return true;
}

bool LWWelcomeViewController::mouseDidExit()
{
    fadeOptionalControls(0);
    return true;
}

// Fades both controls to the given opacity, 1 for visible and 0 for hidden. No start value is set,
// so each animation takes the property's current value when it leaves the stopped state, which is
// why stop() must come before start(). If the mouse leaves at 0.6, the fade runs from 0.6 to 0
// over the full 250 ms.
void LWWelcomeViewController::fadeOptionalControls(double opacity)
{
    for (QPropertyAnimation* animation : std::as_const(m_fadeAnimations)) {
        animation->stop();
        animation->setEndValue(opacity);
        animation->start();
    }
}

// Writing only a differing value spares a needless change notification.
void LWWelcomeViewController::showAgainToggled(bool checked)
{
    if (m_defaults.boolForKey(kShowWelcomeRecentDecksKey) != checked)
        m_defaults.setBool(kShowWelcomeRecentDecksKey, checked);
}

void LWWelcomeViewController::userDefaultChanged(const QString& key)
{
    if (key != kShowWelcomeRecentDecksKey)
        return;
    // Without the blocker, setChecked would emit toggled and send a change that came from the
    // defaults back through showAgainToggled.
    const QSignalBlocker blocker(m_showAgainCheckbox);
    m_showAgainCheckbox->setChecked(m_defaults.boolForKey(kShowWelcomeRecentDecksKey));
}

void LWWelcomeViewController::paintEvent(QPaintEvent*)
{
    // The canvas box stays transparent behind this page: the page draws its own rounded card, the
    // list side in the colour of item views.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette().color(QPalette::Window));
    const double radius = LWShadowView::kCornerRadius;
    painter.drawRoundedRect(QRectF(rect()), radius, radius);
    painter.setBrush(palette().color(QPalette::Base));
    QPainterPath listSide;
    listSide.addRoundedRect(QRectF(rect()), radius, radius);
    QPainterPath left;
    left.addRect(QRectF(0, 0, kSideColumnWidth, height()));
    // Cutting the left column out of the full rounded card gives the list side a straight left
    // edge and rounded right corners: on a page 800 wide it covers x 300 to 800. The cut uses the
    // same width as the column's fixed width, so the colours meet where the list begins.
    painter.drawPath(listSide.subtracted(left));
}
