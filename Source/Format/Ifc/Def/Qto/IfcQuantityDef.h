#pragma once

#include "Format/Ifc/Def/Common/IfcDef.h"
#include "Format/Ifc/Def/Qto/IfcQuantityType.h"
#include "Platform/IfcSchemaPsetExport.h"
#include "Platform/QelXml.h"

#include <memory>
#include <string>

namespace qel::ifc::def::schema {
class Schema;
}

namespace qel::ifc::def::xml {
class XmlSetErrors;
struct ExtraExportInfo;
} // namespace qel::ifc::def::xml

namespace qel::ifc::def::qto {

class QuantitySetDef;

/// One quantity of a quantity set.
class IFCSCHEMAPSET_EXPORT QuantityDef : public qel::ifc::def::xml::Def {
public:
    /// Reads the "QtoDef" `element`; children other than "Name", "Definition", "NameAliases",
    /// "DefinitionAliases" and "QtoType" record "Unknown xml node" with their tag name.
    QuantityDef(const QuantitySetDef& ownerSet, const qel::xml::const_Element& element,
                qel::ifc::def::xml::XmlSetErrors& errors);
    /// Made in code with `nameText` and `quantityType` (may be null); not added to the set.
    QuantityDef(const QuantitySetDef& ownerSet, std::string nameText,
                std::unique_ptr<QuantityType> quantityType);
    ~QuantityDef() override;

    /// The kind's sEntityName(); empty without a kind.
    std::string getEntityName() const override;
    /// Raises "Entity not found" when the kind's entity is not an entity of `schema`, then runs the
    /// kind's check; records nothing itself and returns true.
    bool checkForErrors(const qel::ifc::def::schema::Schema& schema,
                        qel::ifc::def::xml::XmlSetErrors& errors) const;
    /// Appends "QtoDef" under `parent` with the common definition content and "QtoType" (empty
    /// without a kind); `info`'s onDefExport sees the new element first.
    void vExport(qel::xml::Element& parent, const qel::ifc::def::xml::ExtraExportInfo* info) const;

    /// The value kind; null when "QtoType" was missing, empty or unknown.
    std::unique_ptr<QuantityType> type;
};

} // namespace qel::ifc::def::qto
