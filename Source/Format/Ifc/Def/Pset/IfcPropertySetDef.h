#pragma once

#include "Format/Ifc/Def/Common/IfcSetDef.h"
#include "Format/Ifc/Def/Pset/IfcPropertyDef.h"
#include "Platform/IfcSchemaPsetExport.h"
#include "Platform/QelXml.h"

#include <memory>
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

/// A property set definition (root element "PropertySetDef"). Neither copied nor moved: its properties
/// point back to it.
class IFCSCHEMAPSET_EXPORT PropertySetDef : public xml::SetDef {
public:
    /// Reads the set: the common set children, "PropertyDefs" (their "PropertyDef" children; others
    /// skipped silently), "PsetDefinitionAliases" and "Applicability" (ignored); any other child
    /// records "Unknown xml node". The tag of `element` is not looked at.
    PropertySetDef(const qel::xml::const_Element& element, xml::XmlSetErrors& errors);
    /// Made in code: only `nameText` set.
    explicit PropertySetDef(std::string nameText);
    ~PropertySetDef() override;

    /// The set check against `schema`; false when it refuses the set, and then the properties are not
    /// examined. Otherwise every property is checked and the result is true.
    bool checkForErrors(const qel::ifc::def::schema::Schema& schema,
                        xml::XmlSetErrors& errors) const override;
    /// Writes the common set part, "PropertyDefs" (always) with every property, and the set's definition
    /// aliases as "PsetDefinitionAliases" into `element`; returns `element`. `info` may be null.
    qel::xml::Element exportDef(qel::xml::Element& element, const xml::ExtraExportInfo* info) const override;
    /// "PropertySetDef".
    std::string_view getElementName() const override;

    /// The properties in document order; each one's owner is this set.
    std::vector<std::unique_ptr<PropertyDef>> propertyDefs;
};

} // namespace qel::ifc::def::pset
