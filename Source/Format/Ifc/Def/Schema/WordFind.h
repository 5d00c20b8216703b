#pragma once

#include <cstddef>
#include <string_view>

namespace qel::ifc::def::schema {

/// line.find(word, from), looking for the byte of `word` at `anchor` instead of its first one. Searched
/// by a byte that the lines seldom hold, a word is compared at far fewer places than at every
/// occurrence of its first byte (a space, an E).
inline std::size_t findByAnchor(std::string_view line, std::string_view word, std::size_t anchor,
                                std::size_t from = 0) noexcept {
    if (from > line.size() || word.size() > line.size() - from)
        return std::string_view::npos;
    for (std::size_t at = line.find(word[anchor], from + anchor); at != std::string_view::npos;
         at = line.find(word[anchor], at + 1))
        if (line.substr(at - anchor).starts_with(word))
            return at - anchor;
    return std::string_view::npos;
}

/// Whether `keyword`, which begins with "END_", occurs anywhere in `line`: looked for by its "_", of
/// which the text of rules and functions holds far fewer than E's.
inline bool holdsEndKeyword(std::string_view line, std::string_view keyword) noexcept {
    return findByAnchor(line, keyword, 3) != std::string_view::npos;
}

} // namespace qel::ifc::def::schema
