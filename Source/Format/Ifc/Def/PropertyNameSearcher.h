#pragma once

#include "Platform/IfcSchemaPsetExport.h"

#include <optional>
#include <string>
#include <string_view>

namespace qel::ifc {

namespace def {
class SchemaPset;
}

/// The IFC type name of the values of `qualifiedName`: "Set.Member" for a property or quantity of a
/// set registered for `schema` (set names in any letter case, member names exact), else
/// "Entity.Attribute" for an attribute of the schema. Empty when no type can be given; a value kind
/// it does not cover reports the soft assertion "Not implemented".
IFCSCHEMAPSET_EXPORT std::optional<std::string> findPropertyTypeName(std::string_view qualifiedName,
                                                                     const def::SchemaPset& schema);

} // namespace qel::ifc
