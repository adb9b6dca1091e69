/*
 * Works on copies of paths by changing the last index or comparing leading ones; no tree is
 * consulted, so a resulting path may address no item.
 */
#include "PMIndexPathAdditions.h"

#include <algorithm>

PMIndexPath pmIndexPathByAdvancingLastIndex(const PMIndexPath& path)
{
    if (path.isEmpty())
        return PMIndexPath { 0 };
    PMIndexPath next = path;
    ++next.last();
    return next;
}

bool pmIndexPathFollows(const PMIndexPath& path, const PMIndexPath& previous)
{
    if (previous.isEmpty())
        return path.size() == 1 && path.first() == 0;
    const qsizetype last = previous.size() - 1;
    // {1, 4} follows {1, 3}: the sizes match, 4 is 3 + 1 and the leading {1} is equal. Testing
    // sizes first keeps at(last) in range.
    return path.size() == previous.size() && path.at(last) == previous.at(last) + 1
        && std::equal(path.cbegin(), path.cbegin() + last, previous.cbegin());
}

std::optional<PMIndexPath> pmIndexPathOfPreviousItem(const PMIndexPath& path)
{
    if (path.isEmpty())
        return std::nullopt;
    // Decrementing an unsigned 0 would wrap, so {2, 0} gives {2} and {0} gives nothing.
    if (path.last() == 0) {
        if (path.size() < 2)
            return std::nullopt;
        return path.first(path.size() - 1);
    }
    PMIndexPath previous = path;
    --previous.last();
    return previous;
}

bool pmIsDirectOrIndirectChildOfItemAtIndexPath(const PMIndexPath& path, const std::optional<PMIndexPath>& ancestor)
{
    if (!ancestor || ancestor->isEmpty() || ancestor->size() >= path.size())
        return false;
    return path.first(ancestor->size()) == *ancestor;
}
