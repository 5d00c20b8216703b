/*
 * Turns the content of a "PropertyType" element into an object for its value kind and writes such
 * objects back as XML. PropertyType::pCreate picks the class from the tag, and that class's
 * constructor then walks the children, taking those it knows and recording the others as unknown.
 * Missing text or attributes are not errors here and mostly leave a member as it was. On export
 * each kind appends its own element under the parent, and the schema in the export info, when
 * given, adds the base type.
 */
#include "Format/Ifc/Def/Pset/IfcPropertyType.h"

#include "Format/Ifc/Def/Common/IfcBatch.h"
#include "Format/Ifc/Def/Common/IfcExtraExportInfo.h"
#include "Format/Ifc/Def/Common/IfcXmlSetErrors.h"
#include "Format/Ifc/Def/Common/IfcXmlWrite.h"
#include "Format/Ifc/Def/Pset/IfcPropertyDef.h"
#include "Format/Ifc/Def/Pset/IfcPropertyTypeDerived.h"
#include "Format/Ifc/Def/Schema/IfcSchema.h"
#include "Format/Ifc/Def/Schema/IfcSchemaDataType.h"
#include "Format/Ifc/Def/Schema/IfcSchemaType.h"
#include "Platform/QelAssert.h"
#include "Platform/QelText.h"

#include <typeinfo>

