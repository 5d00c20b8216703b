#pragma once

#include "Platform/IfcSchemaPsetExport.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace qel::ifc::def::lint {

/// Edits (insert, delete, replace, swap of neighbours) that turn `a` into `b`, ignoring ASCII letter
/// case; stops counting above `limit` and then returns limit + 1.
IFCSCHEMAPSET_EXPORT std::size_t editDistance(std::string_view a, std::string_view b, std::size_t limit);

/// The candidates near enough to `value` to be what was meant, nearest first (ties in the candidates'
/// order), at most `count`; a candidate equal but for letter case comes first. Empty when none is near.
IFCSCHEMAPSET_EXPORT std::vector<std::string>
nearestNames(std::string_view value, const std::vector<std::string_view>& candidates, std::size_t count = 3);

} // namespace qel::ifc::def::lint
