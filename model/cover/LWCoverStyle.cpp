/*
 * Keeps the cover vocabulary, checks stored values, loads icon images and converts a cover to and
 * from JSON. Setters and the JSON reader store texts unchecked, and the usable accessors test them
 * only when they are asked for, falling back to the default field by field. Setting an icon name
 * also fills the icon image: loadIconImage looks in a process-wide table, and on a miss
 * templateImageNamed renders the SVG resource. That table and each style's icon have their own
 * mutex, while the texts have none.
 */
#include "LWCoverStyle.h"

#include "PMArrayAdditions.h"
#include "RVClassBuilder.h"

#include <QFile>
#include <QHash>
#include <QPainter>
#include <QSvgRenderer>
#include <algorithm>
#include <cmath>

// Outside any namespace: the resource initialiser is a global function.
static void initCoverIconResources()
{
    // Registers the compiled-in files under ":/". When this code is linked from a static library,
    // the linker can drop their automatic registration, and every icon would then fail to open.
    Q_INIT_RESOURCE(lwcovericons);
}

namespace {

// These keys serve both writing and reading. Renaming one makes covers already saved under the old
// key read back with that field's default.
const QString kStartColorKey = QStringLiteral("startColor");
const QString kEndColorKey = QStringLiteral("endColor");
const QString kIconKey = QStringLiteral("icon");

// Covers are laid out for a card of this width (and 320 high).
constexpr double kCoverCardWidth = 455.0;

// Deliberately ASCII only: no dot, slash or accented letter passes, so a checked name cannot leave
// the icon folder when it becomes part of a resource path.
bool isAsciiLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool isAsciiHexDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// Renders the template image of an icon name from the compiled-in resources, or nothing. The templates
// never change and every deck read makes styles (the default's and the stored one's), so each icon is
// rendered once per process; only names that have an image are kept, at most the vocabulary's.
std::optional<QImage> loadIconImage(const QString& iconName)
{
    // Only plain names become resource paths; anything else has no image anyway.
    if (iconName.isEmpty() || !std::all_of(iconName.begin(), iconName.end(), isAsciiLetter))
        return std::nullopt;
    // Guards the table only, not the rendering. Two threads missing the same name may both render
    // it; the later insert replaces an equal image, which is harmless.
    static std::mutex mutex;
    static QHash<QString, QImage> rendered;
    {
        std::lock_guard lock(mutex);
        const auto found = rendered.constFind(iconName);
        // The image is copied out while the lock is held, because another thread's insert may move
        // the table's entries.
        if (found != rendered.cend())
            return *found;
    }
    std::optional<QImage> image
        = LWCoverStyle::templateImageNamed(LWCoverStyle::fileNameForIconName(iconName), LWCoverStyle::kIconPixelSize);
    if (image) {
        std::lock_guard lock(mutex);
        rendered.insert(iconName, *image);
    }
    return image;
}

// An empty text counts as missing, which matches JSONDictionary writing absent values as "". A
// style without an icon name therefore comes back with "Leaf", not with an absent name.
QString jsonTextOrDefault(const QJsonObject& object, const QString& key, const QString& fallback)
{
    const QJsonValue value = object.value(key);
    if (value.isString() && !value.toString().isEmpty())
        return value.toString();
    return fallback;
}

size_t hashOf(const std::optional<QString>& text)
{
    return text ? qHash(*text) : 0;
}

} // namespace

// Written by hand because a mutex cannot be copied: the new style gets its own, and the other's
// icon is read under the other's lock.
LWCoverStyle::LWCoverStyle(const LWCoverStyle& other)
    : rv::Object()
    , m_startHexColor(other.m_startHexColor)
    , m_endHexColor(other.m_endHexColor)
    , m_iconName(other.m_iconName)
    , m_customImageName(other.m_customImageName)
    , m_icon(other.icon())
{
}

LWCoverStyle& LWCoverStyle::operator=(const LWCoverStyle& other)
{
    if (this == &other)
        return *this;
    m_startHexColor = other.m_startHexColor;
    m_endHexColor = other.m_endHexColor;
    m_iconName = other.m_iconName;
    m_customImageName = other.m_customImageName;
    // The icon is copied rather than reloaded by name, so an image given through setIcon survives.
    // The other's lock is released before this one's is taken, so two styles assigned to each
    // other cannot deadlock.
    setIcon(other.icon());
    return *this;
}

QString LWCoverStyle::defaultStartHexColor()
{
    return allHexColors().at(1).at(0);
}

QString LWCoverStyle::defaultEndHexColor()
{
    return allHexColors().at(1).at(1);
}

QString LWCoverStyle::defaultIconName()
{
    return pmFirstObject(allIconNames()).value_or(QString());
}

std::shared_ptr<LWCoverStyle> LWCoverStyle::defaultStyle()
{
    auto style = std::make_shared<LWCoverStyle>();
    style->setStartHexColor(defaultStartHexColor());
    style->setEndHexColor(defaultEndHexColor());
    style->setIconName(defaultIconName());
    return style;
}

