#pragma once

#include "Format/Ifc/Def/XmlSchema/IfcXmlCommon.h"
#include "Platform/IfcSchemaPsetExport.h"
#include "Platform/QelXml.h"

namespace qel::ifc::def {
class SchemaPset;
}

namespace qel::ifc::def::schema {
class Entity;
}

namespace qel::ifc::def::xmlschema {

class Config;

/// How one explicit attribute is written ("cnf:attribute"); the schema attribute links to it.
class IFCSCHEMAPSET_EXPORT Attribute {
public:
    /// The defaults: attribute content, not tagless, kept.
    Attribute() = default;
    /// From the element's "exp-attribute", "tagless" and "keep"; a "tagless" or "keep" text that is no
    /// boolean gives false. Unknown XML attributes and any child report "Unknown attribute" and
    /// "Unknown element".
    explicit Attribute(const qel::xml::const_Element& element);

    /// Finds the attribute "select" names on `entity`, else inherited through its supertypes, stores a
    /// record of the element in `config` and links the schema attribute to it. Reports "XML Attribute
    /// not found" without "select" and "Attribute not found" when no attribute has that name.
    static void vRead(Config& config, SchemaPset& schema, schema::Entity& entity,
                      const qel::xml::const_Element& element);

    ExpAttribute expAttribute = expAttributeContent;
    bool tagless = false;
    bool keep = true;
};

/// How one inverse attribute is written ("cnf:inverse"); the schema inverse attribute links to it.
class IFCSCHEMAPSET_EXPORT AttributeInverse {
public:
    /// The default: expNone, that is not written.
    AttributeInverse() = default;
    /// From the element's "exp-attribute"; unknown XML attributes and any child report "Unknown
    /// attribute" and "Unknown element".
    explicit AttributeInverse(const qel::xml::const_Element& element);

    /// As Attribute::vRead, for the inverse attribute "select" names (any letter case) on `entity` or
    /// its supertypes.
    static void vRead(Config& config, SchemaPset& schema, schema::Entity& entity,
                      const qel::xml::const_Element& element);

    ExpAttribute expAttribute = expNone;
};

} // namespace qel::ifc::def::xmlschema
