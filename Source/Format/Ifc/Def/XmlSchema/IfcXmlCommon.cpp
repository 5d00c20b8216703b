/*
 * Turns the option text of an ifcXML configuration into an ExpAttribute by exact comparison.
 */
#include "Format/Ifc/Def/XmlSchema/IfcXmlCommon.h"

#include "Platform/QelAssert.h"

namespace qel::ifc::def::xmlschema {

ExpAttribute expAttributeFromString(std::string_view text) {
    if (text == "attribute-tag")
        return expAttributeTag;
    if (text == "attribute-content")
        return expAttributeContent;
    if (text == "double-tag")
        return expDoubleTag;
    // expNone has no text form, so this function never returns it.
    QEL_SOFT_FAIL("Illegal string", "qel::ifc::def::xmlschema::expAttributeFromString");
    return expAttributeContent;
}

} // namespace qel::ifc::def::xmlschema
