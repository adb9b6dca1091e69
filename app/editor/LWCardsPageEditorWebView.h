#pragma once
// LWCardsPageEditorWebView: the card editor's web view, whose context menu gains the speech submenu
// of the card side under the mouse (LWDeckTreeController::addSpeechMenu).
//
// The tree controller is not owned and must outlive the view. Main thread only.

#include "LWWebView.h"

class LWDeckTreeController;

class LWCardsPageEditorWebView : public LWWebView {
    Q_OBJECT
public:
    explicit LWCardsPageEditorWebView(LWDeckTreeController& controller, QWidget* parent = nullptr);

protected:
    void extendContextMenu(QMenu& menu, const QWebEngineContextMenuRequest* request) override;

private:
    LWDeckTreeController& m_controller;
};
