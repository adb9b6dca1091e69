#pragma once
// LWCardsPagePlainView: a card page without a web engine, for builds and tests that have none and
// until the application hands the editor its web page (LWTableOfContentsViewController's page
// factory). It shows a short note in place of the cards, takes every page call without effect, and
// reports itself loaded to its tree controller (on the next turn of the event loop, as a web page
// would) each time it is given cards to load. Its text search finds nothing.
//
// Ownership: the tree controller is not owned and must outlive the view. Main thread only.

#include "LWCardsPage.h"
#include "LWFindResult.h"

#include <QWidget>

class LWDeckTreeController;
class QLabel;

class LWCardsPagePlainView : public QWidget, public LWCardsPage {
    Q_OBJECT
public:
    explicit LWCardsPagePlainView(LWDeckTreeController& deckTreeController, QWidget* parent = nullptr);
    ~LWCardsPagePlainView() override;

    // The number of loadCards calls so far.
    int loadCount() const { return m_loadCount; }

    void insertCard(const std::shared_ptr<LWCard>&, qint64, bool, double) override { }
    void insertCards(const LWCardList&, qint64, bool, double) override { }
    void updateCardSequenceNumbers() override { }
    void selectCardWithId(const std::optional<QString>&, bool) override { }
    void beginEditingCardWithId(const std::optional<QString>&, bool, bool) override { }
    void beginEditingCoverCard() override { }
    void moveCardsBeforeCardWithId(const QStringList&, const std::optional<QString>&) override { }
    void moveCardsAfterCardWithId(const QStringList&, const std::optional<QString>&) override { }
    void deleteCardsWithIds(const QStringList&, bool) override { }
    void updatePendingImage(const QString&, const QString&, qint64, qint64, qint64) override { }
    void clearFocus() override { }
    void setZoomLevel(double) override { }
    void setEditorContentsForCard(const QString&, const QString&, const std::optional<QString>&) override { }
    void setCoverStyle(const QString&, const QString&, const std::optional<QString>&) override { }
    void setSearchResultSelectionStyle(bool) override { }
    void setDeckProgressInPercent(double) override { }
    void insertCleanedContent(qint64, const QString&) override { }
    void execFormattingCommand(const QString&) override { }
    void setAlignmentOfSelectedImage(const QString&) override { }
    void toggleRightMultipleChoiceAnswerOfTextUnderCursor(bool) override { }
    void toggleWrongMultipleChoiceAnswerOfTextUnderCursor(bool) override { }
    void insertHtmlAtCaret(const QString&) override { }
    void fixInvalidListDivTags() override { }

    void loadCards(const QString& cardsHtml) override;
    void setPageVisible(bool visible) override;
    void findText(const QString& text, bool forward, LWFindCompletion completion) override;

private:
    LWDeckTreeController& m_deckTreeController;
    QLabel* m_note;
    int m_loadCount = 0;
};
