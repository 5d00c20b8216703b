#pragma once

#include "Platform/IfcSchemaPsetExport.h"
#include "Platform/QelXml.h"

#include <string>

namespace qel::ifc::def::xmlschema {

/// The name of the document element of ifcXML data ("cnf:uosElement").
class IFCSCHEMAPSET_EXPORT UosElement {
public:
    /// Sets `name` when the element has it; reports "Unknown attribute" and "Unknown element" for
    /// anything else.
    void vInit(const qel::xml::const_Element& element);

    std::string name;
};

} // namespace qel::ifc::def::xmlschema
