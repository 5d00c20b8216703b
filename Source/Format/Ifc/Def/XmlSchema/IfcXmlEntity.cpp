/*
 * Reads one entity entry of the configuration. The select value is gathered first and looked up in
 * the schema, and only then are the children passed to the attribute and inverse readers, which
 * receive the resolved schema entity along with the Config.
 */
#include "Format/Ifc/Def/XmlSchema/IfcXmlEntity.h"

#include "Format/Ifc/Def/IfcSchemaPset.h"
#include "Format/Ifc/Def/Schema/IfcSchemaEntity.h"
#include "Format/Ifc/Def/XmlSchema/IfcXmlAttribute.h"
#include "Format/Ifc/Def/XmlSchema/IfcXmlCommon.h"
#include "Platform/QelAssert.h"

#include <string_view>

namespace qel::ifc::def::xmlschema {

void Entity::vRead(Config& config, SchemaPset& schema, const qel::xml::const_Element& element) {
    std::string_view entityName;
    detail::forEachXmlAttribute(element, [&entityName](std::string_view name, std::string_view value) {
        if (name == "select")
            entityName = value;
        else
            QEL_SOFT_FAIL("Unknown attribute",
                          "qel::ifc::def::xmlschema::Entity::vRead::<lambda_1>::operator ()");
    });

    schema::ObjectBase* object = schema.pObjectFromName(entityName);
    // The objectType test comes before the cast, so a name that belongs to a defined type gives
    // null here just as an unknown name does, and the children are not read.
    auto* entity = object && object->objectType == schema::ObjectBase::eEntity
                       ? dynamic_cast<schema::Entity*>(object)
                       : nullptr;
    if (!entity)
        return;

    detail::forEachChildElement(element, [&](const qel::xml::const_Element& child) {
        if (child.boNodeNameIs("cnf:attribute"))
            Attribute::vRead(config, schema, *entity, child);
        else if (child.boNodeNameIs("cnf:inverse"))
            AttributeInverse::vRead(config, schema, *entity, child);
        else
            QEL_SOFT_FAIL("Unknown element",
                          "qel::ifc::def::xmlschema::Entity::vRead::<lambda_2>::operator ()");
    });
}

} // namespace qel::ifc::def::xmlschema
