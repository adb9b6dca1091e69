/*
 * Passes the context menu on to the tree controller, saying whether the click fell on editable
 * content; a missing request counts as not editable.
 */
#include "LWCardsPageEditorWebView.h"

#include "LWDeckTreeController.h"

#include <QWebEngineContextMenuRequest>

LWCardsPageEditorWebView::LWCardsPageEditorWebView(LWDeckTreeController& controller, QWidget* parent)
    : LWWebView(parent)
    , m_controller(controller)
{
}

void LWCardsPageEditorWebView::extendContextMenu(QMenu& menu, const QWebEngineContextMenuRequest* request)
{
    m_controller.addSpeechMenu(menu, request && request->isContentEditable());
}
