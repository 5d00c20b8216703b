#include "Platform/QelSuggest.h"

#include "Platform/QelText.h"

#include <algorithm>
#include <numeric>

namespace qel {

std::size_t editDistanceIgnoreCase(std::string_view a, std::string_view b) {
    // Three rows of the optimal-string-alignment table: enough for one transposition.
    std::vector<std::size_t> before(b.size() + 1), previous(b.size() + 1), current(b.size() + 1);
    std::iota(previous.begin(), previous.end(), std::size_t{0});
    for (std::size_t i = 1; i <= a.size(); ++i) {
        current[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const bool same = upperChar(a[i - 1]) == upperChar(b[j - 1]);
            current[j] = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + (same ? 0 : 1)});
            if (i > 1 && j > 1 && upperChar(a[i - 1]) == upperChar(b[j - 2]) &&
                upperChar(a[i - 2]) == upperChar(b[j - 1]))
                current[j] = std::min(current[j], before[j - 2] + 1);
        }
        std::swap(before, previous);
        std::swap(previous, current);
    }
    return previous[b.size()];
}

std::vector<std::string> nearestNames(std::string_view asked, const std::vector<std::string_view>& candidates,
                                      std::size_t limit) {
    if (asked.empty() || limit == 0)
        return {};
    const std::size_t allowed = std::max<std::size_t>(1, asked.size() / 3);
    // Prefix matches rank after every near spelling.
    const std::size_t prefixRank = allowed + 1;
    std::vector<std::pair<std::size_t, std::size_t>> near; // (rank, position)
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const auto candidate = candidates[i];
        // A length that differs by more than the allowance cannot be within it.
        const std::size_t gap = candidate.size() > asked.size() ? candidate.size() - asked.size()
                                                                : asked.size() - candidate.size();
        if (gap <= allowed) {
            const std::size_t distance = editDistanceIgnoreCase(asked, candidate);
            if (distance <= allowed) {
                near.emplace_back(distance, i);
                continue;
            }
        }
        if (asked.size() >= 3 && candidate.size() > asked.size() &&
            equalsIgnoreCase(candidate.substr(0, asked.size()), asked))
            near.emplace_back(prefixRank, i);
    }
    std::stable_sort(near.begin(), near.end());
    // Only the nearest rank is offered: one good guess reads better than a list of poor ones.
    std::vector<std::string> names;
    for (const auto& [rank, position] : near) {
        if (names.size() == limit || rank != near.front().first)
            break;
        names.emplace_back(candidates[position]);
    }
    return names;
}

std::string didYouMean(const std::vector<std::string>& names) {
    if (names.empty())
        return {};
    std::string text = " (did you mean ";
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i)
            text += i + 1 == names.size() ? " or " : ", ";
        text += names[i];
    }
    return text + "?)";
}

} // namespace qel