const QStringList& LWCoverStyle::allIconNames()
{
    // Order matters: the first entry is the default, and positions are what indexOfIconName
    // returns. A new name must be ASCII letters only and needs its own template resource, or its
    // icon stays absent.
    static const QStringList names {
        QStringLiteral("Leaf"),
        QStringLiteral("PaintBrush"),
        QStringLiteral("LightBulb"),
        QStringLiteral("BarChart"),
        QStringLiteral("Building"),
        QStringLiteral("FlipChart"),
        QStringLiteral("Globe"),
        QStringLiteral("HeartFrequency"),
        QStringLiteral("Laptop"),
        QStringLiteral("OpenBook"),
        QStringLiteral("Target"),
        QStringLiteral("Wrench"),
        QStringLiteral("ThreePeople"),
        QStringLiteral("SpeechBubbles"),
    };
    return names;
}

const QList<QStringList>& LWCoverStyle::allHexColors()
{
    // Each pair is start, then end. The pair at index 1 supplies the default colours, so
    // reordering changes the look of covers that fall back to them.
    static const QList<QStringList> pairs {
        { QStringLiteral("#cb9801"), QStringLiteral("#ffe566") },
        { QStringLiteral("#3996f9"), QStringLiteral("#97d1fd") },
        { QStringLiteral("#f4314a"), QStringLiteral("#ff728f") },
        { QStringLiteral("#6fa314"), QStringLiteral("#afe042") },
        { QStringLiteral("#f56b0b"), QStringLiteral("#fdac34") },
        { QStringLiteral("#9a54c4"), QStringLiteral("#cb92e2") },
        { QStringLiteral("#a4a8b6"), QStringLiteral("#e0e2e6") },
    };
    return pairs;
}

QString LWCoverStyle::welcomeDeckCoverIconName()
{
    return QStringLiteral("Lernwick");
}

qint64 LWCoverStyle::indexOfIconName(const std::optional<QString>& iconName)
{
    if (!iconName)
        return kNotFound;
    // "Globe" gives 6; "leaf" gives kNotFound, and so does "Lernwick", although isValidIconName
    // accepts it.
    const qsizetype index = allIconNames().indexOf(*iconName);
    return index < 0 ? kNotFound : qint64(index);
}

qint64 LWCoverStyle::indexOfStartHexColor(const std::optional<QString>& startHexColor)
{
    if (!startHexColor)
        return kNotFound;
    const QList<QStringList>& pairs = allHexColors();
    for (qsizetype i = 0; i < pairs.size(); ++i) {
        // The comparison is by exact text: "#3996f9" gives 1, but "#3996F9" is not found even
        // though it is a valid colour.
        if (pairs.at(i).at(0) == *startHexColor)
            return qint64(i);
    }
    return kNotFound;
}

