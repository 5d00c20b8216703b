/*
 * Reads, checks and writes one property, leaving whatever depends on its value kind to a
 * PropertyType object. The kind is optional, so the methods test the pointer before using it.
 * Unknown nodes go to the caller's error collector, while a kind whose entity the schema lacks
 * raises only a soft assertion.
 */
#include "Format/Ifc/Def/Pset/IfcPropertyDef.h"

#include "Format/Ifc/Def/Common/IfcExtraExportInfo.h"
#include "Format/Ifc/Def/Common/IfcXmlSetErrors.h"
#include "Format/Ifc/Def/Pset/IfcPropertySetDef.h"
#include "Format/Ifc/Def/Schema/IfcSchema.h"
#include "Format/Ifc/Def/Schema/IfcSchemaEntity.h"
#include "Platform/QelAssert.h"

#include <typeinfo>

namespace qel::ifc::def::pset {

PropertyDef::PropertyDef(const PropertySetDef* ownerSet, const qel::xml::const_Element& element,
                         xml::XmlSetErrors& errors, std::size_t depth)
    : Def(ownerSet, element, errors) {
    for (auto child = element.FirstElementChildGet(); child; child = child->NextElementSiblingGet()) {
        const std::string_view tag = child->tagName();
        if (Def::boCheck(tag, *child))
            continue;
        // The property is still being built when it is passed as owner, so the kind can see only
        // what earlier children have filled in. An enumeration list without a name attribute
        // depends on this, because it copies the owner's name at once.
        if (tag == "PropertyType")
            type = PropertyType::pCreate(this, *child, errors, depth);
        else if (tag != "ValueDef")
            errors.vErrorAdd(tag, "Unknown xml node");
    }
}

PropertyDef::PropertyDef(const PropertySetDef& ownerSet, std::string nameText,
                         std::unique_ptr<PropertyType> propertyType)
    : Def(&ownerSet, std::move(nameText)), type(std::move(propertyType)) {}

PropertyDef::~PropertyDef() = default;

std::string PropertyDef::getEntityName() const {
    return type ? type->sEntityName() : std::string();
}

bool PropertyDef::checkForErrors(const qel::ifc::def::schema::Schema& schema,
                                 xml::XmlSetErrors& errors) const {
    if (!type)
        return true;
    // Looked up only for the assertion: the name is built on the heap for every property.
    if (qel::assert::Assert::isEnabled()) {
        // The null test must stay first, because typeid on a dereferenced null pointer throws.
        const schema::ObjectBase* object = schema.pObjectFromName(type->sEntityName());
        QEL_SOFT_ASSERT(object != nullptr && typeid(*object) == typeid(schema::Entity), "Entity not found",
                        "qel::ifc::def::pset::PropertyDef::checkForErrors");
    }
    type->checkForErrors(schema, errors);
    return true;
}

void PropertyDef::vExport(qel::xml::Element& parent, const xml::ExtraExportInfo* info) const {
    auto element = parent.ElementNodeAppend("PropertyDef");
    if (info != nullptr && info->onDefExport)
        info->onDefExport(*this, element);
    vExportCommon(element, info);
    // Written even without a kind. On reading, pCreate returns null for an empty "PropertyType",
    // so such a property comes back without a kind again.
    auto typeElement = element.ElementNodeAppend("PropertyType");
    if (type)
        type->vExport(typeElement, info);
}

} // namespace qel::ifc::def::pset
