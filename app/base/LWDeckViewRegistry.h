#pragma once
// LWDeckViewRegistry: how a deck window makes its top-level views. Each view class is known by its
// class name and made by a creator registered under that name; the window asks for a view the
// first time it switches to it and keeps it for the life of the window.
//
// The shared registry knows the error view from the start. The card editor, the study screen and
// the ratings view are added by the code that builds them (the editor by LWRegisterCardEditor at
// start-up), so the shell knows them only by their class names and as the views made here; while a
// class has no creator, the window disables the commands that would switch to it. Tests use
// registries of their own.
//
// Main thread only.

#include <QHash>
#include <QString>
#include <functional>

class LWDeckRepresentationViewController;

class LWDeckViewRegistry {
public:
    static inline const QString kTableOfContentsViewControllerClassName
        = QStringLiteral("LWTableOfContentsViewController");
    static inline const QString kRatingsOutlineViewControllerClassName
        = QStringLiteral("LWRatingsOutlineViewController");
    static inline const QString kBetterStudyViewControllerClassName = QStringLiteral("LWBetterStudyViewController");
    static inline const QString kErrorStateViewControllerClassName = QStringLiteral("LWErrorStateViewController");

    // Makes a new view (parentless; the caller owns it).
    using Creator = std::function<LWDeckRepresentationViewController*()>;

    // The error view, and whatever the application registered.
    static LWDeckViewRegistry& sharedRegistry();

    // Replaces an earlier creator of the same name.
    void registerViewClass(const QString& className, Creator creator);
    bool hasViewClass(const QString& className) const { return m_creators.contains(className); }
    // A new view of the class; nullptr when the class has no creator.
    LWDeckRepresentationViewController* makeView(const QString& className) const;

private:
    QHash<QString, Creator> m_creators;
};
