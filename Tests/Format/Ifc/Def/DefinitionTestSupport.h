#pragma once

#include "Format/Ifc/Def/Common/IfcSetDef.h"
#include "Format/Ifc/Def/Common/IfcXmlSetErrors.h"
#include "Format/Ifc/Def/Pset/IfcPropertySetDef.h"
#include "Format/Ifc/Def/Qto/IfcQuantitySetDef.h"
#include "Platform/QelXml.h"

#include <memory>
#include <string>
#include <string_view>

namespace ifctest {

/// A property or quantity set read from XML text (by its root tag), or null when the text does not
/// parse or has another root.
inline std::unique_ptr<qel::ifc::def::xml::SetDef> setFromXml(std::string_view text,
                                                              qel::ifc::def::xml::XmlSetErrors& errors) {
    qel::xml::Document doc;
    if (!doc.loadString(text))
        return nullptr;
    auto root = doc.documentElement();
    if (root->tagName() == "PropertySetDef")
        return std::make_unique<qel::ifc::def::pset::PropertySetDef>(*root, errors);
    if (root->tagName() == "QtoSetDef")
        return std::make_unique<qel::ifc::def::qto::QuantitySetDef>(*root, errors);
    return nullptr;
}

/// The text of a property set named `name` applicable to `classes` (ClassName texts), with one
/// single-value property per entry of `properties` ("Name:IfcType[:guid]").
inline std::string psetXml(std::string_view name, std::initializer_list<std::string_view> classes,
                           std::initializer_list<std::string_view> properties = {}) {
    std::string out = "<PropertySetDef><Name>" + std::string(name) + "</Name>";
    if (classes.size()) {
        out += "<ApplicableClasses>";
        for (auto c : classes)
            out += "<ClassName>" + std::string(c) + "</ClassName>";
        out += "</ApplicableClasses>";
    }
    out += "<PropertyDefs>";
    for (auto p : properties) {
        const auto colon = p.find(':');
        const auto second = p.find(':', colon + 1);
        const std::string guid = second == std::string_view::npos ? "" : std::string(p.substr(second + 1));
        out += "<PropertyDef" + (guid.empty() ? std::string() : " ifdguid=\"" + guid + "\"") + "><Name>" +
               std::string(p.substr(0, colon)) +
               "</Name><PropertyType><TypePropertySingleValue><DataType type=\"" +
               std::string(p.substr(colon + 1, second - colon - 1)) +
               "\"/></TypePropertySingleValue></PropertyType></PropertyDef>";
    }
    out += "</PropertyDefs></PropertySetDef>";
    return out;
}

} // namespace ifctest
