#pragma once

#include "Format/Ifc/Def/Diff/DiffChange.h"
#include "Platform/IfcSchemaPsetExport.h"

#include <string>

namespace qel::ifc::def::schema {
class Schema;
}

namespace qel::ifc::def::diff {

/// What changed from one loaded schema to another: defined types and entities added, removed and
/// changed, names matched in any letter case. Functions and global rules are not compared. The
/// expression pointers of the changes point into both schemas, which must outlive the result.
class IFCSCHEMAPSET_EXPORT SchemaDiff {
public:
    /// Compares every defined type and entity of both schemas. For an entity: name case, abstract,
    /// supertype, explicit attributes (added, removed, type text, resolved target, optional, order),
    /// inverse and derived attributes, UNIQUE rules and WHERE rules (as expression trees). For a
    /// defined type: underlying type, enumeration and select items, aggregate bounds, WHERE rules.
    /// Never fails; identical schemas give an empty result.
    static SchemaDiff compare(const schema::Schema& oldSchema, const schema::Schema& newSchema);

    /// True when neither types nor entities differ (the schema names are not compared).
    bool empty() const noexcept { return types.empty() && entities.empty(); }

    std::string oldName;
    std::string newName;
    DiffSection types;
    DiffSection entities;
};

} // namespace qel::ifc::def::diff
