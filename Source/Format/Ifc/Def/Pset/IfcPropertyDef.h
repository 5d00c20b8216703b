#pragma once

#include "Format/Ifc/Def/Common/IfcDef.h"
#include "Format/Ifc/Def/Pset/IfcPropertyType.h"
#include "Platform/IfcSchemaPsetExport.h"
#include "Platform/QelXml.h"

#include <cstddef>
#include <memory>
#include <string>

namespace qel::ifc::def::schema {
class Schema;
}

namespace qel::ifc::def::xml {
class XmlSetErrors;
struct ExtraExportInfo;
} // namespace qel::ifc::def::xml

namespace qel::ifc::def::pset {

class PropertySetDef;

/// One property of a property set, or one nested property of a complex property (then without owner).
class IFCSCHEMAPSET_EXPORT PropertyDef : public xml::Def {
public:
    /// Reads the "ifdguid" attribute and the children of `element`: the common ones, "PropertyType" (a
    /// later one replaces the kind, also with none) and "ValueDef" (ignored); any other child records
    /// "Unknown xml node". `depth` counts the complex properties around `element`.
    PropertyDef(const PropertySetDef* ownerSet, const qel::xml::const_Element& element,
                xml::XmlSetErrors& errors, std::size_t depth = 0);
    /// Made in code: `nameText`, `ownerSet` and `propertyType` set, everything else empty. The property
    /// is not added to the set.
    PropertyDef(const PropertySetDef& ownerSet, std::string nameText,
                std::unique_ptr<PropertyType> propertyType);
    ~PropertyDef() override;

    /// The kind's entity name ("IfcPropertySingleValue"); empty without a kind.
    std::string getEntityName() const override;
    /// Raises the soft assertion "Entity not found" when the kind's entity is not an entity of `schema`,
    /// then runs the kind's own check; nothing without a kind. Always true.
    bool checkForErrors(const qel::ifc::def::schema::Schema& schema, xml::XmlSetErrors& errors) const;
    /// Appends "PropertyDef" under `parent`: the common part and "PropertyType" holding the kind (empty
    /// without a kind). `info` may be null; its callback runs before anything is written.
    void vExport(qel::xml::Element& parent, const xml::ExtraExportInfo* info) const;

    /// The value kind; may be null.
    std::unique_ptr<PropertyType> type;
};

} // namespace qel::ifc::def::pset
