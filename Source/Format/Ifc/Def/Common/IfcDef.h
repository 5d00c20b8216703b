#pragma once

#include "Format/Ifc/Def/Common/IfcAliases.h"
#include "Format/Ifc/Def/Common/IfcDefBase.h"
#include "Platform/IfcSchemaPsetExport.h"
#include "Platform/QelXml.h"

#include <string>
#include <string_view>

namespace qel::ifc::def::xml {

class SetDef;
class XmlSetErrors;
struct ExtraExportInfo;

/// A definition inside a set: a property or a quantity.
class IFCSCHEMAPSET_EXPORT Def : public DefBase {
public:
    /// Made in code: `nameText` and `ownerSet` set, everything else empty.
    Def(const SetDef* ownerSet, std::string nameText);
    ~Def() override;

    /// The IFC entity that stands for the definition's value kind; empty without a kind.
    virtual std::string getEntityName() const = 0;

    /// The owner's name, ".", this name (Pset_WallCommon.IsExternal); only the name without an owner.
    std::string getConcept() const;

    /// From "NameAliases".
    Aliases nameAliases;
    /// Non-owning: the set this definition belongs to, which outlives it; may be null.
    const SetDef* owner = nullptr;

protected:
    /// Reads the attribute "ifdguid" of `element` (as DefBase does) and stores `ownerSet`.
    Def(const SetDef* ownerSet, const qel::xml::const_Element& element, XmlSetErrors& errors);

    /// DefBase::boCheck, then "NameAliases" (items "NameAlias") and "DefinitionAliases" (items
    /// "DefinitionAlias"); false for any other tag.
    bool boCheck(std::string_view tag, const qel::xml::const_Element& element);
    /// Writes into the definition's `element`: "ifdguid" (when not nil, or freshly generated when
    /// `info` asks for it), "Name", "Definition", then the name and definition aliases when present.
    void vExportCommon(qel::xml::Element& element, const ExtraExportInfo* info) const;
};

} // namespace qel::ifc::def::xml
