/*
 * Builds the slides in a stacked widget and moves through them with one action, shared by the Next
 * button, Return, Enter and the right arrow. The stack holds the web slide from the start, but the
 * slide count stays at 3 until the loaded page proves usable, so until then the action completes
 * the page after the third slide. Proof comes in two asynchronous steps: the load ends, then a
 * script answers. Leaving goes through one submit step, which either completes at once or first
 * runs a closing script in the web page. The completed and submitting flags keep late answers and
 * repeated key presses from acting twice.
 */
#include "LWFirstLaunchSlidesViewController.h"

#include "BundleInfo.h"
#include "LWMainBundleStrings.h"
#include "PMRemoteWebPage.h"
#include "SystemLog.h"
#include "UserDefaults.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

namespace {

// The comparison makes the script's value a real boolean, which the check in webSlideDidFinishLoad
// insists on.
const char* const kSlideElementScript = "document.getElementById('slide') != null;";
// The function wrapper keeps the variable e out of the page's global names. Its value is of no
// interest: only the fact that the script has run is awaited.
const char* const kCloseEventScript = "(function(){var e = document.createEvent('Event');"
                                      "e.initEvent('FirstLaunchWindowWillClose');document.dispatchEvent(e);})();";

} // namespace

void LWFirstLaunchSlidesViewController::registerDefaults(UserDefaults& defaults)
{
    defaults.registerDefaults({ { kWebServiceBaseURLKey, kDefaultWebServiceBaseURL } });
}

LWFirstLaunchSlidesViewController::LWFirstLaunchSlidesViewController(UserDefaults& defaults, QWidget* parent)
    : LWCanvasEmbeddedViewController(parent)
    , m_defaults(defaults)
{
}

// Child objects are deleted only after this body has run, and the profile is one of them. Deleting
// the view here takes the page, its child, along while the profile still exists; Qt requires a
// profile to outlive its pages.
LWFirstLaunchSlidesViewController::~LWFirstLaunchSlidesViewController()
{
    // The page goes before its profile.
    delete m_webView;
}

std::optional<QUrl> LWFirstLaunchSlidesViewController::webSlideURL(const QString& baseURL, const QString& languageCode)
{
    QString base = baseURL;
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    QUrl url(base + QStringLiteral("/dp2/"));
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty())
        return std::nullopt;
    // The language code is percent-encoded so that a character such as & in it cannot start a
    // second query item.
    url.setQuery(QStringLiteral("al=") + QString::fromLatin1(QUrl::toPercentEncoding(languageCode)));
    return url;
}

QString LWFirstLaunchSlidesViewController::currentAppLanguageCode()
{
    const QStringList preferred = BundleInfo::preferredLocalizations();
    return preferred.isEmpty() ? QStringLiteral("en") : preferred.first();
}

// Returns a slide without a parent; the caller hands it over by adding it to the stacked widget.
// The stretches above and below keep the content in the vertical middle, and `extra`, when given,
// sits under the text and becomes the slide's child through the layout.
QWidget* LWFirstLaunchSlidesViewController::makeSlide(const QString& title, const QString& text, QWidget* extra)
{
    auto* slide = new QWidget;
    auto* titleLabel = new QLabel(title);
    QFont font = titleLabel->font();
    // Scales the platform's own label font instead of fixing a size: 10 points become 18.
    font.setPointSizeF(font.pointSizeF() * 1.8);
    font.setBold(true);
    titleLabel->setFont(font);
    titleLabel->setAlignment(Qt::AlignCenter);
    auto* textLabel = new QLabel(text);
    textLabel->setWordWrap(true);
    textLabel->setAlignment(Qt::AlignCenter);
    auto* layout = new QVBoxLayout(slide);
    layout->addStretch();
    layout->addWidget(titleLabel);
    layout->addWidget(textLabel);
    if (extra)
        layout->addWidget(extra, 0, Qt::AlignHCenter);
    layout->addStretch();
    return slide;
}

