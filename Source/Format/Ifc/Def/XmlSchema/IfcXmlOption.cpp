/*
 * Reads the two mapping options that are kept, turning their text into ExpAttribute values, and
 * reports names it does not know.
 */
#include "Format/Ifc/Def/XmlSchema/IfcXmlOption.h"

#include "Platform/QelAssert.h"

namespace qel::ifc::def::xmlschema {

void Option::vInit(const qel::xml::const_Element& element) {
    detail::forEachXmlAttribute(element, [this](std::string_view name, std::string_view value) {
        // Illegal text still overwrites the member: a misspelt entity-attribute replaces the
        // expDoubleTag default with expAttributeContent. The five names in the last condition are
        // accepted and ignored.
        if (name == "concrete-attribute")
            concreteAttribute = expAttributeFromString(value);
        else if (name == "entity-attribute")
            entityAttribute = expAttributeFromString(value);
        else if (name != "inheritance" && name != "exp-type" && name != "tagless" &&
                 name != "naming-convention" && name != "generate-keys")
            QEL_SOFT_FAIL("Unknown attribute",
                          "qel::ifc::def::xmlschema::Option::vInit::<lambda_1>::operator ()");
    });
    detail::forEachChildElement(element, [](const qel::xml::const_Element&) {
        QEL_SOFT_FAIL("Unknown element", "qel::ifc::def::xmlschema::Option::vInit::<lambda_2>::operator ()");
    });
}

} // namespace qel::ifc::def::xmlschema
