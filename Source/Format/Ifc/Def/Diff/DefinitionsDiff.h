#pragma once

#include "Format/Ifc/Def/Diff/DiffChange.h"
#include "Platform/IfcSchemaPsetExport.h"

namespace qel::ifc::def {
class SchemaPropertySetDefinitions;
}

namespace qel::ifc::def::diff {

/// What the comparison of definition collections looks at beyond the structure.
struct IFCSCHEMAPSET_EXPORT DefinitionsDiffOptions {
    /// Also compare the definition texts of sets, properties and quantities (spacing does not count).
    bool texts = false;
};

/// What changed from one collection of property and quantity set definitions to another (each read
/// against its own schema): sets added, removed and changed, names matched in any letter case.
class IFCSCHEMAPSET_EXPORT DefinitionsDiff {
public:
    /// Compares every set of both collections. For a set: name case, set kind, template type,
    /// applicable classes and type value, properties or quantities added and removed; for each property
    /// or quantity in both: name case, kind, data type, enumeration items, unit, and nested properties of
    /// a complex property under "Outer.Inner". Never fails; equal collections give an empty result.
    static DefinitionsDiff compare(const SchemaPropertySetDefinitions& oldSets,
                                   const SchemaPropertySetDefinitions& newSets,
                                   const DefinitionsDiffOptions& options = {});

    /// True when no set differs.
    bool empty() const noexcept { return sets.empty(); }

    DiffSection sets;
};

} // namespace qel::ifc::def::diff