// Builds all widgets first, then the script runner and the animation, and only then shows a slide
// and starts the load, because showTabViewAtIndex and webSlideDidFinishLoad use what was made
// before.
void LWFirstLaunchSlidesViewController::viewDidLoad()
{
    m_tabView = new QStackedWidget;
    m_tabView->addWidget(makeSlide(tr("Welcome to Lernwick"),
        tr("Lernwick helps you learn anything with flash cards: a question on the front, the answer on the back.")));
    m_tabView->addWidget(makeSlide(tr("Decks of cards"),
        tr("Keep your cards in decks, sorted by topics. Write them yourself, with pictures if you like.")));

    // The third slide: a card whose answer lies under a cover that slides away.
    auto* card = new QWidget;
    card->setFixedSize(320, 160);
    card->setAutoFillBackground(true);
    card->setBackgroundRole(QPalette::Base);
    auto* cardLayout = new QVBoxLayout(card);
    cardLayout->addWidget(new QLabel(tr("What is the capital of France?")), 0, Qt::AlignCenter);
    m_cardContainer = new QWidget;
    m_cardContainer->setFixedSize(320, 80);
    auto* answer = new QLabel(tr("Paris"), m_cardContainer);
    answer->setGeometry(0, 0, 320, 80);
    answer->setAlignment(Qt::AlignCenter);
    // Made after the answer label in the same container, and so stacked above it: siblings made
    // later are drawn on top. Placing the cover over the label is therefore enough to hide the
    // answer.
    m_coverCardView = new QWidget(m_cardContainer);
    m_coverCardView->setAutoFillBackground(true);
    m_coverCardView->setBackgroundRole(QPalette::Highlight);
    // One pixel less than the container's 80, which the target in showTabViewAtIndex and hideCard
    // counts on: 80 - 79 - 1 = 0, the container's top edge.
    m_coverCardView->setGeometry(0, 0, 320, 79);
    cardLayout->addWidget(m_cardContainer);
    auto* reveal = new QPushButton(tr("Show Answer"));
    auto* hide = new QPushButton(tr("Hide Answer"));
    connect(reveal, &QPushButton::clicked, this, &LWFirstLaunchSlidesViewController::revealCard);
    connect(hide, &QPushButton::clicked, this, &LWFirstLaunchSlidesViewController::hideCard);
    auto* cardButtons = new QWidget;
    auto* cardButtonsLayout = new QHBoxLayout(cardButtons);
    cardButtonsLayout->addWidget(reveal);
    cardButtonsLayout->addWidget(hide);
    auto* cardSlide = new QWidget;
    auto* cardSlideLayout = new QVBoxLayout(cardSlide);
    cardSlideLayout->setContentsMargins(0, 0, 0, 0);
    cardSlideLayout->addWidget(card, 0, Qt::AlignHCenter);
    cardSlideLayout->addWidget(cardButtons, 0, Qt::AlignHCenter);
    m_tabView->addWidget(makeSlide(tr("Study"),
        tr("Think of the answer, then look. Lernwick shows you again what you "
           "did not know yet."),
        cardSlide));

    m_webView = new QWebEngineView;
    auto* profile = new QWebEngineProfile(this); // off the record: nothing kept on disk
    // The view is the page's parent, so deleting the view also deletes the page; the destructor
    // relies on this.
    m_webView->setPage(new PMRemoteWebPage(profile, m_webView));
    m_webView->setContextMenuPolicy(Qt::NoContextMenu);
    m_tabView->addWidget(m_webView);

    m_nextButton = new QPushButton(tr("Next"));
    m_nextButton->setDefault(true);
    connect(m_nextButton, &QPushButton::clicked, this, &LWFirstLaunchSlidesViewController::nextAction);
    // Return and the keypad's Enter are different keys to Qt, so each needs its own shortcut. The
    // context limits them to times when the focus is in this view or one of its children.
    for (const QKeySequence& key : { QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter) })
        connect(new QShortcut(key, this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut), &QShortcut::activated, this,
            &LWFirstLaunchSlidesViewController::nextAction);
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut),
        &QShortcut::activated, this, &LWFirstLaunchSlidesViewController::skip);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_nextButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabView, 1);
    layout->addLayout(buttons);

    // A runner set before the view loads is kept. The default one asks the view for its page on
    // every call and tests `result` first, since calling an empty std::function throws.
    if (!m_scriptRunner) {
        m_scriptRunner = [view = m_webView](const QString& script, std::function<void(const QVariant&)> result) {
            view->page()->runJavaScript(script, [result = std::move(result)](const QVariant& value) {
                if (result)
                    result(value);
            });
        };
    }
    m_coverAnimation = new QPropertyAnimation(m_coverCardView, "pos", this);
    m_coverAnimation->setDuration(250);

    m_numberOfTabViewItems = 3;
    showTabViewAtIndex(0);
    if (m_loadsWebSlide) {
        // Connected before load() is called, so that the end of the load cannot be missed.
        connect(
            m_webView, &QWebEngineView::loadFinished, this, &LWFirstLaunchSlidesViewController::webSlideDidFinishLoad);
        const QString base = m_defaults.stringForKey(kWebServiceBaseURLKey).value_or(kDefaultWebServiceBaseURL);
        if (const std::optional<QUrl> url = webSlideURL(base, currentAppLanguageCode()))
            m_webView->load(*url);
        else
            systemLogLine(QStringLiteral("Warning: the first-launch web slide is fetched only over https, not from %1")
                              .arg(base));
    }
    // The cover starts out of sight below the card.
    m_coverCardView->move(0, m_cardContainer->height());
    // Keeps the reported target in step with the direct move, which bypasses moveCoverTo.
    m_coverTargetY = m_cardContainer->height();
}

