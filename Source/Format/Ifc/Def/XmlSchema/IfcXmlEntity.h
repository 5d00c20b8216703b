#pragma once

#include "Platform/IfcSchemaPsetExport.h"
#include "Platform/QelXml.h"

namespace qel::ifc::def {
class SchemaPset;
}

namespace qel::ifc::def::xmlschema {

class Config;

/// Reader of "cnf:entity" entries; the records go to the Config, the links to the schema's attributes.
class IFCSCHEMAPSET_EXPORT Entity {
public:
    /// Reads the "cnf:attribute" and "cnf:inverse" children of the entity that "select" names. An
    /// entity the schema does not have (or that is no entity) is skipped silently, children included;
    /// unknown XML attributes and children report "Unknown attribute" and "Unknown element".
    static void vRead(Config& config, SchemaPset& schema, const qel::xml::const_Element& element);
};

} // namespace qel::ifc::def::xmlschema
