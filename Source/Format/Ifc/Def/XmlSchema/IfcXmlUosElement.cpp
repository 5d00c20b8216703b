/*
 * Stores the name attribute of the uosElement entry and reports any other attribute or child
 * through soft assertions.
 */
#include "Format/Ifc/Def/XmlSchema/IfcXmlUosElement.h"

#include "Format/Ifc/Def/XmlSchema/IfcXmlCommon.h"
#include "Platform/QelAssert.h"

namespace qel::ifc::def::xmlschema {

void UosElement::vInit(const qel::xml::const_Element& element) {
    // The parameter is called attributeName because name is the member being set; a parameter
    // called name would hide it.
    detail::forEachXmlAttribute(element, [this](std::string_view attributeName, std::string_view value) {
        if (attributeName == "name")
            name = value;
        else
            QEL_SOFT_FAIL("Unknown attribute",
                          "qel::ifc::def::xmlschema::UosElement::vInit::<lambda_1>::operator ()");
    });
    detail::forEachChildElement(element, [](const qel::xml::const_Element&) {
        QEL_SOFT_FAIL("Unknown element",
                      "qel::ifc::def::xmlschema::UosElement::vInit::<lambda_2>::operator ()");
    });
}

} // namespace qel::ifc::def::xmlschema
