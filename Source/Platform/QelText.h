#pragma once

#include "Platform/IfcSchemaPsetExport.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace qel {

/// 32-bit FNV-1a over the bytes of `text`, each byte sign-extended before the xor, as every stored
/// name hash of the library is computed. The empty text hashes to 2166136261.
constexpr std::uint32_t nameHash(std::string_view text) noexcept {
    std::uint32_t hash = 2166136261u;
    for (char c : text) {
        hash ^= static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(c)));
        hash *= 16777619u;
    }
    return hash;
}

/// ASCII upper-case of one byte; every other byte is returned unchanged.
constexpr char upperChar(char c) noexcept {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}

/// nameHash of the ASCII upper-case of `text`, without making the upper-cased copy.
constexpr std::uint32_t upperNameHash(std::string_view text) noexcept {
    std::uint32_t hash = 2166136261u;
    for (char c : text) {
        hash ^= static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(upperChar(c))));
        hash *= 16777619u;
    }
    return hash;
}

/// Upper-cases the ASCII letters of `text` in place (the default-locale toupper of each byte).
IFCSCHEMAPSET_EXPORT void toUpperInPlace(std::string& text) noexcept;

/// An upper-cased copy of `text` (ASCII letters only).
IFCSCHEMAPSET_EXPORT std::string toUpper(std::string_view text);

/// `text` without the blanks, tabs, line breaks, vertical tabs and form feeds at either end.
IFCSCHEMAPSET_EXPORT std::string_view trimWhiteSpace(std::string_view text) noexcept;

/// True when both texts are equal ignoring ASCII letter case.
IFCSCHEMAPSET_EXPORT bool equalsIgnoreCase(std::string_view a, std::string_view b) noexcept;

} // namespace qel
