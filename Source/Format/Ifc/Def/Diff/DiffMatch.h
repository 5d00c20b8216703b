#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <unordered_map>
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
template <typename T, typename KeyOf, typename Removed, typename Added, typename Both>
void vMembersMatch(const std::vector<T>& before, const std::vector<T>& after, KeyOf keyOf, Removed removed,
                   Added added, Both both) {
    using Key = decltype(keyOf(before.front()));
    // Key -> position of its first member. Most lists are short (attributes, rules), but an enumeration
    // may be long, so the lookup must not grow with the square of the list.
    const auto firstsOf = [&](const std::vector<T>& members, std::vector<Key>& keys) {
        std::unordered_map<Key, std::size_t> firsts;
        keys.reserve(members.size());
        for (std::size_t i = 0; i < members.size(); ++i) {
            keys.push_back(keyOf(members[i]));
            firsts.emplace(keys.back(), i);
        }
        return firsts;
    };
    std::vector<Key> oldKeys, newKeys;
    const auto oldFirsts = firstsOf(before, oldKeys);
    const auto newFirsts = firstsOf(after, newKeys);
    for (std::size_t i = 0; i < before.size(); ++i)
        if (oldFirsts.at(oldKeys[i]) == i && !newFirsts.count(oldKeys[i]))
            removed(before[i]);
    for (std::size_t i = 0; i < after.size(); ++i) {
        if (newFirsts.at(newKeys[i]) != i)
            continue;
        if (const auto old = oldFirsts.find(newKeys[i]); old != oldFirsts.end())
            both(before[old->second], after[i]);
        else
            added(after[i]);
    }
}

} // namespace qel::ifc::def::diff
