#include "Format/Ifc/Def/Lint/IfcLintSuggest.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace qel::ifc::def::lint {

namespace {

char lower(char c) noexcept {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

} // namespace

// Optimal string alignment over three rows; a row whose least entry passes the limit ends the count.
std::size_t editDistance(std::string_view a, std::string_view b, std::size_t limit) {
    const std::size_t longer = std::max(a.size(), b.size());
    const std::size_t shorter = std::min(a.size(), b.size());
    if (longer - shorter > limit)
        return limit + 1;
    std::vector<std::size_t> before(b.size() + 1), previous(b.size() + 1), current(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j)
        previous[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        current[0] = i;
        std::size_t least = current[0];
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const bool same = lower(a[i - 1]) == lower(b[j - 1]);
            std::size_t cost =
                std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + (same ? 0 : 1)});
            if (i > 1 && j > 1 && lower(a[i - 1]) == lower(b[j - 2]) && lower(a[i - 2]) == lower(b[j - 1]))
                cost = std::min(cost, before[j - 2] + 1);
            current[j] = cost;
            least = std::min(least, cost);
        }
        if (least > limit)
            return limit + 1;
        std::swap(before, previous);
        std::swap(previous, current);
    }
    return std::min(previous[b.size()], limit + 1);
}

std::vector<std::string> nearestNames(std::string_view value, const std::vector<std::string_view>& candidates,
                                      std::size_t count) {
    // About one edit in four characters still reads as a slip of the hand; more reads as another name.
    const std::size_t limit = std::clamp<std::size_t>((value.size() + 2) / 4, 1, 4);
    std::vector<std::pair<std::size_t, std::size_t>> near; // (distance, index)
    for (std::size_t index = 0; index < candidates.size(); ++index) {
        const std::size_t distance = editDistance(value, candidates[index], limit);
        if (distance <= limit)
            near.emplace_back(distance, index);
    }
    std::stable_sort(near.begin(), near.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> names;
    for (const auto& [distance, index] : near) {
        if (names.size() == count)
            break;
        names.emplace_back(candidates[index]);
    }
    return names;
}

} // namespace qel::ifc::def::lint
