#pragma once
// Additions to views: fading in and out, centring in the parent, the event's point in the view and
// the view saved as a PNG picture.
//
// Positions are whole pixels rounded half away from zero (49.5 gives 50). Fades run through a
// QGraphicsOpacityEffect that the animation installs on the view; a fade-out hides the view at its
// end and a fade-in shows it first. Main thread only.

#include <QPoint>
#include <QString>

class QPropertyAnimation;
class QSinglePointEvent;
class QWidget;

enum class PMViewAnimationEffect { FadeIn, FadeOut };

// A fade of the view, neither started nor owned by anyone but the view (deleted with it, or when it
// has run if started with QAbstractAnimation::DeleteWhenStopped). Default duration 250 ms.
QPropertyAnimation* pmAnimationWithTarget(QWidget* view, PMViewAnimationEffect effect);
void pmFadeInWithDuration(QWidget* view, double seconds);
void pmFadeOutWithDuration(QWidget* view, double seconds);

// The event's position in the view's own coordinates (the event may have been sent to another widget).
QPoint pmLocalPointForEvent(const QWidget* view, const QSinglePointEvent& event);

// x (or y) becomes the parent's width (height) minus the view's, halved and rounded; nothing without
// a parent. The vertical form adds `offset` downwards.
void pmCenterInParentHorizontally(QWidget* view);
void pmCenterInParentVerticallyWithOffset(QWidget* view, double offset);
// The pure rule: round((parent - child) / 2), halves away from zero.
int pmCenteredOrigin(double parentExtent, double childExtent);

// Renders the view with a margin of 200 pixels on every side (its own coordinates, so a view that is
// not at its parent's origin is still captured around itself) and writes the PNG to `path`. False
// when the picture could not be written.
bool pmSaveAsPNG(QWidget* view, const QString& path);
inline constexpr int kPMSaveAsPNGMargin = 200;
