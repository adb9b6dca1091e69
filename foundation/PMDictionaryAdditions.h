#pragma once
// Additions to the map types (QVariantMap, QMap, QHash): a lookup with a fallback. Pure.

// The value stored under `key`, or `defaultValue` when the key has no entry.
template <typename Map>
typename Map::mapped_type pmObjectOrDefaultForKey(
    const Map& map, const typename Map::key_type& key, const typename Map::mapped_type& defaultValue)
{
    const auto it = map.constFind(key);
    return it == map.cend() ? defaultValue : it.value();
}
