#pragma once
// PMBackgroundImageView: draws an image unscaled at its top left corner, or tiles it as a pattern
// anchored to the window, so the pattern stays in place while the view moves.
//
// Opacity: imageOpacity / 100 when above 0, else fully opaque; 0.4 instead while the application is
// not active and fadeWhenNotActiveApplication is set. Images are named images (PMNamedImages); a
// missing one logs "Warning: Image not found for name: <name>" and the view stays plain. Main thread.

#include <QPixmap>
#include <QWidget>
#include <optional>

class PMBackgroundImageView : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString imageName READ imageName WRITE setImageName)
    Q_PROPERTY(bool isPattern READ isPattern WRITE setIsPattern)
    Q_PROPERTY(double imageOpacity READ imageOpacity WRITE setImageOpacity)
    Q_PROPERTY(bool fadeWhenNotActiveApplication READ fadeWhenNotActiveApplication WRITE setFadeWhenNotActiveApplication)
public:
    static constexpr double kInactiveOpacity = 0.4;

    explicit PMBackgroundImageView(QWidget* parent = nullptr);

    std::optional<QPixmap> image() const { return m_image; }
    void setImage(const std::optional<QPixmap>& image); // redraws
    QString imageName() const { return m_imageName; }
    void setImageName(const QString& name);
    bool isPattern() const { return m_isPattern; }
    void setIsPattern(bool isPattern); // redraws
    double imageOpacity() const { return m_imageOpacity; }
    void setImageOpacity(double percent) { m_imageOpacity = percent; update(); }
    bool fadeWhenNotActiveApplication() const { return m_fadeWhenNotActiveApplication; }
    void setFadeWhenNotActiveApplication(bool fade) { m_fadeWhenNotActiveApplication = fade; update(); }

    // The opacity the image is drawn with.
    static double drawingOpacity(double imageOpacity, bool fadeWhenNotActiveApplication, bool applicationIsActive);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_isPattern = false;
    bool m_fadeWhenNotActiveApplication = false;
    std::optional<QPixmap> m_image;
    QString m_imageName;
    double m_imageOpacity = 0;
};
