/*
 * Reads, checks and writes a property set as a layer over SetDef, whose common part comes first in
 * each of these steps. Reading makes one PropertyDef for each matching child, with this set as its
 * owner, and the check and the export then walk that list in order. An unknown node is recorded in
 * the caller's error collector and does not stop the reading.
 */
#include "Format/Ifc/Def/Pset/IfcPropertySetDef.h"

#include "Format/Ifc/Def/Common/IfcExtraExportInfo.h"
#include "Format/Ifc/Def/Common/IfcXmlSetErrors.h"

namespace qel::ifc::def::pset {

PropertySetDef::PropertySetDef(const qel::xml::const_Element& element, xml::XmlSetErrors& errors)
    : SetDef(element, errors) {
    for (auto child = element.FirstElementChildGet(); child; child = child->NextElementSiblingGet()) {
        const std::string_view tag = child->tagName();
        if (SetDef::boCheck(tag, *child))
            continue;
        if (tag == "PropertyDefs") {
            // Properties are appended, so a second "PropertyDefs" element adds to the list instead
            // of replacing it.
            for (auto item = child->FirstElementChildGet(); item; item = item->NextElementSiblingGet())
                if (item->boNodeNameIs("PropertyDef"))
                    propertyDefs.push_back(std::make_unique<PropertyDef>(this, *item, errors));
        } else if (tag == "PsetDefinitionAliases") {
            definitionAliases.vAliasAdd(*child, "PsetDefinitionAlias");
        } else if (tag != "Applicability") {
            errors.vErrorAdd(tag, "Unknown xml node");
        }
    }
}

PropertySetDef::PropertySetDef(std::string nameText) : SetDef(std::move(nameText)) {}

PropertySetDef::~PropertySetDef() = default;

bool PropertySetDef::checkForErrors(const qel::ifc::def::schema::Schema& schema,
                                    xml::XmlSetErrors& errors) const {
    if (!SetDef::checkForErrors(schema, errors))
        return false;
    // PropertyDef::checkForErrors returns true on each of its paths, so trouble in a property
    // shows in `errors` or as a soft assertion, not in this result.
    for (const auto& property : propertyDefs)
        if (!property->checkForErrors(schema, errors))
            return false;
    return true;
}

qel::xml::Element PropertySetDef::exportDef(qel::xml::Element& element,
                                            const xml::ExtraExportInfo* info) const {
    vExportCommon(element);
    auto defs = element.ElementNodeAppend("PropertyDefs");
    for (const auto& property : propertyDefs)
        property->vExport(defs, info);
    definitionAliases.vExport(element, "PsetDefinitionAliases", "PsetDefinitionAlias");
    // The enumeration reader takes every child of these as an item or a constant, whatever its tag.
    static constexpr std::string_view itemContainers[] = {"EnumList", "ConstantList"};
    // Runs last, when `element` already holds everything this method writes itself.
    vSourceMerge(element, itemContainers);
    return element;
}

std::string_view PropertySetDef::getElementName() const {
    return "PropertySetDef";
}

} // namespace qel::ifc::def::pset
