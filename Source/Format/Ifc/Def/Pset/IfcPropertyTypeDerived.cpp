/*
 * Reads, checks and exports the bounded, table, list and complex kinds of property value, and
 * holds the data type and unit handling that single-valued kinds inherit. Constructors walk the
 * child elements in document order and fill the members; checkForErrors later looks the stored
 * type names up in a schema, and vExport turns the members back into XML. Tables and lists keep
 * their entries as TypePropertyValue objects and delegate checks to them. A complex property holds
 * whole property definitions, so reading and checking recurse through PropertyDef, with a depth
 * count that bounds the reading.
 */
#include "Format/Ifc/Def/Pset/IfcPropertyTypeDerived.h"

#include "Format/Ifc/Def/Common/IfcExtraExportInfo.h"
#include "Format/Ifc/Def/Common/IfcXmlSetErrors.h"
#include "Format/Ifc/Def/Schema/IfcSchema.h"
#include "Platform/QelAssert.h"

#include <initializer_list>
#include <optional>

namespace qel::ifc::def::pset {

namespace {

constexpr std::string_view unknownNode = "Unknown xml node";

// The "type" of the first child element names the column or list type; absent when either is missing.
std::optional<std::string_view> firstChildType(const qel::xml::const_Element& element) noexcept {
    // The tag of this child is not compared with anything: whichever element comes first supplies
    // the type, and later siblings are not consulted.
    const auto first = element.FirstElementChildGet();
    if (!first)
        return std::nullopt;
    const auto type = first->AttributeNodeGet("type");
    if (!type)
        return std::nullopt;
    // The callers copy this view into a string member at once, so it need not outlive the XML
    // node.
    return type->getValue();
}

// With "DefiningValue" and "IfcLabel" this builds a DefiningValue element holding a DataType whose
// type is "IfcLabel", the shape firstChildType reads back.
void dataTypeElementAppend(qel::xml::Element& parent, std::string_view containerTag, std::string_view type) {
    parent.ElementNodeAppend(containerTag).ElementNodeAppend("DataType").vAttributeSet("type", type);
}

} // namespace

// The data type handling that every single-valued kind shares, the bounded one included.

bool TypePropertyReferenceValue::checkForErrors(const qel::ifc::def::schema::Schema& schema,
                                                xml::XmlSetErrors&) const {
    // The lookup only feeds the assertion below, so it is skipped when assertions are off.
    if (dataType.empty() || !qel::assert::Assert::isEnabled())
        return true;
    QEL_SOFT_ASSERT(schema.pObjectFromName(dataType) != nullptr, "Excpeted name to exist in schema",
                    "qel::ifc::def::pset::TypePropertyReferenceValue::checkForErrors");
    return true;
}

// The base class gets the tag first, so "DataType" is handled in one place. The result tells the
// calling constructor whether the element was consumed; on false it goes on to its own tags and
// finally to its error branch.
bool TypePropertySingleValue::boCheck(std::string_view tag, const qel::xml::const_Element& element) {
    if (TypePropertyReferenceValue::boCheck(tag, element))
        return true;
    if (tag != "UnitType")
        return false;
    const auto type = element.AttributeNodeGet("type");
    if (!type) {
        QEL_SOFT_FAIL("Could not find attribute", "qel::ifc::def::pset::TypePropertySingleValue::boCheck");
        // Returning false makes the bounded constructor treat this element as not consumed, so it
        // ends up recorded as an unknown node.
        return false;
    }
    const std::string_view value = type->getValue();
    QEL_SOFT_ASSERT(!value.ends_with(' '), "Name should not end with space",
                    "qel::ifc::def::pset::TypePropertySingleValue::boCheck");
    unitType.assign(value);
    return true;
}

TypePropertyBoundedValue::TypePropertyBoundedValue(const qel::xml::const_Element& element,
                                                   xml::XmlSetErrors& errors) {
    for (auto child = element.FirstElementChildGet(); child; child = child->NextElementSiblingGet()) {
        const std::string_view tag = child->getNodeName();
        if (TypePropertySingleValue::boCheck(tag, *child))
            continue;
        if (tag != "ValueRangeDef") {
            errors.vErrorAdd(tag, unknownNode);
            continue;
        }
        for (auto bound = child->FirstElementChildGet(); bound; bound = bound->NextElementSiblingGet()) {
            const std::string_view boundTag = bound->getNodeName();
            // Picking the target member by tag lets both bounds share the code that reads "value";
            // null marks a tag that is neither bound.
            std::string* member = nullptr;
            if (boundTag == "LowerBoundValue")
                member = &lowerBound;
            else if (boundTag == "UpperBoundValue")
                member = &upperBound;
            if (member == nullptr) {
                errors.vErrorAdd(boundTag, "Unknown xml node in ValueRangeDef");
                continue;
            }
            // A bound without "value" leaves the member as it was, and a repeated bound with one
            // overwrites it, so the last value given wins.
            if (const auto value = bound->AttributeNodeGet("value"))
                member->assign(value->getValue());
        }
    }
}

std::string TypePropertyBoundedValue::sEntityName() const {
    return "IfcPropertyBoundedValue";
}

bool TypePropertyBoundedValue::checkForErrors(const qel::ifc::def::schema::Schema& schema,
                                              xml::XmlSetErrors& errors) const {
    TypePropertyReferenceValue::checkForErrors(schema, errors);
    if (!qel::assert::Assert::isEnabled())
        return true;
    // An empty bound needs no lookup: export replaces it by dataType, which the base check above
    // has already covered.
    for (const std::string* bound : {&lowerBound, &upperBound}) {
        if (bound->empty())
            continue;
        QEL_SOFT_ASSERT(schema.pObjectFromName(*bound) != nullptr, "Excpeted name to exist in schema",
                        "qel::ifc::def::pset::TypePropertyBoundedValue::checkForErrors");
    }
    return true;
}

void TypePropertyBoundedValue::vExport(qel::xml::Element& parent, const xml::ExtraExportInfo* info) const {
    auto kind = parent.ElementNodeAppend("TypePropertyBoundedValue");
    vExportCommon(kind, info);
    // With dataType "IfcLengthMeasure", no lower bound and upper bound "IfcReal", the range is
    // written as IfcLengthMeasure to IfcReal. Reading that back stores the substituted lower bound
    // explicitly, and the next export writes the same range.
    const std::string& lower = lowerBound.empty() ? dataType : lowerBound;
    const std::string& upper = upperBound.empty() ? dataType : upperBound;
    // Both are empty only when dataType and the two bounds are all empty. If dataType is empty but
    // one bound is set, the range is still written with that bound alone, hence the separate tests
    // below.
    if (lower.empty() && upper.empty())
        return;
    auto range = kind.ElementNodeAppend("ValueRangeDef");
    if (!lower.empty())
        range.ElementNodeAppend("LowerBoundValue").vAttributeSet("value", lower);
    if (!upper.empty())
        range.ElementNodeAppend("UpperBoundValue").vAttributeSet("value", upper);
}

TypePropertyTableValue::TypePropertyTableValue(const qel::xml::const_Element& element,
                                               xml::XmlSetErrors& errors) {
    for (auto child = element.FirstElementChildGet(); child; child = child->NextElementSiblingGet()) {
        const std::string_view tag = child->getNodeName();
        if (tag == "Expression") {
            // Only the first child node supplies the text; an empty "Expression" leaves an earlier
            // one in place.
            if (const auto text = child->FirstChildGet())
                expression.assign(text->getNodeValue());
        } else if (tag == "DefiningValue" || tag == "DefinedValue") {
            const bool defining = tag == "DefiningValue";
            // The column type follows the last entry that names one, while the entries themselves
            // accumulate. Two defining values typed "IfcLabel" and then "IfcReal" give two stored
            // values and the column type "IfcReal".
            if (const auto type = firstChildType(*child))
                (defining ? definingType : definedType).assign(*type);
            (defining ? definingValues : definedValues).emplace_back(*child, errors);
        } else {
            errors.vErrorAdd(tag, unknownNode);
        }
    }
}

std::string TypePropertyTableValue::sEntityName() const {
    return "IfcPropertyTableValue";
}

bool TypePropertyTableValue::checkForErrors(const qel::ifc::def::schema::Schema& schema,
                                            xml::XmlSetErrors& errors) const {
    bool ok = true;
    // The call stands left of the && so that it runs for the remaining values even after one has
    // failed; swapping the operands would stop the checks at the first failure.
    for (const auto* values : {&definingValues, &definedValues})
        for (const TypePropertyValue& value : *values)
            ok = value.checkForErrors(schema, errors) && ok;
    return ok;
}

// The unnamed info is not used, so these DataType elements carry "type" but no "basetype", unlike
// the ones vExportCommon writes for lists.
void TypePropertyTableValue::vExport(qel::xml::Element& parent, const xml::ExtraExportInfo*) const {
    auto kind = parent.ElementNodeAppend("TypePropertyTableValue");
    if (!definingType.empty())
        dataTypeElementAppend(kind, "DefiningValue", definingType);
    if (!definedType.empty())
        dataTypeElementAppend(kind, "DefinedValue", definedType);
}

TypePropertyListValue::TypePropertyListValue(const qel::xml::const_Element& element,
                                             xml::XmlSetErrors& errors) {
    for (auto child = element.FirstElementChildGet(); child; child = child->NextElementSiblingGet()) {
        const std::string_view tag = child->getNodeName();
        if (tag != "ListValue") {
            errors.vErrorAdd(tag, unknownNode);
            continue;
        }
        // A later entry that names a type replaces the list type, so after reading it is the last
        // type found. An entry without one leaves it alone but is still stored as a value.
        if (const auto type = firstChildType(*child))
            listType.assign(*type);
        listValues.emplace_back(*child, errors);
    }
}

std::string TypePropertyListValue::sEntityName() const {
    return "IfcPropertyListValue";
}

bool TypePropertyListValue::checkForErrors(const qel::ifc::def::schema::Schema& schema,
                                           xml::XmlSetErrors& errors) const {
    bool ok = true;
    // As for tables, the call comes before the && so that no value is skipped.
    for (const TypePropertyValue& value : listValues)
        ok = value.checkForErrors(schema, errors) && ok;
    return ok;
}

// Values "IfcLabel" and "IfcReal" with list type "IfcReal" give two ListValue elements. With list
// type "IfcText" a third is added; read back, it becomes the last value, so the next export again
// writes three.
void TypePropertyListValue::vExport(qel::xml::Element& parent, const xml::ExtraExportInfo* info) const {
    auto kind = parent.ElementNodeAppend("TypePropertyListValue");
    for (const TypePropertyValue& value : listValues) {
        auto item = kind.ElementNodeAppend("ListValue");
        value.vExportCommon(item, info);
    }
    // Reading turns the list type's own element into one more value and takes the list type from it:
    // writing it again when the last value already carries it would add one value on every round trip,
    // and writing it unlike a value would change the text of the next export.
    if (listType.empty() || (!listValues.empty() && listValues.back().dataType == listType))
        return;
    // A temporary value sends the type through vExportCommon, which also adds "basetype" where the
    // schema provides one.
    TypePropertyValue typeOnly;
    typeOnly.dataType = listType;
    auto item = kind.ElementNodeAppend("ListValue");
    typeOnly.vExportCommon(item, info);
}

TypeComplexProperty::TypeComplexProperty(const qel::xml::const_Element& element, xml::XmlSetErrors& errors,
                                         std::size_t depth) {
    // The name is read before the depth test, so a property cut off by the limit still keeps its
    // name.
    if (const auto nameAttribute = element.AttributeNodeGet("name"))
        name.assign(nameAttribute->getValue());
    // Depth starts at 0 and grows by one per level, so depths 0 to 63 read their children and
    // depth 64 stops here.
    if (depth >= maxNestingDepth) {
        errors.vErrorAdd(element.getNodeName(), "Complex property nested too deeply");
        return;
    }
    for (auto child = element.FirstElementChildGet(); child; child = child->NextElementSiblingGet()) {
        if (child->boNodeNameIs("PropertyDef"))
            subPropertyDefs.emplace_back(nullptr, *child, errors, depth + 1);
        else
            QEL_SOFT_FAIL("Unknown node", "qel::ifc::def::pset::TypeComplexProperty::TypeComplexProperty");
    }
}

std::string TypeComplexProperty::sEntityName() const {
    return "IfcComplexProperty";
}

bool TypeComplexProperty::checkForErrors(const qel::ifc::def::schema::Schema& schema,
                                         xml::XmlSetErrors& errors) const {
    // Results of the nested checks are dropped; findings reach the caller through the errors
    // object or as assertions, not through the return value.
    for (const PropertyDef& property : subPropertyDefs)
        property.checkForErrors(schema, errors);
    return true;
}

void TypeComplexProperty::vExport(qel::xml::Element&, const xml::ExtraExportInfo*) const {}

} // namespace qel::ifc::def::pset
