#pragma once
// LWCoverStyleHost: the view the cover editor works for, as the cover editor knows it. The cover
// sheet (LWCoverStyleSheet) and the behaviour behind its controls (LWCoverStyleBehavior) reach the
// card editor of a deck window only through this interface, which the editor view implements; so
// the cover code needs nothing of the editor's classes, and the shell puts the cover sheet's
// opening button on each editor view when it registers the editor.
//
// The host is a view (hostView() answers the widget itself) and lives exactly as long as it: a
// QPointer on hostView() tells whether the host is still there. Main thread only.

#include <memory>

class LWFlashcardsDocument;
class LWViewControllerBehavior;
class QWidget;

class LWCoverStyleHost {
public:
    virtual ~LWCoverStyleHost() = default;

    // The view itself: the cover behaviour's extended view; its window carries the cover sheet.
    virtual QWidget* hostView() = 0;
    // The deck document whose cover is edited (null when there is none).
    virtual LWFlashcardsDocument* coverStyleDocument() const = 0;
    // The sidebar page for the cover, where the button that opens the cover sheet goes (null when
    // there is none).
    virtual QWidget* coverStylePage() const = 0;
    // The behaviour behind the cover controls (null until one is attached). The host owns it, makes
    // itself the behaviour's extended view, then wakes it (awakeFromNib); a behaviour it replaces
    // is stopped first; null lets the current one go.
    virtual LWViewControllerBehavior* coverStyleBehavior() const = 0;
    virtual void setCoverStyleBehavior(std::unique_ptr<LWViewControllerBehavior> behavior) = 0;
};
