#pragma once

#include "Platform/IfcSchemaPsetExport.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace qel {

/// The edit distance of `a` and `b` ignoring ASCII letter case, a swap of neighbours counting one.
IFCSCHEMAPSET_EXPORT std::size_t editDistanceIgnoreCase(std::string_view a, std::string_view b);

/// The same distance counted no further than `limit`: limit + 1 when it is more.
IFCSCHEMAPSET_EXPORT std::size_t editDistanceIgnoreCase(std::string_view a, std::string_view b,
                                                        std::size_t limit);

/// How nearestNames picks among the candidates.
struct NearestNamesOptions {
    /// The most names given.
    std::size_t limit = 3;
    /// Edits allowed; 0 leaves it at a third of the asked text (at least 1) and offers nothing for an
    /// empty asked text.
    std::size_t allowedEdits = 0;
    /// Whether a candidate beginning with the asked text (of 3 or more characters) is offered too,
    /// after every near spelling.
    bool prefixes = true;
    /// Whether only the names at the nearest distance found are offered; else every near one, nearest
    /// first.
    bool nearestOnly = true;
};

/// Up to `limit` of `candidates` near enough to `asked` to be what was meant, all at the nearest
/// distance found, in the candidates' order: within an edit distance of a third of the asked text (at
/// least 1), else beginning with it. Empty when none is near or `asked` is empty.
IFCSCHEMAPSET_EXPORT std::vector<std::string>
nearestNames(std::string_view asked, const std::vector<std::string_view>& candidates, std::size_t limit = 3);

/// The candidates near `asked` as `options` choose them, nearest first, ties in the candidates' order.
IFCSCHEMAPSET_EXPORT std::vector<std::string> nearestNames(std::string_view asked,
                                                           const std::vector<std::string_view>& candidates,
                                                           const NearestNamesOptions& options);

/// " (did you mean A?)", " (did you mean A or B?)": the text to append to a message; empty for none.
IFCSCHEMAPSET_EXPORT std::string didYouMean(const std::vector<std::string>& names);

} // namespace qel
