/*
 * Adds to DefBase what a definition inside a set needs: aliases of its name and a link to its set.
 * boCheck takes one child element at a time by its tag and fills the members, and vExportCommon
 * writes them back in a fixed order.
 */
#include "Format/Ifc/Def/Common/IfcDef.h"

#include "Format/Ifc/Def/Common/IfcExtraExportInfo.h"
#include "Format/Ifc/Def/Common/IfcSetDef.h"
#include "Format/Ifc/Def/Common/IfcXmlWrite.h"
#include "Platform/QelGuid.h"

namespace qel::ifc::def::xml {

Def::Def(const SetDef* ownerSet, std::string nameText) : DefBase(std::move(nameText)), owner(ownerSet) {}

Def::Def(const SetDef* ownerSet, const qel::xml::const_Element& element, XmlSetErrors& errors)
    : DefBase(element, errors), owner(ownerSet) {}

Def::~Def() = default;

std::string Def::getConcept() const {
    if (owner == nullptr)
        return name;
    std::string text;
    text.reserve(owner->name.size() + 1 + name.size());
    text.append(owner->name).append(1, '.').append(name);
    return text;
}

bool Def::boCheck(std::string_view tag, const qel::xml::const_Element& element) {
    if (DefBase::boCheck(tag, element))
        return true;
    // Aliases are appended, so a repeated container adds to the entries already read instead of
    // replacing them.
    if (tag == "NameAliases") {
        nameAliases.vAliasAdd(element, "NameAlias");
        return true;
    }
    if (tag == "DefinitionAliases") {
        definitionAliases.vAliasAdd(element, "DefinitionAlias");
        return true;
    }
    return false;
}

void Def::vExportCommon(qel::xml::Element& element, const ExtraExportInfo* info) const {
    // A stored identifier wins over the option. A generated one goes into the XML alone, so two
    // exports of the same definition carry different identifiers.
    if (!ifdguid.isNil())
        element.vAttributeSet("ifdguid", ifdguid.toString(false));
    else if (info != nullptr && info->boGenerateIfdguid)
        element.vAttributeSet("ifdguid", qel::Guid::generate().toString(false));
    textElementAppend(element, "Name", name);
    textElementAppend(element, "Definition", definition);
    nameAliases.vExport(element, "NameAliases", "NameAlias");
    definitionAliases.vExport(element, "DefinitionAliases", "DefinitionAlias");
}

} // namespace qel::ifc::def::xml
