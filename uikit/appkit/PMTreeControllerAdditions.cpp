/*
 * Searches an item model recursively for a node and, in the other direction, follows a path of
 * rows to its model index. Both public searches end in one helper, whose recursion levels share a
 * single path.
 */
#include "PMTreeControllerAdditions.h"

#include <QAbstractItemModel>

namespace {

std::optional<PMIndexPath> _pmIndexPathOfObjectMatchingCondition(const QAbstractItemModel& model,
    const QModelIndex& parent, PMIndexPath& path, const std::function<bool(const QModelIndex&)>& condition)
{
    const int rows = model.rowCount(parent);
    for (int row = 0; row < rows; ++row) {
        const QModelIndex node = model.index(row, 0, parent);
        // The path names the node under test: its row goes on before the test and comes off once
        // the node and its descendants have failed.
        path.append(quint64(row));
        if (condition(node))
            return path;
        if (model.hasChildren(node))
            if (auto found = _pmIndexPathOfObjectMatchingCondition(model, node, path, condition))
                return found;
        path.removeLast();
    }
    return std::nullopt;
}

} // namespace

std::optional<PMIndexPath> pmIndexPathOfObject(const QAbstractItemModel& model, const QVariant& object, int role)
{
    return pmIndexPathOfObjectMatchingCondition(
        model, [&object, role](const QModelIndex& node) { return node.data(role) == object; });
}

std::optional<PMIndexPath> pmIndexPathOfObjectMatchingCondition(
    const QAbstractItemModel& model, const std::function<bool(const QModelIndex&)>& condition)
{
    // Calling an empty std::function would throw.
    if (!condition)
        return std::nullopt;
    PMIndexPath path;
    return _pmIndexPathOfObjectMatchingCondition(model, QModelIndex(), path, condition);
}

std::optional<QModelIndex> pmTreeNodeAtIndexPath(const QAbstractItemModel& model, const std::optional<PMIndexPath>& path)
{
    if (!path)
        return std::nullopt;
    QModelIndex node;
    for (const quint64 row : *path) {
        // Compared as 64-bit before the cast to int, so a huge row cannot wrap into a valid one.
        if (row >= quint64(model.rowCount(node)))
            return std::nullopt;
        node = model.index(int(row), 0, node);
    }
    return node;
}
