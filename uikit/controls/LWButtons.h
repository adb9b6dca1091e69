#pragma once
// Small buttons of the application's windows:
//
// LWBadgedButton: a tool button with the red unread-count badge (14 by 14, PMMessageBadge) drawn over
//   its top right corner for a count of 1 or more; setting the count it already has changes nothing.
// LWImageButton: while the application is in the background only its icon is drawn, at opacity
//   0.4, at its top left corner; otherwise it is a plain button.
// LWAutoHideButton: alphaValue 0 hides a visible button, a value above 0 shows a hidden one; the
//   value becomes the button's opacity.
// LWColoredTextButton: its title takes titleColor (unset: the style's colour); the colour stays
//   through title changes.
// LWMultilineButton: a title of exactly two lines (split at every newline character; CR LF gives
//   three parts) shows its first line in bold above the second; any other title stays plain.
// LWNoBezelButton: a button that draws its title and icon but no bezel.
// LWToolbarImageView: an image that acts like a toolbar button: a click (release inside) triggers
//   its action, or emits clicked() without one; Space and Return do the same when it has focus.
//
// Main thread only.

#include "PMMessageBadge.h"

#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <optional>

class QAction;

class LWBadgedButton : public QToolButton {
    Q_OBJECT
    Q_PROPERTY(qint64 badgeValue READ badgeValue WRITE setBadgeValue)
public:
    static constexpr int kBadgeSide = 14;
    explicit LWBadgedButton(QWidget* parent = nullptr);

    qint64 badgeValue() const { return m_badgeValue; }
    void setBadgeValue(qint64 value);
    // The badge drawn, or nothing for a count below 1.
    const std::optional<PMMessageBadge>& badgeImage() const { return m_badgeImage; }
    void setBadgeImage(const std::optional<PMMessageBadge>& badge);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qint64 m_badgeValue = 0;
    std::optional<PMMessageBadge> m_badgeImage;
};

class LWImageButton : public QPushButton {
    Q_OBJECT
public:
    static constexpr double kInactiveOpacity = 0.4;
    explicit LWImageButton(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

class LWAutoHideButton : public QPushButton {
    Q_OBJECT
    Q_PROPERTY(double alphaValue READ alphaValue WRITE setAlphaValue)
public:
    explicit LWAutoHideButton(QWidget* parent = nullptr);
    double alphaValue() const { return m_alphaValue; }
    void setAlphaValue(double alpha);

private:
    double m_alphaValue = 1.0;
};

class LWColoredTextButton : public QPushButton {
    Q_OBJECT
public:
    explicit LWColoredTextButton(QWidget* parent = nullptr);
    std::optional<QColor> titleColor() const { return m_titleColor; }
    void setTitleColor(const std::optional<QColor>& color);

private:
    void _updateTitleColor();
    std::optional<QColor> m_titleColor;
    QPalette m_originalPalette;
};

class LWMultilineButton : public QPushButton {
    Q_OBJECT
public:
    explicit LWMultilineButton(QWidget* parent = nullptr);
    // The two lines of a title, or nothing when it is not exactly two.
    static std::optional<std::pair<QString, QString>> twoLines(const QString& title);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

class LWNoBezelButton : public QPushButton {
    Q_OBJECT
public:
    explicit LWNoBezelButton(QWidget* parent = nullptr);
};

class LWToolbarImageView : public QLabel {
    Q_OBJECT
public:
    explicit LWToolbarImageView(QWidget* parent = nullptr);
    QAction* action() const { return m_action; }
    void setAction(QAction* action) { m_action = action; }

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void activate();
    QAction* m_action = nullptr;
};
