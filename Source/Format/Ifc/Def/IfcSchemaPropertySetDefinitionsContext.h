#pragma once

#include "Platform/IfcSchemaPsetExport.h"

#include <compare>
#include <string>
#include <tuple>

namespace qel::ifc::def {

/// The key of a registered collection: the standard definitions of the schema `name`
/// (`boStandard` set) or a host library that applies to every schema (`boStandard` clear).
struct IFCSCHEMAPSET_EXPORT SchemaPropertySetDefinitionsContext {
    std::string name;
    bool boStandard = false;

    /// Host contexts before standard ones, then by name byte-wise (unsigned bytes).
    friend bool operator<(const SchemaPropertySetDefinitionsContext& a,
                          const SchemaPropertySetDefinitionsContext& b) noexcept {
        return std::tie(a.boStandard, a.name) < std::tie(b.boStandard, b.name);
    }
    friend bool operator==(const SchemaPropertySetDefinitionsContext&,
                           const SchemaPropertySetDefinitionsContext&) = default;
};

} // namespace qel::ifc::def
