/*
 * Copies the prefix and alias of a namespace element into the object; any other name or child only
 * raises a soft assertion, and reading goes on.
 */
#include "Format/Ifc/Def/XmlSchema/IfcXmlNamespace.h"

#include "Format/Ifc/Def/XmlSchema/IfcXmlCommon.h"
#include "Platform/QelAssert.h"

namespace qel::ifc::def::xmlschema {

void Namespace::vInit(const qel::xml::const_Element& element) {
    detail::forEachXmlAttribute(element, [this](std::string_view name, std::string_view value) {
        if (name == "prefix")
            prefix = value;
        else if (name == "alias")
            alias = value;
        else
            QEL_SOFT_FAIL("Unknown attribute",
                          "qel::ifc::def::xmlschema::Namespace::vInit::<lambda_1>::operator ()");
    });
    // Children carry no data here, so the walk exists just to report each one.
    detail::forEachChildElement(element, [](const qel::xml::const_Element&) {
        QEL_SOFT_FAIL("Unknown element",
                      "qel::ifc::def::xmlschema::Namespace::vInit::<lambda_2>::operator ()");
    });
}

} // namespace qel::ifc::def::xmlschema
