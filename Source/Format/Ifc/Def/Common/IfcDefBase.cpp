/*
 * Reads the identifier, name and definition text common to sets and definitions.
 */
#include "Format/Ifc/Def/Common/IfcDefBase.h"

#include "Format/Ifc/Def/Common/IfcXmlSetErrors.h"

namespace qel::ifc::def::xml {

DefBase::~DefBase() = default;

DefBase::DefBase(std::string nameText) : name(std::move(nameText)) {}

DefBase::DefBase(const qel::xml::const_Element& element, XmlSetErrors& errors) {
    const auto attribute = element.AttributeNodeGet("ifdguid");
    if (!attribute)
        return;
    // Parsed into a local first, so that a failed parse cannot leave a half-read value in ifdguid.
    qel::Guid guid;
    if (guid.boSet(attribute->getValue()))
        ifdguid = guid;
    else
        errors.vErrorAdd(attribute->getValue(), "Illegal ifdguid in xml file");
}

bool DefBase::boCheck(std::string_view tag, const qel::xml::const_Element& element) {
    std::string* member = nullptr;
    if (tag == "Name")
        member = &name;
    else if (tag == "Definition")
        member = &definition;
    else
        return false;
    // Text replaces what the member held, so of several "Name" elements with text the last one
    // counts.
    if (const auto text = element.FirstChildGet())
        member->assign(text->getNodeValue());
    return true;
}

} // namespace qel::ifc::def::xml