// Starts from wherever the cover is now, so a click on Hide Answer in the middle of a reveal turns
// it round without a jump. The target is stored at once; the cover itself gets there 250 ms later.
void LWFirstLaunchSlidesViewController::moveCoverTo(int y)
{
    m_coverTargetY = y;
    m_coverAnimation->stop();
    m_coverAnimation->setStartValue(m_coverCardView->pos());
    m_coverAnimation->setEndValue(QPoint(m_coverCardView->x(), y));
    m_coverAnimation->start();
}

void LWFirstLaunchSlidesViewController::showTabViewAtIndex(qint64 index)
{
    m_currentTabIndex = index;
    m_tabView->setCurrentIndex(int(index));
    if (index == 2) // the cover slides up over the answer (one pixel above the container's bottom)
        moveCoverTo(m_cardContainer->height() - m_coverCardView->height() - 1);
}

void LWFirstLaunchSlidesViewController::revealCard()
{
    moveCoverTo(m_cardContainer->height());
}

void LWFirstLaunchSlidesViewController::hideCard()
{
    moveCoverTo(m_cardContainer->height() - m_coverCardView->height() - 1);
}

bool LWFirstLaunchSlidesViewController::moveRight()
{
    nextAction();
    return true;
}

void LWFirstLaunchSlidesViewController::nextAction()
{
    // While the closing script is awaited the last slide is still on screen, and further presses
    // must not submit again.
    if (m_completed || m_submitting)
        return;
    // With 3 slides, index 2 is the last and goes on to submit; once the web slide counts, 2 < 3
    // holds and index 3 is shown.
    if (m_currentTabIndex < m_numberOfTabViewItems - 1) {
        showTabViewAtIndex(m_currentTabIndex + 1);
        return;
    }
    submitIfNeededAndComplete();
}

// Takes the same way out as Next on the last slide, so a usable web slide hears the closing event
// even if the user never got to it.
void LWFirstLaunchSlidesViewController::skip()
{
    if (canUserCloseWindow() && !m_completed && !m_submitting)
        submitIfNeededAndComplete();
}

void LWFirstLaunchSlidesViewController::submitIfNeededAndComplete()
{
    // Up to three callers race for this: the script's answer, the renderer's end and the timeout.
    // The first one completes the page, the others find m_completed set and return. The flag is
    // set before completePage() so that a call coming back in from there does nothing.
    const auto complete = [this] {
        m_submitting = false;
        if (m_completed)
            return;
        m_completed = true;
        completePage();
    };
    // Without a usable web slide no script has to run, so the page completes within this call.
    if (!m_submitWhenDone) {
        complete();
        return;
    }
    // The page hears the values and the closing event before it goes: the page completes once the
    // script has run.
    m_submitting = true;
    // The page may never answer: its renderer may have died, or it may hang. Next must not stay dead,
    // so the page also completes when the renderer ends or after kSubmitTimeout.
    if (m_webView) {
        connect(m_webView->page(), &QWebEnginePage::renderProcessTerminated, this, complete, Qt::SingleShotConnection);
    }
    // The timer and the connection above have this object as context, so Qt drops both when it is
    // deleted.
    QTimer::singleShot(m_submitTimeout, this, complete);
    // All three values go into a single arg() call, which fills the places in one pass; a sequence
    // such as %2 inside a value is left as it is.
    const QString script = QStringLiteral("window.appBundleId = %1; window.appBundleVersion = %2; %3")
                               .arg(PMRemoteWebPage::scriptLiteral(BundleInfo::identifier()),
                                   PMRemoteWebPage::scriptLiteral(
                                       BundleInfo::string(QStringLiteral("CFBundleVersion")).value_or(QString())),
                                   QString::fromLatin1(kCloseEventScript));
    // The script's answer is not tied to this object's lifetime as the timer is, hence the guard,
    // tested before `complete` touches any member.
    m_scriptRunner(script, [guard = QPointer<LWFirstLaunchSlidesViewController>(this), complete](const QVariant&) {
        if (guard)
            complete();
    });
}

void LWFirstLaunchSlidesViewController::webSlideDidFinishLoad(bool ok)
{
    // A page can finish loading more than once, for example after a reload; once the fourth slide
    // counts there is nothing left to ask.
    if (!ok || m_completed || m_numberOfTabViewItems == 4)
        return;
    m_scriptRunner(QString::fromLatin1(kSlideElementScript),
        [guard = QPointer<LWFirstLaunchSlidesViewController>(this)](const QVariant& result) {
            // The answer may come after the user has left the slides: it then changes nothing.
            if (!guard || guard->m_completed || guard->m_submitting || guard->m_numberOfTabViewItems == 4)
                return;
            // The type is tested as well because toBool() would also turn numbers and strings into
            // true. A script that failed gives an invalid value and leaves the count at 3.
            if (result.typeId() == QMetaType::Bool && result.toBool()) {
                // Both change together: from here on Next reaches the web slide, and leaving runs
                // the closing script.
                guard->m_numberOfTabViewItems = 4;
                guard->m_submitWhenDone = true;
            }
        });
}
