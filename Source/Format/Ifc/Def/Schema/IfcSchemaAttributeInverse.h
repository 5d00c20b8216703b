#pragma once

#include "Format/Ifc/Def/Schema/IfcSchemaAttribute.h"
#include "Platform/IfcSchemaPsetExport.h"

#include <string>

namespace qel::ifc::def::xmlschema {
class AttributeInverse;
}

namespace qel::ifc::def::schema {

class Entity;
class Schema;

/// An inverse attribute: name : type FOR forName;
class IFCSCHEMAPSET_EXPORT AttributeInverse : public AttributeBase {
public:
    AttributeInverse(Entity& entity, std::string attributeName, std::string typeTextWritten,
                     std::string forNameWritten);

    /// Builds the type chain and links `pInverted` to the attribute `forName` names on the target entity
    /// or its supertypes; reports "Entity not found" when there is no target or no such attribute.
    void vUpdate(Schema& schema);

    std::string forName;
    /// Non-owning: the inverted attribute; null until resolved or when it did not resolve.
    const Attribute* pInverted = nullptr;
    /// Non-owning: the ifcXML configuration record; null until a configuration is read.
    const xmlschema::AttributeInverse* xmlConfig = nullptr;
};

} // namespace qel::ifc::def::schema
