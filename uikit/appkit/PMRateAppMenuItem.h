#pragma once
// The rate-the-app menu item: a menu entry that shows its title, the version and five stars that
// light up under the pointer. Until the user has used it for the running version, its title is bold
// and reads "<title> v<version>…"; from then on "<title>…" in the regular font. Using it (a click, or
// Return while it is the active entry) toggles its checked state, triggers the action, closes the
// menu and stores the version under PMLastRatedVersion.
//
// PMRateAppMenuItemView is the entry's widget; PMRateAppMenuItem (a QWidgetAction) installs one in
// every menu it is added to. The defaults and the version are handed in. Main thread only.

#include <QLabel>
#include <QWidget>
#include <QWidgetAction>

class PMStarRatingTextField;
class UserDefaults;

class PMRateAppMenuItemView : public QWidget {
    Q_OBJECT
public:
    static inline const QString kLastRatedVersionKey = QStringLiteral("PMLastRatedVersion");
    static constexpr int kLabelX = 19;
    static constexpr int kStarFieldWidth = 84;
    static constexpr int kFontPixelSize = 14;

    PMRateAppMenuItemView(QAction* item, UserDefaults& defaults, QString version, QWidget* parent = nullptr);

    QString baseTitle() const { return m_baseTitle; }
    void setBaseTitle(const QString& title);
    bool isHighlighted() const { return m_isHighlighted; }
    void setIsHighlighted(bool highlighted);
    QLabel* label() const { return m_label; }
    PMStarRatingTextField* starRating() const { return m_starRating; }

    bool isRated() const;
    void updateLabel();
    // The click: what a mouse release or Return does.
    void performClick();

    // Width for a label of the given width: label + 19 + 10 + the star field.
    static int fittingWidth(int labelWidth) { return labelWidth + kLabelX + 10 + kStarFieldWidth; }

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    QAction* m_item;
    UserDefaults& m_defaults;
    QString m_version;
    bool m_isHighlighted = false;
    QLabel* m_label;
    PMStarRatingTextField* m_starRating;
    QString m_baseTitle;
};

class PMRateAppMenuItem : public QWidgetAction {
    Q_OBJECT
public:
    PMRateAppMenuItem(const QString& title, UserDefaults& defaults, QString version, QObject* parent = nullptr);

protected:
    QWidget* createWidget(QWidget* parent) override;

private:
    UserDefaults& m_defaults;
    QString m_version;
};
