#pragma once

#include "Format/Ifc/Def/Diff/DiffChange.h"

#include <string>
#include <vector>

namespace ifctest {

/// One line per change, "Item | what | subject | old | new", in the order of the result.
inline std::vector<std::string> changeLines(const qel::ifc::def::diff::DiffSection& section) {
    std::vector<std::string> lines;
    for (const auto& item : section.changed)
        for (const auto& change : item.changes)
            lines.push_back(item.name + " | " +
                            std::string(qel::ifc::def::diff::changeKindName(change.kind)) + " | " +
                            change.subject + " | " + change.oldValue + " | " + change.newValue);
    return lines;
}

} // namespace ifctest
