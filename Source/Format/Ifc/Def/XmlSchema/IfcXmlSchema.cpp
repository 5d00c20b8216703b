/*
 * Reads the target namespace of the schema element, passes its namespace children on to nameSpace
 * and reports names it does not know.
 */
#include "Format/Ifc/Def/XmlSchema/IfcXmlSchema.h"

#include "Format/Ifc/Def/XmlSchema/IfcXmlCommon.h"
#include "Platform/QelAssert.h"

namespace qel::ifc::def::xmlschema {

void Schema::vInit(const qel::xml::const_Element& element) {
    detail::forEachXmlAttribute(element, [this](std::string_view name, std::string_view value) {
        if (name == "targetNamespace")
            targetNamespace = value;
        else if (name != "embed-schema-items" && name != "elementFormDefault" &&
                 name != "attributeFormDefault")
            QEL_SOFT_FAIL("Unknown attribute",
                          "qel::ifc::def::xmlschema::Schema::vInit::<lambda_1>::operator ()");
    });
    // One Namespace object takes all the children, so with several cnf:namespace elements a later
    // prefix or alias replaces an earlier one, while a member the later one omits keeps its value.
    detail::forEachChildElement(element, [this](const qel::xml::const_Element& child) {
        if (child.boNodeNameIs("cnf:namespace"))
            nameSpace.vInit(child);
        else
            QEL_SOFT_FAIL("Unknown element",
                          "qel::ifc::def::xmlschema::Schema::vInit::<lambda_2>::operator ()");
    });
}

} // namespace qel::ifc::def::xmlschema
