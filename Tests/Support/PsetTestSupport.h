#pragma once

#include "Format/Ifc/Def/Common/IfcExtraExportInfo.h"
#include "Format/Ifc/Def/Common/IfcSetDef.h"
#include "Format/Ifc/Def/Common/IfcXmlSetErrors.h"
#include "Format/Ifc/Def/Pset/IfcPropertyType.h"
#include "Format/Ifc/Def/Schema/IfcSchema.h"
#include "Platform/QelAssertCapture.h"
#include "Platform/QelXml.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ifctest::pset {

/// The schema of an EXPRESS stream; null when it has no SCHEMA line.
inline std::unique_ptr<qel::ifc::def::schema::Schema> schemaRead(std::istream& stream) {
    using qel::ifc::def::schema::Schema;
    return std::unique_ptr<Schema>(qel::ifc::def::schema::pStepStreamRead(
        stream, [](std::istream& in, const std::string& line, std::uint64_t at) {
            return new Schema(in, line, at);
        }));
}

inline std::unique_ptr<qel::ifc::def::schema::Schema> schemaFromText(std::string_view text) {
    std::istringstream stream{std::string(text)};
    return schemaRead(stream);
}

inline std::unique_ptr<qel::ifc::def::schema::Schema> schemaFromFile(const std::filesystem::path& path) {
    std::ifstream stream(path, std::ios::binary);
    return schemaRead(stream);
}

/// A parsed XML text and its root element; the root is null when the text does not parse.
struct Xml {
    explicit Xml(std::string_view text) {
        if (doc.loadString(text))
            if (auto element = doc.documentElement())
                root = *element;
    }
    qel::xml::Document doc;
    qel::xml::const_Element root;
};

/// The XML text of `set` exported under a fresh root named by the set.
inline std::string exportText(const qel::ifc::def::xml::SetDef& set,
                              const qel::ifc::def::xml::ExtraExportInfo* info = nullptr) {
    qel::xml::Document doc;
    auto root = doc.rootCreate(set.getElementName());
    set.exportDef(root, info);
    return doc.toString();
}

inline std::string escapedXml(std::string_view text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

/// `node` and everything under it on one line, attributes in document order, an element without
/// children as <Tag/>: shapes of exports compare as text whatever layout the writer chooses.
inline void canonicalXml(std::string& out, const qel::xml::const_Node& node) {
    if (node.isText()) {
        out += escapedXml(node.getNodeValue());
        return;
    }
    const auto element = qel::xml::const_Element::toWrapper(node);
    if (!element)
        return;
    out.append("<").append(element->tagName());
    if (const auto attributes = element->AttributesGet())
        for (std::size_t i = 0; i < attributes->LengthGet(); ++i) {
            const auto attribute = attributes->ItemGet(i);
            out.append(" ").append(attribute.getNodeName()).append("=\"");
            out.append(escapedXml(attribute.getNodeValue())).append("\"");
        }
    auto child = element->FirstChildGet();
    if (!child) {
        out += "/>";
        return;
    }
    out += ">";
    for (; child; child = child->NextSiblingGet())
        canonicalXml(out, *child);
    out.append("</").append(element->tagName()).append(">");
}

/// The root element of `doc` in the form of canonicalXml; empty for an empty document.
inline std::string compactXml(const qel::xml::Document& doc) {
    std::string out;
    if (const auto root = doc.documentElement())
        canonicalXml(out, *root);
    return out;
}

/// A schema with a few types and entities, for lookups and base types. IfcPropertyReferenceValue is
/// missing and IfcPropertyListValue is a function; the PredefinedType of IfcSlab is no defined type.
inline constexpr std::string_view miniSchema = R"(SCHEMA MINI;
TYPE IfcLabel = STRING;
END_TYPE;
TYPE IfcLengthMeasure = REAL;
END_TYPE;
TYPE IfcPositiveLengthMeasure = IfcLengthMeasure;
END_TYPE;
TYPE IfcWallTypeEnum = ENUMERATION OF
  (SOLIDWALL
  ,NOTDEFINED);
END_TYPE;
ENTITY IfcPropertySingleValue;
END_ENTITY;
ENTITY IfcPropertyEnumeratedValue;
END_ENTITY;
ENTITY IfcPropertyBoundedValue;
END_ENTITY;
ENTITY IfcPropertyTableValue;
END_ENTITY;
ENTITY IfcComplexProperty;
END_ENTITY;
ENTITY IfcWall;
  PredefinedType : OPTIONAL IfcWallTypeEnum;
END_ENTITY;
ENTITY IfcMaterial;
  Name : IfcLabel;
END_ENTITY;
ENTITY IfcSlab;
  PredefinedType : OPTIONAL IfcMaterial;
END_ENTITY;
FUNCTION IfcPropertyListValue
  (A : IfcLabel) : IfcLabel;
  RETURN (A);
END_FUNCTION;
END_SCHEMA;
)";

/// (subject, message) of each record, or (message, function) of each soft assertion.
using Records = std::vector<std::pair<std::string, std::string>>;

inline Records errorsOf(const qel::ifc::def::xml::XmlSetErrors& errors) {
    Records records;
    for (const auto& error : errors.errors)
        records.emplace_back(error.subject, error.message);
    return records;
}

inline Records assertsOf(const qel::assert::ScopedAssertCapture& capture) {
    Records records;
    for (const auto& record : capture.records())
        records.emplace_back(record.message, record.function);
    return records;
}

/// The kind of `<PropertyType>inner</PropertyType>`.
inline std::unique_ptr<qel::ifc::def::pset::PropertyType> kindOf(std::string_view inner,
                                                                 qel::ifc::def::xml::XmlSetErrors& errors) {
    const Xml xml("<PropertyType>" + std::string(inner) + "</PropertyType>");
    EXPECT_TRUE(xml.root) << inner;
    return qel::ifc::def::pset::PropertyType::pCreate(nullptr, xml.root, errors);
}

/// The kind of `<PropertyType>inner</PropertyType>` as the class T, or null (failing the test).
template <typename T>
std::unique_ptr<T> kindAs(std::string_view inner, qel::ifc::def::xml::XmlSetErrors& errors) {
    auto kind = kindOf(inner, errors);
    auto* typed = dynamic_cast<T*>(kind.get());
    EXPECT_NE(typed, nullptr) << inner;
    if (typed == nullptr)
        return nullptr;
    kind.release();
    return std::unique_ptr<T>(typed);
}

/// The export of `kind` under a "PropertyType" root, on one line.
inline std::string exported(const qel::ifc::def::pset::PropertyType& kind,
                            const qel::ifc::def::xml::ExtraExportInfo* info = nullptr) {
    qel::xml::Document doc;
    auto root = doc.rootCreate("PropertyType");
    kind.vExport(root, info);
    return compactXml(doc);
}

} // namespace ifctest::pset
