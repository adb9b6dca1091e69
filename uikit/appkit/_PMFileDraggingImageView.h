#pragma once
// _PMFileDraggingImageView: shows a file's icon and lets the user drag the file out (into a mail, onto
// the desktop). A single click starts the drag once the double-click interval has passed, so a second
// click can still cancel it; a double click shows the file in the file manager instead. The drag
// carries the file as a URL list and offers copying only.
//
// Main thread.

#include <QLabel>
#include <QTimer>
#include <functional>

class _PMFileDraggingImageView : public QLabel {
    Q_OBJECT
public:
    explicit _PMFileDraggingImageView(QWidget* parent = nullptr);

    QString filePath() const { return m_filePath; }
    void setFilePath(const QString& path);
    void setRevealer(std::function<void(const QString&)> reveal) { m_reveal = std::move(reveal); }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void startDrag();

    QString m_filePath;
    QTimer m_pendingDrag;
    std::function<void(const QString&)> m_reveal;
};
