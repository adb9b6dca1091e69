#pragma once
// LWErrorStateViewController: what a deck window shows while its document is in the error state
// (its file could not be read). It tells the user so and offers to write to support; the mail
// carries the newest log lines.
//
// Browsing earlier versions of the file does not exist on Linux: its button is made but stays
// hidden, and the version-browser notices only enable and disable both buttons, as they would if
// the window had a version browser.
//
// The window controller disables every menu command while this view shows (it asks isErrorState).
// The explanation wraps below the title and scrolls when the window is too low for it. Main thread
// only; the buttons and labels live inside the view (in its scroll area).

#include "LWDeckRepresentationViewController.h"

class QLabel;
class QPushButton;

class LWErrorStateViewController : public LWDeckRepresentationViewController {
    Q_OBJECT
public:
    explicit LWErrorStateViewController(QWidget* parent = nullptr);
    ~LWErrorStateViewController() override;

    bool isErrorState() const override;
    // As high as the whole explanation at its column's full width.
    QSize minimumSizeHint() const override;
    // The contact-support button (the browse button is hidden on Linux).
    QWidget* preferredFirstResponder() override;
    // Ignores both arguments: there is no version browser to show an older file in.
    void selectCards(const std::optional<LWCardList>& cards, bool animate) override;
    void willEnterVersionBrowser() override; // disables both buttons
    void didExitVersionBrowser() override; // enables both buttons

    // Opens a problem mail to support with the logger's backlog.
    void contactSupport();

    QPushButton* contactSupportButton() const { return m_contactSupportButton; }
    QPushButton* browseVersionsButton() const { return m_browseVersionsButton; }
    QLabel* titleTextField() const { return m_titleTextField; }
    QLabel* messageTextField() const { return m_messageTextField; }

private:
    void setButtonsEnabled(bool enabled);

    QWidget* m_content = nullptr; // in the scroll area: texts and buttons
    QPushButton* m_contactSupportButton;
    QLabel* m_messageTextField;
    QLabel* m_titleTextField;
    QPushButton* m_browseVersionsButton;
};
