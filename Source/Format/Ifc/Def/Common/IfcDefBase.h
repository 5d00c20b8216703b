#pragma once

#include "Format/Ifc/Def/Common/IfcAliases.h"
#include "Platform/IfcSchemaPsetExport.h"
#include "Platform/QelGuid.h"
#include "Platform/QelXml.h"

#include <string>
#include <string_view>

namespace qel::ifc::def::xml {

class XmlSetErrors;

/// What every set and every definition has. Not copied once built: definitions point to their set.
class IFCSCHEMAPSET_EXPORT DefBase {
public:
    virtual ~DefBase();
    DefBase(const DefBase&) = delete;
    DefBase& operator=(const DefBase&) = delete;

    /// Text of "Name".
    std::string name;
    /// Text of "Definition".
    std::string definition;
    /// Attribute "ifdguid"; nil when absent or unreadable.
    qel::Guid ifdguid;
    Aliases definitionAliases;

protected:
    /// Everything empty, identifier nil.
    DefBase() = default;
    /// Only `name` set.
    explicit DefBase(std::string nameText);
    /// Reads the attribute "ifdguid" of `element`; an identifier that does not parse records
    /// "Illegal ifdguid in xml file" with the value as subject and leaves ifdguid nil.
    DefBase(const qel::xml::const_Element& element, XmlSetErrors& errors);

    /// Consumes "Name" and "Definition" (an empty one leaves the member as it was); false for any
    /// other tag.
    bool boCheck(std::string_view tag, const qel::xml::const_Element& element);
};

} // namespace qel::ifc::def::xml
