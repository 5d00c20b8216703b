#pragma once

#include "Format/Ifc/Def/Common/IfcAliases.h"
#include "Format/Ifc/Def/Common/IfcTypeBase.h"
#include "Platform/IfcSchemaPsetExport.h"
#include "Platform/QelXml.h"

#include <cstddef>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace qel::ifc::def::schema {
class Schema;
}

namespace qel::ifc::def::xml {
class XmlSetErrors;
struct ExtraExportInfo;
} // namespace qel::ifc::def::xml

namespace qel::ifc::def::pset {

class PropertyDef;

/// The value kind of a property definition: what its "PropertyType" element holds.
class IFCSCHEMAPSET_EXPORT PropertyType : public xml::TypeBase {
public:
    ~PropertyType() override;

    /// The kind named by the first child element of `element` (a "PropertyType"), read from that child;
    /// further children are not looked at. Null when there is no child element or it is
    /// "TypeSimpleProperty"; null with the soft assertion "Unknown node" for any other unknown name.
    /// `depth` counts the complex properties around `element` (0 for a property of a set).
    static std::unique_ptr<PropertyType> pCreate(const PropertyDef* owner,
                                                 const qel::xml::const_Element& element,
                                                 xml::XmlSetErrors& errors, std::size_t depth = 0);

    /// Appends the kind's element under `parent` (the "PropertyType" element); `info` may be null.
    virtual void vExport(qel::xml::Element& parent, const xml::ExtraExportInfo* info) const = 0;

protected:
    PropertyType() = default;
    PropertyType(const PropertyType&) = default;
    PropertyType(PropertyType&&) noexcept = default;
    PropertyType& operator=(const PropertyType&) = default;
    PropertyType& operator=(PropertyType&&) noexcept = default;
};

/// A reference to another schema object ("TypePropertyReferenceValue").
class IFCSCHEMAPSET_EXPORT TypePropertyReferenceValue : public PropertyType {
public:
    /// Everything empty.
    TypePropertyReferenceValue() = default;
    /// Reads "reftype" and the "DataType" children (a later one wins, also over "reftype"); any other
    /// child records "Unknown xml node".
    TypePropertyReferenceValue(const qel::xml::const_Element& element, xml::XmlSetErrors& errors);

    std::string sEntityName() const override;
    /// Raises the soft assertion "Excpeted name to exist in schema" when `dataType` names nothing in
    /// `schema`; never records an error, always true. An empty `dataType` is not looked up.
    bool checkForErrors(const qel::ifc::def::schema::Schema& schema,
                        xml::XmlSetErrors& errors) const override;
    void vExport(qel::xml::Element& parent, const xml::ExtraExportInfo* info) const override;

    /// Appends "DataType" with "type" (also when empty) to `element`; with `info`, adds "basetype" when
    /// `dataType` names a defined type of `info->schema` that has a base data type.
    void vExportCommon(qel::xml::Element& element, const xml::ExtraExportInfo* info) const;

    /// The referenced or underlying schema type, e.g. "IfcLabel"; empty when not given.
    std::string dataType;

protected:
    /// Consumes "DataType", taking its "type" when present; false for any other tag.
    bool boCheck(std::string_view tag, const qel::xml::const_Element& element);
};

/// A single value of a data type ("TypePropertySingleValue").
class IFCSCHEMAPSET_EXPORT TypePropertySingleValue : public TypePropertyReferenceValue {
public:
    /// Everything empty.
    TypePropertySingleValue() = default;
    /// Reads the "DataType" and "UnitType" children ("reftype" is not read); any other child, and a
    /// "UnitType" without "type", records "Unknown xml node".
    TypePropertySingleValue(const qel::xml::const_Element& element, xml::XmlSetErrors& errors);

    std::string sEntityName() const override;
    void vExport(qel::xml::Element& parent, const xml::ExtraExportInfo* info) const override;

    /// The unit type named by "UnitType"; empty when not given. Not checked and not written.
    std::string unitType;

protected:
    /// "DataType" as the reference value does, then "UnitType": its "type" (soft assertion "Name should
    /// not end with space" for a trailing blank, kept all the same); without "type" the soft assertion
    /// "Could not find attribute" and false. False for any other tag.
    bool boCheck(std::string_view tag, const qel::xml::const_Element& element);
};

/// A plain value: one defining, defined or list value of a table or list.
class IFCSCHEMAPSET_EXPORT TypePropertyValue : public TypePropertySingleValue {
public:
    /// Everything empty.
    TypePropertyValue() = default;
    /// Reads "DataType", "UnitType", "Value" and "Values" children; any other child records
    /// "Unknown xml node".
    TypePropertyValue(const qel::xml::const_Element& element, xml::XmlSetErrors& errors);

    std::string sEntityName() const override;
    /// Writes nothing: tables and lists write their values themselves.
    void vExport(qel::xml::Element& parent, const xml::ExtraExportInfo* info) const override;

    /// Text of "Value"; not checked and not written.
    std::string valueText;
    /// The texts of the "ValueItem" children of "Values", in order; not checked and not written.
    std::vector<std::string> valueItems;
};

/// One constant of an enumeration ("ConstantDef").
class IFCSCHEMAPSET_EXPORT ConstantDef {
public:
    /// Everything empty.
    ConstantDef() = default;
    /// Reads "Name", "Definition", "NameAliases" and "DefinitionAliases"; any other child records
    /// "Unknown xml node".
    ConstantDef(const qel::xml::const_Element& element, xml::XmlSetErrors& errors);

    std::string name;
    std::string definition;
    xml::Aliases nameAliases;
    xml::Aliases definitionAliases;
};

/// Orders constants by their names, byte by byte.
struct IFCSCHEMAPSET_EXPORT ConstantDefNameLess {
    bool operator()(const ConstantDef& a, const ConstantDef& b) const noexcept { return a.name < b.name; }
};

/// A value out of an enumeration ("TypePropertyEnumeratedValue").
class IFCSCHEMAPSET_EXPORT TypePropertyEnumeratedValue : public PropertyType {
public:
    /// Everything empty.
    TypePropertyEnumeratedValue() = default;
    /// Reads "EnumList" (name without a leading "PEnum_", else the owner's name when it has none;
    /// items trimmed, empty ones dropped) and "ConstantList"; any other child records "Unknown xml node".
    TypePropertyEnumeratedValue(const PropertyDef* owner, const qel::xml::const_Element& element,
                                xml::XmlSetErrors& errors);

    std::string sEntityName() const override;
    /// Writes "EnumList" named "PEnum_" + `enumName` with one "EnumItem" per item, then, when there are
    /// constants, "ConstantList" with one "ConstantDef" (name, definition, aliases) per constant.
    void vExport(qel::xml::Element& parent, const xml::ExtraExportInfo* info) const override;

    std::string enumName;
    std::vector<std::string> enumItems;
    /// Every constant read, in document order, duplicates included.
    std::vector<ConstantDef> constants;
    /// The first constant of each name.
    std::set<ConstantDef, ConstantDefNameLess> constantSet;
};

} // namespace qel::ifc::def::pset
