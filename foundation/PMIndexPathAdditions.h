#pragma once
// Index paths: sequences of unsigned indexes that address an item in a tree (the first index picks
// a top-level item, the next one a child of it, and so on). A plain value; the functions are pure.

#include <QList>
#include <optional>

using PMIndexPath = QList<quint64>;

// The path with its last index increased by 1; an empty path gives the path 0.
PMIndexPath pmIndexPathByAdvancingLastIndex(const PMIndexPath& path);
// True when `path` equals pmIndexPathByAdvancingLastIndex(previous), without making that path.
bool pmIndexPathFollows(const PMIndexPath& path, const PMIndexPath& previous);

// The path with its last index decreased by 1. When the last index is 0: the parent path if the path
// has two or more indexes, else nothing. Nothing for an empty path.
std::optional<PMIndexPath> pmIndexPathOfPreviousItem(const PMIndexPath& path);

// True when `ancestor` is present, not empty, shorter than `path` and equal to its leading indexes.
bool pmIsDirectOrIndirectChildOfItemAtIndexPath(const PMIndexPath& path, const std::optional<PMIndexPath>& ancestor);
