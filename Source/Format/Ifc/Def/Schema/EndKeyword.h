#pragma once

#include <cstddef>
#include <string_view>

namespace qel::ifc::def::schema {

/// Whether `keyword`, which begins with "END_", occurs anywhere in `line`. It is looked for by its "_":
/// the text of rules and functions holds far fewer underscores than E's, at each of which a search for
/// the whole word would stop and compare.
inline bool holdsEndKeyword(std::string_view line, std::string_view keyword) noexcept {
    if (line.size() < keyword.size())
        return false;
    for (std::size_t at = line.find('_', 3); at != std::string_view::npos; at = line.find('_', at + 1))
        if (line.substr(at - 3).starts_with(keyword))
            return true;
    return false;
}

} // namespace qel::ifc::def::schema
