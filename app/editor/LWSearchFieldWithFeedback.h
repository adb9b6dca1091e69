#pragma once
// LWSearchFieldWithFeedback: a search field that can flash red for a tenth of a second; the find
// panel flashes it when a search finds nothing.
//
// blink() lays red at 40 % opacity over the field's background, under its text, and takes it away
// again kBlinkDuration later. Every call schedules its own end, so two calls 50 ms apart clear the colour
// 100 ms after the first and again 50 ms later. Main thread only; the end runs from the event loop
// and is dropped with the field.
//
// The colour under the flash is the field's background as the theme gives it at that moment: a theme
// or palette change (also during a flash) is followed, and the end of a flash leaves the field with
// the palette it inherits, not a colour kept from an earlier theme.

#include <QColor>
#include <QLineEdit>
#include <chrono>
#include <optional>

class LWSearchFieldWithFeedback : public QLineEdit {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kBlinkDuration { 100 };

    explicit LWSearchFieldWithFeedback(QWidget* parent = nullptr);
    ~LWSearchFieldWithFeedback() override;

    void blink();

    // The colour laid over the background; nothing while the field does not flash.
    std::optional<QColor> blinkColor() const { return m_blinkColor; }
    void setBlinkColor(const std::optional<QColor>& color);

protected:
    void changeEvent(QEvent* event) override;

private:
    // The background without a flash: what the field inherits now.
    QColor baseColor() const;
    void applyBlinkColor();

    std::optional<QColor> m_blinkColor;
    bool m_applying = false;
};
