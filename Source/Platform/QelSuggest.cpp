#include "Platform/QelSuggest.h"

#include "Platform/QelText.h"

#include <algorithm>
#include <numeric>

namespace qel {

std::size_t editDistanceIgnoreCase(std::string_view a, std::string_view b) {
    // No entry of the table passes the longer length, so this limit never cuts the count short.
    return editDistanceIgnoreCase(a, b, std::max(a.size(), b.size()));
}

// Optimal string alignment over three rows: enough for one transposition. The least entry of a row
// never falls in later rows, so a row above the limit ends the count.
std::size_t editDistanceIgnoreCase(std::string_view a, std::string_view b, std::size_t limit) {
    const std::size_t longer = std::max(a.size(), b.size());
    const std::size_t shorter = std::min(a.size(), b.size());
    if (longer - shorter > limit)
        return limit + 1;
    std::vector<std::size_t> before(b.size() + 1), previous(b.size() + 1), current(b.size() + 1);
    std::iota(previous.begin(), previous.end(), std::size_t{0});
    for (std::size_t i = 1; i <= a.size(); ++i) {
        current[0] = i;
        std::size_t least = current[0];
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const bool same = upperChar(a[i - 1]) == upperChar(b[j - 1]);
            std::size_t cost =
                std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + (same ? 0 : 1)});
            if (i > 1 && j > 1 && upperChar(a[i - 1]) == upperChar(b[j - 2]) &&
                upperChar(a[i - 2]) == upperChar(b[j - 1]))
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

std::vector<std::string> nearestNames(std::string_view asked, const std::vector<std::string_view>& candidates,
                                      std::size_t limit) {
    NearestNamesOptions options;
    options.limit = limit;
    return nearestNames(asked, candidates, options);
}

std::vector<std::string> nearestNames(std::string_view asked, const std::vector<std::string_view>& candidates,
                                      const NearestNamesOptions& options) {
    if (options.limit == 0 || (asked.empty() && options.allowedEdits == 0))
        return {};
    const std::size_t allowed =
        options.allowedEdits != 0 ? options.allowedEdits : std::max<std::size_t>(1, asked.size() / 3);
    // Prefix matches rank after every near spelling.
    const std::size_t prefixRank = allowed + 1;
    std::vector<std::pair<std::size_t, std::size_t>> near; // (rank, position)
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const auto candidate = candidates[i];
        const std::size_t distance = editDistanceIgnoreCase(asked, candidate, allowed);
        if (distance <= allowed)
            near.emplace_back(distance, i);
        else if (options.prefixes && asked.size() >= 3 && candidate.size() > asked.size() &&
                 equalsIgnoreCase(candidate.substr(0, asked.size()), asked))
            near.emplace_back(prefixRank, i);
    }
    std::stable_sort(near.begin(), near.end());
    // Only the nearest rank is offered by default: one good guess reads better than a list of poor ones.
    std::vector<std::string> names;
    for (const auto& [rank, position] : near) {
        if (names.size() == options.limit || (options.nearestOnly && rank != near.front().first))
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
