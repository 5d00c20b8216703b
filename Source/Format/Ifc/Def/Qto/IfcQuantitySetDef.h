#pragma once

#include "Format/Ifc/Def/Common/IfcSetDef.h"
#include "Format/Ifc/Def/Qto/IfcQuantityDef.h"
#include "Platform/IfcSchemaPsetExport.h"
#include "Platform/QelXml.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qel::ifc::def::qto {

/// A quantity set definition ("QtoSetDef"). Owns its quantities, which point back to it, so it is
/// never copied or moved.
class IFCSCHEMAPSET_EXPORT QuantitySetDef : public qel::ifc::def::xml::SetDef {
public:
    /// Reads the set `element` (only read, whatever handle type is passed); children not known here
    /// record "Unknown xml node" with their tag name.
    QuantitySetDef(const qel::xml::const_Element& element, qel::ifc::def::xml::XmlSetErrors& errors);
    /// Made in code: only the name set, no quantities.
    explicit QuantitySetDef(std::string nameText);
    ~QuantitySetDef() override;

    /// Appends a "QtoSetDef" element under `parent`, writes the set into it and returns it.
    qel::xml::Element exportDef(qel::xml::Element& parent,
                                const qel::ifc::def::xml::ExtraExportInfo* info) const override;
    /// "QtoSetDef".
    std::string_view getElementName() const override;

    /// The quantities in document order.
    std::vector<std::unique_ptr<QuantityDef>> quantityDefs;
};

} // namespace qel::ifc::def::qto
