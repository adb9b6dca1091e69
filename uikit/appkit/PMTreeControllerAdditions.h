#pragma once
// Additions to tree controllers, over any QAbstractItemModel: finding a node's index path and the
// node at an index path. An index path lists the rows from the top level down (column 0 throughout).
//
// Searches run depth-first in pre-order: a node is tested before its children, and all of a node's
// descendants before its next sibling; the first match wins. Main thread (or the model's thread).

#include "PMIndexPathAdditions.h"

#include <QModelIndex>
#include <QVariant>
#include <functional>
#include <optional>

class QAbstractItemModel;

// The first node whose data for `role` equals `object`.
std::optional<PMIndexPath> pmIndexPathOfObject(
    const QAbstractItemModel& model, const QVariant& object, int role = Qt::UserRole);
// The first node that `condition` accepts; nothing for an empty condition.
std::optional<PMIndexPath> pmIndexPathOfObjectMatchingCondition(
    const QAbstractItemModel& model, const std::function<bool(const QModelIndex&)>& condition);
// Nothing for a missing path or one that leads past a node's children; the root (an invalid
// QModelIndex) for the empty path.
std::optional<QModelIndex> pmTreeNodeAtIndexPath(const QAbstractItemModel& model, const std::optional<PMIndexPath>& path);
