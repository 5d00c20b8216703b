#pragma once

#include "Platform/IfcSchemaPsetExport.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qel::ifc::def::schema {

class Entity;
class ReadLineHelper;

/// One labelled uniqueness rule: UR1 : GlobalId;
struct IFCSCHEMAPSET_EXPORT UniqueRule {
    std::string label;
    std::vector<std::string> attributes;
};

/// The UNIQUE clause of an entity, kept as text.
class IFCSCHEMAPSET_EXPORT Unique {
public:
    /// Appends (label, the comma-separated names of `helper.line` from `position`).
    void vUniqueAdd(const Entity& entity, std::string label, const ReadLineHelper& helper,
                    std::uint64_t position);

    std::vector<UniqueRule> rules;
};

} // namespace qel::ifc::def::schema
