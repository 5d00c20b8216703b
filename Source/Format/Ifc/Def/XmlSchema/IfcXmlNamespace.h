#pragma once

#include "Platform/IfcSchemaPsetExport.h"
#include "Platform/QelXml.h"

#include <string>

namespace qel::ifc::def::xmlschema {

/// The namespace prefix of the target schema ("cnf:namespace").
class IFCSCHEMAPSET_EXPORT Namespace {
public:
    /// Sets `prefix` and `alias` from the element when it has them; reports "Unknown attribute" and
    /// "Unknown element" for anything else.
    void vInit(const qel::xml::const_Element& element);

    std::string prefix;
    std::string alias;
};

} // namespace qel::ifc::def::xmlschema
