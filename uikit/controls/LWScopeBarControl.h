#pragma once
// LWScopeBarControl: a row of buttons of which at most one is on. Its scope buttons are its direct
// child buttons in creation order; each gets its index as its tag and starts off. A click turns every
// other scope button off (the clicked one keeps what its click made it, so clicking the one that is
// on leaves none on) and emits scopeActivated with the button's index. setSelectedSegment turns one
// on (an index outside turns all off) and emits nothing. A scope button that is not an
// LWUnderlineButton is logged ("Scope button cell for button '<title>' should be of class:
// LWUnderlineButton") and set up all the same. Main thread only.

#include <QList>
#include <QWidget>

class QAbstractButton;
class QHBoxLayout;

class LWScopeBarControl : public QWidget {
    Q_OBJECT
public:
    explicit LWScopeBarControl(QWidget* parent = nullptr);

    // Adds a scope button titled `title` at the end.
    QAbstractButton* addScopeButton(const QString& title);
    // Takes a button of another kind as a scope button (see above).
    void addScopeButton(QAbstractButton* button);
    QList<QAbstractButton*> scopeButtons() const;

    void setSelectedSegment(qint64 index);
    // The index of the scope button that is on; -1 when none is.
    qint64 selectedSegment() const;

signals:
    void scopeActivated(int index);

private:
    void scopeBarAction(QAbstractButton* sender);
    QHBoxLayout* m_layout;
};