std::optional<QImage> LWCoverStyle::templateImageNamed(const QString& imageName, int width)
{
    if (width <= 0 || imageName.isEmpty() || !std::all_of(imageName.begin(), imageName.end(), isAsciiLetter))
        return std::nullopt;
    static std::once_flag once;
    std::call_once(once, [] { initCoverIconResources(); });

    QFile file(QStringLiteral(":/covericons/%1.svg").arg(imageName));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QSvgRenderer renderer(file.readAll());
    const QSizeF templateSize = renderer.viewBoxF().size();
    // An empty view box is refused here because the height calculation divides by its width.
    if (!renderer.isValid() || templateSize.isEmpty())
        return std::nullopt;
    // A 24 by 18 template at width 256 becomes 18 * 256 / 24 = 192 high. A very flat one could
    // round to 0, so the image gets at least one row.
    const int height = static_cast<int>(std::lround(templateSize.height() * width / templateSize.width()));
    QImage image(width, std::max(height, 1), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return std::nullopt;
    // A new QImage holds uninitialised pixels, which would show wherever the template draws
    // nothing.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter);
    // Painting must finish before the image is moved into the return value.
    painter.end();
    return image;
}

QString LWCoverStyle::fileNameForIconName(const QString& iconName)
{
    return iconName + QStringLiteral("CoverIconTemplate");
}

double LWCoverStyle::coverImageScaleFactorForCardWidth(double width)
{
    // Width 910 gives 2. Nothing is checked here; LWCoverDrawing refuses a scale that is not
    // positive and finite.
    return width / kCoverCardWidth;
}

bool LWCoverStyle::isValidHexColor(const std::optional<QString>& text)
{
    // A hand-written check: a regular expression's "$" would also accept a trailing line break.
    return text && text->size() == 7 && text->at(0) == u'#'
        && std::all_of(text->begin() + 1, text->end(), isAsciiHexDigit);
}

bool LWCoverStyle::isValidIconName(const std::optional<QString>& text)
{
    return text && (allIconNames().contains(*text) || *text == welcomeDeckCoverIconName());
}

bool LWCoverStyle::isSafeCustomImageName(const std::optional<QString>& text)
{
    if (!text || text->isEmpty() || *text == u"." || *text == u"..")
        return false;
    // Spaces and non-ASCII letters stay allowed: "my cover.png" passes, "a/b.png" does not.
    return std::none_of(text->begin(), text->end(), [](QChar c) {
        return c.unicode() < 0x20 || c.unicode() == 0x7F || c == u'/' || c == u'\\' || c == u'\'' || c == u'"'
            || c == u'`' || c == u'(' || c == u')';
    });
}

QString LWCoverStyle::usableStartHexColor() const
{
    return isValidHexColor(m_startHexColor) ? *m_startHexColor : defaultStartHexColor();
}

QString LWCoverStyle::usableEndHexColor() const
{
    // Each colour is judged alone, so a valid start colour can be paired with the default end
    // colour.
    return isValidHexColor(m_endHexColor) ? *m_endHexColor : defaultEndHexColor();
}

QString LWCoverStyle::usableIconName() const
{
    return isValidIconName(m_iconName) ? *m_iconName : defaultIconName();
}

std::optional<QString> LWCoverStyle::usableCustomImageName() const
{
    return isSafeCustomImageName(m_customImageName) ? m_customImageName : std::nullopt;
}

void LWCoverStyle::setIconName(std::optional<QString> iconName)
{
    m_iconName = std::move(iconName);
    // Reads the member, since the parameter has been moved from. An absent or unknown name also
    // clears the previous icon.
    setIcon(m_iconName ? loadIconImage(*m_iconName) : std::nullopt);
}

std::optional<QImage> LWCoverStyle::icon() const
{
    std::lock_guard lock(m_iconMutex);
    return m_icon;
}

void LWCoverStyle::setIcon(std::optional<QImage> icon)
{
    std::lock_guard lock(m_iconMutex);
    m_icon = std::move(icon);
}

bool LWCoverStyle::isEqual(const LWCoverStyle* other) const
{
    if (other == this)
        return true;
    if (!other)
        return false;
    // Styles differing only in their custom picture compare equal, so this cannot detect a changed
    // picture. An absent text and an empty one differ.
    return m_startHexColor == other->m_startHexColor && m_endHexColor == other->m_endHexColor
        && m_iconName == other->m_iconName;
}

size_t LWCoverStyle::hash() const
{
    // Uses the same three fields as isEqual, so equal styles hash alike. Swapped colours give the
    // same sum, which is merely a collision.
    return hashOf(m_startHexColor) + hashOf(m_endHexColor) + hashOf(m_iconName);
}

std::shared_ptr<LWCoverStyle> LWCoverStyle::copy() const
{
    return std::make_shared<LWCoverStyle>(*this);
}

QJsonObject LWCoverStyle::JSONDictionary() const
{
    return QJsonObject {
        { kStartColorKey, m_startHexColor.value_or(QString()) },
        { kEndColorKey, m_endHexColor.value_or(QString()) },
        { kIconKey, m_iconName.value_or(QString()) },
    };
}

std::shared_ptr<LWCoverStyle> LWCoverStyle::coverStyleForJSONDictionary(const QJsonValue& dictionary)
{
    if (!dictionary.isObject())
        return defaultStyle();
    const QJsonObject object = dictionary.toObject();
    // Starts blank, so the custom image name stays absent. {"startColor": "red"} keeps "red" as
    // stored, while usableStartHexColor answers "#3996f9".
    auto style = std::make_shared<LWCoverStyle>();
    style->setStartHexColor(jsonTextOrDefault(object, kStartColorKey, defaultStartHexColor()));
    style->setEndHexColor(jsonTextOrDefault(object, kEndColorKey, defaultEndHexColor()));
    style->setIconName(jsonTextOrDefault(object, kIconKey, defaultIconName()));
    return style;
}

const rv::ClassInfo& LWCoverStyle::rvClassInfo()
{
    // Built once, on the first call, and kept for the life of the process. Unlike the JSON form,
    // it includes the custom image name.
    static const rv::ClassInfo info
        = rv::ClassBuilder<LWCoverStyle>(QStringLiteral("LWCoverStyle"))
              .property(QStringLiteral("startHexColor"), &LWCoverStyle::startHexColor, &LWCoverStyle::setStartHexColor)
              .property(QStringLiteral("endHexColor"), &LWCoverStyle::endHexColor, &LWCoverStyle::setEndHexColor)
              .property(QStringLiteral("iconName"), &LWCoverStyle::iconName, &LWCoverStyle::setIconName)
              .property(
                  QStringLiteral("customImageName"), &LWCoverStyle::customImageName, &LWCoverStyle::setCustomImageName)
              .build();
    return info;
}
