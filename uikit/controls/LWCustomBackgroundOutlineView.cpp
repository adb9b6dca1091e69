/*
 * Passes the parent on to the tree view; the colour starts unset.
 */
#include "LWCustomBackgroundOutlineView.h"

LWCustomBackgroundOutlineView::LWCustomBackgroundOutlineView(QWidget* parent)
    : QTreeView(parent)
{
}
