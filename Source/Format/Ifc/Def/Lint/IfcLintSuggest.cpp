#include "Format/Ifc/Def/Lint/IfcLintSuggest.h"

#include "Platform/QelSuggest.h"

#include <algorithm>

namespace qel::ifc::def::lint {

std::size_t editDistance(std::string_view a, std::string_view b, std::size_t limit) {
    return editDistanceIgnoreCase(a, b, limit);
}

std::vector<std::string> nearestNames(std::string_view value, const std::vector<std::string_view>& candidates,
                                      std::size_t count) {
    NearestNamesOptions options;
    options.limit = count;
    // About one edit in four characters still reads as a slip of the hand; more reads as another name.
    options.allowedEdits = std::clamp<std::size_t>((value.size() + 2) / 4, 1, 4);
    // A finding lists every near name, so a reader sees the choices, not only the nearest guess.
    options.prefixes = false;
    options.nearestOnly = false;
    return qel::nearestNames(value, candidates, options);
}

} // namespace qel::ifc::def::lint
