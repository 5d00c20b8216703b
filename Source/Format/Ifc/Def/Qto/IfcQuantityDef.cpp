/*
 * Reads, checks and exports a single quantity of a quantity set. Common definition content is left
 * to the Def base class, while the quantity's kind is a separately owned QuantityType that may be
 * null. The entity name and the schema check are derived from that kind, so the methods here test
 * for null before using it.
 */
#include "Format/Ifc/Def/Qto/IfcQuantityDef.h"

#include "Format/Ifc/Def/Common/IfcExtraExportInfo.h"
#include "Format/Ifc/Def/Common/IfcXmlSetErrors.h"
#include "Format/Ifc/Def/Qto/IfcQuantitySetDef.h"
#include "Format/Ifc/Def/Schema/IfcSchema.h"
#include "Format/Ifc/Def/Schema/IfcSchemaObjectBase.h"
#include "Platform/QelAssert.h"

namespace qel::ifc::def::qto {

QuantityDef::QuantityDef(const QuantitySetDef& ownerSet, const qel::xml::const_Element& element,
                         qel::ifc::def::xml::XmlSetErrors& errors)
    : Def(&ownerSet, element, errors) {
    for (auto child = element.FirstElementChildGet(); child; child = child->NextElementSiblingGet()) {
        const std::string_view tag = child->tagName();
        if (Def::boCheck(tag, *child))
            continue;
        // A repeated "QtoType" replaces the kind read before, even when the new one yields null.
        if (tag == "QtoType")
            type = QuantityType::pCreate(*child);
        else
            errors.vErrorAdd(tag, "Unknown xml node");
    }
}

QuantityDef::QuantityDef(const QuantitySetDef& ownerSet, std::string nameText,
                         std::unique_ptr<QuantityType> quantityType)
    : Def(&ownerSet, std::move(nameText)), type(std::move(quantityType)) {}

QuantityDef::~QuantityDef() = default;

std::string QuantityDef::getEntityName() const {
    return type ? type->sEntityName() : std::string();
}

bool QuantityDef::checkForErrors(const qel::ifc::def::schema::Schema& schema,
                                 qel::ifc::def::xml::XmlSetErrors& errors) const {
    if (!type)
        return true;
    if (qel::assert::Assert::isEnabled()) {
        // Finding the name is not enough: an object of another sort with the same name, such as a
        // defined type, also counts as not found.
        const auto* object = schema.pObjectFromName(type->sEntityName());
        const bool found =
            object != nullptr && object->objectType == qel::ifc::def::schema::ObjectBase::eEntity;
        QEL_SOFT_ASSERT(found, "Entity not found", "qel::ifc::def::qto::QuantityDef::checkForErrors");
    }
    type->checkForErrors(schema, errors);
    return true;
}

void QuantityDef::vExport(qel::xml::Element& parent, const qel::ifc::def::xml::ExtraExportInfo* info) const {
    auto element = parent.ElementNodeAppend("QtoDef");
    // The callback runs while the element is still empty, so children it appends precede the
    // common content.
    if (info != nullptr && info->onDefExport)
        info->onDefExport(*this, element);
    vExportCommon(element, info);
    // This element is written even without a kind; read back empty, it gives a null kind again.
    auto kind = element.ElementNodeAppend("QtoType");
    if (type)
        kind.boTextNodeAppend(type->getQtoType());
}

} // namespace qel::ifc::def::qto
