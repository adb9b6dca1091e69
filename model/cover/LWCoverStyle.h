#pragma once
// LWCoverStyle: the look of a deck's cover, a small value object: two gradient colours ("#" and six
// hexadecimal digits), one icon name out of a fixed vocabulary, and optionally the file name of a
// picture of the user's own (a card attachment) that replaces the icon. The same vocabulary names the
// card page's "color-" and "icon-" classes and the segments of the cover editor.
//
// A new instance has every property absent; defaultStyle() is the usual way to make one. A style that
// is in use (held by a deck) is never changed in place: callers copy() it, change the copy and hand
// the copy to the document.
//
// Stored values are kept exactly as read or set, valid or not, so that saving never rewrites a cover
// that other builds accept. Code that puts the values into HTML, CSS, drawing or file look-ups uses
// the usable...() accessors, which check them and fall back to the defaults.
//
// The icon: setting iconName renders the compiled-in template image "<name>CoverIconTemplate" (black
// shapes on transparent, kIconPixelSize pixels square), or leaves it absent when there is none.
// Loading needs no display and works on any thread; each icon is rendered once per process and shared.
//
// Thread safety: the icon accessors are atomic; everything else is a plain value, to be changed by one
// thread at a time. The class operations are safe on any thread.

#include "RVObject.h"

#include <QImage>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>

class LWCoverStyle : public rv::Object {
public:
    // The answer of the index look-ups for a value that is not in the table.
    static constexpr qint64 kNotFound = std::numeric_limits<qint64>::max();
    // Width and height of a rendered icon image.
    static constexpr int kIconPixelSize = 256;

    LWCoverStyle() = default;
    // Copies the four texts and the icon image (no new rendering).
    LWCoverStyle(const LWCoverStyle& other);
    LWCoverStyle& operator=(const LWCoverStyle& other);

    // --- Vocabulary and defaults

    static QString defaultStartHexColor(); // "#3996f9", the start of colour pair 1
    static QString defaultEndHexColor(); // "#97d1fd"
    static QString defaultIconName(); // "Leaf", the first icon name
    // A new style with the three defaults (the icon loaded) and no custom image.
    static std::shared_ptr<LWCoverStyle> defaultStyle();
    // The fourteen icon names, in the order of the editor's segments.
    static const QStringList& allIconNames();
    // The seven [start, end] colour pairs, in the order of the editor's segments.
    static const QList<QStringList>& allHexColors();
    // "Lernwick": the icon of the welcome deck, not part of allIconNames().
    static QString welcomeDeckCoverIconName();

    // Index of the first equal name (exact, case-sensitive), or kNotFound (also for an absent name).
    static qint64 indexOfIconName(const std::optional<QString>& iconName);
    // Index of the first pair whose start colour equals the text exactly, or kNotFound.
    static qint64 indexOfStartHexColor(const std::optional<QString>& startHexColor);
    // "<iconName>CoverIconTemplate".
    static QString fileNameForIconName(const QString& iconName);
    // The compiled-in template image of that name (fileNameForIconName()), rendered `width` pixels
    // wide and as high as the template's proportion makes it (rounded); nothing when there is no
    // such template. Icons of styles are these images at kIconPixelSize; the cover icon producer
    // renders them at the sizes it writes.
    static std::optional<QImage> templateImageNamed(const QString& imageName, int width);
    // width / 455: covers are laid out for a card 455 points wide; custom pictures scale by this.
    static double coverImageScaleFactorForCardWidth(double width);

    // --- Checks for places that use the values (HTML, CSS class names, drawing, attachment look-ups)

    // "#" followed by exactly six hexadecimal digits (either case).
    static bool isValidHexColor(const std::optional<QString>& text);
    // One of allIconNames() or welcomeDeckCoverIconName() (so letters only).
    static bool isValidIconName(const std::optional<QString>& text);
    // A single safe file name: not empty, not "." or "..", and free of "/", "\", NUL and other control
    // characters, quotes and parentheses (it ends up in attribute values and CSS url()s).
    static bool isSafeCustomImageName(const std::optional<QString>& text);

    // The stored value when it passes its check, else the default (also when absent).
    QString usableStartHexColor() const;
    QString usableEndHexColor() const;
    QString usableIconName() const;
    // The custom image name when it is a safe file name, else absent (the icon is shown instead).
    std::optional<QString> usableCustomImageName() const;

    // --- Properties

    const std::optional<QString>& startHexColor() const { return m_startHexColor; }
    void setStartHexColor(std::optional<QString> startHexColor) { m_startHexColor = std::move(startHexColor); }
    const std::optional<QString>& endHexColor() const { return m_endHexColor; }
    void setEndHexColor(std::optional<QString> endHexColor) { m_endHexColor = std::move(endHexColor); }
    const std::optional<QString>& iconName() const { return m_iconName; }
    // Stores the name, then loads the icon for it (absent when there is no such image).
    void setIconName(std::optional<QString> iconName);
    const std::optional<QString>& customImageName() const { return m_customImageName; }
    void setCustomImageName(std::optional<QString> customImageName) { m_customImageName = std::move(customImageName); }
    // Not stored; absent when the icon name has no image.
    std::optional<QImage> icon() const;
    void setIcon(std::optional<QImage> icon);

    // --- Value semantics

    // True for the same object; false for a null pointer; otherwise the start colours, end colours and
    // icon names are equal (two absent values are equal). The custom image and the icon take no part.
    bool isEqual(const LWCoverStyle* other) const;
    friend bool operator==(const LWCoverStyle& a, const LWCoverStyle& b) { return a.isEqual(&b); }
    // The sum of the hashes of the start colour, the end colour and the icon name (absent counts 0).
    size_t hash() const;
    // A new style with the same texts and a copy of the icon image.
    std::shared_ptr<LWCoverStyle> copy() const;

    // --- JSON form {"startColor", "endColor", "icon"}: absent values as "", no custom image.

    QJsonObject JSONDictionary() const;
    // Not an object (null, list, text...) gives defaultStyle(); a member that is missing, empty or not
    // a text gives that field's default; other texts are taken unchanged, unchecked.
    static std::shared_ptr<LWCoverStyle> coverStyleForJSONDictionary(const QJsonValue& dictionary);

    // The record descriptor: startHexColor, endHexColor, iconName, customImageName, all strings.
    // Decoding sets the icon name through setIconName, so the icon is loaded.
    static const rv::ClassInfo& rvClassInfo();

private:
    std::optional<QString> m_startHexColor;
    std::optional<QString> m_endHexColor;
    std::optional<QString> m_iconName;
    std::optional<QString> m_customImageName;

    mutable std::mutex m_iconMutex;
    std::optional<QImage> m_icon;
};

inline size_t qHash(const LWCoverStyle& style, size_t seed = 0)
{
    return style.hash() ^ seed;
}
