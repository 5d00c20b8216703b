#pragma once

#include "Format/Ifc/Def/XmlSchema/IfcXmlNamespace.h"
#include "Platform/IfcSchemaPsetExport.h"
#include "Platform/QelXml.h"

#include <string>

namespace qel::ifc::def::xmlschema {

/// The target XML schema of the mapping ("cnf:schema").
class IFCSCHEMAPSET_EXPORT Schema {
public:
    /// Sets `targetNamespace` and, from each "cnf:namespace" child, `nameSpace`; reports "Unknown
    /// attribute" and "Unknown element" for anything else.
    void vInit(const qel::xml::const_Element& element);

    std::string targetNamespace;
    Namespace nameSpace;
};

} // namespace qel::ifc::def::xmlschema
