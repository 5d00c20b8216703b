#pragma once

#include "Format/Ifc/Def/Pset/IfcPropertyDef.h"
#include "Format/Ifc/Def/Pset/IfcPropertyType.h"
#include "Platform/IfcSchemaPsetExport.h"
#include "Platform/QelXml.h"

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace qel::ifc::def::pset {

/// A value of a data type within a range ("TypePropertyBoundedValue").
class IFCSCHEMAPSET_EXPORT TypePropertyBoundedValue : public TypePropertySingleValue {
public:
    /// Everything empty.
    TypePropertyBoundedValue() = default;
    /// Reads "DataType", "UnitType" and "ValueRangeDef" (its "LowerBoundValue" and "UpperBoundValue"
    /// give the bounds; anything else in it records "Unknown xml node in ValueRangeDef"); any other
    /// child records "Unknown xml node".
    TypePropertyBoundedValue(const qel::xml::const_Element& element, xml::XmlSetErrors& errors);

    std::string sEntityName() const override;
    /// The data type check, then each non-empty bound is looked up as a name: the soft assertion
    /// "Excpeted name to exist in schema" when the schema has no object of that name. Always true.
    bool checkForErrors(const qel::ifc::def::schema::Schema& schema,
                        xml::XmlSetErrors& errors) const override;
    /// Writes "DataType", then "ValueRangeDef" with each bound, an empty bound replaced by `dataType`;
    /// no "ValueRangeDef" when both texts are empty.
    void vExport(qel::xml::Element& parent, const xml::ExtraExportInfo* info) const override;

    std::string lowerBound;
    std::string upperBound;
};

/// Values defined by defining values ("TypePropertyTableValue").
class IFCSCHEMAPSET_EXPORT TypePropertyTableValue : public PropertyType {
public:
    /// Everything empty.
    TypePropertyTableValue() = default;
    /// Reads "Expression", "DefiningValue" and "DefinedValue" (each one value; the "type" of its first
    /// child element names the column type); any other child records "Unknown xml node".
    TypePropertyTableValue(const qel::xml::const_Element& element, xml::XmlSetErrors& errors);

    std::string sEntityName() const override;
    /// The data type check of every defining, then every defined value; true when all passed.
    bool checkForErrors(const qel::ifc::def::schema::Schema& schema,
                        xml::XmlSetErrors& errors) const override;
    /// Writes "DefiningValue" and "DefinedValue", each with the column type as "DataType", each only
    /// when its type is not empty; the expression and the values are not written.
    void vExport(qel::xml::Element& parent, const xml::ExtraExportInfo* info) const override;

    std::string expression;
    std::string definingType;
    std::string definedType;
    std::vector<TypePropertyValue> definingValues;
    std::vector<TypePropertyValue> definedValues;
};

/// A list of values ("TypePropertyListValue").
class IFCSCHEMAPSET_EXPORT TypePropertyListValue : public PropertyType {
public:
    /// Everything empty.
    TypePropertyListValue() = default;
    /// Reads each "ListValue" as one value; the "type" of its first child element names the list type.
    /// Any other child records "Unknown xml node".
    TypePropertyListValue(const qel::xml::const_Element& element, xml::XmlSetErrors& errors);

    std::string sEntityName() const override;
    /// The data type check of every value; true when all passed.
    bool checkForErrors(const qel::ifc::def::schema::Schema& schema,
                        xml::XmlSetErrors& errors) const override;
    /// Writes one "ListValue" with "DataType" per value, then one for `listType`, written like a value,
    /// unless the last value already carries that type (so that a list read back from its export is
    /// written the same).
    void vExport(qel::xml::Element& parent, const xml::ExtraExportInfo* info) const override;

    std::string listType;
    std::vector<TypePropertyValue> listValues;
};

/// A group of nested property definitions ("TypeComplexProperty").
class IFCSCHEMAPSET_EXPORT TypeComplexProperty : public PropertyType {
public:
    /// Complex properties nested deeper than this are not read further: a file never comes close,
    /// and reading without end would exhaust the stack.
    static constexpr std::size_t maxNestingDepth = 64;

    /// Everything empty.
    TypeComplexProperty() = default;
    /// Reads the attribute "name" and each "PropertyDef" child (without owner); any other child raises
    /// the soft assertion "Unknown node". At `depth` maxNestingDepth the children are not read and the
    /// error "Complex property nested too deeply" is recorded with the element's tag as subject.
    TypeComplexProperty(const qel::xml::const_Element& element, xml::XmlSetErrors& errors,
                        std::size_t depth = 0);

    std::string sEntityName() const override;
    /// The property check of every nested property; always true.
    bool checkForErrors(const qel::ifc::def::schema::Schema& schema,
                        xml::XmlSetErrors& errors) const override;
    /// Writes nothing.
    void vExport(qel::xml::Element& parent, const xml::ExtraExportInfo* info) const override;

    std::string name;
    /// Held by value; a deque, since definitions are neither copied nor moved once built.
    std::deque<PropertyDef> subPropertyDefs;
};

} // namespace qel::ifc::def::pset
