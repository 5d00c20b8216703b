#pragma once

#include "Platform/IfcSchemaPsetExport.h"
#include "Platform/QelXml.h"

namespace qel::ifc::def {
class SchemaPset;
}

namespace qel::ifc::def::xmlschema {

class Config;

/// Reader of "cnf:type" entries; nothing of a type entry is kept.
class IFCSCHEMAPSET_EXPORT Type {
public:
    /// Checks the entry: "select", "map" and "keep" are accepted, any other XML attribute reports
    /// "Unknown attribute" and every child "Unknown element".
    static void vRead(Config& config, SchemaPset& schema, const qel::xml::const_Element& element);
};

} // namespace qel::ifc::def::xmlschema
