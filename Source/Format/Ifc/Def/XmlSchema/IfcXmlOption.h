#pragma once

#include "Format/Ifc/Def/XmlSchema/IfcXmlCommon.h"
#include "Platform/IfcSchemaPsetExport.h"
#include "Platform/QelXml.h"

namespace qel::ifc::def::xmlschema {

/// The global mapping options of a configuration ("cnf:option").
class IFCSCHEMAPSET_EXPORT Option {
public:
    /// Sets the members the element's XML attributes name; reports "Unknown attribute" and "Unknown
    /// element" for anything it does not know and keeps the other members.
    void vInit(const qel::xml::const_Element& element);

    ExpAttribute concreteAttribute = expAttributeContent;
    ExpAttribute entityAttribute = expDoubleTag;
};

} // namespace qel::ifc::def::xmlschema
