#pragma once

#include "Platform/IfcSchemaPsetExport.h"
#include "Platform/QelXml.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace qel::ifc::def::xmlschema {

/// How an EXPRESS attribute is written as ifcXML.
enum ExpAttribute : std::int32_t {
    expNone = 0,
    expAttributeTag = 1,
    expAttributeContent = 2,
    expDoubleTag = 3,
};

/// "attribute-tag", "attribute-content" or "double-tag" (letter case counts); any other text reports
/// "Illegal string" and gives expAttributeContent.
IFCSCHEMAPSET_EXPORT ExpAttribute expAttributeFromString(std::string_view text);

namespace detail {

/// Calls `visit(name, value)` for each XML attribute of `element`, in the order the XML layer lists them.
template <typename Visit> void forEachXmlAttribute(const qel::xml::const_Element& element, Visit&& visit) {
    const auto attributes = element.AttributesGet();
    if (!attributes)
        return;
    for (std::size_t index = 0; index < attributes->LengthGet(); ++index) {
        if (const auto attribute = qel::xml::const_Attr::toWrapper(attributes->ItemGet(index)))
            visit(attribute->getNodeName(), attribute->getValue());
    }
}

/// Calls `visit(child)` for each child element of `element`, in document order.
template <typename Visit> void forEachChildElement(const qel::xml::const_Element& element, Visit&& visit) {
    for (auto child = element.FirstElementChildGet(); child; child = child->NextElementSiblingGet())
        visit(*child);
}

} // namespace detail

} // namespace qel::ifc::def::xmlschema
