#pragma once
// LWTiledOutlineViewGroup: one group of the tiled grid, as its client hands it over: the header's
// object (the ratings view puts the group title here) and the group's entries in display order
// (study cards in the ratings view). Groups are compared by identity (their shared pointers).
//
// A plain value held by std::shared_ptr; not locked.

#include "LWStudyCard.h"

#include <QString>
#include <memory>

class LWTiledOutlineViewGroup {
public:
    LWTiledOutlineViewGroup(QString representedGroupObject, LWStudyCardList representedEntryObjects)
        : m_representedGroupObject(std::move(representedGroupObject))
        , m_representedEntryObjects(std::move(representedEntryObjects))
    {
    }

    static std::shared_ptr<LWTiledOutlineViewGroup> groupEntryWithRepresentedObject(
        QString representedObject, LWStudyCardList representedEntryObjects)
    {
        return std::make_shared<LWTiledOutlineViewGroup>(
            std::move(representedObject), std::move(representedEntryObjects));
    }

    const QString& representedGroupObject() const { return m_representedGroupObject; }
    const LWStudyCardList& representedEntryObjects() const { return m_representedEntryObjects; }

private:
    QString m_representedGroupObject;
    LWStudyCardList m_representedEntryObjects;
};

using LWTiledOutlineViewGroupList = QList<std::shared_ptr<LWTiledOutlineViewGroup>>;
