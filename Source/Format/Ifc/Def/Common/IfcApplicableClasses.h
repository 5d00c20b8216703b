#pragma once

#include "Platform/IfcSchemaPsetExport.h"
#include "Platform/QelXml.h"

#include <cstdint>
#include <string>

namespace qel::ifc::def::xml {

/// One class a set applies to, written "IfcWall" or "IfcWall/SOLIDWALL".
class IFCSCHEMAPSET_EXPORT ApplicableClasses {
public:
    /// Splits at the first "/" (no trimming): the class before it, the predefined type after it
    /// (further "/" included); without "/" the whole text is the class.
    explicit ApplicableClasses(std::string text);

    /// Appends "ClassName" with the class, plus "/" and the predefined type when there is one.
    void vExport(qel::xml::Element& parent) const;

    std::string className;
    /// qel::nameHash of className; 0 when className is empty.
    std::uint32_t classNameHash = 0;
    std::string predefinedType;
};

} // namespace qel::ifc::def::xml