namespace qel::ifc::def::pset {

namespace {

constexpr std::string_view unknownNode = "Unknown xml node";
// Stripped when a list name is read and put back on export, so enumName holds the bare name.
constexpr std::string_view enumPrefix = "PEnum_";

// Takes the value of the first child node only. An element without children leaves the member as
// it was, so an empty repeat of a tag does not erase an earlier text.
void textAssign(std::string& member, const qel::xml::const_Element& element) {
    if (const auto text = element.FirstChildGet())
        member.assign(text->getNodeValue());
}

using xml::textElementAppend;

} // namespace

PropertyType::~PropertyType() = default;

// The first child element alone decides the kind, and further siblings are not looked at. `owner`
// is used only by the enumerated kind, as a source for a missing list name, and `depth` only by
// the complex kind. Null means that there is no child, that the tag is "TypeSimpleProperty", or
// that the tag is unknown.
std::unique_ptr<PropertyType> PropertyType::pCreate(const PropertyDef* owner,
                                                    const qel::xml::const_Element& element,
                                                    xml::XmlSetErrors& errors, std::size_t depth) {
    const auto kind = element.FirstElementChildGet();
    if (!kind)
        return nullptr;
    const std::string_view name = kind->getNodeName();
    if (name == "TypePropertySingleValue")
        return std::make_unique<TypePropertySingleValue>(*kind, errors);
    if (name == "TypePropertyEnumeratedValue")
        return std::make_unique<TypePropertyEnumeratedValue>(owner, *kind, errors);
    if (name == "TypePropertyBoundedValue")
        return std::make_unique<TypePropertyBoundedValue>(*kind, errors);
    if (name == "TypePropertyTableValue")
        return std::make_unique<TypePropertyTableValue>(*kind, errors);
    if (name == "TypePropertyReferenceValue")
        return std::make_unique<TypePropertyReferenceValue>(*kind, errors);
    if (name == "TypePropertyListValue")
        return std::make_unique<TypePropertyListValue>(*kind, errors);
    if (name == "TypeComplexProperty")
        return std::make_unique<TypeComplexProperty>(*kind, errors, depth);
    // "TypeSimpleProperty" is a known tag that yields no kind, so it must not raise the assertion.
    if (name != "TypeSimpleProperty")
        QEL_SOFT_FAIL("Unknown node", "qel::ifc::def::pset::PropertyType::pCreate");
    return nullptr;
}

TypePropertyReferenceValue::TypePropertyReferenceValue(const qel::xml::const_Element& element,
                                                       xml::XmlSetErrors& errors) {
    // Read before the children, so a "DataType" child with a "type" attribute overrides it. With
    // reftype "IfcPerson" and a child type "IfcOrganization", dataType ends as "IfcOrganization".
    if (const auto reftype = element.AttributeNodeGet("reftype"))
        dataType.assign(reftype->getValue());
    for (auto child = element.FirstElementChildGet(); child; child = child->NextElementSiblingGet()) {
        const std::string_view tag = child->getNodeName();
        if (!TypePropertyReferenceValue::boCheck(tag, *child))
            errors.vErrorAdd(tag, unknownNode);
    }
}

// The result says whether the tag is known, not whether a value was found. A "DataType" without a
// "type" attribute still counts as handled and keeps the earlier dataType.
bool TypePropertyReferenceValue::boCheck(std::string_view tag, const qel::xml::const_Element& element) {
    if (tag != "DataType")
        return false;
    if (const auto type = element.AttributeNodeGet("type"))
        dataType.assign(type->getValue());
    return true;
}

std::string TypePropertyReferenceValue::sEntityName() const {
    return "IfcPropertyReferenceValue";
}

void TypePropertyReferenceValue::vExport(qel::xml::Element& parent, const xml::ExtraExportInfo* info) const {
    auto kind = parent.ElementNodeAppend("TypePropertyReferenceValue");
    vExportCommon(kind, info);
}

// The type name is written in any case, even when empty. "basetype" is an extra that needs a
// schema in `info` and a dataType naming a defined type there with an underlying data type;
// without one of these it is left out silently.
void TypePropertyReferenceValue::vExportCommon(qel::xml::Element& element,
                                               const xml::ExtraExportInfo* info) const {
    auto dataTypeElement = element.ElementNodeAppend("DataType");
    dataTypeElement.vAttributeSet("type", dataType);
    if (info == nullptr || info->schema == nullptr)
        return;
    const schema::ObjectBase* object = info->schema->pObjectFromName(dataType);
    // The exact class match justifies the static_cast below. An entity name, as a reference value
    // may carry, stops here and gets no "basetype".
    if (object == nullptr || typeid(*object) != typeid(schema::Type))
        return;
    if (const schema::DataTypeBase* base = static_cast<const schema::Type*>(object)->pDataType)
        dataTypeElement.vAttributeSet("basetype", base->name);
}

// No attribute of the element itself is read here. Each child is either taken by boCheck or
// recorded as unknown.
TypePropertySingleValue::TypePropertySingleValue(const qel::xml::const_Element& element,
                                                 xml::XmlSetErrors& errors) {
    for (auto child = element.FirstElementChildGet(); child; child = child->NextElementSiblingGet()) {
        const std::string_view tag = child->getNodeName();
        if (!TypePropertySingleValue::boCheck(tag, *child))
            errors.vErrorAdd(tag, unknownNode);
    }
}

std::string TypePropertySingleValue::sEntityName() const {
    return "IfcPropertySingleValue";
}

void TypePropertySingleValue::vExport(qel::xml::Element& parent, const xml::ExtraExportInfo* info) const {
    auto kind = parent.ElementNodeAppend("TypePropertySingleValue");
    vExportCommon(kind, info);
}

// Extends the reading of a single value: the data type check sees each child first, and only what
// it declines is tried as "Value" or "Values". Both may occur, since they fill separate members.
TypePropertyValue::TypePropertyValue(const qel::xml::const_Element& element, xml::XmlSetErrors& errors) {
    for (auto child = element.FirstElementChildGet(); child; child = child->NextElementSiblingGet()) {
        const std::string_view tag = child->getNodeName();
        if (TypePropertySingleValue::boCheck(tag, *child))
            continue;
        if (tag == "Value") {
            textAssign(valueText, *child);
        } else if (tag == "Values") {
            // The value lists of the older definition files: kept for the host, like valueText.
            for (auto item = child->FirstElementChildGet(); item; item = item->NextElementSiblingGet()) {
                // A wrong tag is recorded and skipped, and the items after it are still read.
                if (!item->boNodeNameIs("ValueItem")) {
                    errors.vErrorAdd(item->getNodeName(), unknownNode);
                    continue;
                }
                // An item without content adds nothing, so positions in valueItems need not match
                // those of the elements.
                if (const auto text = item->FirstChildGet())
                    valueItems.emplace_back(text->getNodeValue());
            }
        } else {
            errors.vErrorAdd(tag, unknownNode);
        }
    }
}

std::string TypePropertyValue::sEntityName() const {
    return "IfcPropertySingleValue";
}

void TypePropertyValue::vExport(qel::xml::Element&, const xml::ExtraExportInfo*) const {}

// Children may come in any order. A repeated "Name" or "Definition" with text replaces the earlier
// one, and missing ones leave the texts empty.
ConstantDef::ConstantDef(const qel::xml::const_Element& element, xml::XmlSetErrors& errors) {
    for (auto child = element.FirstElementChildGet(); child; child = child->NextElementSiblingGet()) {
        const std::string_view tag = child->getNodeName();
        if (tag == "Name")
            textAssign(name, *child);
        else if (tag == "Definition")
            textAssign(definition, *child);
        else if (tag == "NameAliases")
            nameAliases.vAliasAdd(*child, "NameAlias");
        else if (tag == "DefinitionAliases")
            definitionAliases.vAliasAdd(*child, "DefinitionAlias");
        else
            errors.vErrorAdd(tag, unknownNode);
    }
}

// Items and constants are added to what is there, so several lists of one kind run together, while
// the name comes from the last "EnumList".
TypePropertyEnumeratedValue::TypePropertyEnumeratedValue(const PropertyDef* owner,
                                                         const qel::xml::const_Element& element,
                                                         xml::XmlSetErrors& errors) {
    for (auto child = element.FirstElementChildGet(); child; child = child->NextElementSiblingGet()) {
        const std::string_view tag = child->getNodeName();
        if (tag == "EnumList") {
            // "PEnum_Status" is stored as "Status", and a name without the prefix is kept whole.
            // Without the attribute the owner's name stands in, or an empty name when there is no
            // owner. An attribute that is present but empty does not fall back to the owner.
            if (const auto nameAttribute = child->AttributeNodeGet("name")) {
                std::string_view text = nameAttribute->getValue();
                if (text.starts_with(enumPrefix))
                    text.remove_prefix(enumPrefix.size());
                enumName.assign(text);
            } else if (owner != nullptr) {
                enumName = owner->name;
            } else {
                enumName.clear();
            }
            // The batch holds views of the node texts, not copies, so the nodes' text must stay
            // valid until the flush below. The strings are made in `add`.
            xml::Batch<std::string_view, 16> found;
            // Receives a run of items, so room in enumItems is made once for the run and not for
            // each item.
            const auto add = [this](const std::string_view* items, std::size_t count) {
                xml::vRoomFor(enumItems, count);
                for (std::size_t i = 0; i < count; ++i)
                    enumItems.emplace_back(items[i]);
            };
            for (auto item = child->FirstElementChildGet(); item; item = item->NextElementSiblingGet()) {
                const auto text = item->FirstChildGet();
                if (!text)
                    continue;
                // " NEW " becomes "NEW", and an item of white space alone is dropped like one
                // without content.
                const std::string_view trimmed = qel::trimWhiteSpace(text->getNodeValue());
                if (!trimmed.empty())
                    found.vAdd(trimmed, add);
            }
            // Hands over what is still waiting in the batch. Without it the end of the list would
            // be lost, or all of a list too short to fill the batch.
            found.vFlush(add);
        } else if (tag == "ConstantList") {
            xml::Batch<qel::xml::const_Element, 16> found;
            const auto add = [this, &errors](const qel::xml::const_Element* items, std::size_t count) {
                xml::vRoomFor(constants, count);
                // Each constant is built from its element straight in the vector and then entered
                // in constantSet too, so the two must be kept in step when this changes. Unknown
                // nodes inside a constant go to the same `errors`.
                for (std::size_t i = 0; i < count; ++i) {
                    constants.emplace_back(items[i], errors);
                    constantSet.insert(constants.back());
                }
            };
            for (auto item = child->FirstElementChildGet(); item; item = item->NextElementSiblingGet())
                found.vAdd(*item, add);
            // Needed as for the items above, and it must run while `add` and the elements are
            // still in scope.
            found.vFlush(add);
        } else {
            errors.vErrorAdd(tag, unknownNode);
        }
    }
}

std::string TypePropertyEnumeratedValue::sEntityName() const {
    return "IfcPropertyEnumeratedValue";
}

// "EnumList" is written even without items, whereas "ConstantList" appears only when there are
// constants. Both keep the order in which the entries were read.
void TypePropertyEnumeratedValue::vExport(qel::xml::Element& parent, const xml::ExtraExportInfo*) const {
    auto kind = parent.ElementNodeAppend("TypePropertyEnumeratedValue");
    auto list = kind.ElementNodeAppend("EnumList");
    // The prefix is added whether or not the source had it, so a list read as "Status" is written
    // as "PEnum_Status". A name read with the prefix comes back unchanged.
    std::string listName;
    listName.reserve(enumPrefix.size() + enumName.size());
    listName.append(enumPrefix).append(enumName);
    list.vAttributeSet("name", listName);
    for (const std::string& item : enumItems)
        list.ElementNodeAppend("EnumItem").boTextNodeAppend(item);
    if (constants.empty())
        return;
    auto constantList = kind.ElementNodeAppend("ConstantList");
    // Writes the four parts that the ConstantDef constructor reads, under the same tags, so the
    // two have to change together.
    for (const ConstantDef& constant : constants) {
        auto element = constantList.ElementNodeAppend("ConstantDef");
        textElementAppend(element, "Name", constant.name);
        textElementAppend(element, "Definition", constant.definition);
        constant.nameAliases.vExport(element, "NameAliases", "NameAlias");
        constant.definitionAliases.vExport(element, "DefinitionAliases", "DefinitionAlias");
    }
}

} // namespace qel::ifc::def::pset
