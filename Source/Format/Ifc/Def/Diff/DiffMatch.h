#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

// Pairing of old and new items by key for the comparisons; not part of the interface a host uses.
namespace qel::ifc::def::diff {

/// Walks two key-ordered maps together: `removed` for keys only in `before`, `added` for keys only in
/// `after`, `both` for keys in both, all in ascending key order.
template <typename Key, typename T, typename Removed, typename Added, typename Both>
void vKeyedMatch(const std::map<Key, const T*>& before, const std::map<Key, const T*>& after, Removed removed,
                 Added added, Both both) {
    auto o = before.begin();
    auto n = after.begin();
    while (o != before.end() || n != after.end()) {
        if (n == after.end() || (o != before.end() && o->first < n->first)) {
            removed(*o->second);
            ++o;
        } else if (o == before.end() || n->first < o->first) {
            added(*n->second);
            ++n;
        } else {
            both(*o->second, *n->second);
            ++o;
            ++n;
        }
    }
}

/// Pairs the members of two lists by `key` (the first member of a key on each side counts; later ones
/// of the same key are passed over): `removed` in the old order, then `added` and `both` in the new order.
/// Member lists are short (attributes, rules, items), so keys are searched in place.
template <typename T, typename KeyOf, typename Removed, typename Added, typename Both>
void vMembersMatch(const std::vector<T>& before, const std::vector<T>& after, KeyOf keyOf, Removed removed,
                   Added added, Both both) {
    using Key = decltype(keyOf(before.front()));
    const auto keysOf = [&](const std::vector<T>& members) {
        std::vector<Key> keys;
        keys.reserve(members.size());
        for (const auto& member : members)
            keys.push_back(keyOf(member));
        return keys;
    };
    const auto oldKeys = keysOf(before);
    const auto newKeys = keysOf(after);
    const auto firstOf = [](const std::vector<Key>& keys, const Key& key) {
        std::size_t at = 0;
        while (at < keys.size() && !(keys[at] == key))
            ++at;
        return at;
    };
    for (std::size_t i = 0; i < before.size(); ++i)
        if (firstOf(oldKeys, oldKeys[i]) == i && firstOf(newKeys, oldKeys[i]) == newKeys.size())
            removed(before[i]);
    for (std::size_t i = 0; i < after.size(); ++i) {
        if (firstOf(newKeys, newKeys[i]) != i)
            continue;
        if (const auto old = firstOf(oldKeys, newKeys[i]); old < before.size())
            both(before[old], after[i]);
        else
            added(after[i]);
    }
}

} // namespace qel::ifc::def::diff
