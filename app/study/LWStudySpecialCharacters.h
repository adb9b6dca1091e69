#pragma once
// LWStudySpecialCharacters: the study screen's special-characters panel for the typing method. At
// the start of every session the list is cleared and a background search of the session's cards
// begins (LWSpecialCharactersSearch); when it ends the list is filled and, when the method current at
// that moment is typing and the list is not empty, the panel shows under the study window. A method
// switch shows or closes the panel by the list found so far. Clicking a character types it into the
// page, in the typing method only.
//
// Ownership: the host (the study screen) owns this object and outlives it; the panel is made on first
// use as a child window of the study window and closed and dropped by closePanel. Destroying this
// object drops any search result still to come. Main thread only.

#include "LWSpecialCharactersPanelController.h"
#include "LWStudyCard.h"

#include <QObject>
#include <QPointer>

class LWSpecialCharactersSearch;
class LWStudyScreenHooksHost;

class LWStudySpecialCharacters : public QObject, private LWSpecialCharactersPanelDelegate {
    Q_OBJECT
public:
    explicit LWStudySpecialCharacters(LWStudyScreenHooksHost& host, QObject* parent = nullptr);
    ~LWStudySpecialCharacters() override;

    const QStringList& specialCharacters() const { return m_specialCharacters; }
    LWSpecialCharactersPanelController* panel() const { return m_panel; }
    LWSpecialCharactersSearch& search() const { return *m_search; }

    // A session starts with these cards: clears the list and searches them.
    void startSession(const LWStudyCardList& cards);
    // The current method changed (cards shown): the panel shows for typing with characters, else closes.
    void studyMethodDidChange();
    // No cards are shown, or the deck window switched to another view: the panel closes and goes.
    void closePanel();

    void specialCharactersPanelDidSelectSpecialCharacter(const QString& character) override;

private:
    void searchDidFind(const QStringList& characters);
    bool isTyping() const;
    void showPanel();

    LWStudyScreenHooksHost& m_host;
    LWSpecialCharactersSearch* m_search;
    QStringList m_specialCharacters;
    QPointer<LWSpecialCharactersPanelController> m_panel;
};
