#pragma once
// LWSpecialCharactersPanelController: a small tool window of buttons, one per special character of
// the session, shown under the study window while the typing method is current; clicking a button
// tells the delegate, which types the character into the page.
//
// The window follows the study window it is attached to (attachBelow): it is placed by
// LWSpecialCharactersPanelOrigin whenever that window moves or changes size. On Wayland, where a
// client cannot place its windows, the compositor chooses the place.
//
// Ownership: the study window is the parent (the panel goes with it); the delegate is a plain pointer
// that the panel never deletes. Main thread only.

#include <QPointer>
#include <QStringList>
#include <QWidget>

class QGridLayout;
class QScrollArea;

class LWSpecialCharactersPanelDelegate {
public:
    virtual ~LWSpecialCharactersPanelDelegate() = default;
    virtual void specialCharactersPanelDidSelectSpecialCharacter(const QString& character) = 0;
};

class LWSpecialCharactersPanelController : public QWidget {
    Q_OBJECT
public:
    explicit LWSpecialCharactersPanelController(LWSpecialCharactersPanelDelegate* delegate, QWidget* studyWindow);

    const QStringList& specialCharacters() const { return m_specialCharacters; }
    // Replaces the buttons and sizes the window to fit them; past ten rows the buttons scroll.
    void setSpecialCharacters(const QStringList& characters);
    // Shows the window only when there are characters.
    void showWindow();
    // Places the panel under the window and keeps it there while the window moves.
    void attachBelow(QWidget* window);
    void didSelectSpecialCharacter(const QString& character);
    QScrollArea* scrollArea() const { return m_scrollArea; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placeBelowAttachedWindow();

    LWSpecialCharactersPanelDelegate* m_delegate;
    QStringList m_specialCharacters;
    QScrollArea* m_scrollArea;
    QGridLayout* m_grid;
    QPointer<QWidget> m_attachedWindow;
};
