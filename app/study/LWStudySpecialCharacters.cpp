/*
 * Keeps the panel in step with two things that change independently: the characters found by the
 * search and the type of the host's current method. Search end and method switch both test the
 * same pair, so the panel shows whichever comes last. A click travels from the panel through the
 * delegate call to the host's page bridge.
 */
#include "LWStudySpecialCharacters.h"

#include "LWRemoteControlCommandDispatch.h"
#include "LWSpecialCharactersSearch.h"
#include "LWStudyScreenHooksHost.h"

LWStudySpecialCharacters::LWStudySpecialCharacters(LWStudyScreenHooksHost& host, QObject* parent)
    : QObject(parent)
    , m_host(host)
    , m_search(new LWSpecialCharactersSearch(this))
{
    connect(m_search, &LWSpecialCharactersSearch::found, this, &LWStudySpecialCharacters::searchDidFind);
}

LWStudySpecialCharacters::~LWStudySpecialCharacters()
{
    // The panel is a child of the study window, not of this object, and was given this object as
    // its delegate, so it has to go first.
    closePanel();
}

void LWStudySpecialCharacters::startSession(const LWStudyCardList& cards)
{
    // Cleared before the search ends, so a method switch in between cannot show the former
    // session's characters.
    m_specialCharacters.clear();
    m_search->start(LWSpecialCharactersSearch::sidesOfCards(cards));
}

void LWStudySpecialCharacters::searchDidFind(const QStringList& characters)
{
    m_specialCharacters = characters;
    if (!m_specialCharacters.isEmpty() && isTyping())
        showPanel();
}

void LWStudySpecialCharacters::studyMethodDidChange()
{
    if (!m_specialCharacters.isEmpty() && isTyping())
        showPanel();
    else
        closePanel();
}

void LWStudySpecialCharacters::closePanel()
{
    if (!m_panel)
        return;
    m_panel->close();
    // Deleting at once sets the QPointer to null, so the next showPanel makes a new panel.
    delete m_panel.data();
}

bool LWStudySpecialCharacters::isTyping() const
{
    // An empty optional never equals a value, so no method counts as not typing.
    return m_host.currentStudyMethodType() == LWStudyMethodTypes::kBlurred;
}

void LWStudySpecialCharacters::showPanel()
{
    if (!m_panel)
        m_panel = new LWSpecialCharactersPanelController(this, m_host.studyWindow());
    m_panel->setSpecialCharacters({});
    m_panel->setSpecialCharacters(m_specialCharacters);
    m_panel->attachBelow(m_host.studyWindow());
    m_panel->showWindow();
}

void LWStudySpecialCharacters::specialCharactersPanelDidSelectSpecialCharacter(const QString& character)
{
    if (isTyping())
        m_host.callStudyPage(QStringLiteral("StudyMethod"), { QStringLiteral("insertSpecialCharactersAsTypedText"), character });
}
