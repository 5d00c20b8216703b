/*
 * Reads a quantity set with its quantities and aliases from XML, and writes it back under the same
 * tags. The set owns its quantities and passes itself to them as owner; export walks them in
 * stored order.
 */
#include "Format/Ifc/Def/Qto/IfcQuantitySetDef.h"

#include "Format/Ifc/Def/Common/IfcXmlSetErrors.h"

namespace qel::ifc::def::qto {

QuantitySetDef::QuantitySetDef(const qel::xml::const_Element& element,
                               qel::ifc::def::xml::XmlSetErrors& errors)
    : SetDef(element, errors) {
    for (auto child = element.FirstElementChildGet(); child; child = child->NextElementSiblingGet()) {
        const std::string_view tag = child->tagName();
        if (SetDef::boCheck(tag, *child))
            continue;
        if (tag == "QtoDefs") {
            // Children of "QtoDefs" with another tag are skipped without an error, unlike unknown
            // children of the set itself.
            for (auto item = child->FirstElementChildGet(); item; item = item->NextElementSiblingGet())
                if (item->boNodeNameIs("QtoDef"))
                    quantityDefs.push_back(std::make_unique<QuantityDef>(*this, *item, errors));
        } else if (tag == "QtoDefinitionAliases") {
            definitionAliases.vAliasAdd(*child, "QtoDefinitionAlias");
        } else if (tag != "Applicability") {
            // "Applicability" is accepted but not read by this loop.
            errors.vErrorAdd(tag, "Unknown xml node");
        }
    }
}

QuantitySetDef::QuantitySetDef(std::string nameText) : SetDef(std::move(nameText)) {}

QuantitySetDef::~QuantitySetDef() = default;

qel::xml::Element QuantitySetDef::exportDef(qel::xml::Element& parent,
                                            const qel::ifc::def::xml::ExtraExportInfo* info) const {
    auto element = parent.ElementNodeAppend("QtoSetDef");
    vExportCommon(element);
    // The container is written even when there are no quantities.
    auto defs = element.ElementNodeAppend("QtoDefs");
    for (const auto& quantity : quantityDefs)
        quantity->vExport(defs, info);
    definitionAliases.vExport(element, "QtoDefinitionAliases", "QtoDefinitionAlias");
    // Merging comes last, when the element already holds the quantities and aliases.
    vSourceMerge(element);
    return element;
}

std::string_view QuantitySetDef::getElementName() const {
    return "QtoSetDef";
}

} // namespace qel::ifc::def::qto
