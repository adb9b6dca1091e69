/*
 * Defines the constructor and destructor, which add nothing to QWidget's.
 */
#include "LWCompositeViewController.h"

LWCompositeViewController::LWCompositeViewController(QWidget* parent)
    : QWidget(parent)
{
}

LWCompositeViewController::~LWCompositeViewController() = default;
