/*
 * Reads, checks and writes what the sets have in common. The element constructor takes the
 * attributes and keeps the source element; boCheck then takes one child element per call and
 * reports whether it consumed it. checkForErrors compares the collected classes with a schema, so
 * it makes sense only after the children are read. vExportCommon writes the members in a fixed
 * order, and vSourceMerge hands the new element to the kept source. Problems are recorded in the
 * caller's XmlSetErrors and do not stop the work.
 */
#include "Format/Ifc/Def/Common/IfcSetDef.h"

#include "Format/Ifc/Def/Common/IfcXmlSetErrors.h"
#include "Format/Ifc/Def/Common/IfcXmlWrite.h"
#include "Format/Ifc/Def/IfcApplicability.h"
#include "Format/Ifc/Def/Schema/IfcSchema.h"
#include "Format/Ifc/Def/Schema/IfcSchemaDataType.h"
#include "Format/Ifc/Def/Schema/IfcSchemaEntity.h"
#include "Format/Ifc/Def/Schema/IfcSchemaType.h"

#include <algorithm>

namespace qel::ifc::def::xml {

namespace {

// Only the blank counts: tabs and line breaks around a class name are kept, and then fail the check.
std::string_view trimBlanks(std::string_view text) noexcept {
    const auto first = text.find_first_not_of(' ');
    // A text of blanks alone ends here: substr with npos as its start would throw, and an
    // exception leaving a noexcept function ends the program.
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

const schema::Entity* entityOf(const schema::ObjectBase* object) noexcept {
    if (object == nullptr || object->objectType != schema::ObjectBase::eEntity)
        return nullptr;
    return dynamic_cast<const schema::Entity*>(object);
}

std::string classWithType(const ApplicableClasses& applicable) {
    std::string text;
    text.reserve(applicable.className.size() + 1 + applicable.predefinedType.size());
    text.append(applicable.className).append(1, '/').append(applicable.predefinedType);
    return text;
}

} // namespace

SetDef::SetDef(std::string nameText) : DefBase(std::move(nameText)) {}

SetDef::SetDef(const qel::xml::const_Element& element, XmlSetErrors& errors)
    : DefBase(element, errors), source(std::make_unique<SourceElement>(element)) {
    const auto attribute = element.AttributeNodeGet("templatetype");
    if (!attribute || attribute->getValue().empty())
        return;
    // An unknown word is recorded and leaves templateType at its initial value; the set is still
    // built.
    if (const auto type = templateTypeFromString(attribute->getValue()))
        templateType = *type;
    else
        errors.vErrorAdd(attribute->getValue(), "Illegal templatetype used");
}

SetDef::~SetDef() = default;

bool SetDef::boCheck(std::string_view tag, const qel::xml::const_Element& element) {
    if (DefBase::boCheck(tag, element))
        return true;
    if (tag == "IfcVersion") {
        const auto version = element.AttributeNodeGet("version");
        if (!version)
            return false;
        ifcVersion.assign(version->getValue());
        return true;
    }
    if (tag == "ApplicableClasses") {
        for (auto child = element.FirstElementChildGet(); child; child = child->NextElementSiblingGet()) {
            if (!child->boNodeNameIs("ClassName"))
                continue;
            const auto text = child->FirstChildGet();
            if (!text)
                continue;
            // Trimmed here because ApplicableClasses keeps blanks: they would become part of
            // className, of its hash and of the later schema lookup. A text of blanks alone adds
            // no class.
            const auto trimmed = trimBlanks(text->getNodeValue());
            if (!trimmed.empty())
                applicableClasses.emplace_back(std::string(trimmed));
        }
        return true;
    }
    if (tag == "ApplicableTypeValue") {
        if (const auto text = element.FirstChildGet())
            applicableTypeValue.assign(text->getNodeValue());
        return true;
    }
    return false;
}

// Each class runs through a chain of tests and leaves it at the first one that settles the matter.
// For "IfcWall/SOLIDWALL" the entity is looked up by "IfcWall", then come its PredefinedType
// attribute, the type of that attribute, and last the search for "SOLIDWALL" among the items of
// the enumeration.
bool SetDef::checkForErrors(const qel::ifc::def::schema::Schema& schema, XmlSetErrors& errors) const {
    // Only a PredefinedType attribute without a defined type refuses the set: the schema itself is then
    // out of line with what the definitions assume. Every other problem is recorded and the set kept.
    bool accepted = true;
    for (const ApplicableClasses& applicable : applicableClasses) {
        const schema::Entity* entity = entityOf(schema.pObjectFromName(applicable.className));
        if (entity == nullptr) {
            // IFC2X3's files write SCHEMA/Class (IFCKERNEL/IfcProduct): that is the class, unrestricted.
            if (applicableClassRead(schema, applicable).entity != nullptr)
                continue;
            errors.vErrorAdd(applicable.className,
                             "Applicable class in xml set is not defined in schema (contain spaces?)");
            continue;
        }
        if (applicable.predefinedType.empty())
            continue;
        const schema::Attribute* attribute = pPredefinedTypeAttribute(*entity);
        if (attribute == nullptr) {
            errors.vErrorAdd(
                classWithType(applicable),
                "Predefined type set on xml set, but no \"PredefinedType\" attribute found on entity");
            continue;
        }
        // Calling front() on an empty vector is undefined, so an empty chain becomes null and is
        // treated like a first link that is no defined type.
        const schema::ObjectBase* first =
            attribute->typeChain.empty() ? nullptr : attribute->typeChain.front();
        const auto* type = first != nullptr && first->objectType == schema::ObjectBase::eType
                               ? dynamic_cast<const schema::Type*>(first)
                               : nullptr;
        if (type == nullptr) {
            errors.vErrorAdd(classWithType(applicable), "Attribute predefinedType is doesnt exist on entity");
            accepted = false;
            continue;
        }
        // A defined type that is no enumeration offers no list to compare with, so the value is
        // then left unchecked.
        const auto* enumeration = dynamic_cast<const schema::DataTypeEnum*>(type->pDataType);
        if (enumeration == nullptr)
            continue;
        const auto& items = enumeration->items;
        if (std::find(items.begin(), items.end(), applicable.predefinedType) == items.end())
            errors.vErrorAdd(applicable.className,
                             "Predefined type set on xml set, but the value is illegal for this enumeration");
    }
    // Looks at the whole list, so problems recorded earlier in the same object, for instance by
    // the constructor, also get the set's name.
    if (!errors.errors.empty())
        errors.setName = name;
    return accepted;
}

void SetDef::vExportCommon(qel::xml::Element& element) const {
    if (!ifdguid.isNil())
        element.vAttributeSet("ifdguid", ifdguid.toString(false));
    if (templateType != TemplateType::NOTDEFINED)
        element.vAttributeSet("templatetype", sTemplateTypeName(templateType));
    if (!ifcVersion.empty())
        element.ElementNodeAppend("IfcVersion").vAttributeSet("version", ifcVersion);
    textElementAppend(element, "Name", name);
    textElementAppend(element, "Definition", definition);
    // Written even when there are no classes, unlike the alias containers, which are left out when
    // empty.
    auto classes = element.ElementNodeAppend("ApplicableClasses");
    for (const ApplicableClasses& applicable : applicableClasses)
        applicable.vExport(classes);
    textElementAppend(element, "ApplicableTypeValue", applicableTypeValue);
}

void SetDef::vSourceMerge(qel::xml::Element& element, SourceElement::ItemContainers itemContainers) const {
    // A set made in code from a name has no source, and the element then stays as it is.
    if (source)
        source->vMergeInto(element, itemContainers);
}

} // namespace qel::ifc::def::xml
