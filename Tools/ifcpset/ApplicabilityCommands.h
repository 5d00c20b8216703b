#pragma once

#include "ToolSupport.h"

#include <filesystem>
#include <string>
#include <vector>

// The questions of which sets an element may carry, and which elements a set applies to.
namespace ifcpset {

struct SetsOptions {
    bool withUnbound = false;
    bool propertySetsOnly = false;
    bool quantitySetsOnly = false;
};

/// The sets an element of `entity` ("IfcWall" or "IfcWall/SOLIDWALL") may carry, root level first;
/// exitFindings when the entity or its predefined type is unknown or no set applies.
int runSets(const std::filesystem::path& schemaPath, const std::vector<std::string>& paths,
            const std::string& entity, const SetsOptions& sets, const CommonOptions& options);
/// Every concrete entity, occurrence or type object, the set `setName` applies to; exitFindings when
/// the set is unknown or applies to none.
int runApplies(const std::filesystem::path& schemaPath, const std::vector<std::string>& paths,
               const std::string& setName, const CommonOptions& options);

} // namespace ifcpset
