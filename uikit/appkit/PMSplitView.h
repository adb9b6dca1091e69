#pragma once
// PMSplitView: a splitter whose divider takes a colour given as hexadecimal text ("9da3a9").
// dividerColor() is the colour set, or the palette's divider colour (QPalette::Mid) without one; an
// unreadable text gives black. Main thread only.

#include <QColor>
#include <QSplitter>
#include <optional>

class PMSplitView : public QSplitter {
    Q_OBJECT
    Q_PROPERTY(QString dividerHexColor READ dividerHexColor WRITE setDividerHexColor)
public:
    explicit PMSplitView(QWidget* parent = nullptr);
    explicit PMSplitView(Qt::Orientation orientation, QWidget* parent = nullptr);

    QString dividerHexColor() const { return m_dividerHexColor.value_or(QString()); }
    void setDividerHexColor(const QString& text);

    QColor dividerColor() const;
    void setDividerColor(const std::optional<QColor>& color); // redraws
    std::optional<QColor> pmDividerColor() const { return m_pmDividerColor; }

protected:
    QSplitterHandle* createHandle() override;

private:
    std::optional<QString> m_dividerHexColor;
    std::optional<QColor> m_pmDividerColor;
};
